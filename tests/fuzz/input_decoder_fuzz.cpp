// libFuzzer target: whatever bytes a terminal (or line noise) sends, in whatever reads they come,
// the input decoder only ever produces keys the PC's BIOS could have put in its buffer and mouse
// reports on real cells, and the way the bytes were cut never changes what they mean.
//
// Input layout: byte 0 chooses the decoder (bit 0 set: Latin-1 instead of UTF-8); byte 1 & 15 is
// the number of cut plans that follow; the rest is what the terminal sent. The plans are used in
// turn, over and over, until the bytes run out: each gives one read's length (bits 0-6) and
// whether the host's 50 ms timeout passes after that read (bit 7).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

#include "hosts/terminal/input_decoder.h"
#include "pc/bios_key.h"
#include "tests/pc_key_codes.h"

namespace {

using pc_key_codes::IsPcScanCode;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "input decoder fault: %s\n", what);
  std::abort();
}

void CheckEvent(const host::InputEvent& event) {
  if (event.kind == host::InputEvent::Kind::kMouse) {
    if (event.mouse.column < 1 || event.mouse.row < 1) Fail("a mouse report off the cells");
    return;
  }
  const pc::BiosKey key = event.key;
  if (key.character != 0) {
    if (key.scanCode != 0) Fail("a character key with a scan code");
  } else if (!IsPcScanCode(key.scanCode)) {
    std::fprintf(stderr, "scan code %d\n", key.scanCode);
    Fail("an extended key the BIOS has no code for");
  }
}

bool SameEvent(const host::InputEvent& a, const host::InputEvent& b) {
  if (a.kind != b.kind) return false;
  if (a.kind == host::InputEvent::Kind::kKey) return a.key == b.key;
  return a.mouse.column == b.mouse.column && a.mouse.row == b.mouse.row;
}

// How one fuzz input is read: reads of the lengths its plans give, with timeouts between some.
struct CutPlan {
  size_t length;
  bool timeoutAfter;
};

struct FuzzInput {
  bool utf8 = true;
  std::vector<CutPlan> plans;
  std::string_view sent;
};

FuzzInput ReadFuzzInput(std::span<const uint8_t> data) {
  FuzzInput input;
  if (data.size() < 2) {
    input.sent = {reinterpret_cast<const char*>(data.data()), data.size()};
    return input;
  }
  input.utf8 = (data[0] & 1) == 0;
  const size_t planCount = std::min<size_t>(data[1] & 15, data.size() - 2);
  for (uint8_t plan : data.subspan(2, planCount)) {
    input.plans.push_back({static_cast<size_t>(plan & 0x7F), (plan & 0x80) != 0});
  }
  const std::span<const uint8_t> sent = data.subspan(2 + planCount);
  input.sent = {reinterpret_cast<const char*>(sent.data()), sent.size()};
  return input;
}

// Two decoders see the same bytes: one read by read as the plans cut them, the other in one
// piece between timeouts. They must agree on every event and on what is left waiting.
class SplitComparison {
 public:
  SplitComparison(bool utf8, std::string_view sent) : sent_(sent), cut_(utf8), whole_(utf8) {}

  size_t Unread() const { return sent_.size() - read_; }

  void Read(size_t length) {
    cut_.Feed(sent_.substr(read_, length), cutEvents_);
    read_ += length;
  }

  // The host lets the timeout pass only while something waits, as the decoder asks of it.
  void MaybeTimeout() {
    if (!cut_.HasPending()) return;
    CatchUp();
    cut_.Timeout(cutEvents_);
    whole_.Timeout(wholeEvents_);
    if (cut_.HasPending() || whole_.HasPending()) Fail("bytes still waiting after the timeout");
  }

  // The end of the input is a pause as long as any: the host's timeout passes there too.
  void Finish() {
    MaybeTimeout();
    CatchUp();
    // Every event takes at least a byte of its own.
    if (cutEvents_.size() > sent_.size()) Fail("more events than bytes");
    if (cutEvents_.size() != wholeEvents_.size()) Fail("the cuts changed the number of events");
    for (size_t at = 0; at < cutEvents_.size(); ++at) {
      CheckEvent(cutEvents_[at]);
      if (!SameEvent(cutEvents_[at], wholeEvents_[at])) Fail("the cuts changed an event");
    }
  }

 private:
  void CatchUp() {
    whole_.Feed(sent_.substr(wholeRead_, read_ - wholeRead_), wholeEvents_);
    wholeRead_ = read_;
    if (cut_.HasPending() != whole_.HasPending()) Fail("the cuts changed what is left waiting");
  }

  std::string_view sent_;
  size_t read_ = 0;       // by the decoder that reads as the plans cut
  size_t wholeRead_ = 0;  // by the one that reads everything up to each timeout at once
  host::InputDecoder cut_;
  host::InputDecoder whole_;
  std::vector<host::InputEvent> cutEvents_;
  std::vector<host::InputEvent> wholeEvents_;
};

void Run(const FuzzInput& input) {
  SplitComparison decoders(input.utf8, input.sent);
  size_t plan = 0;
  // Plans of zero bytes alone would never use the input up.
  size_t readsWithoutBytes = 0;
  while (decoders.Unread() > 0) {
    if (input.plans.empty() || readsWithoutBytes > input.plans.size()) {
      decoders.Read(decoders.Unread());
      break;
    }
    const CutPlan& cut = input.plans[plan++ % input.plans.size()];
    const size_t length = std::min(cut.length, decoders.Unread());
    readsWithoutBytes = length == 0 ? readsWithoutBytes + 1 : 0;
    decoders.Read(length);
    if (cut.timeoutAfter) decoders.MaybeTimeout();
  }
  decoders.Finish();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Run(ReadFuzzInput({data, size}));
  return 0;
}
