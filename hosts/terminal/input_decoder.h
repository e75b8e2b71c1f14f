#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hosts/terminal/terminal_query.h"
#include "pc/bios_key.h"

namespace host {

namespace ecma48 {
struct Tail;
}

// The 1-based terminal cell of an SGR mouse report (any button state, or motion).
struct MouseReport {
  int column;
  int row;
};

struct InputEvent {
  enum class Kind { kKey, kMouse } kind;
  pc::BiosKey key;
  MouseReport mouse;
};

// Turns the bytes a terminal sends into the keys the PC's BIOS would have put in its buffer, and
// mouse reports. Knows the sequences of xterm and its kin, rxvt, PuTTY, the Linux console, kitty's
// key protocol and xterm's modifyOtherKeys; every other escape sequence is read by the ECMA-48
// grammar and dropped whole, so that no reply of the terminal ever types a character.
class InputDecoder {
 public:
  // utf8=false: bytes >= 0x80 are taken as Latin-1 code points.
  explicit InputDecoder(bool utf8 = true);

  // Decodes what the terminal sent; complete events are appended to `out` in order. A sequence
  // cut by the read boundary is kept and completed by the next Feed.
  void Feed(std::string_view bytes, std::vector<InputEvent>& out);

  // True while an incomplete sequence (or a lone Esc) waits for more bytes.
  bool HasPending() const;
  // Whether the terminal's device attributes came since the last call: answers asked for before
  // them have all come too.
  bool TakeDeviceAttributes() { return std::exchange(sawDeviceAttributes_, false); }
  // The sixel image sizes the terminal told (XTSMGRAPHICS) since the last call, in order.
  std::vector<PixelSize> TakeSixelSizes() { return std::exchange(sixelSizes_, {}); }
  // True inside a bracketed paste whose end has not come yet.
  bool InPaste() const { return mode_ == Mode::kPaste; }
  // True once what waits is past the opening of a control sequence or string (`ESC [` or `ESC ]`
  // and more): the terminal's answer under way, not a key with Alt.
  bool InsideSequence() const;
  // Whether bytes of a sequence or string that is no key (an answer) came since the last call.
  bool TakeAnswerBytes() { return std::exchange(sawAnswerBytes_, false); }

  // Called by the host when no byte came for 50 ms while HasPending(): a lone Esc becomes the Esc
  // key (27); any other incomplete sequence is dropped whole.
  void Timeout(std::vector<InputEvent>& out);

 private:
  // Where the decoder stands between sequences that may outlast one read.
  enum class Mode {
    kKeys,          // keys and escape sequences
    kPaste,         // inside a bracketed paste: text until the closing `CSI 201 ~`
    kSkipString,    // inside an OSC, DCS, APC, PM or SOS string: dropped until BEL or ST
    kSkipSequence,  // the tail of an overlong control sequence: dropped until its final byte
  };

  // One step of decoding from the start of `bytes`: how many bytes it used, or that it needs more.
  struct Step {
    size_t used = 0;
    bool needsMore = false;
  };

  Step DecodeKeys(std::string_view bytes, std::vector<InputEvent>& out);
  Step DecodePaste(std::string_view bytes, std::vector<InputEvent>& out);
  Step SkipString(std::string_view bytes);
  Step SkipSequence(std::string_view bytes);
  Step Skip(const ecma48::Tail& tail);

  bool utf8_;
  Mode mode_ = Mode::kKeys;
  // The bytes of an incomplete sequence or character, kept for the next Feed.
  std::string pending_;
  // A paste's CR LF is one line break, even when a read falls between the two.
  bool pastedCarriageReturn_ = false;
  bool sawDeviceAttributes_ = false;
  bool sawAnswerBytes_ = false;
  std::vector<PixelSize> sixelSizes_;
};

}  // namespace host
