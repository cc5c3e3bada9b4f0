// Reads the fitting program refuses, headless through its menus: each
// message says which file could not be read and why. A reason of the
// platform's own (no regular file) comes as its text without a number, and
// a preferences file that is there but cannot be read is no first start.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dialogs/dialogs.h"
#include "platform/sys/sys.h"
#include "resources/pirnel/pirnel_dialogs.h"
#include "tests/fitting_ui/pirnel_program_fixture.h"

namespace {

using plat::testing::DialogDriver;

constexpr const char* kNotRegular = "Not a regular file (a device, a FIFO or a socket).";

class PirnelRefusedReadFlow : public PirnelProgramTest {
 protected:
  PirnelRefusedReadFlow() : PirnelProgramTest("pirnel_refused_read_flow") {}
  void SetUp() override {
    PirnelProgramTest::SetUp();
    ::alarm(120);  // a FIFO waited on would hang the test
  }
  void TearDown() override {
    ::alarm(0);
    PirnelProgramTest::TearDown();
  }
  // The next message box is kept in shown and answered with OK.
  void KeepMessage() {
    h.OnMessageBox([this](DialogDriver& d) {
      shown.push_back(d.Text(plat::kMessageBoxTextId));
      d.Click(plat::kAnswerOk);
    });
  }
  // The welcome, then the start's File Settings dialog left with Cancel.
  void Start() {
    h.OnMessageBox([](DialogDriver& d) { d.Click(plat::kAnswerOk); });
    h.OnModal(kFitFileSettingsDialogId, [](DialogDriver& d) { d.Click(kFitFileSettingsCancel); });
  }

  std::vector<std::string> shown;
};

TEST_F(PirnelRefusedReadFlow, OpenAndLoadPreferencesNameWhatIsNoRegularFileAndGiveTheReasonWithoutANumber) {
  const std::string fifo = Path("fifo.evt");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  Start();
  for (const char* item : {"Open...", "Load Preferences..."}) {
    AnswerFileDialog(fifo);
    h.Then([this, item] { Menu({"File", item}); });
    KeepMessage();
  }
  h.Then([this] { Menu({"File", "Exit"}); });
  RunProgram();
  const std::string refusal = std::string("Could not open file fifo.evt.\n") + kNotRegular;
  EXPECT_EQ(shown, (std::vector<std::string>{refusal, refusal}));
}

// A preferences file that is there but cannot be read is no first start:
// instead of the welcome, the user learns that the saved settings are not
// in force, and why.
TEST_F(PirnelRefusedReadFlow, APreferencesFileThatIsNoRegularFileIsReportedAtTheStartNotWelcomed) {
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
    h.OnModal(kFitFileSettingsDialogId, [](DialogDriver& d) { d.Click(kFitFileSettingsCancel); });
    // The settings cannot be saved over it at the exit either.
    KeepMessage();
    h.Then([this] { Menu({"File", "Exit"}); });
    RunProgram();
    EXPECT_EQ(shown,
              (std::vector<std::string>{"The preferences file " + PreferencesFile() +
                                            " could not be read, so Pirnel starts with its default settings.\n" +
                                            kNotRegular,
                                        "Pirnel could not save the preferences file " + PreferencesFile() + ".\n" +
                                            kNotRegular}));
  }
}

}  // namespace
