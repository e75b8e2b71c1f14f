#pragma once

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "hosts/headless/headless_host.h"
#include "pc/code_page_437.h"
#include "shell/main_menu.h"
#include "tests/support/menu_text.h"
#include "tests/support/pty_terminal.h"
#include "tests/terminal/terminal_modes.h"
#include "tests/terminal/tmux_terminal.h"

namespace testing_terminal {

using testing_support::PtyTerminal;
namespace menu = testing_support::menu;

// A fresh directory for one test, under the build tree's scratch space.
inline std::filesystem::path MakeScratchDirectory() {
  const char* base = std::getenv("QPL1_TEST_TMP");
  std::filesystem::path root = base ? base : std::filesystem::temp_directory_path();
  std::filesystem::create_directories(root);
  std::string pattern = (root / "case-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

inline void WriteFile(const std::filesystem::path& path, const std::string& content,
                      bool executable = false) {
  std::ofstream(path, std::ios::binary) << content;
  if (executable) {
    std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add);
  }
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

// A command interpreter that records how it was called, one line per call, and returns at once.
inline std::string RecordingInterpreter(const std::filesystem::path& log) {
  return "#!/bin/sh\nif [ $# -eq 0 ]; then echo '(interactive)' >> '" + log.string() +
         "'; else echo \"$*\" >> '" + log.string() + "'; fi\n";
}

// A scratch issue directory for the shell: the reader's settings at work (browse.com), and a
// command interpreter (comspec) that logs every call in commands.log.
inline std::filesystem::path MakeIssueDirectory() {
  std::filesystem::path directory = MakeScratchDirectory();
  WriteFile(directory / "comspec", RecordingInterpreter(directory / "commands.log"), true);
  WriteFile(directory / "browse.com", "reader settings\n");
  return directory;
}

// What the shell runs with in these tests: that directory's interpreter, 24-bit colour, UTF-8.
inline std::map<std::string, std::string> ShellEnvironment(const std::filesystem::path& directory,
                                                           const std::string& term) {
  return {{"COMSPEC", (directory / "comspec").string()},
          {"TERM", term},
          {"COLORTERM", "truecolor"},
          {"LANG", "C.UTF-8"},
          {"LC_ALL", "C.UTF-8"}};
}

// The PC's 16 colours as 24-bit colour, as a terminal that takes it shows them.
constexpr std::array<int, 16> kPcColourRgb = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// The menu's first screen as the program draws it, from the headless host.
inline std::vector<pc::TextCell> FirstMenuScreen() {
  host::HeadlessHost headless;
  headless.Run([](console::Console& console) { shell::RunMainMenu(console); });
  return headless.Snapshot();
}

// Whether the bar stands on the entry of `article` and on no other.
inline bool BarOn(const Screen& screen, int article) {
  if (screen.size() < static_cast<size_t>(menu::kRowBeforeFirstArticle + menu::kArticleCount)) {
    return false;
  }
  for (int candidate = 1; candidate <= menu::kArticleCount; ++candidate) {
    const std::vector<ScreenCell>& row = screen[menu::kRowBeforeFirstArticle + candidate - 1];
    if (row.size() < static_cast<size_t>(menu::kEntryColumn)) return false;
    const bool inBar = row[menu::kEntryColumn - 1].background == menu::kBarBackgroundRgb;
    if (inBar != (candidate == article)) return false;
  }
  return true;
}

// The rows and columns of the 80 x 25 screen that a terminal shows (1-based, inclusive): all of
// them, or fewer where a smaller terminal leaves blank edges out; and how many of the terminal's
// rows and columns stand above and left of them, in a bigger terminal.
struct Shown {
  int firstRow = 1;
  int lastRow = pc::kTextRows;
  int firstColumn = 1;
  int lastColumn = pc::kTextColumns;
  int marginTop = 0;
  int marginLeft = 0;
};

// How `screen` (a tmux capture in 24-bit colour) differs from the `shown` part of the 80 x 25
// `expected` cells: the first few differing cells, "" when it shows them all alike.
inline std::string CellMismatches(const Screen& screen, const std::vector<pc::TextCell>& expected,
                                  Shown shown = {}) {
  std::ostringstream mismatches;
  int count = 0;
  for (int row = shown.firstRow - 1; row < shown.lastRow; ++row) {
    for (int column = shown.firstColumn - 1; column < shown.lastColumn; ++column) {
      const pc::TextCell& want = expected.at(row * pc::kTextColumns + column);
      const char32_t character = pc::Cp437ToUnicode(want.character);
      const int shownRow = shown.marginTop + row - (shown.firstRow - 1);
      const int shownColumn = shown.marginLeft + column - (shown.firstColumn - 1);
      const bool inCapture = shownRow < static_cast<int>(screen.size()) &&
                             shownColumn < static_cast<int>(screen[shownRow].size());
      const ScreenCell got = inCapture ? screen[shownRow][shownColumn] : ScreenCell{};
      if (got.character == character && got.foreground == kPcColourRgb[want.attribute & 15] &&
          got.background == kPcColourRgb[want.attribute >> 4 & 7]) {
        continue;
      }
      if (count++ < 5) {
        mismatches << "row " << row + 1 << " column " << column + 1 << ": got U+" << std::hex
                   << static_cast<int>(got.character) << " on " << got.background << ", want U+"
                   << static_cast<int>(character) << " attribute "
                   << static_cast<int>(want.attribute) << std::dec << "; ";
      }
    }
  }
  return mismatches.str();
}

// The screen's text as one line of words, each run of blanks and line ends one space: text as a
// person reads it, whatever lines the terminal's width breaks it into.
inline std::string Words(const std::string& text) {
  std::string words;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\n';
    if (blank && (words.empty() || words.back() == ' ')) continue;
    words.push_back(blank ? ' ' : c);
  }
  while (!words.empty() && words.back() == ' ') words.pop_back();
  return words;
}

}  // namespace testing_terminal
