#include "analysis_commands/document_ui.h"

#include "analysis/ui_hooks.h"
#include "analysis_commands/correction_dialog.h"
#include "analysis_commands/file_type_dialogs.h"
#include "analysis_commands/menu_commands.h"
#include "analysis_windows/dataset_window.h"
#include "analysis_windows/window_services.h"

void InstallDocumentUiHooks() {
  DocumentUiHooks hooks{};
  hooks.redrawPendingWindows = RedrawPendingWindows;
  hooks.refreshDataWindow = RefreshDataWindow;
  hooks.refreshDatasetWindow = RefreshDatasetWindow;
  hooks.updateDataHorizontalScrollRange = UpdateDataHorizontalScrollRange;
  hooks.updateDataVerticalScrollRange = UpdateDataVerticalScrollRange;
  hooks.updateEventsScrollRange = UpdateEventsScrollRange;
  hooks.goToSweep = GoToSweep;
  hooks.installDefaultMenus = InstallDefaultMenus;
  hooks.installDetectionDialogMenus = InstallDetectionDialogMenus;
  hooks.updateCorrectionButtons = UpdateCorrectionButtons;
  hooks.runAbfFileDialog = RunAbfFileDialog;
  hooks.runKorvelChannelDialog = RunKorvelChannelDialog;
  hooks.runPlenixChannelDialog = RunPlenixChannelDialog;
  hooks.runPulseFileDialog = RunPulseFileDialog;
  hooks.runRawContinuousDialog = RunRawContinuousDialog;
  SetDocumentUiHooks(hooks);
}
