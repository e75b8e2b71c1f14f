#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/terminal/tmux_terminal.h"

namespace testing_terminal {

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

}  // namespace testing_terminal
