#pragma once

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "hosts/browser/page.h"

namespace host {

// Ends a run whose script is used up: the page would rest for ever.
struct PageScriptEnded {};

// A page in memory: it records what the host shows and asks, and at each rest does the next step
// of its script (a key, text, a pointer move, or nothing), as a person at the page would.
class FakePage : public Page {
 public:
  struct Lines {
    int first;
    int count;
    int width;
    int height;
  };
  using Step = std::function<void(PageInput&)>;

  FakePage& Then(Step step) {
    script.push_back(std::move(step));
    return *this;
  }
  FakePage& Key(std::string code, std::string key) {
    return Then([code, key](PageInput& input) { input.KeyDown({.code = code, .key = key}); });
  }
  FakePage& Nothing() {
    return Then([](PageInput&) {});
  }

  void Connect(PageInput* to) override { input = to; }
  void ShowLines(const pc::IndexedFrame& frame, int firstLine, int lineCount) override {
    lines.push_back({firstLine, lineCount, frame.width, frame.height});
    lastFrame = frame;
    // The canvas keeps what it was given, line by line, as the page's does.
    if (canvas.width != frame.width || canvas.height != frame.height) {
      canvas =
          pc::IndexedFrame{frame.width, frame.height, std::vector<uint8_t>(frame.pixels.size())};
    }
    const auto from = frame.pixels.begin() + static_cast<ptrdiff_t>(firstLine) * frame.width;
    std::copy(from, from + static_cast<ptrdiff_t>(lineCount) * frame.width,
              canvas.pixels.begin() + static_cast<ptrdiff_t>(firstLine) * frame.width);
  }
  void ShowText(std::string_view shown) override { text = shown; }
  void Announce(std::string_view news) override { announced.emplace_back(news); }
  void SetPointerOwned(bool owned) override { pointerOwned.push_back(owned); }
  void SetTextEntry(bool on) override { textEntry.push_back(on); }
  void Rest(std::optional<std::chrono::milliseconds> timeout) override {
    rests.push_back(timeout);
    canvasAtRests.push_back(canvas);
    if (script.empty()) throw PageScriptEnded{};
    // Time passes as it would for the page, so that a pause or a pass ends.
    if (timeout) std::this_thread::sleep_for(*timeout);
    Step step = std::move(script.front());
    script.pop_front();
    if (input != nullptr) step(*input);
  }
  PageIssue LoadIssue(std::string_view directory) override {
    asked.push_back("load " + std::string(directory));
    if (!issueError.empty()) return {.error = issueError};
    // Each page load starts from nothing in memory.
    std::filesystem::remove_all(directory);
    std::filesystem::create_directories(directory);
    std::filesystem::copy(issueFiles, directory);
    return {.key = issueKey};
  }
  std::string LinkQuery() override { return query; }
  bool ClaimIssue(std::string_view name) override {
    asked.push_back("claim " + std::string(name));
    return !otherTabHasIt;
  }
  void WaitForIssue(std::string_view name) override {
    asked.push_back("wait " + std::string(name));
  }
  bool OpenStorage(std::string_view directory) override {
    asked.push_back("open " + std::string(directory));
    std::filesystem::create_directories(directory);
    return storageWorks;
  }
  bool OpenFormerStorage(std::string_view directory) override {
    asked.push_back("open former " + std::string(directory));
    return std::filesystem::is_directory(directory);
  }
  SaveOutcome Save() override {
    asked.push_back("save");
    // Events come while the page waits for the browser's storage.
    if (duringSave && input != nullptr) duringSave(*input);
    if (savesWork) return SaveOutcome::kSaved;
    return storageCleared ? SaveOutcome::kNothingKept : SaveOutcome::kLastSaveKept;
  }
  void Notice(std::string_view text) override { notices.emplace_back(text); }
  void ShowEnd(PageEnd how, std::string_view text) override {
    end = how;
    endText = text;
  }

  // What the test sets.
  std::deque<Step> script;
  std::filesystem::path issueFiles;  // what the issue published beside the page holds
  std::string issueKey = "0123456789abcdef";
  std::string issueError;
  std::string query;
  bool otherTabHasIt = false;
  bool storageWorks = true;
  bool savesWork = true;
  bool storageCleared = false;  // when saves fail: the browser has cleared what it kept
  Step duringSave;

  // What the host did.
  PageInput* input = nullptr;
  std::vector<Lines> lines;
  pc::IndexedFrame lastFrame;  // the host's whole frame when it last showed lines
  pc::IndexedFrame canvas;     // what the lines shown so far make
  std::vector<pc::IndexedFrame> canvasAtRests;
  std::string text;  // what a screen reader has of the screen
  std::vector<std::string> announced;
  std::vector<bool> pointerOwned;
  std::vector<bool> textEntry;
  std::vector<std::optional<std::chrono::milliseconds>> rests;
  std::vector<std::string> asked;
  std::vector<std::string> notices;
  std::optional<PageEnd> end;
  std::string endText;
};

}  // namespace host
