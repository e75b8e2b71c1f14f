#include "hosts/terminal/terminal_query.h"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <vector>

#include "hosts/terminal/control_sequence.h"

namespace host {

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr std::string_view kQueries =
    "\x1b[?u"  // kitty's keyboard flags
    "\x1b[c";  // primary device attributes
// Far more than both replies; what a terminal sends beyond it while nobody reads is not waited on.
constexpr size_t kMostBytesRead = 4096;
// `ESC [ ?` before the parameters, the final byte after them.
constexpr size_t kReplyOpeningLength = 3;

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

constexpr int kSixelAttribute = 4;
constexpr int kCellSizeReport = 6;  // CSI 6 ; height ; width t

std::vector<int> Numbers(std::string_view text) {
  std::vector<int> numbers;
  while (true) {
    int value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    numbers.push_back(value);
    const size_t separator = text.find(';');
    if (separator == std::string_view::npos) return numbers;
    text.remove_prefix(separator + 1);
  }
}

}  // namespace

bool ReadReplies(std::string_view bytes, TerminalReplies& replies) {
  for (size_t at = bytes.find(ecma48::kEsc); at != std::string_view::npos;
       at = bytes.find(ecma48::kEsc, at + 1)) {
    const std::string_view rest = bytes.substr(at);
    if (rest.size() < 2 || rest[1] != '[') continue;
    const ecma48::Sequence sequence = ecma48::ScanControlSequence(rest);
    if (sequence.status != ecma48::Sequence::Status::kComplete ||
        sequence.parameters.Marker() != '?' || !sequence.intermediates.empty()) {
      continue;
    }
    std::string parameters(
        rest.substr(kReplyOpeningLength, sequence.length - kReplyOpeningLength - 1));
    if (sequence.final == 'u') replies.keyboardFlags = std::move(parameters);
    if (sequence.final == 'c') {
      replies.deviceAttributes = std::move(parameters);
      return true;
    }
  }
  return false;
}

TerminalReplies QueryTerminal(int fd, milliseconds timeout) {
  TerminalReplies replies;
  if (!WriteAll(fd, kQueries)) return replies;
  const auto until = steady_clock::now() + timeout;
  std::string received;
  while (received.size() < kMostBytesRead) {
    const auto left = std::chrono::duration_cast<milliseconds>(until - steady_clock::now());
    if (left.count() <= 0) break;
    pollfd terminal{fd, POLLIN, 0};
    const int ready = poll(&terminal, 1, static_cast<int>(left.count()) + 1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || !(terminal.revents & POLLIN)) break;
    std::array<char, 256> bytes;
    const ssize_t count = read(fd, bytes.data(), bytes.size());
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (count <= 0) break;
    received.append(bytes.data(), static_cast<size_t>(count));
    replies = {};
    if (ReadReplies(received, replies)) break;
  }
  return replies;
}

GraphicsAnswers ReadGraphicsAnswers(std::string_view input) {
  GraphicsAnswers answers;
  size_t at = 0;
  while (at < input.size()) {
    if (input[at] != ecma48::kEsc || at + 1 >= input.size() || input[at + 1] != '[') {
      answers.otherInput.push_back(input[at++]);
      continue;
    }
    size_t end = at + 2;
    while (end < input.size() && !(input[end] >= 0x40 && input[end] <= 0x7E)) ++end;
    if (end == input.size()) {  // cut short: not an answer (yet)
      answers.otherInput.append(input.substr(at));
      break;
    }
    const std::string_view parameters = input.substr(at + 2, end - at - 2);
    const char final = input[end];
    if (final == 'c' && parameters.starts_with('?')) {
      answers.answered = true;
      for (int attribute : Numbers(parameters.substr(1))) {
        if (attribute == kSixelAttribute) answers.sixels = true;
      }
    } else if (final == 't' && Numbers(parameters).size() == 3 &&
               Numbers(parameters)[0] == kCellSizeReport) {
      answers.cellHeightPixels = Numbers(parameters)[1];
      answers.cellWidthPixels = Numbers(parameters)[2];
    } else {
      answers.otherInput.append(input.substr(at, end + 1 - at));
    }
    at = end + 1;
  }
  return answers;
}

GraphicsAnswers AskGraphicsQuestions(int fd, milliseconds timeout) {
  if (write(fd, kGraphicsQuestions.data(), kGraphicsQuestions.size()) !=
      static_cast<ssize_t>(kGraphicsQuestions.size())) {
    return {};
  }
  const auto until = steady_clock::now() + timeout;
  std::string input;
  GraphicsAnswers answers;
  while (!answers.answered) {
    const auto left = std::chrono::duration_cast<milliseconds>(until - steady_clock::now());
    if (left.count() <= 0) break;
    pollfd terminal{fd, POLLIN, 0};
    const int ready = poll(&terminal, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || !(terminal.revents & POLLIN)) break;
    std::array<char, 256> bytes;
    const ssize_t count = read(fd, bytes.data(), bytes.size());
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (count <= 0) break;
    input.append(bytes.data(), static_cast<size_t>(count));
    answers = ReadGraphicsAnswers(input);
  }
  if (!answers.answered) answers = ReadGraphicsAnswers(input);
  return answers;
}

}  // namespace host
