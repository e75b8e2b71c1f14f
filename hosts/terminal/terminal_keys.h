#pragma once

// What the bytes of a terminal mean, one unit at a time: a typed byte or character, a key's
// escape sequence in the forms of xterm and its kin, rxvt, PuTTY, the Linux console, kitty's key
// protocol and xterm's modifyOtherKeys, a mouse report, or a sequence to drop. The stream around
// the units (pastes, strings, reads that cut a unit) is the input decoder's.

#include <cstddef>
#include <string_view>

#include "hosts/common/key_resolution.h"
#include "hosts/terminal/input_decoder.h"
#include "hosts/terminal/terminal_query.h"

namespace host {

struct InputUnit {
  enum class Kind {
    kNeedsMore,  // cut short by the end of what came so far
    kKey,
    kMouse,
    kNothing,           // dropped: unknown, a reply, a release, a character the PC lacks
    kDeviceAttributes,  // the terminal's primary device attributes, the last answer it sends
    kSixelSize,         // XTSMGRAPHICS's answer on sixel images' size
    kPasteStart,        // `CSI 200 ~`
    kString,            // the opening of an OSC, DCS, APC, PM or SOS string
    kOverlong,          // the first bytes of a control sequence with no end in sight
  };
  Kind kind = Kind::kNothing;
  size_t length = 0;
  keys::KeyPress key{};
  MouseReport mouse{};
  PixelSize sixelSize{};
};

// The unit at the start of `bytes` (not empty), outside a paste. utf8=false: bytes >= 0x80 are
// Latin-1 code points.
InputUnit ReadInputUnit(std::string_view bytes, bool utf8);

// A byte other than Esc at the start of `bytes`: a control key, or the start of a character.
InputUnit ReadTypedUnit(std::string_view bytes, bool utf8);

}  // namespace host
