#pragma once

// Helpers shared by the headless tests: screens stated as rows of text and colour letters, run
// outcomes, and scratch directories with real files.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hosts/common/run_program.h"
#include "hosts/headless/headless_host.h"
#include "hosts/posix/linux_dos_services.h"
#include "pc/code_page_437.h"

namespace screen_fixture {

// One letter of a test's colour legend.
struct ColorName {
  char letter;
  uint8_t attribute;
};
using Legend = std::span<const ColorName>;

// A cell whose attribute the legend does not name.
inline constexpr char kUnnamedColor = '?';

// Cells first..last of a row, as UTF-8, so an expected row reads as it looks on the screen.
inline std::string RowSpan(const host::HeadlessHost& host, int row, int first, int last) {
  std::string text;
  for (int column = first; column <= last; ++column) {
    pc::AppendCp437AsUtf8(text, host.Cell(row, column).character);
  }
  return text;
}

inline char ColorLetter(uint8_t attribute, Legend legend) {
  for (const ColorName& name : legend) {
    if (name.attribute == attribute) return name.letter;
  }
  return kUnnamedColor;
}

// The colour letters of cells first..last of a row.
inline std::string ColorSpan(const host::HeadlessHost& host, int row, int first, int last,
                             Legend legend) {
  std::string letters;
  for (int column = first; column <= last; ++column) {
    letters.push_back(ColorLetter(host.Cell(row, column).attribute, legend));
  }
  return letters;
}

// Compares whole rows from `firstRow` on with an expected screen: one string of text and one of
// colour letters for each row.
inline void ExpectRows(const host::HeadlessHost& host, int firstRow,
                       std::span<const std::string_view> text,
                       std::span<const std::string_view> colors, Legend legend) {
  ASSERT_EQ(text.size(), colors.size());
  for (size_t index = 0; index < text.size(); ++index) {
    const int row = firstRow + static_cast<int>(index);
    SCOPED_TRACE("row " + std::to_string(row));
    EXPECT_EQ(RowSpan(host, row, 1, pc::kTextColumns), text[index]);
    EXPECT_EQ(ColorSpan(host, row, 1, pc::kTextColumns, legend), colors[index]);
  }
}

// Whether every cell of the screen is a blank of that attribute.
inline bool BlankScreen(const host::HeadlessHost& host, uint8_t attribute) {
  for (const pc::TextCell& cell : host.Snapshot()) {
    if (cell != pc::TextCell{' ', attribute}) return false;
  }
  return true;
}

// The rows (1-25) on which two snapshots of the screen differ.
inline std::vector<int> ChangedRows(const std::vector<pc::TextCell>& before,
                                    const std::vector<pc::TextCell>& after) {
  std::vector<int> rows;
  for (int row = 1; row <= pc::kTextRows; ++row) {
    for (int column = 1; column <= pc::kTextColumns; ++column) {
      const size_t index = static_cast<size_t>((row - 1) * pc::kTextColumns + column - 1);
      if (before[index] != after[index]) {
        rows.push_back(row);
        break;
      }
    }
  }
  return rows;
}

inline bool EndedWithReport(const host::RunOutcome& outcome, std::string_view message) {
  return outcome.kind == host::RunOutcome::Kind::kProgramEnded &&
         outcome.report.find(std::string(message) + " in module QPL1") != std::string::npos;
}

inline bool EndedQuietly(const host::RunOutcome& outcome) {
  return outcome.kind == host::RunOutcome::Kind::kProgramEnded && outcome.report.empty();
}

// A headless PC whose commands and renames reach the real services (after being recorded).
inline host::HeadlessSettings WithRealDos(pc::DosServices& dos) {
  host::HeadlessSettings settings;
  settings.realDos = &dos;
  return settings;
}

// A headless PC that reports errors as a terminal does: on the screen, with the key wait.
inline host::HeadlessSettings ReportingOnScreen(host::HeadlessSettings settings = {}) {
  settings.reportsOnScreen = true;
  return settings;
}

// The report `failing` ends with on a headless PC that shows reports, a key ending their wait:
// what every host is to end with for it.
inline std::string HeadlessReportOf(const host::Program& failing) {
  host::HeadlessHost headless(ReportingOnScreen());
  headless.Char(' ');
  const std::optional<pc::ProgramEnd> end = host::RunProgram(failing, headless.console());
  return end ? end->report : "";
}

inline host::LinuxDosSettings InDirectory(std::string workingDirectory,
                                          std::string companionDirectory = "") {
  host::LinuxDosSettings settings;
  settings.workingDirectory = std::move(workingDirectory);
  settings.companionDirectory = std::move(companionDirectory);
  return settings;
}

// A fresh directory for real files, under $QPL1_TEST_TMP when the test runner names one, removed
// with everything in it at the end of the test.
class TempDirectory {
 public:
  TempDirectory() {
    const char* base = std::getenv("QPL1_TEST_TMP");
    std::filesystem::path parent = base && *base ? base : "/tmp";
    std::filesystem::create_directories(parent);
    std::string pattern = (parent / "qpl1-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string operator/(std::string_view name) const { return (path_ / name).string(); }

  void Write(std::string_view name, std::string_view content, bool executable = false) const {
    const std::filesystem::path file = path_ / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
    if (executable) chmod(file.c_str(), 0755);
  }
  // The file's content, or nothing when there is no such file.
  std::optional<std::string> Read(std::string_view name) const {
    std::ifstream file(path_ / name, std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
  }

 private:
  std::filesystem::path path_;
};

// Sets (or with nullopt unsets) an environment variable for the length of a test.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) saved_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnvironment() {
    if (saved_) {
      setenv(name_, saved_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

}  // namespace screen_fixture
