#include "resources/framework/print_abort_dialog.h"

namespace {

using K = plat::res::ControlKind;

// Cancel is the only button: Enter, Escape and Space all stop the job.
constexpr plat::res::ControlTemplate kControls[] = {
    {K::StaticText, -1, "Hit cancel to stop printing.", 10, 10, 140, 8, 0, 0},
    {K::PushButton, 2, "Cancel", 55, 28, 50, 14,
     plat::res::kCtlDefault | plat::res::kCtlCancel | plat::res::kCtlTabStop | plat::res::kCtlGroup, 0},
};

constexpr plat::res::DialogTemplate kTemplate{kPrintAbortDialogTemplateId, "Printing", 160, 50, kControls};

}  // namespace

const plat::res::DialogTemplate& PrintAbortDialogTemplate() { return kTemplate; }
