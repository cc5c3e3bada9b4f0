// The back-end interface: what a display system must provide so that the
// window system can run on it. The window system owns every window and all
// behaviour; a back-end only gives each top-level window a surface, shows
// images on it and hands raw input back.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/core.h"

namespace plat {

// Raw input, as a back-end reports it. The window system hit-tests it at the
// time it is taken from the queue, so capture and focus changes made by
// earlier messages apply to later input.
struct InputEvent {
  enum Kind : std::int32_t {
    MouseMove, ButtonDown, ButtonUp, KeyDown, KeyUp, CloseRequest, SurfaceMoved, SurfaceResized,
    Expose,
    // The display system (a window manager) gave the keyboard to the
    // surface's window: a click on a title bar it draws, a key of its own.
    SurfaceActivated,
  };
  Kind kind = MouseMove;
  // Top-level window whose surface received the event, or kNoWindow when x
  // and y are screen coordinates (headless). Otherwise x, y are relative to
  // the window's outer top-left corner.
  WinId surface = kNoWindow;
  std::int32_t x = 0, y = 0;
  std::int32_t width = 0, height = 0;  // SurfaceResized
  std::int32_t key = 0;        // virtual key (KeyDown/KeyUp)
  std::uint32_t character = 0;  // text the key produces (0 none); Ctrl+letter gives 1-26
  std::uint32_t mods = 0;       // KeyMods at the time of the event
};

// Queues raw input; called by back-ends (from their wait function) and by the test harness.
void QueueInput(const InputEvent& event);
bool HasQueuedInput();

struct Backend {
  const char* name = "";
  // Size and resolution of the screen.
  std::int32_t screenWidth = 0, screenHeight = 0, dotsPerInch = 96;
  // True when the display system draws top-level captions and borders
  // itself: top-level windows then have no caption or border of their own.
  bool externalDecorations = false;

  // A surface for a top-level window, with whatever it keeps to show the
  // window's pixels at that size; returns an opaque handle, 0 when it
  // cannot be made (the memory for its pixels included).
  std::uintptr_t (*createSurface)(WinId win, SurfaceKind kind, const Rect& screenRect,
                                  const char* title) = nullptr;
  void (*destroySurface)(std::uintptr_t surface) = nullptr;
  // False when what the surface keeps for its pixels cannot follow a new
  // size for lack of memory (nothing is shown then until it can).
  bool (*configureSurface)(std::uintptr_t surface, const Rect& screenRect, bool visible) = nullptr;
  void (*setSurfaceTitle)(std::uintptr_t surface, const char* title) = nullptr;
  // Shows part of an image (0xAARRGGBB pixels, stride in pixels) whose origin
  // is the surface's top-left corner.
  void (*present)(std::uintptr_t surface, const std::uint32_t* pixels, std::int32_t stride,
                  std::int32_t width, std::int32_t height, const Rect& area) = nullptr;
  // Waits until input may be available (calling QueueInput for what arrived)
  // or timeoutMs passed (negative: no limit). Returns 1 when something may
  // have arrived, 0 on timeout, -1 when no input will ever come again.
  int (*wait)(std::int32_t timeoutMs) = nullptr;
  // Mouse cursor shape: 0 arrow, 1 hour-glass.
  void (*setCursor)(int shape) = nullptr;
  // Takes the input that has arrived, without waiting (calling QueueInput):
  // PeekMessage sees keys and clicks also while the program computes or
  // prints and runs no loop that waits. Optional.
  void (*pollInput)() = nullptr;
};

// Installs the back-end (the window system keeps the pointer). Returns the previous one.
const Backend* SetBackend(const Backend* backend);
const Backend* GetBackend();
std::uintptr_t GetSurfaceHandle(WinId topLevel);

// Display back-ends register how they open a display; the programs then
// start on the display named by the environment (DISPLAY).
using DisplayOpener = const Backend* (*)(const char* displayName, std::string* error);
void RegisterDisplayOpener(DisplayOpener opener);
// Installs the back-end of the user's display. On failure returns false and
// sets *error to one line saying why (no display named, none can be opened).
bool StartDisplayBackend(std::string* error);

// The program's name ("Vyr"), by which display systems group and match its
// windows (a task bar's entries, a window manager's rules). Set once at
// start-up, before the first window; empty until then.
void SetProgramName(const char* name);
const std::string& GetProgramName();

// Drops every window, message and input and the back-end (test isolation).
void ResetWindowSystem();

}  // namespace plat
