// The screens the web page is checked against, drawn natively: for each, the browser host run on
// a page in memory with the same keys, through the renderer and the font the window uses.
// qpl1_reference_frames ISSUE DIRECTORY writes DIRECTORY/NAME.pgm (one PC colour a
// pixel, 0-15) for each screen, and DIRECTORY/screens.json: the screens' keys, whether a cursor
// blinks on them, and the palette.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/browser_dos.h"
#include "hosts/browser/browser_host.h"
#include "hosts/desktop/pc_fonts.h"
#include "pc/palette.h"
#include "shell/main_menu.h"
#include "tests/browser/fake_page.h"

namespace {

namespace fs = std::filesystem;

struct KeyPress {
  const char* code;
  const char* key;
};

struct Screen {
  const char* name;
  std::vector<KeyPress> keys;
  // What blinks there: the page is sampled until it shows it in the phase drawn here.
  bool cursorBlinks = false;  // a DOS prompt's cursor
  bool textBlinks = false;
};

// Each a sentence: the screen the keys lead to from the start.
const Screen kScreens[] = {
    {"menu", {}},
    {"down", {{"ArrowDown", "ArrowDown"}}},
    {"quit-dialog", {{"KeyX", "x"}}},
    {"reader", {{"Enter", "Enter"}}},
    {"help", {{"KeyH", "h"}}},
    {"session",
     {{"KeyR", "r"}, {"KeyV", "v"}, {"KeyE", "e"}, {"KeyR", "r"}, {"Enter", "Enter"}},
     true},
    {"saver-ended", {{"KeyS", "s"}, {"", ""}, {"Space", " "}}},
    {"farewell", {{"KeyX", "x"}, {"Enter", "Enter"}}, false, true},
};

void WriteFrame(const fs::path& path, const pc::IndexedFrame& frame) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "P5\n" << frame.width << ' ' << frame.height << "\n15\n";
  out.write(reinterpret_cast<const char*>(frame.pixels.data()),
            static_cast<std::streamsize>(frame.pixels.size()));
}

pc::IndexedFrame Take(const Screen& screen, const fs::path& builtIn, const fs::path& work,
                      const pc::GlyphSet& font) {
  fs::remove_all(work);
  host::FakePage page;
  page.issueFiles = builtIn;
  page.Nothing();
  for (const KeyPress& press : screen.keys) {
    if (press.code[0] == '\0') {
      // A few of the saver's passes.
      for (int i = 0; i < 5; ++i) page.Nothing();
      continue;
    }
    page.Key(press.code, press.key);
  }
  // Rests enough to see what blinks in both of its phases.
  for (int i = 0; i < 6; ++i) page.Nothing();
  const fs::path before = fs::current_path();
  try {
    host::RunInBrowser(page, [](console::Console& console) { shell::RunMainMenu(console); },
                       {.issueDirectory = (work / "issue").string(),
                        .storageRoot = (work / "store").string(),
                        .textFont = font,
                        .dos = app::MakeBrowserDos});
  } catch (const host::PageScriptEnded&) {
  }
  fs::current_path(before);
  // Of the phases seen at the last rests, the one with what blinks shown: the most pixels lit.
  const auto lit = [](const pc::IndexedFrame& frame) {
    return std::count_if(frame.pixels.begin(), frame.pixels.end(),
                         [&](uint8_t pixel) { return pixel != frame.pixels.front(); });
  };
  const size_t last = page.canvasAtRests.size();
  const size_t first = last > 6 ? last - 6 : 0;
  pc::IndexedFrame best = page.canvas;
  for (size_t i = first; i < last; ++i) {
    if (lit(page.canvasAtRests[i]) > lit(best)) best = page.canvasAtRests[i];
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: qpl1_reference_frames ISSUE DIRECTORY\n", stderr);
    return 2;
  }
  try {
    const fs::path builtIn = fs::absolute(argv[1]);
    const fs::path out = fs::absolute(argv[2]);
    fs::create_directories(out);
    const fs::path work = out / ("work-" + std::to_string(getpid()));
    const pc::GlyphSet font = host::LoadTextFont();
    std::ofstream json(out / "screens.json", std::ios::trunc);
    json << "{\n  \"palette\": [";
    for (size_t i = 0; i < pc::kPalette.size(); ++i) {
      json << (i ? ", " : "") << '[' << int(pc::kPalette[i].red) << ", "
           << int(pc::kPalette[i].green) << ", " << int(pc::kPalette[i].blue) << ']';
    }
    json << "],\n  \"screens\": [";
    bool first = true;
    for (const Screen& screen : kScreens) {
      WriteFrame(out / (std::string(screen.name) + ".pgm"), Take(screen, builtIn, work, font));
      json << (first ? "\n" : ",\n") << "    {\"name\": \"" << screen.name << "\", \"keys\": [";
      first = false;
      for (size_t i = 0; i < screen.keys.size(); ++i) {
        json << (i ? ", " : "") << "[\"" << screen.keys[i].code << "\", \"" << screen.keys[i].key
             << "\"]";
      }
      json << "], \"cursorBlinks\": " << (screen.cursorBlinks ? "true" : "false")
           << ", \"textBlinks\": " << (screen.textBlinks ? "true" : "false") << '}';
    }
    json << "\n  ]\n}\n";
    fs::remove_all(work);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "qpl1_reference_frames: %s\n", error.what());
    return 1;
  }
  return 0;
}
