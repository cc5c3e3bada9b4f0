// Standard behaviour of every window: non-client mouse handling (caption
// drags, sizing borders, caption buttons, scroll bars with auto-repeat),
// system commands, keyboard access to menus, painting defaults.
#include <algorithm>
#include <cstdlib>

#include "platform/core/internal.h"
#include "platform/sys/sys.h"

namespace plat {
namespace detail {

MsgParam SendSysCommand(WinId win, std::int32_t code, MsgParam lp) {
  return SendMessage(win, kMsgSysCommand, code, lp);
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

// A window being moved or sized: where it was, where the mouse grabbed it,
// and for sizing the edges that move and the tracking limits.
struct Placement {
  WinId win = kNoWindow;
  Rect orig;
  Point start;
  bool sizing = false;
  MinMaxInfo info;
  Edges edges;
  std::int32_t dx = 0, dy = 0;  // how far the arrow keys have gone
};

// Moves the window, or sizes it by its chosen edges, by dx, dy from where it was.
void PlaceBy(const Placement& p, std::int32_t dx, std::int32_t dy) {
  if (p.sizing) SizeByEdges(p.win, p.orig, p.info, p.edges, dx, dy);
  else SetWindowPos(p.win, p.orig.left + dx, p.orig.top + dy, 0, 0, kPosNoSize);
}

void PutBack(const Placement& p) {
  SetWindowPos(p.win, p.orig.left, p.orig.top, p.orig.width(), p.orig.height(), p.sizing ? 0u : kPosNoSize);
}

// A drag of the caption or a border: the window follows the mouse until the
// button is released; Escape puts it back.
bool DragStep(void* context, const InputEvent& ev) {
  const Placement& p = *static_cast<const Placement*>(context);
  if (ev.kind == InputEvent::MouseMove || ev.kind == InputEvent::ButtonUp) {
    PlaceBy(p, ev.x - p.start.x, ev.y - p.start.y);
    return ev.kind == InputEvent::ButtonUp;
  }
  if (ev.kind == InputEvent::KeyDown && ev.key == kVkEscape) {
    PutBack(p);
    return true;
  }
  return false;
}

// Move and Size of the system menu: arrows move the window, or the edge the
// first arrow chose; Enter or a click keeps it, Escape puts it back.
bool KeyboardPlacementStep(void* context, const InputEvent& ev) {
  Placement& p = *static_cast<Placement*>(context);
  if (ev.kind == InputEvent::ButtonDown) return true;
  if (ev.kind != InputEvent::KeyDown) return false;
  if (ev.key == kVkReturn) return true;
  if (ev.key == kVkEscape) {
    PutBack(p);
    return true;
  }
  const bool horizontal = ev.key == kVkLeft || ev.key == kVkRight;
  const bool vertical = ev.key == kVkUp || ev.key == kVkDown;
  if (!horizontal && !vertical) return false;
  const std::int32_t step = (ev.key == kVkLeft || ev.key == kVkUp) ? -kKeyboardStep : kKeyboardStep;
  if (p.sizing && horizontal && !p.edges.left && !p.edges.right) {
    (ev.key == kVkLeft ? p.edges.left : p.edges.right) = true;
    return false;
  }
  if (p.sizing && vertical && !p.edges.top && !p.edges.bottom) {
    (ev.key == kVkUp ? p.edges.top : p.edges.bottom) = true;
    return false;
  }
  (horizontal ? p.dx : p.dy) += step;
  PlaceBy(p, p.dx, p.dy);
  return false;
}

struct CaptionButton {
  WinId win = kNoWindow;
  HitCode hit = kHitNowhere;
  NcPart part = NcPart::CloseBox;
};

// A caption button acts when the button is released over it.
bool CaptionButtonStep(void* context, const InputEvent& ev) {
  const CaptionButton& b = *static_cast<const CaptionButton*>(context);
  if (ev.kind != InputEvent::ButtonUp) return false;
  Rect r = GetNcPartRect(b.win, b.part);
  Rect scr = GetWindowScreenRect(b.win);
  if (!OffsetRect(r, scr.left, scr.top).contains(ev.x, ev.y)) return true;
  std::int32_t code = kScClose;
  if (b.hit == kHitMinButton) code = kScMinimize;
  if (b.hit == kHitMaxButton) code = kScMaximize;
  if (CaptionBoxRestores(b.win, b.part)) code = kScRestore;
  SendSysCommand(b.win, code);
  return true;
}

}  // namespace

void TrackCaptionMove(WinId win, Point start) {
  WindowData* w = Find(win);
  if (!w || w->state == kStateMaximized) return;
  Placement p;
  p.win = win;
  p.orig = w->rect;
  p.start = start;
  RunTrackingLoop({.win = win, .step = DragStep, .context = &p});
}

void TrackKeyboardPlacement(WinId win, bool sizing) {
  WindowData* w = Find(win);
  if (!w || w->state == kStateMaximized || (sizing && w->state != kStateNormal)) return;
  Placement p;
  p.win = win;
  p.orig = w->rect;
  p.sizing = sizing;
  ComputeMaximizedRect(win, &p.info);
  RunTrackingLoop({.win = win, .step = KeyboardPlacementStep, .context = &p});
}

void TrackBorderSize(WinId win, HitCode hit, Point start) {
  WindowData* w = Find(win);
  if (!w || w->state != kStateNormal) return;
  Placement p;
  p.win = win;
  p.orig = w->rect;
  p.start = start;
  p.sizing = true;
  ComputeMaximizedRect(win, &p.info);
  p.edges.left = hit == kHitLeft || hit == kHitTopLeft || hit == kHitBottomLeft;
  p.edges.right = hit == kHitRight || hit == kHitTopRight || hit == kHitBottomRight;
  p.edges.top = hit == kHitTop || hit == kHitTopLeft || hit == kHitTopRight;
  p.edges.bottom = hit == kHitBottom || hit == kHitBottomLeft || hit == kHitBottomRight;
  RunTrackingLoop({.win = win, .step = DragStep, .context = &p});
}

void TrackCaptionButton(WinId win, HitCode hit) {
  CaptionButton b;
  b.win = win;
  b.hit = hit;
  b.part = hit == kHitCloseButton ? NcPart::CloseBox : hit == kHitMaxButton ? NcPart::MaxBox : NcPart::MinBox;
  RunTrackingLoop({.win = win, .step = CaptionButtonStep, .context = &b});
}

namespace {

// How far apart (pixels, each way) the two presses of a double click may be.
constexpr std::int32_t kDoubleClickSlop = 4;

// A press on a caption that follows one on the same caption within the
// double-click time, near it, is a double click; a third press starts over.
bool IsCaptionDoubleClick(WinId win, Point p) {
  auto& last = S().captionPress;
  const std::uint32_t now = TickCount();
  const bool twice = last.win == win && now - last.time <= kDoubleClickMs &&
                     std::abs(p.x - last.at.x) <= kDoubleClickSlop && std::abs(p.y - last.at.y) <= kDoubleClickSlop;
  if (twice) last = {};
  else last = {win, now, p};
  return twice;
}

// A double click on the caption brings a minimised or maximised window back
// to its normal size; a normal one stays as it is.
void CaptionDoubleClicked(WinId win) {
  if (GetShowState(win) != kStateNormal) SendSysCommand(win, kScRestore);
}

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

// A scroll bar held by the mouse.
struct ScrollTrack {
  WinId win = kNoWindow;
  ScrollBarKind bar = kBarVertical;
  std::uint32_t msgId = 0;
  SbPart part = SbPart::None;
  // The thumb: its track (screen coordinates along the bar), where the mouse
  // grabbed it, the bar's range and the position last sent.
  std::int32_t trackLen = 0, thumbLen = 0, trackStart = 0, grab = 0;
  std::int32_t lo = 0, hi = 0, pos = 0;
  // A button or page area: when it repeats next, and where the mouse is.
  std::uint32_t next = 0;
  Point mouse;
};

void SendScroll(const ScrollTrack& t, std::int32_t code, std::int32_t pos) {
  SendMessage(t.win, t.msgId, PackScroll(code, pos), 0);
}

// The scroll position the thumb stands for with the mouse at p.
std::int32_t ThumbPositionAt(const ScrollTrack& t, Point p) {
  const std::int32_t span = t.trackLen - t.thumbLen;
  if (span <= 0 || t.hi <= t.lo) return t.lo;
  const std::int32_t off = std::clamp((t.bar == kBarVertical ? p.y : p.x) - t.grab - t.trackStart, 0, span);
  return t.lo + static_cast<std::int32_t>((static_cast<std::int64_t>(off) * (t.hi - t.lo) + span / 2) / span);
}

// The thumb follows the mouse (ThumbTrack at each new position) until the
// release (ThumbPosition).
bool ThumbStep(void* context, const InputEvent& ev) {
  ScrollTrack& t = *static_cast<ScrollTrack*>(context);
  if (ev.kind == InputEvent::MouseMove) {
    const std::int32_t np = ThumbPositionAt(t, {ev.x, ev.y});
    if (np != t.pos) {
      t.pos = np;
      SendScroll(t, kScrollThumbTrack, t.pos);
    }
  } else if (ev.kind == InputEvent::ButtonUp) {
    t.pos = ThumbPositionAt(t, {ev.x, ev.y});
    SendScroll(t, kScrollThumbPosition, t.pos);
    return true;
  }
  return false;
}

bool RepeatStep(void* context, const InputEvent& ev) {
  ScrollTrack& t = *static_cast<ScrollTrack*>(context);
  if (ev.kind == InputEvent::MouseMove) t.mouse = {ev.x, ev.y};
  return ev.kind == InputEvent::ButtonUp;
}

// A held button or page area repeats while the mouse is over it; the wait
// for input lasts until the next repeat is due.
std::int32_t RepeatIdle(void* context) {
  ScrollTrack& t = *static_cast<ScrollTrack*>(context);
  const std::uint32_t now = TickCount();
  if (static_cast<std::int32_t>(now - t.next) >= 0) {
    if (ScrollPartAt(t.win, t.bar, t.mouse) == t.part) SendScroll(t, CodeOf(t.part), 0);
    t.next += kScrollRepeatIntervalMs;
    if (static_cast<std::int32_t>(TickCount() - t.next) > 0) t.next = TickCount() + kScrollRepeatIntervalMs;
    return 0;
  }
  return static_cast<std::int32_t>(t.next - now);
}

}  // namespace

void TrackScrollBar(WinId win, ScrollBarKind bar, Point start) {
  ScrollTrack t;
  t.win = win;
  t.bar = bar;
  t.msgId = bar == kBarVertical ? kMsgVScroll : kMsgHScroll;
  t.part = ScrollPartAt(win, bar, start);
  if (t.part == SbPart::None) return;
  if (t.part == SbPart::Thumb) {
    const bool v = bar == kBarVertical;
    Rect scr = GetWindowScreenRect(win);
    Rect whole = GetNcPartRect(win, v ? NcPart::VScroll : NcPart::HScroll);
    Rect thumb0 = GetNcPartRect(win, v ? NcPart::VScrollThumb : NcPart::HScrollThumb);
    const std::int32_t sb = ScrollBarSize();
    t.trackLen = (v ? whole.height() : whole.width()) - 2 * sb;
    t.thumbLen = v ? thumb0.height() : thumb0.width();
    t.trackStart = (v ? whole.top + scr.top : whole.left + scr.left) + sb;
    t.grab = (v ? start.y - (thumb0.top + scr.top) : start.x - (thumb0.left + scr.left));
    GetScrollRange(win, bar, &t.lo, &t.hi);
    t.pos = GetScrollPos(win, bar);
    RunTrackingLoop({.win = win, .step = ThumbStep, .context = &t});
    if (Find(win)) SendScroll(t, kScrollEnd, GetScrollPos(win, bar));
    return;
  }
  // Buttons and page areas repeat while held over the same part.
  SendScroll(t, CodeOf(t.part), 0);
  t.next = TickCount() + kScrollRepeatDelayMs;
  t.mouse = start;
  RunTrackingLoop({.win = win, .endsBeforeInput = true, .step = RepeatStep, .idle = RepeatIdle, .context = &t});
  if (Find(win)) SendScroll(t, kScrollEnd, 0);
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
          if (IsCaptionDoubleClick(win, p)) CaptionDoubleClicked(win);
          else TrackCaptionMove(win, p);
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
