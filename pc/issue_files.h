#pragma once

#include <array>

namespace pc {

// The issue's own files, which its menu opens: the five articles and the manual.
inline constexpr std::array<const char*, 6> kIssueDocuments = {
    "art1.dat", "art2.dat", "art3.dat", "art4.dat", "art5.dat", "manual.doc"};

// The issue's reader keeps its settings under one of two names in the issue's directory: at work
// while the issue is open, at rest once the reader has quit it. The shell puts the settings to
// rest on a confirmed quit; renread brings them back to work at the next start.
inline constexpr char kReaderAtWork[] = "browse.com";
inline constexpr char kReaderAtRest[] = "reader.vol";

// What an issue cannot be without: the five articles the menu opens and its help page.
inline constexpr std::array<const char*, 5> kArticleFiles = {"art1.dat", "art2.dat", "art3.dat",
                                                             "art4.dat", "art5.dat"};
inline constexpr char kHelpFile[] = "manual.doc";

}  // namespace pc
