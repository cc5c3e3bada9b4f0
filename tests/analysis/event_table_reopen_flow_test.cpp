// An event table read back through File > Open Events and saved again,
// headless through the menus: the sweeps keep the relevant ranges their table
// holds even where the front end would now set another window, and a table
// whose recording is open already adds nothing, so no event is saved twice.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/document.h"
#include "platform/dialogs/dialogs.h"
#include "resources/vyr/dialog_abf_file.h"
#include "resources/vyr/dialog_file_settings.h"
#include "tests/analysis/abf_fixture.h"
#include "tests/analysis/program_flow_fixture.h"
#include "tests/support/read_whole.h"

namespace {

using plat::testing::DialogDriver;

// Splits a table into its lines (CR LF) and joins them again.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}
std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) (text += line) += "\r\n";
  return text;
}
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  std::string field;
  while (std::getline(in, field, '\t')) fields.push_back(field);
  return fields;
}
std::string Fixed6(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.6f", value);
  return buffer;
}

// The table as a build whose epoch windows began at the epoch table's start
// wrote it: every relevant range and every segment `hold` seconds earlier.
std::string WithEarlierWindows(const std::string& table, double hold) {
  std::vector<std::string> lines = SplitLines(table);
  enum { Other, Sweeps, Segments } section = Other;
  for (std::string& line : lines) {
    if (line == "Sweeps" || line == "Segments" || line == "Events" || line == "File") {
      section = line == "Sweeps" ? Sweeps : line == "Segments" ? Segments : Other;
      continue;
    }
    std::vector<std::string> f = SplitTabs(line);
    if (section == Sweeps) {
      f[2] = Fixed6(std::stod(f[2]) - hold);
      f[3] = Fixed6(std::stod(f[3]) - hold);
    } else if (section == Segments) {
      for (std::size_t i = 2; i < f.size(); ++i) f[i] = Fixed6(std::stod(f[i]) - hold);
    } else {
      continue;
    }
    std::string joined;
    for (const std::string& field : f) (joined += field) += '\t';
    line = joined;
  }
  return JoinLines(lines);
}

class EventTableReopenFlow : public ProgramFlowTest {
 protected:
  EventTableReopenFlow() : ProgramFlowTest("analysis_event_table_reopen_flow") {}

  // The welcome, then File Settings set to ABF.
  void StartWithAbf() {
    h.OnMessageBox([](DialogDriver& d) { d.Click(plat::kAnswerOk); });
    h.OnModal(kFileSettingsDialogId, [](DialogDriver& d) {
      d.Choose(kFileSettingsDataFileType, 0);  // "Axon ABF (pClamp)"
      d.Click(kFileSettingsOk);
    });
  }
  // File > Open Data with detection on epoch 1 only ("Selected").
  void OpenSelectedEpoch(const std::string& recording) {
    AnswerFileDialog(recording);
    h.OnModal(kAbfFileDialogId, [](DialogDriver& d) {
      d.Choose(kAbfFileDetection, 1);  // "Selected"
      d.Type(kAbfFileDetectionEpoch, "1");
      d.Click(kAbfFileOk);
    });
    h.Then([this] { Menu({"File", "Open Data..."}); });
  }
  // Two events in every sweep, inside the epoch window.
  static void AddTwoEventsPerSweep() {
    DocumentState* document = Document();
    WindowRecord* frame = document->mainWindow;
    SweepTable& table = document->fileTable.records[0].sweeps;
    for (std::int32_t i = 0; i < table.count; ++i) {
      SweepRecord& r = table.records[i];
      if (r.kind != SweepKindSweep) continue;
      for (int k = 0; k < 2; ++k) {
        EventList* list = &r.events;
        EventRecord* e = GetEventRecord(frame, list, AppendEvent(frame, list, r.startTime + 0.05 + 0.1 * k));
        ASSERT_NE(e, nullptr);
        *e = {e->time, 0, k == 0 ? 0.0 : 2e-12, k == 0 ? 2e-12 : 0.0, 0, k == 0 ? 1 : 0, EventTypeEvent};
      }
    }
    document->fileTable.eventsSaved = 0;
  }
  static std::int32_t TotalEvents() {
    std::int32_t n = 0;
    const FileTable& files = Document()->fileTable;
    for (std::int32_t f = 0; f < files.count; ++f) {
      const SweepTable& t = files.records[f].sweeps;
      for (std::int32_t i = 0; i < t.count; ++i) n += t.records[i].events.count;
    }
    return n;
  }

  // Open, save, start anew, open the table as an older build wrote it and
  // save it again; then open the recording itself once more. The front end
  // puts epoch 1's window at [hold, epochEnd].
  void KeepTheTablesRanges(const std::string& recording, double hold, double epochEnd) {
    const std::string fresh = Path("fresh.evt");
    const std::string older = Path("older.evt");
    const std::string resaved = Path("resaved.evt");
    const std::string reopened = Path("reopened.evt");
    StartWithAbf();
    OpenSelectedEpoch(recording);
    h.Then([hold, epochEnd] {
      const SweepRecord& r = Document()->fileTable.records[0].sweeps.records[1];
      EXPECT_NEAR(r.relevantStart, hold, 1e-9) << "a recording opened anew gets the front end's window";
      EXPECT_NEAR(r.relevantEnd, epochEnd, 1e-9);
      AddTwoEventsPerSweep();
    });
    AnswerFileDialog(fresh);
    h.Then([this] { Menu({"File", "Save Events As..."}); });
    h.Then([this, fresh, older, hold] {
      WithEarlierWindowsWritten(fresh, older, hold);
      Menu({"File", "New"});
    });
    AnswerFileDialog(older);
    h.Then([this] { Menu({"File", "Open Events..."}); });
    h.Then([hold, epochEnd] {
      DocumentState* d = Document();
      ASSERT_EQ(d->fileTable.count, 1);
      const SweepTable& table = d->fileTable.records[0].sweeps;
      for (std::int32_t i = 0; i < table.count; ++i) {
        const SweepRecord& r = table.records[i];
        if (r.kind != SweepKindSweep) continue;
        SCOPED_TRACE(i);
        // What the Dataset window shows and the next save writes: the
        // table's range, the segment the table restored.
        EXPECT_NEAR(r.relevantStart, 0.0, 1e-9);
        EXPECT_NEAR(r.relevantEnd, epochEnd - hold, 1e-9);
        ASSERT_EQ(r.boundaryCount, 2);
        EXPECT_NEAR(r.boundaries[0], 0.0, 1e-9);
        EXPECT_NEAR(r.boundaries[1], epochEnd - hold, 1e-9);
      }
    });
    AnswerFileDialog(resaved);
    h.Then([this] { Menu({"File", "Save Events As..."}); });
    h.Then([this] { Menu({"File", "New"}); });
    OpenSelectedEpoch(recording);
    h.Then([hold] {
      const SweepRecord& r = Document()->fileTable.records[0].sweeps.records[1];
      EXPECT_NEAR(r.relevantStart, hold, 1e-9) << "the table's range belonged to the table's sweeps only";
      AddTwoEventsPerSweep();
    });
    AnswerFileDialog(reopened);
    h.Then([this] { Menu({"File", "Save Events As..."}); });
    h.Then([this] { Menu({"File", "Exit"}); });
    RunProgram();

    const std::string expected = ReadWhole(older);
    ASSERT_NE(expected, ReadWhole(fresh)) << "the older windows differ from the front end's";
    EXPECT_EQ(ReadWhole(resaved), expected) << "Open Events and Save Events As change nothing";
    EXPECT_EQ(ReadWhole(reopened), ReadWhole(fresh)) << "the recording opened anew is the front end's again";
  }
  static void WithEarlierWindowsWritten(const std::string& from, const std::string& to, double hold) {
    const std::string text = WithEarlierWindows(ReadWhole(from), hold);
    std::FILE* out = std::fopen(to.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
  }

  // Open Data, save, then Open Events on the same table (through `name`, a
  // path of the table's recording other than the one the table holds when
  // not empty): the program names the file, adds nothing, and the next save
  // writes what the first one wrote.
  void RefuseTheOpenRecording(const std::string& recording) {
    const std::string first = Path("first.evt");
    const std::string second = Path("second.evt");
    StartWithAbf();
    OpenSelectedEpoch(recording);
    std::int32_t events = 0;
    h.Then([&events] {
      AddTwoEventsPerSweep();
      events = TotalEvents();
    });
    AnswerFileDialog(first);
    h.Then([this] { Menu({"File", "Save Events As..."}); });
    AnswerFileDialog(first);
    std::string shown;
    h.OnMessageBox([&shown](DialogDriver& d) {
      shown = d.Text(plat::kMessageBoxTextId);
      d.Click(plat::kAnswerOk);
    });
    h.Then([this] { Menu({"File", "Open Events..."}); });
    h.Then([&events] {
      EXPECT_EQ(Document()->fileTable.count, 1) << "the open recording is not added again";
      EXPECT_EQ(TotalEvents(), events);
    });
    AnswerFileDialog(second);
    h.Then([this] { Menu({"File", "Save Events As..."}); });
    h.Then([this] { Menu({"File", "Exit"}); });
    RunProgram();

    EXPECT_NE(shown.find("\"" + recording + "\""), std::string::npos) << shown;
    EXPECT_NE(shown.find("open already"), std::string::npos) << shown;
    EXPECT_EQ(ReadWhole(second), ReadWhole(first)) << "every event once";
  }
};

// A recording of two sweeps of 6400 samples at 100 us whose epoch 1 lasts
// 4000 samples; the reader puts its window behind the hold of 1/64 of the
// sweep, from 0.01 s on.
void WriteTwoSweepRecording(const std::string& path) {
  AbfFixture f;
  f.operationMode = 5;
  f.sampleInterval = 1e-4;
  f.sweeps = 2;
  f.samplesPerSweep = 6400;
  f.epochs = {{1, -80, 0, 4000, 0}};
  for (int i = 0; i < 2 * 6400; ++i) f.samples.push_back(i % 6400 < 3000 ? 0.0f : 2.0f);
  WriteAbfFixture(path, f);
}

TEST_F(EventTableReopenFlow, ATablesSweepsKeepTheirRangesAndARecordingOpenedAnewGetsTheFrontEnds) {
  const std::string recording = Path("steps.abf");
  WriteTwoSweepRecording(recording);
  KeepTheTablesRanges(recording, 0.01, 0.41);
}

TEST_F(EventTableReopenFlow, OpeningTheTableOfTheOpenRecordingAddsNothing) {
  const std::string recording = Path("steps.abf");
  WriteTwoSweepRecording(recording);
  RefuseTheOpenRecording(recording);
}

using RealDataEventTableReopenFlow = EventTableReopenFlow;

TEST_F(RealDataEventTableReopenFlow, ATablesSweepsKeepTheirRanges) {
  const std::string recording = std::string(HOLMIRA_DATA_DIR) + "/abf2/model_vc_step.abf";
  ASSERT_TRUE(std::filesystem::exists(recording)) << recording << " is missing (HOLMIRA_DATA_DIR)";
  // A hold of 156 samples at 50 us before an epoch of 4000.
  KeepTheTablesRanges(recording, 0.0078, 0.2078);
}

TEST_F(RealDataEventTableReopenFlow, OpeningTheTableOfTheOpenRecordingAddsNothing) {
  const std::string recording = std::string(HOLMIRA_DATA_DIR) + "/abf2/model_vc_step.abf";
  ASSERT_TRUE(std::filesystem::exists(recording)) << recording << " is missing (HOLMIRA_DATA_DIR)";
  RefuseTheOpenRecording(recording);
}

}  // namespace
