// Shared state of the window system's implementation files. Not for users
// of the layer: everything here may change.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/backend.h"
#include "platform/core/core.h"
#include "platform/core/menu.h"

namespace plat::detail {

struct ScrollInfo {
  std::int32_t min = 0, max = 100, pos = 0;
};

struct WindowData {
  WinId id = kNoWindow;
  std::string className;
  WindowProc proc = nullptr;
  std::uint32_t style = 0;
  SurfaceKind surface = SurfaceKind::Frame;
  WinId parent = kNoWindow;
  WinId owner = kNoWindow;
  std::vector<WinId> children;  // top first
  std::string title;
  Rect rect;       // parent client coordinates, screen for top-level windows
  Rect restored;   // rectangle of the normal show state
  bool visible = false;
  bool enabled = true;
  ShowState state = kStateNormal;
  std::map<std::string, void*> props;
  Rect update;
  bool erasePending = false;
  std::uint32_t paintsBegun = 0;  // BeginPaint calls, to tell a handled paint from an ignored one
  ScrollInfo bars[2];  // indexed by ScrollBarKind
  MenuHandle menu = nullptr;
  MenuHandle sysMenu = nullptr;
  bool captionActive = false;
  std::int32_t controlId = 0;
  std::uintptr_t surfaceHandle = 0;
  bool destroying = false;
  bool created = false;  // kMsgCreate answered
  // Its images (or its surface's pixels) could not follow its last change
  // of size.
  bool undrawable = false;
  std::uint32_t classStyle = 0;
};

struct State {
  std::unordered_map<WinId, std::unique_ptr<WindowData>> windows;
  std::vector<WinId> topLevels;  // top first
  WinId nextId = 1;
  WinId active = kNoWindow, focus = kNoWindow, capture = kNoWindow;
  std::deque<Message> posted;
  std::deque<InputEvent> input;
  bool quitPosted = false;
  int quitCode = 0;
  const Backend* backend = nullptr;
  std::map<std::string, WindowClass> classes;
  bool keys[256] = {};
  Point mouse;
  bool buttonDown = false;
  DrawingHooks hooks;
  std::int32_t childCascade = 0;
  // Alt pressed with no key in between opens the menu bar on release.
  bool altAlone = false;
  // The last press on a caption, so that a second one can make a double click.
  struct CaptionPress {
    WinId win = kNoWindow;
    std::uint32_t time = 0;
    Point at;
  } captionPress;
  // The window a memory shortage report was posted to and not yet
  // dispatched; later reports wait for it.
  WinId shortageTold = kNoWindow;
  // The window whose procedure is telling the user of a shortage now.
  WinId shortageTelling = kNoWindow;
};

State& S();
WindowData* Find(WinId win);  // null for dead ids (also while being destroyed? no: still found)

// Non-client layout in window coordinates.
struct NcLayout {
  std::int32_t border = 0;
  Rect caption, sysBox, minBox, maxBox, closeBox, menuBar, client, vscroll, hscroll;
};
NcLayout ComputeLayout(const WindowData& w);
bool HasCaption(const WindowData& w);

// Screen position of a window's top-left corner.
Point WindowOrigin(const WindowData& w);
std::vector<WinId>& SiblingList(const WindowData& w);

// Raw input handling: turns the head of the input queue into a message.
bool TakeInputMessage(Message* msg, WinId filter, std::uint32_t minId, std::uint32_t maxId,
                      bool remove);
// Waits for raw input within tracking loops; false when no input will come.
bool WaitForInput(std::int32_t timeoutMs);
bool PopInput(InputEvent* ev);
// Paints every window with a pending update area (tracking loops that
// keep the windows below up to date).
void PaintPendingWindows();
void ApplyKeyState(const InputEvent& ev);

// A modal tracking loop: raw input goes to `step` (true: done) until it is
// done, its window is gone, or no input will ever come. When no input waits,
// `idle` (if set) runs and says how long to wait for some: -1 as long as it
// takes, 0 not at all (look again at once), else milliseconds.
struct TrackingLoop {
  WinId win = kNoWindow;
  // A drag looks at its window once it has taken an input, so the input that
  // finds the window gone (the release ending the drag) is used up with it;
  // a held scroll-bar button and a menu stop before taking any more.
  bool endsBeforeInput = false;
  bool (*step)(void* context, const InputEvent& ev) = nullptr;
  std::int32_t (*idle)(void* context) = nullptr;
  void* context = nullptr;
};
void RunTrackingLoop(const TrackingLoop& loop);

// Default handling of non-client mouse presses (tracking loops).
void TrackCaptionMove(WinId win, Point start);
void TrackBorderSize(WinId win, HitCode hit, Point start);
void TrackKeyboardPlacement(WinId win, bool sizing);  // Move and Size from the system menu
void TrackScrollBar(WinId win, ScrollBarKind bar, Point start);
void TrackCaptionButton(WinId win, HitCode hit);
void TrackMenuBar(WinId topLevel, int startPosition, bool keyboard, std::uint32_t character);
MsgParam SendSysCommand(WinId win, std::int32_t code, MsgParam lp = 0);

void NotifyNonClient(WinId win);
// Another top-level window becomes the active one when `leaving` hides or
// goes away: its owner where it can be, else the topmost visible one.
void ActivateAnotherTopLevel(WinId leaving);
void FreeMenuTree(MenuHandle m);
void DestroyPopupTracking();
Rect ComputeMaximizedRect(WinId win, MinMaxInfo* infoOut);
// Ends the handling of one paint message (paintsBefore: the window's
// paintsBegun when it was sent).
void FinishPaintMessage(WinId win, std::uint32_t paintsBefore);
// The non-client layout changed the client size (menu bar added or removed).
void ClientAreaChanged(WinId win, const Rect& oldClient);
// Has the drawing layer and the back-end follow a window's new size; a
// window that cannot be drawn at that size is marked so and reported.
void FollowNewSize(WinId win, std::int32_t clientWidth, std::int32_t clientHeight);

}  // namespace plat::detail
