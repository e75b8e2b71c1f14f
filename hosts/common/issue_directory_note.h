#pragma once

#include <string>

namespace host {

// Every rename of the reader's settings (renread's at start, the shell's at a confirmed quit) needs
// the issue directory written; when it cannot be, the person is told why on standard error once
// the screen is theirs again, since the renames' own reports say nothing of it. `directory` empty
// for the current one.
void NoteUnwritableIssueDirectory(const std::string& directory = "");

// When the current directory is no issue (the PC's program starts and ends in it as if it were
// one, and says only "File not found"): the line that names the files it lacks (the reader's
// settings count as one, under either name) and where the demo is, for the person once the screen
// is theirs again; else empty.
std::string MissingIssueNote();

}  // namespace host
