// The frame and child window procedures: window messages become calls of the
// WindowTypeTable slots of the window concerned. A slot that a window kind
// left empty is skipped rather than called.
#include "framework/window.h"
#include "platform/core/backend.h"
#include "platform/core/menu.h"

namespace {

using plat::MsgParam;

// Attaches the record passed through the creation parameters.
WindowRecord* AttachRecord(plat::WinId hwnd, MsgParam lp) {
  const auto* info = reinterpret_cast<const plat::CreateInfo*>(lp);
  auto* record = info ? static_cast<WindowRecord*>(info->param) : nullptr;
  if (!record) return nullptr;
  // The handle goes into the record before the creation handler runs, so OnCreate can already use
  // it. Both procedures find the record again through the window property set next.
  record->hwnd = hwnd;
  plat::SetProperty(hwnd, kWindowRecordProperty, record);
  return record;
}

// -1 for resize kinds that make no call.
int ResizeState(MsgParam kind) {
  switch (kind) {
    case plat::kSizeRestored: return WindowSizeNormal;
    case plat::kSizeMaximized: return WindowSizeMaximised;
    case plat::kSizeMinimized: return WindowSizeMinimised;
    default: return -1;
  }
}

WindowTypeTable* TableOf(WindowRecord* r) { return r ? r->typeTable : nullptr; }

// False for a null record, a missing table or an empty slot, so the call it guards may dereference
// both pointers. It evaluates the record argument more than once: pass a plain variable.
#define SLOT(record, name) (TableOf(record) && TableOf(record)->name)

// The frame's outer size as the limits of its children measure it: with its
// own caption and border. A frame whose caption and border a window manager
// draws has none of its own, and measured bare it would keep a maximised
// child a caption's height short of its client area.
plat::Point FrameOuterSize(plat::WinId frame) {
  const plat::Rect fr = plat::GetWindowRect(frame);
  const plat::Backend* backend = plat::GetBackend();
  if (backend == nullptr || !backend->externalDecorations) return {fr.width(), fr.height()};
  // With a border of 1 and a caption of 20, a bare 640 by 480 frame is measured as 642 by 502.
  const int border = 2 * plat::BorderSize();
  return {fr.width() + border, fr.height() + plat::CaptionHeight() + border};
}

// Size and position limits of child windows, measured against the frame.
void ApplyMinMaxLimits(WindowRecord* record, plat::MinMaxInfo* info) {
  // The minimum size applies on every platform; the maximum below is left alone on Windows 9x.
  info->minTrackSize = {record->minTrackWidth, record->minTrackHeight};
  if (GetPlatformKind() == kPlatformWindows9x) return;
  const plat::Point outer = FrameOuterSize(plat::GetParent(record->hwnd));
  const int h = plat::CaptionHeight();
  const int E = 2 * h + 2;
  const int W = outer.x, H = outer.y;
  // The proposed maximum stands only if both dimensions fit; otherwise both are replaced. With h =
  // 20, E is 42, so in a 640 by 480 frame a maximum of 640 by 438 stays, while 300 by 439 becomes
  // 640 by 438.
  if (!(W >= info->maxSize.x && H >= info->maxSize.y + E)) info->maxSize = {W, H - E};
}

// A maximised child stands where the window system puts it, with its
// border just outside the frame's client area: pushed down into it, it
// would hide the bottom of its horizontal scroll bar below the frame's edge.
// The limits keep only what the user moves within reach.
void ApplyPositionLimits(WindowRecord* record, plat::WindowPos* pos) {
  if (plat::GetShowState(record->hwnd) == plat::kStateMaximized) return;
  const plat::Point outer = FrameOuterSize(plat::GetParent(record->hwnd));
  const int h = plat::CaptionHeight();
  const int E = 2 * h + 2;
  const int W = outer.x, H = outer.y;
  // Keeps at least a caption's height of the child visible at the left. With h = 20 and width 200,
  // x = -190 would leave 10 pixels, so x becomes -180. The next test does the same at the right:
  // in a frame 640 wide, x is at most 620.
  if (pos->x + pos->width < h) pos->x = h - pos->width;
  if (pos->x >= W - h) pos->x = W - h;
  if (pos->y < 0) pos->y = 0;
  // Leaves the caption within reach at the bottom: with H = 480, E = 42 and h = 20, y is at most
  // 418.
  if (pos->y >= H - E - h) pos->y = H - E - h;
}

// Turns a run of scroll messages into one OnBeginScroll, the line or page calls, and one
// OnEndScroll. The record's scrolling flag marks the run as open between messages.
void HandleScroll(WindowRecord* record, int bar, MsgParam wp) {
  const plat::WinId hwnd = record->hwnd;
  WindowTypeTable* t = record->typeTable;
  if (!record->scrolling) {
    // Set before the handler is called, so that a scroll message arriving while it runs does not
    // begin a second run.
    record->scrolling = 1;
    if (t && t->OnBeginScroll) t->OnBeginScroll(record, bar);
    // The handler may have closed the window. The handle was copied beforehand so that this test
    // need not touch a record that may be gone.
    if (GetWindowRecord(hwnd) != record) return;
  }
  // Read again because OnBeginScroll may have changed the record's table.
  t = record->typeTable;
  switch (plat::ScrollCodeOf(wp)) {
    case plat::kScrollLineUp:
      if (t && t->OnScrollLineUp) t->OnScrollLineUp(record, bar);
      break;
    case plat::kScrollLineDown:
      if (t && t->OnScrollLineDown) t->OnScrollLineDown(record, bar);
      break;
    case plat::kScrollPageUp:
      if (t && t->OnScrollPageUp) t->OnScrollPageUp(record, bar);
      break;
    case plat::kScrollPageDown:
      if (t && t->OnScrollPageDown) t->OnScrollPageDown(record, bar);
      break;
    // Dropping the thumb calls no slot; it only sets the bar's position, which the kind can read
    // later, for instance in OnEndScroll.
    case plat::kScrollThumbPosition:
      plat::SetScrollPos(hwnd, bar == ScrollBarHorizontal ? plat::kBarHorizontal : plat::kBarVertical,
                         plat::ScrollPosOf(wp), false);
      break;
    case plat::kScrollEnd:
      // Cleared before the call, since the record may no longer exist once OnEndScroll returns.
      record->scrolling = 0;
      if (t && t->OnEndScroll) t->OnEndScroll(record, bar);
      break;
    default:
      break;  // thumb tracking, top and bottom make no call
  }
}

}  // namespace

// Move messages carry no size state, so the procedures ask for the window's current one here.
// Anything neither maximised nor minimised counts as normal.
int GetPlacementSizeState(WindowHandle hwnd) {
  switch (plat::GetShowState(hwnd)) {
    case plat::kStateMaximized: return WindowSizeMaximised;
    case plat::kStateMinimized: return WindowSizeMinimised;
    default: return WindowSizeNormal;
  }
}

MsgParam FrameWindowProc(plat::WinId hwnd, std::uint32_t msg, MsgParam wp, MsgParam lp) {
  if (msg == plat::kMsgCreate) {
    WindowRecord* record = AttachRecord(hwnd, lp);
    if (SLOT(record, OnCreate)) record->typeTable->OnCreate(record);
    return 0;
  }
  WindowRecord* record = GetWindowRecord(hwnd);
  // Covers messages that come before creation has attached the record and those after destruction
  // has removed the property.
  if (!record) return plat::DefaultProc(hwnd, msg, wp, lp);
  switch (msg) {
    case plat::kMsgDestroy:
      // Once the property is gone, late messages take the default path and reach no slots. The
      // quit message then ends the program's message loop.
      plat::RemoveProperty(hwnd, kWindowRecordProperty);
      plat::PostQuitMessage(0);
      return plat::DefaultProc(hwnd, msg, wp, lp);
    case plat::kMsgMoved: {
      if (SLOT(record, OnMove)) record->typeTable->OnMove(record, GetPlacementSizeState(hwnd));
      return plat::DefaultProc(hwnd, msg, wp, lp);
    }
    case plat::kMsgResized: {
      const plat::WinId top = plat::GetTopWindow(hwnd);
      if (top != plat::kNoWindow && plat::GetShowState(top) == plat::kStateMaximized) {
        // Maximising again makes the child fill the new client area.
        plat::ShowWindow(top, plat::kShowHide);
        plat::ShowWindow(top, plat::kShowMaximized);
      }
      // Hiding and showing the child runs its handlers, which may have taken the frame down, so
      // the record is looked up again before it is used.
      record = GetWindowRecord(hwnd);
      const int state = ResizeState(wp);
      if (record && state >= 0 && SLOT(record, OnResize)) record->typeTable->OnResize(record, state);
      return plat::DefaultProc(hwnd, msg, wp, lp);
    }
    case plat::kMsgSetFocus: {
      const plat::WinId top = plat::GetTopWindow(hwnd);
      // The frame does not keep the keyboard focus: it hands it to the top child, whose procedure
      // handles the keys.
      if (top != plat::kNoWindow) plat::SetFocus(top);
      return 0;
    }
    case plat::kMsgEnable:
      if (SLOT(record, OnEnable)) record->typeTable->OnEnable(record, wp ? 1 : 0);
      return plat::DefaultProc(hwnd, msg, wp, lp);
    case plat::kMsgClose:
      if (SLOT(record, OnFrameClose)) record->typeTable->OnFrameClose(record);
      // The default handling would destroy the window, so it is not called: closing is up to
      // OnFrameClose, and without that slot the frame stays open.
      return 0;
    case plat::kMsgCaptionActivate: {
      const plat::WinId top = plat::GetTopWindow(hwnd);
      // Passes the frame's activation state on to the top child, where ChildWindowProc turns it
      // into OnActivate.
      if (top != plat::kNoWindow) plat::SendMessage(top, plat::kMsgCaptionActivate, wp, lp);
      return plat::DefaultProc(hwnd, msg, wp, lp);
    }
    case plat::kMsgCommand: {
      const int id = static_cast<int>(wp & 0xFFFF);
      // The high byte of the command number is the menu and the low byte the item: 0x0203 calls
      // the slot with 2 and 3.
      if (SLOT(record, OnMenuCommand)) record->typeTable->OnMenuCommand(record, (id >> 8) & 0xFF, id & 0xFF);
      return 0;
    }
    case plat::kMsgMemoryShortage:
      ShowWindowMemoryMessage(record, static_cast<plat::ShortageKind>(wp));
      return 0;
    default:
      return plat::DefaultProc(hwnd, msg, wp, lp);
  }
}

MsgParam ChildWindowProc(plat::WinId hwnd, std::uint32_t msg, MsgParam wp, MsgParam lp) {
  if (msg == plat::kMsgCreate) {
    WindowRecord* record = AttachRecord(hwnd, lp);
    if (!record) return 0;
    // Both flags are reset before OnCreate, so the window starts with no drag or scroll in
    // progress whatever the record held.
    record->mouseCaptured = 0;
    record->scrolling = 0;
    if (SLOT(record, OnCreate)) record->typeTable->OnCreate(record);
    return 0;
  }
  WindowRecord* record = GetWindowRecord(hwnd);
  // Messages before the record exists get the standard behaviour without limits.
  if (!record) return plat::DefaultProc(hwnd, msg, wp, lp);
  switch (msg) {
    case plat::kMsgDestroy:
      plat::RemoveProperty(hwnd, kWindowRecordProperty);
      return plat::DefaultProc(hwnd, msg, wp, lp);
    case plat::kMsgMoved:
      if (SLOT(record, OnMove)) record->typeTable->OnMove(record, GetPlacementSizeState(hwnd));
      return plat::DefaultProc(hwnd, msg, wp, lp);
    case plat::kMsgResized: {
      const int state = ResizeState(wp);
      if (state >= 0 && SLOT(record, OnResize)) record->typeTable->OnResize(record, state);
      // A minimised child gives way to the next one. OnResize may have destroyed the window, hence
      // the check on the handle.
      if (state == WindowSizeMinimised && plat::IsWindow(hwnd)) ActivateNextChild(hwnd);
      return plat::DefaultProc(hwnd, msg, wp, lp);
    }
    case plat::kMsgPaint: {
      if (plat::GetUpdateRect(hwnd).empty()) return plat::DefaultProc(hwnd, msg, wp, lp);
      plat::PaintInfo paint;
      DrawingRecord drawing{};
      // Begin and end run even when OnPaint is empty: they validate the update region, and without
      // them the paint message would keep coming back.
      drawing.dc = plat::BeginPaint(hwnd, &paint);
      if (SLOT(record, OnPaint)) record->typeTable->OnPaint(record, &drawing);
      plat::EndPaint(hwnd, paint);
      return 0;
    }
    case plat::kMsgEraseBackground:
      return 0;
    case plat::kMsgClose:
      if (SLOT(record, OnClose)) record->typeTable->OnClose(record);
      return 0;
    case plat::kMsgMouseActivate: {
      const plat::WinId frame = plat::GetParent(hwnd);
      // A click on a child that is not on top activates it before the default handling answers the
      // message.
      if (plat::GetTopWindow(frame) != hwnd) ActivateChildWindow(record);
      return plat::DefaultProc(hwnd, msg, wp, lp);
    }
    case plat::kMsgMinMaxInfo:
      ApplyMinMaxLimits(record, reinterpret_cast<plat::MinMaxInfo*>(lp));
      return plat::DefaultProc(hwnd, msg, wp, lp);
    case plat::kMsgPosChanging:
      ApplyPositionLimits(record, reinterpret_cast<plat::WindowPos*>(lp));
      return plat::DefaultProc(hwnd, msg, wp, lp);
    case plat::kMsgCaptionActivate:
      if (SLOT(record, OnActivate)) record->typeTable->OnActivate(record, wp ? 1 : 0);
      return plat::DefaultProc(hwnd, msg, wp, lp);
    case plat::kMsgKeyDown: {
      const int key = static_cast<int>(wp);
      // A nonzero result means the kind used the key, which ends the handling; zero lets the
      // shortcuts below and the default see it.
      if (SLOT(record, OnKeyDown) && record->typeTable->OnKeyDown(record, key)) return 0;
      // The key handler may have closed the window, and then the record must not be touched again.
      if (!plat::IsWindow(hwnd)) return 0;
      if (key == plat::kVkF4 && plat::IsKeyDown(plat::kVkControl)) {
        // Ctrl+F4 takes the same route as the close message, and returns at once because the
        // record may be gone afterwards.
        if (SLOT(record, OnClose)) record->typeTable->OnClose(record);
        return 0;
      }
      if (key == plat::kVkF6 && plat::IsKeyDown(plat::kVkControl)) {
        ActivateNextChild(hwnd);
        return 0;
      }
      return plat::DefaultProc(hwnd, msg, wp, lp);
    }
    case plat::kMsgChar:
      if (SLOT(record, OnChar)) record->typeTable->OnChar(record, static_cast<int>(wp));
      return 0;
    case plat::kMsgSysCommand:
      // The system uses the low four bits of the command itself, so they are masked off before
      // comparing: 0xF043 counts as 0xF040.
      if ((wp & 0xFFF0) == plat::kScNextWindow) {
        ActivateNextChild(hwnd);
        return 0;
      }
      return plat::DefaultProc(hwnd, msg, wp, lp);
    case plat::kMsgHScroll:
      HandleScroll(record, ScrollBarHorizontal, wp);
      return 0;
    case plat::kMsgVScroll:
      HandleScroll(record, ScrollBarVertical, wp);
      return 0;
    case plat::kMsgMenuChar:
      // Alt+letter in a child opens the frame's menu with that letter.
      plat::PostMessage(plat::GetTopLevelOf(hwnd), plat::kMsgSysCommand, plat::kScKeyMenu, wp);
      // The menu command above is posted rather than sent, so it is handled only after this answer
      // has closed the child's menu.
      return plat::kMenuCharClose;
    case plat::kMsgMouseMove:
      // Moves reach the kind only between a button press and its release; others are dropped.
      if (record->mouseCaptured && SLOT(record, OnMouseDrag))
        record->typeTable->OnMouseDrag(record, plat::PointX(lp), plat::PointY(lp));
      return 0;
    case plat::kMsgLButtonDown:
      if (SLOT(record, OnMouseDown)) record->typeTable->OnMouseDown(record, plat::PointX(lp), plat::PointY(lp));
      // OnMouseDown may have closed the window; capturing the mouse or writing to the record would
      // then be wrong.
      if (GetWindowRecord(hwnd) != record) return 0;
      // With the capture, moves and the release arrive even when the pointer leaves the window, so
      // the drag is seen to its end.
      plat::SetCapture(hwnd);
      record->mouseCaptured = 1;
      return 0;
    case plat::kMsgLButtonUp:
      if (SLOT(record, OnMouseUp)) record->typeTable->OnMouseUp(record, plat::PointX(lp), plat::PointY(lp));
      if (GetWindowRecord(hwnd) != record) return 0;
      // Another window may have taken the capture meanwhile, so it is released only if still held
      // here; the drag flag is cleared either way.
      if (plat::GetCapture() == hwnd) plat::ReleaseCapture();
      record->mouseCaptured = 0;
      return 0;
    default:
      return plat::DefaultProc(hwnd, msg, wp, lp);
  }
}
