// Reads the analysis program refuses, headless through its menus: each
// message says which file could not be read and why. A reason of the
// platform's own (no regular file, a file too large to read) comes as its
// text without a number; a preferences file that is there but cannot be read
// is no first start; and a sweep number no sweep can have is damage, the
// first line of a section included.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dialogs/dialogs.h"
#include "platform/sys/sys.h"
#include "resources/vyr/dialog_abf_file.h"
#include "resources/vyr/dialog_file_settings.h"
#include "resources/vyr/file_type_dialog_templates.h"
#include "tests/analysis/abf_fixture.h"
#include "tests/analysis/program_flow_fixture.h"

namespace {

using plat::testing::DialogDriver;

constexpr const char* kNotRegular = "Not a regular file (a device, a FIFO or a socket).";

class RefusedReadFlow : public ProgramFlowTest {
 protected:
  RefusedReadFlow() : ProgramFlowTest("analysis_refused_read_flow") {}
  void SetUp() override {
    ProgramFlowTest::SetUp();
    ::alarm(120);  // a FIFO waited on would hang the test
  }
  void TearDown() override {
    ::alarm(0);
    ProgramFlowTest::TearDown();
  }
  std::string PreferencesFile() const { return Path("config/Holmira/Vyr.set"); }
  // The next message box: a question (whether to save the changed table)
  // is answered No; any other message is kept in shown and answered OK.
  void KeepMessage() {
    h.OnMessageBox([this](DialogDriver& d) {
      const std::string text = d.Text(plat::kMessageBoxTextId);
      if (!text.empty() && text.back() == '?') {
        d.Click(plat::kAnswerNo);
        return;
      }
      shown.push_back(text);
      d.Click(plat::kAnswerOk);
    });
  }
  // The welcome, then the start's File Settings dialog set to `type` (0:
  // ABF).
  void Start(int type) {
    h.OnMessageBox([](DialogDriver& d) { d.Click(plat::kAnswerOk); });
    h.OnModal(kFileSettingsDialogId, [type](DialogDriver& d) {
      d.Choose(kFileSettingsDataFileType, type);
      d.Click(kFileSettingsOk);
    });
  }
  // File > Open Data of an ABF recording of 2000 samples.
  void OpenRecording(const std::string& recording) {
    AbfFixture fixture;
    fixture.samples.assign(2000, 1.0f);
    WriteAbfFixture(recording, fixture);
    AnswerFileDialog(recording);
    h.OnModal(kAbfFileDialogId, [](DialogDriver& d) { d.Click(kAbfFileOk); });
    h.Then([this] { Menu({"File", "Open Data..."}); });
  }
  // A file of `size` bytes that takes no room on the disk.
  std::string SparseFile(const char* name, std::int64_t size) const {
    const std::string path = Path(name);
    std::ofstream(path, std::ios::binary) << "5\r\n";
    std::filesystem::resize_file(path, static_cast<std::uintmax_t>(size));
    return path;
  }

  std::vector<std::string> shown;
};

TEST_F(RefusedReadFlow, EveryOpenerNamesWhatIsNoRegularFileAndGivesTheReasonWithoutANumber) {
  const std::string fifo = Path("recording.dat");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string cannotOpen = "Cannot open file " + fifo + ".\n" + kNotRegular;
  const std::string cannotRead = "Cannot read file " + fifo + ".\n" + kNotRegular;
  // File > Open Data of each type, from "Axon ABF (pClamp)" (0) to "Raw
  // Continuous" (5); the first is chosen at the start.
  Start(0);
  for (int type = 0; type < 6; ++type) {
    if (type > 0) {
      h.Then([this] { Menu({"File", "Settings..."}); });
      h.OnModal(kFileSettingsDialogId, [type](DialogDriver& d) {
        d.Choose(kFileSettingsDataFileType, type);
        d.Click(kFileSettingsOk);
      });
    }
    AnswerFileDialog(fifo);
    h.Then([this] { Menu({"File", "Open Data..."}); });
    KeepMessage();
  }
  for (const char* item : {"Open Events...", "Open Model...", "Load Preferences..."}) {
    AnswerFileDialog(fifo);
    h.Then([this, item] { Menu({"File", item}); });
    KeepMessage();
  }
  h.Then([this] { Menu({"File", "Exit"}); });
  RunProgram();
  EXPECT_EQ(shown, (std::vector<std::string>{cannotOpen, cannotOpen, cannotOpen, cannotOpen, cannotOpen, cannotOpen,
                                             cannotRead, cannotRead, cannotOpen}));
}

// The reader takes a text whose length fits 32 bits; a larger file is
// refused for its size, which closing other programs would not change.
TEST_F(RefusedReadFlow, ATextBeyondTheReadersLimitIsTooLargeToRead) {
  const std::string table = SparseFile("huge.evt", std::int64_t{INT32_MAX} + 1);
  const std::string model = SparseFile("huge.mdl", std::int64_t{3} << 30);
  Start(0);
  AnswerFileDialog(table);
  h.Then([this] { Menu({"File", "Open Events..."}); });
  KeepMessage();
  AnswerFileDialog(model);
  h.Then([this] { Menu({"File", "Open Model..."}); });
  KeepMessage();
  h.Then([this] { Menu({"File", "Exit"}); });
  RunProgram();
  EXPECT_EQ(shown, (std::vector<std::string>{"Cannot read file " + table + ".\nThe file is too large to read.",
                                             "Cannot read file " + model + ".\nThe file is too large to read."}));
}

// A preferences file that is there but cannot be read is no first start:
// instead of the welcome, the user learns that the saved settings are not
// in force, and why.
TEST_F(RefusedReadFlow, APreferencesFileThatIsNoRegularFileIsReportedAtTheStartNotWelcomed) {
  std::filesystem::create_directories(std::filesystem::path(PreferencesFile()).parent_path());
  struct Case {
    const char* claim;
    void (*make)(const std::string& path);
  };
  const Case cases[] = {
      {"a FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
      {"a link to /dev/zero", [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.claim);
    std::filesystem::remove(PreferencesFile());
    c.make(PreferencesFile());
    shown.clear();
    KeepMessage();
    h.OnModal(kFileSettingsDialogId, [](DialogDriver& d) { d.Click(kFileSettingsCancel); });
    // The settings cannot be saved over it at the exit either.
    KeepMessage();
    h.Then([this] { Menu({"File", "Exit"}); });
    RunProgram();
    EXPECT_EQ(shown, (std::vector<std::string>{
                         "Preferences file " + PreferencesFile() +
                             " could not be read, so the program starts with its default settings.\n" + kNotRegular,
                         "The program could not save the preferences file " + PreferencesFile() + ".\n" +
                             kNotRegular}));
  }
}

// The reader once marked "no sweep yet" with the lowest sweep number, so
// that number on a section's first line passed unchecked, and its events
// were reported as another recording's. It is damage like every other
// number no sweep can have.
TEST_F(RefusedReadFlow, TheLowestSweepNumberIsDamageOnTheFirstLineOfASection) {
  const std::string recording = Path("recording.abf");
  const std::string unversioned = Path("unversioned.evt");
  const std::string versioned = Path("versioned.evt");
  // At time 0, where the event would lie inside any sweep.
  const std::string lowest = std::to_string(INT32_MIN);
  std::ofstream(unversioned, std::ios::binary) << lowest << "\t0\t0\t0\t2e-12\t0\t1\r\n";
  std::ofstream(versioned, std::ios::binary)
      << "5\r\nFile\r\npClamp6\t" << recording << "\t1\t1\t3\t1\t0\t1.000000E+00\r\nSweeps\r\nSegments\r\nEvents\r\n"
      << lowest << "\t0.00000000\t0\t2e-12\t1\t0\r\n";
  const std::string corrupted = "The import event table is corrupted. Error occurred at number 1 of Event record.";
  Start(0);
  // File > Open Events of the version 5 table, which opens the recording.
  AnswerFileDialog(versioned);
  h.Then([this] { Menu({"File", "Open Events..."}); });
  KeepMessage();
  // File > Open Data, then File > Load Events of the table without a
  // version line, in the program's own format.
  OpenRecording(recording);
  h.OnModal(kLoadEventsDialogId, [](DialogDriver& d) {
    d.Choose(3, 1);
    d.Click(1);
  });
  AnswerFileDialog(unversioned);
  h.Then([this] { Menu({"File", "Load Events..."}); });
  KeepMessage();
  h.Then([this] { Menu({"File", "Exit"}); });
  KeepMessage();  // the question whether to save the table
  RunProgram();
  EXPECT_EQ(shown, (std::vector<std::string>{corrupted, corrupted}));
}

}  // namespace
