#include "hosts/terminal/graphics_frame.h"

#include <chafa.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "hosts/terminal/terminal_bytes.h"
#include "hosts/terminal/terminal_palette.h"
#include "pc/text_cell.h"
#include "pc/utf8.h"

extern char** environ;

namespace host {

namespace {

// The picture's shape on the PC's 4:3 screen, whatever its pixel count.
constexpr double kPictureAspect = 4.0 / 3.0;
// A terminal cell is about twice as high as it is wide where the terminal does not tell.
constexpr double kUsualCellAspect = 2.0;
// Images go out at about the picture's own width: the terminal scales kitty and iTerm2 images to
// their cells, and more pixels would only make every frame bigger.
constexpr int kImageWidthPixels = 640;

constexpr int kPcColors = 16;
constexpr int kFirstBrightColor = pc::attribute::kFirstBrightColor;
constexpr char32_t kSpace = U' ';
constexpr char32_t kFullBlock = U'\u2588';

// The id of our kitty image: each frame replaces it, so the terminal keeps one picture, not one
// per frame, and its reply is switched off (q=2) so nothing comes back on the input.
constexpr std::string_view kKittyImageStart = "\x1b_Ga=T,";
constexpr std::string_view kKittyImageKeys = "i=3615,q=2,C=1,";
constexpr std::string_view kKittyDeleteImage = "\x1b_Ga=d,d=I,i=3615,q=2\x1b\\";

struct ChafaRelease {
  void operator()(ChafaCanvas* canvas) const { chafa_canvas_unref(canvas); }
  void operator()(ChafaCanvasConfig* config) const { chafa_canvas_config_unref(config); }
  void operator()(ChafaSymbolMap* symbols) const { chafa_symbol_map_unref(symbols); }
  void operator()(ChafaTermInfo* info) const { chafa_term_info_unref(info); }
};
template <typename T>
using ChafaPtr = std::unique_ptr<T, ChafaRelease>;

// Sixels are as big as their pixels, so without the cell size they cannot be fitted.
GraphicsProtocol ProtocolInUse(const GraphicsOutputSettings& settings) {
  const bool cellSizeKnown = settings.cellWidthPixels > 0 && settings.cellHeightPixels > 0;
  if (settings.protocol == GraphicsProtocol::Sixels && !cellSizeKnown) {
    return GraphicsProtocol::Symbols;
  }
  return settings.protocol;
}

double CellAspect(const GraphicsOutputSettings& settings) {
  if (settings.cellWidthPixels <= 0 || settings.cellHeightPixels <= 0) return kUsualCellAspect;
  return static_cast<double>(settings.cellHeightPixels) / settings.cellWidthPixels;
}

// The PC colour nearest to a colour that chafa made from the picture's pixels.
uint8_t NearestPcColor(gint packedRgb) {
  if (packedRgb < 0) return 0;  // no colour of its own: the cell is blank
  const int red = packedRgb >> 16 & 0xFF;
  const int green = packedRgb >> 8 & 0xFF;
  const int blue = packedRgb & 0xFF;
  uint8_t nearest = 0;
  int nearestDistance = std::numeric_limits<int>::max();
  for (int color = 0; color < kPcColors; ++color) {
    const Rgb candidate = PcColorRgb(color);
    const int distance = (red - candidate.red) * (red - candidate.red) +
                         (green - candidate.green) * (green - candidate.green) +
                         (blue - candidate.blue) * (blue - candidate.blue);
    if (distance < nearestDistance) {
      nearest = static_cast<uint8_t>(color);
      nearestDistance = distance;
    }
  }
  return nearest;
}

// One cell of symbols as the terminal shows it, in PC colours, in one canonical form per look so
// that an unchanged cell compares equal.
struct SymbolCell {
  char32_t symbol = kSpace;
  uint8_t foreground = 0;
  uint8_t background = 0;
  friend bool operator==(SymbolCell, SymbolCell) = default;
};

SymbolCell ShownCell(char32_t symbol, gint foreground, gint background,
                     const GraphicsOutputSettings& settings) {
  SymbolCell cell{symbol, NearestPcColor(foreground), NearestPcColor(background)};
  if (cell.symbol == kFullBlock) cell = {kSpace, cell.foreground, cell.foreground};
  if (cell.symbol == kSpace || cell.foreground == cell.background) {
    cell = {kSpace, cell.background, cell.background};
  }
  // With 8 colours only a foreground can be bright: a bright solid cell becomes a full block.
  if (settings.colorDepth == ColorDepth::Ansi8 && settings.utf8 && cell.symbol == kSpace &&
      cell.background >= kFirstBrightColor) {
    cell = {kFullBlock, cell.background, 0};
  }
  return cell;
}

ChafaPtr<ChafaSymbolMap> SymbolsFor(const GraphicsOutputSettings& settings) {
  ChafaPtr<ChafaSymbolMap> symbols(chafa_symbol_map_new());
  auto tags = static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_SPACE);
  if (settings.utf8) {
    tags = static_cast<ChafaSymbolTags>(tags | CHAFA_SYMBOL_TAG_SOLID | CHAFA_SYMBOL_TAG_BLOCK |
                                        CHAFA_SYMBOL_TAG_HALF | CHAFA_SYMBOL_TAG_QUAD |
                                        CHAFA_SYMBOL_TAG_SEXTANT);
  }
  chafa_symbol_map_add_by_tags(symbols.get(), tags);
  return symbols;
}

ChafaPixelMode PixelModeFor(GraphicsProtocol protocol) {
  switch (protocol) {
    case GraphicsProtocol::Kitty:
      return CHAFA_PIXEL_MODE_KITTY;
    case GraphicsProtocol::Iterm2:
      return CHAFA_PIXEL_MODE_ITERM2;
    case GraphicsProtocol::Sixels:
      return CHAFA_PIXEL_MODE_SIXELS;
    case GraphicsProtocol::Symbols:
      break;
  }
  return CHAFA_PIXEL_MODE_SYMBOLS;
}

ChafaPtr<ChafaCanvas> NewCanvas(FramePlacement placement, const GraphicsOutputSettings& settings) {
  const GraphicsProtocol protocol = ProtocolInUse(settings);
  ChafaPtr<ChafaCanvasConfig> config(chafa_canvas_config_new());
  chafa_canvas_config_set_geometry(config.get(), placement.columns, placement.rows);
  chafa_canvas_config_set_canvas_mode(config.get(), CHAFA_CANVAS_MODE_TRUECOLOR);
  chafa_canvas_config_set_pixel_mode(config.get(), PixelModeFor(protocol));
  // The picture's own colours, unaltered: they are matched back to the PC palette.
  chafa_canvas_config_set_preprocessing_enabled(config.get(), FALSE);
  chafa_canvas_config_set_dither_mode(config.get(), CHAFA_DITHER_MODE_NONE);
  if (protocol == GraphicsProtocol::Sixels) {
    chafa_canvas_config_set_cell_geometry(config.get(), settings.cellWidthPixels,
                                          settings.cellHeightPixels);
  } else if (protocol != GraphicsProtocol::Symbols) {
    const int cellWidth =
        std::max(1, (kImageWidthPixels + placement.columns - 1) / placement.columns);
    const int cellHeight =
        std::max(1, static_cast<int>(std::lround(cellWidth * CellAspect(settings))));
    chafa_canvas_config_set_cell_geometry(config.get(), cellWidth, cellHeight);
  }
  ChafaPtr<ChafaSymbolMap> symbols = SymbolsFor(settings);
  chafa_canvas_config_set_symbol_map(config.get(), symbols.get());
  return ChafaPtr<ChafaCanvas>(chafa_canvas_new(config.get()));
}

// The whole terminal in black, so nothing of the text screen stays beside the picture.
void AppendBlackTerminal(std::string& out, int terminalColumns, int terminalRows,
                         ColorDepth depth) {
  AppendColors(out, 0, 0, depth);
  for (int row = 1; row <= terminalRows; ++row) {
    AppendCursorMove(out, row, 1);
    out.append(static_cast<size_t>(terminalColumns), ' ');
  }
}

void AppendImage(std::string& out, ChafaCanvas* canvas, ChafaTermInfo* sequences,
                 FramePlacement placement, GraphicsProtocol protocol) {
  GString* printed = chafa_canvas_print(canvas, sequences);
  std::string image(printed->str, printed->len);
  g_string_free(printed, TRUE);
  if (protocol == GraphicsProtocol::Kitty && image.starts_with(kKittyImageStart)) {
    image.insert(kKittyImageStart.size(), kKittyImageKeys);
  }
  AppendCursorMove(out, placement.top + 1, placement.left + 1);
  out += image;
}

}  // namespace

GraphicsProtocol DetectGraphicsProtocol(const std::vector<std::string>& environment) {
  std::vector<gchar*> variables;
  for (const std::string& variable : environment) {
    if (variable.starts_with("TMUX=")) return GraphicsProtocol::Symbols;
    variables.push_back(const_cast<gchar*>(variable.c_str()));
  }
  variables.push_back(nullptr);
  ChafaPtr<ChafaTermInfo> info(chafa_term_db_detect(chafa_term_db_get_default(), variables.data()));
  if (chafa_term_info_have_seq(info.get(), CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1)) {
    return GraphicsProtocol::Kitty;
  }
  if (chafa_term_info_have_seq(info.get(), CHAFA_TERM_SEQ_BEGIN_ITERM2_IMAGE)) {
    return GraphicsProtocol::Iterm2;
  }
  if (chafa_term_info_have_seq(info.get(), CHAFA_TERM_SEQ_BEGIN_SIXELS)) {
    return GraphicsProtocol::Sixels;
  }
  return GraphicsProtocol::Symbols;
}

GraphicsProtocol DetectGraphicsProtocol() {
  std::vector<std::string> environment;
  for (char** variable = environ; variable != nullptr && *variable != nullptr; ++variable) {
    environment.emplace_back(*variable);
  }
  return DetectGraphicsProtocol(environment);
}

FramePlacement PlaceFrame(int terminalColumns, int terminalRows,
                          const GraphicsOutputSettings& settings) {
  const GraphicsProtocol protocol = ProtocolInUse(settings);
  const bool cursorGoesBelow =
      protocol == GraphicsProtocol::Sixels || protocol == GraphicsProtocol::Iterm2;
  const int rowsAvailable = cursorGoesBelow ? terminalRows - 1 : terminalRows;
  if (terminalColumns < 1 || rowsAvailable < 1) return {};
  // How many cells wide the picture is for every cell it is high.
  const double columnsPerRow = kPictureAspect * CellAspect(settings);
  int columns = static_cast<int>(std::lround(rowsAvailable * columnsPerRow));
  int rows = rowsAvailable;
  if (columns > terminalColumns) {
    columns = terminalColumns;
    rows = std::max(1, static_cast<int>(std::lround(terminalColumns / columnsPerRow)));
  }
  columns = std::max(1, columns);
  return {(terminalColumns - columns) / 2, (rowsAvailable - rows) / 2, columns, rows};
}

struct GraphicsFrame::State {
  // What the last frame was made for.
  std::optional<uint64_t> pictureVersion;
  int terminalColumns = 0;
  int terminalRows = 0;
  GraphicsOutputSettings settings;
  FramePlacement placement;

  ChafaPtr<ChafaCanvas> canvas;
  ChafaPtr<ChafaTermInfo> sequences{chafa_term_db_get_fallback_info(chafa_term_db_get_default())};
  std::vector<uint8_t> rgb;
  // The symbols the terminal shows now, row by row; empty when unknown.
  std::vector<SymbolCell> shown;

  void AppendChangedSymbols(std::string& out);
};

GraphicsFrame::GraphicsFrame() : state_(std::make_unique<State>()) {
  // One thread: its frames cost far less processor time in all than libchafa's worker threads,
  // which spend more on handing work about than a 640 x 480 picture of 16 colours needs.
  chafa_set_n_threads(1);
}

GraphicsFrame::~GraphicsFrame() = default;

void GraphicsFrame::Invalidate() {
  state_->pictureVersion.reset();
}

bool GraphicsFrame::NeedsRender(const pc::DisplayAdapter& display, int terminalColumns,
                                int terminalRows, const GraphicsOutputSettings& settings) const {
  if (!display.graphics()) return false;
  return state_->pictureVersion != display.pictureVersion() ||
         state_->terminalColumns != terminalColumns || state_->terminalRows != terminalRows ||
         !(state_->settings == settings);
}

std::string GraphicsFrame::Render(const pc::DisplayAdapter& display, int terminalColumns,
                                  int terminalRows, const GraphicsOutputSettings& settings) {
  if (!NeedsRender(display, terminalColumns, terminalRows, settings)) return "";
  State& state = *state_;
  const FramePlacement placement = PlaceFrame(terminalColumns, terminalRows, settings);
  if (placement.columns == 0) return "";
  const bool whole = !state.pictureVersion || !state.canvas || !(state.settings == settings) ||
                     state.terminalColumns != terminalColumns || state.terminalRows != terminalRows;
  if (whole) {
    state.canvas = NewCanvas(placement, settings);
    state.shown.clear();
  }
  state.pictureVersion = display.pictureVersion();
  state.terminalColumns = terminalColumns;
  state.terminalRows = terminalRows;
  state.settings = settings;
  state.placement = placement;

  const std::span<const uint8_t> pixels = display.Pixels();
  state.rgb.resize(pixels.size() * 3);
  for (size_t i = 0; i < pixels.size(); ++i) {
    const Rgb color = PcColorRgb(pixels[i]);
    state.rgb[3 * i] = color.red;
    state.rgb[3 * i + 1] = color.green;
    state.rgb[3 * i + 2] = color.blue;
  }
  chafa_canvas_draw_all_pixels(state.canvas.get(), CHAFA_PIXEL_RGB8, state.rgb.data(),
                               display.pixelWidth(), display.pixelHeight(),
                               display.pixelWidth() * 3);

  std::string out;
  if (whole) AppendBlackTerminal(out, terminalColumns, terminalRows, settings.colorDepth);
  const GraphicsProtocol protocol = ProtocolInUse(settings);
  if (protocol == GraphicsProtocol::Symbols) {
    state.AppendChangedSymbols(out);
  } else {
    AppendImage(out, state.canvas.get(), state.sequences.get(), placement, protocol);
  }
  if (!out.empty()) out += kResetColors;
  return out;
}

void GraphicsFrame::State::AppendChangedSymbols(std::string& out) {
  const bool whole = shown.empty();
  shown.resize(static_cast<size_t>(placement.columns) * placement.rows);
  std::optional<std::pair<int, int>> cursor;  // row and column, where known
  std::optional<std::pair<uint8_t, uint8_t>> colors;
  for (int row = 0; row < placement.rows; ++row) {
    for (int column = 0; column < placement.columns; ++column) {
      gint foreground = 0;
      gint background = 0;
      chafa_canvas_get_colors_at(canvas.get(), column, row, &foreground, &background);
      const SymbolCell cell = ShownCell(chafa_canvas_get_char_at(canvas.get(), column, row),
                                        foreground, background, settings);
      SymbolCell& before = shown[static_cast<size_t>(row) * placement.columns + column];
      if (!whole && before == cell) continue;
      before = cell;
      const std::pair<int, int> at{placement.top + row, placement.left + column};
      if (cursor != at) AppendCursorMove(out, at.first + 1, at.second + 1);
      if (colors != std::pair{cell.foreground, cell.background}) {
        AppendColors(out, cell.foreground, cell.background, settings.colorDepth);
        colors = {cell.foreground, cell.background};
      }
      pc::AppendUtf8(out, cell.symbol);
      cursor = {at.first, at.second + 1};
    }
  }
}

std::string GraphicsFrame::Leave(const GraphicsOutputSettings& settings) const {
  if (ProtocolInUse(settings) == GraphicsProtocol::Kitty) return std::string(kKittyDeleteImage);
  return "";
}

std::string RenderGraphicsFrame(const pc::DisplayAdapter& display, int terminalColumns,
                                int terminalRows, const GraphicsOutputSettings& settings) {
  GraphicsFrame frame;
  return frame.Render(display, terminalColumns, terminalRows, settings);
}

}  // namespace host
