#pragma once

// The keys that terminals name by an escape sequence rather than by the character they type: the
// sequences' numbers, final bytes and codes, and the key each names. The PC's code for the key is
// chosen afterwards, through hosts/common/bios_key_table.h.

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "hosts/common/bios_key_table.h"

namespace host::keys {

// The entry of `table` whose `field` holds `value`, if any.
template <typename Entry, typename Field>
constexpr std::optional<Entry> FindEntry(std::span<const Entry> table, Field Entry::*field,
                                         Field value) {
  for (const Entry& entry : table) {
    if (entry.*field == value) return entry;
  }
  return std::nullopt;
}

// A key named by its number in `CSI n ~` (and rxvt's `CSI n $`, `CSI n ^`, `CSI n @`). 25-34 are
// the VT220's F13-F20, which rxvt and the Linux console send for Shift+F3-F10; 23 and 24 double as
// their Shift+F1 and F2, but are read as F11 and F12, which every other terminal means by them.
struct NumberedKey {
  int number;
  NamedKey key;
  bool shifted = false;
};

inline constexpr NumberedKey kNumberedKeys[] = {
    {1, NamedKey::kHome},       {2, NamedKey::kInsert},    {3, NamedKey::kDelete},
    {4, NamedKey::kEnd},        {5, NamedKey::kPageUp},    {6, NamedKey::kPageDown},
    {7, NamedKey::kHome},       {8, NamedKey::kEnd},       {11, NamedKey::kF1},
    {12, NamedKey::kF2},        {13, NamedKey::kF3},       {14, NamedKey::kF4},
    {15, NamedKey::kF5},        {17, NamedKey::kF6},       {18, NamedKey::kF7},
    {19, NamedKey::kF8},        {20, NamedKey::kF9},       {21, NamedKey::kF10},
    {23, NamedKey::kF11},       {24, NamedKey::kF12},      {25, NamedKey::kF3, true},
    {26, NamedKey::kF4, true},  {28, NamedKey::kF5, true}, {29, NamedKey::kF6, true},
    {31, NamedKey::kF7, true},  {32, NamedKey::kF8, true}, {33, NamedKey::kF9, true},
    {34, NamedKey::kF10, true},
};

constexpr std::optional<NumberedKey> FindNumberedKey(int number) {
  return FindEntry<NumberedKey>(kNumberedKeys, &NumberedKey::number, number);
}

// A key named by the final byte of `CSI 1 ; m X` or `SS3 X`.
struct LetterKey {
  char final;
  NamedKey key;
};

inline constexpr LetterKey kLetterKeys[] = {
    {'A', NamedKey::kUp},   {'B', NamedKey::kDown}, {'C', NamedKey::kRight}, {'D', NamedKey::kLeft},
    {'H', NamedKey::kHome}, {'F', NamedKey::kEnd},  {'P', NamedKey::kF1},    {'Q', NamedKey::kF2},
    {'R', NamedKey::kF3},   {'S', NamedKey::kF4},
};

// rxvt's arrows with a modifier: lower-case finals, `CSI a` with Shift and `SS3 a` with Ctrl.
inline constexpr LetterKey kRxvtModifiedArrows[] = {
    {'a', NamedKey::kUp},
    {'b', NamedKey::kDown},
    {'c', NamedKey::kRight},
    {'d', NamedKey::kLeft},
};

constexpr std::optional<NamedKey> FindLetterKey(std::span<const LetterKey> table, char final) {
  if (auto entry = FindEntry(table, &LetterKey::final, final)) return entry->key;
  return std::nullopt;
}

// The numeric keypad in application mode, `SS3 p` to `SS3 y` and friends: what its keys type.
inline constexpr std::string_view kKeypadFinals = "pqrstuvwxyjklmnoX";
inline constexpr std::string_view kKeypadCharacters = "0123456789*+,-./=";
static_assert(kKeypadFinals.size() == kKeypadCharacters.size());

// kitty's codes for keys without a character of their own, from its private use area.
struct KittyKey {
  char32_t code;
  NamedKey key;
};

inline constexpr KittyKey kKittyNamedKeys[] = {
    {57344, NamedKey::kEscape},    {57345, NamedKey::kEnter},  {57346, NamedKey::kTab},
    {57347, NamedKey::kBackspace}, {57348, NamedKey::kInsert}, {57349, NamedKey::kDelete},
    {57350, NamedKey::kLeft},      {57351, NamedKey::kRight},  {57352, NamedKey::kUp},
    {57353, NamedKey::kDown},      {57354, NamedKey::kPageUp}, {57355, NamedKey::kPageDown},
    {57356, NamedKey::kHome},      {57357, NamedKey::kEnd},    {57364, NamedKey::kF1},
    {57365, NamedKey::kF2},        {57366, NamedKey::kF3},     {57367, NamedKey::kF4},
    {57368, NamedKey::kF5},        {57369, NamedKey::kF6},     {57370, NamedKey::kF7},
    {57371, NamedKey::kF8},        {57372, NamedKey::kF9},     {57373, NamedKey::kF10},
    {57374, NamedKey::kF11},       {57375, NamedKey::kF12},    {57414, NamedKey::kEnter},
    {57417, NamedKey::kLeft},      {57418, NamedKey::kRight},  {57419, NamedKey::kUp},
    {57420, NamedKey::kDown},      {57421, NamedKey::kPageUp}, {57422, NamedKey::kPageDown},
    {57423, NamedKey::kHome},      {57424, NamedKey::kEnd},    {57425, NamedKey::kInsert},
    {57426, NamedKey::kDelete},
};

// kitty's keypad keys that type a character, from KP_0 on; 0 marks KP_ENTER, which is named.
inline constexpr char32_t kKittyKeypadFirst = 57399;
inline constexpr std::array<char, 18> kKittyKeypadCharacters = {
    '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '.', '/', '*', '-', '+', 0, '=', ','};

// The codes that key protocols (kitty, modifyOtherKeys) give the keys that type a control byte.
inline constexpr KittyKey kControlKeyCodes[] = {
    {9, NamedKey::kTab},       {13, NamedKey::kEnter},      {27, NamedKey::kEscape},
    {8, NamedKey::kBackspace}, {127, NamedKey::kBackspace},
};

constexpr std::optional<NamedKey> FindCodedKey(std::span<const KittyKey> table, char32_t code) {
  if (auto entry = FindEntry(table, &KittyKey::code, code)) return entry->key;
  return std::nullopt;
}

}  // namespace host::keys
