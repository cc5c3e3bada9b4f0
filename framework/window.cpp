// Program entry, window classes, the message loop, window creation and the
// small window operations of the framework.
#include "framework/window.h"

#include <cfenv>

#include "framework/base/cursor_shape.h"
#include "framework/base/files.h"
#include "platform/core/backend.h"
#include "platform/core/menu.h"
#include "platform/sys/sys.h"
#include "resources/framework/icons.h"

namespace {

ApplicationMainRoutine g_mainRoutine = nullptr;
ApplicationInitRoutine g_initRoutine = nullptr;
// The program's memory message, installed once by its entry.
WindowMemoryMessage g_memoryMessage = nullptr;

// Icon resources of the two classes.
constexpr int kFrameIconId = 32512;
constexpr int kChildIconId = 190;

// Any value other than ScrollBarHorizontal counts as the vertical bar.
plat::ScrollBarKind BarOf(int bar) {
  return bar == ScrollBarHorizontal ? plat::kBarHorizontal : plat::kBarVertical;
}

}  // namespace

// Null tells callers that a window carries no record. The cast checks nothing: the print abort
// dialog keeps a PrintRecord under the same property name, so its handle must not be passed here.
WindowRecord* GetWindowRecord(WindowHandle hwnd) {
  return static_cast<WindowRecord*>(plat::GetProperty(hwnd, kWindowRecordProperty));
}

// ---------------------------------------------------------------- start and loop
void SetApplicationInit(ApplicationInitRoutine init) { g_initRoutine = init; }
void SetApplicationMain(ApplicationMainRoutine routine) { g_mainRoutine = routine; }

void RegisterWindowClasses(InstanceHandle) {
  // The hour-glass and the arrow of long operations go to the display.
  SetCursorShapeHook([](int shape) {
    // The backend is looked up at the time of the call, so the hook can be installed before there
    // is one; without a backend, or one without a cursor function, the shape is dropped.
    const plat::Backend* b = plat::GetBackend();
    if (b && b->setCursor) b->setCursor(shape);
  });
  plat::WindowClass frame;
  frame.name = kFrameWindowClass;
  frame.proc = FrameWindowProc;
  frame.style = plat::kClassRedrawOnSize;
  frame.iconId = kFrameIconId;
  frame.icon = FindFrameworkIcon(kFrameIconId);
  frame.eraseWithWorkspaceColour = true;
  plat::RegisterWindowClass(frame);
  plat::WindowClass child;
  child.name = kChildWindowClass;
  child.proc = ChildWindowProc;
  child.style = plat::kClassRedrawOnSize;
  child.iconId = kChildIconId;
  child.icon = FindFrameworkIcon(kChildIconId);
  plat::RegisterWindowClass(child);
}

int WinMain(InstanceHandle instance, InstanceHandle, const char*, int) {
  if (instance) plat::SetProgramName(instance->programName);
  // The classes come first because the windows that the later routines create refer to them by
  // name.
  RegisterWindowClasses(instance);
  // The power-on state of the floating-point unit: every exception masked,
  // rounding to nearest. Extended intermediate precision does not exist here.
  std::fesetenv(FE_DFL_ENV);
  if (g_initRoutine) g_initRoutine();
  // The routine's result goes to the program's entry, so that a program
  // that could not start ends with a status that says so.
  return g_mainRoutine ? g_mainRoutine(instance) : 0;
}

void SetWindowMemoryMessage(WindowMemoryMessage message) { g_memoryMessage = message; }

void ShowWindowMemoryMessage(WindowRecord* frame, plat::ShortageKind what) {
  if (g_memoryMessage) g_memoryMessage(frame, what);
}

// Offers a message to the accelerators, then to the frame's OnFilterMessage, and finally to normal
// translation and dispatch; the first to take it ends its way.
int RunMessageLoop(InstanceHandle instance, WindowRecord* frame) {
  // Each program's resources hold its one accelerator table under id 1. Its
  // shortcuts reach the frame whichever child is active; only an item greyed
  // in the bar shown drops its shortcut.
  constexpr int kProgramAccelerators = 1;
  plat::AccelTable accelerators;
  if (const plat::res::AccelTemplate* t = plat::res::FindAccelerators(instance, kProgramAccelerators))
    accelerators = plat::BuildAccelTable(*t);
  const WindowHandle frameWin = frame ? frame->hwnd : plat::kNoWindow;
  WindowMessage msg;
  for (;;) {
    const int r = plat::NextMessage(&msg);
    if (r == 0) return 0;
    if (r < 0) return -1;
    // The frame's record is freed when the frame is destroyed, so it is
    // looked up again for every message instead of being kept.
    WindowRecord* fr = plat::IsWindow(frameWin) ? GetWindowRecord(frameWin) : nullptr;
    if (fr && plat::TranslateAccelerator(frameWin, &accelerators, msg)) continue;
    // Translating a shortcut can run handlers that destroy the frame, even when the message is not
    // taken, so the record is fetched again before its type table is read.
    fr = plat::IsWindow(frameWin) ? GetWindowRecord(frameWin) : nullptr;
    if (fr && fr->typeTable && fr->typeTable->OnFilterMessage && fr->typeTable->OnFilterMessage(fr, &msg))
      continue;
    plat::TranslateMessage(msg);
    plat::DispatchMessage(msg);
  }
}

// Takes a waiting key press of the child off the queue, provided the child is the frame's top one.
// A result of 1 means that the key is consumed: it will not reach the child's procedure through
// the loop, so the caller has to act on it.
int PeekKeyDown(void*, WindowRecord* frame, WindowRecord* child, int* virtualKey) {
  if (!frame || !child) return 0;
  if (GetTopChildRecord(frame) != child) return 0;
  WindowMessage msg;
  // The same id at both ends of the range lets nothing but key presses through; other messages
  // stay queued.
  if (!plat::PeekMessage(&msg, child->hwnd, plat::kMsgKeyDown, plat::kMsgKeyDown, true)) return 0;
  if (virtualKey) *virtualKey = static_cast<int>(msg.wp);
  return 1;
}

// ---------------------------------------------------------------- creation
WindowRecord* CreateFrameWindow(InstanceHandle, const char* title, int x, int y, int width, int height,
                                void* ownerData, WindowTypeTable* typeTable) {
  auto* record = static_cast<WindowRecord*>(AllocLocalMemory(sizeof(WindowRecord)));
  if (!record) return nullptr;
  record->ownerData = ownerData;
  record->typeTable = typeTable;
  plat::CreateInfo ci;
  ci.className = kFrameWindowClass;
  ci.title = title;
  ci.style = plat::kStyleOverlapped | plat::kStyleClipChildren;
  ci.surface = plat::SurfaceKind::Frame;
  // A zero width or height leaves the position at CreateInfo's defaults too: with x 40, y 30,
  // width 0 and height 200, none of the four values is used.
  if (width != 0 && height != 0) {
    ci.x = x;
    ci.y = y;
    ci.width = width;
    ci.height = height;
  }
  ci.param = record;
  if (plat::CreateWindowFrom(ci) == plat::kNoWindow) {
    // The caller gets null and has no record to release; ownerData is not touched and remains the
    // caller's concern.
    FreeLocalMemory(record);
    return nullptr;
  }
  return record;
}

WindowRecord* CreateChildWindow(InstanceHandle, WindowRecord* frame, const char* title, int x, int y,
                                int width, int height, int horizontalBar, int verticalBar,
                                void* ownerData, WindowTypeTable* typeTable) {
  if (!frame || !plat::IsWindow(frame->hwnd)) return nullptr;
  auto* record = static_cast<WindowRecord*>(AllocLocalMemory(sizeof(WindowRecord)));
  if (!record) return nullptr;
  record->ownerData = ownerData;
  record->typeTable = typeTable;
  plat::CreateInfo ci;
  ci.className = kChildWindowClass;
  ci.title = title;
  ci.style = plat::kStyleChild | plat::kStyleClipSiblings | plat::kStyleOverlapped |
             (horizontalBar ? plat::kStyleHScroll : 0u) | (verticalBar ? plat::kStyleVScroll : 0u);
  ci.parent = frame->hwnd;
  if (width != 0 && height != 0) {
    ci.x = x;
    ci.y = y;
    ci.width = width;
    ci.height = height;
  }
  // This function does not set the record's hwnd. It must be in place by the time the creation
  // returns, because ActivateChildWindow below works from it.
  ci.param = record;
  // The new window is made on top, so the child that was active must be
  // told here: activating the new one only deactivates what lies on top.
  const plat::WinId previous = plat::GetTopWindow(frame->hwnd);
  const plat::WinId hwnd = plat::CreateWindowFrom(ci);
  if (hwnd == plat::kNoWindow) {
    FreeLocalMemory(record);
    return nullptr;
  }
  // Handlers may have run during the creation, so the earlier top window is checked again; one
  // without a record is not a managed child and is not told.
  if (previous != plat::kNoWindow && previous != hwnd && plat::IsWindow(previous) && GetWindowRecord(previous))
    plat::SendMessage(previous, plat::kMsgCaptionActivate, 0);
  // Close keeps its id and gains the shortcut text for child windows, while the task-list item
  // changes both id and text to become the switch to the next child.
  if (plat::MenuHandle sys = plat::GetSystemMenu(hwnd)) {
    plat::ModifyMenuItemById(sys, plat::kScClose, plat::kScClose, "&Close\tCtrl+F4");
    plat::ModifyMenuItemById(sys, plat::kScTaskList, plat::kScNextWindow, "Nex&t\tCtrl+F6");
  }
  ActivateChildWindow(record);
  return record;
}

void DestroyWindowRecord(WindowRecord* record) {
  if (!record) return;
  if (plat::IsWindow(record->hwnd)) {
    // The successor has to be found while this window still has its place in the stacking order,
    // as the search starts from its neighbours. For a frame, which has no parent, the call returns
    // at once.
    ActivateNextChild(record->hwnd);
    plat::DestroyWindow(record->hwnd);
  }
  FreeLocalMemory(record);
}

void ShowAndUpdateWindow(WindowRecord* record) {
  if (!record) return;
  plat::ShowWindow(record->hwnd, plat::kShowNormal);
  plat::UpdateWindow(record->hwnd);
}

// ---------------------------------------------------------------- queries and small operations
WindowRecord* GetTopChildRecord(WindowRecord* frame) {
  if (!frame) return nullptr;
  // Looks at the topmost window alone: if that one carries no record the result is null, even when
  // managed children lie beneath it.
  const plat::WinId top = plat::GetTopWindow(frame->hwnd);
  return top == plat::kNoWindow ? nullptr : GetWindowRecord(top);
}
WindowTypeTable* GetWindowTypeTable(WindowRecord* record) { return record ? record->typeTable : nullptr; }
void* GetWindowOwnerData(WindowRecord* record) { return record ? record->ownerData : nullptr; }
// Stores the limits in the record without resizing the window, even if it is smaller at the
// moment.
void SetWindowMinimumSize(WindowRecord* record, int width, int height) {
  if (!record) return;
  record->minTrackWidth = width;
  record->minTrackHeight = height;
}
// Either pointer may be null when one value is enough. Without a record the outputs are not
// written, so callers should initialise them.
void GetWindowMinimumSize(WindowRecord* record, int* width, int* height) {
  if (!record) return;
  if (width) *width = record->minTrackWidth;
  if (height) *height = record->minTrackHeight;
}
void SetScrollBarRange(WindowRecord* record, int bar, int min, int max) {
  if (record) plat::SetScrollRange(record->hwnd, BarOf(bar), min, max, true);
}
void SetScrollBarPosition(WindowRecord* record, int bar, int position) {
  if (record) plat::SetScrollPos(record->hwnd, BarOf(bar), position, true);
}
int GetScrollBarPosition(WindowRecord* record, int bar) {
  return record ? plat::GetScrollPos(record->hwnd, BarOf(bar)) : 0;
}
void InitScrollBar(WindowRecord*, int) {}
// The zero size is a filler that kPosNoSize makes the platform ignore; ResizeWindow does the same
// with the position.
void MoveWindowTo(WindowRecord* record, int x, int y) {
  if (record) plat::SetWindowPos(record->hwnd, x, y, 0, 0, plat::kPosNoSize);
}
void ResizeWindow(WindowRecord* record, int width, int height) {
  if (record) plat::SetWindowPos(record->hwnd, 0, 0, width, height, plat::kPosNoMove);
}
void SetWindowTitle(WindowRecord* record, const char* text) {
  if (record) plat::SetWindowText(record->hwnd, text);
}
void ShowWindowMaximised(WindowRecord* record) {
  if (record) plat::ShowWindow(record->hwnd, plat::kShowMaximized);
}
void ShowWindowNormal(WindowRecord* record) {
  if (record) plat::ShowWindow(record->hwnd, plat::kShowNormal);
}
// Converts in place, so the client coordinates are lost to the caller.
void ClientPointToScreen(WindowRecord* record, WindowPoint* point) {
  if (record && point) *point = plat::ClientToScreen(record->hwnd, *point);
}
void EnableWindowInput(WindowRecord* record, int enabled) {
  if (record) plat::EnableWindow(record->hwnd, enabled != 0);
}
void InvalidateWindowArea(WindowRecord* record, int left, int top, int right, int bottom) {
  if (!record) return;
  const WindowRect r{left, top, right, bottom};
  plat::InvalidateRect(record->hwnd, &r, false);
}

// Moves the active state to this child: the present top child loses its active caption, then this
// one gains it, is shown, raised and given the focus. The old one must be told before the raise,
// since afterwards the top window would be this one.
void ActivateChildWindow(WindowRecord* record) {
  if (!record) return;
  const plat::WinId hwnd = record->hwnd;
  const plat::WinId parent = plat::GetParent(hwnd);
  const plat::WinId top = plat::GetTopWindow(parent);
  // If the window is on top already, it gets 0 here and, in an active frame, 1 just after, so it
  // still ends up active.
  if (top != plat::kNoWindow && GetWindowRecord(top)) plat::SendMessage(top, plat::kMsgCaptionActivate, 0);
  // The caption is lit only when the top-level window around the child is the active one; in a
  // background program the child is raised without it.
  if (parent != plat::kNoWindow && plat::GetActiveWindow() == plat::GetTopLevelOf(parent))
    plat::SendMessage(hwnd, plat::kMsgCaptionActivate, 1);
  plat::ShowWindow(hwnd, plat::kShowShow);
  plat::BringToTop(hwnd);
  plat::SetFocus(hwnd);
}

// Chooses the child that takes over from hwnd. The nearest window below is preferred; with no
// window below, nothing is activated.
void ActivateNextChild(WindowHandle hwnd) {
  if (plat::GetParent(hwnd) == plat::kNoWindow) return;
  const plat::WinId below = plat::GetWindowBelow(hwnd);
  if (below == plat::kNoWindow) return;
  if (below != hwnd && GetWindowRecord(below)) {
    ActivateChildWindow(GetWindowRecord(below));
    return;
  }
  // Reached when the window below has no record. The climb starts just above that window and
  // passes over hwnd itself: in a stack of a managed child, hwnd and a window without a record, it
  // meets hwnd first, skips it and activates the child on top.
  for (plat::WinId w = plat::GetWindowAbove(below); w != plat::kNoWindow; w = plat::GetWindowAbove(w)) {
    if (w == hwnd) continue;
    if (WindowRecord* r = GetWindowRecord(w)) {
      ActivateChildWindow(r);
      return;
    }
  }
}

void GetWindowBounds(WindowRecord* reference, WindowRecord* record, WindowRect* rect) {
  if (!record || !rect) return;
  WindowRect r = plat::GetWindowScreenRect(record->hwnd);
  // A child is measured in the client coordinates of the reference; a top-level window, or a call
  // without a reference, keeps screen coordinates.
  if (plat::GetParent(record->hwnd) != plat::kNoWindow && reference) {
    // Only the corner is converted and the size is added back. A child at screen 150, 120, sized
    // 300 by 200, with the reference's client origin at 100, 80, gives left 50, top 40, right 350,
    // bottom 240.
    const WindowPoint tl = plat::ScreenToClient(reference->hwnd, {r.left, r.top});
    r = {tl.x, tl.y, tl.x + r.width(), tl.y + r.height()};
  }
  *rect = r;
}
void GetClientBounds(WindowRecord* record, WindowRect* rect) {
  if (record && rect) *rect = plat::GetClientRect(record->hwnd);
}
void GetWindowScreenRect(WindowRecord* record, WindowRect* rect) {
  if (record && rect) *rect = plat::GetWindowScreenRect(record->hwnd);
}
int GetMinimumWindowHeight() { return plat::MinimumWindowHeight(); }

// Turns a navigation key into a complete scroll: begin, one step, end. The result is 1 for the
// eight keys listed, even if the table has no handler for the step, and 0 for other keys or a
// window without a type table.
int HandleScrollKey(WindowRecord* record, int virtualKey) {
  if (!record || !record->typeTable) return 0;
  WindowTypeTable* t = record->typeTable;
  void (*slot)(WindowRecord*, int) = nullptr;
  int bar = ScrollBarVertical;
  switch (virtualKey) {
    case plat::kVkPageUp: slot = t->OnScrollPageUp; break;
    case plat::kVkPageDown: slot = t->OnScrollPageDown; break;
    case plat::kVkEnd: slot = t->OnScrollToEnd; break;
    case plat::kVkHome: slot = t->OnScrollToStart; break;
    // Left and Right share the line handlers with Up and Down, and the bar tells them apart: Right
    // calls OnScrollLineDown with bar 1, Down calls it with bar 0.
    case plat::kVkLeft: slot = t->OnScrollLineUp; bar = ScrollBarHorizontal; break;
    case plat::kVkUp: slot = t->OnScrollLineUp; break;
    case plat::kVkRight: slot = t->OnScrollLineDown; bar = ScrollBarHorizontal; break;
    case plat::kVkDown: slot = t->OnScrollLineDown; break;
    default: return 0;
  }
  if (t->OnBeginScroll) t->OnBeginScroll(record, bar);
  if (slot) slot(record, bar);
  if (t->OnEndScroll) t->OnEndScroll(record, bar);
  return 1;
}

// Clears the client area at once if an erase hook is installed, and in either case marks the whole
// area for repainting, which is what the null rectangle stands for.
void EraseWindowClient(WindowRecord* record) {
  if (!record) return;
  const auto& hooks = plat::GetDrawingHooks();
  if (hooks.eraseClient) {
    plat::DrawContext dc = plat::GetWindowDrawContext(record->hwnd);
    hooks.eraseClient(record->hwnd, dc);
    // The context is borrowed for the erase and must go back before the function ends.
    plat::ReleaseWindowDrawContext(record->hwnd, dc);
  }
  plat::InvalidateRect(record->hwnd, nullptr, false);
}

std::uint32_t GetMillisecondTicks() { return plat::TickCount(); }
std::uint32_t GetDoubleClickInterval() { return plat::kDoubleClickMs; }
int GetPlatformKind() { return kPlatformNt; }
