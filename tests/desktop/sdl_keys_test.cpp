#include "hosts/desktop/sdl_keys.h"

#include <gtest/gtest.h>

#include <optional>

#include "hosts/desktop/sdl_window.h"

namespace {

using pc::BiosKey;

TEST(SdlKeys, KeysAndModifiersGiveTheBiosCodes) {
  struct Case {
    SDL_Scancode scancode;
    uint16_t modifiers;
    std::optional<BiosKey> key;
  };
  const Case cases[] = {
      {SDL_SCANCODE_DOWN, KMOD_NONE, BiosKey::Extended(pc::scan::kDown)},
      {SDL_SCANCODE_RIGHT, KMOD_LCTRL, BiosKey::Extended(pc::scan::kCtrlRight)},
      {SDL_SCANCODE_F4, KMOD_LALT, BiosKey::Extended(pc::scan::kAltF1 + 3)},
      {SDL_SCANCODE_F11, KMOD_NONE, BiosKey::Extended(pc::scan::kF11)},
      {SDL_SCANCODE_TAB, KMOD_LSHIFT, BiosKey::Extended(pc::scan::kShiftTab)},
      {SDL_SCANCODE_RETURN, KMOD_NONE, BiosKey::Char(pc::key::kEnter)},
      {SDL_SCANCODE_KP_ENTER, KMOD_NUM, BiosKey::Char(pc::key::kEnter)},
      {SDL_SCANCODE_ESCAPE, KMOD_NONE, BiosKey::Char(pc::key::kEsc)},
      // Alt+Esc is the enhanced keyboard's own key, never Esc.
      {SDL_SCANCODE_ESCAPE, KMOD_LALT, BiosKey::Extended(1)},
      // The keypad moves with Num Lock off and types digits (as text) with it on.
      {SDL_SCANCODE_KP_8, KMOD_NONE, BiosKey::Extended(pc::scan::kUp)},
      {SDL_SCANCODE_KP_8, KMOD_NUM, std::nullopt},
      // Ctrl and Alt go by the key's place on a US keyboard.
      {SDL_SCANCODE_C, KMOD_LCTRL, BiosKey::Char(3)},
      {SDL_SCANCODE_LEFTBRACKET, KMOD_RCTRL, BiosKey::Char(pc::key::kEsc)},
      {SDL_SCANCODE_X, KMOD_LALT, BiosKey::Extended(45)},
      {SDL_SCANCODE_1, KMOD_RALT, BiosKey::Extended(pc::scan::kAlt1)},
      // A character key alone comes as text; a modifier alone is no key.
      {SDL_SCANCODE_A, KMOD_LSHIFT, std::nullopt},
      {SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, std::nullopt},
      // A modifier the key has no code with gives the key alone.
      {SDL_SCANCODE_SPACE, KMOD_LCTRL, BiosKey::Char(' ')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << SDL_GetScancodeName(c.scancode) << " mod " << c.modifiers);
    EXPECT_EQ(host::KeyFromSdl(c.scancode, c.modifiers), c.key);
  }
}

TEST(SdlKeys, AltEnterTogglesFullScreen) {
  EXPECT_TRUE(host::TogglesFullScreen(SDL_SCANCODE_RETURN, KMOD_LALT));
  EXPECT_TRUE(host::TogglesFullScreen(SDL_SCANCODE_KP_ENTER, KMOD_RALT));
  EXPECT_FALSE(host::TogglesFullScreen(SDL_SCANCODE_RETURN, KMOD_NONE));
  EXPECT_FALSE(host::TogglesFullScreen(SDL_SCANCODE_A, KMOD_LALT));
}

TEST(SdlKeys, TypedTextComesInCodePage437AndWhatItLacksIsDropped) {
  using Keys = std::vector<BiosKey>;
  EXPECT_EQ(host::KeysFromText("a"), (Keys{BiosKey::Char('a')}));
  // Each character is two bytes in UTF-8 but one in code page 437, so two keys come out, not four.
  EXPECT_EQ(host::KeysFromText("é½"), (Keys{BiosKey::Char(0x82), BiosKey::Char(0xAB)}));
  EXPECT_EQ(host::KeysFromText("€x"), (Keys{BiosKey::Char('x')}));
  // 0xC3 opens a two-byte UTF-8 sequence that ends here, so there is no character to convert.
  EXPECT_EQ(host::KeysFromText("\xC3"), Keys{}) << "a broken character";
}

TEST(PlacePicture, TheLargest4By3PictureCentredWithBlackBars) {
  struct Case {
    int width, height;
    SDL_Rect place;
  };
  // At 1000 x 540 the height decides: 540 * 4 / 3 = 720 wide, with (1000 - 720) / 2 = 140 black
  // columns at the left. At 720 x 700 the width decides, leaving 80 lines above. At 1 x 1 the
  // height of 3 / 4 rounds down to 0.
  for (const Case& c : {Case{720, 540, {0, 0, 720, 540}}, Case{1000, 540, {140, 0, 720, 540}},
                        Case{720, 700, {0, 80, 720, 540}}, Case{1920, 1080, {240, 0, 1440, 1080}},
                        Case{1, 1, {0, 0, 1, 0}}}) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    const SDL_Rect place = host::PlacePicture(c.width, c.height);
    EXPECT_EQ(place.x, c.place.x);
    EXPECT_EQ(place.y, c.place.y);
    EXPECT_EQ(place.w, c.place.w);
    EXPECT_EQ(place.h, c.place.h);
  }
}

}  // namespace
