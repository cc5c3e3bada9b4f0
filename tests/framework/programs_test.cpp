// The two program entries and their menu resources.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "apps/pirnel/pirnel_program.h"
#include "apps/vyr/vyr_program.h"
#include "fixture.h"
#include "platform/dialogs/dialogs.h"
#include "platform/sys/sys.h"
#include "platform/windraw/windraw.h"
#include "resources/pirnel/pirnel_menus.h"
#include "resources/pirnel/pirnel_resources.h"
#include "resources/vyr/vyr_resources.h"

namespace fwtest {
namespace {

struct ProgramCase {
  const char* name;
  int (*run)();
  const char* title;
  std::vector<std::string> titles;
};

// The programs read and write their preferences in the application-data
// folder: tests give them a folder of their own.
class ScratchConfig {
 public:
  ScratchConfig() {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    had_ = old != nullptr;
    if (had_) old_ = old;
    dir_ = std::filesystem::temp_directory_path() /
           ("programs_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(dir_);
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
  }
  ~ScratchConfig() {
    if (had_) setenv("XDG_CONFIG_HOME", old_.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

 private:
  bool had_ = false;
  std::string old_;
  std::filesystem::path dir_;
};

class ProgramTest : public ::testing::TestWithParam<ProgramCase> {
 protected:
  ScratchConfig config;
};

// The analysis program greets a user without preferences and offers File
// Settings before its loop starts: both are answered, with an empty
// application-data folder so that no real preferences take part.
void AnswerVyrStartup(plat::testing::Harness& h) {
  static const std::string folder = [] {
    std::string path = ::testing::TempDir() + "vyr_programs_test_config";
    mkdir(path.c_str(), 0700);
    return path;
  }();
  setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  // The program writes its preferences at exit; each start is a first start.
  std::remove((folder + "/Holmira/Vyr.set").c_str());
  h.OnMessageBox([](plat::testing::DialogDriver& d) { d.Click(plat::kAnswerOk); });
  h.OnModal(126, [](plat::testing::DialogDriver& d) { d.Click(2); });
}

// The fitting program greets a user without preferences and offers File
// Settings: both are answered, the dialog with its Cancel button (3).
void AnswerPirnelStartup(plat::testing::Harness& h) {
  h.OnMessageBox([](plat::testing::DialogDriver& d) { d.Click(plat::kAnswerOk); });
  h.OnModal(122, [](plat::testing::DialogDriver& d) { d.Click(3); });
}

TEST_P(ProgramTest, ShowsItsFrameWithTheRealBarAndEndsWhenClosed) {
  plat::testing::Harness h;
  if (GetParam().run == RunVyrProgram) AnswerVyrStartup(h);
  if (GetParam().run == RunPirnelProgram) AnswerPirnelStartup(h);
  plat::WinId frame = plat::kNoWindow;
  std::vector<std::string> titles;
  h.Then([&] {
    for (plat::WinId w : plat::GetChildren(plat::kNoWindow))
      if (std::string(plat::GetClassName(w)) == kFrameWindowClass) frame = w;
    plat::MenuHandle bar = plat::GetWindowMenu(frame);
    for (int i = 0; i < plat::GetMenuItemCount(bar); ++i)
      titles.push_back(plat::testing::MenuLabel(plat::GetMenuItemText(bar, i)));
    h.ClickCloseBox(frame);
  });
  EXPECT_EQ(GetParam().run(), 0);
  EXPECT_EQ(titles, GetParam().titles);
  EXPECT_FALSE(plat::IsWindow(frame));
  EXPECT_EQ(h.PendingSteps(), 0u);
  SetApplicationInit(nullptr);
  SetApplicationMain(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramTest,
                         ::testing::Values(ProgramCase{"Vyr", RunVyrProgram, "Vyr", {"File", "View", "Help"}},
                                           ProgramCase{"Pirnel", RunPirnelProgram, "Pirnel",
                                                       {"File", "Settings", "View", "Help"}}),
                         [](const ::testing::TestParamInfo<ProgramCase>& i) { return std::string(i.param.name); });

TEST(ProgramTitleTest, FrameCarriesTheProgramName) {
  ScratchConfig config;
  plat::testing::Harness h;
  AnswerVyrStartup(h);
  std::string title;
  h.Then([&] {
    for (plat::WinId w : plat::GetChildren(plat::kNoWindow))
      if (std::string(plat::GetClassName(w)) == kFrameWindowClass) {
        title = plat::GetWindowText(w);
        h.ClickCloseBox(w);
      }
  });
  RunVyrProgram();
  EXPECT_EQ(title, "Vyr");
  SetApplicationInit(nullptr);
  SetApplicationMain(nullptr);
}

// Every command of a menu resource is its menu number x 256 + its 1-based
// position, the same number in every item of one popup.
void CheckIds(std::span<const plat::res::MenuItemTemplate> items, const std::string& where) {
  int menuNumber = -1;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto& it = items[i];
    if (it.kind == plat::res::kItemPopup) {
      CheckIds(it.popup, where + " > " + it.text);
      continue;
    }
    if (it.kind != plat::res::kItemCommand) continue;
    EXPECT_EQ(it.id & 0xFF, static_cast<int>(i + 1)) << where << " > " << it.text;
    if (menuNumber < 0) menuNumber = it.id >> 8;
    EXPECT_EQ(it.id >> 8, menuNumber) << where << " > " << it.text;
  }
}

TEST(MenuResourceTest, CommandIdsFollowMenuNumberAndPosition) {
  for (const plat::res::ResourceSet* set : {&VyrResources(), &PirnelResources()})
    for (const auto& m : set->menus) CheckIds(m.items, std::string(set->programName) + " " + std::to_string(m.id));
}

struct AccelCheck {
  const plat::res::ResourceSet* (*set)();
  char key;
  int command;
};
TEST(MenuResourceTest, AcceleratorTablesHoldTheProgramsKeys) {
  const plat::res::AccelTemplate* v = plat::res::FindAccelerators(&VyrResources(), 1);
  const plat::res::AccelTemplate* p = plat::res::FindAccelerators(&PirnelResources(), 1);
  ASSERT_NE(v, nullptr);
  ASSERT_NE(p, nullptr);
  auto find = [](const plat::res::AccelTemplate* t, char key) {
    for (auto& e : t->entries)
      if (e.key == key && e.mods == plat::res::kAccelCtrl) return static_cast<int>(e.commandId);
    return -1;
  };
  EXPECT_EQ(v->entries.size(), 20u);
  EXPECT_EQ(find(v, 'N'), 51713);
  EXPECT_EQ(find(v, 'A'), 53000);
  EXPECT_EQ(find(v, 'K'), 63239);
  EXPECT_EQ(find(v, 'Z'), 63240);
  EXPECT_EQ(find(v, 'W'), 51716);
  EXPECT_EQ(find(v, 'Q'), -1);
  EXPECT_EQ(p->entries.size(), 12u);
  EXPECT_EQ(find(p, 'O'), 51713);
  EXPECT_EQ(find(p, 'A'), 209 * 256 + 8);
  EXPECT_EQ(find(p, 'S'), 202 * 256 + 6);
}

TEST(MenuResourceTest, VyrCtrlNReachesTheFrameWhateverWindowIsActive) {
  plat::testing::Harness h;
  RegisterWindowClasses(&VyrResources());
  g_calls.clear();
  WindowRecord* frame = CreateFrameWindow(&VyrResources(), "Frame", 0, 0, 0, 0, nullptr, RecordingTable());
  ASSERT_EQ(ReplaceMenuBar(&VyrResources(), frame, kVyrMenuBar), 0);
  ShowAndUpdateWindow(frame);
  WindowRecord* c = CreateChildWindow(&VyrResources(), frame, "C", 0, 0, 0, 0, 1, 1, nullptr, RecordingTable());
  h.Accelerator('N');
  RunMessageLoop(&VyrResources(), frame);
  EXPECT_NE(std::find(g_calls.begin(), g_calls.end(), "command Frame 202/1"), g_calls.end());
  DestroyWindowRecord(c);
  DestroyWindowRecord(frame);
}

// ---------------------------------------------------------------- memory
// What each program says when it cannot start, and when a menu or a dialog
// cannot be shown for lack of memory.
struct MemoryCase {
  const char* name;
  int (*run)();
  void (*answerStartup)(plat::testing::Harness& h);
  const char* startLine;
  const char* menuMessage;
  const char* dialogMessage;
  // Asks for a dialog of the program whose first allocation is its own.
  void (*openDialog)(plat::testing::Harness& h, plat::WinId frame);
};

// The analysis program's File > Open Data goes straight to its file dialog;
// the fitting program's File > Open makes its tables first, so its File >
// Settings stands for its dialogs.
void OpenVyrDataDialog(plat::testing::Harness& h, plat::WinId) { h.Accelerator('O'); }
void OpenPirnelSettingsDialog(plat::testing::Harness&, plat::WinId frame) {
  plat::PostMessage(frame, plat::kMsgCommand, MenuCommandId(kFitFileMenu, kFitFileSettings));
}

constexpr const char* kVyrWindowMemory =
    "Insufficient memory for the window/dialog. You can either select \"Settings\" in the \"File\" menu, reduce "
    "\"Sweep points\" and \"Event table entries\" or close other applications to free up memory.";

class ProgramMemoryTest : public ::testing::TestWithParam<MemoryCase> {
 protected:
  void TearDown() override {
    plat::ArmAllocationFailure(0);
    SetApplicationInit(nullptr);
    SetApplicationMain(nullptr);
  }
  static plat::WinId FrameWindow() {
    for (plat::WinId w : plat::GetChildren(plat::kNoWindow))
      if (std::string(plat::GetClassName(w)) == kFrameWindowClass) return w;
    return plat::kNoWindow;
  }
  static std::vector<std::string> BarTitles(plat::WinId frame) {
    std::vector<std::string> titles;
    plat::MenuHandle bar = plat::GetWindowMenu(frame);
    for (int i = 0; i < plat::GetMenuItemCount(bar); ++i)
      titles.push_back(plat::testing::MenuLabel(plat::GetMenuItemText(bar, i)));
    return titles;
  }
  // Runs the program with `act` as the first step of its loop, a look at it
  // once that has been answered, and the close box: the memory message
  // shown, and whether the bar was as before and no menu or dialog was left
  // open.
  std::string RunWithShortage(const std::function<void(plat::testing::Harness&)>& act, bool* unchanged) {
    plat::testing::Harness h;
    h.ReportFailuresWith([](const std::string& s) { ADD_FAILURE() << s; });
    plat::InstallWindowDrawing();
    GetParam().answerStartup(h);
    std::string message;
    std::vector<std::string> before;
    h.Then([&] {
      before = BarTitles(FrameWindow());
      h.OnMessageBox([&](plat::testing::DialogDriver& d) {
        message = d.Text(plat::kMessageBoxTextId);
        d.Click(plat::kAnswerOk);
      });
      act(h);
    });
    h.Then([&] {
      const plat::WinId frame = FrameWindow();
      *unchanged = BarTitles(frame) == before && plat::GetOpenPopupWindow() == plat::kNoWindow &&
                   plat::GetChildren(plat::kNoWindow).size() == 1 && plat::IsEnabled(frame);
      h.ClickCloseBox(frame);
    });
    EXPECT_EQ(GetParam().run(), 0);
    return message;
  }
  ScratchConfig config;
};

// Every allocation on the way to the frame failing in turn: the program
// ends at once with status 1 and one line on standard error that says why,
// until the first start that makes its frame and runs.
TEST_P(ProgramMemoryTest, WithoutMemoryForItsFrameItEndsWithStatusOneAndSaysWhy) {
  long n = 1;
  for (; n < 64; ++n) {
    plat::testing::Harness h;
    plat::InstallWindowDrawing();
    GetParam().answerStartup(h);
    h.ReportFailuresWith([](const std::string&) {});
    bool ran = false;
    h.Then([&] {
      ran = true;
      h.ClickCloseBox(FrameWindow());
    });
    ::testing::internal::CaptureStderr();
    plat::ArmAllocationFailure(n);
    const int status = GetParam().run();
    plat::ArmAllocationFailure(0);
    const std::string said = ::testing::internal::GetCapturedStderr();
    if (ran) {
      EXPECT_EQ(status, 0) << n;
      break;
    }
    EXPECT_EQ(status, 1) << n;
    EXPECT_EQ(said, GetParam().startLine) << n;
    EXPECT_EQ(FrameWindow(), plat::kNoWindow) << n;
  }
  EXPECT_GT(n, 5) << "the document, the frame's table, its record and its images ask for memory";
  EXPECT_LT(n, 64);
}

TEST_P(ProgramMemoryTest, AMenuThatCannotBeShownIsToldWithTheProgramsMemoryMessage) {
  bool unchanged = false;
  const std::string message = RunWithShortage(
      [](plat::testing::Harness& h) {
        plat::ArmAllocationFailure(1);
        h.Key('F', plat::kModAlt);
      },
      &unchanged);
  EXPECT_EQ(message, GetParam().menuMessage);
  EXPECT_TRUE(unchanged);
}

TEST_P(ProgramMemoryTest, ADialogThatCannotBeShownIsToldWithTheProgramsMemoryMessage) {
  bool unchanged = false;
  const std::string message = RunWithShortage(
      [this](plat::testing::Harness& h) {
        plat::ArmAllocationFailure(1);
        GetParam().openDialog(h, FrameWindow());
      },
      &unchanged);
  EXPECT_EQ(message, GetParam().dialogMessage);
  EXPECT_TRUE(unchanged);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, ProgramMemoryTest,
    ::testing::Values(
        MemoryCase{"Vyr", RunVyrProgram, AnswerVyrStartup, "Vyr: not enough memory to open the main window.\n",
                   kVyrWindowMemory, kVyrWindowMemory, OpenVyrDataDialog},
        MemoryCase{"Pirnel", RunPirnelProgram, AnswerPirnelStartup,
                   "Pirnel: not enough memory to open the main window.\n",
                   "Insufficient memory for showing the menu. You can increase the amount of memory by quiting some "
                   "other programs.",
                   "Insufficient memory for showing the dialog. You can increase the amount of memory by quiting some "
                   "other programs.",
                   OpenPirnelSettingsDialog}),
    [](const ::testing::TestParamInfo<MemoryCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace fwtest
