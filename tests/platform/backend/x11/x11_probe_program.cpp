// A small program on the framework for the X11 tests: a frame with a menu
// bar, a child window, a dialog, a message box, printing and maximising. It
// says on standard output what happened, one line per event, so that a test
// driving it with synthetic input (xdotool) can follow.
#include <cstdio>
#include <string>

#include "framework/base/files.h"
#include "framework/dialogs.h"
#include "framework/menus.h"
#include "framework/print_dialogs.h"
#include "framework/printing.h"
#include "framework/window.h"
#include "platform/backend/x11/x11.h"
#include "platform/core/backend.h"
#include "platform/res/dialog_template.h"

namespace {

using plat::res::ControlKind;
namespace res = plat::res;

// These values are what FrameCommand switches on, so a new menu item needs its own number here and
// a case there.
enum : std::uint16_t {
  kDialogItem = 257, kMessageItem = 258, kNewWindowItem = 259, kPrintItem = 260, kLongPrintItem = 261,
  kExitItem = 263, kMaximizeItem = 264,
};
constexpr res::MenuItemTemplate kFileItems[] = {
    res::Item("&Dialog...", kDialogItem), res::Item("&Message...", kMessageItem),
    res::Item("New &Window", kNewWindowItem), res::Item("&Print...", kPrintItem),
    res::Item("Print &Long...", kLongPrintItem), res::Item("Maximi&ze", kMaximizeItem), res::Separator(),
    res::Item("E&xit", kExitItem),
};
constexpr res::MenuItemTemplate kBarItems[] = {res::Popup("&File", kFileItems)};
constexpr res::MenuTemplate kMenus[] = {{100, kBarItems}};

// kAlphaId and kBetaId must stay neighbours, because DialogCommand and DialogInit pass them as the
// first and last of the radio group. The number chosen is printed as it stands: Beta gives
// "radio=13".
enum : std::int32_t { kValueId = 10, kCheckId = 11, kAlphaId = 12, kBetaId = 13 };
// The order matters to the tests: one Tab from the edit field must land on the check box. Beta has
// neither the tab stop nor the group flag, so it belongs to the group that Alpha starts. Buttons 1
// and 2 are handled by number in DialogCommand.
constexpr res::ControlTemplate kControls[] = {
    {ControlKind::StaticText, -1, "&Value:", 8, 10, 30, 8, 0, 0},
    {ControlKind::Edit, kValueId, "", 42, 8, 60, 12, res::kCtlTabStop | res::kCtlGroup, 10},
    {ControlKind::CheckBox, kCheckId, "&Check", 8, 26, 60, 10, res::kCtlTabStop | res::kCtlGroup, 0},
    {ControlKind::RadioButton, kAlphaId, "&Alpha", 8, 40, 60, 10, res::kCtlTabStop | res::kCtlGroup, 0},
    {ControlKind::RadioButton, kBetaId, "&Beta", 70, 40, 60, 10, 0, 0},
    {ControlKind::PushButton, 1, "OK", 70, 58, 50, 14, res::kCtlDefault | res::kCtlTabStop | res::kCtlGroup, 0},
    {ControlKind::PushButton, 2, "Cancel", 126, 58, 50, 14, res::kCtlTabStop, 0},
};
constexpr res::DialogTemplate kDialog{200, "Probe Dialog", 184, 80, kControls};
constexpr const res::DialogTemplate* kDialogs[] = {&kDialog};

const res::ResourceSet& Resources() {
  static const res::ResourceSet set{"Probe", kMenus, {}, {}, kDialogs};
  return set;
}

// Flushes after each line because standard output is a pipe under test and so fully buffered;
// without it a test would wait for a line still held in this process.
void Say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

WindowRecord* gFrame = nullptr;
// Null while no child is open: ChildClose clears it, and the New Window item opens a child only
// then.
WindowRecord* gChild = nullptr;
WindowTypeTable gChildTable{};
WindowTypeTable gFrameTable{};
std::string gValue;
// The radio choice outlives a dialog, so the next one opens with it; FrameCommand resets the value
// and the check mark before each run.
int gCheck = 0, gRadio = kAlphaId;

std::string Point(plat::Point p) { return std::to_string(p.x) + " " + std::to_string(p.y); }
plat::Point Centre(const plat::Rect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// The centre of a part of the child on the screen.
plat::Point ChildPart(plat::NcPart part) {
  const plat::Rect w = plat::GetWindowScreenRect(gChild->hwnd);
  // The part's rectangle is relative to the window's own corner, so it is shifted by the window's
  // screen position before the centre is taken.
  return Centre(plat::OffsetRect(plat::GetNcPartRect(gChild->hwnd, part), w.left, w.top));
}

// Where a test finds the child's parts on the screen.
void SayChildParts() {
  if (!gChild) return;
  const plat::Rect w = plat::GetWindowScreenRect(gChild->hwnd);
  auto screen = ChildPart;
  // The tests look for caption, closebox and corner in this order and never go back to a line they
  // have passed, so the order must stay.
  Say("child caption " + Point(screen(plat::NcPart::Caption)));
  Say("child closebox " + Point(screen(plat::NcPart::CloseBox)));
  Say("child minbox " + Point(screen(plat::NcPart::MinBox)));
  // Two pixels inside the bottom right corner, so that a drag from there takes hold of the sizing
  // border.
  Say("child corner " + Point({w.right - 2, w.bottom - 2}));
}

void ChildPaint(WindowRecord* record, DrawingRecord* drawing) {
  WindowRect r;
  GetClientBounds(record, &r);
  SetUpDrawingRecord(drawing);
  EraseRect(drawing, r.left, r.top, r.right, r.bottom);
  SetPenPosition(drawing, 10, 30);
  DrawTextRun(drawing, "Child window", 12);
  SetPenPosition(drawing, 0, 0);
  DrawPenLine(drawing, r.right, r.bottom);
  RestoreDrawingRecord(drawing);
}
void ChildMove(WindowRecord* record, int) {
  const plat::Rect r = plat::GetWindowRect(record->hwnd);
  // The position uses the same coordinates as the creation: a child opened at 40, 40 and dragged
  // by 60, 40 ends with "child moved 100 80".
  Say("child moved " + std::to_string(r.left) + " " + std::to_string(r.top));
}
// After each size change: the size, then the show state and where the
// caption and the minimise box are now.
void ChildResize(WindowRecord* record, int state) {
  const plat::Rect r = plat::GetWindowRect(record->hwnd);
  Say("child resized " + std::to_string(r.width()) + " " + std::to_string(r.height()));
  // ChildPart reads gChild, which is still null until CreateChildWindow has returned; a size
  // change reported before that stops here.
  if (record != gChild) return;
  Say("child placed " + std::to_string(state) + " " + Point(ChildPart(plat::NcPart::Caption)) + " " +
      Point(ChildPart(plat::NcPart::MinBox)));
}
void ChildClose(WindowRecord* record) {
  DestroyWindowRecord(record);
  if (record == gChild) gChild = nullptr;
  // Said last, so that a test that has read the line can open a new child at once.
  Say("child closed");
}

void OpenChild() {
  // The table is filled before the window is created, so that a callback made during creation
  // finds its handler.
  gChildTable.OnPaint = ChildPaint;
  gChildTable.OnMove = ChildMove;
  gChildTable.OnResize = ChildResize;
  gChildTable.OnClose = ChildClose;
  gChild = CreateChildWindow(&Resources(), gFrame, "Child", 40, 40, 320, 200, 1, 1, nullptr, &gChildTable);
  if (gChild) ShowAndUpdateWindow(gChild);
  SayChildParts();
}

// The probe's dialog keeps what it reads in the globals above, so its run
// record holds nothing.
struct DialogValues {};

// Returning 0 keeps the dialog open and 1 ends it. The result that FrameCommand prints is the
// number of the button, so Cancel gives "dialog 2" although it returns 1 here too.
int DialogCommand(WindowRecord* context, DialogValues&, int id) {
  switch (id) {
    case kCheckId:
      gCheck = !gCheck;
      // The box does not change by itself: the new state, 0 or 1, is kept in gCheck and then
      // written back to the control.
      SetDialogItemCheck(context, kCheckId, gCheck);
      return 0;
    case kAlphaId:
    case kBetaId:
      gRadio = id;
      SetDialogRadioButton(context, kAlphaId, kBetaId, id);
      return 0;
    case 1: {
      char buffer[32];
      ReadDialogItemText(context, kValueId, buffer, sizeof buffer);
      gValue = buffer;
      return 1;
    }
    // The field is not read, so gValue stays empty as FrameCommand left it; a radio button chosen
    // before Cancel stays chosen.
    case 2:
      return 1;
    default:
      return 0;
  }
}
int DialogInit(WindowRecord* context, DialogValues&) {
  // A proposed value, which keys typed at once replace.
  WriteDialogItemText(context, kValueId, "5");
  // The check box needs no such call, since gCheck is 0 whenever the dialog opens.
  SetDialogRadioButton(context, kAlphaId, kBetaId, gRadio);
  return 0;
}

// Prints up to `pages` pages through the print dialogs and the abort dialog.
void Print(WindowRecord* frame, int pages) {
  PrintRecord* rec = CreatePrintRecord();
  if (!rec) {
    Say("print none");
    return;
  }
  // If either print dialog is cancelled, rc keeps this value and the line reads "print -1
  // pages=0".
  int rc = -1, done = 0;
  if (RunPrintSetupDialog(rec) && RunPrintDialog(rec)) {
    DrawingRecord d{};
    rc = BeginPrintJob(rec, &Resources(), frame, &d);
    if (rc == 0) {
      // The count is tested first, so no page is begun after the last one and rc keeps the 0 of
      // the last EndPrintPage. A page counts once it has ended without error, so a stopped job
      // reports the failing call's code and the pages finished before it.
      while (done < pages && (rc = BeginPrintPage(rec, frame)) == 0) {
        SetUpDrawingRecord(&d);
        for (int i = 0; i < 20; ++i) {
          SetPenPosition(&d, 100, 100 + 50 * i);
          DrawPenLine(&d, 3000, 100 + 50 * i);
        }
        RestoreDrawingRecord(&d);
        if ((rc = EndPrintPage(rec, frame)) != 0) break;
        ++done;
      }
      // Reached after a failed page as well, since the job was begun; its result is not kept, so
      // rc still tells why the pages stopped.
      EndPrintJob(rec, frame);
    }
  }
  DisposePrintRecord(rec);
  Say("print " + std::to_string(rc) + " pages=" + std::to_string(done));
}

void FrameCommand(WindowRecord* frame, int menu, int item) {
  switch (MenuCommandId(menu, item)) {
    case kDialogItem: {
      WindowRecord context{};
      DialogValues values;
      gValue.clear();
      gCheck = 0;
      const int r = RunModalDialog(&Resources(), frame, &context, values, 200, DialogInit, DialogCommand);
      Say("dialog " + std::to_string(r) + " value=" + gValue + " check=" + std::to_string(gCheck) +
          " radio=" + std::to_string(gRadio));
      break;
    }
    case kMessageItem: {
      const int a = ShowMessageBox(frame, 0, "Save the changes?", MessageBoxYesNoCancel, MessageBoxIconExclamation, 1);
      Say("message " + std::to_string(a));
      break;
    }
    case kNewWindowItem:
      if (!gChild) OpenChild();
      break;
    case kPrintItem:
      Print(frame, 1);
      break;
    case kLongPrintItem:
      // Far more pages than a test waits for, which leaves time to press Escape in the Printing
      // dialog.
      Print(frame, 5000);
      break;
    case kMaximizeItem:
      plat::ShowWindow(frame->hwnd, plat::kShowMaximized);
      Say("maximized");
      break;
    case kExitItem:
      // Destroying the frame ends the message loop in ProbeMain, which then says "quit".
      DestroyWindowRecord(frame);
      break;
    default:
      break;
  }
}
void FrameClose(WindowRecord* frame) { DestroyWindowRecord(frame); }

int ProbeMain(InstanceHandle instance) {
  gFrameTable.OnMenuCommand = FrameCommand;
  gFrameTable.OnFrameClose = FrameClose;
  gFrame = CreateFrameWindow(instance, "X11 Probe", 0, 0, 800, 600, nullptr, &gFrameTable);
  if (!gFrame) return -1;
  ReplaceMenuBar(instance, gFrame, 100);
  ShowAndUpdateWindow(gFrame);
  // The child opens before "ready" is said, so the positions of its parts are already out when a
  // test reads that line.
  OpenChild();
  Say("ready");
  RunMessageLoop(instance, gFrame);
  Say("quit");
  return 0;
}

void InitProbe() { SetApplicationMain(ProbeMain); }

}  // namespace

// Control reaches ProbeMain by way of WinMain: InitProbe is registered here and in turn names
// ProbeMain as the application's main. The backend must be registered before it is started, and a
// failed start ends with status 1 and the reason on standard error, before any window is made.
int main() {
  plat::x11::RegisterX11Backend();
  std::string error;
  if (!plat::StartDisplayBackend(&error)) {
    std::fprintf(stderr, "probe: %s\n", error.c_str());
    return 1;
  }
  InstallPrintDialogs();
  SetApplicationInit(InitProbe);
  return WinMain(&Resources(), nullptr, nullptr, 0);
}
