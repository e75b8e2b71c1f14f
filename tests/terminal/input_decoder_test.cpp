/*
 * Checks, against tables of expected results, how InputDecoder turns terminal bytes into PC keys
 * and mouse cells. Where the input is complete, FeedAll runs it through a fresh decoder and
 * requires that nothing stays pending; KeysOf or Describe then reduces the events to something
 * comparable. Tests of incomplete input drive the decoder by hand, with Feed, HasPending and
 * Timeout in that order, because what waits between the calls is the point. kKeyCases is used
 * twice: once with each string whole, and once with each string cut in two at every position. The
 * last test feeds seeded random bytes and checks rules the events must keep instead of exact
 * results.
 */
#include "hosts/terminal/input_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tests/pc_key_codes.h"

namespace host {
namespace {

using pc::BiosKey;

// Key codes written as the PC's numbers, each row's name saying which key it is.
BiosKey C(uint8_t character) {
  return BiosKey::Char(character);
}
// A decoded key has either a character or a scan code, and the other is zero: 'a' is character 97
// with scan code 0, while Up is X(72), a scan code with no character.
BiosKey X(uint8_t scanCode) {
  return BiosKey::Extended(scanCode);
}

// Mouse events are left out, so a comparison made through this function says nothing about them.
// Use Describe where a mouse report matters.
std::vector<BiosKey> KeysOf(const std::vector<InputEvent>& events) {
  std::vector<BiosKey> keys;
  for (const InputEvent& event : events) {
    if (event.kind == InputEvent::Kind::kKey) keys.push_back(event.key);
  }
  return keys;
}

// Bytes as a test failure shows them: ESC as \e, other controls and high bytes in hex.
std::string Printable(std::string_view bytes) {
  std::string shown;
  for (char byte : bytes) {
    // Plain char may be signed, and then 0xc3 would be negative: it would count as below 0x20, and
    // the shift further down would give a negative index into kHex.
    auto code = static_cast<unsigned char>(byte);
    if (code == 0x1b) {
      shown += "\\e";
    } else if (code < 0x20 || code >= 0x7f) {
      static constexpr char kHex[] = "0123456789abcdef";
      // The high four bits pick the first digit and the low four the second: 0xc3 gives 12 and 3,
      // shown as \xc3.
      shown += {'\\', 'x', kHex[code >> 4], kHex[code & 15]};
    } else {
      shown += byte;
    }
  }
  return shown;
}

// Decodes the bytes in one read by a new decoder, so no state passes from one case to the next.
// Pass false for utf8 to have high bytes read as Latin-1 characters.
std::vector<InputEvent> FeedAll(std::string_view bytes, bool utf8 = true) {
  InputDecoder decoder(utf8);
  std::vector<InputEvent> events;
  decoder.Feed(bytes, events);
  // Timeout is not called here, so input that ends in an unfinished sequence, such as a lone ESC,
  // fails this check and belongs in a test that calls Timeout itself. It is an EXPECT because
  // gtest's ASSERT macros cannot be used in a function that returns a value.
  EXPECT_FALSE(decoder.HasPending()) << Printable(bytes) << " left bytes waiting";
  return events;
}

// One row of kKeyCases. The first two fields only label a failure; the test depends on the bytes
// and the keys.
struct KeyCase {
  const char* terminal;
  const char* key;
  // A view made from a plain literal stops at the first NUL, so a row that holds a NUL must give
  // its length, as the Ctrl+@ row does. The views point into literals, which live as long as the
  // program.
  std::string_view bytes;
  // An empty list is an expectation too: the bytes must be consumed without giving a key.
  std::vector<BiosKey> keys;
};

// ESC is written \033: an octal escape ends after three digits, so a letter or digit after it stays
// a character of its own.
const std::vector<KeyCase> kKeyCases = {
    {"any", "letters and digits", "aZ7", {C('a'), C('Z'), C('7')}},
    {"any", "Enter as CR", "\r", {C(13)}},
    {"any", "LF is Ctrl+J, never Enter", "\n", {C(10)}},
    {"any", "Backspace as DEL", "\x7f", {C(8)}},
    {"any", "Backspace as BS", "\b", {C(8)}},
    {"any", "Tab", "\t", {C(9)}},
    {"any", "Ctrl+A, Ctrl+C, Ctrl+Z", "\x01\x03\x1a", {C(1), C(3), C(26)}},
    {"any", "NUL, Ctrl+@: Ctrl+2 is NUL and 3", std::string_view("\0", 1), {X(3)}},
    {"any", "Ctrl+\\, Ctrl+], Ctrl+^, Ctrl+_", "\x1c\x1d\x1e\x1f", {C(28), C(29), C(30), C(31)}},

    {"xterm", "arrows", "\033[A\033[B\033[C\033[D", {X(72), X(80), X(77), X(75)}},
    {"xterm", "arrows, application mode", "\033OA\033OB\033OC\033OD", {X(72), X(80), X(77), X(75)}},
    {"xterm", "Home, End", "\033[H\033[F\033OH\033OF", {X(71), X(79), X(71), X(79)}},
    {"xterm", "Insert, Delete", "\033[2~\033[3~", {X(82), X(83)}},
    {"xterm", "Page Up, Page Down", "\033[5~\033[6~", {X(73), X(81)}},
    {"xterm", "F1-F4", "\033OP\033OQ\033OR\033OS", {X(59), X(60), X(61), X(62)}},
    {"xterm", "F5, F6, F10", "\033[15~\033[17~\033[21~", {X(63), X(64), X(68)}},
    {"xterm", "F11, F12", "\033[23~\033[24~", {X(133), X(134)}},
    {"xterm",
     "Shift+F1, Shift+F3, Shift+F5",
     "\033[1;2P\033[1;2R\033[15;2~",
     {X(84), X(86), X(88)}},
    {"xterm", "Ctrl+F1, Ctrl+F10", "\033[1;5P\033[21;5~", {X(94), X(103)}},
    {"xterm", "Alt+F1, Alt+F10", "\033[1;3P\033[21;3~", {X(104), X(113)}},
    {"xterm", "Ctrl+Shift+F1 is Ctrl+F1", "\033[1;6P", {X(94)}},
    {"xterm",
     "Shift+F11, Shift+F12, Ctrl+F11, Ctrl+F12, Alt+F11, Alt+F12",
     "\033[23;2~\033[24;2~\033[23;5~\033[24;5~\033[23;3~\033[24;3~",
     {X(135), X(136), X(137), X(138), X(139), X(140)}},
    {"xterm", "Ctrl+Left, Ctrl+Right", "\033[1;5D\033[1;5C", {X(115), X(116)}},
    {"xterm", "Ctrl+Home, Ctrl+End", "\033[1;5H\033[1;5F", {X(119), X(117)}},
    {"xterm", "Ctrl+Page Up, Ctrl+Page Down", "\033[5;5~\033[6;5~", {X(132), X(118)}},
    {"xterm", "Shift+Up is Up: a grey key's own code", "\033[1;2A", {X(72)}},
    {"xterm", "Ctrl+Up, Ctrl+Down", "\033[1;5A\033[1;5B", {X(141), X(145)}},
    {"xterm", "Ctrl+Shift+Up: Ctrl before Shift", "\033[1;6A", {X(141)}},
    {"xterm", "Alt+Ctrl+Up: Alt first", "\033[1;7A", {X(152)}},
    {"xterm",
     "Alt+Up, Alt+Down, Alt+Left, Alt+Right",
     "\033[1;3A\033[1;3B\033[1;3D\033[1;3C",
     {X(152), X(160), X(155), X(157)}},
    {"xterm",
     "Alt+Home, Alt+End, Alt+Page Up, Alt+Page Down",
     "\033[1;3H\033[1;3F\033[5;3~\033[6;3~",
     {X(151), X(159), X(153), X(161)}},
    {"xterm", "Ctrl+Alt+Left: Alt first", "\033[1;7D", {X(155)}},
    {"xterm",
     "Ctrl+Insert, Ctrl+Delete, Alt+Insert, Alt+Delete",
     "\033[2;5~\033[3;5~\033[2;3~\033[3;3~",
     {X(146), X(147), X(162), X(163)}},
    {"xterm", "Shift+Delete is Delete", "\033[3;2~", {X(83)}},
    {"xterm", "Shift+Home, Shift+Page Down are the keys", "\033[1;2H\033[6;2~", {X(71), X(81)}},
    {"xterm", "Alt+Shift+Up: Alt first", "\033[1;4A", {X(152)}},
    {"xterm", "Shift+Tab", "\033[Z", {X(15)}},
    {"xterm",
     "keypad in application mode",
     "\033Op\033Oy\033Ok\033OM",
     {C('0'), C('9'), C('+'), C(13)}},
    {"xterm", "an old-style modifier in SS3", "\033O5D\033O2P", {X(115), X(84)}},

    {"rxvt", "Home, End", "\033[7~\033[8~", {X(71), X(79)}},
    {"rxvt", "Shift+arrows are the plain arrows", "\033[a\033[d", {X(72), X(75)}},
    {"rxvt", "Ctrl+Left, Ctrl+Right", "\033Od\033Oc", {X(115), X(116)}},
    {"rxvt", "Ctrl+Up", "\033Oa", {X(141)}},
    {"rxvt", "Shift+Insert is Insert", "\033[2$", {X(82)}},
    {"rxvt", "Ctrl+F1, Ctrl+Home, Ctrl+Page Up", "\033[11^\033[7^\033[5^", {X(94), X(119), X(132)}},
    {"rxvt", "Shift+F3, Shift+F10", "\033[25~\033[34~", {X(86), X(93)}},
    {"rxvt", "Ctrl+Shift+F3 is Ctrl+F3", "\033[25^", {X(96)}},
    {"rxvt", "Alt+Up", "\033\033[A", {X(152)}},
    {"rxvt", "Alt+Delete", "\033\033[3~", {X(163)}},
    {"rxvt", "Alt+F1", "\033\033[11~", {X(104)}},

    {"PuTTY", "F1, F4", "\033[11~\033[14~", {X(59), X(62)}},
    {"PuTTY", "Home, End", "\033[1~\033[4~", {X(71), X(79)}},
    {"Linux console",
     "F1-F5",
     "\033[[A\033[[B\033[[C\033[[D\033[[E",
     {X(59), X(60), X(61), X(62), X(63)}},
    {"Linux console", "F6, F12", "\033[17~\033[24~", {X(64), X(134)}},

    {"kitty", "Ctrl+A, Ctrl+Z", "\033[97;5u\033[122;5u", {C(1), C(26)}},
    {"kitty", "Ctrl+Shift+A is Ctrl+A", "\033[97;6u", {C(1)}},
    {"kitty", "Alt+A, Alt+Shift+A", "\033[97;3u\033[97;4u", {X(30), X(30)}},
    {"kitty",
     "Alt+1, Alt+0, Alt+-, Alt+=",
     "\033[49;3u\033[48;3u\033[45;3u\033[61;3u",
     {X(120), X(129), X(130), X(131)}},
    {"kitty",
     "Esc, Enter, Tab, Backspace",
     "\033[27u\033[13u\033[9u\033[127u",
     {C(27), C(13), C(9), C(8)}},
    {"kitty", "Shift+Tab", "\033[9;2u", {X(15)}},
    {"kitty", "Ctrl+Tab, Alt+Tab", "\033[9;5u\033[9;3u", {X(148), X(165)}},
    {"kitty",
     "Ctrl+Enter, Alt+Enter, Shift+Enter",
     "\033[13;5u\033[13;3u\033[13;2u",
     {C(10), X(28), C(13)}},
    {"kitty",
     "Alt+Esc, Alt+Backspace, Ctrl+Backspace",
     "\033[27;3u\033[127;3u\033[127;5u",
     {X(1), X(14), C(127)}},
    {"kitty", "Alt+[, Alt+]", "\033[91;3u\033[93;3u", {X(26), X(27)}},
    {"kitty", "Ctrl+2, Ctrl+6, Ctrl+-", "\033[50;5u\033[54;5u\033[45;5u", {X(3), C(30), C(31)}},
    {"kitty", "Ctrl+1, Ctrl+period: no code, dropped", "\033[49;5u\033[46;5u", {}},
    {"kitty", "Alt+Shift+1 is Alt+1", "\033[49:33;4u", {X(120)}},
    {"kitty", "Ctrl+Insert, Alt+Delete", "\033[2;5~\033[3;3~", {X(146), X(163)}},
    {"kitty", "key release is no key", "\033[97;1:3u\033[1;5:3D\033[13;1:3u", {}},
    {"kitty", "key repeat is the key again", "\033[97;1:2u\033[1;5:2D", {C('a'), X(115)}},
    {"kitty",
     "Shift+A as shifted key, as modifier, as text",
     "\033[97:65;2u\033[97;2u\033[97;2;65u",
     {C('A'), C('A'), C('A')}},
    {"kitty", "Caps Lock makes a capital", "\033[97;65u", {C('A')}},
    {"kitty", "Ctrl+F1, Ctrl+Left as legacy forms", "\033[1;5P\033[1;5D", {X(94), X(115)}},
    {"kitty", "F3 is CSI 13 ~", "\033[13~", {X(61)}},
    {"kitty", "Shift+F3 as a functional key code", "\033[57366;2u", {X(86)}},
    {"kitty", "keypad 0 and keypad Up", "\033[57399u\033[57419u", {C('0'), X(72)}},
    {"kitty", "a modifier key alone is no key", "\033[57441;2u", {}},
    {"kitty", "Ctrl with a Cyrillic layout uses the base key", "\033[1092::97;5u", {C(1)}},
    {"kitty", "a character outside ASCII", "\033[233u", {C(130)}},

    {"modifyOtherKeys", "Ctrl+A", "\033[27;5;97~", {C(1)}},
    {"modifyOtherKeys", "Ctrl+Shift+A is Ctrl+A", "\033[27;6;65~", {C(1)}},
    {"modifyOtherKeys", "Alt+A, Ctrl+Alt+A", "\033[27;3;97~\033[27;7;97~", {X(30), X(30)}},
    {"modifyOtherKeys", "Ctrl+Enter, Ctrl+Tab", "\033[27;5;13~\033[27;5;9~", {C(10), X(148)}},
    {"modifyOtherKeys", "Alt+Enter", "\033[27;3;13~", {X(28)}},
    {"modifyOtherKeys", "Ctrl+1: no code, dropped", "\033[27;5;49~", {}},
    {"modifyOtherKeys", "Shift+Tab", "\033[27;2;9~", {X(15)}},
    {"modifyOtherKeys", "Shift+1 as its character", "\033[27;2;33~", {C('!')}},

    {"Alt as Esc", "Alt+A, Alt+Q, Alt+P", "\033a\033q\033p", {X(30), X(16), X(25)}},
    {"Alt as Esc", "Alt+L, Alt+Z, Alt+M", "\033l\033z\033m", {X(38), X(44), X(50)}},
    {"Alt as Esc", "Alt+Shift+A", "\033A", {X(30)}},
    {"Alt as Esc", "Alt+1, Alt+9, Alt+0", "\0331\0339\0330", {X(120), X(128), X(129)}},
    {"Alt as Esc", "Alt+-, Alt+=", "\033-\033=", {X(130), X(131)}},
    {"Alt as Esc", "Alt+comma, Alt+Enter", "\033,\033\r", {X(51), X(28)}},
    {"Alt as Esc",
     "Alt+;, Alt+', Alt+`, Alt+\\, Alt+., Alt+/",
     "\033;\033'\033`\033\\\033.\033/",
     {X(39), X(40), X(41), X(43), X(52), X(53)}},
    {"Alt as Esc", "Alt+Backspace, Alt+Tab", "\033\x7f\033\t", {X(14), X(165)}},
    {"Alt as Esc", "Alt+Space is a space", "\033 ", {C(' ')}},
    {"Alt as Esc", "Alt+Ctrl+A: Alt first", "\033\x01", {X(30)}},
    {"Alt as Esc", "Alt+Esc then a letter: 01 00, then a", "\033\033a", {X(1), C('a')}},
    {"Alt as Esc", "Alt+Esc twice", "\033\033\033\033x", {X(1), X(1), C('x')}},
    {"Alt as Esc", "Alt+e-acute: no code, dropped", "\033\xc3\xa9", {}},
};

// The modifier parameter in xterm's sequences is 1 plus a sum of Shift 1, Alt 2 and Ctrl 4. In
// \033[1;7A, 7 - 1 = 6 is Alt and Ctrl on Up; Alt is tried first, so the row expects Alt+Up,
// X(152). With 6, 6 - 1 = 5 is Ctrl and Shift, and Ctrl wins: X(141).
TEST(InputDecoderTest, DecodesEachTerminalsKeys) {
  for (const KeyCase& c : kKeyCases) {
    // EXPECT lets the loop go on after a mismatch, so one run reports every failing row, each with
    // its terminal, key and bytes.
    EXPECT_EQ(KeysOf(FeedAll(c.bytes)), c.keys)
        << c.terminal << ", " << c.key << ": " << Printable(c.bytes);
  }
}

// Events as one comparable list, keys and mouse reports alike.
std::vector<std::string> Describe(const std::vector<InputEvent>& events) {
  // Strings let keys and mouse reports stand in one list in the order they came: a mouse report at
  // column 120, row 40 is "mouse 120,40", the letter a is "97:0" and Up is "0:72".
  std::vector<std::string> described;
  for (const InputEvent& event : events) {
    if (event.kind == InputEvent::Kind::kMouse) {
      described.push_back("mouse " + std::to_string(event.mouse.column) + "," +
                          std::to_string(event.mouse.row));
    } else {
      described.push_back(std::to_string(event.key.character) + ":" +
                          std::to_string(event.key.scanCode));
    }
  }
  return described;
}

// A read from a terminal may end anywhere, even inside an escape sequence or a UTF-8 character, so
// the place of the cut must not change the events.
TEST(InputDecoderTest, SequenceCutByAReadGivesTheSameEvents) {
  std::vector<std::string_view> inputs;
  // Rows added to kKeyCases are tested here as well, so each must decode fully without a timeout.
  for (const KeyCase& c : kKeyCases) inputs.push_back(c.bytes);
  // The inputs added by hand cover what the key table lacks: mouse reports in two forms, a paste,
  // a terminal's reply, and characters of three and four bytes. The keys around them would show a
  // sequence that ended too early or too late.
  inputs.push_back("x\033[<35;120;40My");
  inputs.push_back("\033[M #!");
  inputs.push_back("\033[200~a\r\nb\xc3\xa9\033[201~c");
  inputs.push_back("\033]11;rgb:0000/0000/0000\033\\z");
  inputs.push_back("\xe2\x96\x91\xf0\x9f\x98\x80!");
  for (std::string_view bytes : inputs) {
    // The uncut result is the reference, not the table's keys: this test asks only that cutting
    // makes no difference. Whether the keys are right is for the table's own test.
    std::vector<std::string> whole = Describe(FeedAll(bytes));
    // Both parts always hold at least one byte. The three bytes of \033[A are cut after ESC and
    // after the bracket; a string of one byte has no cut, and the loop does not run.
    for (size_t cut = 1; cut < bytes.size(); ++cut) {
      InputDecoder decoder;
      std::vector<InputEvent> events;
      decoder.Feed(bytes.substr(0, cut), events);
      // No Timeout comes between the two reads. It would settle the first part by itself, and an
      // ESC cut from its sequence would turn into the Esc key.
      decoder.Feed(bytes.substr(cut), events);
      EXPECT_EQ(Describe(events), whole) << Printable(bytes) << " cut at " << cut;
      EXPECT_FALSE(decoder.HasPending()) << Printable(bytes) << " cut at " << cut;
    }
  }
}

TEST(InputDecoderTest, LoneEscBecomesEscOnTimeoutAndNotAltAfterIt) {
  InputDecoder decoder;
  std::vector<InputEvent> events;
  decoder.Feed("\033", events);
  // ESC may be the Esc key or the start of something longer, so the decoder must hold it back and
  // give no event yet.
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(decoder.HasPending());
  // Timeout must forget the ESC as well as report it. If it stayed, the a that follows would join
  // it and come out as Alt+A, X(30), instead of C(27) and C('a').
  decoder.Timeout(events);
  EXPECT_FALSE(decoder.HasPending());
  decoder.Feed("a", events);
  // The outer parentheses are needed: without them the preprocessor would split the macro's
  // argument at the comma between the braces.
  EXPECT_EQ(KeysOf(events), (std::vector{C(27), C('a')}));
}

// The counterpart of the test above: with no Timeout between the reads, the same kind of input is
// one key, X(45), and no Esc is reported.
TEST(InputDecoderTest, EscThenALetterInTheNextReadIsAlt) {
  InputDecoder decoder;
  std::vector<InputEvent> events;
  decoder.Feed("\033", events);
  decoder.Feed("x", events);
  EXPECT_EQ(KeysOf(events), std::vector{X(45)});
}

// Each input is a beginning that could still grow. On timeout, a bare opener such as \033[ is
// taken as the Alt key that sends the same bytes, here X(26). Once a parameter has followed, as in
// \033[1;, it can no longer be that key, and nothing is reported.
TEST(InputDecoderTest, TimeoutResolvesWhatWaits) {
  struct Case {
    const char* what;
    std::string_view bytes;
    std::vector<BiosKey> keys;
  };
  const Case cases[] = {
      {"Alt+Esc, never two Escs", "\033\033", {X(1)}},
      {"Alt+Shift+O, which opens SS3", "\033O", {X(24)}},
      {"Alt+Shift+P, which opens DCS", "\033P", {X(25)}},
      {"Alt+[, which opens CSI", "\033[", {X(26)}},
      {"Alt+], which opens OSC: NUL and 27, the menu's Esc", "\033]", {X(27)}},
      {"Alt+_ (Alt+Shift+-), which opens APC", "\033_", {X(130)}},
      {"a cut control sequence", "\033[1;", {}},
      {"a cut UTF-8 character", "a\xc3", {C('a')}},
      {"a cut X10 mouse report", "\033[M #", {}},
  };
  for (const Case& c : cases) {
    InputDecoder decoder;
    std::vector<InputEvent> events;
    decoder.Feed(c.bytes, events);
    // Checked before Timeout, because otherwise a decoder that settled the bytes at once, without
    // waiting for more, would pass as well.
    EXPECT_TRUE(decoder.HasPending()) << c.what;
    decoder.Timeout(events);
    EXPECT_FALSE(decoder.HasPending()) << c.what;
    // The list holds what Feed and Timeout gave together. For "a\xc3" the expected a is a complete
    // character, and the unfinished one after it adds nothing.
    EXPECT_EQ(KeysOf(events), c.keys) << c.what;
  }
}

TEST(InputDecoderTest, DroppedSequenceLeavesNoTraceOfItsBytes) {
  InputDecoder decoder;
  std::vector<InputEvent> events;
  decoder.Feed("\033[1;", events);
  decoder.Timeout(events);
  // If any of the dropped \033[1; were remembered, these two bytes would complete it to \033[1;5D,
  // which is Ctrl+Left, X(115). They must arrive as two typed characters.
  decoder.Feed("5D", events);
  EXPECT_EQ(KeysOf(events), (std::vector{C('5'), C('D')}));
}

// Terminals also send replies and reports that are no keys. Each must vanish up to its last byte,
// or its remains would look like typing.
TEST(InputDecoderTest, UnknownSequencesAndRepliesAreDroppedWhole) {
  const std::string_view sequences[] = {
      "\033[I",                            // focus in
      "\033[O",                            // focus out
      "\033[12;40R",                       // cursor position report
      "\033[?62;22c",                      // primary device attributes
      "\033[>1;4000;0c",                   // secondary device attributes
      "\033[?1u",                          // kitty's keyboard flags
      "\033[?2004;1$y",                    // a private mode's state
      "\033[4;1$y",                        // a mode's state
      "\033[99~",                          // a key number nobody sends
      "\033[ q",                           // an intermediate byte
      "\033[1<2A",                         // a marker after the first byte
      "\033Oz",                            // an SS3 no key uses
      "\033[201~",                         // a paste's end outside a paste
      "\033]11;rgb:0000/0000/0000\a",      // OSC ended by BEL
      "\033]11;rgb:0000/0000/0000\033\\",  // OSC ended by ST
      "\033P>|terminal 1.0\033\\",         // DCS
      "\033_Gi=1;OK\033\\",                // APC
      "\033^private\033\\",                // PM
      "\033Xstart of string\033\\",        // SOS
      "\033]0;\xc3\xa9t\xc3\xa9\a",        // UTF-8 inside a string
  };
  for (std::string_view sequence : sequences) {
    // The keys on both sides mark the edges: a drop that ended too early would leave extra keys
    // before y, and one that ran too far would swallow y.
    std::string bytes = "x" + std::string(sequence) + "y";
    EXPECT_EQ(KeysOf(FeedAll(bytes)), (std::vector{C('x'), C('y')})) << Printable(bytes);
  }
}

// A byte that cannot belong to the open sequence ends it and is then decoded afresh. In
// \033[12\033[A the second ESC drops the unfinished \033[12 and opens a new sequence, so the
// result is Up alone, X(72).
TEST(InputDecoderTest, BrokenSequenceGivesBackTheByteThatBrokeIt) {
  struct Case {
    std::string_view bytes;
    std::vector<BiosKey> keys;
  };
  const Case cases[] = {
      {"\033[1;\r", {C(13)}},             // a key typed into a cut sequence
      {"\033[12\033[A", {X(72)}},         // a sequence starting inside another
      {"\033]0;title\033[B", {X(80)}},    // a string cut short by a sequence
      {"\033]4;130;rg\x03", {C(3)}},      // a control byte no string holds: Ctrl+C
      {"\033P1$r\x7fq", {C(8), C('q')}},  // and DEL, Backspace
      {"\033O\t", {C(9)}},                // SS3 without its final
      {"\033[[\x7f", {C(8)}},             // the console's F-key prefix without a letter
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeysOf(FeedAll(c.bytes)), c.keys) << Printable(c.bytes);
  }
}

TEST(InputDecoderTest, OverlongSequenceIsDroppedAndDecodingResumesAfterIt) {
  InputDecoder decoder;
  std::vector<InputEvent> events;
  decoder.Feed("a\033[", events);
  // This makes 10,000 parameter digits over 100 reads, so the length has to be handled across
  // calls and not just within one.
  for (int chunk = 0; chunk < 100; ++chunk) decoder.Feed(std::string(100, '1'), events);
  // The sequence is still open however long it has grown. If the decoder gave up on it here, the
  // digits that followed would be typed as keys.
  EXPECT_TRUE(decoder.HasPending());
  // The tilde is the final byte of the overlong sequence and goes with it; b is the first byte to
  // be decoded normally again.
  decoder.Feed("~b", events);
  EXPECT_EQ(KeysOf(events), (std::vector{C('a'), C('b')}));
  EXPECT_FALSE(decoder.HasPending());

  // The same for a string sequence, this time in one read: 100,000 bytes of content, ended by BEL,
  // then a key that must survive.
  std::string overlongString = "\033]" + std::string(100000, 'x') + "\a" + "c";
  EXPECT_EQ(KeysOf(FeedAll(overlongString)), std::vector{C('c')});
}

// A character with no code in page 437 gives no key, and so does malformed UTF-8. The bytes c0 af
// would work out to 0x2f, a slash, but two bytes are too many for it, so no slash may appear.
TEST(InputDecoderTest, CharactersAreTheirCodePage437Codes) {
  struct Case {
    const char* what;
    // Some rows split their literal after a \x escape, because such an escape takes in every hex
    // digit that follows: \xac directly before b would be read as \xacb.
    std::string_view bytes;
    // The same byte can mean different things: e9 is a whole character in Latin-1, giving C(130),
    // but in UTF-8 it only starts a longer one and gives nothing when its tail is missing.
    bool utf8;
    std::vector<BiosKey> keys;
  };
  const Case cases[] = {
      {"e acute", "\xc3\xa9", true, {C(130)}},
      {"light shade", "\xe2\x96\x91", true, {C(176)}},
      {"pound sign, no-break space", "\xc2\xa3\xc2\xa0", true, {C(156), C(255)}},
      {"euro sign: not in code page 437",
       "a\xe2\x82\xac"
       "b",
       true,
       {C('a'), C('b')}},
      {"an emoji: not in code page 437", "\xf0\x9f\x98\x80", true, {}},
      {"a stray continuation byte",
       "a\x80"
       "b",
       true,
       {C('a'), C('b')}},
      {"a lead byte without its tail",
       "\xe9"
       "a",
       true,
       {C('a')}},
      {"an overlong slash", "\xc0\xaf", true, {}},
      {"a surrogate", "\xed\xa0\x80", true, {}},
      {"Latin-1 e acute", "\xe9", false, {C(130)}},
      {"Latin-1 C1 control", "\x85", false, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeysOf(FeedAll(c.bytes, c.utf8)), c.keys) << c.what;
  }
}

TEST(InputDecoderTest, PasteIsTypedInAsItsCharacters) {
  // Inside the paste, CR LF gives one Enter and so does a lone LF, though LF typed outside a paste
  // is Ctrl+J, C(10). The ESC in the pasted \033[A is dropped and the rest is typed as [ and A.
  // After \033[201~ closes the paste, the same three bytes are Up again, X(72).
  EXPECT_EQ(KeysOf(FeedAll("\033[200~Hi\r\n\xc3\xa9\tx\ny\033[A\033[201~\033[A")),
            (std::vector{C('H'), C('i'), C(13), C(130), C(9), C('x'), C(13), C('y'), C('['), C('A'),
                         X(72)}));
}

TEST(InputDecoderTest, PasteWhoseEndIsLostEndsOnTimeout) {
  InputDecoder decoder;
  std::vector<InputEvent> events;
  decoder.Feed("\033[200~a", events);
  // An open paste counts as pending by itself, although a is a complete character that needs no
  // further bytes.
  EXPECT_TRUE(decoder.HasPending());
  // Timeout has to close the paste. Otherwise the Down sequence that follows would be typed as [
  // and B, the way the paste test expects inside a paste.
  decoder.Timeout(events);
  decoder.Feed("\033[B", events);
  EXPECT_EQ(KeysOf(events), (std::vector{C('a'), X(80)}));
}

// Cells count from 1, so a report for column 0 gives no event. X10 sends each number as a byte
// with 32 added: # is 35 and ! is 33, which gives column 3, row 1, and the byte ff gives 255 - 32
// = 223. Those bytes must be taken raw even in UTF-8 mode, where ff is never valid.
TEST(InputDecoderTest, MouseReportsGiveTheCell) {
  struct Case {
    const char* what;
    std::string_view bytes;
    // Written in Describe's form, since a row may mix mouse reports with keys.
    std::vector<std::string> events;
  };
  const Case cases[] = {
      {"SGR motion", "\033[<35;120;40M", {"mouse 120,40"}},
      {"SGR press and release", "\033[<0;1;1M\033[<0;2;3m", {"mouse 1,1", "mouse 2,3"}},
      {"SGR at column 0", "\033[<0;0;5M", {}},
      {"X10, then a key", "\033[M #!a", {"mouse 3,1", "97:0"}},
      {"X10 with raw high bytes", "\033[M\x20\xff\xff", {"mouse 223,223"}},
      {"urxvt", "\033[32;10;5M", {"mouse 10,5"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Describe(FeedAll(c.bytes)), c.events) << c.what;
  }
}

// Random bytes, heavy in the bytes that start and fill sequences, in random reads: the decoder
// ends, and gives only keys the PC knows and mouse cells on the screen.
TEST(InputDecoderTest, ArbitraryBytesGiveOnlyValidEvents) {
  // The fixed seed makes every run feed the same bytes, so a failure can be repeated. The standard
  // fixes this generator's output, while the results of its distributions may differ between
  // libraries; plain remainders are used instead.
  std::mt19937 random(1234);
  // ESC and a few other bytes appear more than once to be picked more often; purely uniform bytes
  // would seldom form a sequence.
  const std::string_view interesting = "\033\033\033[[O;;:<?$^~u0123456789MmAaPZ\a\\\r\n\x7f";
  // Even rounds decode as UTF-8 and odd ones as Latin-1.
  for (int round = 0; round < 200; ++round) {
    InputDecoder decoder(round % 2 == 0);
    std::vector<InputEvent> events;
    for (int read = 0; read < 20; ++read) {
      std::string bytes;
      // Between 0 and 15 bytes, so empty reads are tried too.
      size_t length = random() % 16;
      for (size_t i = 0; i < length; ++i) {
        bytes += random() % 2 ? interesting[random() % interesting.size()]
                              : static_cast<char>(random() % 256);
      }
      decoder.Feed(bytes, events);
      // The random number is drawn before HasPending is asked, so each read uses it up either way,
      // and the bytes that follow do not depend on the decoder's state.
      if (random() % 4 == 0 && decoder.HasPending()) decoder.Timeout(events);
    }
    // Called whether or not something waits; afterwards nothing may be pending, whatever bytes
    // came before.
    decoder.Timeout(events);
    EXPECT_FALSE(decoder.HasPending());
    for (const InputEvent& event : events) {
      if (event.kind == InputEvent::Kind::kMouse) {
        EXPECT_GT(event.mouse.column, 0);
        EXPECT_GT(event.mouse.row, 0);
      } else if (event.key.character != 0) {
        // A key with a character must leave the scan code at zero, or it would not equal the key
        // that C makes for the same character.
        EXPECT_EQ(event.key.scanCode, 0);
      } else {
        // With no character, the scan code alone names the key, so it must be one the PC has. The
        // int makes a failure print it as a number, not as a raw character.
        EXPECT_TRUE(pc_key_codes::IsPcScanCode(event.key.scanCode)) << int{event.key.scanCode};
      }
    }
  }
}

}  // namespace
}  // namespace host
