// Activation of top-level windows, keyboard focus, mouse capture, the
// enabled state, and the keyboard state as input was processed.
#include "platform/core/internal.h"

namespace plat {
namespace detail {

// The successor is the owner if it is visible, enabled and not being destroyed, otherwise the
// first visible entry of s.topLevels that is neither dying nor a popup menu.
void ActivateAnotherTopLevel(WinId leaving) {
  State& s = S();
  WindowData* w = Find(leaving);
  WinId next = kNoWindow;
  if (w) {
    WindowData* owner = Find(w->owner);
    if (owner && owner->visible && owner->enabled && !owner->destroying) next = owner->id;
  }
  if (next == kNoWindow) {
    for (WinId t : s.topLevels) {
      WindowData* d = Find(t);
      if (t != leaving && d && d->visible && !d->destroying && d->surface != SurfaceKind::PopupMenu) {
        next = t;
        break;
      }
    }
  }
  if (next != kNoWindow) SetActiveWindow(next);
  else if (s.active == leaving) {
    // With no successor the state is cleared directly, so the leaving window gets no deactivation
    // or focus messages.
    s.active = kNoWindow;
    if (IsChildOf(s.focus, leaving) || s.focus == leaving) s.focus = kNoWindow;
  }
}

}  // namespace detail

using namespace detail;

WinId GetActiveWindow() { return S().active; }

WinId SetActiveWindow(WinId topLevel) {
  State& s = S();
  topLevel = GetTopLevelOf(topLevel);
  const WinId old = s.active;
  if (topLevel == old) return old;
  WindowData* w = Find(topLevel);
  if (topLevel != kNoWindow && (!w || w->destroying)) return old;
  if (Find(old)) {
    SendMessage(old, kMsgCaptionActivate, 0);
    SendMessage(old, kMsgActivate, 0, static_cast<MsgParam>(topLevel));
  }
  // Changed only after the old window has been told, so during those messages GetActiveWindow
  // still returns it.
  s.active = topLevel;
  if (topLevel == kNoWindow) return old;
  if (s.focus != kNoWindow && GetTopLevelOf(s.focus) != topLevel) {
    const WinId lost = s.focus;
    // Cleared before the message, so GetFocus already returns kNoWindow when the handler starts.
    s.focus = kNoWindow;
    SendMessage(lost, kMsgKillFocus, 0);
  }
  BringToTop(topLevel);
  SendMessage(topLevel, kMsgCaptionActivate, 1);
  SendMessage(topLevel, kMsgActivate, 1, static_cast<MsgParam>(old));
  return old;
}

WinId GetFocus() { return S().focus; }

WinId SetFocus(WinId win) {
  State& s = S();
  const WinId old = s.focus;
  if (win == old) return old;
  if (win != kNoWindow) {
    WindowData* w = Find(win);
    if (!w || w->destroying) return old;
    const WinId top = GetTopLevelOf(win);
    if (top != s.active) {
      SetActiveWindow(top);
      // Activation runs window procedures, which may have destroyed win or already given it the
      // focus.
      if (!Find(win)) return old;
      if (s.focus == win) return old;
    }
  }
  // Read again because activation may have changed the focus. If it moves from A to B under
  // another top-level window, SetActiveWindow has already sent A kMsgKillFocus and before is
  // normally kNoWindow, so A is not told twice, yet A is still returned.
  const WinId before = s.focus;
  s.focus = win;
  if (Find(before)) SendMessage(before, kMsgKillFocus, static_cast<MsgParam>(win));
  // The kMsgKillFocus handler may have moved the focus or destroyed win; kMsgSetFocus is then
  // skipped.
  if (s.focus == win && Find(win)) SendMessage(win, kMsgSetFocus, static_cast<MsgParam>(before));
  return old;
}

WinId GetCapture() { return S().capture; }
WinId SetCapture(WinId win) {
  const WinId old = S().capture;
  if (Find(win)) S().capture = win;
  return old;
}
void ReleaseCapture() { S().capture = kNoWindow; }

bool EnableWindow(WinId win, bool enable) {
  State& s = S();
  WindowData* w = Find(win);
  if (!w) return false;
  const bool wasDisabled = !w->enabled;
  if (w->enabled == enable) return wasDisabled;
  w->enabled = enable;
  if (!enable) {
    if (s.focus == win || IsChildOf(s.focus, win)) {
      // A disabled top-level window keeps the focus; only a child gives it up.
      if (w->style & kStyleChild) SetFocus(kNoWindow);
    }
    if (s.capture == win || IsChildOf(s.capture, win)) s.capture = kNoWindow;
  }
  NotifyNonClient(win);
  SendMessage(win, kMsgEnable, enable ? 1 : 0);
  return wasDisabled;
}
bool IsEnabled(WinId win) {
  WindowData* w = Find(win);
  return w && w->enabled;
}
bool IsCaptionActive(WinId win) {
  WindowData* w = Find(win);
  return w && w->captionActive;
}
bool IsKeyDown(std::int32_t vk) {
  if (vk < 0 || vk > 255) return false;
  return S().keys[vk];
}
std::uint32_t CurrentKeyMods() {
  std::uint32_t m = 0;
  // The bits add up: Shift with Ctrl gives 1 | 2 = 3.
  if (S().keys[kVkShift]) m |= kModShift;
  if (S().keys[kVkControl]) m |= kModCtrl;
  if (S().keys[kVkAlt]) m |= kModAlt;
  return m;
}

}  // namespace plat
