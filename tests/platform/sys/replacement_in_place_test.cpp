// Which way a save takes and what each keeps: a file the rename would give
// another owner or group, or cut from its other names, is written in place,
// after its old content was copied aside beside it, and keeps its inode,
// owner, group, mode and links; every other file is replaced by rename.
// Either way a failed or killed save leaves the old content whole, in the
// file or in the copy, and a save that completed leaves nothing beside it.
#include <gtest/gtest.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/sys/sys.h"
#include "tests/platform/sys/in_place_saves.h"
#include "tests/platform/sys/whole_save.h"
#include "tests/support/held_file.h"
#include "tests/support/ordinary_user.h"
#include "tests/support/output/write_failure.h"
#include "tests/support/read_whole.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// A file with a second name keeps it: both names lead to the same file,
// which holds the new content whole, whether it grew (past many blocks),
// shrank or became empty, and nothing else is left in the folder.
TEST_F(InPlaceSave, ASaveKeepsTheOtherNamesOfItsFile) {
  struct Case {
    const char* label;
    std::size_t oldSize;
    std::size_t newSize;
  };
  const Case cases[] = {
      {"the file grows past many blocks", 1000, 300000},
      {"the file shrinks", 300000, 1000},
      {"the file becomes empty", 1000, 0},
      {"a new name of an empty file", 0, 1000},
  };
  const std::string table = Path("table.evt");
  const std::string link = Path("link.evt");
  for (const Case& c : cases) {
    for (Way way : kWays) {
      SCOPED_TRACE(std::string(c.label) + ", " + NameOf(way));
      fs::remove(table);
      fs::remove(link);
      Write(table, Text(c.oldSize, 1));
      ASSERT_EQ(::chmod(table.c_str(), 0640), 0);
      fs::create_hard_link(table, link);
      const struct stat before = Stat(table);
      const std::string text = Text(c.newSize, 7);
      ASSERT_EQ(SaveThe(way, table, text), 0);
      const struct stat after = Stat(table);
      EXPECT_EQ(after.st_ino, before.st_ino);
      EXPECT_EQ(after.st_nlink, 2u);
      EXPECT_EQ(after.st_mode, before.st_mode);
      EXPECT_EQ(Stat(link).st_ino, before.st_ino);
      EXPECT_EQ(Read(table), text);
      EXPECT_EQ(Read(link), text);
      EXPECT_EQ(Names(), (std::set<std::string>{"table.evt", "link.evt"}));
    }
  }
}

// In a shared folder (anyone may add and remove names, no sticky bit) an
// ordinary user saves files of another owner that it may write through
// their group or world bits, and files of its own in a group it is not in:
// each keeps its owner, group and mode (the rename could give neither the
// owner nor the group) and stays the same file. The user's own file in its
// own group is replaced by rename. Only the superuser can make the files.
TEST_F(InPlaceSave, ASaveKeepsTheOwnerAndGroupOfAFileItMayNotGive) {
  if (!CanMakeFilesOfAnotherUser()) GTEST_SKIP() << "only the superuser can give files to other users";
  struct Case {
    const char* label;
    std::string name;
    uid_t owner;
    gid_t group;
    mode_t mode;
    bool inPlace;
  };
  constexpr uid_t kRoot = 0;
  const std::vector<Case> cases = {
      {"another user's file the saver's group may write", "group.evt", kRoot, kOrdinaryGroup, 0664, true},
      {"another user's file anyone may write", "world.evt", kRoot, kOrdinaryGroup, 0666, true},
      {"another user's file of a group the saver is not in", "other.evt", kRoot, kRoot, 0666, true},
      {"the saver's own file of a group it is not in", "own-group.evt", kOrdinaryUser, kRoot, 0664, true},
      {"the saver's own file of its own group", "own.evt", kOrdinaryUser, kOrdinaryGroup, 0644, false},
  };
  ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
  for (const Case& c : cases) {
    Write(Path(c.name), Text(5000, 1));
    ASSERT_EQ(::chown(Path(c.name).c_str(), c.owner, c.group), 0);
    ASSERT_EQ(::chmod(Path(c.name).c_str(), c.mode), 0);
  }
  const std::set<std::string> names = Names();
  const auto saves = [&] {
    for (const Case& c : cases) {
      for (Way way : kWays) {
        SCOPED_TRACE(std::string(c.label) + ", " + NameOf(way));
        const std::string p = Path(c.name);
        const struct stat before = Stat(p);
        const std::string text = Text(9000, static_cast<int>(way) + 2);
        ASSERT_EQ(SaveThe(way, p, text), 0);
        const struct stat after = Stat(p);
        EXPECT_EQ(after.st_uid, c.owner);
        EXPECT_EQ(after.st_gid, c.group);
        EXPECT_EQ(after.st_mode & 07777, c.mode);
        EXPECT_EQ(after.st_ino == before.st_ino, c.inPlace);
        EXPECT_EQ(Read(p), text);
        EXPECT_EQ(Names(), names);
      }
    }
  };
  EXPECT_TRUE(RunAsOrdinaryUser(saves));
}

// An access control list beyond the permission bits (here one that lets
// the ordinary user write the file as well) stays with the file, whichever
// way the save takes. Where the file system keeps no such lists there is
// nothing to keep.
TEST_F(InPlaceSave, ASaveKeepsTheAccessControlListOfItsFile) {
  // The list as the system stores it: a version, then entries of a tag, the
  // permissions and an id (little-endian), sorted by tag.
  constexpr std::uint32_t kNoId = 0xffffffff;
  struct Entry {
    std::uint16_t tag;
    std::uint16_t permissions;
    std::uint32_t id;
  };
  const Entry entries[] = {{0x01, 6, kNoId}, {0x02, 6, kOrdinaryUser}, {0x04, 4, kNoId}, {0x10, 6, kNoId},
                           {0x20, 4, kNoId}};
  std::string list;
  const auto put = [&list](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) list.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
  };
  put(2, 4);
  for (const Entry& e : entries) {
    put(e.tag, 2);
    put(e.permissions, 2);
    put(e.id, 4);
  }
  const std::string table = Path("table.evt");
  Write(table, Text(3000, 1));
  if (::setxattr(table.c_str(), "system.posix_acl_access", list.data(), list.size(), 0) != 0) {
    GTEST_SKIP() << "no access control lists on " << dir_ << ": " << std::strerror(errno);
  }
  for (Way way : kWays) {
    SCOPED_TRACE(NameOf(way));
    const std::string text = Text(4000, static_cast<int>(way) + 2);
    ASSERT_EQ(SaveThe(way, table, text), 0);
    std::string kept(list.size() + 16, '\0');
    const ssize_t size = ::getxattr(table.c_str(), "system.posix_acl_access", kept.data(), kept.size());
    ASSERT_GE(size, 0) << std::strerror(errno);
    kept.resize(static_cast<std::size_t>(size));
    EXPECT_EQ(kept, list);
    EXPECT_EQ(Read(table), text);
    EXPECT_EQ(Names(), std::set<std::string>{"table.evt"});
  }
}

// A folder its user may write but not list (no read permission) still
// takes saves in place: the save cannot look for what a killed save left
// there, and copies the file.
TEST_F(InPlaceSave, AFolderItsUserMayNotListTakesASaveInPlace) {
  const std::string table = Path("table.evt");
  Write(table, Text(100000, 1));
  fs::create_hard_link(table, Path("link.evt"));
  GiveToOrdinaryUser(dir_);
  ASSERT_EQ(::chmod(dir_.c_str(), 0333), 0);
  const std::string text = Text(150000, 7);
  EXPECT_TRUE(RunAsOrdinaryUser([&] {
    for (Way way : kWays) {
      SCOPED_TRACE(NameOf(way));
      EXPECT_EQ(SaveThe(way, table, text), 0);
      EXPECT_EQ(Read(Path("link.evt")), text);
    }
  }));
  ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
  EXPECT_EQ(Names(), (std::set<std::string>{"table.evt", "link.evt"}));
}

// The stages of a save writing in place, each with what the file holds when
// a save is killed there.
enum class Holds { Old, Neither, New };
struct StageCase {
  const char* label;
  plat::ReplacementStage stage;
  Holds file;
  bool copy;  // whether the copy of the old content is there
};
const StageCase kStages[] = {
    {"before the file is opened", plat::ReplacementStage::OpeningTarget, Holds::Old, false},
    {"while the copy is made", plat::ReplacementStage::CopyPartlyWritten, Holds::Old, false},
    {"once the record names the copy", plat::ReplacementStage::CopyRecorded, Holds::Old, false},
    {"once the copy has its name", plat::ReplacementStage::CopyNamed, Holds::Old, true},
    {"while the file is written", plat::ReplacementStage::TargetPartlyWritten, Holds::Neither, true},
    {"before the copy goes", plat::ReplacementStage::TargetWritten, Holds::New, true},
    {"before the record goes", plat::ReplacementStage::CopyRemoved, Holds::New, false},
};

// A save writing a file in place that is killed at any stage leaves the old
// content whole: in the file until the file is touched, and from the moment
// the copy has its name in that visible copy beside it, with the file's
// permission bits, until the file holds the new content whole. The next
// save of the file that completes removes the copy and leaves the user's
// own files, whatever their names.
TEST_F(InterruptedSave, TheOldContentIsWholeInTheFileOrItsCopy) {
  const std::string table = Path("table.evt");
  const std::string old = Text(100000, 1);
  const std::string text = Text(250000, 7);
  for (const StageCase& c : kStages) {
    for (Way way : {Way::Unnamed, Way::Named}) {
      SCOPED_TRACE(std::string(c.label) + ", " + NameOf(way));
      MakeTable(old);
      const pid_t child = SaveInChild(way, table, text, c.stage, KillSelf);
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFSIGNALED(status));

      const std::string now = Read(table);
      EXPECT_EQ(now == old, c.file == Holds::Old);
      EXPECT_EQ(now == text, c.file == Holds::New);
      const std::vector<std::string> copies = Copies();
      ASSERT_EQ(copies.size(), c.copy ? 1u : 0u);
      if (c.copy) {
        EXPECT_EQ(Read(Path(copies[0])), old);
        EXPECT_EQ(Stat(Path(copies[0])).st_mode & 07777, 0640u);
      }
      EXPECT_TRUE(c.file != Holds::Neither || (c.copy && Read(Path(copies[0])) == old));

      ASSERT_EQ(SaveWhole(table, "saved"), 0);
      EXPECT_EQ(Names(), Completed());
      EXPECT_EQ(Read(table), "saved");
      EXPECT_EQ(Read(Path("link.evt")), "saved");
      for (const std::string& name : kUsersFiles) EXPECT_EQ(Read(Path(name)), "the user's");
    }
  }
}

// A save that finds the record a killed save left on the file judges by it
// where the file's last whole content is. Where the file is torn, it is in
// the copy: the save takes the copy as the old content instead of copying
// the file again, and, killed where it would copy the file, completes
// without. Where the file holds what the killed save was writing, or still
// what the copy holds, whole, it is in the file: the copy, superseded, goes,
// and the file is copied anew. Wherever the second save
// is killed too, one copy at most stays, and it holds the file's last
// whole content where the file does not. The next save that completes
// removes the copy.
TEST_F(InterruptedSave, ASaveAfterAKilledOneFindsTheLastWholeContentByItsCopy) {
  enum class After { AsLeft, Neither, Second };
  struct Second {
    const char* label;
    plat::ReplacementStage stage;
    After file;  // what the file holds after the second save, where it is killed there
  };
  const Second seconds[] = {
      {"before the file is opened", plat::ReplacementStage::OpeningTarget, After::AsLeft},
      {"where the file would be copied", plat::ReplacementStage::CopyPartlyWritten, After::AsLeft},
      {"once the copy is named or taken", plat::ReplacementStage::CopyNamed, After::AsLeft},
      {"while the file is written", plat::ReplacementStage::TargetPartlyWritten, After::Neither},
      {"before the copy goes", plat::ReplacementStage::TargetWritten, After::Second},
  };
  const std::string table = Path("table.evt");
  const std::string old = Text(100000, 1);
  const std::string first = Text(250000, 7);
  const std::string second = Text(180000, 30000);
  for (const StageCase& c : kStages) {
    if (!c.copy) continue;
    for (const Second& s : seconds) {
      for (Way way : {Way::Unnamed, Way::Named}) {
        SCOPED_TRACE(std::string("first killed ") + c.label + ", second " + s.label + ", " + NameOf(way));
        MakeTable(old);
        ASSERT_TRUE(SaveKilledAt(way, first, c.stage));
        const std::string left = Read(table);
        // The file is whole (the first save wrote its content whole, or had
        // not touched the file): the file is copied anew.
        const bool anew = left == first || left == old;
        const std::string last = left == first ? first : old;
        const bool killed = s.stage != plat::ReplacementStage::CopyPartlyWritten || anew;
        ASSERT_EQ(SaveKilledAt(way, second, s.stage), killed);

        const std::string now = Read(table);
        std::multiset<std::string> copies;
        if (s.stage == plat::ReplacementStage::OpeningTarget) {
          copies = {old};
        } else if (s.stage != plat::ReplacementStage::CopyPartlyWritten) {
          copies = {last};
        }
        EXPECT_TRUE(CopyContents() == copies);
        for (const std::string& name : Copies()) EXPECT_EQ(Stat(Path(name)).st_mode & 07777, 0640u);
        switch (killed ? s.file : After::Second) {
          case After::AsLeft: EXPECT_TRUE(now == left); break;
          case After::Second: EXPECT_TRUE(now == second); break;
          case After::Neither:
            EXPECT_TRUE(now != old && now != first && now != second);
            break;
        }
        ASSERT_EQ(SaveWhole(table, "saved"), 0);
        EXPECT_EQ(Names(), Completed());
        EXPECT_EQ(Read(Path("link.evt")), "saved");
      }
    }
  }
}

// The copy is found by the file it was made of, whichever of its names the
// next save goes through: a save through the file's other name takes it.
// Another file that has since been given the name is copied as usual, and
// its copy stays beside the first until a save of it completes. The first
// copy, whose name now carries the other file's name, is no longer beside
// a name of the file it was made of: no save of either takes or removes it,
// and it stays for the user.
TEST_F(InterruptedSave, TheCopyIsTakenForTheFileItWasMadeOfOnly) {
  const std::string table = Path("table.evt");
  const std::string old = Text(100000, 1);
  for (Way way : {Way::Unnamed, Way::Named}) {
    SCOPED_TRACE(NameOf(way));
    MakeTable(old);
    ASSERT_TRUE(SaveKilledAt(way, Text(250000, 7), plat::ReplacementStage::TargetPartlyWritten));
    const pid_t child = SaveInChild(way, Path("link.evt"), Text(200000, 40000),
                                    plat::ReplacementStage::TargetPartlyWritten, KillSelf);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(CopyContents(), std::multiset<std::string>{old});

    // Another file with two names of its own takes the table's name.
    const std::string other = Text(120000, 50000);
    Write(Path("other.evt"), other);
    ASSERT_EQ(::chmod(Path("other.evt").c_str(), 0640), 0);
    fs::create_hard_link(Path("other.evt"), Path("other-link.evt"));
    fs::rename(Path("other.evt"), table);
    ASSERT_TRUE(SaveKilledAt(way, Text(250000, 60000), plat::ReplacementStage::TargetPartlyWritten));
    EXPECT_EQ(CopyContents(), (std::multiset<std::string>{old, other}));

    ASSERT_EQ(SaveWhole(table, "saved"), 0);
    ASSERT_EQ(SaveWhole(Path("link.evt"), "saved"), 0);
    EXPECT_EQ(CopyContents(), std::multiset<std::string>{old});
    for (const std::string& name : Copies()) fs::remove(Path(name));
    std::set<std::string> expected = Completed();
    expected.insert("other-link.evt");
    EXPECT_EQ(Names(), expected);
    EXPECT_EQ(Read(Path("other-link.evt")), "saved");
  }
}

// Killed at any moment, again and again (here at moments drawn at random
// within saves of a megabyte), saves in place never leave more than one
// copy beside the file, and the file's last whole content is in the file,
// or in that copy where the file is torn.
TEST_F(InterruptedSave, SavesKilledAtAnyMomentLeaveTheLastWholeContentInTheFileOrOneCopy) {
  const std::string table = Path("table.evt");
  constexpr std::size_t kSize = std::size_t{1} << 20;
  std::string last = Text(kSize, 1);
  MakeTable(last);
  // How long one save takes here, so that the kills fall within saves.
  const auto start = std::chrono::steady_clock::now();
  last = Text(kSize + 4096, 2);
  ASSERT_EQ(SaveThe(Way::Unnamed, table, last), 0);
  const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  std::mt19937 draw(69);
  std::uniform_int_distribution<std::int64_t> moment(0, took.count() * 5 / 4 + 1000);
  // Every content the file was given whole: a torn file is none of them.
  std::set<std::string> whole = {Text(kSize, 1), last};
  for (int i = 0; i < 40; ++i) {
    SCOPED_TRACE(i);
    // Longer and shorter contents by turns, so that the file grows and
    // shrinks.
    const std::string text = Text(kSize + (i % 3) * 70000, 100 + i * 200000);
    whole.insert(text);
    const pid_t child = SaveInChild(i % 2 == 0 ? Way::Unnamed : Way::Named, table, text,
                                    plat::ReplacementStage::Renaming, nullptr);
    std::this_thread::sleep_for(std::chrono::microseconds(moment(draw)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0));

    const std::multiset<std::string> copies = CopyContents();
    ASSERT_LE(copies.size(), 1u);
    const std::string now = Read(table);
    // Compared by ==, as the texts are too long to show their differences.
    if (whole.count(now) != 0) {
      last = now;
    } else {
      ASSERT_EQ(copies.size(), 1u) << "a torn file without its copy";
      ASSERT_TRUE(*copies.begin() == last) << "the copy does not hold the last whole content";
    }
  }
  ASSERT_EQ(SaveWhole(table, "saved"), 0);
  EXPECT_EQ(Names(), Completed());
}

// A save of a torn file that may not read the copy its record names
// (another user's) does not go on without it: the file's last whole content
// is only in the copy. The save is refused with a reason that says so, and the
// file and the copy stay as they were until a save that may read it.
TEST_F(InterruptedSave, ASaveThatMayNotReadTheCopyLeavesFileAndCopyAsTheyWere) {
  if (!CanMakeFilesOfAnotherUser()) GTEST_SKIP() << "only the superuser can give files to other users";
  const std::string table = Path("table.evt");
  const std::string old = Text(100000, 1);
  MakeTable(old);
  ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
  ASSERT_EQ(::chown(table.c_str(), 0, kOrdinaryGroup), 0);
  ASSERT_EQ(::chmod(table.c_str(), 0664), 0);
  ASSERT_TRUE(SaveKilledAt(Way::Unnamed, Text(250000, 7), plat::ReplacementStage::TargetPartlyWritten));
  ASSERT_EQ(Copies().size(), 1u);
  ASSERT_EQ(::chmod(Path(Copies()[0]).c_str(), 0600), 0);
  const std::string torn = Read(table);
  const std::set<std::string> names = Names();

  EXPECT_TRUE(RunAsOrdinaryUser([&] {
    for (Way way : kWays) {
      SCOPED_TRACE(NameOf(way));
      EXPECT_EQ(SaveThe(way, table, "new"), plat::kErrorOldCopyUnreadable);
      EXPECT_EQ(Read(table), torn);
      EXPECT_EQ(Names(), names);
    }
  }));
  EXPECT_EQ(CopyContents(), std::multiset<std::string>{old});
  ASSERT_EQ(SaveWhole(table, "saved"), 0);
  EXPECT_EQ(Names(), Completed());
}

// The copy lets nobody read what the file did not let them read. Where its
// maker cannot give it the file's group, the maker's group gets what the
// file gives both its own group and all others, so that the next save, by
// another user the file lets all others write, can take the copy (here the
// copies of saves by an ordinary user killed once the copy has its name).
TEST_F(InterruptedSave, TheCopyGivesNoOneMoreThanTheFile) {
  if (!CanMakeFilesOfAnotherUser()) GTEST_SKIP() << "only the superuser can give files to other users";
  struct Case {
    const char* label;
    uid_t owner;
    gid_t group;
    mode_t mode;
    mode_t copyMode;  // the copy is the ordinary user's, in the file's group where it may give it
    gid_t copyGroup;
  };
  constexpr uid_t kRoot = 0;
  const Case cases[] = {
      {"another user's file of the saver's group", kRoot, kOrdinaryGroup, 0664, 0664, kOrdinaryGroup},
      {"another user's file anyone may write", kRoot, kRoot, 0666, 0666, kOrdinaryGroup},
      {"the saver's own file of a group it is not in", kOrdinaryUser, kRoot, 0664, 0644, kOrdinaryGroup},
      {"the same, which all others may not read", kOrdinaryUser, kRoot, 0660, 0600, kOrdinaryGroup},
  };
  const std::string table = Path("table.evt");
  ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    MakeTable(Text(100000, 1));
    ASSERT_EQ(::chown(table.c_str(), c.owner, c.group), 0);
    ASSERT_EQ(::chmod(table.c_str(), c.mode), 0);
    EXPECT_TRUE(RunAsOrdinaryUser(
        [&] { EXPECT_TRUE(SaveKilledAt(Way::Unnamed, Text(250000, 7), plat::ReplacementStage::CopyNamed)); }));
    ASSERT_EQ(Copies().size(), 1u);
    const struct stat copy = Stat(Path(Copies()[0]));
    EXPECT_EQ(copy.st_uid, kOrdinaryUser);
    EXPECT_EQ(copy.st_gid, c.copyGroup);
    EXPECT_EQ(copy.st_mode & 07777, c.copyMode);
  }
}

// A save by rename that is killed once its new file is complete and named
// (before or after the last check of the file) leaves the old file whole
// and one hidden name beside it with the new content, which the next save
// of the file removes.
TEST_F(InterruptedSave, AKilledSaveByRenameLeavesTheOldFileWhole) {
  const std::string table = Path("table.evt");
  const std::string old = Text(100000, 1);
  const std::string text = Text(250000, 7);
  for (plat::ReplacementStage stage : {plat::ReplacementStage::Renaming, plat::ReplacementStage::TargetChecked}) {
    for (Way way : {Way::Unnamed, Way::Named}) {
      SCOPED_TRACE(std::string(stage == plat::ReplacementStage::Renaming ? "before" : "after") +
                   " the last check, " + NameOf(way));
      MakeTable(old);
      fs::remove(Path("link.evt"));
      const pid_t child = SaveInChild(way, table, text, stage, KillSelf);
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFSIGNALED(status));
      EXPECT_EQ(Read(table), old);
      EXPECT_TRUE(Copies().empty());
      std::vector<std::string> hidden;
      for (const std::string& name : Names()) {
        if (name.front() == '.') hidden.push_back(name);
      }
      ASSERT_EQ(hidden.size(), 1u);
      EXPECT_EQ(Read(Path(hidden[0])), text);

      ASSERT_EQ(SaveWhole(table, "saved"), 0);
      std::set<std::string> expected = kUsersFiles;
      expected.insert("table.evt");
      EXPECT_EQ(Names(), expected);
      EXPECT_EQ(Read(table), "saved");
    }
  }
}

// The copy of a save under way is not a leftover: stopped at any stage, the
// save keeps its copy while another save of the file completes meanwhile
// (by rename, once the second name is gone), and completes itself after,
// leaving nothing behind. The file holds what the other save wrote, as the
// stopped save writes the file that had the name when it began.
TEST_F(InterruptedSave, TheCopyOfASaveUnderWayIsNotTakenForALeftover) {
  const std::string table = Path("table.evt");
  const std::string old = Text(100000, 1);
  for (const StageCase& c : kStages) {
    if (!c.copy) continue;
    SCOPED_TRACE(c.label);
    MakeTable(old);
    const StoppedSave save{SaveInChild(Way::Unnamed, table, Text(250000, 7), c.stage, StopSelf)};
    ASSERT_TRUE(save.Stopped());
    fs::remove(Path("link.evt"));
    EXPECT_EQ(SaveWhole(table, "meanwhile"), 0);
    const std::vector<std::string> copies = Copies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(Read(Path(copies[0])), old);

    EXPECT_TRUE(save.Completes());
    EXPECT_TRUE(Copies().empty());
    EXPECT_EQ(Read(table), "meanwhile");
  }
}

// The folder whose copy of an old content the hook below puts aside, and
// what it writes at the copy's name instead: test state, as the hook takes
// no more than the stage.
std::string gCopyFolder;
constexpr char kAtTheCopysName[] = "the user's file at the copy's name";
// The user renames the save's copy while the save writes the file, and
// puts a file of their own at its name.
void PutAnotherFileAtTheCopysName() {
  for (const auto& entry : fs::directory_iterator(gCopyFolder)) {
    const std::string path = entry.path().string();
    if (path.find(kCopyMarker) == std::string::npos || path.ends_with(".moved")) continue;
    if (ReadWhole(path) == "the user's") continue;
    fs::rename(path, path + ".moved");
    std::ofstream(path, std::ios::binary) << kAtTheCopysName;
  }
}
void PutAnotherFileAtTheCopysNameAndFailTheClose() {
  PutAnotherFileAtTheCopysName();
  plat::FailClosesOfFilesWrittenInPlace(EIO);
}

// A save removes only the copy it made: a file that has taken the copy's
// name while the save wrote the file (the user's, the copy itself moved
// away) stays, whether the save completes or puts the old content back
// after a close that failed.
TEST_F(InterruptedSave, ASaveRemovesOnlyTheCopyItMade) {
  struct Case {
    const char* label;
    void (*act)();
    int error;
  };
  const Case cases[] = {
      {"the save completes", PutAnotherFileAtTheCopysName, 0},
      {"the close fails and the old content is put back", PutAnotherFileAtTheCopysNameAndFailTheClose, EIO},
  };
  const std::string table = Path("table.evt");
  const std::string old = Text(100000, 1);
  const std::string next = Text(150000, 7);
  for (const Case& c : cases) {
    for (Way way : kWays) {
      SCOPED_TRACE(std::string(c.label) + ", " + NameOf(way));
      MakeTable(old);
      gCopyFolder = dir_;
      gActStage = plat::ReplacementStage::TargetWritten;
      gAct = c.act;
      plat::SetReplacementStageHook(ActAtStage);
      EXPECT_EQ(SaveThe(way, table, next), c.error);
      plat::SetReplacementStageHook(nullptr);
      plat::FailClosesOfFilesWrittenInPlace(0);
      EXPECT_TRUE(Read(table) == (c.error == 0 ? next : old));
      std::multiset<std::string> kept;
      for (const std::string& name : Copies()) kept.insert(Read(Path(name)));
      EXPECT_EQ(kept.count(kAtTheCopysName), 1u) << "the user's file at the copy's name went";
      EXPECT_EQ(kept.count(old), 1u) << "the copy the user moved went";
      EXPECT_EQ(kept.size(), 2u);
      for (const std::string& name : Copies()) fs::remove(Path(name));
    }
  }
}

// Two saves writing one file in place never mix: a save that finds the
// file held by another (here a lock of the test's own) waits a moment, then
// fails saying that another program is saving the file, as a reader of it
// is told, and the file and its folder stay as they were.
TEST_F(InterruptedSave, ASaveDoesNotWriteAFileAnotherSaveIsWriting) {
  const std::string table = Path("table.evt");
  MakeTable("old");
  {
    const HeldFile held(table);
    ASSERT_TRUE(held.held());
    EXPECT_EQ(SaveWhole(table, "new"), plat::kErrorFileBeingSaved);
  }
  EXPECT_EQ(Read(table), "old");
  EXPECT_EQ(Names(), Completed());
}

// A write of the file in place that fails (here past a size limit, as on a
// full disk) puts the old content back from the copy and removes the copy;
// where even that fails, the copy stays with the old content whole. Either
// way the save fails with the write's reason, and the next save that
// completes removes the copy.

TEST_F(InterruptedSave, AFailedWriteInPlaceLeavesTheOldContentWhole) {
  struct Case {
    const char* label;
    plat::ReplacementStage stage;  // where the limit starts
    rlim_t limit;
    bool putBack;
  };
  const Case cases[] = {
      {"the new content passes the limit", plat::ReplacementStage::CopyNamed, 150000, true},
      {"the old content passes it too", plat::ReplacementStage::TargetPartlyWritten, 50000, false},
  };
  const std::string table = Path("table.evt");
  const std::string old = Text(100000, 1);
  for (const Case& c : cases) {
    for (Way way : {Way::Unnamed, Way::Named}) {
      SCOPED_TRACE(std::string(c.label) + ", " + NameOf(way));
      MakeTable(old);
      const ino_t inode = Stat(table).st_ino;
      {
        FileSizeLimit unlimited(RLIM_INFINITY);
        gLimit = c.limit;
        gActStage = c.stage;
        gAct = LimitFileSize;
        plat::SetReplacementStageHook(ActAtStage);
        EXPECT_EQ(SaveThe(way, table, Text(250000, 7)), EFBIG);
        plat::SetReplacementStageHook(nullptr);
      }
      EXPECT_EQ(Stat(table).st_ino, inode);
      EXPECT_EQ(Read(table) == old, c.putBack);
      const std::vector<std::string> copies = Copies();
      ASSERT_EQ(copies.size(), c.putBack ? 0u : 1u);
      if (!c.putBack) {
        EXPECT_EQ(Read(Path(copies[0])), old);
      }
      ASSERT_EQ(SaveWhole(table, "saved"), 0);
      EXPECT_EQ(Names(), Completed());
    }
  }
}

// The close of the file written in place may still report a write that
// failed (a network file system reports it there): the save fails with
// that reason, and the old content is put back from its copy before the
// copy goes, whether the save made the copy or took a killed save's.
TEST_F(InterruptedSave, AFailedCloseOfTheFileWrittenPutsTheOldContentBack) {
  const std::string table = Path("table.evt");
  const std::string old = Text(100000, 1);
  for (bool leftover : {false, true}) {
    for (Way way : kWays) {
      SCOPED_TRACE(std::string(leftover ? "after a killed save, " : "") + NameOf(way));
      MakeTable(old);
      if (leftover) {
        ASSERT_TRUE(SaveKilledAt(Way::Unnamed, Text(250000, 7), plat::ReplacementStage::TargetPartlyWritten));
      }
      plat::FailClosesOfFilesWrittenInPlace(EIO);
      EXPECT_EQ(SaveThe(way, table, Text(180000, 30000)), EIO);
      plat::FailClosesOfFilesWrittenInPlace(0);
      EXPECT_TRUE(Read(table) == old) << "the old content is not back";
      EXPECT_EQ(Names(), Completed());
    }
  }
}

// What is no regular file by the time a save opens its file to write it in
// place (put there after the way was chosen) is refused with the reason the
// start of a save would give it, and stays; nothing is left beside it.
std::string gSwapped;
void PutFifoInPlace() {
  fs::remove(gSwapped);
  ::mkfifo(gSwapped.c_str(), 0600);
}

TEST_F(InterruptedSave, WhatIsNoRegularFileByTheWriteInPlaceIsNotOpened) {
  const std::string table = Path("table.evt");
  for (Way way : kWays) {
    SCOPED_TRACE(NameOf(way));
    MakeTable("old");
    gSwapped = table;
    gActStage = plat::ReplacementStage::OpeningTarget;
    gAct = PutFifoInPlace;
    plat::SetReplacementStageHook(ActAtStage);
    ::alarm(20);  // a FIFO opened would wait for a writer
    EXPECT_EQ(SaveThe(way, table, "new"), plat::kErrorNotRegularFile);
    ::alarm(0);
    plat::SetReplacementStageHook(nullptr);
    EXPECT_EQ(fs::symlink_status(table).type(), fs::file_type::fifo);
    EXPECT_EQ(Read(Path("link.evt")), "old");
    EXPECT_EQ(Names(), Completed());
  }
}

// The descriptors this process has open, each with what it leads to, but
// the one that lists them.
std::set<std::string> OpenDescriptors() {
  std::set<std::string> open;
  DIR* listing = ::opendir("/proc/self/fd");
  if (listing == nullptr) return open;
  const std::string own = std::to_string(::dirfd(listing));
  while (const dirent* entry = ::readdir(listing)) {
    const std::string fd = entry->d_name;
    if (fd == "." || fd == ".." || fd == own) continue;
    std::error_code error;
    open.insert(fd + " -> " + fs::read_symlink("/proc/self/fd/" + fd, error).string());
  }
  ::closedir(listing);
  return open;
}

void FailTheClose() { plat::FailClosesOfFilesWrittenInPlace(EIO); }

// Every save closes every descriptor it opened, whichever way it takes and
// wherever it stops: the programs save many times while they run, and a
// descriptor left open would keep its lock, so that a copy of the old
// content left beside the file would pass for one of a save under way.
TEST_F(InterruptedSave, ASaveLeavesNoDescriptorOpenHoweverItEnds) {
  struct Case {
    const char* label;
    bool inPlace;   // the table has its second name
    bool leftover;  // a killed save left its copy beside it
    bool held;      // another save holds the file
    plat::ReplacementStage stage;
    void (*act)();  // at that stage
    rlim_t limit;   // the file size limit from that stage on
    int error;
  };
  constexpr rlim_t kNone = RLIM_INFINITY;
  const Case cases[] = {
      {"a save by rename", false, false, false, plat::ReplacementStage::Renaming, nullptr, kNone, 0},
      {"a save in place", true, false, false, plat::ReplacementStage::Renaming, nullptr, kNone, 0},
      {"a save in place that takes a killed save's copy", true, true, false, plat::ReplacementStage::Renaming,
       nullptr, kNone, 0},
      {"a rename that finds a FIFO in place of the file", false, false, false, plat::ReplacementStage::Renaming,
       PutFifoInPlace, kNone, plat::kErrorNotRegularFile},
      {"a write in place that finds a FIFO in place of the file", true, false, false,
       plat::ReplacementStage::OpeningTarget, PutFifoInPlace, kNone, plat::kErrorNotRegularFile},
      {"a write in place of a file another save holds", true, false, true, plat::ReplacementStage::Renaming,
       nullptr, kNone, plat::kErrorFileBeingSaved},
      {"a copy of the old content that fails", true, false, false, plat::ReplacementStage::OpeningTarget,
       LimitFileSize, 50000, EFBIG},
      {"a write in place that fails and puts the old content back", true, false, false,
       plat::ReplacementStage::CopyNamed, LimitFileSize, 150000, EFBIG},
      {"a write in place that fails and cannot put it back", true, false, false,
       plat::ReplacementStage::TargetPartlyWritten, LimitFileSize, 50000, EFBIG},
      {"a write in place that fails after taking a killed save's copy", true, true, false,
       plat::ReplacementStage::CopyNamed, LimitFileSize, 150000, EFBIG},
      {"a write in place whose close fails", true, false, false, plat::ReplacementStage::CopyNamed, FailTheClose,
       kNone, EIO},
  };
  const std::string table = Path("table.evt");
  for (const Case& c : cases) {
    for (Way way : kWays) {
      SCOPED_TRACE(std::string(c.label) + ", " + NameOf(way));
      MakeTable(Text(100000, 1));
      if (c.leftover) {
        ASSERT_TRUE(SaveKilledAt(way, Text(250000, 7), plat::ReplacementStage::TargetPartlyWritten));
      }
      if (!c.inPlace) fs::remove(Path("link.evt"));
      std::optional<HeldFile> holder;
      if (c.held) {
        holder.emplace(table);
        ASSERT_TRUE(holder->held());
      }
      const std::set<std::string> before = OpenDescriptors();
      {
        FileSizeLimit unlimited(RLIM_INFINITY);
        gSwapped = table;
        gLimit = c.limit;
        gActStage = c.stage;
        gAct = c.act;
        plat::SetReplacementStageHook(ActAtStage);
        ::alarm(20);  // a FIFO opened would wait for a writer
        EXPECT_EQ(SaveThe(way, table, Text(250000, 11)), c.error);
        ::alarm(0);
        plat::SetReplacementStageHook(nullptr);
        plat::FailClosesOfFilesWrittenInPlace(0);
      }
      EXPECT_EQ(OpenDescriptors(), before);
      holder.reset();
      fs::remove(table);
    }
  }
}

}  // namespace
