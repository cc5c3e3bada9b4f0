// State shared by the dialog manager's files.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/dialogs/dialogs.h"

namespace plat::dlgdetail {

struct ControlData {
  WinId dialog = kNoWindow;
  res::ControlKind kind = res::ControlKind::StaticText;
  std::uint32_t flags = 0;  // res::ControlFlags
  int check = 0;
  bool pressed = false;
  // Edits.
  std::int32_t limit = 0;
  std::int32_t caret = 0;
  std::int32_t anchor = 0;
  // Lists.
  std::vector<std::string> items;
  int selection = -1;
  int topIndex = 0;
  WinId dropDown = kNoWindow;
  // A box of one colour (0xRRGGBB) instead of a text: the colour chooser's
  // swatches (push buttons) and its preview (static).
  bool swatch = false;
  std::uint32_t swatchColor = 0;
  std::uint32_t lastClickTime = 0;
  int lastClickIndex = -1;
};

struct DialogData {
  DialogProc proc = nullptr;
  void* param = nullptr;
  bool ended = false;
  MsgParam result = 0;
  bool modal = false;
  int templateId = 0;
  WinId savedFocus = kNoWindow;
  WinId activeBefore = kNoWindow;  // the window that had the input when the dialog was made
  std::vector<WinId> controls;  // creation order = tab order
};

std::map<WinId, ControlData>& Controls();
std::map<WinId, DialogData>& Dialogs();
ControlData* FindControl(WinId ctl);
DialogData* FindDialog(WinId dlg);
WinId ItemWindow(WinId dialog, std::int32_t id);
// Whether the control's text is a label, in which '&' marks the letter that
// reaches the control (and "&&" shows one '&'): that of a button, a check
// box, a radio button, a group box, or a static text not flagged
// res::kCtlAsGiven. Any other text (what an edit holds, the item a list
// shows, a name) is drawn as it is and has no letter.
bool IsLabel(const ControlData& c);

// Sends the control's notification to its dialog (refused for disabled controls).
void Notify(WinId ctl, std::int32_t code);
// Presses a button: the click notification, unless the button or its dialog is disabled.
void ClickButton(WinId ctl);
void SetEditText(WinId ctl, const std::string& text);
void SelectAllEdit(WinId ctl);
void CloseDropDown(WinId combo);

WindowProc ProcFor(res::ControlKind kind);
// Height in pixels of one item of a list.
inline constexpr std::int32_t kListItemHeight = 16;

// Runs a dialog that is already made: shows it, disables the owner, loops.
MsgParam RunModalLoop(WinId dialog, WinId owner, DialogKind kind);
void ReportDialog(WinId dialog, DialogKind kind);
// CreateDialogFromTemplate with a client area of width x height pixels
// instead of the template's size, centred over its owner. A dialog laid
// out by its text (the message box) is made at its size at once: so the
// memory for its images is asked for when it is made, and a box that
// cannot have it is never made at all.
WinId CreateDialogOfClientSize(const res::DialogTemplate& tmpl, WinId owner, DialogProc proc, void* param,
                               std::int32_t width, std::int32_t height);

}  // namespace plat::dlgdetail
