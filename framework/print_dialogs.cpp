#include "framework/print_dialogs.h"

#include <string>
#include <vector>

#include "framework/printing.h"
#include "platform/dialogs/dialogs.h"
#include "platform/print/print.h"
#include "platform/res/layout.h"

namespace {

using namespace plat::res;
using namespace plat::res::layout;

constexpr Form kForm{7, 7, 40, 150, 16, 12, 4, 0};
constexpr std::int16_t kW = WidthFor(kForm), kH = HeightFor(kForm, 2);

constexpr ControlTemplate kSetupControls[] = {
    Label(kForm, 0, "&Printer:"), Field(kForm, 0, kPrinterListId, 0, ControlKind::DropDownList),
    OkButton(kW, kH), CancelButton(kW, kH),
};
constexpr DialogTemplate kSetup{kPrintSetupDialogId, "Print Setup", kW, kH, kSetupControls};

constexpr ControlTemplate kPrintControls[] = {
    Label(kForm, 0, "Printer:"),
    {ControlKind::StaticText, kPrinterNameId, "", FieldX(kForm), static_cast<std::int16_t>(RowY(kForm, 0) + 2),
     kForm.fieldWidth, 8, 0, 0},
    OkButton(kW, kH), CancelButton(kW, kH),
};
constexpr DialogTemplate kPrint{kPrintDialogId, "Print", kW, kH, kPrintControls};

struct State {
  plat::PrinterInfo* printer;
  std::vector<plat::PrinterInfo> printers;
};

plat::MsgParam Proc(plat::WinId dlg, std::uint32_t msg, plat::MsgParam wp, plat::MsgParam lp) {
  if (msg == plat::kMsgDialogInit) {
    auto* st = reinterpret_cast<State*>(lp);
    plat::SetProperty(dlg, "PRINTDLG", st);
    plat::SetItemText(dlg, kPrinterNameId, st->printer->name.c_str());
    for (std::size_t i = 0; i < st->printers.size(); ++i) {
      plat::ListAddItem(dlg, kPrinterListId, st->printers[i].name.c_str());
      if (st->printers[i].name == st->printer->name) plat::ListSetSelection(dlg, kPrinterListId, static_cast<int>(i));
    }
    return 1;
  }
  auto* st = static_cast<State*>(plat::GetProperty(dlg, "PRINTDLG"));
  if (msg != plat::kMsgCommand || !st) return 0;
  const int id = static_cast<int>(wp & 0xFFFF);
  if (id == 1) {
    const int sel = plat::ListGetSelection(dlg, kPrinterListId);
    if (sel >= 0 && sel < static_cast<int>(st->printers.size())) *st->printer = st->printers[static_cast<std::size_t>(sel)];
    plat::EndDialog(dlg, 1);
  } else if (id == 2) {
    plat::EndDialog(dlg, 2);
  }
  return 1;
}

int RunPrinterDialog(int kind, WindowHandle owner, void* printer) {
  if (!printer) return 0;
  State st{static_cast<plat::PrinterInfo*>(printer), {}};
  if (kind == 0) plat::ListPrinters(&st.printers);
  return plat::RunDialogBox(kind == 0 ? &kSetup : &kPrint, owner, Proc, &st) == 1 ? 1 : 0;
}

}  // namespace

void InstallPrintDialogs() { SetPrintDialogRunner(RunPrinterDialog); }
