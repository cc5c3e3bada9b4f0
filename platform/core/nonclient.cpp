// Non-client parts of a window: their layout (border, caption and its
// boxes, menu bar, scroll bars), scroll-bar ranges and thumbs, hit testing.
#include <algorithm>

#include "platform/core/internal.h"

namespace plat {
namespace detail {

namespace {
// These sizes feed the layout, the thumb and corner math and the size getters below alike, so
// changing one moves drawing and hit testing together.
constexpr std::int32_t kCaption = 18;
constexpr std::int32_t kSizeBorder = 4;
constexpr std::int32_t kThinBorder = 1;
constexpr std::int32_t kDialogBorder = 3;
constexpr std::int32_t kScrollBar = 16;
constexpr std::int32_t kMenuBar = 19;
}  // namespace

// Child windows draw their own caption whatever the backend does. Only a top-level window gives it
// up, and only when a backend is present that supplies external decorations.
bool HasCaption(const WindowData& w) {
  if (!(w.style & kStyleCaption)) return false;
  if (!(w.style & kStyleChild) && S().backend && S().backend->externalDecorations) return false;
  return true;
}

// Works in window coordinates from the outside in: border, caption, menu bar, then scroll bars cut
// from what remains, which becomes the client area. Parts the window lacks keep their default
// rectangle, and callers rely on that being empty.
NcLayout ComputeLayout(const WindowData& w) {
  NcLayout l;
  const std::int32_t W = w.rect.width(), H = w.rect.height();
  const bool external = !(w.style & kStyleChild) && S().backend && S().backend->externalDecorations;
  if (!external) {
    // The first match wins, so a sizable dialog gets the sizing border, not the dialog one.
    if (w.style & kStyleSizeBorder) l.border = kSizeBorder;
    else if (w.surface == SurfaceKind::Dialog || w.surface == SurfaceKind::MessageBox) l.border = kDialogBorder;
    else if (w.style & (kStyleBorder | kStyleCaption)) l.border = kThinBorder;
  }
  std::int32_t top = l.border;
  if (HasCaption(w)) {
    l.caption = {l.border, top, W - l.border, top + kCaption};
    // Boxes are 16 square, one pixel inside the caption, and are placed from the right edge
    // leftwards. With W = 200, a border of 4 and all the boxes, close spans x 179 to 195, maximize
    // 161 to 177 and minimize 145 to 161.
    const std::int32_t bs = kCaption - 2;
    std::int32_t right = W - l.border - 1;
    if (w.style & kStyleSysMenu) {
      l.closeBox = {right - bs, top + 1, right, top + 1 + bs};
      right -= bs + 2;
      l.sysBox = {l.border + 1, top + 1, l.border + 1 + bs, top + 1 + bs};
    }
    if (w.style & (kStyleMaxBox | kStyleMinBox)) {
      if (w.style & kStyleMaxBox) l.maxBox = {right - bs, top + 1, right, top + 1 + bs};
      // The slot is used up even without a maximize box, so the minimize box stays in the same
      // place either way.
      right -= bs;
      if (w.style & kStyleMinBox) l.minBox = {right - bs, top + 1, right, top + 1 + bs};
    }
    top += kCaption;
  }
  // A menu bar is laid out for top-level windows only, and also under external decorations, which
  // replace just the border and caption.
  if (!(w.style & kStyleChild) && w.menu) {
    l.menuBar = {l.border, top, W - l.border, top + kMenuBar};
    top += kMenuBar;
  }
  // A minimized child keeps only its border, caption and an empty client area; returning here also
  // leaves out its scroll bars.
  if (w.state == kStateMinimized && (w.style & kStyleChild)) {
    l.client = {l.border, top, l.border, top};
    return l;
  }
  Rect c{l.border, top, W - l.border, H - l.border};
  if (w.style & kStyleVScroll) {
    l.vscroll = {c.right - kScrollBar, c.top, c.right, c.bottom};
    c.right -= kScrollBar;
  }
  if (w.style & kStyleHScroll) {
    l.hscroll = {c.left, c.bottom - kScrollBar, c.right, c.bottom};
    c.bottom -= kScrollBar;
    // The vertical bar was laid out at full height before the horizontal one was known. Shortening
    // it leaves a corner square that belongs to neither bar.
    if (w.style & kStyleVScroll) l.vscroll.bottom -= kScrollBar;
  }
  // A window too small for its parts gets an empty client area instead of an inverted rectangle.
  if (c.right < c.left) c.right = c.left;
  if (c.bottom < c.top) c.bottom = c.top;
  l.client = c;
  return l;
}

// The hook receives the top-level window that holds win, not win itself, so a child's scroll bar
// change is reported for its whole top-level window.
void NotifyNonClient(WinId win) {
  if (!S().hooks.nonClientChanged) return;
  WinId top = GetTopLevelOf(win);
  if (top != kNoWindow) S().hooks.nonClientChanged(top);
}

}  // namespace detail

using namespace detail;

std::int32_t MinimumWindowHeight() { return kCaption + 2 * kSizeBorder; }
std::int32_t CaptionHeight() { return kCaption; }
std::int32_t ScrollBarSize() { return kScrollBar; }
std::int32_t BorderSize() { return kSizeBorder; }
std::int32_t DialogBorderSize() { return kDialogBorder; }
std::int32_t MenuBarHeight() { return kMenuBar; }

// ---------------------------------------------------------------- scroll bars
bool SetScrollRange(WinId win, ScrollBarKind bar, std::int32_t min, std::int32_t max, bool redraw) {
  WindowData* w = Find(win);
  // The bar value indexes the array of bars, so anything but these two kinds must be turned away
  // first.
  if (!w || (bar != kBarHorizontal && bar != kBarVertical)) return false;
  auto& b = w->bars[bar];
  b.min = min;
  b.max = max;
  // Must come before the clamp, which needs min <= max. A range of 10 to 5 collapses to 10 to 10
  // and the position becomes 10.
  if (b.max < b.min) b.max = b.min;
  b.pos = std::clamp(b.pos, b.min, b.max);
  if (redraw) NotifyNonClient(win);
  return true;
}
// An unknown window or bar kind reports 0 to 0. Either output pointer may be null.
void GetScrollRange(WinId win, ScrollBarKind bar, std::int32_t* min, std::int32_t* max) {
  WindowData* w = Find(win);
  std::int32_t lo = 0, hi = 0;
  if (w && (bar == kBarHorizontal || bar == kBarVertical)) {
    lo = w->bars[bar].min;
    hi = w->bars[bar].max;
  }
  if (min) *min = lo;
  if (max) *max = hi;
}
// Returns the position before the change. A failure returns 0 too, so the result alone can't tell
// it from an old position of 0.
std::int32_t SetScrollPos(WinId win, ScrollBarKind bar, std::int32_t pos, bool redraw) {
  WindowData* w = Find(win);
  if (!w || (bar != kBarHorizontal && bar != kBarVertical)) return 0;
  auto& b = w->bars[bar];
  const std::int32_t old = b.pos;
  b.pos = std::clamp(pos, b.min, b.max);
  if (redraw) NotifyNonClient(win);
  return old;
}
std::int32_t GetScrollPos(WinId win, ScrollBarKind bar) {
  WindowData* w = Find(win);
  if (!w || (bar != kBarHorizontal && bar != kBarVertical)) return 0;
  return w->bars[bar].pos;
}

// ---------------------------------------------------------------- non-client geometry
static Rect ThumbRect(const WindowData& w, ScrollBarKind bar, const Rect& track) {
  const auto& b = w.bars[bar];
  const bool vertical = bar == kBarVertical;
  const std::int32_t len = vertical ? track.height() : track.width();
  const std::int32_t thumb = std::min<std::int32_t>(kScrollBar, len);
  const std::int32_t span = len - thumb;
  // 64-bit because the difference of two 32-bit limits, and the product below, can exceed 32 bits.
  const std::int64_t range = static_cast<std::int64_t>(b.max) - b.min;
  // Scales the position to the thumb's free travel. A track of 216 leaves a span of 200, so
  // position 25 in 0 to 100 gives offset 50, and the maximum puts the thumb flush with the track's
  // end. An empty range or no free travel keeps it at the start.
  const std::int32_t off =
      range <= 0 || span <= 0 ? 0
                              : static_cast<std::int32_t>((static_cast<std::int64_t>(b.pos) - b.min) * span / range);
  if (vertical) return {track.left, track.top + off, track.right, track.top + off + thumb};
  return {track.left + off, track.top, track.left + off + thumb, track.bottom};
}

Rect GetNcPartRect(WinId win, NcPart part) {
  WindowData* w = Find(win);
  if (!w) return {};
  NcLayout l = ComputeLayout(*w);
  // Here 0 is the arrow box at the top or left, 1 the one at the bottom or right, and any other
  // value the thumb.
  auto arrows = [&](const Rect& bar, bool vertical, int which) -> Rect {
    // Without this, a bar the window lacks would still yield arrow boxes measured from an empty
    // rectangle.
    if (bar.empty()) return {};
    if (vertical) {
      if (which == 0) return {bar.left, bar.top, bar.right, bar.top + kScrollBar};
      if (which == 1) return {bar.left, bar.bottom - kScrollBar, bar.right, bar.bottom};
      Rect track{bar.left, bar.top + kScrollBar, bar.right, bar.bottom - kScrollBar};
      return ThumbRect(*w, kBarVertical, track);
    }
    if (which == 0) return {bar.left, bar.top, bar.left + kScrollBar, bar.bottom};
    if (which == 1) return {bar.right - kScrollBar, bar.top, bar.right, bar.bottom};
    Rect track{bar.left + kScrollBar, bar.top, bar.right - kScrollBar, bar.bottom};
    return ThumbRect(*w, kBarHorizontal, track);
  };
  switch (part) {
    case NcPart::Caption: return l.caption;
    case NcPart::SysMenuBox: return l.sysBox;
    case NcPart::MinBox: return l.minBox;
    case NcPart::MaxBox: return l.maxBox;
    case NcPart::CloseBox: return l.closeBox;
    case NcPart::MenuBar: return l.menuBar;
    case NcPart::Client: return l.client;
    case NcPart::VScroll: return l.vscroll;
    case NcPart::VScrollUp: return arrows(l.vscroll, true, 0);
    case NcPart::VScrollDown: return arrows(l.vscroll, true, 1);
    case NcPart::VScrollThumb: return arrows(l.vscroll, true, 2);
    case NcPart::HScroll: return l.hscroll;
    case NcPart::HScrollLeft: return arrows(l.hscroll, false, 0);
    case NcPart::HScrollRight: return arrows(l.hscroll, false, 1);
    case NcPart::HScrollThumb: return arrows(l.hscroll, false, 2);
  }
  return {};
}

// True when the window is already in the state the box would set, so pressing it means restore.
// The maximize box of a minimized window gives false.
bool CaptionBoxRestores(WinId win, NcPart box) {
  const ShowState state = GetShowState(win);
  return (box == NcPart::MinBox && state == kStateMinimized) || (box == NcPart::MaxBox && state == kStateMaximized);
}

HitCode HitTestWindow(WinId win, Point screen) {
  WindowData* w = Find(win);
  if (!w) return kHitNowhere;
  Point o = WindowOrigin(*w);
  const std::int32_t x = screen.x - o.x, y = screen.y - o.y;
  Rect whole{0, 0, w->rect.width(), w->rect.height()};
  if (!whole.contains(x, y)) return kHitNowhere;
  NcLayout l = ComputeLayout(*w);
  if (l.client.contains(x, y)) return kHitClient;
  // The boxes lie inside the caption rectangle, so they must be tested before it.
  if (l.closeBox.contains(x, y)) return kHitCloseButton;
  if (l.maxBox.contains(x, y)) return kHitMaxButton;
  if (l.minBox.contains(x, y)) return kHitMinButton;
  if (l.sysBox.contains(x, y)) return kHitSysMenu;
  if (l.caption.contains(x, y)) return kHitCaption;
  if (l.menuBar.contains(x, y)) return kHitMenuBar;
  if (l.vscroll.contains(x, y)) return kHitVScroll;
  if (l.hscroll.contains(x, y)) return kHitHScroll;
  // Sizing codes are given only in the normal state; a maximized or minimized window reports a
  // plain border.
  if ((w->style & kStyleSizeBorder) && w->state == kStateNormal) {
    const std::int32_t b = l.border, W = whole.right, H = whole.bottom;
    // Corner zones reach 18 pixels along each edge, far beyond the border's thickness, to be
    // easier to grab. In a window 200 wide, y = 2 gives top-left at x = 10, top at x = 100 and
    // top-right from x = 182.
    const std::int32_t corner = kCaption;
    const bool left = x < b, right = x >= W - b, top = y < b, bottom = y >= H - b;
    if (top) return x < corner ? kHitTopLeft : (x >= W - corner ? kHitTopRight : kHitTop);
    if (bottom) return x < corner ? kHitBottomLeft : (x >= W - corner ? kHitBottomRight : kHitBottom);
    if (left) return y < corner ? kHitTopLeft : (y >= H - corner ? kHitBottomLeft : kHitLeft);
    if (right) return y < corner ? kHitTopRight : (y >= H - corner ? kHitBottomRight : kHitRight);
  }
  // Reached by borders that can't size and by the corner square between two scroll bars.
  return kHitBorder;
}

}  // namespace plat
