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
    "\x1b[?u"   // kitty's keyboard flags
    "\x1b[16t"  // the cell size in pixels
    "\x1b[c";   // primary device attributes
// Far more than all three replies; what a terminal sends beyond it while nobody reads is not waited
// on.
constexpr size_t kMostBytesRead = 4096;
// `ESC [ ?` (or `ESC [` for the cell size) before the parameters, the final byte after them.
constexpr size_t kReplyOpeningLength = 3;
constexpr size_t kCellSizeOpeningLength = 2;
constexpr int kCellSizeReport = 6;  // CSI 6 ; height ; width t
constexpr int kSixelAttribute = 4;
constexpr int kLargestCellPixels = 256;

// The numbers of a reply's parameters; a field that is no number counts as none.
std::vector<int> Numbers(std::string_view parameters) {
  std::vector<int> numbers;
  while (true) {
    const size_t separator = parameters.find(';');
    const std::string_view field = parameters.substr(0, separator);
    int value = -1;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    numbers.push_back(error == std::errc() && end == field.data() + field.size() ? value : -1);
    if (separator == std::string_view::npos) return numbers;
    parameters.remove_prefix(separator + 1);
  }
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

}  // namespace

bool ReadReplies(std::string_view bytes, TerminalReplies& replies) {
  for (size_t at = bytes.find(ecma48::kEsc); at != std::string_view::npos;
       at = bytes.find(ecma48::kEsc, at + 1)) {
    const std::string_view rest = bytes.substr(at);
    if (rest.size() < 2 || rest[1] != '[') continue;
    const ecma48::Sequence sequence = ecma48::ScanControlSequence(rest);
    if (sequence.status != ecma48::Sequence::Status::kComplete || !sequence.intermediates.empty()) {
      continue;
    }
    if (sequence.final == 't' && sequence.parameters.Marker() == 0 &&
        sequence.parameters.Get(0) == kCellSizeReport) {
      replies.cellSize = std::string(
          rest.substr(kCellSizeOpeningLength, sequence.length - kCellSizeOpeningLength - 1));
      continue;
    }
    if (sequence.parameters.Marker() != '?') continue;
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

bool DrawsSixels(const TerminalReplies& replies) {
  if (!replies.deviceAttributes) return false;
  // A terminal may list many attributes, more than a key's sequence has parameters.
  for (int attribute : Numbers(*replies.deviceAttributes)) {
    if (attribute == kSixelAttribute) return true;
  }
  return false;
}

bool PlausibleCellSize(int width, int height) {
  return width >= 1 && width <= kLargestCellPixels && height >= 1 && height <= kLargestCellPixels;
}

std::optional<CellPixels> ReportedCellSize(const TerminalReplies& replies) {
  if (!replies.cellSize) return std::nullopt;
  const std::vector<int> numbers = Numbers(*replies.cellSize);  // 6 ; height ; width
  if (numbers.size() != 3 || !PlausibleCellSize(numbers[2], numbers[1])) return std::nullopt;
  return CellPixels{numbers[2], numbers[1]};
}

}  // namespace host
