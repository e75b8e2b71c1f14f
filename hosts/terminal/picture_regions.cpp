/*
 * Compares two pictures of one size and boxes their differences. Changed pixels first grow a
 * rectangle per tile, a flood fill then joins the rectangles of touching tiles, and boxes that
 * still overlap are merged before the result is sorted. Filling over tiles instead of pixels keeps
 * the fill small and lets nearby changes share a box.
 */
#include "hosts/terminal/picture_regions.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace host {

namespace {

// Changes are gathered in tiles of this many pixels a side; changes in touching tiles are one
// region.
constexpr int kTile = 8;

PixelRectangle Union(PixelRectangle a, PixelRectangle b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

bool Overlap(PixelRectangle a, PixelRectangle b) {
  // The edges are inclusive, so sharing one column or line is enough: right 7 meets left 7, but
  // not left 8.
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

}  // namespace

std::vector<PixelRectangle> ChangedRegions(PictureView now, std::span<const uint8_t> before) {
  // Rounded up, so a partial tile at the edge counts: 20 pixels give (20 + 7) / 8 = 3 tiles.
  const int tilesAcross = (now.width + kTile - 1) / kTile;
  const int tilesDown = (now.height + kTile - 1) / kTile;
  // The changed pixels of each tile, as a rectangle.
  std::vector<std::optional<PixelRectangle>> tiles(static_cast<size_t>(tilesAcross) * tilesDown);
  for (int y = 0; y < now.height; ++y) {
    const size_t lineStart = static_cast<size_t>(y) * now.width;
    const uint8_t* line = &now.pixels[lineStart];
    const uint8_t* shown = &before[lineStart];
    if (std::memcmp(line, shown, static_cast<size_t>(now.width)) == 0) continue;
    for (int x = 0; x < now.width; ++x) {
      if (line[x] == shown[x]) continue;
      auto& tile = tiles[static_cast<size_t>(y / kTile) * tilesAcross + x / kTile];
      tile = tile ? Union(*tile, {x, y, x, y}) : PixelRectangle{x, y, x, y};
    }
  }
  // Tiles that touch, corners too, are one region: each unvisited changed tile starts one.
  std::vector<PixelRectangle> regions;
  std::vector<int> toVisit;
  std::vector<bool> visited(tiles.size(), false);
  for (size_t start = 0; start < tiles.size(); ++start) {
    if (!tiles[start] || visited[start]) continue;
    PixelRectangle region = *tiles[start];
    visited[start] = true;
    toVisit.assign(1, static_cast<int>(start));
    while (!toVisit.empty()) {
      const int tile = toVisit.back();
      toVisit.pop_back();
      region = Union(region, *tiles[static_cast<size_t>(tile)]);
      const int tileX = tile % tilesAcross;
      const int tileY = tile / tilesAcross;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const int x = tileX + dx;
          const int y = tileY + dy;
          if (x < 0 || y < 0 || x >= tilesAcross || y >= tilesDown) continue;
          const size_t next = static_cast<size_t>(y) * tilesAcross + x;
          if (!tiles[next] || visited[next]) continue;
          // Marked when pushed, not when popped, so two neighbours cannot stack the same tile
          // twice.
          visited[next] = true;
          toVisit.push_back(static_cast<int>(next));
        }
      }
    }
    regions.push_back(region);
  }
  // Regions whose rectangles overlap (an L of changes around another) become one.
  for (bool merged = true; merged;) {
    // A merged box can reach one already passed over, so the search starts again after each merge;
    // it ends because every merge removes a region.
    merged = false;
    for (size_t a = 0; a < regions.size() && !merged; ++a) {
      for (size_t b = a + 1; b < regions.size(); ++b) {
        if (!Overlap(regions[a], regions[b])) continue;
        regions[a] = Union(regions[a], regions[b]);
        regions.erase(regions.begin() + static_cast<std::ptrdiff_t>(b));
        merged = true;
        break;
      }
    }
  }
  // Boxes with the same top come in no set order.
  std::sort(regions.begin(), regions.end(),
            [](PixelRectangle a, PixelRectangle b) { return a.top < b.top; });
  return regions;
}

}  // namespace host
