// Dialogs of the programs: modal dialogs through an init and a command
// callback, modeless dialogs through a WindowTypeTable, the control
// wrappers (1-based list indexes), the string table, the message box, the
// colour chooser and the file dialog.
#pragma once

#include <type_traits>

#include "framework/base/files.h"
#include "framework/drawing.h"
#include "framework/window.h"

// A modal dialog's callbacks get its context (the dialog's window and, as
// owner data, the document) and the values record its caller handed to
// RunDialog: what the dialog edits lives there for the length of one run,
// usually on the caller's stack, so nothing of one run reaches the next.
// The record's type is part of each callback's type. A runner's callback
// types follow from the record alone (std::type_identity_t keeps the
// compiler from deducing Values from a callback), so a callback written for
// another record does not convert, and an empty callback may be passed as
// nullptr.
template <class Values>
using DialogInitCallback = std::type_identity_t<int (*)(WindowRecord* context, Values& values)>;
template <class Values>
using DialogCommandCallback = std::type_identity_t<int (*)(WindowRecord* context, Values& values, int controlId)>;
template <class Values>
using DialogRunner = std::type_identity_t<int (*)(WindowRecord* context, Values& values)>;

// Lives on the stack of RunModalDialog while the dialog runs. The dialog
// procedure knows no values types: init and command are RunModalDialog's
// own adapters, made for the run's Values, and callbacks is the typed
// record of the caller's callbacks and values that they read.
struct ModalDialogBinding {
  int (*init)(const ModalDialogBinding& binding);
  int (*command)(const ModalDialogBinding& binding, int controlId);
  WindowRecord* context;
  const void* callbacks;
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
namespace dialogs_detail {

// What one RunModalDialog hands its adapters, typed by the run's record.
template <class Values>
struct TypedCallbacks {
  DialogInitCallback<Values> init;
  DialogCommandCallback<Values> command;
  Values* values;
};

// The one place a run's callbacks are seen through void*: only
// RunModalDialog<Values> stores them, and only its own adapters, made for
// the same Values, read them back.
template <class Values>
const TypedCallbacks<Values>& CallbacksOf(const ModalDialogBinding& binding) {
  return *static_cast<const TypedCallbacks<Values>*>(binding.callbacks);
}

template <class Values>
int CallInit(const ModalDialogBinding& binding) {
  const TypedCallbacks<Values>& typed = CallbacksOf<Values>(binding);
  return typed.init ? typed.init(binding.context, *typed.values) : 0;
}

template <class Values>
int CallCommand(const ModalDialogBinding& binding, int controlId) {
  const TypedCallbacks<Values>& typed = CallbacksOf<Values>(binding);
  return typed.command ? typed.command(binding.context, *typed.values, controlId) : 0;
}

// The dialog of template dialogId over the owner's window, run with the
// binding: the dialog's result, or -1 when it cannot be created.
int RunModalDialogBinding(InstanceHandle instance, WindowRecord* owner, int dialogId, ModalDialogBinding* binding);

// A zero-filled context record whose owner data is ownerData, or nullptr
// without memory (reported as a dialog that cannot be shown); and its
// release.
WindowRecord* NewDialogContext(void* ownerData);
void FreeDialogContext(WindowRecord* context);

}  // namespace dialogs_detail

// The runner's result; init and command are not used here, the runner
// passes its own to RunModalDialog.
template <class Values>
int RunDialog(WindowRecord* context, Values& values, DialogRunner<Values> runner, DialogInitCallback<Values>,
              DialogCommandCallback<Values>) {
  return runner ? runner(context, values) : -1;
}

// The dialog of template dialogId, modal over the owner's window, with the
// callbacks called on the caller's record: the id of the control that ended
// it, the init's non-zero value, or -1 when it cannot be created.
template <class Values>
int RunModalDialog(InstanceHandle instance, WindowRecord* owner, WindowRecord* context, Values& values, int dialogId,
                   DialogInitCallback<Values> init, DialogCommandCallback<Values> command) {
  const dialogs_detail::TypedCallbacks<Values> callbacks{init, command, &values};
  ModalDialogBinding binding{dialogs_detail::CallInit<Values>, dialogs_detail::CallCommand<Values>, context,
                             &callbacks};
  return dialogs_detail::RunModalDialogBinding(instance, owner, dialogId, &binding);
}

// RunDialog on a context record made for this one run (zero-filled, with
// the owner data) and freed after it: the runner's result, or -1 when no
// record could be had (the dialog is not shown, and the program's memory
// message says why).
template <class Values>
int RunDialogOnNewContext(void* ownerData, Values& values, DialogRunner<Values> runner,
                          DialogInitCallback<Values> init, DialogCommandCallback<Values> command) {
  WindowRecord* context = dialogs_detail::NewDialogContext(ownerData);
  if (context == nullptr) return -1;
  const int result = RunDialog(context, values, runner, init, command);
  dialogs_detail::FreeDialogContext(context);
  return result;
}

// The procedure of every modal dialog: it reaches the run's callbacks
// through the binding's adapters.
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
