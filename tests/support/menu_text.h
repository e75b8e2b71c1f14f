#pragma once

#include <string_view>

// What the shell shows, as the terminal tests and the measurements look for it. Written out here
// apart from the code that draws it, so a change to what a person sees is caught.
namespace testing_support::menu {

inline constexpr std::string_view kHeading = "Quillmoor Playletter Main Menu";
// The second article's entry: a bar move onto it sends its text again.
inline constexpr std::string_view kSecondArticle = "Sneak Previews";
inline constexpr std::string_view kQuitQuestion = "Are you sure you want to quit?";
inline constexpr std::string_view kFileNotFound = "File not found in module QPL1";
inline constexpr std::string_view kHitAnyKey = "Hit any key to return to system";
inline constexpr std::string_view kFarewellBanner = "-=≡<QPL1>≡=-";

inline constexpr int kArticleCount = 5;
// Article k's entry stands on screen row 8 + k (counted from 1); column 18 is inside every entry.
inline constexpr int kRowBeforeFirstArticle = 8;
inline constexpr int kEntryColumn = 18;
// The bar is grey on black; the other entries stand on blue.
inline constexpr int kBarBackgroundRgb = 0x000000;

}  // namespace testing_support::menu
