#include "hosts/terminal/terminal_query.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <vector>

#include "hosts/common/ascii_case.h"
#include "hosts/common/write_fully.h"
#include "hosts/terminal/control_sequence.h"

namespace host {

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr std::string_view kKeyboardAndCellQueries =
    "\x1b[?u"    // kitty's keyboard flags
    "\x1b[16t";  // the cell size in pixels
// Each name asked on its own: xterm answers a list only as far as its first unknown name.
constexpr std::string_view kColorQueries =
    "\x1bP+q524742\x1b\\"  // XTGETTCAP RGB
    "\x1bP+q5463\x1b\\"    // XTGETTCAP Tc
    // A direct colour set and read back (DECRQSS): a terminal that draws only the palette
    // answers with the entry it chose instead. Nothing is written in it; the colours are reset.
    "\x1b[38;2;1;2;3m\x1bP$qm\x1b\\\x1b[0m"
    "\x1b]4;130;?\x1b\\";  // the palette's entry 130, beyond the 16 ANSI colours
// Last: every terminal answers it, and after all the others.
constexpr std::string_view kDeviceAttributesQuery = "\x1b[c";
constexpr int kEchoedRed = 1;
constexpr int kEchoedGreen = 2;
constexpr int kEchoedBlue = 3;
// Far more than all three replies; what a terminal sends beyond it while nobody reads is not waited
// on.
constexpr size_t kMostBytesRead = 4096;
// `ESC [ ?` (or `ESC [` for the cell size) before the parameters, the final byte after them.
constexpr size_t kReplyOpeningLength = 3;
constexpr size_t kCellSizeOpeningLength = 2;
constexpr size_t kStringOpeningLength = 2;  // `ESC P` or `ESC ]`
constexpr int kCellSizeReport = 6;          // CSI 6 ; height ; width t
constexpr int kSixelAttribute = 4;
constexpr int kSixelGraphicsItem = 2;  // XTSMGRAPHICS's item for sixel images' geometry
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

// Parameters split at `separator`.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> fields;
  while (true) {
    const size_t at = text.find(separator);
    fields.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return fields;
    text.remove_prefix(at + 1);
  }
}

bool IsNumber(std::string_view field, int number) {
  int value = -1;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  return error == std::errc() && end == field.data() + field.size() && value == number;
}

bool IsEchoedColor(std::string_view red, std::string_view green, std::string_view blue) {
  return IsNumber(red, kEchoedRed) && IsNumber(green, kEchoedGreen) && IsNumber(blue, kEchoedBlue);
}

// Whether the SGR parameters a terminal reported hold the direct colour set before the question,
// as `38;2;r;g;b` or with sub-parameters, `38:2::r:g:b` (an empty colour space) or `38:2:r:g:b`.
bool EchoesDirectColor(std::string_view parameters) {
  if (parameters.ends_with('m')) parameters.remove_suffix(1);
  const std::vector<std::string_view> fields = Split(parameters, ';');
  for (size_t at = 0; at < fields.size(); ++at) {
    const std::vector<std::string_view> subs = Split(fields[at], ':');
    if (!IsNumber(subs[0], 38)) continue;
    if (subs.size() == 1) {
      if (at + 4 < fields.size() && IsNumber(fields[at + 1], 2) &&
          IsEchoedColor(fields[at + 2], fields[at + 3], fields[at + 4])) {
        return true;
      }
      continue;
    }
    if ((subs.size() == 5 || subs.size() == 6) && IsNumber(subs[1], 2) &&
        IsEchoedColor(subs[subs.size() - 3], subs[subs.size() - 2], subs[subs.size() - 1])) {
      return true;
    }
  }
  return false;
}

// The contents of a control string whose end came: between its opening (`ESC P`, `ESC ]`) and
// BEL or ST. Nothing for a string cancelled or cut short by another sequence.
std::optional<std::string_view> StringBody(std::string_view rest, const ecma48::Tail& tail) {
  if (!tail.ended) return std::nullopt;
  std::string_view body = rest.substr(kStringOpeningLength, tail.used);
  if (body.ends_with("\x1b\\")) {
    body.remove_suffix(2);
  } else if (body.ends_with(ecma48::kBel)) {
    body.remove_suffix(1);
  } else {
    return std::nullopt;
  }
  return body;
}

// XTGETTCAP's answer to `RGB` or `Tc`: `1 + r` and the name in hex, then `=` and the value for a
// string or number, nothing more for a flag. A name the terminal lacks comes back as `0 + r`.
bool IsDirectColorFlag(std::string_view body) {
  if (!body.starts_with("1+r")) return false;
  const std::string_view name = body.substr(3, body.find('=') - 3);
  return EqualsIgnoringCase(name, "524742") || EqualsIgnoringCase(name, "5463");
}

void TakeStringReply(char opening, std::string_view body, TerminalReplies& replies) {
  if (opening == 'P' && IsDirectColorFlag(body)) replies.directColorFlag = std::string(body);
  if (opening == 'P' && body.starts_with("1$r"))
    replies.renditionEcho = std::string(body.substr(3));
  if (opening == ']' && body.starts_with("4;130;")) replies.paletteEntry = std::string(body);
}

// The bytes from the answer that `bytes` end inside of, or nothing.
std::string CutShortAnswer(std::string_view bytes) {
  for (size_t at = bytes.find(ecma48::kEsc); at != std::string_view::npos;
       at = bytes.find(ecma48::kEsc, at + 1)) {
    const std::string_view rest = bytes.substr(at);
    if (rest.size() == 1) return std::string(rest);
    if (rest[1] == '[' &&
        ecma48::ScanControlSequence(rest).status == ecma48::Sequence::Status::kNeedsMore) {
      return std::string(rest);
    }
    if (ecma48::OpensString(rest[1])) {
      const ecma48::Tail tail = ecma48::ScanStringTail(rest.substr(kStringOpeningLength));
      if (!tail.ended) return std::string(rest);
      at += kStringOpeningLength + tail.used - 1;
    }
  }
  return {};
}

}  // namespace

bool ReadReplies(std::string_view bytes, TerminalReplies& replies) {
  for (size_t at = bytes.find(ecma48::kEsc); at != std::string_view::npos;
       at = bytes.find(ecma48::kEsc, at + 1)) {
    const std::string_view rest = bytes.substr(at);
    if (rest.size() < 2) continue;
    if (rest[1] == 'P' || rest[1] == ']') {
      const ecma48::Tail tail = ecma48::ScanStringTail(rest.substr(kStringOpeningLength));
      if (const std::optional<std::string_view> body = StringBody(rest, tail)) {
        TakeStringReply(rest[1], *body, replies);
      }
      // Its terminator's Esc is not the start of another reply.
      if (tail.ended) at += kStringOpeningLength + tail.used - 1;
      continue;
    }
    if (rest[1] != '[') continue;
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
    if (sequence.final == 'S') {
      if (const std::optional<PixelSize> size = SixelSizeAnswer(parameters)) {
        replies.sixelSizes.push_back(*size);
      }
    }
    if (sequence.final == 'c') {
      replies.deviceAttributes = std::move(parameters);
      return true;
    }
  }
  return false;
}

TerminalReplies QueryTerminal(int fd, milliseconds timeout, TerminalQuestions questions) {
  TerminalReplies replies;
  std::string queries(kKeyboardAndCellQueries);
  if (questions.sixelSizes) queries += kSixelSizeQueries;
  if (questions.colors) queries += kColorQueries;
  queries += kDeviceAttributesQuery;
  if (!WriteFully(fd, queries)) return replies;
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
    if (ReadReplies(received, replies)) return replies;
  }
  replies.cutShort = CutShortAnswer(received);
  return replies;
}

std::optional<PixelSize> SixelSizeAnswer(std::string_view parameters) {
  const std::vector<int> numbers = Numbers(parameters);
  if (numbers.size() != 4 || numbers[0] != kSixelGraphicsItem || numbers[1] != 0) {
    return std::nullopt;
  }
  if (numbers[2] < 1 || numbers[3] < 1) return std::nullopt;
  return PixelSize{numbers[2], numbers[3]};
}

PixelSize MostSixelPixels(const std::vector<PixelSize>& answers) {
  if (answers.empty()) return kUnansweredSixelSize;
  PixelSize most = answers.front();
  for (const PixelSize answer : answers) {
    most = {std::min(most.width, answer.width), std::min(most.height, answer.height)};
  }
  return most;
}

std::optional<ColorDepth> ShownColorDepth(const TerminalReplies& replies) {
  if (replies.directColorFlag) return ColorDepth::kTrueColor;
  if (replies.renditionEcho && EchoesDirectColor(*replies.renditionEcho)) {
    return ColorDepth::kTrueColor;
  }
  if (replies.paletteEntry) return ColorDepth::kAnsi256;
  return std::nullopt;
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
