// Dialogs of the programs: modal dialogs through an init and a command
// callback, modeless dialogs through a WindowTypeTable, the control
// wrappers (1-based list indexes), the string table, the message box, the
// colour chooser and the file dialog.
#pragma once

#include "framework/base/files.h"
#include "framework/drawing.h"
#include "framework/window.h"

// A modal dialog's callbacks get its context (the dialog's window and, as
// owner data, the document) and the values record its caller handed to
// RunDialog: what the dialog edits lives there for the length of one run,
// usually on the caller's stack, so nothing of one run reaches the next.
using DialogInitCallback = int (*)(WindowRecord* context, void* values);
using DialogCommandCallback = int (*)(WindowRecord* context, void* values, int controlId);
using DialogRunner = int (*)(WindowRecord* context, void* values);

// Lives on the stack of RunModalDialog while the dialog runs.
struct ModalDialogBinding {
  DialogInitCallback init;
  DialogCommandCallback command;
  WindowRecord* context;
  void* values;
};

enum MessageBoxButtons : int {
  MessageBoxOk = 0, MessageBoxOkCancel = 1, MessageBoxYesNo = 2, MessageBoxYesNoCancel = 3,
};
enum MessageBoxIcon : int { MessageBoxIconStop = 1, MessageBoxIconExclamation = 2, MessageBoxIconInformation = 3 };
// Which of the box's buttons Enter presses, counted from the left.
enum MessageBoxDefault : int { MessageBoxDefaultFirst = 1, MessageBoxDefaultSecond = 2, MessageBoxDefaultThird = 3 };
// OK and Yes are one answer: no box shows both.
enum MessageBoxAnswer : int {
  MessageBoxAnswerOk = 1, MessageBoxAnswerYes = 1, MessageBoxAnswerCancel = 2, MessageBoxAnswerNo = 3,
};

// ---------------------------------------------------------------- modal dialogs
int RunDialog(WindowRecord* context, void* values, DialogRunner runner, DialogInitCallback init,
              DialogCommandCallback command);
int RunModalDialog(InstanceHandle instance, WindowRecord* owner, WindowRecord* context, void* values, int dialogId,
                   DialogInitCallback init, DialogCommandCallback command);
// RunDialog on a context record made for this one run (zero-filled, with
// the owner data) and freed after it: the runner's result, or -1 when no
// record could be had (nothing is shown then).
int RunDialogOnNewContext(void* ownerData, void* values, DialogRunner runner, DialogInitCallback init,
                          DialogCommandCallback command);
plat::MsgParam ModalDialogProc(plat::WinId dialog, std::uint32_t msg, plat::MsgParam wp, plat::MsgParam lp);

// ---------------------------------------------------------------- modeless dialogs
// A modeless dialog has no values record: what it edits belongs to the
// document its record carries as owner data.
WindowRecord* CreateModelessDialog(InstanceHandle instance, WindowRecord* owner, int dialogId, int x, int y,
                                   void* ownerData, WindowTypeTable* typeTable);
plat::MsgParam ModelessDialogProc(plat::WinId dialog, std::uint32_t msg, plat::MsgParam wp, plat::MsgParam lp);
void DestroyModelessDialog(WindowRecord* record);

// ---------------------------------------------------------------- items
int EnableDialogItem(WindowRecord* record, int id);
int DisableDialogItem(WindowRecord* record, int id);
int ReadDialogItemText(WindowRecord* record, int id, char* buffer, int size);
int WriteDialogItemText(WindowRecord* record, int id, const char* text);
int GetDialogItemCheck(WindowRecord* record, int id, int* state);
int SetDialogItemCheck(WindowRecord* record, int id, int state);
int SetDialogRadioButton(WindowRecord* record, int firstId, int lastId, int checkedId);
int SelectDialogItemText(WindowRecord* record, int id);
int AddComboBoxItem(WindowRecord* record, int id, const char* text);
int DeleteComboBoxItem(WindowRecord* record, int id, int index);
int ClearComboBox(WindowRecord* record, int id);
int GetComboBoxSelection(WindowRecord* record, int id, int* index);
int SetComboBoxSelection(WindowRecord* record, int id, int index);

// ---------------------------------------------------------------- strings and messages
int LoadResourceString(InstanceHandle instance, int stringId, char* buffer, int size);
int ShowMessageBox(WindowRecord* owner, int alertNumber, const char* text, int buttons, int icon, int defaultButton);
int MapMessageBoxResult(int systemAnswer);

// ---------------------------------------------------------------- colour and files
int RunColorDialog(InstanceHandle instance, WindowRecord* owner, const char* ignored, const RgbColor* initial,
                   RgbColor* result, void* ignoredCustom);
int RunFileDialog(WindowRecord* owner, char* path, const char* title, const char* defaultName, int mode);
