/*
 * Runs template dialogs on the platform layer and wraps their controls, the string table, and the
 * message, colour and file boxes. A modal run hands its binding to the dialog procedure with the
 * init message; the procedure keeps it as a window property, finds it again for each command and
 * ends the dialog when a callback returns non-zero. A modeless dialog keeps a heap record in the
 * same property and passes its messages to the record's type table until DestroyModelessDialog
 * frees it. Most control wrappers return 0 for success and 1 for failure, while the colour and
 * file dialogs return 1 when the user chose something.
 */
#include "framework/dialogs.h"

#include <cstring>
#include <string>

#include "framework/base/text.h"
#include "platform/dialogs/dialogs.h"

namespace {

using plat::MsgParam;

// Lets every caller pass a null record, which stands for no window.
plat::WinId Hwnd(WindowRecord* r) { return r ? r->hwnd : plat::kNoWindow; }

}  // namespace

// ---------------------------------------------------------------- modal dialogs
int dialogs_detail::RunModalDialogBinding(InstanceHandle instance, WindowRecord* owner, int dialogId,
                                          ModalDialogBinding* binding) {
  const plat::res::DialogTemplate* tmpl = plat::res::FindDialog(instance, dialogId);
  if (!tmpl) return -1;
  // The binding arrives in ModalDialogProc as the init message's lp. It is not copied here, so it
  // must live until the dialog has ended.
  return static_cast<int>(plat::RunDialogBox(tmpl, Hwnd(owner), ModalDialogProc, binding));
}

WindowRecord* dialogs_detail::NewDialogContext(void* ownerData) {
  auto* context = static_cast<WindowRecord*>(AllocLocalMemory(sizeof(WindowRecord)));
  // Without its record the dialog cannot run: the user is told so, as of a
  // dialog whose window cannot be made.
  if (context == nullptr) {
    // No owner is passed to this function, so the message goes over the active window.
    plat::ReportMemoryShortage(plat::GetActiveWindow(), plat::ShortageKind::Dialog);
    return nullptr;
  }
  context->ownerData = ownerData;
  return context;
}

void dialogs_detail::FreeDialogContext(WindowRecord* context) { FreeLocalMemory(context); }

MsgParam ModalDialogProc(plat::WinId dialog, std::uint32_t msg, MsgParam wp, MsgParam lp) {
  if (msg == plat::kMsgDialogInit) {
    auto* binding = reinterpret_cast<ModalDialogBinding*>(lp);
    // Attached before init runs, so that a command caused by init filling the controls already
    // finds its binding.
    plat::SetProperty(dialog, kWindowRecordProperty, binding);
    // The item wrappers reach the dialog through the context's hwnd, so it must be set before the
    // init callback uses them.
    if (binding->context) binding->context->hwnd = dialog;
    const int r = binding->init(*binding);
    // A non-zero init value becomes the dialog's result. The property goes first, so a command
    // still arriving finds no binding and is ignored.
    if (r != 0) {
      plat::RemoveProperty(dialog, kWindowRecordProperty);
      plat::EndDialog(dialog, r);
    }
    return 1;
  }
  if (msg == plat::kMsgCommand) {
    auto* binding = static_cast<ModalDialogBinding*>(plat::GetProperty(dialog, kWindowRecordProperty));
    if (!binding) return 0;
    // Only the low 16 bits are the control id: a wp of 0x00010005 gives 5.
    const int id = static_cast<int>(wp & 0xFFFF);
    // The callback's value only decides whether to end; the result is the control id. A callback
    // returning 1 for control 7 ends the dialog with 7.
    if (binding->command(*binding, id) != 0) {
      plat::RemoveProperty(dialog, kWindowRecordProperty);
      plat::EndDialog(dialog, id);
    }
    return 1;
  }
  return 0;
}

// ---------------------------------------------------------------- modeless dialogs
WindowRecord* CreateModelessDialog(InstanceHandle instance, WindowRecord* owner, int dialogId, int x, int y,
                                   void* ownerData, WindowTypeTable* typeTable) {
  // Looked up before the allocation, so a missing template leaves nothing to free.
  const plat::res::DialogTemplate* tmpl = plat::res::FindDialog(instance, dialogId);
  if (!tmpl) return nullptr;
  auto* record = static_cast<WindowRecord*>(AllocLocalMemory(sizeof(WindowRecord)));
  if (!record) return nullptr;
  record->ownerData = ownerData;
  // Both fields must be set before the window is created, because the init message calls
  // OnDialogInit with this record.
  record->typeTable = typeTable;
  const plat::WinId dlg = plat::CreateDialogFromTemplate(tmpl, Hwnd(owner), ModelessDialogProc, record);
  if (dlg == plat::kNoWindow) {
    // Without a window the caller gets no record to release, so it is freed here.
    FreeLocalMemory(record);
    return nullptr;
  }
  // Placed before it is shown, so it does not first appear elsewhere. kPosNoSize keeps the
  // template's size; the two zeros are not used.
  plat::SetWindowPos(dlg, x, y, 0, 0, plat::kPosNoSize);
  plat::ShowWindow(dlg, plat::kShowNormal);
  return record;
}

// Each handler in the type table is optional, and so is the table. Init, command and close
// messages are answered with 1 whether or not a handler ran.
MsgParam ModelessDialogProc(plat::WinId dialog, std::uint32_t msg, MsgParam wp, MsgParam lp) {
  switch (msg) {
    case plat::kMsgDialogInit: {
      auto* record = reinterpret_cast<WindowRecord*>(lp);
      plat::SetProperty(dialog, kWindowRecordProperty, record);
      // Set before OnDialogInit, which needs the window for the item wrappers while
      // CreateModelessDialog has yet to return the record.
      record->hwnd = dialog;
      if (record->typeTable && record->typeTable->OnDialogInit) record->typeTable->OnDialogInit(record);
      return 1;
    }
    case plat::kMsgCommand: {
      auto* record = GetWindowRecord(dialog);
      if (record && record->typeTable && record->typeTable->OnDialogCommand)
        record->typeTable->OnDialogCommand(record, static_cast<int>(wp & 0xFFFF));
      return 1;
    }
    case plat::kMsgClose: {
      auto* record = GetWindowRecord(dialog);
      // Closing destroys nothing here; that is left to the handler. The record is not touched
      // after the call, so the handler may free it with DestroyModelessDialog.
      if (record && record->typeTable && record->typeTable->OnClose) record->typeTable->OnClose(record);
      return 1;
    }
    case plat::kMsgMoved: {
      auto* record = GetWindowRecord(dialog);
      if (record && record->typeTable && record->typeTable->OnMove)
        record->typeTable->OnMove(record, GetPlacementSizeState(dialog));
      return 0;
    }
    case plat::kMsgActivate: {
      auto* record = GetWindowRecord(dialog);
      if (record && record->typeTable && record->typeTable->OnActivate)
        record->typeTable->OnActivate(record, wp ? 1 : 0);
      return 0;
    }
    case plat::kMsgDestroy:
      // Only the link to the record is cut. The memory stays valid until DestroyModelessDialog,
      // even when the window goes first.
      plat::RemoveProperty(dialog, kWindowRecordProperty);
      return 0;
    default:
      return 0;
  }
}

void DestroyModelessDialog(WindowRecord* record) {
  if (!record) return;
  // The window may already be gone, hence the test. It is destroyed before the record is freed,
  // since messages sent during destruction still use the record.
  if (plat::IsWindow(record->hwnd)) plat::DestroyWindow(record->hwnd);
  FreeLocalMemory(record);
}

// Returns 1 when the dialog took the message, which the caller should then not dispatch again.
int RouteDialogMessage(WindowRecord* dialog, WindowMessage* message) {
  if (!dialog || !message || !plat::IsWindow(dialog->hwnd)) return 0;
  return plat::IsDialogMessage(dialog->hwnd, *message) ? 1 : 0;
}

// ---------------------------------------------------------------- items
int EnableDialogItem(WindowRecord* record, int id) {
  plat::EnableItem(Hwnd(record), id, true);
  return 0;
}
int DisableDialogItem(WindowRecord* record, int id) {
  plat::EnableItem(Hwnd(record), id, false);
  return 0;
}
// An empty text counts as a failure, like an unreadable one: both return 1 and leave an empty
// string in the buffer. Longer text is cut: "hello" with size 4 gives "hel" and 0.
int ReadDialogItemText(WindowRecord* record, int id, char* buffer, int size) {
  if (!buffer || size <= 0) return 1;
  buffer[0] = '\0';
  std::string text;
  if (!plat::GetItemText(Hwnd(record), id, &text) || text.empty()) return 1;
  const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return n > 0 ? 0 : 1;
}
int WriteDialogItemText(WindowRecord* record, int id, const char* text) {
  return plat::SetItemText(Hwnd(record), id, text ? text : "") ? 0 : 1;
}
int GetDialogItemCheck(WindowRecord* record, int id, int* state) {
  if (state) *state = plat::GetItemCheck(Hwnd(record), id);
  return 0;
}
int SetDialogItemCheck(WindowRecord* record, int id, int state) {
  plat::SetItemCheck(Hwnd(record), id, state);
  return 0;
}
int SetDialogRadioButton(WindowRecord* record, int firstId, int lastId, int checkedId) {
  // The ids must be consecutive, as each one from firstId to lastId is set. With 10, 12 and 11,
  // only 11 ends up checked; a checkedId outside the range clears them all.
  for (int id = firstId; id <= lastId; ++id) plat::SetItemCheck(Hwnd(record), id, id == checkedId ? 1 : 0);
  return 0;
}
int SelectDialogItemText(WindowRecord* record, int id) {
  // The range 0 to -1 selects the whole text.
  plat::SetEditSelection(Hwnd(record), id, 0, -1);
  return 0;
}
int AddComboBoxItem(WindowRecord* record, int id, const char* text) {
  return plat::ListAddItem(Hwnd(record), id, text) < 0 ? 1 : 0;
}
int DeleteComboBoxItem(WindowRecord* record, int id, int index) {
  // Callers count entries from 1, the platform from 0: index 1 deletes the entry at position 0.
  return plat::ListDeleteItem(Hwnd(record), id, index - 1) ? 0 : 1;
}
int ClearComboBox(WindowRecord* record, int id) {
  plat::ListClear(Hwnd(record), id);
  return 0;
}
int GetComboBoxSelection(WindowRecord* record, int id, int* index) {
  const int sel = plat::ListGetSelection(Hwnd(record), id);
  // With nothing selected, *index keeps its old value, so callers must look at the return value
  // first.
  if (sel < 0) return 1;
  if (index) *index = sel + 1;
  return 0;
}
int SetComboBoxSelection(WindowRecord* record, int id, int index) {
  if (index < 1) return 1;
  return plat::ListSetSelection(Hwnd(record), id, index - 1) ? 0 : 1;
}

// ---------------------------------------------------------------- strings and messages
int LoadResourceString(InstanceHandle instance, int stringId, char* buffer, int size) {
  // Returns the bytes copied without the terminator, so "Ready" with size 4 gives "Rea" and 3. A
  // missing string gives 0 and an empty buffer.
  const char* s = plat::res::FindString(instance, stringId);
  if (!buffer || size <= 0) return 0;
  buffer[0] = '\0';
  if (!s) return 0;
  const std::size_t n = std::min(std::strlen(s), static_cast<std::size_t>(size - 1));
  std::memcpy(buffer, s, n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

int MapMessageBoxResult(int systemAnswer) {
  switch (systemAnswer) {
    case plat::kAnswerOk:
    case plat::kAnswerYes: return MessageBoxAnswerYes;
    case plat::kAnswerCancel: return MessageBoxAnswerCancel;
    case plat::kAnswerNo: return MessageBoxAnswerNo;
    // Other answers pass through unchanged.
    default: return systemAnswer;
  }
}

int ShowMessageBox(WindowRecord* owner, int, const char* text, int buttons, int icon, int defaultButton) {
  // An unknown button set shows no box and returns 0, which is none of the MessageBoxAnswer
  // values.
  if (buttons < MessageBoxOk || buttons > MessageBoxYesNoCancel) return 0;
  // Anything but 2 or 3, including 0, makes the first button the default.
  const int def = defaultButton == 2 || defaultButton == 3 ? defaultButton : 1;
  return MapMessageBoxResult(plat::ShowMessageBoxWindow(Hwnd(owner), text, "", buttons, icon, def));
}

// ---------------------------------------------------------------- colour and files
int RunColorDialog(InstanceHandle, WindowRecord* owner, const char*, const RgbColor* initial, RgbColor* result,
                   void*) {
  plat::ColorChoice start;
  if (initial) {
    // The program's channels have 16 bits, the chooser's 8, so the high byte is taken: 0x80FF
    // becomes 0x80.
    start.red = static_cast<std::uint8_t>((initial->red >> 8) & 0xFF);
    start.green = static_cast<std::uint8_t>((initial->green >> 8) & 0xFF);
    start.blue = static_cast<std::uint8_t>((initial->blue >> 8) & 0xFF);
  }
  // The custom colours start white every time; they are not kept.
  plat::ColorChoice custom[16];
  for (auto& c : custom) c = {255, 255, 255};
  plat::ColorChoice chosen;
  // On cancel, result stays as it was.
  if (!plat::RunColorChooser(Hwnd(owner), start, &chosen, custom)) return 0;
  if (result) {
    // Puts the byte back in the high half: 255 becomes 65280. A channel of 65535 therefore comes
    // back as 65280 even if the user changes nothing.
    result->red = chosen.red * 256u;
    result->green = chosen.green * 256u;
    result->blue = chosen.blue * 256u;
  }
  return 1;
}

int RunFileDialog(WindowRecord* owner, char* path, const char* title, const char* defaultName, int mode) {
  if (!path || (mode != FileDialogSave && mode != FileDialogOpen)) return 0;
  // path is both input and output. It is given the default name before the dialog opens, so it can
  // differ from the caller's text even after a cancel.
  SetFileNamePart(path, defaultName ? defaultName : "");
  plat::FileDialogRequest req;
  req.kind = mode == FileDialogSave ? plat::FileDialogKind::Save : plat::FileDialogKind::Open;
  req.title = title ? title : "";
  req.initialPath = path;
  std::string chosen;
  if (!plat::RunFileChooser(Hwnd(owner), req, &chosen)) return 0;
  // A chosen path that does not fit the program's path buffers is refused
  // rather than cut into another file's name.
  if (chosen.size() >= static_cast<std::size_t>(kPathBufferSize)) return 0;
  CopyPathString(path, chosen.c_str());
  return 1;
}
