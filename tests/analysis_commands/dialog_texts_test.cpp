// Every dialog of the analysis program as its command opens it on a loaded
// sweep: each control's text, each entry of its lists and each value the
// dialog starts with fits its control at the dialog font. The ABF dialog
// shows what real recordings hold.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "analysis/file_table.h"
#include "analysis_commands/binary_export_dialogs.h"
#include "analysis_commands/data_display_dialog.h"
#include "analysis_commands/data_filter_dialog.h"
#include "analysis_commands/data_settings_dialog.h"
#include "analysis_commands/data_status_dialog.h"
#include "analysis_commands/file_settings_dialog.h"
#include "analysis_commands/file_type_dialogs.h"
#include "analysis_commands/graph_export.h"
#include "analysis_commands/histogram_dialogs.h"
#include "analysis_commands/leak_settings_dialog.h"
#include "analysis_commands/model_settings_dialog.h"
#include "analysis_commands/selection_apply_to_dialog.h"
#include "analysis_commands/selection_commands.h"
#include "analysis_commands/text_export.h"
#include "platform/dialogs/dialogs.h"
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
#include "tests/analysis_commands/dialog_fixture.h"
#include "tests/support/dialog_texts/dialog_texts.h"

namespace {

using plat::testing::DialogDriver;

// Measures the dialog the call opens, then cancels it; false when no such
// dialog came.
bool MeasureDialog(plat::testing::Harness& h, int id, const std::function<void()>& open) {
  bool shown = false;
  h.OnModal(id, [&](DialogDriver& d) {
    shown = true;
    for (const std::string& cut : CutDialogTexts(d.Dialog())) ADD_FAILURE() << cut;
    d.Key(plat::kVkEscape);
  });
  open();
  h.Pump();
  return shown;
}

class DialogTextsTest : public DialogTest {
 protected:
  std::int32_t Record(const char* name, std::uint8_t type) {
    return AddDataFileRecord(frame, name, static_cast<std::int32_t>(std::strlen(name)) + 1, type);
  }
};

TEST_F(DialogTextsTest, EveryDialogShowsItsTextsWhole) {
  LoadTestSweep();
  Open(WindowKind::Data);
  const std::vector<std::pair<int, std::function<void()>>> openers = {
      {kFileSettingsDialogId, [&] { RunFileSettingsDialog(frame); }},
      {kDataSettingsDialogId, [&] { RunDataSettingsDialog(frame); }},
      {kDataFilterDialogId, [&] { RunDataFilterDialog(frame); }},
      {kDataDisplayDialogId, [&] { RunDataDisplayDialog(frame); }},
      {kDataStatusDialogId, [&] { RunDataStatusDialog(frame); }},
      {kLeakSettingsDialogId, [&] { RunDataLeakSettingsDialog(frame); }},
      {kExportBinaryDialogId, [&] { RunExportBinaryDialog(frame); }},
      {kExportSegmentsDialogId, [&] { RunExportSegmentsDialog(frame); }},
      {kExportTextDialogId, [&] { ExportText(frame); }},
      {kExportGraphDialogId, [&] { ExportGraph(frame); }},
      {kHistogramFilterDialogId, [&] { RunSweepHistogramFilterDialog(frame); }},
      {kHistogramScalingDialogId, [&] { RunSweepHistogramScalingDialog(frame); }},
      {kHistogramFitSettingsDialogId, [&] { RunSweepHistogramFitSettingsDialog(frame); }},
      {kHistogramStyleDialogId, [&] { RunSweepHistogramStyleDialog(frame); }},
      {kModelSettingsDialogId, [&] { RunModelSettingsDialog(frame); }},
      {kSelectionApplyToDialogId, [&] { RunSelectionApplyToDialog(frame); }},
      {kSelectionDisplayDialogId, [&] { RunSelectionDisplayDialog(frame); }},
      {kLoadEventsDialogId, [&] { RunLoadEventsDialog(frame); }},
      {kRawContinuousDialogId, [&] { RunRawContinuousDialog(frame, Record("r.dat", DataFileRawContinuous)); }},
      {kPulseFileDialogId, [&] { RunPulseFileDialog(frame, Record("p.pul", DataFilePulse)); }},
      {kPlenixChannelDialogId, [&] { RunPlenixChannelDialog(frame, Record("p.zul", DataFilePlenix), 16); }},
  };
  std::set<int> opened;
  for (const auto& [id, open] : openers) {
    SCOPED_TRACE("dialog " + std::to_string(id));
    EXPECT_TRUE(MeasureDialog(h, id, open));
    opened.insert(id);
  }
  // The ABF and Korvel dialogs offer what a recording holds (the ABF
  // dialog's real recordings are measured below); Detection and Correction
  // run modeless beside the Data window and show only their templates'
  // own texts, which the templates' test measures.
  for (const int shownElsewhere : {kAbfFileDialogId, static_cast<int>(kKorvelChannelDialogId), kDetectionDialogTemplate.id,
                                   static_cast<int>(kCorrectionDialogId)}) {
    opened.insert(shownElsewhere);
  }
  std::set<int> templates;
  for (const plat::res::DialogTemplate* t : VyrDialogs()) templates.insert(t->id);
  EXPECT_EQ(opened, templates) << "every template of the program is opened here";
}

// The program's own front ends read the recordings.
class RealDataDialogTextsTest : public WindowedDocumentTest {};

// Every ABF recording of the shared data opened as a user opens it: its
// channels, its notes and its values fit the dialog.
TEST_F(RealDataDialogTextsTest, TheAbfDialogShowsEveryRecordingsTextsWhole) {
  ASSERT_TRUE(AllocateFileTable(frame));
  int recordings = 0;
  for (const char* folder : {"abf1", "abf2", "single_channel"}) {
    const std::filesystem::path dir = std::filesystem::path(HOLMIRA_DATA_DIR) / folder;
    ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir << " is missing (HOLMIRA_DATA_DIR)";
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      if (entry.path().extension() != ".abf") continue;
      SCOPED_TRACE(entry.path().string());
      const std::string path = entry.path().string();
      EXPECT_TRUE(MeasureDialog(h, kAbfFileDialogId, [&] {
        const char* cursor = nullptr;
        OpenDataFileOfType(frame, path.c_str(), 0, DataFilePClamp, &cursor, nullptr);
      }));
      ++recordings;
    }
  }
  EXPECT_GT(recordings, 10);
}

}  // namespace
