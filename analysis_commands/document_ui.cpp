/*
 * Binds the callbacks that the document and its windows use to the routines that carry them out.
 * One call of InstallDocumentUiHooks sets both tables: the document hooks are built in a local and
 * handed over as an object, the menu hooks as the address of a constant. A request for a menu bar
 * then comes in through the second table, and InstallMenuBar picks the installer.
 */
#include "analysis_commands/document_ui.h"

#include "analysis/ui_hooks.h"
#include "analysis_commands/correction_dialog.h"
#include "analysis_commands/file_type_dialogs.h"
#include "analysis_commands/menu_commands.h"
#include "analysis_windows/dataset_window.h"
#include "analysis_windows/window_kinds.h"
#include "analysis_windows/window_services.h"

namespace {

// The bar a window names, built by its installer.
void InstallMenuBar(WindowRecord* frame, MenuBar bar) {
  // There is no default case: a value not listed installs nothing, so a new MenuBar enumerator
  // needs its own case here.
  switch (bar) {
    case MenuBar::Default: InstallDefaultMenus(frame); break;
    case MenuBar::Data: InstallDataWindowMenus(frame); break;
    case MenuBar::Events: InstallEventsWindowMenus(frame); break;
    case MenuBar::SweepHistogram: InstallSweepHistogramMenus(frame); break;
    case MenuBar::SelectionHistogram: InstallSelectionHistogramMenus(frame); break;
    case MenuBar::Dataset: InstallDatasetWindowMenus(frame); break;
    case MenuBar::Selection: InstallSelectionWindowMenus(frame); break;
    case MenuBar::Filelist: InstallFilelistWindowMenus(frame); break;
    case MenuBar::Model: InstallModelWindowMenus(frame); break;
  }
}

// Static storage matters: SetAnalysisMenuHooks receives this table's address, and a local table
// would be gone once the installing function returned.
constexpr AnalysisMenuHooks kMenuHooks{InstallMenuBar, UpdateWindowMenuItems};

}  // namespace

void InstallDocumentUiHooks() {
  DocumentUiHooks hooks{};
  hooks.redrawPendingWindows = RedrawPendingWindows;
  hooks.refreshDataWindow = RefreshDataWindow;
  hooks.refreshDatasetWindow = RefreshDatasetWindow;
  hooks.updateDataHorizontalScrollRange = UpdateDataHorizontalScrollRange;
  hooks.updateDataVerticalScrollRange = UpdateDataVerticalScrollRange;
  hooks.updateEventsScrollRange = UpdateEventsScrollRange;
  hooks.goToSweep = GoToSweep;
  hooks.installDetectionDialogMenus = InstallDetectionDialogMenus;
  hooks.installDefaultMenus = InstallDefaultMenus;
  hooks.updateCorrectionButtons = UpdateCorrectionButtons;
  hooks.closeCorrectionDialog = CloseCorrectionDialog;
  hooks.runAbfFileDialog = RunAbfFileDialog;
  hooks.runKorvelChannelDialog = RunKorvelChannelDialog;
  hooks.runPlenixChannelDialog = RunPlenixChannelDialog;
  hooks.runPulseFileDialog = RunPulseFileDialog;
  hooks.runRawContinuousDialog = RunRawContinuousDialog;
  SetDocumentUiHooks(hooks);
  SetAnalysisMenuHooks(&kMenuHooks);
}
