// What a save replaces: the file a path leads to through its links when the
// save begins, with that file's permissions (and owner where the process may
// give it); never a file its user may not write, a folder, a device, a FIFO
// or a socket, each refused with a reason that says so. And what a killed save leaves: nothing while it
// writes, where the file system has unnamed files; killed between naming
// its new file and the rename, a hidden name of the program's own, which
// the next save of the same file removes unless a save under way holds it,
// whatever process id the name carries.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/sys/sys.h"
#include "tests/platform/sys/whole_save.h"
#include "tests/support/bound_socket.h"
#include "tests/support/ordinary_user.h"
#include "tests/support/read_whole.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

class SaveTarget : public TempFolderTest {
 protected:
  void TearDown() override {
    // A folder a test locked is opened again, so that it can be removed.
    for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
      if (entry.symlink_status().type() == fs::file_type::directory) {
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
      }
    }
    TempFolderTest::TearDown();
  }
  static void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  static std::string Read(const std::string& path) { return ReadWhole(path); }
  // A file created (or emptied) in place: 0 or the first error.
  static int CreateInPlace(const std::string& path) {
    plat::FileHandle file = plat::kNoFile;
    if (int error = plat::CreateFile(path.c_str(), &file)) return error;
    return plat::CloseFile(file);
  }
  static mode_t Mode(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }
  std::set<std::string> Names(const std::string& folder) const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
  }
  std::set<std::string> Names() const { return Names(dir_); }
};

// Every way of saving keeps the permission bits of the file it replaces; a
// new file gets what the process's mask leaves of read and write for all.
// (A file its user may not write is not replaced at all: see below.)
TEST_F(SaveTarget, ASaveKeepsThePermissionBitsOfTheFileItReplaces) {
  const std::string p = Path("table.evt");
  for (mode_t mode : {0600, 0640, 0604, 0644, 0755, 0660}) {
    SCOPED_TRACE(mode);
    Write(p, "old");
    ASSERT_EQ(::chmod(p.c_str(), mode), 0);
    ASSERT_EQ(SaveWhole(p, "new"), 0);
    EXPECT_EQ(Read(p), "new");
    EXPECT_EQ(Mode(p), mode);
    ASSERT_EQ(plat::SaveWholeFile(p.c_str(), "again", 5), 0);
    EXPECT_EQ(Mode(p), mode);
    // A file written in place keeps its bits as well.
    ASSERT_EQ(::chmod(p.c_str(), mode | S_IWUSR), 0);
    ASSERT_EQ(CreateInPlace(p), 0);
    EXPECT_EQ(Mode(p), mode | S_IWUSR);
    EXPECT_EQ(Read(p), "");
    fs::remove(p);
  }
  const mode_t mask = ::umask(022);
  ASSERT_EQ(SaveWhole(Path("new.evt"), "new"), 0);
  EXPECT_EQ(Mode(Path("new.evt")), 0644u);
  ::umask(mask);
}

// Where the process may give it (as root), the file keeps its owner and
// group too.
TEST_F(SaveTarget, ASaveKeepsTheOwnerWhereTheProcessMayGiveIt) {
  const std::string p = Path("table.evt");
  Write(p, "old");
  struct stat before;
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(p.c_str(), 4321, 4322), 0);
  }
  ASSERT_EQ(::stat(p.c_str(), &before), 0);
  ASSERT_EQ(SaveWhole(p, "new"), 0);
  struct stat after;
  ASSERT_EQ(::stat(p.c_str(), &after), 0);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
}

// A save never replaces a file its user may not write, as writing it in
// place would fail: every way of saving fails with the system's reason and
// leaves the file, its mode and its owner as they were and nothing beside
// it, whether the file is the user's own made read-only, another user's in
// a folder the user may write, or behind a link. A file the user may write
// is replaced as before, whatever else its mode says. The superuser may
// write every file, so the saves run as an ordinary user.
TEST_F(SaveTarget, ASaveRefusesAFileItsUserMayNotWrite) {
  struct Case {
    const char* label;
    std::string name;
    mode_t mode;
    bool another;  // the file is another user's
    int error;
  };
  const std::vector<Case> cases = {
      {"the user's own table made read-only", "own.evt", 0444, false, EACCES},
      {"the user's own table readable by the user only", "private.evt", 0400, false, EACCES},
      {"another user's read-only table", "theirs.evt", 0444, true, EACCES},
      {"another user's table others may only read", "shared.evt", 0644, true, EACCES},
      {"the user's own table the user may only write", "drop.evt", 0200, false, 0},
      {"another user's table anyone may write", "common.evt", 0666, true, 0},
  };
  GiveToOrdinaryUser(dir_);
  for (const Case& c : cases) {
    Write(Path(c.name), "old");
    ASSERT_EQ(::chmod(Path(c.name).c_str(), c.mode), 0);
    if (!c.another) GiveToOrdinaryUser(Path(c.name));
  }
  fs::create_symlink("own.evt", Path("own.lnk"));
  GiveToOrdinaryUser(Path("own.lnk"));
  std::string reason;
  ASSERT_TRUE(plat::GetErrorText(EACCES, &reason));
  EXPECT_EQ(reason, "Permission denied");

  const bool othersFiles = CanMakeFilesOfAnotherUser();
  const auto saves = [&] {
    for (const Case& c : cases) {
      if (c.another && !othersFiles) continue;
      SCOPED_TRACE(c.label);
      const std::string p = Path(c.name);
      struct stat before;
      ASSERT_EQ(::stat(p.c_str(), &before), 0);
      const std::set<std::string> names = Names();
      if (c.error == 0) {
        EXPECT_EQ(SaveWhole(p, "new"), 0);
        EXPECT_EQ(Mode(p), c.mode);
        // Another user's file stays theirs; the user's own file that it may
        // only write is made readable to be read back.
        if (!c.another) {
          ASSERT_EQ(::chmod(p.c_str(), c.mode | S_IRUSR), 0);
        }
        EXPECT_EQ(Read(p), "new");
        continue;
      }
      EXPECT_EQ(SaveWhole(p, "new"), c.error);
      EXPECT_EQ(plat::SaveWholeFile(p.c_str(), "new", 3), c.error);
      EXPECT_EQ(CreateInPlace(p), c.error);
      struct stat after;
      ASSERT_EQ(::stat(p.c_str(), &after), 0);
      EXPECT_EQ(after.st_ino, before.st_ino) << "the same file is there";
      EXPECT_EQ(after.st_mode, before.st_mode);
      EXPECT_EQ(after.st_uid, before.st_uid);
      EXPECT_EQ(after.st_size, 3);
      EXPECT_EQ(Names(), names);
    }
    SCOPED_TRACE("through a link");
    EXPECT_EQ(SaveWhole(Path("own.lnk"), "new"), EACCES);
    EXPECT_EQ(plat::SaveWholeFile(Path("own.lnk").c_str(), "new", 3), EACCES);
    EXPECT_TRUE(fs::is_symlink(Path("own.lnk")));
    EXPECT_EQ(Read(Path("own.lnk")), "old");
  };
  EXPECT_TRUE(RunAsOrdinaryUser(saves));
}

// A file made read-only while its save was under way is refused when the
// save ends: the new file goes, and the file stays as it was.
TEST_F(SaveTarget, AFileMadeReadOnlyDuringTheSaveIsNotReplaced) {
  const std::string p = Path("table.evt");
  Write(p, "old");
  GiveToOrdinaryUser(dir_);
  const auto saves = [&] {
    for (bool named : {false, true}) {
      SCOPED_TRACE(named ? "a named new file" : "an unnamed new file");
      ASSERT_EQ(::chmod(p.c_str(), 0644), 0);
      const std::set<std::string> names = Names();
      plat::UseNamedReplacementFiles(named);
      plat::ReplacementFile file;
      ASSERT_EQ(plat::OpenReplacementFile(p.c_str(), &file), 0);
      std::size_t n = 3;
      ASSERT_EQ(plat::WriteFile(file.handle, "new", &n), 0);
      ASSERT_EQ(::chmod(p.c_str(), 0444), 0);
      EXPECT_EQ(plat::CommitReplacementFile(&file), EACCES);
      plat::UseNamedReplacementFiles(false);
      EXPECT_EQ(file.handle, plat::kNoFile);
      EXPECT_EQ(Read(p), "old");
      EXPECT_EQ(Mode(p), 0444u);
      EXPECT_EQ(Names(), names);
    }
  };
  EXPECT_TRUE(RunAsOrdinaryUser(saves));
}

// A save onto a link goes through it to the regular file it names, as
// editors do, and the link stays a link; a link that names nothing yet
// creates that file. A link to anything else, and a target whose folder is
// missing, fail with their reason and leave the link as it was.
TEST_F(SaveTarget, ASaveGoesThroughLinksToTheRegularFileTheyName) {
  fs::create_directory(Path("data"));
  ASSERT_EQ(::mkfifo(Path("data/pipe").c_str(), 0600), 0);
  struct Case {
    const char* label;
    std::string link;      // what the link "table.evt" holds
    std::string file;      // the file the save writes, or "" when it is refused
    int error;
  };
  const Case cases[] = {
      {"relative link", "data/real.evt", "data/real.evt", 0},
      {"absolute link", Path("data/real.evt"), "data/real.evt", 0},
      {"link to a link", "second.lnk", "data/real.evt", 0},
      {"dangling link", "data/new.evt", "data/new.evt", 0},
      {"link into a missing folder", "missing/new.evt", "", ENOENT},
      {"link to /dev/null", "/dev/null", "", plat::kErrorNotRegularFile},
      {"link to /dev/full", "/dev/full", "", plat::kErrorNotRegularFile},
      {"link to a FIFO", "data/pipe", "", plat::kErrorNotRegularFile},
      {"link to a folder", "data", "", EISDIR},
      {"link to itself", "table.evt", "", ELOOP},
  };
  ::alarm(20);  // a FIFO opened for writing would wait for a reader
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Write(Path("data/real.evt"), "old");
    ASSERT_EQ(::chmod(Path("data/real.evt").c_str(), 0600), 0);
    fs::remove(Path("data/new.evt"));
    fs::remove(Path("second.lnk"));
    fs::create_symlink("data/real.evt", Path("second.lnk"));
    fs::remove(Path("table.evt"));
    fs::create_symlink(c.link, Path("table.evt"));
    const std::set<std::string> before = Names(Path("data"));

    EXPECT_EQ(SaveWhole(Path("table.evt"), "new"), c.error);
    EXPECT_TRUE(fs::is_symlink(Path("table.evt")));
    EXPECT_EQ(fs::read_symlink(Path("table.evt")).string(), c.link);
    if (c.error == 0) {
      EXPECT_EQ(Read(Path(c.file)), "new");
      if (c.file == "data/real.evt") {
        EXPECT_EQ(Mode(Path(c.file)), 0600u);
      }
    } else {
      EXPECT_EQ(Read(Path("data/real.evt")), "old");
      EXPECT_EQ(Names(Path("data")), before);
      // The other writers follow the same rules.
      EXPECT_EQ(plat::SaveWholeFile(Path("table.evt").c_str(), "x", 1), c.error);
      EXPECT_EQ(CreateInPlace(Path("table.evt")), c.error);
    }
    EXPECT_EQ(Names(), (std::set<std::string>{"data", "second.lnk", "table.evt"}));
  }
  ::alarm(0);
  struct stat st;
  ASSERT_EQ(::stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// The file a save replaces is found once, when it begins: a link turned to
// another file meanwhile leaves that file alone, and the link itself stays.
TEST_F(SaveTarget, ASaveReplacesTheFileItsPathLedToWhenItBegan) {
  Write(Path("first.evt"), "first");
  Write(Path("second.evt"), "second");
  fs::create_symlink("first.evt", Path("table.evt"));
  plat::ReplacementFile file;
  ASSERT_EQ(plat::OpenReplacementFile(Path("table.evt").c_str(), &file), 0);
  EXPECT_EQ(file.target, Path("first.evt"));
  std::size_t n = 3;
  ASSERT_EQ(plat::WriteFile(file.handle, "new", &n), 0);
  fs::remove(Path("table.evt"));
  fs::create_symlink("second.evt", Path("table.evt"));
  ASSERT_EQ(plat::CommitReplacementFile(&file), 0);
  EXPECT_EQ(file.handle, plat::kNoFile);
  EXPECT_EQ(Read(Path("first.evt")), "new");
  EXPECT_EQ(Read(Path("second.evt")), "second");
  EXPECT_EQ(fs::read_symlink(Path("table.evt")).string(), "second.evt");
  EXPECT_EQ(Names(), (std::set<std::string>{"first.evt", "second.evt", "table.evt"}));
}

// Every name the folder allows can be replaced: the temporary name beside
// it is cut to fit the same limit. (The names are given relative to the
// folder, as bare names.)
TEST_F(SaveTarget, ReplacementWorksForNamesUpToTheFoldersLimit) {
  struct InFolder {
    explicit InFolder(const std::string& dir) : before(fs::current_path()) { fs::current_path(dir); }
    ~InFolder() { fs::current_path(before); }
    fs::path before;
  } inFolder(dir_);
  for (std::size_t length : {5u, 245u, 246u, 250u, 255u}) {
    SCOPED_TRACE(length);
    const std::string p = std::string(length - 4, 'n') + ".evt";
    Write(p, "old");
    ASSERT_EQ(SaveWhole(p, "new"), 0);
    EXPECT_EQ(Read(p), "new");
    EXPECT_EQ(Names().size(), 1u);
    fs::remove(p);
    ASSERT_EQ(plat::SaveWholeFile(p.c_str(), "again", 5), 0);
    EXPECT_EQ(Read(p), "again");
    EXPECT_EQ(Names().size(), 1u);
    fs::remove(p);
  }
}

// A program killed while it writes leaves the older file whole and nothing
// beside it, where the file system has unnamed files.
TEST_F(SaveTarget, AKilledReplacementLeavesOnlyTheOlderFile) {
#ifdef O_TMPFILE
  const int probe = ::open(dir_.c_str(), O_TMPFILE | O_RDWR, 0600);
  if (probe < 0) GTEST_SKIP() << "no unnamed files on " << dir_;
  ::close(probe);
#else
  GTEST_SKIP() << "no unnamed files";
#endif
  const std::string p = Path("table.evt");
  Write(p, "old good table");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    plat::ReplacementFile file;
    if (plat::OpenReplacementFile(p.c_str(), &file) == 0) {
      std::size_t n = 9;
      plat::WriteFile(file.handle, "new table", &n);
    }
    ::kill(::getpid(), SIGKILL);
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(Read(p), "old good table");
  EXPECT_EQ(Names(), std::set<std::string>{"table.evt"});
}

// A save first writes a new file in the folder of the file it saves, so a
// folder its user may not write keeps even the user's own writable file as
// it was, whichever way the save would take (by rename, in place for a file
// with a second name, through a link): the save is refused with a reason
// that says it is the folder. A file created where there is none yet is
// refused the same, and one emptied in place needs no new file. A folder
// no process may add files to (here one of /proc) refuses a save too.
TEST_F(SaveTarget, AFolderThatCannotBeWrittenFailsWithItsReason) {
  struct Case {
    const char* label;
    std::string path;  // what the save is given
    std::string file;  // the file it leads to
  };
  const std::string locked = Path("locked");
  fs::create_directory(locked);
  const std::vector<Case> cases = {
      {"the user's own file", locked + "/own.evt", locked + "/own.evt"},
      {"a file with a second name", locked + "/linked.evt", locked + "/linked.evt"},
      {"a link to a file there", Path("link.evt"), locked + "/own.evt"},
  };
  for (const char* name : {"own.evt", "linked.evt"}) Write(locked + "/" + name, "old");
  fs::create_hard_link(locked + "/linked.evt", locked + "/second.evt");
  fs::create_symlink("locked/own.evt", Path("link.evt"));
  GiveToOrdinaryUser(dir_);
  ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
  const std::set<std::string> names = Names(locked);
  EXPECT_TRUE(RunAsOrdinaryUser([&] {
    for (const Case& c : cases) {
      for (bool named : {false, true}) {
        SCOPED_TRACE(std::string(c.label) + (named ? ", a new file named from the start" : ""));
        plat::UseNamedReplacementFiles(named);
        EXPECT_EQ(SaveWhole(c.path, "new"), plat::kErrorFolderNotWritable);
        plat::UseNamedReplacementFiles(false);
        EXPECT_EQ(Read(c.file), "old");
        EXPECT_EQ(Names(locked), names);
      }
    }
    EXPECT_EQ(CreateInPlace(locked + "/new.evt"), plat::kErrorFolderNotWritable);
    EXPECT_EQ(CreateInPlace(locked + "/own.evt"), 0);
    EXPECT_EQ(Names(locked), names);
  }));
  std::string reason;
  EXPECT_TRUE(plat::GetErrorText(plat::kErrorFolderNotWritable, &reason));

  fs::create_symlink("/proc/sys/kernel/ostype", Path("proc.evt"));
  const std::string before = Read("/proc/sys/kernel/ostype");
  const int error = SaveWhole(Path("proc.evt"), "new");
  EXPECT_NE(error, 0);
  EXPECT_TRUE(plat::GetErrorText(error, &reason)) << error;
  EXPECT_EQ(Read("/proc/sys/kernel/ostype"), before);
}

// Saves of the given file in a child process that the rename hook stops or
// kills at the moment the new file has its temporary name.
void KillAtRename(plat::ReplacementStage stage) {
  if (stage == plat::ReplacementStage::Renaming) ::kill(::getpid(), SIGKILL);
}
void StopAtRename(plat::ReplacementStage stage) {
  if (stage == plat::ReplacementStage::Renaming) ::kill(::getpid(), SIGSTOP);
}

pid_t SaveInChild(const std::string& path, const std::string& text, void (*hook)(plat::ReplacementStage)) {
  const pid_t child = ::fork();
  if (child != 0) return child;
  plat::SetReplacementStageHook(hook);
  plat::ReplacementFile file;
  if (plat::OpenReplacementFile(path.c_str(), &file) != 0) ::_exit(2);
  std::size_t n = text.size();
  if (plat::WriteFile(file.handle, text.data(), &n) != 0) ::_exit(3);
  ::_exit(plat::CommitReplacementFile(&file) == 0 ? 0 : 4);
}

// Killed between naming its complete file and the rename, a save leaves the
// old file whole and one hidden name beside it. The next save of that file
// removes it; a leftover of another file, and the user's own files however
// they are named, stay.
TEST_F(SaveTarget, TheNextSaveRemovesWhatAKilledSaveLeft) {
  const std::string table = Path("table.evt");
  const std::string other = Path("other.evt");
  Write(table, "old table");
  Write(other, "old other");
  const std::set<std::string> mine = {"table.evt.tmpAB12cd", ".table.evt.swp", "table.evt~", ".table.evt.holmira"};
  for (const std::string& name : mine) Write(Path(name), "the user's");
  const std::set<std::string> start = Names();

  for (const std::string& path : {table, other}) {
    int status = 0;
    const pid_t child = SaveInChild(path, "new", KillAtRename);
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
  }
  std::set<std::string> left;
  for (const std::string& name : Names()) {
    if (start.count(name) == 0) left.insert(name);
  }
  ASSERT_EQ(left.size(), 2u);
  for (const std::string& name : left) {
    EXPECT_EQ(name.front(), '.') << name;  // hidden, as a file of the program's own
    EXPECT_EQ(Read(Path(name)), "new");
  }
  EXPECT_EQ(Read(table), "old table");

  ASSERT_EQ(SaveWhole(table, "saved"), 0);
  std::set<std::string> expected = start;
  for (const std::string& name : left) {
    if (name.find("other.evt") != std::string::npos) expected.insert(name);
  }
  EXPECT_EQ(Names(), expected);
  EXPECT_EQ(Read(table), "saved");
  ASSERT_EQ(plat::SaveWholeFile(other.c_str(), "saved", 5), 0);
  EXPECT_EQ(Names(), start);
  for (const std::string& name : mine) EXPECT_EQ(Read(Path(name)), "the user's");
}

// The temporary file of a save still under way in another process is not a
// leftover: a save of the same file meanwhile leaves it, and the other save
// completes.
TEST_F(SaveTarget, ASaveUnderWayKeepsItsTemporaryFile) {
  const std::string table = Path("table.evt");
  Write(table, "old");
  const pid_t child = SaveInChild(table, "child", StopAtRename);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status));
  ASSERT_EQ(Names().size(), 2u);
  EXPECT_EQ(SaveWhole(table, "parent"), 0);
  EXPECT_EQ(Read(table), "parent");
  EXPECT_EQ(Names().size(), 2u);
  ::kill(child, SIGCONT);
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Read(table), "child");
  EXPECT_EQ(Names(), std::set<std::string>{"table.evt"});
}

// A path that leads to a device, a FIFO or a socket, named directly or
// through a link, is refused by every way of saving with one reason, which
// tells the user what is wrong with it; nothing there is touched.
TEST_F(SaveTarget, EverySaveRefusesWhatIsNoRegularFileWithOneReason) {
  ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0600), 0);
  const BoundSocket socket(Path("socket"));
  fs::create_symlink(Path("pipe"), Path("pipe.lnk"));
  fs::create_symlink(Path("socket"), Path("socket.lnk"));
  fs::create_symlink("/dev/null", Path("null.lnk"));
  const std::set<std::string> before = Names();
  std::string reason;
  ASSERT_TRUE(plat::GetErrorText(plat::kErrorNotRegularFile, &reason));
  EXPECT_EQ(reason, "Not a regular file (a device, a FIFO or a socket)");
  ::alarm(20);  // a FIFO opened for writing would wait for a reader
  for (const std::string& path : {Path("pipe"), Path("socket"), std::string("/dev/null"), std::string("/dev/full"),
                                  Path("pipe.lnk"), Path("socket.lnk"), Path("null.lnk")}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(SaveWhole(path, "new"), plat::kErrorNotRegularFile);
    EXPECT_EQ(plat::SaveWholeFile(path.c_str(), "x", 1), plat::kErrorNotRegularFile);
    EXPECT_EQ(CreateInPlace(path), plat::kErrorNotRegularFile);
  }
  ::alarm(0);
  EXPECT_EQ(Names(), before);
  struct stat st;
  ASSERT_EQ(::stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// What the stage hook puts in place of the file being saved at the rename:
// test state, as the hook takes no more than the stage.
std::string gSwappedTarget;
void (*gMakeInPlace)(const std::string& path) = nullptr;
void SwapTargetAtRename(plat::ReplacementStage stage) {
  if (stage != plat::ReplacementStage::Renaming) return;
  fs::remove(gSwappedTarget);
  gMakeInPlace(gSwappedTarget);
}

// What is put in place of the file while its save is written is asked again
// just before the rename: a FIFO or a folder is refused with the reason the
// start of a save gives it, stays where it is, and nothing of the save is
// left beside it, whether the new file had a name from the start or not.
TEST_F(SaveTarget, WhatIsNoRegularFileByTheRenameIsNotReplaced) {
  struct Case {
    const char* label;
    void (*make)(const std::string& path);
    int error;
    fs::file_type type;
  };
  const Case cases[] = {
      {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, plat::kErrorNotRegularFile,
       fs::file_type::fifo},
      {"a folder", [](const std::string& p) { fs::create_directory(p); }, EISDIR, fs::file_type::directory},
  };
  const std::string table = Path("table.evt");
  gSwappedTarget = table;
  plat::SetReplacementStageHook(SwapTargetAtRename);
  ::alarm(20);  // a FIFO opened for writing would wait for a reader
  for (const Case& c : cases) {
    for (bool named : {false, true}) {
      SCOPED_TRACE(std::string(c.label) + (named ? ", a named new file" : ", an unnamed new file"));
      fs::remove_all(table);
      Write(table, "old");
      gMakeInPlace = c.make;
      plat::UseNamedReplacementFiles(named);
      EXPECT_EQ(SaveWhole(table, "new"), c.error);
      EXPECT_EQ(plat::SaveWholeFile(table.c_str(), "new", 3), c.error);
      plat::UseNamedReplacementFiles(false);
      EXPECT_EQ(fs::symlink_status(table).type(), c.type);
      EXPECT_EQ(Names(), std::set<std::string>{"table.evt"});
    }
  }
  ::alarm(0);
  plat::SetReplacementStageHook(nullptr);
}

// What the stage hook does to the file being saved: removes it while the
// save is written, and puts something at its name once the target has been
// checked for the last time.
void RemoveThenMakeAfterTheCheck(plat::ReplacementStage stage) {
  if (stage == plat::ReplacementStage::Renaming) fs::remove(gSwappedTarget);
  if (stage == plat::ReplacementStage::TargetChecked) gMakeInPlace(gSwappedTarget);
}

// A file removed while its save was written is made anew by the save. What
// appears at its name after the last check found nothing there is not
// replaced unseen: a FIFO is refused with its reason and stays, while a
// regular file (another save's) is replaced as the file would have been.
TEST_F(SaveTarget, WhatAppearsWhereTheFileWasRemovedIsReplacedOnlyWhenRegular) {
  struct Case {
    const char* label;
    void (*make)(const std::string& path);
    int error;
    fs::file_type type;
  };
  const Case cases[] = {
      {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, plat::kErrorNotRegularFile,
       fs::file_type::fifo},
      {"another save's file", [](const std::string& p) { Write(p, "other"); }, 0, fs::file_type::regular},
  };
  const std::string table = Path("table.evt");
  gSwappedTarget = table;
  plat::SetReplacementStageHook(RemoveThenMakeAfterTheCheck);
  ::alarm(20);  // a FIFO opened for writing would wait for a reader
  for (const Case& c : cases) {
    for (bool named : {false, true}) {
      SCOPED_TRACE(std::string(c.label) + (named ? ", a named new file" : ", an unnamed new file"));
      fs::remove_all(table);
      Write(table, "old");
      gMakeInPlace = c.make;
      plat::UseNamedReplacementFiles(named);
      EXPECT_EQ(SaveWhole(table, "new"), c.error);
      plat::UseNamedReplacementFiles(false);
      EXPECT_EQ(fs::symlink_status(table).type(), c.type);
      if (c.error == 0) {
        EXPECT_EQ(Read(table), "new");
      }
      EXPECT_EQ(Names(), std::set<std::string>{"table.evt"});
    }
  }
  ::alarm(0);
  plat::SetReplacementStageHook(nullptr);
}

// The hidden name a save of `table` gives its new file, with `id` where the
// name carries the id of the process that made it.
std::string TemporaryNameOf(const std::string& table, const std::string& id, const std::string& letters) {
  return "." + table + ".holmira-save-" + id + "-" + letters;
}

// The names in the folder that were not in `before`.
std::set<std::string> Added(const std::set<std::string>& now, const std::set<std::string>& before) {
  std::set<std::string> added;
  for (const std::string& name : now) {
    if (before.count(name) == 0) added.insert(name);
  }
  return added;
}

// A leftover is known by nobody holding it, not by the process id in its
// name: one whose name carries the id of init (1), this process's own id
// (another process had it before, here or in another container) or an id
// no process here has (one from another host sharing the folder) is removed
// by the next save all the same.
TEST_F(SaveTarget, LeftoversGoWhateverProcessIdTheirNamesCarry) {
  const std::string table = Path("table.evt");
  Write(table, "old");
  const std::set<std::string> leftovers = {TemporaryNameOf("table.evt", "1", "AbCd12"),
                                           TemporaryNameOf("table.evt", std::to_string(::getpid()), "Zz0099"),
                                           TemporaryNameOf("table.evt", "99999999", "Qwerty")};
  for (const std::string& name : leftovers) Write(Path(name), "left over");
  ASSERT_EQ(SaveWhole(table, "saved"), 0);
  EXPECT_EQ(Names(), std::set<std::string>{"table.evt"});
  EXPECT_EQ(Read(table), "saved");
}

// The temporary file of a save under way in another process stays, whatever
// id its name carries: here the name of a process of another pid namespace
// or host, an id no process here has. Once that process is killed, nobody
// holds the file and the next save removes it.
TEST_F(SaveTarget, ASaveUnderWayKeepsItsTemporaryFileWhateverIdItsNameCarries) {
  const std::string table = Path("table.evt");
  Write(table, "old");
  const std::set<std::string> start = Names();
  const pid_t child = SaveInChild(table, "child", StopAtRename);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status));
  const std::set<std::string> made = Added(Names(), start);
  ASSERT_EQ(made.size(), 1u);
  const std::string foreign = TemporaryNameOf("table.evt", "99999999", "AAAAAA");
  ASSERT_EQ(::rename(Path(*made.begin()).c_str(), Path(foreign).c_str()), 0);

  EXPECT_EQ(SaveWhole(table, "parent"), 0);
  EXPECT_EQ(Read(table), "parent");
  EXPECT_EQ(Names(), (std::set<std::string>{"table.evt", foreign}));
  EXPECT_EQ(Read(Path(foreign)), "child");

  ::kill(child, SIGKILL);
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_EQ(SaveWhole(table, "again"), 0);
  EXPECT_EQ(Names(), std::set<std::string>{"table.evt"});
  EXPECT_EQ(Read(table), "again");
}

// Where the file system has no unnamed files (NFS), a save's temporary file
// has its name from the start: another save of the same file meanwhile
// leaves it, and the first save completes.
void StopNow() { ::kill(::getpid(), SIGSTOP); }

TEST_F(SaveTarget, ANamedTemporaryFileIsHeldFromTheStart) {
  const std::string table = Path("table.evt");
  Write(table, "old");
  const std::set<std::string> start = Names();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    plat::UseNamedReplacementFiles(true);
    plat::ReplacementFile file;
    if (plat::OpenReplacementFile(table.c_str(), &file) != 0) ::_exit(2);
    std::size_t n = 5;
    if (plat::WriteFile(file.handle, "child", &n) != 0) ::_exit(3);
    StopNow();
    ::_exit(plat::CommitReplacementFile(&file) == 0 ? 0 : 4);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, WUNTRACED), child);
  ASSERT_TRUE(WIFSTOPPED(status));
  const std::set<std::string> made = Added(Names(), start);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made.begin()->rfind(".table.evt.holmira-save-", 0), 0u) << *made.begin();

  plat::UseNamedReplacementFiles(true);
  EXPECT_EQ(SaveWhole(table, "parent"), 0);
  plat::UseNamedReplacementFiles(false);
  EXPECT_EQ(Read(table), "parent");
  EXPECT_EQ(Added(Names(), start), made);

  ::kill(child, SIGCONT);
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Read(table), "child");
  EXPECT_EQ(Names(), start);
}

// Whatever carries a leftover's name but is no regular file (a FIFO, a
// link, a folder) is none of the program's: a save neither waits on it nor
// removes it.
TEST_F(SaveTarget, WhatIsNoRegularFileIsNeverTakenForALeftover) {
  const std::string table = Path("table.evt");
  Write(table, "old");
  Write(Path("elsewhere"), "the user's");
  ASSERT_EQ(::mkfifo(Path(TemporaryNameOf("table.evt", "99999999", "fifo00")).c_str(), 0600), 0);
  fs::create_symlink("elsewhere", Path(TemporaryNameOf("table.evt", "99999999", "link00")));
  fs::create_directory(Path(TemporaryNameOf("table.evt", "99999999", "fold00")));
  const std::set<std::string> start = Names();
  ::alarm(20);
  ASSERT_EQ(SaveWhole(table, "saved"), 0);
  ::alarm(0);
  EXPECT_EQ(Names(), start);
  EXPECT_EQ(Read(Path("elsewhere")), "the user's");
}

}  // namespace
