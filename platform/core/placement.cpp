// Moving and sizing windows (through the position-changing message) and
// their show states: normal, maximised, minimised, shown and hidden.
#include <algorithm>

#include "platform/core/internal.h"

namespace plat {

using namespace detail;

namespace {
// A minimised window shows its caption only, this wide.
constexpr std::int32_t kMinimizedWidth = 160;
}  // namespace

// Callers set the window's state before ApplyWindowPos runs, so the kMsgResized it sends already
// carries the new kind.
static SizeKind SizeKindOf(const WindowData& w) {
  if (w.state == kStateMaximized) return kSizeMaximized;
  if (w.state == kStateMinimized) return kSizeMinimized;
  return kSizeRestored;
}

// Applies a new rectangle and reports it; forceSize sends kMsgResized even when
// the size stayed (show-state changes always report).
static bool ApplyWindowPos(WinId win, std::int32_t x, std::int32_t y, std::int32_t cw,
                           std::int32_t ch, std::uint32_t flags, bool forceSize) {
  State& s = S();
  // SendMessage runs the window's own procedure, which may destroy the window, so the pointer is
  // looked up again after it. False means that the window was unknown or went away before the new
  // rectangle was stored.
  WindowData* w = Find(win);
  if (!w) return false;
  WindowPos pos{win, x, y, cw, ch, flags};
  // With a no-move or no-size flag the caller's numbers are ignored, and the handler is shown the
  // window's real position or size instead.
  if (flags & kPosNoMove) { pos.x = w->rect.left; pos.y = w->rect.top; }
  if (flags & kPosNoSize) { pos.width = w->rect.width(); pos.height = w->rect.height(); }
  SendMessage(win, kMsgPosChanging, 0, reinterpret_cast<MsgParam>(&pos));
  w = Find(win);
  if (!w) return false;
  // The handler may edit pos, but it cannot override these flags. The rectangle is read afresh
  // because the handler may itself have moved the window.
  if (flags & kPosNoMove) { pos.x = w->rect.left; pos.y = w->rect.top; }
  if (flags & kPosNoSize) { pos.width = w->rect.width(); pos.height = w->rect.height(); }
  if (pos.width < 0) pos.width = 0;
  if (pos.height < 0) pos.height = 0;
  const Rect old = w->rect;
  const Rect oldClient = ComputeLayout(*w).client;
  w->rect = {pos.x, pos.y, pos.x + pos.width, pos.y + pos.height};
  // Only a normal window updates the rectangle to return to. A maximised or minimised one keeps
  // the old value for kShowRestore.
  if (w->state == kStateNormal) w->restored = w->rect;
  const Rect client = ComputeLayout(*w).client;
  const bool moved = old.left != w->rect.left || old.top != w->rect.top;
  const bool sized = oldClient.width() != client.width() || oldClient.height() != client.height();
  const bool outerSized = old.width() != w->rect.width() || old.height() != w->rect.height();
  // A new client size invalidates the whole client area, in client coordinates that start at 0, 0.
  if (sized) {
    w->update = {0, 0, client.width(), client.height()};
    w->erasePending = true;
  }
  if (sized || outerSized) {
    FollowNewSize(win, client.width(), client.height());
  } else if (!(w->style & kStyleChild) && s.backend && s.backend->configureSurface && w->surfaceHandle) {
    // Reached when neither size changed, so a top-level window that merely moved still has its
    // surface placed.
    s.backend->configureSurface(w->surfaceHandle, w->rect, w->visible);
  }
  w = Find(win);
  if (!w) return true;
  if (old != w->rect) NotifyNonClient(win);
  if (moved || forceSize) {
    // The move report comes first, like the system this layer stands in for.
    SendMessage(win, kMsgMoved, 0, PackPoint(pos.x + client.left, pos.y + client.top));
    // The move handler may have destroyed the window. The result is still true because the
    // position was applied.
    if (!Find(win)) return true;
  }
  if (sized || forceSize) {
    WindowData* w2 = Find(win);
    SendMessage(win, kMsgResized, SizeKindOf(*w2), PackSize(client.width(), client.height()));
  }
  return true;
}

namespace detail {
// For a caller that changed something in the window's layout while its outer rectangle stayed. It
// passes the client rectangle from before the change. The non-client notice goes out in any case,
// but repainting and kMsgResized follow only when the width or height differs.
void ClientAreaChanged(WinId win, const Rect& oldClient) {
  WindowData* w = Find(win);
  if (!w) return;
  const Rect client = ComputeLayout(*w).client;
  NotifyNonClient(win);
  if (client.width() == oldClient.width() && client.height() == oldClient.height()) return;
  w->update = {0, 0, client.width(), client.height()};
  w->erasePending = true;
  FollowNewSize(win, client.width(), client.height());
  w = Find(win);
  if (!w) return;
  SendMessage(win, kMsgResized, SizeKindOf(*w), PackSize(client.width(), client.height()));
}
}  // namespace detail

bool SetWindowPos(WinId win, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                  std::uint32_t flags) {
  if (!Find(win)) return false;
  // Hiding comes before the move and showing after it, so the window does not appear at its old
  // place first.
  if (flags & kPosHide) ShowWindow(win, kShowHide);
  bool ok = ApplyWindowPos(win, x, y, w, h, flags, false);
  if (flags & kPosShow) ShowWindow(win, kShowShow);
  return ok;
}

// ---------------------------------------------------------------- show states
namespace detail {
// The window's procedure can change the proposed size and position through kMsgMinMaxInfo, and the
// result is built from what it leaves there. The track sizes reach the caller through infoOut,
// which may be null, and do not limit the rectangle.
Rect ComputeMaximizedRect(WinId win, MinMaxInfo* infoOut) {
  State& s = S();
  WindowData* w = Find(win);
  MinMaxInfo info;
  const std::int32_t b = w ? ComputeLayout(*w).border : 0;
  if (w && (w->style & kStyleChild)) {
    Rect pc = GetClientRect(w->parent);
    info.maxSize = {pc.width() + 2 * b, pc.height() + 2 * b};
    // The child's border falls outside the parent's client area. With a border of 4 and a parent
    // client of 800 by 600, the size is 808 by 608 at -4, -4.
    info.maxPosition = {-b, -b};
  } else {
    // A top-level window fits the screen with its border: nothing else on
    // the screen would show what lies beyond it.
    const std::int32_t sw = s.backend ? s.backend->screenWidth : 1280;
    const std::int32_t sh = s.backend ? s.backend->screenHeight : 1024;
    info.maxSize = {sw, sh};
    info.maxPosition = {0, 0};
  }
  info.minTrackSize = {112, MinimumWindowHeight()};
  info.maxTrackSize = {32767, 32767};
  SendMessage(win, kMsgMinMaxInfo, 0, reinterpret_cast<MsgParam>(&info));
  if (infoOut) *infoOut = info;
  return {info.maxPosition.x, info.maxPosition.y, info.maxPosition.x + info.maxSize.x,
          info.maxPosition.y + info.maxSize.y};
}
}  // namespace detail

static Rect MinimizedRect(const WindowData& w) {
  const std::int32_t h = MinimumWindowHeight();
  if (w.style & kStyleChild) {
    Rect pc = GetClientRect(w.parent);
    // Minimised children line up along the bottom of the parent.
    std::int32_t slot = 0;
    // The slot is the number of other minimised siblings already in the bottom row. With two of
    // them the slot is 2, so the window spans x from 320 to 480.
    if (WindowData* p = Find(w.parent)) {
      for (WinId c : p->children) {
        WindowData* d = Find(c);
        if (d && d != &w && d->state == kStateMinimized && d->rect.top == pc.bottom - h) slot++;
      }
    }
    return {slot * kMinimizedWidth, pc.bottom - h, (slot + 1) * kMinimizedWidth, pc.bottom};
  }
  // A minimised top-level window keeps its top left corner and only shrinks.
  return {w.rect.left, w.rect.top, w.rect.left + kMinimizedWidth, w.rect.top + h};
}

static void SetVisible(WinId win, bool visible) {
  State& s = S();
  WindowData* w = Find(win);
  // Nothing is sent or invalidated when the flag already has the wanted value.
  if (!w || w->visible == visible) return;
  w->visible = visible;
  if (!(w->style & kStyleChild) && s.backend && s.backend->configureSurface && w->surfaceHandle)
    s.backend->configureSurface(w->surfaceHandle, w->rect, visible);
  if (visible) {
    Rect c = GetClientRect(win);
    w->update = UnionRect(w->update, c);
    w->erasePending = true;
  }
  NotifyNonClient(win);
  SendMessage(win, kMsgShowWindow, visible ? 1 : 0);
  if (!visible) {
    // A hidden window must not keep the keyboard or the mouse, and neither may a window inside it.
    // Focus passes to the parent of a child window, and to no window for a top-level one or one
    // destroyed by its kMsgShowWindow handler.
    if (s.focus == win || IsChildOf(s.focus, win)) {
      WindowData* d = Find(win);
      SetFocus(d && (d->style & kStyleChild) ? d->parent : kNoWindow);
    }
    if (s.capture == win || IsChildOf(s.capture, win)) s.capture = kNoWindow;
    WindowData* d = Find(win);
    if (d && !(d->style & kStyleChild) && s.active == win) ActivateAnotherTopLevel(win);
  }
}

// Returns the window's own visible flag from before the call, whatever its ancestors' flags say.
bool ShowWindow(WinId win, ShowCommand cmd) {
  WindowData* w = Find(win);
  if (!w) return false;
  const bool wasVisible = w->visible;
  const bool child = (w->style & kStyleChild) != 0;
  switch (cmd) {
    case kShowHide:
      SetVisible(win, false);
      break;
    case kShowShow:
    case kShowNoActivate:
      SetVisible(win, true);
      if (!child && cmd == kShowShow && Find(win) && Find(win)->surface != SurfaceKind::PopupMenu)
        SetActiveWindow(win);
      break;
    case kShowNormal:
    case kShowRestore: {
      if (w->state != kStateNormal) {
        // The rectangle is copied before messages are sent, since ApplyWindowPos overwrites
        // restored once the state is normal. A window minimised while maximised also comes back to
        // this normal rectangle.
        Rect r = w->restored;
        w->state = kStateNormal;
        SetVisible(win, true);
        ApplyWindowPos(win, r.left, r.top, r.width(), r.height(), 0, true);
      } else {
        SetVisible(win, true);
      }
      if (child) BringToTop(win);
      else if (Find(win)) SetActiveWindow(win);
      break;
    }
    case kShowMaximized: {
      // Saved only from the normal state, so going from minimised to maximised does not replace
      // the normal rectangle with the minimised one.
      if (w->state == kStateNormal) w->restored = w->rect;
      Rect r = ComputeMaximizedRect(win, nullptr);
      w = Find(win);
      // The kMsgMinMaxInfo handler may have destroyed the window.
      if (!w) return wasVisible;
      w->state = kStateMaximized;
      SetVisible(win, true);
      ApplyWindowPos(win, r.left, r.top, r.width(), r.height(), 0, true);
      if (child) BringToTop(win);
      else if (Find(win)) SetActiveWindow(win);
      break;
    }
    case kShowMinimized: {
      if (w->state == kStateNormal) w->restored = w->rect;
      w->state = kStateMinimized;
      Rect r = MinimizedRect(*w);
      // Minimising also makes a hidden window visible, but it neither activates the window nor
      // brings it to the top.
      SetVisible(win, true);
      ApplyWindowPos(win, r.left, r.top, r.width(), r.height(), 0, true);
      break;
    }
  }
  return wasVisible;
}

bool IsVisible(WinId win) {
  WindowData* w = Find(win);
  if (!w) return false;
  // A window counts as visible only if it and its whole parent chain have the flag set. The walk
  // ends when no parent is found.
  while (w) {
    if (!w->visible) return false;
    w = Find(w->parent);
  }
  return true;
}
ShowState GetShowState(WinId win) {
  WindowData* w = Find(win);
  // An unknown window reports the normal state, so this result does not prove that the window
  // exists.
  return w ? w->state : kStateNormal;
}

}  // namespace plat
