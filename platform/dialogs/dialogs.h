// The dialog manager: dialogs made from templates, their controls (push
// button, check box, radio button, group box, static text, single-line edit,
// drop-down list, list box), keyboard navigation, modal and modeless running,
// the message box, the colour chooser and the file open and save dialogs.
//
// Controls tell their dialog what happened with kMsgCommand: wp = control id
// | notification << 16, lp = the control's window. A disabled control never
// sends a command, whatever the path (mouse, Space, Enter, Escape, mnemonic).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/core.h"
#include "platform/res/dialog_template.h"

namespace plat {

enum Notification : std::int32_t {
  kNotifyClicked = 0,        // buttons
  kNotifySelChange = 1,      // drop-down lists and list boxes
  kNotifyDoubleClick = 2,    // list boxes
  kNotifyEditChange = 0x300, // edits: the text changed (typed or set by the program)
};

// Returns non-zero when it handled the message. kMsgDialogInit arrives once,
// before the dialog is shown (wp: the control that will get the focus, lp:
// the creation parameter); a non-zero answer lets the manager set the focus.
using DialogProc = MsgParam (*)(WinId dialog, std::uint32_t msg, MsgParam wp, MsgParam lp);

// Dialog units to pixels.
std::int32_t DialogUnitsX(std::int32_t du);
std::int32_t DialogUnitsY(std::int32_t du);
// The pixels a control of this kind and width (pixels) has for its text on
// one line: what its frame, box, button or a group title's blanks leave. A
// text of the dialog font wider than that is cut.
std::int32_t ControlTextRoom(res::ControlKind kind, std::int32_t width);

// A modeless dialog (hidden until shown). kNoWindow when the template is null.
WinId CreateDialogFromTemplate(const res::DialogTemplate* tmpl, WinId owner, DialogProc proc, void* param);
// Runs a modal dialog: the owner is disabled while it runs, the init runs
// before it is shown, and an EndDialog during init ends it unseen. Returns
// the value given to EndDialog, or -1 when the dialog cannot be made.
MsgParam RunDialogBox(const res::DialogTemplate* tmpl, WinId owner, DialogProc proc, void* param);
void EndDialog(WinId dialog, MsgParam result);
bool IsDialogEnded(WinId dialog);
// Keyboard navigation of a dialog. True when the message belonged to the
// dialog (it has then been handled and dispatched).
bool IsDialogMessage(WinId dialog, const Message& msg);
// Template id a dialog was made from (0 for built-in dialogs).
int GetDialogTemplateId(WinId dialog);

// ---------------------------------------------------------------- controls
WinId GetDialogItem(WinId dialog, std::int32_t id);
bool SetItemText(WinId dialog, std::int32_t id, const char* text);
// False when there is no such control.
bool GetItemText(WinId dialog, std::int32_t id, std::string* text);
bool SetItemCheck(WinId dialog, std::int32_t id, int state);
int GetItemCheck(WinId dialog, std::int32_t id);  // 0 when unchecked or no such control
bool EnableItem(WinId dialog, std::int32_t id, bool enable);
bool IsItemEnabled(WinId dialog, std::int32_t id);
// The kind of a control known by its window (labels share an id).
res::ControlKind GetControlKind(WinId control);
// Edits.
bool SetEditSelection(WinId dialog, std::int32_t id, std::int32_t start, std::int32_t end);  // end -1: to the end
bool GetEditSelection(WinId dialog, std::int32_t id, std::int32_t* start, std::int32_t* end);
// Drop-down lists and list boxes (0-based indexes; -1 none). Add returns the
// index, or -1 on failure; the others return false for a bad control or index.
int ListAddItem(WinId dialog, std::int32_t id, const char* text);
bool ListDeleteItem(WinId dialog, std::int32_t id, int index);
bool ListClear(WinId dialog, std::int32_t id);
int ListCount(WinId dialog, std::int32_t id);
bool ListSetSelection(WinId dialog, std::int32_t id, int index);  // -1 clears
int ListGetSelection(WinId dialog, std::int32_t id);
std::string ListItemText(WinId dialog, std::int32_t id, int index);
// The open list of a drop-down (kNoWindow when closed), and an item's screen rectangle in it.
WinId GetDropDownWindow(WinId dialog, std::int32_t id);
Rect GetDropDownItemRect(WinId dialog, std::int32_t id, int index);
// A list box item's rectangle in the list box's client area (empty when not shown).
Rect GetListBoxItemRect(WinId dialog, std::int32_t id, int index);
// A file's or printer's name, or a line that holds one, as the dialogs show
// it in their texts, lists and questions: by the rule of the platform's
// messages (EscapeControlCharacters of platform/sys), for the dialogs made
// above it. What a user types or chooses stays the name itself.
std::string ShownName(std::string_view text);

// ---------------------------------------------------------------- message box
enum MessageBoxAnswerCode : int { kAnswerOk = 1, kAnswerCancel = 2, kAnswerYes = 6, kAnswerNo = 7 };
enum MessageBoxIconKind : int { kIconNone = 0, kIconStop = 1, kIconExclamation = 2, kIconInformation = 3 };
// buttons: 0 OK, 1 OK Cancel, 2 Yes No, 3 Yes No Cancel; defaultButton 1..3.
// Escape and the close box answer Cancel where there is one, No on Yes/No,
// OK on a lone OK. Runs its own loop, so it works before any other loop.
int ShowMessageBoxWindow(WinId owner, const char* text, const char* caption, int buttons, int icon,
                         int defaultButton);
// Control ids of the message box's buttons and text.
inline constexpr std::int32_t kMessageBoxTextId = 0xFFFF;

// ---------------------------------------------------------------- colour chooser
struct ColorChoice {
  std::uint8_t red = 0, green = 0, blue = 0;
};
// Opens over owner at the initial colour; true when a colour was chosen.
// customColors (16) are shown and may be changed by the user.
bool RunColorChooser(WinId owner, ColorChoice initial, ColorChoice* chosen, ColorChoice* customColors);
// Control ids of the chooser.
// The 16 basic and 16 custom colours are push buttons shown as swatches; a
// click puts the swatch's colour into the three fields; the preview shows
// the colour of the fields.
enum ColorChooserIds : std::int32_t {
  kColorRedId = 701, kColorGreenId = 702, kColorBlueId = 703,
  kColorBasicFirstId = 720, kColorCustomFirstId = 740, kColorPreviewId = 760,
};

// ---------------------------------------------------------------- file dialogs
enum class FileDialogKind { Open, Save };
struct FileDialogRequest {
  FileDialogKind kind = FileDialogKind::Open;
  std::string title;
  std::string initialPath;  // folder and proposed name
  std::string filterName = "All Files (*.*)";
};
// True with *chosen set when the user chose a file. Open: the file must
// exist. Save: the folder must exist; an existing file is replaced only
// after the user agreed.
bool RunFileChooser(WinId owner, const FileDialogRequest& request, std::string* chosen);
enum FileChooserIds : std::int32_t { kFileFolderTextId = 801, kFileListId = 802, kFileNameId = 803 };

// ---------------------------------------------------------------- print dialogs
// Template ids of the print-setup and print dialogs (made by the framework
// from the same parts) and their controls.
inline constexpr int kPrintSetupTemplateId = 0x7F01;
inline constexpr int kPrintTemplateId = 0x7F02;
inline constexpr std::int32_t kPrinterListId = 10;
inline constexpr std::int32_t kPrinterNameId = 11;

// ---------------------------------------------------------------- watching (test harness)
enum class DialogKind { Template, MessageBox, ColorChooser, FileChooser };
struct DialogEvent {
  WinId dialog = kNoWindow;
  DialogKind kind = DialogKind::Template;
  int templateId = 0;
  std::string title;
};
// Called when a dialog has been made and is about to run modally (before it is shown).
using DialogWatcher = std::function<void(const DialogEvent&)>;
void SetDialogWatcher(DialogWatcher watcher);

// Message boxes shown so far (cleared by ClearMessageBoxLog).
struct MessageBoxRecord {
  std::string text, caption;
  int buttons = 0, icon = 0, defaultButton = 1, answer = 0;
};
const std::vector<MessageBoxRecord>& MessageBoxLog();
void ClearMessageBoxLog();

}  // namespace plat
