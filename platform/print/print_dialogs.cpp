/*
 * Runs the print setup and print dialogs through one dialog procedure. RunChooser copies the
 * caller's PrinterInfo into a ChooserState on its stack and hands that to RunDialogBox;
 * ChooserProc stores the pointer as a window property during initialisation and fetches it again
 * for later messages. Changes go to the copy, and ShowChosen brings the controls back in line with
 * it. The caller's record is written only when the dialog ends with 1, so cancelling leaves it as
 * it was.
 */
#include "platform/print/print_dialogs.h"

#include <charconv>
#include <string>
#include <vector>


namespace plat {

namespace {

using K = res::ControlKind;

// Controls with id -1 are never addressed by ChooserProc; 1 and 2 are the ids it handles as OK and
// Cancel. Only the first radio button carries kCtlGroup, which keeps both orientations in one
// group that ends where OK starts the next.
constexpr res::ControlTemplate kSetupControls[] = {
    {K::GroupBox, -1, "Printer", 6, 4, 208, 42, 0, 0},
    {K::StaticText, -1, "&Name:", 12, 17, 32, 8, 0, 0},
    {K::DropDownList, kPrinterListId, "", 46, 15, 160, 12, res::kCtlTabStop | res::kCtlGroup, 0},
    {K::StaticText, -1, "Where:", 12, 32, 32, 8, 0, 0},
    {K::StaticText, kPrinterWhereId, "", 46, 32, 164, 8, res::kCtlAsGiven, 0},
    {K::GroupBox, -1, "Orientation", 6, 50, 208, 28, 0, 0},
    {K::RadioButton, kPortraitId, "&Portrait", 12, 62, 80, 10, res::kCtlTabStop | res::kCtlGroup, 0},
    {K::RadioButton, kLandscapeId, "&Landscape", 100, 62, 80, 10, 0, 0},
    {K::PushButton, 1, "OK", 108, 84, 50, 14, res::kCtlDefault | res::kCtlTabStop | res::kCtlGroup, 0},
    {K::PushButton, 2, "Cancel", 164, 84, 50, 14, res::kCtlCancel | res::kCtlTabStop, 0},
};
constexpr res::DialogTemplate kSetupTemplate{kPrintSetupTemplateId, "Print Setup", 220, 104, kSetupControls};

// The printer is chosen in print setup; print names it.
constexpr res::ControlTemplate kPrintControls[] = {
    {K::GroupBox, -1, "Printer", 6, 4, 208, 42, 0, 0},
    {K::StaticText, -1, "Name:", 12, 17, 32, 8, 0, 0},
    {K::StaticText, kPrinterNameId, "", 46, 17, 164, 8, res::kCtlAsGiven, 0},
    {K::StaticText, -1, "Where:", 12, 32, 32, 8, 0, 0},
    {K::StaticText, kPrinterWhereId, "", 46, 32, 164, 8, res::kCtlAsGiven, 0},
    {K::StaticText, -1, "&Copies:", 12, 56, 32, 8, 0, 0},
    {K::Edit, kCopiesId, "", 46, 54, 30, 12, res::kCtlTabStop | res::kCtlGroup, 3},
    {K::PushButton, 1, "OK", 108, 74, 50, 14, res::kCtlDefault | res::kCtlTabStop | res::kCtlGroup, 0},
    {K::PushButton, 2, "Cancel", 164, 74, 50, 14, res::kCtlCancel | res::kCtlTabStop, 0},
};
constexpr res::DialogTemplate kPrintTemplate{kPrintTemplateId, "Print", 220, 94, kPrintControls};

struct ChooserState {
  bool print = false;
  PrinterInfo chosen;
  // Filled only for print setup. Its order must match the items of the list control, because a
  // selection index is used directly as an index here.
  std::vector<PrinterInfo> printers;
};

constexpr const char* kStateProperty = "PRINTDLG";

// 1 .. kMaxCopies written in decimal digits; 0 for anything else.
int ParseCopies(const std::string& text) {
  int n = 0;
  const char* end = text.data() + text.size();
  // from_chars skips no spaces and stops at the first character that does not fit: "12a" leaves
  // ptr before end and gives 0, as do "" and a number too large for int. "-3" does parse and is
  // turned away by the n < 1 test.
  auto [ptr, ec] = std::from_chars(text.data(), end, n);
  if (text.empty() || ec != std::errc() || ptr != end || n < 1 || n > kMaxCopies) return 0;
  return n;
}

bool SamePrinter(const PrinterInfo& a, const PrinterInfo& b) {
  // Orientation and copies are left out, so a listed printer still matches the chosen record after
  // its settings were changed.
  return a.name == b.name && a.provider == b.provider;
}

// A PDF file printer makes one file: copies mean nothing there.
bool TakesCopies(const PrinterInfo& p) { return p.provider != "pdf"; }

void ShowChosen(WinId dlg, ChooserState* st) {
  SetItemText(dlg, kPrinterWhereId, ShownName(DescribePrinter(st->chosen)).c_str());
  // The two templates have different controls: the copies field exists only in print, the radio
  // buttons only in print setup.
  if (st->print) {
    const bool copies = TakesCopies(st->chosen);
    if (!copies) SetItemText(dlg, kCopiesId, "1");
    EnableItem(dlg, kCopiesId, copies);
  } else {
    SetItemCheck(dlg, kPortraitId, !st->chosen.landscape);
    SetItemCheck(dlg, kLandscapeId, st->chosen.landscape);
  }
}

MsgParam ChooserProc(WinId dlg, std::uint32_t msg, MsgParam wp, MsgParam lp) {
  if (msg == kMsgDialogInit) {
    auto* st = reinterpret_cast<ChooserState*>(lp);
    // Until this is stored, GetProperty has no state to give and the procedure answers other
    // messages with 0.
    SetProperty(dlg, kStateProperty, st);
    if (st->print) {
      SetItemText(dlg, kPrinterNameId, ShownName(st->chosen.name).c_str());
      SetItemText(dlg, kCopiesId, std::to_string(st->chosen.copies).c_str());
    } else {
      ListPrinters(&st->printers);
      int sel = -1;
      for (std::size_t i = 0; i < st->printers.size(); ++i)
        if (SamePrinter(st->printers[i], st->chosen)) sel = static_cast<int>(i);
      // A printer that has gone since it was chosen stays choosable: the
      // record still holds a context for it.
      if (sel < 0) {
        // With printers A and B listed and C chosen, the list becomes C, A, B with C selected.
        // This has to happen before the items are added below, or the indexes would no longer
        // agree.
        st->printers.insert(st->printers.begin(), st->chosen);
        sel = 0;
      }
      for (const PrinterInfo& p : st->printers) ListAddItem(dlg, kPrinterListId, ShownName(p.name).c_str());
      ListSetSelection(dlg, kPrinterListId, sel);
    }
    ShowChosen(dlg, st);
    // The first field may have been greyed just now: the focus starts on
    // the first control that can take it.
    if (st->print && !IsItemEnabled(dlg, kCopiesId)) {
      SetFocus(GetDialogItem(dlg, 1));
      return 0;
    }
    return 1;
  }
  auto* st = static_cast<ChooserState*>(GetProperty(dlg, kStateProperty));
  if (msg != kMsgCommand || !st) return 0;
  // The low 16 bits of wp carry the control id and the next 16 the notification code: 0x0001000C
  // is code 1 from control 12.
  const int id = static_cast<int>(wp & 0xFFFF);
  const int code = static_cast<int>((wp >> 16) & 0xFFFF);
  switch (id) {
    case kPrinterListId: {
      const int sel = ListGetSelection(dlg, kPrinterListId);
      if (code != kNotifySelChange || sel < 0 || sel >= static_cast<int>(st->printers.size())) break;
      // The settings made in the dialog go with the newly chosen printer.
      const bool landscape = st->chosen.landscape;
      const int copies = st->chosen.copies;
      // This replaces the whole record, including landscape and copies, so both are read
      // beforehand and put back afterwards.
      st->chosen = st->printers[static_cast<std::size_t>(sel)];
      SetPrinterOrientation(&st->chosen, landscape);
      st->chosen.copies = copies;
      ShowChosen(dlg, st);
      break;
    }
    case kPortraitId:
    case kLandscapeId:
      SetPrinterOrientation(&st->chosen, id == kLandscapeId);
      ShowChosen(dlg, st);
      break;
    case kCopiesId:
      if (code == kNotifyEditChange) {
        std::string text;
        GetItemText(dlg, kCopiesId, &text);
        // OK follows the text at each edit: an empty field or "0" greys it, and a valid number
        // enables it again.
        EnableItem(dlg, 1, ParseCopies(text) != 0);
      }
      break;
    case 1: {
      if (st->print) {
        std::string text;
        GetItemText(dlg, kCopiesId, &text);
        // A printer that takes no copies gets 1 whatever the field holds, so its text cannot block
        // OK.
        const int copies = TakesCopies(st->chosen) ? ParseCopies(text) : 1;
        if (copies == 0) break;  // OK is greyed then; nothing else presses it
        st->chosen.copies = copies;
      }
      EndDialog(dlg, 1);
      break;
    }
    case 2:
      EndDialog(dlg, 2);
      break;
    default:
      break;
  }
  return 1;
}

bool RunChooser(const res::DialogTemplate& tmpl, bool print, WinId owner, PrinterInfo* printer) {
  if (!printer) return false;
  ChooserState st;
  st.print = print;
  st.chosen = *printer;
  // An out-of-range count is reset before either dialog opens, so confirming print setup also
  // hands back a corrected count.
  if (st.chosen.copies < 1 || st.chosen.copies > kMaxCopies) st.chosen.copies = 1;
  if (RunDialogBox(&tmpl, owner, ChooserProc, &st) != 1) return false;
  *printer = st.chosen;
  return true;
}

}  // namespace

bool RunPrintSetupChooser(WinId owner, PrinterInfo* printer) {
  return RunChooser(kSetupTemplate, false, owner, printer);
}

bool RunPrintChooser(WinId owner, PrinterInfo* printer) {
  return RunChooser(kPrintTemplate, true, owner, printer);
}

}  // namespace plat
