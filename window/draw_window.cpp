#include "window/draw_window.h"

#include <cmath>
#include <string>

#include "pc/colors.h"
#include "pc/text_cell.h"
#include "window/write_direct.h"

namespace window {

namespace {

constexpr int16_t kScreenRows = pc::kTextRows;
constexpr int16_t kScreenColumns = pc::kTextColumns;
constexpr uint8_t kShade = 177;
constexpr int16_t kBlackShadow = pc::attribute::Make(pc::kBlack, pc::kBlack);

bool ShadowOnLeft(int16_t shadowMode) {
  return shadowMode == shadow_mode::kBlackLeft || shadowMode == shadow_mode::kDimmedLeft;
}

bool ShadowDimmed(int16_t shadowMode) {
  return shadowMode == shadow_mode::kDimmedLeft || shadowMode == shadow_mode::kDimmedRight;
}

// The column of the shadow's side strip; 0 for the modes that have none.
int16_t ShadowSideColumn(int16_t shadowMode, int16_t leftColumn, int16_t width) {
  if (shadowMode > shadow_mode::kDimmedRight) return 0;
  return ShadowOnLeft(shadowMode) ? leftColumn - 2 : leftColumn + width;
}

int16_t ShadowBottomColumn(int16_t shadowMode, int16_t leftColumn) {
  return ShadowOnLeft(shadowMode) ? leftColumn - 2 : leftColumn + 2;
}

// A dimmed shadow takes the background of the cell beside the window's top row, read before
// anything is drawn, under a black foreground without blink. That cell can lie off the screen
// only for a window that is then rejected whole, so such a read is skipped rather than failed.
int16_t ShadowAttribute(console::Console& console, int16_t shadowMode, int16_t topRow,
                        int16_t leftColumn, int16_t width) {
  if (!ShadowDimmed(shadowMode)) return kBlackShadow;
  int16_t column = ShadowOnLeft(shadowMode) ? leftColumn - 1 : leftColumn + width + 1;
  if (topRow < 1 || topRow > kScreenRows) return kBlackShadow;
  const int16_t beside = console.ReadCellAttribute(topRow, column);
  return pc::attribute::Make(pc::kBlack, pc::attribute::Background(static_cast<uint8_t>(beside)));
}

bool OnScreen(int16_t topRow, int16_t leftColumn, int16_t height, int16_t width) {
  return leftColumn >= 1 && topRow >= 1 && leftColumn + width - 1 <= kScreenColumns &&
         topRow + height - 1 <= kScreenRows;
}

// A frame needs two rows and two columns for its corners; a window smaller than its frame (which
// no caller asks for) is drawn no more than one off the screen.
bool HoldsItsFrame(bool framed, int16_t height, int16_t width) {
  return framed ? width >= 2 && height >= 2 : width >= 0;
}

std::string FrameLine(uint8_t left, uint8_t fill, uint8_t right, int16_t width) {
  std::string line(1, static_cast<char>(left));
  line.append(width - 2, static_cast<char>(fill));
  line.push_back(static_cast<char>(right));
  return line;
}

std::string DecoratedTitle(std::string_view title, const std::optional<FrameStyle>& style,
                           int16_t titlePosition) {
  if (titlePosition <= title_position::kBottomBetweenBlanks) return " " + std::string(title) + " ";
  if (!style) return std::string(title);
  return std::string{static_cast<char>(style->titleLeft), ' '} + std::string(title) +
         std::string{' ', static_cast<char>(style->titleRight)};
}

int16_t TitleRow(int16_t titlePosition, int16_t topRow, int16_t height) {
  const bool onTop = titlePosition == title_position::kTopBetweenBlanks ||
                     titlePosition == title_position::kTopBetweenPieces;
  return onTop ? topRow : topRow + height - 1;
}

}  // namespace

void DrawWindow(console::Console& console, int16_t topRow, int16_t leftColumn, int16_t height,
                int16_t width, int16_t foreground, int16_t background, int16_t frameStyle,
                int16_t& shadowMode, std::string_view title, int16_t titlePosition) {
  pc::DisplayAdapter& display = console.display();
  const std::optional<FrameStyle> style = FindFrameStyle(frameStyle);

  // 1. Shadow fit: the +2 keeps every shadow off column 80.
  if (shadowMode > 0) {
    int16_t sideColumn = ShadowSideColumn(shadowMode, leftColumn, width);
    if (topRow + height > kScreenRows || sideColumn < 1 || sideColumn + 2 > kScreenColumns) {
      shadowMode = 0;
    }
  }
  // 2. Shadow colour, before anything is drawn.
  const int16_t shadowAttribute = ShadowAttribute(console, shadowMode, topRow, leftColumn, width);

  // 3. Window test.
  if (!OnScreen(topRow, leftColumn, height, width)) return;
  if (!HoldsItsFrame(style.has_value(), height, width)) return;

  // 4. Window attribute. The foreground is added unmasked, as the colour byte is built, so one
  // above 15 carries into the background bits.
  const int16_t attribute = pc::attribute::Make(pc::kBlack, background) + foreground;

  // 5. Body: each line is built once and written whole.
  const int16_t bottomRow = topRow + height - 1;
  if (style) {
    WriteDirect(display, FrameLine(style->topLeft, style->topEdge, style->topRight, width), topRow,
                leftColumn, attribute);
    const std::string middle = FrameLine(style->leftEdge, ' ', style->rightEdge, width);
    for (int16_t row = topRow + 1; row <= bottomRow - 1; ++row) {
      WriteDirect(display, middle, row, leftColumn, attribute);
    }
    WriteDirect(display, FrameLine(style->bottomLeft, style->bottomEdge, style->bottomRight, width),
                bottomRow, leftColumn, attribute);
  } else {
    const std::string blanks(width, ' ');
    for (int16_t row = topRow; row <= bottomRow; ++row) {
      WriteDirect(display, blanks, row, leftColumn, attribute);
    }
  }

  // 6. Shadow: the window's outline moved one row down and two columns aside.
  if (shadowMode > 0) {
    const std::string side(2, static_cast<char>(kShade));
    const int16_t sideColumn = ShadowSideColumn(shadowMode, leftColumn, width);
    for (int16_t row = topRow + 1; row <= bottomRow; ++row) {
      WriteDirect(display, side, row, sideColumn, shadowAttribute);
    }
    WriteDirect(display, std::string(width, static_cast<char>(kShade)), topRow + height,
                ShadowBottomColumn(shadowMode, leftColumn), shadowAttribute);
  }

  // 7. Title, centred with the column's half going to the even neighbour.
  if (!title.empty() && static_cast<int>(title.size()) + 4 < width) {
    const std::string decorated = DecoratedTitle(title, style, titlePosition);
    const float column = static_cast<float>(leftColumn) +
                         static_cast<float>(width - static_cast<int>(decorated.size())) / 2.0f;
    WriteDirect(display, decorated, TitleRow(titlePosition, topRow, height),
                static_cast<int16_t>(std::nearbyint(column)), attribute);
  }
}

}  // namespace window
