/*
 * Checks that ChangedBands gathers a picture's changed lines into bands, top to bottom, and keeps
 * to a given number of them.
 */
#include "hosts/browser/changed_lines.h"

#include <gtest/gtest.h>

#include <vector>

namespace host {
namespace {

// Marks each line over its full width, columns 0 to 719; `lines` must stay within 0 to 399.
pc::PictureDamage LinesChanged(const std::vector<int>& lines) {
  pc::PictureDamage damage;
  damage.Reset(720, 400);
  damage.Clear();
  for (int y : lines) damage.MarkSpan(y, 0, 719);
  return damage;
}

TEST(ChangedBandsTest, RunsOfLinesAreBandsAndTheCapMergesTheLastOnesUpToTheLastChange) {
  struct Case {
    const char* says;
    std::vector<int> lines;
    size_t mostBands;
    // A band is its first line and its count: at the cap, 20 to 399 is 399 - 20 + 1 = 380 lines.
    std::vector<LineBand> expected;
  };
  const Case cases[] = {
      {"nothing changed", {}, 8, {}},
      {"runs of lines", {3, 4, 5, 9, 20, 21}, 8, {{3, 3}, {9, 1}, {20, 2}}},
      // Past the cap the last band stretches over the unchanged lines to each changed one.
      {"at the cap", {0, 10, 20, 30, 399}, 3, {{0, 1}, {10, 1}, {20, 380}}},
      {"a run past the cap", {0, 10, 20, 21, 22, 50, 51}, 2, {{0, 1}, {10, 42}}},
      {"one band at most", {5, 7, 300}, 1, {{5, 296}}},
  };
  for (const Case& row : cases) {
    EXPECT_EQ(ChangedBands(LinesChanged(row.lines), row.mostBands), row.expected) << row.says;
  }
}

}  // namespace
}  // namespace host
