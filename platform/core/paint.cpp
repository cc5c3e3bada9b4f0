// Painting: update areas, the paint protocol (BeginPaint, EndPaint, the
// end of a paint message), drawing contexts and the drawing layer's hooks.
#include <algorithm>

#include "platform/core/internal.h"

namespace plat {

using namespace detail;

void InvalidateRect(WinId win, const Rect* area, bool erase) {
  WindowData* w = Find(win);
  if (!w) return;
  Rect c = GetClientRect(win);
  Rect r = area ? IntersectRect(*area, c) : c;
  if (r.empty()) return;
  w->update = UnionRect(w->update, r);
  if (erase) w->erasePending = true;
}
Rect GetUpdateRect(WinId win) {
  WindowData* w = Find(win);
  return w ? w->update : Rect{};
}
DrawContext BeginPaint(WinId win, PaintInfo* info) {
  WindowData* w = Find(win);
  if (!w || !info) return nullptr;
  info->area = w->update;
  info->erase = w->erasePending;
  ++w->paintsBegun;
  w->update = {};
  w->erasePending = false;
  const auto& hooks = S().hooks;
  info->dc = hooks.acquire ? hooks.acquire(win, info->area, true) : nullptr;
  if (info->erase) {
    if (!SendMessage(win, kMsgEraseBackground, reinterpret_cast<MsgParam>(info->dc))) info->erase = true;
    else info->erase = false;
  }
  return info->dc;
}
void EndPaint(WinId win, const PaintInfo& info) {
  const auto& hooks = S().hooks;
  if (hooks.release) hooks.release(win, info.dc, true);
}
void UpdateWindow(WinId win) {
  WindowData* w = Find(win);
  if (!w || w->update.empty() || !IsVisible(win)) return;
  const std::uint32_t before = w->paintsBegun;
  SendMessage(win, kMsgPaint);
  FinishPaintMessage(win, before);
}
namespace detail {
// A procedure that began painting took the update area then: whatever is
// invalid now was invalidated while it painted and is painted next time. A
// procedure that never began painting must not receive the same paint again
// and again, so its area is dropped.
void FinishPaintMessage(WinId win, std::uint32_t paintsBefore) {
  WindowData* w = Find(win);
  if (w == nullptr || w->paintsBegun != paintsBefore) return;
  w->update = {};
  w->erasePending = false;
}
}  // namespace detail

DrawContext GetWindowDrawContext(WinId win) {
  if (!Find(win)) return nullptr;
  const auto& hooks = S().hooks;
  return hooks.acquire ? hooks.acquire(win, GetClientRect(win), false) : nullptr;
}
void ReleaseWindowDrawContext(WinId win, DrawContext dc) {
  const auto& hooks = S().hooks;
  if (hooks.release) hooks.release(win, dc, false);
}

void SetDrawingHooks(const DrawingHooks& hooks) { S().hooks = hooks; }
const DrawingHooks& GetDrawingHooks() { return S().hooks; }
std::int32_t MeasureText(const char* text, std::size_t length) {
  if (S().hooks.textWidth) return S().hooks.textWidth(text, length);
  return static_cast<std::int32_t>(length) * 7;
}

}  // namespace plat
