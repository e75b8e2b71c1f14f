#include "hosts/terminal/inline_image.h"

#include <string>

#include "hosts/terminal/png_image.h"

namespace host {

namespace {

// kitty takes an image's data in chunks of at most this many base64 bytes.
constexpr size_t kKittyChunk = 4096;
constexpr std::string_view kKittyStart = "\x1b_G";
constexpr std::string_view kStringEnd = "\x1b\\";

void AppendCommand(std::string& out, const std::string& keys) {
  out += kKittyStart;
  out += keys;
  out += kStringEnd;
}

// The keys, then the PNG's data in chunks; only the first chunk carries the keys.
void AppendWithData(std::string& out, const std::string& keys, std::string_view png) {
  std::string data;
  AppendBase64(data, png);
  for (size_t at = 0; at < data.size() || at == 0; at += kKittyChunk) {
    const bool last = at + kKittyChunk >= data.size();
    out += kKittyStart;
    if (at == 0) out += keys + ",";
    out += last ? "m=0;" : "m=1;";
    out.append(data, at, kKittyChunk);
    out += kStringEnd;
  }
}

std::string Key(std::string_view name, int value) {
  return "," + std::string(name) + "=" + std::to_string(value);
}

}  // namespace

void KittyImage::AppendPlace(std::string& out, std::string_view png, int offsetX, int offsetY,
                             std::optional<Cells> scaledTo) {
  // f=100: PNG; C=1: the cursor stays; q=2: no reply on the input. An image sent under the id
  // of the one shown takes its place at once.
  std::string keys = "a=T,f=100" + Key("i", kId) + ",q=2,C=1";
  if (offsetX > 0) keys += Key("X", offsetX);
  if (offsetY > 0) keys += Key("Y", offsetY);
  if (scaledTo) keys += Key("c", scaledTo->columns) + Key("r", scaledTo->rows);
  AppendWithData(out, keys, png);
}

void KittyImage::AppendEdit(std::string& out, std::string_view png, int x, int y, int width,
                            int height) {
  // r=1: the image's own (root) frame; X=1: its pixels replaced, not blended.
  AppendWithData(out,
                 "a=f,r=1,f=100" + Key("i", kId) + ",X=1,q=2" + Key("x", x) + Key("y", y) +
                     Key("s", width) + Key("v", height),
                 png);
}

void KittyImage::AppendCopy(std::string& out, int sourceY, int destinationY, int width,
                            int height) {
  // Within the root frame (r and c), X and Y the source's corner, x and y the destination's;
  // C=1: replaced, not blended.
  AppendCommand(out, "a=c,r=1,c=1" + Key("i", kId) + ",X=0" + Key("Y", sourceY) + ",x=0" +
                         Key("y", destinationY) + Key("w", width) + Key("h", height) + ",C=1,q=2");
}

void KittyImage::AppendLeave(std::string& out) {
  // d=I: the image's data goes too, not only its placement.
  AppendCommand(out, "a=d,d=I" + Key("i", kId) + ",q=2");
}

void AppendIterm2Image(std::string& out, std::string_view png, int columns, int rows) {
  out += "\x1b]1337;File=inline=1;size=" + std::to_string(png.size()) +
         ";width=" + std::to_string(columns) + ";height=" + std::to_string(rows) +
         ";preserveAspectRatio=0:";
  AppendBase64(out, png);
  out += '\a';
}

}  // namespace host
