// Test harness: runs the window system on the headless back-end, injects
// input through the same hit-testing as real input, and observes windows and
// menus. Input is queued; it is handled by whatever loop runs next (Pump, the
// program's message loop, a modal loop). Steps given to Then() run one at a
// time whenever the window system waits for input with nothing queued, so a
// script can drive nested loops; when no step is left, waiting loops end.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/backend.h"
#include "platform/core/core.h"
#include "platform/core/menu.h"
#include "platform/dialogs/dialogs.h"

namespace plat::testing {

enum class ScrollPart { LineUp, LineDown, PageUp, PageDown, Thumb };

struct MenuEntryState {
  std::string path;   // titles and labels joined by " > " ('&' and accelerator text removed)
  std::uint16_t id = 0;
  bool greyed = false;
  bool separator = false;
  bool popup = false;
};

class Harness;

// Drives one open dialog by clicks and keys; every action is handled before
// the call returns, so the next question sees its effect.
class DialogDriver {
 public:
  DialogDriver(Harness* h, WinId dialog) : h_(h), dialog_(dialog) {}
  WinId Dialog() const { return dialog_; }
  int TemplateId() const { return GetDialogTemplateId(dialog_); }
  bool Open() const;  // the dialog still runs
  // Clicks into the edit, selects its whole text with Home and Shift+End, types.
  void Type(std::int32_t id, std::string_view text);
  void Click(std::int32_t id);
  void Press(std::int32_t id) { Click(id); }
  void Key(std::int32_t vk, std::uint32_t mods = 0);
  void TypeKeys(std::string_view text);  // characters to whatever has the focus
  // Drop-down lists: opens the list and clicks the item (0-based).
  void Choose(std::int32_t id, int index);
  // List boxes: clicks the item (twice for a double click).
  void ClickListItem(std::int32_t id, int index, bool doubleClick = false);
  void CloseBox();
  bool Enabled(std::int32_t id) const { return IsItemEnabled(dialog_, id); }
  bool Checked(std::int32_t id) const { return GetItemCheck(dialog_, id) != 0; }
  std::string Text(std::int32_t id) const;
  int Selection(std::int32_t id) const { return ListGetSelection(dialog_, id); }
  bool HasFocus(std::int32_t id) const { return GetFocus() == GetDialogItem(dialog_, id); }

 private:
  void Settle();
  Harness* h_;
  WinId dialog_;
};

using DialogScript = std::function<void(DialogDriver&)>;

class Harness {
 public:
  Harness();   // fresh window system on the headless back-end, clock driven from 0
  ~Harness();  // everything torn down again
  Harness(const Harness&) = delete;
  Harness& operator=(const Harness&) = delete;

  // ---- mouse (screen coordinates unless named Client)
  void MoveTo(Point screen);
  void Press(Point screen);
  void Release(Point screen);
  void Click(Point screen);
  void ClickClient(WinId win, Point client);
  void MoveClient(WinId win, Point client);
  void Drag(Point from, Point to, int steps = 4);
  void DragClient(WinId win, Point from, Point to, int steps = 4);
  // Centre of a non-client part, in screen coordinates.
  Point PartCenter(WinId win, NcPart part) const;
  void ClickPart(WinId win, NcPart part);
  void ClickCloseBox(WinId win) { ClickPart(win, NcPart::CloseBox); }
  // Drags the caption by (dx, dy).
  void DragCaption(WinId win, std::int32_t dx, std::int32_t dy);
  // Drags the bottom-right corner by (dx, dy).
  void DragCorner(WinId win, std::int32_t dx, std::int32_t dy);
  // A click (press and release) on a part of a scroll bar.
  void ClickScroll(WinId win, ScrollBarKind bar, ScrollPart part);
  // Presses on a part of a scroll bar without releasing (auto-repeat tests).
  void PressScroll(WinId win, ScrollBarKind bar, ScrollPart part);
  Point ScrollPartPoint(WinId win, ScrollBarKind bar, ScrollPart part) const;
  // Drags the thumb by `pixels` along the bar.
  void DragThumb(WinId win, ScrollBarKind bar, std::int32_t pixels);

  // ---- keyboard
  void Key(std::int32_t vk, std::uint32_t mods = 0);  // down and up
  void KeyDown(std::int32_t vk, std::uint32_t mods = 0, std::uint32_t character = 0);
  void KeyUp(std::int32_t vk, std::uint32_t mods = 0);
  void Type(std::string_view text);
  void Accelerator(char letter) { Key(letter, kModCtrl); }

  // ---- menus: clicks on the bar title and down the path of items, matched
  // by label without '&' and accelerator text. False when the path is not in
  // the bar (nothing is queued then).
  bool ChooseMenu(WinId topLevel, const std::vector<std::string>& path);

  // ---- clock
  void AdvanceClock(std::uint32_t ms);

  // ---- scripts
  void Then(std::function<void()> step);
  std::size_t PendingSteps() const { return steps_.size(); }
  // Dispatches everything queued (running scripted steps when idle).
  void Pump();

  // ---- dialogs: a script answers the next dialog of its kind (in the order
  // given). A dialog that no script expects is reported as a failure and
  // cancelled, so nothing waits for a user.
  void OnModal(int templateId, DialogScript script);
  void OnMessageBox(DialogScript script);
  void OnFileDialog(DialogScript script);
  void OnColorDialog(DialogScript script);
  // The print-setup and print dialogs, in the order a print command shows
  // them; a null script expects no such dialog (after a cancelled setup the
  // print dialog never comes).
  void OnPrintDialogs(DialogScript setup, DialogScript print = nullptr);
  // How failures are reported (a test passes ADD_FAILURE); by default they
  // are kept in Failures() and printed.
  void ReportFailuresWith(std::function<void(const std::string&)> reporter);
  const std::vector<std::string>& Failures() const { return failures_; }
  std::size_t PendingScripts() const { return scripts_.size(); }
  // Runs a step before any other waiting one.
  void ThenFirst(std::function<void()> step);

  // ---- observers
  // One line per window, indented by depth, top of z-order first:
  // class "title" [flags] where flags name visible/hidden, state, active, focus, disabled.
  std::string WindowTree() const;
  std::vector<MenuEntryState> MenuStates(WinId topLevel) const;
  // State of one entry by path; null when absent.
  const MenuEntryState* FindMenuEntry(const std::vector<MenuEntryState>& states,
                                      const std::string& path) const;

 private:
  bool RunIdle();
  void DialogMade(const DialogEvent& ev);
  void Fail(const std::string& what);
  struct Expectation {
    DialogKind kind;
    int templateId;
    DialogScript script;
  };
  std::deque<std::function<void()>> steps_;
  std::deque<Expectation> scripts_;
  std::vector<std::string> failures_;
  std::function<void(const std::string&)> reporter_;
};

// Label of a menu text as a user reads it: '&' markers and accelerator text removed.
std::string MenuLabel(const std::string& text);

}  // namespace plat::testing
