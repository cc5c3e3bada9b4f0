// What is no regular file (a FIFO, a socket, a device) is refused by every
// opener of the analysis program at once, never waited on or read for ever,
// naming it, with the reason a save of the same path gives: the data-file front ends of
// every type and the File commands that read a table, a model, a leak
// template or preferences. A recording that is missing or may not be read
// is refused by name too.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "analysis/file_choice.h"
#include "analysis/preferences.h"
#include "analysis_commands/file_commands.h"
#include "tests/analysis/frontend_fixture.h"
#include "tests/readers/pulse/pulse_fixture.h"
#include "tests/support/bound_socket.h"
#include "tests/support/ordinary_user.h"

namespace {

constexpr const char* kReason = "Not a regular file (a device, a FIFO or a socket)";

std::string gChoice;
int ChooseTheChoice(WindowRecord*, char* path, const char*, const char*, int) {
  CopyPathString(path, gChoice.c_str());
  return 1;
}

class OpeningRefusalTest : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    previous_ = SetFileChooser(ChooseTheChoice);
    fifo_ = (Scratch() / "recording.dat").string();
    ASSERT_EQ(::mkfifo(fifo_.c_str(), 0600), 0);
    // A socket's path has to fit a small buffer, which the scratch folder's
    // long name would not.
    char folder[] = "/tmp/holmira-socket-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    socketFolder_ = folder;
    socket_ = socketFolder_ + "/recording.sock";
    listener_ = std::make_unique<BoundSocket>(socket_);
    link_ = (Scratch() / "recording.lnk").string();
    std::filesystem::create_symlink(fifo_, link_);
    // A Pulse set is opened through its tree file, which these names lead
    // to.
    pulseTree_ = (Scratch() / "recording.pul").string();
    ASSERT_EQ(::mkfifo(pulseTree_.c_str(), 0600), 0);
    ::alarm(60);  // a FIFO waited on would hang the test
  }
  void TearDown() override {
    ::alarm(0);
    listener_.reset();
    if (!socketFolder_.empty()) std::filesystem::remove_all(socketFolder_);
    SetFileChooser(previous_);
    FrontEndTest::TearDown();
  }
  std::vector<std::string> Refused() const { return {fifo_, socket_, "/dev/zero", link_}; }
  // What a Pulse set is opened through is its tree file beside the name: a
  // FIFO for these two names, none for the others (which the reader says).
  // The refusal names that file and what it is in the set.
  std::vector<std::string> RefusedPulseSets() const { return {fifo_, link_}; }
  std::string RefusedPulseTree() const { return pulseTree_ + ", the tree file of the Pulse file set"; }
  // One message was shown: it names the file, and the reason follows on a
  // line of its own, without the number of the platform's own code.
  void ExpectOneMessageWithTheReason(const std::string& named) {
    ASSERT_EQ(messages.shown.size(), 1u);
    const std::string& text = messages.shown[0].text;
    EXPECT_TRUE(text.ends_with(" file " + named + ".\n" + kReason + ".")) << text;
    EXPECT_EQ(text.find("Error code"), std::string::npos) << text;
  }

  std::string fifo_, socket_, link_, pulseTree_;

 private:
  FileChooser previous_ = nullptr;
  std::string socketFolder_;
  std::unique_ptr<BoundSocket> listener_;
};

TEST_F(OpeningRefusalTest, EveryDataFileTypeRefusesWhatIsNoRegularFileWithOneReason) {
  struct Type {
    const char* name;
    std::uint8_t type;
  };
  for (Type t : {Type{"ABF", DataFilePClamp}, Type{"Korvel", DataFileKorvel}, Type{"Plenix", DataFilePlenix},
                 Type{"Pulse", DataFilePulse}, Type{"Igor", DataFileIgorWave},
                 Type{"raw continuous", DataFileRawContinuous}}) {
    for (const std::string& path : t.type == DataFilePulse ? RefusedPulseSets() : Refused()) {
      SCOPED_TRACE(std::string(t.name) + " " + path);
      messages.Clear();
      EXPECT_EQ(OpenNoDialog(path, t.type), -1);
      ExpectOneMessageWithTheReason(t.type == DataFilePulse ? RefusedPulseTree() : path);
      EXPECT_EQ(document->fileTable.count, 0);
    }
  }
}

// Every type read from one file names a recording that is not there or that
// its user may not read, with the system's reason, whether the program reads
// the file itself or through the reader library. (A Pulse file set is opened
// through the files of its stem, which the test below refuses.)
TEST_F(OpeningRefusalTest, EverySingleFileTypeNamesARecordingItCannotOpen) {
  struct Type {
    const char* name;
    std::uint8_t type;
  };
  const Type types[] = {{"ABF", DataFilePClamp}, {"Korvel", DataFileKorvel}, {"Plenix", DataFilePlenix},
                        {"Igor", DataFileIgorWave}, {"raw continuous", DataFileRawContinuous}};
  const std::string missing = (Scratch() / "missing.dat").string();
  const std::string unreadable = (Scratch() / "unreadable.dat").string();
  std::ofstream(unreadable, std::ios::binary) << "recorded samples";
  ASSERT_EQ(::chmod(unreadable.c_str(), 0), 0);
  struct Case {
    std::string path;
    std::string message;
  };
  const Case cases[] = {
      {missing, "Cannot open file " + missing + ". Error code 2.\nNo such file or directory."},
      {unreadable, "Cannot open file " + unreadable + ". Error code 13.\nPermission denied."},
  };
  // The superuser may read every file: the opens run as an ordinary user.
  EXPECT_TRUE(RunAsOrdinaryUser([&] {
    for (const Type& t : types) {
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(t.name) + " " + c.path);
        messages.Clear();
        EXPECT_EQ(OpenNoDialog(c.path, t.type), -1);
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, c.message);
        EXPECT_EQ(document->fileTable.count, 0);
      }
    }
  }));
}

// A Pulse file set is read from the files of one stem, which its reader
// looks for beside the name it is given: a member that is there but cannot
// be opened is named, with what it is in the set and the system's reason,
// whether the set is opened through that member's name or through the stem.
TEST_F(OpeningRefusalTest, APulseSetNamesTheMemberItCannotOpen) {
  struct Member {
    const char* extension;
    const char* what;
  };
  const Member members[] = {{".pul", "the tree file"}, {".dat", "the data file"}, {".pgf", "the stimulus file"}};
  struct Kind {
    const char* name;
    void (*make)(const std::string& member);
    std::string reason;
  };
  const Kind kinds[] = {
      {"unreadable", [](const std::string& m) { ASSERT_EQ(::chmod(m.c_str(), 0), 0); },
       ". Error code 13.\nPermission denied."},
      {"folder",
       [](const std::string& m) {
         std::filesystem::remove(m);
         std::filesystem::create_directory(m);
       },
       ". Error code 21.\nIs a directory."},
      {"FIFO",
       [](const std::string& m) {
         std::filesystem::remove(m);
         ASSERT_EQ(::mkfifo(m.c_str(), 0600), 0);
       },
       std::string(".\n") + kReason + "."},
      {"link loop",
       [](const std::string& m) {
         std::filesystem::remove(m);
         std::filesystem::create_symlink(std::filesystem::path(m).filename(), m);
       },
       ". Error code 40.\nToo many levels of symbolic links."},
  };
  struct Case {
    std::string name;     // what the set is opened through
    std::string member;   // the file it cannot open
    std::string message;
  };
  std::vector<Case> cases;
  for (const Member& m : members) {
    for (const Kind& k : kinds) {
      const std::filesystem::path folder = Scratch() / (std::string(k.name) + m.extension);
      std::filesystem::create_directory(folder);
      const std::string stem = (folder / "cell").string();
      pulsefx::Set set = pulsefx::SimpleSet();
      pulsefx::WriteSet(stem, pulsefx::Build(&set));
      const std::string member = stem + m.extension;
      k.make(member);
      const std::string message =
          "Cannot open file " + member + ", " + m.what + " of the Pulse file set" + k.reason;
      cases.push_back({member, member, message});
      cases.push_back({stem, member, message});
    }
  }
  // The superuser may read every file: the opens run as an ordinary user.
  EXPECT_TRUE(RunAsOrdinaryUser([&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.member + " opened as " + c.name);
      messages.Clear();
      EXPECT_EQ(OpenNoDialog(c.name, DataFilePulse), -1);
      ASSERT_EQ(messages.shown.size(), 1u);
      EXPECT_EQ(messages.shown[0].text, c.message);
      EXPECT_EQ(messages.shown[0].stringId, 441);
      EXPECT_EQ(document->fileTable.count, 0);
    }
  }));
}

TEST_F(OpeningRefusalTest, TheFileCommandsRefuseWhatIsNoRegularFileWithOneReason) {
  struct Command {
    const char* name;
    void (*run)(WindowRecord*);
  };
  for (Command c : {Command{"Open Events", OpenEventFile}, Command{"Open Model", OpenKineticModel},
                    Command{"Load Leak", LoadLeakTemplate}, Command{"Load Preferences", LoadPreferencesFile}}) {
    for (const std::string& path : Refused()) {
      SCOPED_TRACE(std::string(c.name) + " " + path);
      messages.Clear();
      gChoice = path;
      c.run(frame);
      ExpectOneMessageWithTheReason(path);
    }
  }
}

}  // namespace
