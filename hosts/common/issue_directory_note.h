#pragma once

#include <string>

namespace host {

// Every rename of the reader's settings (renread's at start, the shell's at a confirmed quit) needs
// the issue directory written; when it cannot be, the person is told why on standard error once
// the screen is theirs again, since the renames' own reports say nothing of it. `directory` empty
// for the current one.
void NoteUnwritableIssueDirectory(const std::string& directory = "");

}  // namespace host
