// Dialog templates of the analysis program.
#include "platform/res/dialog_template.h"
#include "resources/vyr/data_dialog_templates.h"
#include "resources/vyr/detection_dialog.h"
#include "resources/vyr/dialog_abf_file.h"
#include "resources/vyr/dialog_file_settings.h"
#include "resources/vyr/dialog_model_settings.h"
#include "resources/vyr/dialog_selection.h"
#include "resources/vyr/export_dialog_templates.h"
#include "resources/vyr/file_type_dialog_templates.h"
#include "resources/vyr/histogram_dialog_templates.h"
#include "resources/vyr/vyr_resources.h"

namespace {

// Holds pointers, so each template stays defined in its own header and a new dialog needs both an
// include above and an entry here. A template left out of this list is missing from the span below
// and so from the set that VyrResources builds. The array's length follows from its entries; no
// count has to be kept in step.
constexpr const plat::res::DialogTemplate* kDialogs[] = {
    &kFileSettingsDialog, &kAbfFileDialog,       &kDetectionDialogTemplate, &kRawContinuousDialog,
    &kPulseFileDialog,    &kKorvelChannelDialog, &kPlenixChannelDialog, &kLoadEventsDialog,
    &kDataDisplayDialog,  &kExportBinaryDialog,  &kLeakSettingsDialog,  &kExportSegmentsDialog,
    &kDataStatusDialog,   &kExportTextDialog,    &kExportGraphDialog,   &kCorrectionDialogTemplate,
    &kHistogramFilterDialog, &kHistogramScalingDialog, &kHistogramFitSettingsDialog, &kHistogramStyleDialog,
    &kDataSettingsDialog,    &kDataFilterDialog,
    &kModelSettingsDialog, &kSelectionApplyToDialog, &kSelectionDisplayDialog,
};

}  // namespace

// The span refers to an array with static storage, so it stays valid for the whole run.
std::span<const plat::res::DialogTemplate* const> VyrDialogs() { return kDialogs; }
