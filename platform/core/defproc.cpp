// Standard behaviour of every window: non-client mouse handling (caption
// drags, sizing borders, caption buttons, scroll bars with auto-repeat),
// system commands, keyboard access to menus, painting defaults.
#include <algorithm>

#include "platform/core/internal.h"
#include "platform/sys/sys.h"

namespace plat {
namespace detail {

MsgParam SendSysCommand(WinId win, std::int32_t code, MsgParam lp) {
  return SendMessage(win, kMsgSysCommand, code, lp);
}

void TrackCaptionMove(WinId win, Point start) {
  WindowData* w = Find(win);
  if (!w || w->state == kStateMaximized) return;
  const Rect orig = w->rect;
  for (;;) {
    InputEvent ev;
    if (!PopInput(&ev)) {
      if (!WaitForInput(-1)) return;
      continue;
    }
    if (!Find(win)) return;
    if (ev.kind == InputEvent::MouseMove || ev.kind == InputEvent::ButtonUp) {
      const std::int32_t dx = ev.x - start.x, dy = ev.y - start.y;
      SetWindowPos(win, orig.left + dx, orig.top + dy, 0, 0, kPosNoSize);
      if (ev.kind == InputEvent::ButtonUp) return;
    } else if (ev.kind == InputEvent::KeyDown && ev.key == kVkEscape) {
      SetWindowPos(win, orig.left, orig.top, 0, 0, kPosNoSize);
      return;
    }
  }
}

namespace {

// Which edges a sizing moves.
struct Edges {
  bool left = false, right = false, top = false, bottom = false;
};

// Sizes the window from orig by moving the chosen edges by dx, dy, within
// the tracking limits.
void SizeByEdges(WinId win, const Rect& orig, const MinMaxInfo& info, Edges e, std::int32_t dx, std::int32_t dy) {
  Rect r = orig;
  if (e.left) r.left = std::min(orig.left + dx, orig.right - info.minTrackSize.x);
  if (e.right) r.right = std::max(orig.right + dx, orig.left + info.minTrackSize.x);
  if (e.top) r.top = std::min(orig.top + dy, orig.bottom - info.minTrackSize.y);
  if (e.bottom) r.bottom = std::max(orig.bottom + dy, orig.top + info.minTrackSize.y);
  r.right = std::min(r.right, r.left + info.maxTrackSize.x);
  r.bottom = std::min(r.bottom, r.top + info.maxTrackSize.y);
  SetWindowPos(win, r.left, r.top, r.width(), r.height(), 0);
}

// Pixels one arrow key moves a window or an edge in the keyboard modes.
constexpr std::int32_t kKeyboardStep = 8;

}  // namespace

// Move and Size of the system menu: arrows move the window, or the edge the
// first arrow chose; Enter or a click keeps it, Escape puts it back.
void TrackKeyboardPlacement(WinId win, bool sizing) {
  WindowData* w = Find(win);
  if (!w || w->state == kStateMaximized || (sizing && w->state != kStateNormal)) return;
  const Rect orig = w->rect;
  MinMaxInfo info;
  ComputeMaximizedRect(win, &info);
  Edges edges;
  std::int32_t dx = 0, dy = 0;
  for (;;) {
    InputEvent ev;
    if (!PopInput(&ev)) {
      if (!WaitForInput(-1)) return;
      continue;
    }
    if (!Find(win)) return;
    if (ev.kind == InputEvent::ButtonDown) return;
    if (ev.kind != InputEvent::KeyDown) continue;
    if (ev.key == kVkReturn) return;
    if (ev.key == kVkEscape) {
      SetWindowPos(win, orig.left, orig.top, orig.width(), orig.height(), sizing ? 0u : kPosNoSize);
      return;
    }
    const bool horizontal = ev.key == kVkLeft || ev.key == kVkRight;
    const bool vertical = ev.key == kVkUp || ev.key == kVkDown;
    if (!horizontal && !vertical) continue;
    const std::int32_t step = (ev.key == kVkLeft || ev.key == kVkUp) ? -kKeyboardStep : kKeyboardStep;
    if (!sizing) {
      (horizontal ? dx : dy) += step;
      SetWindowPos(win, orig.left + dx, orig.top + dy, 0, 0, kPosNoSize);
      continue;
    }
    if (horizontal && !edges.left && !edges.right) {
      (ev.key == kVkLeft ? edges.left : edges.right) = true;
      continue;
    }
    if (vertical && !edges.top && !edges.bottom) {
      (ev.key == kVkUp ? edges.top : edges.bottom) = true;
      continue;
    }
    (horizontal ? dx : dy) += step;
    SizeByEdges(win, orig, info, edges, dx, dy);
  }
}

void TrackBorderSize(WinId win, HitCode hit, Point start) {
  WindowData* w = Find(win);
  if (!w || w->state != kStateNormal) return;
  const Rect orig = w->rect;
  MinMaxInfo info;
  ComputeMaximizedRect(win, &info);
  Edges edges;
  edges.left = hit == kHitLeft || hit == kHitTopLeft || hit == kHitBottomLeft;
  edges.right = hit == kHitRight || hit == kHitTopRight || hit == kHitBottomRight;
  edges.top = hit == kHitTop || hit == kHitTopLeft || hit == kHitTopRight;
  edges.bottom = hit == kHitBottom || hit == kHitBottomLeft || hit == kHitBottomRight;
  auto apply = [&](std::int32_t dx, std::int32_t dy) { SizeByEdges(win, orig, info, edges, dx, dy); };
  for (;;) {
    InputEvent ev;
    if (!PopInput(&ev)) {
      if (!WaitForInput(-1)) return;
      continue;
    }
    if (!Find(win)) return;
    if (ev.kind == InputEvent::MouseMove || ev.kind == InputEvent::ButtonUp) {
      apply(ev.x - start.x, ev.y - start.y);
      if (ev.kind == InputEvent::ButtonUp) return;
    } else if (ev.kind == InputEvent::KeyDown && ev.key == kVkEscape) {
      SetWindowPos(win, orig.left, orig.top, orig.width(), orig.height(), 0);
      return;
    }
  }
}

void TrackCaptionButton(WinId win, HitCode hit) {
  NcPart part = hit == kHitCloseButton ? NcPart::CloseBox
                : hit == kHitMaxButton ? NcPart::MaxBox : NcPart::MinBox;
  for (;;) {
    InputEvent ev;
    if (!PopInput(&ev)) {
      if (!WaitForInput(-1)) return;
      continue;
    }
    if (!Find(win)) return;
    if (ev.kind != InputEvent::ButtonUp) continue;
    Rect r = GetNcPartRect(win, part);
    Rect scr = GetWindowScreenRect(win);
    if (!OffsetRect(r, scr.left, scr.top).contains(ev.x, ev.y)) return;
    std::int32_t code = kScClose;
    if (hit == kHitMinButton) code = kScMinimize;
    if (hit == kHitMaxButton) code = GetShowState(win) == kStateMaximized ? kScRestore : kScMaximize;
    SendSysCommand(win, code);
    return;
  }
}

namespace {

enum class SbPart { None, LineUp, LineDown, PageUp, PageDown, Thumb };

// Opens the window's system menu under its system-menu box (under the
// top-left corner when it has none), by mouse or by keyboard alike.
void OpenSystemMenu(WinId win) {
  const Rect scr = GetWindowScreenRect(win);
  const Rect box = GetNcPartRect(win, NcPart::SysMenuBox);
  const Point at = box.empty() ? Point{scr.left, scr.top} : Point{scr.left + box.left, scr.top + box.bottom};
  TrackPopupMenu(GetSystemMenu(win), win, at, true);
}

SbPart ScrollPartAt(WinId win, ScrollBarKind bar, Point screen) {
  const bool v = bar == kBarVertical;
  Rect scr = GetWindowScreenRect(win);
  auto at = [&](NcPart p) { return OffsetRect(GetNcPartRect(win, p), scr.left, scr.top); };
  Rect whole = at(v ? NcPart::VScroll : NcPart::HScroll);
  if (!whole.contains(screen.x, screen.y)) return SbPart::None;
  if (at(v ? NcPart::VScrollUp : NcPart::HScrollLeft).contains(screen.x, screen.y)) return SbPart::LineUp;
  if (at(v ? NcPart::VScrollDown : NcPart::HScrollRight).contains(screen.x, screen.y)) return SbPart::LineDown;
  Rect thumb = at(v ? NcPart::VScrollThumb : NcPart::HScrollThumb);
  if (thumb.contains(screen.x, screen.y)) return SbPart::Thumb;
  const bool before = v ? screen.y < thumb.top : screen.x < thumb.left;
  return before ? SbPart::PageUp : SbPart::PageDown;
}

std::int32_t CodeOf(SbPart p) {
  switch (p) {
    case SbPart::LineUp: return kScrollLineUp;
    case SbPart::LineDown: return kScrollLineDown;
    case SbPart::PageUp: return kScrollPageUp;
    case SbPart::PageDown: return kScrollPageDown;
    default: return kScrollEnd;
  }
}

}  // namespace

void TrackScrollBar(WinId win, ScrollBarKind bar, Point start) {
  const std::uint32_t msgId = bar == kBarVertical ? kMsgVScroll : kMsgHScroll;
  const SbPart part = ScrollPartAt(win, bar, start);
  if (part == SbPart::None) return;
  auto send = [&](std::int32_t code, std::int32_t pos) {
    SendMessage(win, msgId, PackScroll(code, pos), 0);
  };
  if (part == SbPart::Thumb) {
    const bool v = bar == kBarVertical;
    Rect scr = GetWindowScreenRect(win);
    Rect whole = GetNcPartRect(win, v ? NcPart::VScroll : NcPart::HScroll);
    Rect thumb0 = GetNcPartRect(win, v ? NcPart::VScrollThumb : NcPart::HScrollThumb);
    const std::int32_t sb = ScrollBarSize();
    const std::int32_t trackLen = (v ? whole.height() : whole.width()) - 2 * sb;
    const std::int32_t thumbLen = v ? thumb0.height() : thumb0.width();
    const std::int32_t trackStart = (v ? whole.top + scr.top : whole.left + scr.left) + sb;
    const std::int32_t grab = (v ? start.y - (thumb0.top + scr.top) : start.x - (thumb0.left + scr.left));
    std::int32_t lo = 0, hi = 0;
    GetScrollRange(win, bar, &lo, &hi);
    std::int32_t pos = GetScrollPos(win, bar);
    auto posAt = [&](Point p) {
      const std::int32_t span = trackLen - thumbLen;
      if (span <= 0 || hi <= lo) return lo;
      const std::int32_t off = std::clamp((v ? p.y : p.x) - grab - trackStart, 0, span);
      return lo + static_cast<std::int32_t>((static_cast<std::int64_t>(off) * (hi - lo) + span / 2) / span);
    };
    for (;;) {
      InputEvent ev;
      if (!PopInput(&ev)) {
        if (!WaitForInput(-1)) break;
        continue;
      }
      if (!Find(win)) return;
      if (ev.kind == InputEvent::MouseMove) {
        std::int32_t np = posAt({ev.x, ev.y});
        if (np != pos) {
          pos = np;
          send(kScrollThumbTrack, pos);
        }
      } else if (ev.kind == InputEvent::ButtonUp) {
        pos = posAt({ev.x, ev.y});
        send(kScrollThumbPosition, pos);
        break;
      }
    }
    if (Find(win)) send(kScrollEnd, GetScrollPos(win, bar));
    return;
  }
  // Buttons and page areas repeat while held over the same part.
  send(CodeOf(part), 0);
  std::uint32_t next = TickCount() + kScrollRepeatDelayMs;
  Point mouse = start;
  for (;;) {
    if (!Find(win)) return;
    InputEvent ev;
    if (PopInput(&ev)) {
      if (ev.kind == InputEvent::MouseMove) mouse = {ev.x, ev.y};
      else if (ev.kind == InputEvent::ButtonUp) break;
      continue;
    }
    const std::uint32_t now = TickCount();
    if (static_cast<std::int32_t>(now - next) >= 0) {
      if (ScrollPartAt(win, bar, mouse) == part) send(CodeOf(part), 0);
      next += kScrollRepeatIntervalMs;
      if (static_cast<std::int32_t>(TickCount() - next) > 0) next = TickCount() + kScrollRepeatIntervalMs;
      continue;
    }
    if (!WaitForInput(static_cast<std::int32_t>(next - now))) break;
  }
  if (Find(win)) send(kScrollEnd, 0);
}

}  // namespace detail

using namespace detail;

MsgParam DefaultProc(WinId win, std::uint32_t id, MsgParam wp, MsgParam lp) {
  WindowData* w = Find(win);
  if (!w) return 0;
  switch (id) {
    case kMsgClose:
      DestroyWindow(win);
      return 0;
    case kMsgCaptionActivate:
      w->captionActive = wp != 0;
      NotifyNonClient(win);
      return 1;
    case kMsgActivate:
      if (wp && !(w->style & kStyleChild)) {
        const WinId f = GetFocus();
        if (f != win && !IsChildOf(f, win)) SetFocus(win);
      }
      return 0;
    case kMsgMouseActivate:
      if (w->style & kStyleChild) {
        MsgParam r = SendMessage(w->parent, kMsgMouseActivate, wp, lp);
        if (r) return r;
      }
      return kMaActivate;
    case kMsgPaint: {
      PaintInfo pi;
      BeginPaint(win, &pi);
      EndPaint(win, pi);
      return 0;
    }
    case kMsgEraseBackground:
      // The class background (the frame's workspace colour), as the
      // drawing layer knows it.
      if (wp && GetDrawingHooks().eraseClient)
        GetDrawingHooks().eraseClient(win, reinterpret_cast<DrawContext>(wp));
      return 1;
    case kMsgNcLButtonDown: {
      const Point p{PointX(lp), PointY(lp)};
      switch (wp) {
        case kHitCaption:
          TrackCaptionMove(win, p);
          return 0;
        case kHitLeft: case kHitRight: case kHitTop: case kHitBottom:
        case kHitTopLeft: case kHitTopRight: case kHitBottomLeft: case kHitBottomRight:
          TrackBorderSize(win, static_cast<HitCode>(wp), p);
          return 0;
        case kHitMinButton: case kHitMaxButton: case kHitCloseButton:
          TrackCaptionButton(win, static_cast<HitCode>(wp));
          return 0;
        case kHitVScroll:
          TrackScrollBar(win, kBarVertical, p);
          return 0;
        case kHitHScroll:
          TrackScrollBar(win, kBarHorizontal, p);
          return 0;
        case kHitSysMenu:
          OpenSystemMenu(win);
          return 0;
        case kHitMenuBar: {
          for (int i = 0; i < GetMenuItemCount(w->menu); ++i) {
            Rect r = GetMenuBarItemRect(win, i);
            Rect scr = GetWindowScreenRect(win);
            if (OffsetRect(r, scr.left, scr.top).contains(p.x, p.y)) {
              TrackMenuBar(win, i, false, 0);
              break;
            }
          }
          return 0;
        }
        default:
          return 0;
      }
    }
    case kMsgSysCommand: {
      const std::int32_t code = static_cast<std::int32_t>(wp & 0xFFF0);
      switch (code) {
        case kScClose:
          SendMessage(win, kMsgClose);
          return 0;
        case kScMinimize:
          ShowWindow(win, kShowMinimized);
          return 0;
        case kScMaximize:
          ShowWindow(win, kShowMaximized);
          return 0;
        case kScRestore:
          ShowWindow(win, kShowRestore);
          return 0;
        case kScMove:
        case kScSize:
          TrackKeyboardPlacement(win, code == kScSize);
          return 0;
        case kScKeyMenu: {
          const std::uint32_t ch = static_cast<std::uint32_t>(lp);
          if (w->style & kStyleChild) {
            if (ch == '-' && (w->style & kStyleSysMenu)) {
              OpenSystemMenu(win);
              return 0;
            }
            MsgParam r = SendMessage(win, kMsgMenuChar, ch, 0);
            if (r == kMenuCharClose) return 0;
            WinId top = GetTopLevelOf(win);
            if (top != win) SendMessage(top, kMsgSysCommand, kScKeyMenu, lp);
            return 0;
          }
          // Alt+Space: the top-level window's own system menu.
          if (ch == ' ' && (w->style & kStyleSysMenu) && IsEnabled(win)) {
            OpenSystemMenu(win);
            return 0;
          }
          if (w->menu && IsEnabled(win)) {
            TrackMenuBar(win, -1, true, ch);
            return 0;
          }
          // A window without a menu bar of its own beside its owner (a
          // modeless dialog next to the frame whose menus serve it) opens
          // the owner's menu bar.
          if (!w->menu && w->owner != kNoWindow) {
            const WinId owner = GetTopLevelOf(w->owner);
            if (owner != win && GetWindowMenu(owner) && IsEnabled(owner)) TrackMenuBar(owner, -1, true, ch);
          }
          return 0;
        }
        default:
          return 0;
      }
    }
    case kMsgSysKeyDown:
      if (wp == kVkF4 && (CurrentKeyMods() & kModAlt) && !(w->style & kStyleChild)) {
        SendSysCommand(win, kScClose);
        return 0;
      }
      return 0;
    case kMsgSysKeyUp:
      if ((wp == kVkAlt && S().altAlone) || wp == kVkF10) {
        S().altAlone = false;
        WinId top = GetTopLevelOf(win);
        SendMessage(top, kMsgSysCommand, kScKeyMenu, 0);
      }
      return 0;
    case kMsgSysChar:
      SendSysCommand(win, kScKeyMenu, wp);
      return 0;
    case kMsgMenuChar:
      return kMenuCharIgnore;
    default:
      return 0;
  }
}

}  // namespace plat
