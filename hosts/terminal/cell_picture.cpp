#include "hosts/terminal/cell_picture.h"

#include <algorithm>
#include <array>
#include <bit>

namespace host {

namespace {

constexpr int kPcColors = 16;
constexpr int kFirstBrightColor = 8;
constexpr int kPartColumns = 2;
constexpr int kMostParts = 6;

// The quadrant block elements by shape (bit 0 top left, 1 top right, 2 bottom left, 3 bottom
// right): halves, quadrants, three quarters and the full block.
constexpr std::array<char32_t, 16> kQuadrantCharacters = {
    U' ',      U'\u2598', U'\u259D', U'\u2580', U'\u2596', U'\u258C', U'\u259E', U'\u259B',
    U'\u2597', U'\u259A', U'\u2590', U'\u259C', U'\u2584', U'\u2599', U'\u259F', U'\u2588',
};

// ASCII marks where the shape's parts lie, for terminals without UTF-8.
constexpr std::array<char32_t, 16> kAsciiCharacters = {
    U' ', U'`',  U'\'', U'"', U',', U'[', U'/', U'P',
    U'.', U'\\', U']',  U'7', U'_', U'L', U'J', U'#',
};

// The sextants (U+1FB00 on) number the shapes of a 2 x 3 grid in order, leaving out the four that
// other block elements draw: empty, full, left and right half.
constexpr uint8_t kSextantLeftHalf = 0b010101;
constexpr uint8_t kSextantRightHalf = 0b101010;
constexpr uint8_t kSextantFull = 0b111111;

char32_t SextantCharacter(uint8_t shape) {
  switch (shape) {
    case 0:
      return U' ';
    case kSextantLeftHalf:
      return U'\u258C';
    case kSextantRightHalf:
      return U'\u2590';
    case kSextantFull:
      return U'\u2588';
    default:
      return U'\U0001FB00' + shape - 1 - (shape > kSextantLeftHalf) - (shape > kSextantRightHalf);
  }
}

bool Bright(uint8_t color) {
  return color >= kFirstBrightColor;
}

}  // namespace

char32_t CellCharacter(CellLook look, CellSymbols symbols) {
  switch (symbols) {
    case CellSymbols::kAscii:
      return kAsciiCharacters[look.shape & 0x0F];
    case CellSymbols::kQuadrants:
      return kQuadrantCharacters[look.shape & 0x0F];
    case CellSymbols::kSextants:
      return SextantCharacter(look.shape & kSextantFull);
  }
  return U' ';
}

CellPicture::Axis CellPicture::MakeAxis(int pixels, int cells) {
  Axis axis;
  axis.start.resize(static_cast<size_t>(cells) + 1);
  for (int cell = 0; cell <= cells; ++cell) {
    axis.start[cell] = static_cast<int>(static_cast<int64_t>(cell) * pixels / cells);
  }
  axis.firstCell.assign(static_cast<size_t>(pixels), -1);
  axis.lastCell.assign(static_cast<size_t>(pixels), -1);
  for (int cell = 0; cell < cells; ++cell) {
    for (int pixel = axis.start[cell]; pixel < axis.End(cell); ++pixel) {
      if (axis.firstCell[pixel] < 0) axis.firstCell[pixel] = cell;
      axis.lastCell[pixel] = cell;
    }
  }
  return axis;
}

CellPicture::CellPicture(int pictureWidth, int pictureHeight, int columns, int rows,
                         Options options)
    : width_(pictureWidth),
      columns_(columns),
      rows_(rows),
      partRows_(options.symbols == CellSymbols::kSextants ? 3 : 2),
      options_(options),
      across_(MakeAxis(pictureWidth, columns)),
      down_(MakeAxis(pictureHeight, rows)) {}

// One form per look, so that a cell that looks the same compares equal: the colour of fewer
// parts is the foreground (a mark on a ground, as ASCII draws it), and without bright
// backgrounds the shape turns over so that the bright colour is the foreground.
CellLook CellPicture::Canonical(uint8_t shape, uint8_t foreground, uint8_t background) const {
  const auto allParts = static_cast<uint8_t>((1 << (kPartColumns * partRows_)) - 1);
  auto turnOver = [&] {
    shape = static_cast<uint8_t>(~shape & allParts);
    std::swap(foreground, background);
  };
  if (shape == 0 || foreground == background) {
    shape = 0;
    foreground = background;
  } else if (shape == allParts) {
    shape = 0;
    background = foreground;
  } else {
    const int set = std::popcount(shape);
    const int unset = kPartColumns * partRows_ - set;
    if (set > unset || (set == unset && foreground < background)) turnOver();
  }
  if (!options_.brightBackgrounds && Bright(background) && !(shape != 0 && Bright(foreground))) {
    turnOver();
    if (shape == allParts) background = 0;  // a solid bright cell: a full block on black
  }
  return {shape, foreground, background};
}

CellLook CellPicture::Look(std::span<const uint8_t> pixels, int column, int row) const {
  const int left = across_.start[column];
  const int right = across_.End(column);
  const int top = down_.start[row];
  const int bottom = down_.End(row);

  // Most cells hold one colour: found without counting.
  const uint8_t first = pixels[static_cast<size_t>(top) * width_ + left];
  bool solid = true;
  for (int y = top; y < bottom && solid; ++y) {
    const uint8_t* line = &pixels[static_cast<size_t>(y) * width_];
    for (int x = left; x < right; ++x) {
      if (line[x] != first) {
        solid = false;
        break;
      }
    }
  }
  if (solid) return Canonical(0, first, first);

  // How many pixels of each colour every part holds. A cell narrower or lower than its grid of
  // parts leaves some parts empty.
  std::array<std::array<int, kPcColors>, kMostParts> counts{};
  std::array<int, kPcColors> totals{};
  const int width = right - left;
  const int height = bottom - top;
  const int middle = left + (width + 1) / 2;
  for (int partRow = 0; partRow < partRows_; ++partRow) {
    const int partTop = top + (height * partRow + partRows_ - 1) / partRows_;
    const int partBottom = top + (height * (partRow + 1) + partRows_ - 1) / partRows_;
    for (int y = partTop; y < partBottom; ++y) {
      const uint8_t* line = &pixels[static_cast<size_t>(y) * width_];
      std::array<int, kPcColors>& leftCounts = counts[kPartColumns * partRow];
      std::array<int, kPcColors>& rightCounts = counts[kPartColumns * partRow + 1];
      for (int x = left; x < middle; ++x) ++leftCounts[line[x]];
      for (int x = middle; x < right; ++x) ++rightCounts[line[x]];
    }
  }
  for (const auto& part : counts) {
    for (int color = 0; color < kPcColors; ++color) totals[color] += part[color];
  }

  // The two colours the cell holds most of; a third colour, if any, gives way.
  uint8_t most = 0;
  for (int color = 1; color < kPcColors; ++color) {
    if (totals[color] > totals[most]) most = static_cast<uint8_t>(color);
  }
  int second = -1;
  for (int color = 0; color < kPcColors; ++color) {
    if (color == most || totals[color] == 0) continue;
    if (second < 0 || totals[color] > totals[second]) second = color;
  }
  if (second < 0) return Canonical(0, most, most);

  // A part shows the second colour where that colour's share of all its pixels in the cell is
  // the larger one, so each colour covers the parts where it is densest, however few pixels it
  // has. Should no part qualify (a colour spread evenly), the part with most of it shows it.
  const int parts = kPartColumns * partRows_;
  uint8_t shape = 0;
  int64_t bestLead = 0;
  int bestPart = -1;
  for (int part = 0; part < parts; ++part) {
    const int64_t lead = static_cast<int64_t>(counts[part][second]) * totals[most] -
                         static_cast<int64_t>(counts[part][most]) * totals[second];
    if (lead > 0) shape = static_cast<uint8_t>(shape | 1 << part);
    if (counts[part][second] > 0 && (bestPart < 0 || lead > bestLead)) {
      bestLead = lead;
      bestPart = part;
    }
  }
  if (shape == 0) shape = static_cast<uint8_t>(1 << bestPart);
  return Canonical(shape, static_cast<uint8_t>(second), most);
}

std::optional<std::pair<int, int>> CellPicture::ChangedColumns(const pc::PictureDamage& damage,
                                                               int row) const {
  if (damage.Empty()) return std::nullopt;
  const int top = std::max(down_.start[row], damage.firstLine());
  const int bottom = std::min(down_.End(row) - 1, damage.lastLine());
  int firstX = width_;
  int lastX = -1;
  for (int y = top; y <= bottom; ++y) {
    if (const std::optional<pc::PictureDamage::Span> span = damage.Line(y)) {
      firstX = std::min(firstX, span->firstX);
      lastX = std::max(lastX, span->lastX);
    }
  }
  if (lastX < firstX) return std::nullopt;
  return std::pair{across_.firstCell[firstX], across_.lastCell[lastX]};
}

}  // namespace host
