// Both icons show a single-channel current trace: the channel stepping
// between its closed and open levels. They are drawn on a 32 x 32 grid that
// is scaled to the size asked for.
#include "resources/framework/icons.h"

#include <algorithm>
#include <cstdint>

namespace {

struct Canvas {
  std::uint32_t* pixels;
  int size;
  int At(int grid) const { return grid * size / 32; }
  // Fills grid rectangle [x0, x1) x [y0, y1), at least one pixel each way.
  void Box(int x0, int y0, int x1, int y1, std::uint32_t argb) const {
    int l = At(x0), t = At(y0), r = std::max(At(x1), l + 1), b = std::max(At(y1), t + 1);
    r = std::min(r, size);
    b = std::min(b, size);
    for (int y = std::max(0, t); y < b; ++y)
      for (int x = std::max(0, l); x < r; ++x) pixels[y * size + x] = argb;
  }
  // A trace through grid points joined by horizontal and vertical strokes.
  void Trace(const int (*pts)[2], int n, int thickness, std::uint32_t argb) const {
    for (int i = 0; i + 1 < n; ++i) {
      const int x0 = std::min(pts[i][0], pts[i + 1][0]), x1 = std::max(pts[i][0], pts[i + 1][0]);
      const int y0 = std::min(pts[i][1], pts[i + 1][1]), y1 = std::max(pts[i][1], pts[i + 1][1]);
      Box(x0, y0, x1 + thickness, y1 + thickness, argb);
    }
  }
};

constexpr std::uint32_t kOpaque = 0xFF000000u;

// Closed level high, openings as downward steps (inward current).
constexpr int kTrace[][2] = {{4, 10}, {9, 10}, {9, 21}, {14, 21}, {14, 10}, {17, 10}, {17, 21},
                             {24, 21}, {24, 10}, {27, 10}};

void DrawFrameIcon(std::uint32_t* pixels, int size) {
  if (!pixels || size <= 0) return;
  std::fill(pixels, pixels + size * size, 0u);
  const Canvas c{pixels, size};
  c.Box(1, 1, 31, 31, kOpaque | 0x000000);    // outline
  c.Box(2, 2, 30, 30, kOpaque | 0x00206A);    // dark blue screen
  c.Box(3, 26, 29, 27, kOpaque | 0x5A78B4);   // time axis
  c.Trace(kTrace, 10, 2, kOpaque | 0xFFE040);  // yellow trace
}

void DrawChildIcon(std::uint32_t* pixels, int size) {
  if (!pixels || size <= 0) return;
  std::fill(pixels, pixels + size * size, 0u);
  const Canvas c{pixels, size};
  c.Box(2, 2, 30, 30, kOpaque | 0x000000);     // outline
  c.Box(3, 3, 29, 29, kOpaque | 0xFFFFFF);     // white sheet
  c.Box(3, 3, 29, 7, kOpaque | 0x000080);      // its title band
  constexpr int trace[][2] = {{5, 13}, {10, 13}, {10, 22}, {15, 22}, {15, 13}, {19, 13}, {19, 22},
                              {24, 22}, {24, 13}, {26, 13}};
  c.Trace(trace, 10, 2, kOpaque | 0x0000C0);  // blue trace
}

constexpr plat::res::IconTemplate kIcons[] = {
    {kFrameIconResourceId, DrawFrameIcon},
    {kChildIconResourceId, DrawChildIcon},
};

}  // namespace

const plat::res::IconTemplate* FindFrameworkIcon(int id) {
  for (const auto& icon : kIcons)
    if (icon.id == id) return &icon;
  return nullptr;
}
