// The framework's window manager, program entry and message loop. Every
// window the programs manage is reached through its WindowRecord; what a
// window does comes from the WindowTypeTable its creator filled.
#pragma once

#include <cstdint>

#include "framework/drawing_record.h"
#include "platform/core/core.h"
#include "platform/res/res.h"

// The program's instance: its resources.
using InstanceHandle = const plat::res::ResourceSet*;
using WindowHandle = plat::WinId;
using WindowMessage = plat::Message;
using WindowRect = plat::Rect;
using WindowPoint = plat::Point;

struct WindowTypeTable;

struct WindowRecord {
  WindowHandle hwnd;
  void* ownerData;
  std::int32_t mouseCaptured;
  std::int32_t scrolling;
  std::int32_t minTrackWidth;
  std::int32_t minTrackHeight;
  WindowTypeTable* typeTable;
};

// The 25 handler slots of a window kind, in this order.
struct WindowTypeTable {
  void (*OnCreate)(WindowRecord* record);
  void (*OnMenuCommand)(WindowRecord* record, int menuNumber, int itemNumber);
  void (*OnMouseDown)(WindowRecord* record, int x, int y);
  void (*OnMouseDrag)(WindowRecord* record, int x, int y);
  void (*OnMouseUp)(WindowRecord* record, int x, int y);
  void (*OnBeginScroll)(WindowRecord* record, int bar);
  void (*OnScrollLineUp)(WindowRecord* record, int bar);
  void (*OnScrollPageUp)(WindowRecord* record, int bar);
  void (*OnScrollToStart)(WindowRecord* record, int bar);
  void (*OnScrollToEnd)(WindowRecord* record, int bar);
  void (*OnScrollPageDown)(WindowRecord* record, int bar);
  void (*OnScrollLineDown)(WindowRecord* record, int bar);
  void (*OnEndScroll)(WindowRecord* record, int bar);
  void (*OnMove)(WindowRecord* record, int sizeState);
  void (*OnResize)(WindowRecord* record, int sizeState);
  void (*OnClose)(WindowRecord* record);
  void (*OnActivate)(WindowRecord* record, int active);
  void (*OnPaint)(WindowRecord* record, DrawingRecord* drawing);
  void (*OnEnable)(WindowRecord* record, int enabled);
  void (*OnDialogInit)(WindowRecord* record);
  void (*OnDialogCommand)(WindowRecord* record, int controlId);
  int (*OnKeyDown)(WindowRecord* record, int virtualKey);
  void (*OnChar)(WindowRecord* record, int character);
  int (*OnFilterMessage)(WindowRecord* frame, WindowMessage* message);
  void (*OnFrameClose)(WindowRecord* frame);
};
static_assert(sizeof(WindowTypeTable) == 25 * sizeof(void (*)()), "25 slots, no padding");

enum ScrollBarId : int { ScrollBarVertical = 0, ScrollBarHorizontal = 1 };
enum WindowSizeState : int { WindowSizeNormal = 0, WindowSizeMaximised = 1, WindowSizeMinimised = 2 };

// MenuCommandId = menu number x 256 + 1-based item.
inline constexpr int MenuCommandId(int menuNumber, int itemNumber) { return menuNumber * 256 + itemNumber; }

using ApplicationMainRoutine = int (*)(InstanceHandle instance);
using ApplicationInitRoutine = void (*)();

// Name of the property that holds a window's record.
inline constexpr const char* kWindowRecordProperty = "USER_DATA";

// ---------------------------------------------------------------- start and loop
// The program's entry does what this does: registers the classes, resets the
// floating-point environment, runs the application init, then the main
// routine once; returns the main routine's result (0, or -1 when the
// program could not start: no memory for its document or frame), or 0
// without one.
int WinMain(InstanceHandle instance, InstanceHandle previous, const char* commandLine, int showCommand);
// The application module's init (run by WinMain before the main routine).
void SetApplicationInit(ApplicationInitRoutine init);
void SetApplicationMain(ApplicationMainRoutine routine);
void RegisterWindowClasses(InstanceHandle instance);
// Returns 0 when the quit message arrives, -1 when no further input can come.
int RunMessageLoop(InstanceHandle instance, WindowRecord* frame);

// How the program tells the user that something could not be shown for
// lack of memory (a menu, a dialog, a window the window system makes, or a
// window's new size): its own memory message over its frame, which the
// frame's procedure shows when the window system reports the shortage.
// Null, the default, says nothing.
using WindowMemoryMessage = void (*)(WindowRecord* frame, plat::ShortageKind what);
void SetWindowMemoryMessage(WindowMemoryMessage message);
void ShowWindowMemoryMessage(WindowRecord* frame, plat::ShortageKind what);
int PeekKeyDown(void* ignored, WindowRecord* frame, WindowRecord* child, int* virtualKey);

// ---------------------------------------------------------------- windows
WindowRecord* CreateFrameWindow(InstanceHandle instance, const char* title, int x, int y, int width,
                                int height, void* ownerData, WindowTypeTable* typeTable);
WindowRecord* CreateChildWindow(InstanceHandle instance, WindowRecord* frame, const char* title, int x,
                                int y, int width, int height, int horizontalBar, int verticalBar,
                                void* ownerData, WindowTypeTable* typeTable);
void DestroyWindowRecord(WindowRecord* record);
void ShowAndUpdateWindow(WindowRecord* record);
// The record attached to a window, or null.
WindowRecord* GetWindowRecord(WindowHandle hwnd);

WindowRecord* GetTopChildRecord(WindowRecord* frame);
WindowTypeTable* GetWindowTypeTable(WindowRecord* record);
void* GetWindowOwnerData(WindowRecord* record);
void SetWindowMinimumSize(WindowRecord* record, int width, int height);
void GetWindowMinimumSize(WindowRecord* record, int* width, int* height);
void SetScrollBarRange(WindowRecord* record, int bar, int min, int max);
void SetScrollBarPosition(WindowRecord* record, int bar, int position);
int GetScrollBarPosition(WindowRecord* record, int bar);
void InitScrollBar(WindowRecord* record, int bar);
void MoveWindowTo(WindowRecord* record, int x, int y);
void ResizeWindow(WindowRecord* record, int width, int height);
void SetWindowTitle(WindowRecord* record, const char* text);
void ShowWindowMaximised(WindowRecord* record);
void ShowWindowNormal(WindowRecord* record);
void ClientPointToScreen(WindowRecord* record, WindowPoint* point);
void EnableWindowInput(WindowRecord* record, int enabled);
void InvalidateWindowArea(WindowRecord* record, int left, int top, int right, int bottom);
void ActivateChildWindow(WindowRecord* record);
void ActivateNextChild(WindowHandle hwnd);
void GetWindowBounds(WindowRecord* reference, WindowRecord* record, WindowRect* rect);
void GetClientBounds(WindowRecord* record, WindowRect* rect);
void GetWindowScreenRect(WindowRecord* record, WindowRect* rect);
int GetMinimumWindowHeight();
// The WindowSizeState of the window's current placement (normal, maximised, minimised).
int GetPlacementSizeState(WindowHandle hwnd);
int HandleScrollKey(WindowRecord* record, int virtualKey);
void EraseWindowClient(WindowRecord* record);
std::uint32_t GetMillisecondTicks();
std::uint32_t GetDoubleClickInterval();
// The kind of window system the program runs on. The platform layer
// behaves as the NT family does, so that is the kind it reports.
enum PlatformKind : int { kPlatformOther = 0, kPlatformWin32s = 1, kPlatformWindows9x = 2, kPlatformNt = 3 };
int GetPlatformKind();

// Modeless dialogs route keyboard navigation through this (the dialog
// manager provides it; 0 until a dialog took the message).
int RouteDialogMessage(WindowRecord* dialog, WindowMessage* message);

// The window procedures (exposed for tests and for the dialog manager).
plat::MsgParam FrameWindowProc(plat::WinId hwnd, std::uint32_t msg, plat::MsgParam wp, plat::MsgParam lp);
plat::MsgParam ChildWindowProc(plat::WinId hwnd, std::uint32_t msg, plat::MsgParam wp, plat::MsgParam lp);

inline constexpr const char* kFrameWindowClass = "Frame Window";
inline constexpr const char* kChildWindowClass = "Child Window";
