// The fitting program's preferences file: what a new document writes, a
// file of changed settings read back exactly, the files that are refused
// (nothing changes; a message only when loaded from the menu), the default
// file at start-up and Exit, and a failed write that keeps the earlier file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "fitting/document.h"
#include "fitting_ui/application.h"
#include "fitting_ui/commands.h"
#include "fitting_ui/fit_preferences.h"
#include "fitting_ui/window_kinds.h"
#include "framework/drawing.h"
#include "resources/pirnel/pirnel_resources.h"
#include "platform/dialogs/dialogs.h"
#include "platform/sys/sys.h"
#include "tests/fitting_ui/fit_windows_fixture.h"
#include "tests/support/output/write_failure.h"
#include "tests/support/read_whole.h"

namespace {

using plat::testing::DialogDriver;

// The lines of a text whose lines end in CR LF; false when one does not.
bool SplitCrLf(const std::string& text, std::vector<std::string>* lines) {
  lines->clear();
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) return false;
    lines->push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return true;
}

std::string JoinCrLf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

class FitPreferencesTest : public FitWindowsTest {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("pirnel_prefs_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "config");
    const char* old = std::getenv("XDG_CONFIG_HOME");
    hadConfig_ = old != nullptr;
    if (hadConfig_) oldConfig_ = old;
    setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    FitWindowsTest::SetUp();
  }
  void TearDown() override {
    FitWindowsTest::TearDown();
    if (hadConfig_) {
      setenv("XDG_CONFIG_HOME", oldConfig_.c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
    std::filesystem::remove_all(dir_);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  std::string DefaultFile() const { return (dir_ / "config" / "Holmira" / "Pirnel.set").string(); }

  // The document's settings as the writer puts them.
  std::string Written() {
    const std::string path = Path("written.set");
    std::filesystem::remove(path);
    h.OnFileDialog([path](DialogDriver& d) {
      d.Type(plat::kFileNameId, path);
      d.Key(plat::kVkReturn);
    });
    SaveFitPreferencesAs(frame);
    h.Pump();
    return ReadWhole(path);
  }

  // Loads the text through File > Load Preferences...; the message shown
  // when one is expected (an unexpected one fails the test).
  std::string LoadThroughMenu(const std::string& text, bool expectMessage) {
    const std::string path = Path("load.set");
    { std::ofstream(path, std::ios::binary) << text; }
    h.OnFileDialog([path](DialogDriver& d) {
      d.Type(plat::kFileNameId, path);
      d.Key(plat::kVkReturn);
    });
    std::string message;
    if (expectMessage) {
      h.OnMessageBox([&message](DialogDriver& d) {
        message = d.Text(plat::kMessageBoxTextId);
        d.Click(plat::kAnswerOk);
      });
    }
    EXPECT_TRUE(h.ChooseMenu(frame->hwnd, {"File", "Load Preferences..."}));
    h.Pump();
    return message;
  }

 private:
  std::filesystem::path dir_;
  bool hadConfig_ = false;
  std::string oldConfig_;
};

TEST_F(FitPreferencesTest, ANewDocumentWrites302LinesUnderVersion8) {
  std::vector<std::string> lines;
  ASSERT_TRUE(SplitCrLf(Written(), &lines));
  ASSERT_EQ(lines.size(), 302u);
  EXPECT_EQ(lines[0], "8");
  // A few lines whose place and form matter to other readers of the file.
  struct Line {
    int number;  // 1-based
    const char* text;
  };
  const Line expected[] = {
      {2, "0"},          {3, "10"},   {4, "2.500E-01"}, {5, "1"},     {14, "8000"}, {27, "8000"},
      {29, "0.000E+00"}, {30, "5.000E+00"},  // amplitude criteria in pA
      {32, "0.000E+00"}, {33, "5.000E+00"},  // duration criteria in ms
      {40, "2"},         {53, "0"},   {86, "5"},        {93, "1.000E-04"}, {130, "5.000E+03"},
      {160, "0"},        {189, "1.000E-01"},            // tau in s
      {208, "1"},        {222, "1000"}, {251, "1"},     {302, "0"},
  };
  for (const Line& l : expected) EXPECT_EQ(lines[static_cast<std::size_t>(l.number - 1)], l.text) << l.number;
}

// Every value changed to another the dialogs accept, read, written again:
// the same numbers, doubles exactly.
TEST_F(FitPreferencesTest, ChangedSettingsReadBackExactly) {
  std::vector<std::string> defaults;
  ASSERT_TRUE(SplitCrLf(Written(), &defaults));
  ASSERT_EQ(defaults.size(), 302u);
  std::vector<std::string> changed = defaults;
  for (std::size_t i = 1; i < changed.size(); ++i) {
    const std::string& v = defaults[i];
    std::vector<std::string> candidates;
    if (v.find('E') != std::string::npos) {
      const double d = std::stod(v);
      char text[64];
      std::snprintf(text, sizeof text, "%.17g", d * 3 + 0.123456789012345);
      candidates = {text};
    } else {
      const long n = std::stol(v);
      // Flags are on only at 1, so 1 becomes 0 and 0 becomes 1 first.
      candidates = {std::to_string(n + 1), std::to_string(n - 1)};
      if (n == 1) std::swap(candidates[0], candidates[1]);
    }
    // The first candidate the reader accepts in this line.
    bool taken = false;
    for (const std::string& c : candidates) {
      std::vector<std::string> trial = defaults;
      trial[i] = c;
      const std::string text = JoinCrLf(trial);
      FitDocumentState scratch{};
      ResetFitDocumentState(&scratch);
      if (ApplyFitPreferencesText(&scratch, text.data(), static_cast<std::int64_t>(text.size()))) {
        changed[i] = c;
        taken = true;
        break;
      }
    }
    EXPECT_TRUE(taken) << "line " << i + 1 << " " << v;
  }
  const std::string text = JoinCrLf(changed);
  ASSERT_TRUE(ApplyFitPreferencesText(document, text.data(), static_cast<std::int64_t>(text.size())));
  std::vector<std::string> back;
  ASSERT_TRUE(SplitCrLf(Written(), &back));
  ASSERT_EQ(back.size(), 302u);
  for (std::size_t i = 1; i < back.size(); ++i) {
    const int line = static_cast<int>(i) + 1;
    const std::string& want = changed[i];
    // Lines in pA and ms hold amperes and seconds exactly: the number
    // written may differ in its last digit where another reads back closer.
    const bool pico = line == 29 || line == 30 || line == 42 || line == 43 || line == 55 || line == 56 || line == 166;
    const bool milli = line == 13 || line == 32 || line == 33 || line == 45 || line == 46 || line == 58 || line == 59;
    const double unit = pico ? 1e-12 : milli ? 1e-3 : 1.0;
    EXPECT_EQ(std::stod(back[i]) * unit, std::stod(want) * unit)
        << "line " << line << ": " << back[i] << " for " << want;
    EXPECT_NE(back[i], defaults[i]) << "line " << line;
  }
}

// A refused file changes nothing; loaded from the menu it is reported.
TEST_F(FitPreferencesTest, ARefusedFileKeepsTheSettingsAndIsReported) {
  std::vector<std::string> lines;
  ASSERT_TRUE(SplitCrLf(Written(), &lines));
  // Settings that differ from a new document's, so a reset would show.
  document->fontSize = 17;
  document->stationarity.tau = 0.25;
  const std::string before = Written();
  auto with = [&](int number, const char* value) {
    std::vector<std::string> l = lines;
    l[static_cast<std::size_t>(number - 1)] = value;
    return JoinCrLf(l);
  };
  std::vector<std::string> first150(lines.begin(), lines.begin() + 150);
  struct Case {
    const char* name;
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {"cut after line 150", JoinCrLf(first150), "corrupted"},
      {"12abc on an integer line", with(3, "12abc"), "corrupted"},
      {"1.0x on a double line", with(4, "1.0x"), "corrupted"},
      {"tick count 0", with(86, "0"), "corrupted"},
      {"tau 0", with(189, "0.000E+00"), "corrupted"},
      {"colour above 65535", with(17, "65536"), "corrupted"},
      // The Fit Settings dialogs take positive tolerances only.
      {"amplitude tolerance 0", with(93, "0.000E+00"), "corrupted"},
      {"duration tolerance below 0", with(131, "-1.000E-04"), "corrupted"},
      {"code out of range", with(5, "2"), "corrupted"},
      {"a token longer than any value", with(3, std::string(40, '1').c_str()), "corrupted"},
      {"another version", with(1, "9"), "different version"},
      {"empty file", "", "different version"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string message = LoadThroughMenu(c.text, true);
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
    EXPECT_EQ(Written(), before);
  }
}

// Files written before the sizes had a largest value may hold larger ones:
// they read as the largest, as in the analysis program.
TEST_F(FitPreferencesTest, FontAndPenSizesAboveTheLargestReadAsTheLargest) {
  std::vector<std::string> lines;
  ASSERT_TRUE(SplitCrLf(Written(), &lines));
  struct Case {
    const char* font;
    const char* pen;
    bool applied;
    std::int32_t fontSize;
    double penSize;
  };
  const Case cases[] = {
      {"2147483647", "1.000E+30", true, kLargestFontPoints, kLargestPenPoints},
      {"1000", "1.000E+03", true, kLargestFontPoints, kLargestPenPoints},
      {"999", "2.000E+00", true, 999, 2.0},
      {"0", "2.500E-01", false, 10, 0.25},
      {"10", "0.000E+00", false, 10, 0.25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.font) + " " + c.pen);
    std::vector<std::string> l = lines;
    l[2] = c.font;
    l[3] = c.pen;
    const std::string text = JoinCrLf(l);
    FitDocumentState scratch{};
    ResetFitDocumentState(&scratch);
    EXPECT_EQ(ApplyFitPreferencesText(&scratch, text.data(), static_cast<std::int64_t>(text.size())), c.applied);
    EXPECT_EQ(scratch.fontSize, c.fontSize);
    EXPECT_EQ(scratch.penSize, c.penSize);
  }
}

TEST_F(FitPreferencesTest, BlankLinesAndAMissingLastLineEndAreAccepted) {
  std::string text = Written();
  document->fontSize = 33;
  // Blank lines and spaces between values do not shift them, and the last
  // value needs no line end.
  std::string loose = text.substr(0, text.size() - 2);
  loose.insert(loose.find("\r\n", 3), "  \r\n\r\n");
  LoadThroughMenu(loose, false);
  EXPECT_EQ(document->fontSize, 10);
}

// Exit writes the default file; the next start reads it silently. The
// Event window's header colour is not in the file and is blue again.
TEST_F(FitPreferencesTest, SettingsChangedBeforeExitComeBackAtTheNextStart) {
  document->statisticsWindow.backgroundColor = RgbColor{100, 200, 300};
  document->amplitudeScatter.xTickCount = 7;
  document->amplitudeHistogram.fractionalTolerance = 3.25e-7;
  document->eventWindow.headerColor = RgbColor{65535, 0, 0};
  DoFitExit(frame);
  ASSERT_EQ(document->frameWindow, nullptr);
  ASSERT_TRUE(std::filesystem::exists(DefaultFile()));

  // A new document on a new frame.
  ResetFitDocumentState(document);
  InitFitWindowStates(document);
  WindowTypeTable table{};
  FillFitFrameSlots(&table);
  frame = CreateFrameWindow(&PirnelResources(), "Pirnel", 20, 20, 800, 600, document, &table);
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(ReadStartupFitPreferences(frame)) << "no welcome: the file was there";
  EXPECT_EQ(document->statisticsWindow.backgroundColor.blue, 300u);
  EXPECT_EQ(document->amplitudeScatter.xTickCount, 7);
  EXPECT_EQ(document->amplitudeHistogram.fractionalTolerance, 3.25e-7);
  EXPECT_EQ(document->eventWindow.headerColor.blue, 65535u);
  EXPECT_EQ(document->eventWindow.headerColor.red, 0u);
  CloseAllFitWindows(document);
  DestroyWindowRecord(frame);
  document->frameWindow = nullptr;
}

// The version is the file's first character, and the values start two
// characters on; the last value may be missing when the line before it is
// ended, and then reads as 0.
TEST_F(FitPreferencesTest, TheVersionIsTheFirstCharacterAndAMissingLastValueAfterALineEndIsZero) {
  std::vector<std::string> lines;
  document->durationScatterWindow.savedRect.right = 7;
  ASSERT_TRUE(SplitCrLf(Written(), &lines));
  std::string all = JoinCrLf(lines);
  std::vector<std::string> first301(lines.begin(), lines.begin() + 301);
  std::string withoutLast = JoinCrLf(first301);
  struct Case {
    const char* name;
    std::string text;
    bool applied;
  };
  const Case cases[] = {
      {"version 80", "80" + all.substr(1), true},
      {"version 8 and the first value on its line", "8 " + all.substr(3), true},
      {"line 302 missing after a line end", withoutLast, true},
      {"line 302 missing, line 301 not ended", withoutLast.substr(0, withoutLast.size() - 2), false},
      {"version 9", "9" + all.substr(1), false},
      {"version 18", "18" + all.substr(1), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FitDocumentState scratch{};
    ResetFitDocumentState(&scratch);
    scratch.durationScatterWindow.savedRect.right = 99;
    scratch.fontSize = 11;
    EXPECT_EQ(ApplyFitPreferencesText(&scratch, c.text.data(), static_cast<std::int64_t>(c.text.size())),
              c.applied);
    EXPECT_EQ(scratch.fontSize, c.applied ? 10 : 11);
  }
  FitDocumentState scratch{};
  ResetFitDocumentState(&scratch);
  ASSERT_TRUE(ApplyFitPreferencesText(&scratch, withoutLast.data(), static_cast<std::int64_t>(withoutLast.size())));
  EXPECT_EQ(scratch.durationScatterWindow.savedRect.right, 0);
  ASSERT_TRUE(ApplyFitPreferencesText(&scratch, all.data(), static_cast<std::int64_t>(all.size())));
  EXPECT_EQ(scratch.durationScatterWindow.savedRect.right, 7);
}

// A damaged default file is refused at start-up, moved aside so that Exit
// does not overwrite what it held, and announced; a file of another
// version is expected after a change of program and is moved aside silently.
TEST_F(FitPreferencesTest, ADamagedDefaultFileIsMovedAsideAndAnnounced) {
  std::filesystem::create_directories(std::filesystem::path(DefaultFile()).parent_path());
  { std::ofstream(DefaultFile(), std::ios::binary) << "8\r\n1\r\nnot a number\r\n"; }
  document->fontSize = 21;
  std::vector<std::string> shown;
  h.OnMessageBox([&shown](DialogDriver& d) {
    shown.push_back(d.Text(plat::kMessageBoxTextId));
    d.Click(plat::kAnswerOk);
  });
  EXPECT_TRUE(ReadStartupFitPreferences(frame));
  h.Pump();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "The preferences file is corrupted. Pirnel will use the default settings.");
  EXPECT_EQ(document->fontSize, 21);
  EXPECT_FALSE(std::filesystem::exists(DefaultFile()));
  EXPECT_EQ(ReadWhole(DefaultFile() + ".rejected"), "8\r\n1\r\nnot a number\r\n");

  { std::ofstream(DefaultFile(), std::ios::binary) << "7\r\n1\r\n"; }
  EXPECT_TRUE(ReadStartupFitPreferences(frame));
  h.Pump();
  EXPECT_EQ(shown.size(), 1u) << "no message for another version";
  EXPECT_EQ(ReadWhole(DefaultFile() + ".rejected"), "7\r\n1\r\n");
}

// A chosen file that cannot be opened is named without its folder, as in
// every other message about a preferences file.
TEST_F(FitPreferencesTest, AFileThatCannotBeOpenedIsNamedWithoutItsFolder) {
  // A socket is there for the file dialog but cannot be opened as a file.
  const std::string path = Path("socket.set");
  const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(s, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, path.c_str());
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  h.OnFileDialog([path](DialogDriver& d) {
    d.Type(plat::kFileNameId, path);
    d.Key(plat::kVkReturn);
  });
  std::string message;
  h.OnMessageBox([&message](DialogDriver& d) {
    message = d.Text(plat::kMessageBoxTextId);
    d.Click(plat::kAnswerOk);
  });
  document->fontSize = 33;
  EXPECT_TRUE(h.ChooseMenu(frame->hwnd, {"File", "Load Preferences..."}));
  h.Pump();
  ::close(s);
  EXPECT_EQ(message, "Could not open file socket.set.\nNot a regular file (a device, a FIFO or a socket).");
  EXPECT_EQ(document->fontSize, 33);
}

// File > Load Preferences reads what it opened through the same reader: what
// keeps the file from being read is reported unless silent, and changes
// nothing. A handle opened for writing only cannot be read through (a read
// error of the system's), and the memory for the text is the first block
// asked for.
TEST_F(FitPreferencesTest, AFileThatCannotBeReadIsReportedWithTheReasonUnlessSilent) {
  const std::string before = Written();
  const std::string path = Path("read.set");
  { std::ofstream(path, std::ios::binary) << before; }
  const auto expectRefused = [&](FileHandle handle, bool silent, const std::string& text) {
    std::string message;
    if (!silent) {
      h.OnMessageBox([&message](DialogDriver& d) {
        message = d.Text(plat::kMessageBoxTextId);
        d.Click(plat::kAnswerOk);
      });
    }
    document->fontSize = 33;
    EXPECT_FALSE(ReadFitPreferences(frame, "read.set", handle, silent));
    plat::ArmAllocationFailure(0);
    h.Pump();
    EXPECT_EQ(message, silent ? "" : text);
    EXPECT_EQ(document->fontSize, 33);
  };
  for (bool silent : {false, true}) {
    SCOPED_TRACE(silent ? "silent" : "not silent");
    const int writeOnly = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(writeOnly, 0);
    // A handle is its descriptor plus one.
    expectRefused(FileHandle{writeOnly} + 1, silent,
                  "The preferences file read.set could not be read. Error code " + std::to_string(EBADF) + ".\n" +
                      std::strerror(EBADF) + ".");
    FileHandle handle = kNoFileHandle;
    ASSERT_EQ(OpenExistingFile(path.c_str(), &handle, 1), 0);
    plat::ArmAllocationFailure(1);
    expectRefused(handle, silent,
                  "Insufficient memory for read.set. You can increase the amount of memory by quiting some other "
                  "programs.");
  }
}

TEST_F(FitPreferencesTest, AFailedSaveKeepsTheEarlierFileAndSaysSoOnce) {
  const std::string path = Path("kept.set");
  { std::ofstream(path, std::ios::binary) << "earlier contents"; }
  h.OnFileDialog([path](DialogDriver& d) {
    d.Type(plat::kFileNameId, path);
    d.Key(plat::kVkReturn);
  });
  h.OnMessageBox([](DialogDriver& d) { d.Click(plat::kAnswerYes); });  // replace?
  std::vector<std::string> messages;
  h.OnMessageBox([&](DialogDriver& d) {
    messages.push_back(d.Text(plat::kMessageBoxTextId));
    d.Click(plat::kAnswerOk);
  });
  {
    FileSizeLimit limit(300);
    ASSERT_TRUE(h.ChooseMenu(frame->hwnd, {"File", "Save Preferences..."}));
    h.Pump();
  }
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("error while writing to the file"), std::string::npos) << messages[0];
  EXPECT_TRUE(messages[0].ends_with(std::string("\n") + std::strerror(EFBIG) + ".")) << messages[0];
  EXPECT_EQ(ReadWhole(path), "earlier contents");
}

// The preferences Exit saves: a file that cannot be made says why, as every
// other failed save does. Root may write anywhere, so the folder is a file,
// or a folder stands where the file goes.
TEST_F(FitPreferencesTest, ExitNamesTheReasonThePreferencesCannotBeSaved) {
  struct Case {
    const char* what;
    int error;
  };
  for (const Case& c : {Case{"the configuration folder is a file", ENOTDIR},
                        Case{"a folder stands where the file goes", EISDIR}}) {
    SCOPED_TRACE(c.what);
    if (c.error == ENOTDIR) {
      { std::ofstream(Path("plain")) << "x"; }
      setenv("XDG_CONFIG_HOME", Path("plain").c_str(), 1);
    } else {
      setenv("XDG_CONFIG_HOME", Path("config").c_str(), 1);
      std::filesystem::create_directories(DefaultFile());
    }
    std::vector<std::string> shown;
    h.OnMessageBox([&shown](DialogDriver& d) {
      shown.push_back(d.Text(plat::kMessageBoxTextId));
      d.Click(plat::kAnswerOk);
    });
    EXPECT_FALSE(SaveDefaultFitPreferences(frame));
    h.Pump();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Pirnel could not save the preferences. Error code " + std::to_string(c.error) + ".\n" +
                            std::strerror(c.error) + ".");
  }
}

}  // namespace
