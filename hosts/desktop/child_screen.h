#pragma once

#include <array>
#include <string>
#include <string_view>

#include "hosts/common/named_key.h"
#include "pc/text_cell.h"

struct VTerm;
struct VTermScreen;

namespace host {

struct KeyModifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

struct ChildCursor {
  int row = 0;
  int column = 0;
  bool visible = true;
};

// An 80 x 25 terminal in libvterm, kept as the PC's text cells: what a child writes goes in,
// and the keys come out encoded as that terminal sends them.
class ChildScreen {
 public:
  static constexpr int kRows = pc::kTextRows;
  static constexpr int kColumns = pc::kTextColumns;
  using Cells = std::array<pc::TextCell, kRows * kColumns>;
  // For each cell, the block element the window draws itself in it (its character then blank),
  // or 0.
  using Shapes = std::array<char32_t, kRows * kColumns>;

  ChildScreen();
  ~ChildScreen();
  ChildScreen(const ChildScreen&) = delete;
  ChildScreen& operator=(const ChildScreen&) = delete;

  // Takes what the child wrote; true when a cell or the cursor changed.
  bool Feed(std::string_view bytes);

  // Row by row, kColumns to a row.
  const Cells& cells() const { return cells_; }
  const pc::TextCell& Cell(int row, int column) const { return cells_[row * kColumns + column]; }
  const Shapes& shapes() const { return shapes_; }
  ChildCursor Cursor() const;

  // A key with a name, as libvterm encodes it; characters go as characters.
  void PressKey(keys::NamedKey key, KeyModifiers modifiers);
  void TypeCharacter(char32_t character, KeyModifiers modifiers);

  // What the terminal sends the child since the last call: keys, and answers to its queries.
  std::string TakeInput();

 private:
  struct Damage {
    int startRow = kRows, endRow = 0, startColumn = kColumns, endColumn = 0;
  };
  // libvterm's callbacks, in the source file.
  friend struct ChildScreenCallbacks;
  void ConvertDamage();

  VTerm* terminal_;
  VTermScreen* screen_;
  Cells cells_{};
  Shapes shapes_{};
  Damage damage_;
  bool changed_ = false;
  bool cursorVisible_ = true;
  std::string input_;
};

}  // namespace host
