/*
 * Runs a libvterm terminal and mirrors its screen into PC text cells plus a parallel array of
 * block shapes. Feed hands bytes to libvterm, whose callbacks run during that call and only note
 * what was touched; ConvertDamage then reads the touched cells back and sets changed_ where the PC
 * form differs. Keys take the opposite path: libvterm encodes them, Output gathers the bytes in
 * input_, and TakeInput hands them over. Answers to the child's queries gather there too, so
 * input_ can fill during Feed.
 */
#include "hosts/desktop/child_screen.h"

#include <vterm.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <utility>

#include "hosts/desktop/block_elements.h"
#include "hosts/desktop/child_cell.h"

namespace host {

namespace {

using keys::NamedKey;

// libvterm's name of each named key, in the order of NamedKey.
constexpr std::array<VTermKey, keys::kNamedKeyCount> kVtermKeys = [] {
  std::array<VTermKey, keys::kNamedKeyCount> table{};
  const auto set = [&table](NamedKey key, VTermKey vtermKey) {
    table[static_cast<size_t>(key)] = vtermKey;
  };
  set(NamedKey::kUp, VTERM_KEY_UP);
  set(NamedKey::kDown, VTERM_KEY_DOWN);
  set(NamedKey::kLeft, VTERM_KEY_LEFT);
  set(NamedKey::kRight, VTERM_KEY_RIGHT);
  set(NamedKey::kHome, VTERM_KEY_HOME);
  set(NamedKey::kEnd, VTERM_KEY_END);
  set(NamedKey::kPageUp, VTERM_KEY_PAGEUP);
  set(NamedKey::kPageDown, VTERM_KEY_PAGEDOWN);
  set(NamedKey::kInsert, VTERM_KEY_INS);
  set(NamedKey::kDelete, VTERM_KEY_DEL);
  for (int number = 1; number <= 12; ++number) {
    set(keys::FunctionKey(number), static_cast<VTermKey>(VTERM_KEY_FUNCTION(number)));
  }
  set(NamedKey::kTab, VTERM_KEY_TAB);
  set(NamedKey::kEnter, VTERM_KEY_ENTER);
  set(NamedKey::kEscape, VTERM_KEY_ESCAPE);
  set(NamedKey::kBackspace, VTERM_KEY_BACKSPACE);
  return table;
}();
// An entry that was not set stays zero, which is VTERM_KEY_NONE, so a named key added without its
// line above stops the build.
static_assert(std::find(kVtermKeys.begin(), kVtermKeys.end(), VTERM_KEY_NONE) == kVtermKeys.end(),
              "every named key has libvterm's name");

VTermModifier VtermModifiersOf(KeyModifiers modifiers) {
  return static_cast<VTermModifier>((modifiers.shift ? VTERM_MOD_SHIFT : 0) |
                                    (modifiers.ctrl ? VTERM_MOD_CTRL : 0) |
                                    (modifiers.alt ? VTERM_MOD_ALT : 0));
}

}  // namespace

struct ChildScreenCallbacks {
  // Grows one bounding box around all the damage; the ends are exclusive. Rows 2 to 3 and then 10
  // to 11 give 2 to 11, so untouched rows between are converted too, which costs time but changes
  // nothing.
  static int Damage(VTermRect rect, void* user) {
    auto& damage = static_cast<ChildScreen*>(user)->damage_;
    damage.startRow = std::min(damage.startRow, rect.start_row);
    damage.endRow = std::max(damage.endRow, rect.end_row);
    damage.startColumn = std::min(damage.startColumn, rect.start_col);
    damage.endColumn = std::max(damage.endColumn, rect.end_col);
    return 1;
  }
  static int MoveCursor(VTermPos, VTermPos, int, void* user) {
    // The position is not kept, as Cursor asks libvterm for it; only the need to redraw is noted.
    static_cast<ChildScreen*>(user)->changed_ = true;
    return 1;
  }
  static int SetTermProp(VTermProp property, VTermValue* value, void* user) {
    auto* screen = static_cast<ChildScreen*>(user);
    if (property == VTERM_PROP_CURSORVISIBLE) {
      screen->cursorVisible_ = value->boolean != 0;
      screen->changed_ = true;
    }
    return 1;
  }
  static void Output(const char* bytes, size_t length, void* user) {
    static_cast<ChildScreen*>(user)->input_.append(bytes, length);
  }
  // With no moverect, libvterm reports a scrolled area as damage, so moved cells reach
  // ConvertDamage like written ones.
  static constexpr VTermScreenCallbacks kScreen = {
      .damage = Damage,
      .moverect = nullptr,
      .movecursor = MoveCursor,
      .settermprop = SetTermProp,
      .bell = nullptr,
      .resize = nullptr,
      .sb_pushline = nullptr,
      .sb_popline = nullptr,
  };
};

ChildScreen::ChildScreen() : terminal_(vterm_new(kRows, kColumns)) {
  if (terminal_ == nullptr) throw std::bad_alloc();
  vterm_set_utf8(terminal_, 1);
  vterm_output_set_callback(terminal_, ChildScreenCallbacks::Output, this);
  screen_ = vterm_obtain_screen(terminal_);
  vterm_screen_set_callbacks(screen_, &ChildScreenCallbacks::kScreen, this);
  // Full-screen programs keep the shell's screen to give back when they end.
  vterm_screen_enable_altscreen(screen_, 1);
  // The callbacks must be in place by now, since the reset already reports through them.
  vterm_screen_reset(screen_, 1);
  // The whole screen is converted once so that cells_ matches the blank terminal before the first
  // Feed. A change noted here stays in changed_ and makes that Feed return true.
  damage_ = {0, kRows, 0, kColumns};
  ConvertDamage();
}

ChildScreen::~ChildScreen() {
  // This frees the screen as well, which belongs to the terminal.
  vterm_free(terminal_);
}

bool ChildScreen::Feed(std::string_view bytes) {
  vterm_input_write(terminal_, bytes.data(), bytes.size());
  // Damage libvterm still holds back must be delivered before the conversion, or those cells would
  // stay stale until a later Feed.
  vterm_screen_flush_damage(screen_);
  ConvertDamage();
  return std::exchange(changed_, false);
}

void ChildScreen::ConvertDamage() {
  for (int row = damage_.startRow; row < damage_.endRow; ++row) {
    for (int column = damage_.startColumn; column < damage_.endColumn; ++column) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen_, {.row = row, .col = column}, &cell);
      pc::TextCell converted = ToTextCell(cell);
      const char32_t shape = IsDrawnBlockElement(cell.chars[0]) ? cell.chars[0] : 0;
      // Only the character is blanked; the attribute stays, since the shape is drawn in the cell's
      // foreground colour.
      if (shape != 0) converted.character = ' ';
      pc::TextCell& kept = cells_[row * kColumns + column];
      char32_t& keptShape = shapes_[row * kColumns + column];
      // Compared with what was kept, so a cell rewritten with the same content causes no redraw.
      if (kept != converted || keptShape != shape) changed_ = true;
      kept = converted;
      keptShape = shape;
    }
  }
  // Back to the empty box, whose starts lie past its ends: the loops then do nothing, and the next
  // damage sets all four edges.
  damage_ = {};
}

ChildCursor ChildScreen::Cursor() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(terminal_), &position);
  return {position.row, position.col, cursorVisible_};
}

void ChildScreen::PressKey(NamedKey key, KeyModifiers modifiers) {
  vterm_keyboard_key(terminal_, kVtermKeys[static_cast<size_t>(key)], VtermModifiersOf(modifiers));
}

void ChildScreen::TypeCharacter(char32_t character, KeyModifiers modifiers) {
  vterm_keyboard_unichar(terminal_, character, VtermModifiersOf(modifiers));
}

std::string ChildScreen::TakeInput() {
  return std::exchange(input_, {});
}

}  // namespace host
