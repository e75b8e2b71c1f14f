#include "shell/main_menu.h"

#include <array>
#include <string_view>

#include "pc/bios_key.h"
#include "pc/colors.h"
#include "shell/center_text.h"
#include "shell/confirm_quit.h"
#include "shell/key_character.h"
#include "shell/screen_saver.h"
#include "window/draw_window.h"

namespace shell {

namespace {

struct Article {
  std::string_view entry;  // 46 characters, so every entry starts at column 18
  std::string_view commandLine;
};

constexpr std::array<Article, 5> kArticles = {{
    {"Featured Game - Ironveil: Last Ember          ", "browse art1.dat"},
    {"Sneak Previews - Nova Sovereign; Deepspace Ram", "browse art2.dat"},
    {"Editorial - Electronic Magazines              ", "browse art3.dat"},
    {"This Week's Flashback - Project: Snowcap      ", "browse art4.dat"},
    {"Special - The Games of 1995                   ", "browse art5.dat"},
}};
constexpr int16_t kFirstArticleRow = 9;  // article k stands on row 8 + k

struct CommandEntry {
  std::string_view text;
  int16_t row;
  std::string_view hotkey;
  int16_t hotkeyColumn;  // the cell of that same letter in the centred entry
};

constexpr std::array<CommandEntry, 4> kCommandEntries = {{
    {"Help!!", 15, "H", 38},
    {"Run a DOS shell session", 16, "R", 30},
    {"Screen saver", 17, "S", 35},
    {" Exit Quillmoor Playletter", 18, "x", 30},
}};

constexpr std::string_view kTitle = "QUILLMOOR PLAYLETTER - Issue 1";
constexpr std::string_view kHeading = "Quillmoor Playletter Main Menu";
constexpr std::string_view kStartUpCommand = "renread";
constexpr std::string_view kHelpCommand = "browse manual.doc";
constexpr std::string_view kInteractiveSession = "";

// The state of the menu for the whole run.
struct MainMenu {
  console::Console& console;
  int16_t selectedArticle = 1;

  void CenterArticle(int16_t article) {
    CenterText(console, kFirstArticleRow - 1 + article, kArticles[article - 1].entry);
  }

  void FullRedraw() {
    console.SetColor(pc::kBlack, pc::kRed);
    console.ClearScreen();
    selectedArticle = 1;
    int16_t shadowMode = window::shadow_mode::kDimmedRight;
    window::DrawWindow(console, /*topRow=*/5, /*leftColumn=*/2, /*height=*/16, /*width=*/76,
                       /*foreground=*/pc::kCyan, /*background=*/pc::kBlue,
                       window::frame_style::kSolidBlock, shadowMode, kTitle,
                       window::title_position::kTopBetweenPieces);
    // One column left of where centring would put it.
    console.SetColor(pc::kWhite, pc::kBlue);
    console.LocateCursor(7, 25);
    console.PrintText(kHeading, true);
    console.SetColor(pc::kLightGray, pc::kBlack);
    CenterArticle(1);
    console.SetColor(pc::kLightGray, pc::kBlue);
    for (int16_t article = 2; article <= 5; ++article) CenterArticle(article);
    console.SetColor(pc::kWhite, pc::kBlue);
    for (const CommandEntry& entry : kCommandEntries) CenterText(console, entry.row, entry.text);
    console.SetColor(pc::kYellow, pc::kBlue);
    for (const CommandEntry& entry : kCommandEntries) {
      console.LocateCursor(entry.row, entry.hotkeyColumn);
      console.PrintText(entry.hotkey, true);
    }
  }

  // A bar move rewrites exactly the entry newly selected and the entry just left.
  void MoveBar(int16_t step) {
    selectedArticle += step;
    if (selectedArticle < 1) {
      selectedArticle = 1;
      return;
    }
    if (selectedArticle > 5) {
      selectedArticle = 5;
      return;
    }
    console.SetColor(pc::kLightGray, pc::kBlack);
    CenterArticle(selectedArticle);
    console.SetColor(pc::kLightGray, pc::kBlue);
    CenterArticle(selectedArticle - step);
  }

  void HandOverScreen() {
    console.SetColor(pc::kLightGray, pc::kBlack);
    console.ClearScreen();
  }

  // Returns whether the key started a command, after which the menu is drawn again in full.
  bool Dispatch(uint8_t keyCharacter) {
    // The arrows are tested first and see only the key character, so "H" and "P" move the bar.
    if (keyCharacter == pc::scan::kUp) {
      MoveBar(-1);
      return false;
    }
    if (keyCharacter == pc::scan::kDown) {
      MoveBar(+1);
      return false;
    }
    if (keyCharacter == pc::key::kEnter) {
      HandOverScreen();
      console.RunCommand(kArticles[selectedArticle - 1].commandLine);
      return true;
    }
    const uint8_t lowered = LowerCased(keyCharacter);
    if (lowered == 'x' || keyCharacter == pc::key::kEsc) {
      ConfirmQuit(console);
      return true;
    }
    if (lowered == 'r') {
      HandOverScreen();
      console.RunCommand(kInteractiveSession);
      return true;
    }
    if (lowered == 's') {
      console.ClearScreen();
      ScreenSaver(console);
      return true;
    }
    if (lowered == 'h') {
      // The help viewer starts over the menu: the screen is not cleared.
      console.SetColor(pc::kLightGray, pc::kBlack);
      console.RunCommand(kHelpCommand);
      return true;
    }
    return false;
  }
};

}  // namespace

void RunMainMenu(console::Console& console) {
  console.SeedRandom(static_cast<double>(console.TimeOfDay()));
  console.RunCommand(kStartUpCommand);
  MainMenu menu{console};
  while (true) {
    menu.FullRedraw();
    // The key loop polls without pause; ReadKey lets the host rest when nothing is waiting.
    while (!menu.Dispatch(KeyCharacter(console.ReadKey()))) {
    }
  }
}

}  // namespace shell
