// Rectangle arithmetic and where windows are in coordinates: window and
// client rectangles, client and screen points.
#include <algorithm>

#include "platform/core/internal.h"

namespace plat {
namespace detail {

// Converts between parent-relative window rectangles, client points and screen points, and
// supplies the rectangle arithmetic for it. Screen positions come from one walk up the parent
// chain that adds each ancestor's position and the offset of its client area. The client
// conversions then add or subtract the window's own client offset as well. A window that Find does
// not know gives an empty rectangle or the point unchanged.
Point WindowOrigin(const WindowData& w) {
  Point p{w.rect.left, w.rect.top};
  WinId parent = w.parent;
  while (WindowData* pd = Find(parent)) {
    NcLayout l = ComputeLayout(*pd);
    p.x += pd->rect.left + l.client.left;
    p.y += pd->rect.top + l.client.top;
    parent = pd->parent;
  }
  return p;
}

}  // namespace detail

using namespace detail;

Rect UnionRect(const Rect& a, const Rect& b) {
  // An empty side is skipped so that its coordinates do not count: {0,0,0,0} with {50,50,60,60}
  // gives the latter, not {0,0,60,60}.
  if (a.empty()) return b;
  if (b.empty()) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}
Rect IntersectRect(const Rect& a, const Rect& b) {
  Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  // Rectangles lying apart give crossed edges; returning zeros spares callers negative sizes.
  if (r.empty()) return {};
  return r;
}
Rect OffsetRect(const Rect& r, std::int32_t dx, std::int32_t dy) {
  return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// ---------------------------------------------------------------- window coordinates
Rect GetWindowRect(WinId win) {
  WindowData* w = Find(win);
  return w ? w->rect : Rect{};
}
Rect GetWindowScreenRect(WinId win) {
  WindowData* w = Find(win);
  if (!w) return {};
  Point o = WindowOrigin(*w);
  return {o.x, o.y, o.x + w->rect.width(), o.y + w->rect.height()};
}
Rect GetClientRect(WinId win) {
  WindowData* w = Find(win);
  if (!w) return {};
  Rect c = ComputeLayout(*w).client;
  return {0, 0, c.width(), c.height()};
}
Point ClientToScreen(WinId win, Point p) {
  WindowData* w = Find(win);
  if (!w) return p;
  Point o = WindowOrigin(*w);
  Rect c = ComputeLayout(*w).client;
  return {p.x + o.x + c.left, p.y + o.y + c.top};
}
Point ScreenToClient(WinId win, Point p) {
  WindowData* w = Find(win);
  if (!w) return p;
  Point o = WindowOrigin(*w);
  Rect c = ComputeLayout(*w).client;
  return {p.x - o.x - c.left, p.y - o.y - c.top};
}

}  // namespace plat
