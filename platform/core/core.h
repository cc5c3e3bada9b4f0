// The message-based window system of the platform layer.
//
// Windows are identified by WinId numbers that are never reused, so a stale
// id simply stops working instead of reaching another window. Every window has
// a procedure that receives messages; what it does not handle it passes to
// DefaultProc, which implements the standard behaviour (non-client parts of
// child windows, caption dragging, sizing, system commands, scroll bars, menu
// tracking). One thread, one queue: posted messages and raw input wait in the
// queue, paint messages are made lazily when nothing else is waiting.
//
// Dispatch is re-entrant: a procedure may run a nested loop, and a window may
// be destroyed while one of its messages is being dispatched.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/geometry.h"

namespace plat {

using WinId = std::uint32_t;
inline constexpr WinId kNoWindow = 0;
using MsgParam = std::intptr_t;

Rect UnionRect(const Rect& a, const Rect& b);      // an empty operand is ignored
Rect IntersectRect(const Rect& a, const Rect& b);  // empty when they do not meet
Rect OffsetRect(const Rect& r, std::int32_t dx, std::int32_t dy);

// ---------------------------------------------------------------- messages
enum : std::uint32_t {
  kMsgNull = 0,
  kMsgCreate,           // lp: const CreateInfo*; return -1 to refuse creation
  kMsgDestroy,          // the window is being destroyed (children follow)
  kMsgMoved,            // lp: PackPoint(client origin in parent client / screen)
  kMsgResized,          // wp: SizeKind; lp: PackSize(client width, height)
  kMsgSetFocus,         // wp: window that lost the focus
  kMsgKillFocus,        // wp: window that receives the focus
  kMsgEnable,           // wp: 1 enabled, 0 disabled
  kMsgClose,            // close request
  kMsgCaptionActivate,  // wp: 1 draw the caption active, 0 inactive
  kMsgActivate,         // top-level windows: wp 1 activated, 0 deactivated
  kMsgMouseActivate,    // wp: top-level window; lp: hit code. Returns a MouseActivateResult
  kMsgMinMaxInfo,       // lp: MinMaxInfo*, the handler may change it
  kMsgPosChanging,      // lp: WindowPos*, the handler may change it
  kMsgPaint,            // lazily made while the update area is not empty
  kMsgEraseBackground,  // wp: DrawContext; return non-zero when erased
  kMsgKeyDown,          // wp: virtual key; lp: repeat count
  kMsgKeyUp,            // wp: virtual key
  kMsgChar,             // wp: character (byte of the text, or a control code)
  kMsgSysKeyDown,       // keys while Alt is held, and F10
  kMsgSysKeyUp,
  kMsgSysChar,          // wp: character typed with Alt
  kMsgSysCommand,       // wp: SysCommand code; lp: character for kScKeyMenu
  kMsgMenuChar,         // wp: character; lp: menu. Returns a MenuCharResult
  kMsgHScroll,          // wp: PackScroll(code, position)
  kMsgVScroll,
  kMsgMouseMove,        // lp: PackPoint(client x, y); wp: button state
  kMsgLButtonDown,
  kMsgLButtonUp,
  kMsgNcHitTest,        // lp: PackPoint(screen); returns a HitCode
  kMsgNcLButtonDown,    // wp: HitCode; lp: PackPoint(screen)
  kMsgNcMouseMove,
  kMsgCommand,          // wp: low 16 bits command id, bits 16-31 notification; lp: control window
  kMsgDialogInit,       // wp: window to focus; lp: creation parameter
  kMsgQuit,             // wp: exit code
  kMsgInitMenu,         // wp: menu handle (as a number) about to be shown
  kMsgShowWindow,       // wp: 1 shown, 0 hidden
  kMsgTimerTick,        // internal to the platform's own tracking loops
  kMsgMemoryShortage,   // wp: ShortageKind; something could not be shown for lack of memory
  kMsgUser = 0x400,     // first number free for the users of the layer
};

struct Message {
  WinId win = kNoWindow;
  std::uint32_t id = kMsgNull;
  MsgParam wp = 0;
  MsgParam lp = 0;
  std::uint32_t time = 0;
  Point pt;  // mouse position in screen coordinates when the message was made
};

inline MsgParam PackPoint(std::int32_t x, std::int32_t y) {
  return static_cast<MsgParam>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(y)) << 16) |
                               static_cast<std::uint16_t>(x));
}
// Coordinates travel as signed 16-bit values, as mouse messages always did.
inline std::int32_t PointX(MsgParam p) { return static_cast<std::int16_t>(p & 0xFFFF); }
inline std::int32_t PointY(MsgParam p) { return static_cast<std::int16_t>((p >> 16) & 0xFFFF); }
inline MsgParam PackSize(std::int32_t w, std::int32_t h) { return PackPoint(w, h); }

enum SizeKind : std::int32_t { kSizeRestored = 0, kSizeMinimized = 1, kSizeMaximized = 2 };

enum ScrollCode : std::int32_t {
  kScrollLineUp = 0, kScrollLineDown = 1, kScrollPageUp = 2, kScrollPageDown = 3,
  kScrollThumbPosition = 4, kScrollThumbTrack = 5, kScrollTop = 6, kScrollBottom = 7,
  kScrollEnd = 8,
};
inline MsgParam PackScroll(std::int32_t code, std::int32_t pos) {
  return static_cast<MsgParam>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(pos)) << 16) |
                               static_cast<std::uint16_t>(code));
}
inline std::int32_t ScrollCodeOf(MsgParam wp) { return static_cast<std::int32_t>(wp & 0xFFFF); }
inline std::int32_t ScrollPosOf(MsgParam wp) { return static_cast<std::int16_t>((wp >> 16) & 0xFFFF); }

enum SysCommand : std::int32_t {
  kScSize = 0xF000, kScMove = 0xF010, kScMinimize = 0xF020, kScMaximize = 0xF030,
  kScNextWindow = 0xF040, kScClose = 0xF060, kScKeyMenu = 0xF100, kScRestore = 0xF120,
  kScTaskList = 0xF130,
};

enum HitCode : std::int32_t {
  kHitNowhere = 0, kHitClient = 1, kHitCaption = 2, kHitSysMenu = 3, kHitMenuBar = 5,
  kHitHScroll = 6, kHitVScroll = 7, kHitMinButton = 8, kHitMaxButton = 9, kHitLeft = 10,
  kHitRight = 11, kHitTop = 12, kHitTopLeft = 13, kHitTopRight = 14, kHitBottom = 15,
  kHitBottomLeft = 16, kHitBottomRight = 17, kHitBorder = 18, kHitCloseButton = 20,
};

enum MouseActivateResult : std::int32_t { kMaActivate = 1, kMaActivateAndEat = 2, kMaNoActivate = 3 };
// MenuChar answers: ignore (beep), close the menu, or execute item LOWORD.
enum MenuCharResult : std::int32_t { kMenuCharIgnore = 0, kMenuCharClose = 1 };

// Virtual keys, the numbers the programs compare against.
enum VirtualKey : std::int32_t {
  kVkBreak = 3, kVkBack = 8, kVkTab = 9, kVkReturn = 13, kVkShift = 16, kVkControl = 17,
  kVkAlt = 18, kVkPause = 19, kVkEscape = 27, kVkSpace = 32, kVkPageUp = 33,
  kVkPageDown = 34, kVkEnd = 35, kVkHome = 36, kVkLeft = 37, kVkUp = 38, kVkRight = 39,
  kVkDown = 40, kVkInsert = 45, kVkDelete = 46, kVkF1 = 112, kVkF4 = 115, kVkF6 = 117,
  kVkF10 = 121,
};
enum KeyMods : std::uint32_t { kModShift = 1, kModCtrl = 2, kModAlt = 4 };

struct MinMaxInfo {
  Point maxSize;       // size of a maximised window
  Point maxPosition;   // its position (parent client coordinates for children)
  Point minTrackSize;  // smallest size reachable by sizing
  Point maxTrackSize;  // largest size reachable by sizing
};

enum WindowPosFlags : std::uint32_t {
  kPosNoMove = 1, kPosNoSize = 2, kPosNoZOrder = 4, kPosNoActivate = 8, kPosShow = 16,
  kPosHide = 32, kPosNoRedraw = 64,
};
struct WindowPos {
  WinId win = kNoWindow;
  std::int32_t x = 0, y = 0, width = 0, height = 0;  // window rectangle, parent client coordinates
  std::uint32_t flags = 0;
};

// ---------------------------------------------------------------- classes and creation
using WindowProc = MsgParam (*)(WinId, std::uint32_t, MsgParam, MsgParam);
namespace res {
struct IconTemplate;
}

enum ClassStyle : std::uint32_t { kClassRedrawOnSize = 1 };
struct WindowClass {
  std::string name;
  WindowProc proc = nullptr;
  std::uint32_t style = 0;
  int iconId = 0;
  const res::IconTemplate* icon = nullptr;  // its image (the caption's system-menu box, the desktop)
  bool eraseWithWorkspaceColour = false;  // background of the frame's client area
};
int RegisterWindowClass(const WindowClass& cls);  // 0, or 1 when the name is taken
const WindowClass* FindWindowClass(const char* name);

enum WindowStyle : std::uint32_t {
  kStyleChild = 1u << 0,
  kStyleCaption = 1u << 1,
  kStyleSysMenu = 1u << 2,
  kStyleSizeBorder = 1u << 3,
  kStyleMinBox = 1u << 4,
  kStyleMaxBox = 1u << 5,
  kStyleHScroll = 1u << 6,
  kStyleVScroll = 1u << 7,
  kStyleClipChildren = 1u << 8,
  kStyleClipSiblings = 1u << 9,
  kStyleVisible = 1u << 10,
  kStyleDisabled = 1u << 11,
  kStyleBorder = 1u << 12,     // thin border (controls, dialogs)
  kStyleTabStop = 1u << 13,
  kStyleGroup = 1u << 14,
  kStyleOverlapped = kStyleCaption | kStyleSysMenu | kStyleSizeBorder | kStyleMinBox | kStyleMaxBox,
};

// What a top-level window is, so that a back-end can treat each kind as it should.
enum class SurfaceKind : std::int32_t { Frame = 0, Dialog = 1, MessageBox = 2, PopupMenu = 3 };

inline constexpr std::int32_t kUseDefault = INT32_MIN;

struct CreateInfo {
  const char* className = nullptr;
  const char* title = "";
  std::uint32_t style = 0;
  std::int32_t x = kUseDefault, y = kUseDefault, width = kUseDefault, height = kUseDefault;
  WinId parent = kNoWindow;  // for kStyleChild windows
  WinId owner = kNoWindow;   // for top-level windows (dialogs owned by the frame)
  SurfaceKind surface = SurfaceKind::Frame;
  void* param = nullptr;     // passed to kMsgCreate through this record
  std::int32_t controlId = 0;
  WindowProc procOverride = nullptr;  // dialogs and controls install their own procedure
};

// Creates the window (hidden unless kStyleVisible) and sends kMsgCreate.
// Returns kNoWindow when the class is unknown or the creation was refused.
WinId CreateWindowFrom(const CreateInfo& info);
// Destroys the window and its children and owned windows. Safe while a
// message of the window is being dispatched. Returns false for a dead id.
bool DestroyWindow(WinId win);
bool IsWindow(WinId win);

// ---------------------------------------------------------------- messages and loop
MsgParam SendMessage(WinId win, std::uint32_t id, MsgParam wp = 0, MsgParam lp = 0);
bool PostMessage(WinId win, std::uint32_t id, MsgParam wp = 0, MsgParam lp = 0);
void PostQuitMessage(int exitCode);
// Waits for the next message of any window (filter kNoWindow) or of `filter`
// and its descendants. Returns 1 for a message, 0 for the quit message, and
// -1 when the back-end says that no further input will ever come (headless
// runs whose script is done): loops must then end.
int NextMessage(Message* msg, WinId filter = kNoWindow);
// Looks without waiting. With remove the message is taken from the queue.
// minId..maxId (0, 0 = all) restricts the message numbers.
bool PeekMessage(Message* msg, WinId filter, std::uint32_t minId, std::uint32_t maxId, bool remove);
// Key-down messages become character messages as well (posted after them).
bool TranslateMessage(const Message& msg);
MsgParam DispatchMessage(const Message& msg);
// Everything waiting, including paints, is dispatched; returns when the queue is empty.
void PumpMessages();
// The standard behaviour of every message a procedure does not handle itself.
MsgParam DefaultProc(WinId win, std::uint32_t id, MsgParam wp, MsgParam lp);

// ---------------------------------------------------------------- memory shortage
// What could not be shown for lack of memory.
enum class ShortageKind : std::int32_t { Menu = 1, Dialog = 2, Window = 3 };
// Something the user asked to see (a menu, a dialog, a window, or a window's
// new size) cannot be made or drawn for lack of memory, and is not shown:
// the memory reserve is let go, so that the message about it can be drawn,
// and kMsgMemoryShortage (wp: the kind) is posted to the top-level window
// at the root of `near`'s owners (the program's frame), whose procedure
// tells the user; where `near` is none, to the program's frame, its first
// top-level window that nothing owns and that is no dialog, box or menu.
// Reports made before that message is taken from the queue are one.
// Without a frame to tell, the program's name and a line saying what could
// not be shown go to standard error.
// A shortage reported while the frame's procedure is telling of one is
// part of it (a memory message that cannot be shown whole is not told
// again).
void ReportMemoryShortage(WinId near, ShortageKind kind);
// The shortage told at once, through the frame's procedure, where a modal
// message may be shown (a message box that could not be made stands in for
// it), so that the memory of the reserve, let go, is there for it before
// anything else takes it. A report still waiting in the queue is told with
// it. False, with nothing told, when no window can tell it: there is no
// frame, or the frame's procedure is telling of a shortage now (its own
// memory message could not be made).
bool TellMemoryShortage(WinId near, ShortageKind kind);
// False while the images of the window or of a window it lies in could not
// follow their last change of size (a dialog is then not shown blank).
bool IsDrawable(WinId win);

// ---------------------------------------------------------------- tree and z-order
WinId GetParent(WinId win);      // kNoWindow for top-level windows
WinId GetOwner(WinId win);
WinId GetTopWindow(WinId parent);   // topmost child; parent kNoWindow: topmost top-level
WinId GetWindowBelow(WinId win);    // next sibling below in z-order
WinId GetWindowAbove(WinId win);
std::vector<WinId> GetChildren(WinId parent);  // top first; kNoWindow: top-level windows
bool BringToTop(WinId win);
bool IsChildOf(WinId child, WinId ancestor);   // any depth
WinId GetTopLevelOf(WinId win);
std::uint32_t GetStyle(WinId win);
std::int32_t GetControlId(WinId win);
WinId FindChildById(WinId parent, std::int32_t id);
const char* GetClassName(WinId win);
SurfaceKind GetSurfaceKind(WinId win);
void SetWindowProc(WinId win, WindowProc proc);

// ---------------------------------------------------------------- geometry
// Window rectangle in parent client coordinates (screen for top-level windows).
Rect GetWindowRect(WinId win);
Rect GetWindowScreenRect(WinId win);
Rect GetClientRect(WinId win);  // left and top 0
Point ClientToScreen(WinId win, Point p);
Point ScreenToClient(WinId win, Point p);
// Moves and sizes the window through kMsgPosChanging, then sends kMsgMoved /
// kMsgResized for what changed. Coordinates as GetWindowRect.
bool SetWindowPos(WinId win, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                  std::uint32_t flags);
bool SetWindowText(WinId win, const char* text);
std::string GetWindowText(WinId win);
// The smallest height of a window with a caption, and the caption height.
std::int32_t MinimumWindowHeight();
std::int32_t CaptionHeight();
std::int32_t ScrollBarSize();
std::int32_t BorderSize();
// The fixed border of a dialog or message box.
std::int32_t DialogBorderSize();
std::int32_t MenuBarHeight();

// ---------------------------------------------------------------- show states
enum ShowCommand : std::int32_t {
  kShowHide = 0, kShowNormal = 1, kShowMinimized = 2, kShowMaximized = 3,
  kShowNoActivate = 4, kShowShow = 5, kShowRestore = 9,
};
enum ShowState : std::int32_t { kStateNormal = 0, kStateMinimized = 1, kStateMaximized = 2 };
bool ShowWindow(WinId win, ShowCommand cmd);  // returns whether it was visible before
bool IsVisible(WinId win);                    // its own flag and every ancestor's
ShowState GetShowState(WinId win);

// ---------------------------------------------------------------- activation, focus, capture, input
WinId GetActiveWindow();
WinId SetActiveWindow(WinId topLevel);  // returns the previous one
WinId GetFocus();
WinId SetFocus(WinId win);             // returns the previous one; kNoWindow removes the focus
WinId GetCapture();
WinId SetCapture(WinId win);
void ReleaseCapture();
bool EnableWindow(WinId win, bool enable);  // returns whether it was disabled before
bool IsEnabled(WinId win);                  // its own flag
bool IsCaptionActive(WinId win);            // how the caption is drawn now
bool IsKeyDown(std::int32_t vk);            // keyboard state as input was processed
std::uint32_t CurrentKeyMods();

// ---------------------------------------------------------------- properties
bool SetProperty(WinId win, const char* name, void* value);
void* GetProperty(WinId win, const char* name);
void* RemoveProperty(WinId win, const char* name);

// ---------------------------------------------------------------- painting
// An opaque drawing context; what it draws on belongs to the drawing layer.
using DrawContext = void*;
struct PaintInfo {
  DrawContext dc = nullptr;
  Rect area;  // client coordinates
  bool erase = false;
};
// erase asks for kMsgEraseBackground before the next paint.
void InvalidateRect(WinId win, const Rect* area, bool erase);
Rect GetUpdateRect(WinId win);  // empty when nothing waits
// Takes the update area (validating it) and a drawing context on the window.
DrawContext BeginPaint(WinId win, PaintInfo* info);
void EndPaint(WinId win, const PaintInfo& info);
// Paints the window at once when its update area is not empty.
void UpdateWindow(WinId win);
// A drawing context outside painting (rubber bands, progress drawing).
DrawContext GetWindowDrawContext(WinId win);
void ReleaseWindowDrawContext(WinId win, DrawContext dc);

// The drawing layer installs these; without them contexts are null and
// nothing is drawn, while the paint protocol still runs completely.
struct DrawingHooks {
  DrawContext (*acquire)(WinId win, const Rect& clientClip, bool forPaint) = nullptr;
  void (*release)(WinId win, DrawContext dc, bool forPaint) = nullptr;
  // The client area of the window changed size (its backing image follows).
  // False when the image could not be made: a window being created is then
  // not made, and one that exists stays undrawn until a size it can have.
  bool (*clientResized)(WinId win, std::int32_t width, std::int32_t height) = nullptr;
  void (*windowDestroyed)(WinId win) = nullptr;
  // Non-client parts or composition of a top-level window need redrawing.
  void (*nonClientChanged)(WinId topLevel) = nullptr;
  // Fills the client area with the window's background colour.
  void (*eraseClient)(WinId win, DrawContext dc) = nullptr;
  // Width in pixels of menu and caption text (without '&' markers).
  std::int32_t (*textWidth)(const char* text, std::size_t length) = nullptr;
};
void SetDrawingHooks(const DrawingHooks& hooks);
const DrawingHooks& GetDrawingHooks();
std::int32_t MeasureText(const char* text, std::size_t length);

// ---------------------------------------------------------------- scroll bars
enum ScrollBarKind : std::int32_t { kBarVertical = 0, kBarHorizontal = 1 };
bool SetScrollRange(WinId win, ScrollBarKind bar, std::int32_t min, std::int32_t max, bool redraw);
void GetScrollRange(WinId win, ScrollBarKind bar, std::int32_t* min, std::int32_t* max);
// Keeps the position within the range; returns the previous position.
std::int32_t SetScrollPos(WinId win, ScrollBarKind bar, std::int32_t pos, bool redraw);
std::int32_t GetScrollPos(WinId win, ScrollBarKind bar);
// Auto-repeat of a held scroll-bar button: first repeat after this delay,
// then one step per interval (milliseconds of the platform clock).
inline constexpr std::uint32_t kScrollRepeatDelayMs = 400;
inline constexpr std::uint32_t kScrollRepeatIntervalMs = 50;

// Non-client layout of a window, in window coordinates (0,0 = window's top left).
enum class NcPart {
  Caption, SysMenuBox, MinBox, MaxBox, CloseBox, MenuBar, Client,
  VScroll, VScrollUp, VScrollDown, VScrollThumb, HScroll, HScrollLeft, HScrollRight, HScrollThumb,
};
Rect GetNcPartRect(WinId win, NcPart part);  // empty when the window has no such part
// Whether a caption box brings the window back to its normal size: the
// minimise box of a minimised window and the maximise box of a maximised one.
bool CaptionBoxRestores(WinId win, NcPart box);
HitCode HitTestWindow(WinId win, Point screen);

// ---------------------------------------------------------------- quit helper
bool QuitPosted();

}  // namespace plat
