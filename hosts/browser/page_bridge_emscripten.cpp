// The one file that speaks to JavaScript: the page's side of each call is in site/page.js
// (Module.qpl1Page), the working copy's storage in site/storage_library.js.
#include <emscripten.h>

#include <cstring>
#include <string>
#include <vector>

#include "hosts/browser/changed_lines.h"
#include "hosts/browser/page_bridge.h"

// site/storage_library.js
extern "C" int qpl1_open_storage(const char* directory, int former);
// Save() knows two results by number, 1 and 2; every other value counts as the last save being
// kept.
extern "C" int qpl1_save();

namespace {

// The modifier bits of qpl1_key_down, told to the page when it connects.
constexpr int kShift = 1;
constexpr int kCtrl = 2;
constexpr int kAlt = 4;
constexpr int kMeta = 8;
constexpr int kAltGraph = 16;
constexpr int kCapsLock = 32;

// clang-format off
EM_JS(void, qpl1_show_lines, (const uint8_t* rgba, int width, int height, int first, int count), {
  Module.qpl1Page.showLines(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * count * 4), width,
                            height, first, count);
});

// The length goes along because the callers pass a string_view's data, which need not end in NUL.
EM_JS(void, qpl1_show_text, (const char* text, int length), {
  Module.qpl1Page.showText(UTF8ToString(text, length));
});

EM_JS(void, qpl1_announce, (const char* text, int length), {
  Module.qpl1Page.announce(UTF8ToString(text, length));
});

EM_JS(void, qpl1_pointer_owned, (int owned), { Module.qpl1Page.setPointerOwned(owned != 0); });

EM_JS(void, qpl1_text_entry, (int on), { Module.qpl1Page.setTextEntry(on != 0); });

// The program's stack is suspended here until the page's promise settles, while the browser goes
// on handling events.
EM_ASYNC_JS(void, qpl1_rest, (double milliseconds), {
  await Module.qpl1Page.rest(milliseconds);
});

// Serves both ClaimIssue, with `wait` 0, and WaitForIssue, with `wait` 1; the promise's answer
// becomes 1 or 0.
EM_ASYNC_JS(int, qpl1_claim_issue, (const char* name, int wait), {
  return (await Module.qpl1Page.claimIssue(UTF8ToString(name), wait != 0)) ? 1 : 0;
});

// The issue's files, fetched by the page since it started, written into `directory`; `answer`
// gets the issue's key, or why it could not be had.
EM_ASYNC_JS(int, qpl1_load_issue, (const char* directory, char* answer, int size), {
  try {
    const issue = await Module.qpl1Page.issue();
    const path = UTF8ToString(directory);
    // The directory has to exist before the files are written, since writeFile does not make the
    // missing ones.
    FS.mkdirTree(path);
    for (const file of issue.files) FS.writeFile(path + '/' + file.name, file.bytes);
    // At most `size` bytes are written with the closing NUL counted, so a longer key is cut rather
    // than run past the caller's buffer.
    stringToUTF8(issue.key, answer, size);
    return 1;
  } catch (e) {
    // A failed fetch and a failed write to the file system both end here, so the caller gets 0 and
    // a message instead of an exception.
    stringToUTF8(e instanceof Error ? e.message : String(e), answer, size);
    return 0;
  }
});

EM_JS(void, qpl1_link_query, (char* answer, int size), {
  stringToUTF8(location.search, answer, size);
});

// The shorthand object makes these parameter names the property names the page receives, so
// renaming one changes what site/page.js is given.
EM_JS(void, qpl1_tell_modifier_bits, (int shift, int ctrl, int alt, int meta, int altGraph, int capsLock), {
  Module.qpl1Page.setModifierBits({shift, ctrl, alt, meta, altGraph, capsLock});
});

EM_JS(void, qpl1_notice, (const char* text), { Module.qpl1Page.notice(UTF8ToString(text)); });

EM_JS(void, qpl1_show_end, (int report, const char* text), {
  Module.qpl1Page.showEnd(report != 0, UTF8ToString(text));
});
// clang-format on

class JavaScriptPage : public host::Page {
 public:
  void Connect(host::PageInput* input) override {
    // The page learns the bits before the input is set, so it has them by the time a key can reach
    // the program. Connecting null disconnects: the event functions below then drop what they are
    // given.
    if (input != nullptr) qpl1_tell_modifier_bits(kShift, kCtrl, kAlt, kMeta, kAltGraph, kCapsLock);
    input_ = input;
  }

  void ShowLines(const pc::IndexedFrame& frame, int firstLine, int lineCount) override {
    // The buffer holds only the lines asked for, not the whole frame, so the page is told where
    // they start. JavaScript gets a view of this memory, not a copy, and the next call writes over
    // it.
    host::LinesToRgba(frame, {firstLine, lineCount}, rgba_);
    qpl1_show_lines(rgba_.data(), frame.width, frame.height, firstLine, lineCount);
  }

  void ShowText(std::string_view text) override {
    qpl1_show_text(text.data(), static_cast<int>(text.size()));
  }
  void Announce(std::string_view news) override {
    qpl1_announce(news.data(), static_cast<int>(news.size()));
  }
  void SetPointerOwned(bool owned) override { qpl1_pointer_owned(owned ? 1 : 0); }
  void SetTextEntry(bool on) override { qpl1_text_entry(on ? 1 : 0); }

  void Rest(std::optional<std::chrono::milliseconds> timeout) override {
    // No timeout is told as -1, which keeps it apart from a timeout of 0 milliseconds.
    qpl1_rest(timeout ? static_cast<double>(timeout->count()) : -1.0);
  }

  host::PageIssue LoadIssue(std::string_view directory) override {
    std::string answer(1024, '\0');
    const bool loaded = qpl1_load_issue(std::string(directory).c_str(), answer.data(),
                                        static_cast<int>(answer.size())) != 0;
    // JavaScript wrote a NUL-terminated string into the 1024 bytes; this drops the unused rest,
    // leaving at most 1023 bytes of key or message.
    answer.resize(std::strlen(answer.c_str()));
    if (loaded) return {.key = answer};
    // The error is never empty after a failure, even when the exception carried no message.
    return {.error = answer.empty() ? "The issue could not be loaded." : answer};
  }
  std::string LinkQuery() override {
    // Room for 255 bytes of query and the NUL; a longer one is cut.
    std::string answer(256, '\0');
    qpl1_link_query(answer.data(), static_cast<int>(answer.size()));
    answer.resize(std::strlen(answer.c_str()));
    return answer;
  }

  bool ClaimIssue(std::string_view name) override {
    // The copy supplies the NUL that a string_view may lack. The temporary lives to the end of the
    // full expression, so the pointer holds while the call is suspended.
    return qpl1_claim_issue(std::string(name).c_str(), 0) != 0;
  }
  void WaitForIssue(std::string_view name) override {
    qpl1_claim_issue(std::string(name).c_str(), 1);
  }
  bool OpenStorage(std::string_view directory) override {
    return qpl1_open_storage(std::string(directory).c_str(), 0) != 0;
  }
  bool OpenFormerStorage(std::string_view directory) override {
    return qpl1_open_storage(std::string(directory).c_str(), 1) != 0;
  }
  host::SaveOutcome Save() override {
    switch (qpl1_save()) {
      case 1:
        return host::SaveOutcome::kSaved;
      case 2:
        return host::SaveOutcome::kNothingKept;
      default:
        return host::SaveOutcome::kLastSaveKept;
    }
  }

  void Notice(std::string_view text) override { qpl1_notice(std::string(text).c_str()); }
  void ShowEnd(host::PageEnd end, std::string_view text) override {
    qpl1_show_end(end == host::PageEnd::kReport ? 1 : 0, std::string(text).c_str());
  }

  host::PageInput* input() const { return input_; }

 private:
  // Not owned: whoever connected it must connect null, or another input, before it is destroyed.
  host::PageInput* input_ = nullptr;
  std::vector<uint8_t> rgba_;
};

// Built on first use and shared by BrowserPage() and the event functions, so an input connected
// through the one is seen by the others.
JavaScriptPage& ThePage() {
  static JavaScriptPage page;
  return page;
}

}  // namespace

namespace host {

Page& BrowserPage() {
  return ThePage();
}

}  // namespace host

// Called by the page's event handlers while the program rests, with their strings in this buffer:
// ccall cannot be used then, since it takes the program's rest for its own and returns a promise.
namespace {
// One buffer for all events: each one overwrites the last, so its strings hold only during the
// call. The functions below read up to a NUL, which the page must write within the size.
char eventText[4096];
}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE char* qpl1_event_text() {
  return eventText;
}
EMSCRIPTEN_KEEPALIVE int qpl1_event_text_size() {
  return sizeof eventText;
}

// The buffer holds the key's code, then its key, each ended by NUL.
EMSCRIPTEN_KEEPALIVE int qpl1_key_down(int modifiers) {
  const char* code = eventText;
  // For "KeyA" and "a" the buffer holds KeyA, NUL, a, NUL: the code's length is 4, so the key
  // starts at 5.
  const char* key = code + std::strlen(code) + 1;
  host::PageInput* input = ThePage().input();
  if (input == nullptr) return 0;
  return input->KeyDown({.code = code,
                         .key = key,
                         .shift = (modifiers & kShift) != 0,
                         .ctrl = (modifiers & kCtrl) != 0,
                         .alt = (modifiers & kAlt) != 0,
                         .meta = (modifiers & kMeta) != 0,
                         .altGraph = (modifiers & kAltGraph) != 0,
                         .capsLock = (modifiers & kCapsLock) != 0})
             ? 1
             : 0;
}

EMSCRIPTEN_KEEPALIVE void qpl1_text() {
  if (host::PageInput* input = ThePage().input()) input->Text(eventText);
}

EMSCRIPTEN_KEEPALIVE void qpl1_pointer(double x, double y) {
  if (host::PageInput* input = ThePage().input()) input->PointerAt(x, y);
}

}  // extern "C"
