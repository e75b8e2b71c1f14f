#include "hosts/terminal/inline_image.h"

#include <string>

#include "hosts/terminal/png_image.h"

namespace host {

namespace {

// kitty takes an image's data in chunks of at most this many base64 bytes.
constexpr size_t kKittyChunk = 4096;
constexpr std::string_view kKittyStart = "\x1b_G";
constexpr std::string_view kStringEnd = "\x1b\\";

void AppendKittyDelete(std::string& out, int id) {
  // d=I: the image's data goes too, not only its placement. q=2: no reply on the input.
  out += kKittyStart;
  out += "a=d,d=I,i=" + std::to_string(id) + ",q=2";
  out += kStringEnd;
}

}  // namespace

void KittyImages::AppendFrame(std::string& out, std::string_view png, int columns, int rows) {
  const size_t next = shown_ ? 1 - *shown_ : 0;
  std::string data;
  AppendBase64(data, png);
  // f=100: PNG; C=1: the cursor stays; q=2: no reply on the input.
  const std::string keys = "a=T,f=100,i=" + std::to_string(kIds[next]) +
                           ",q=2,C=1,c=" + std::to_string(columns) + ",r=" + std::to_string(rows);
  for (size_t at = 0; at < data.size() || at == 0; at += kKittyChunk) {
    const bool last = at + kKittyChunk >= data.size();
    out += kKittyStart;
    if (at == 0) out += keys + ",";
    out += last ? "m=0;" : "m=1;";
    out.append(data, at, kKittyChunk);
    out += kStringEnd;
  }
  if (shown_) AppendKittyDelete(out, kIds[*shown_]);
  shown_ = next;
}

void KittyImages::AppendLeave(std::string& out) {
  for (int id : kIds) AppendKittyDelete(out, id);
  shown_.reset();
}

void AppendIterm2Image(std::string& out, std::string_view png, int columns, int rows) {
  out += "\x1b]1337;File=inline=1;size=" + std::to_string(png.size()) +
         ";width=" + std::to_string(columns) + ";height=" + std::to_string(rows) +
         ";preserveAspectRatio=0:";
  AppendBase64(out, png);
  out += '\a';
}

}  // namespace host
