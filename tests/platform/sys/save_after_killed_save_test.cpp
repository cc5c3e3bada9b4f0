// What a save finds after a save writing the file in place was killed: at
// whichever stage the first save was killed, the next save, killed at any
// stage itself, failing on a full folder or completing, keeps the rule of
// saves. The content the file last held whole is in the file or in one copy
// beside it, and no save takes or removes a copy that the file's own record
// does not name: not the copy of a removed file whose inode number a new
// file took, nor that of a file renamed away while a new file took its
// name. The same holds through another name of the file in another folder.
// Where the file system keeps no records, every copy a killed save left
// stays for the user.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <vector>

#include "platform/sys/sys.h"
#include "tests/platform/sys/in_place_saves.h"
#include "tests/platform/sys/whole_save.h"
#include "tests/support/output/write_failure.h"

namespace fs = std::filesystem;

namespace {

struct RecordsCase {
  const char* name;
  const char* label;
  bool kept;  // whether the file system keeps the records saves write
};
void PrintTo(const RecordsCase& records, std::ostream* out) { *out << records.label; }
const RecordsCase kRecords[] = {
    {"RecordsKept", "where the file system keeps records", true},
    {"NoRecords", "where it keeps none", false},
};

// What becomes of the file between the first save and the next one.
enum class Between { Nothing, RemovedAndInodeReused, RenamedAway };
struct BetweenCase {
  const char* label;
  Between between;
};
const BetweenCase kBetweens[] = {
    {"the same file", Between::Nothing},
    {"a new file with the removed file's inode number", Between::RemovedAndInodeReused},
    {"a new file under the name of a file renamed away", Between::RenamedAway},
};

struct FirstCase {
  const char* label;
  plat::ReplacementStage stage;
};
const FirstCase kFirsts[] = {
    {"before the file is opened", plat::ReplacementStage::OpeningTarget},
    {"while the copy is made", plat::ReplacementStage::CopyPartlyWritten},
    {"once the record names the copy", plat::ReplacementStage::CopyRecorded},
    {"once the copy has its name", plat::ReplacementStage::CopyNamed},
    {"while the file is written", plat::ReplacementStage::TargetPartlyWritten},
    {"before the copy goes", plat::ReplacementStage::TargetWritten},
    {"before the record goes", plat::ReplacementStage::CopyRemoved},
};

// The next save: killed at a stage, failing past a file size from a stage
// on (as on a full disk), or completing.
enum class Ends { Killed, Fails, Completes };
struct SecondCase {
  const char* label;
  Ends ends;
  plat::ReplacementStage stage;
  rlim_t limit;
};
const SecondCase kSeconds[] = {
    {"killed before it opens the file", Ends::Killed, plat::ReplacementStage::OpeningTarget, 0},
    {"killed while it copies the file", Ends::Killed, plat::ReplacementStage::CopyPartlyWritten, 0},
    {"killed once its record names its copy", Ends::Killed, plat::ReplacementStage::CopyRecorded, 0},
    {"killed once its copy has its name", Ends::Killed, plat::ReplacementStage::CopyNamed, 0},
    {"killed while it writes the file", Ends::Killed, plat::ReplacementStage::TargetPartlyWritten, 0},
    {"killed before its copy goes", Ends::Killed, plat::ReplacementStage::TargetWritten, 0},
    // Whatever the file holds, whole or torn, fits below the limit and is
    // put back; the new content, and the copy of the first save's, do not.
    {"failing on a full folder", Ends::Fails, plat::ReplacementStage::OpeningTarget, 100000},
    // Not even the old content fits any more.
    {"failing on a full folder where the old content does not fit", Ends::Fails,
     plat::ReplacementStage::TargetPartlyWritten, 50000},
    {"completing", Ends::Completes, plat::ReplacementStage::OpeningTarget, 0},
};

class SaveAfterKilledSave : public InterruptedSave, public ::testing::WithParamInterface<RecordsCase> {
 protected:
  void TearDown() override {
    plat::FailSaveRecords(0);
    plat::SetReplacementStageHook(nullptr);
    InterruptedSave::TearDown();
  }
  void KeepRecordsAsTheCaseSays() const { plat::FailSaveRecords(GetParam().kept ? 0 : ENOTSUP); }
  // The copies beside the folder's files but those named.
  std::vector<std::string> CopiesBut(const std::set<std::string>& others) const {
    std::vector<std::string> copies;
    for (const std::string& name : Copies()) {
      if (others.count(name) == 0) copies.push_back(name);
    }
    return copies;
  }
  std::size_t CopiesHolding(const std::vector<std::string>& copies, const std::string& text) const {
    return static_cast<std::size_t>(
        std::count_if(copies.begin(), copies.end(), [&](const std::string& name) { return Read(Path(name)) == text; }));
  }
  // A new file of `text` at the table's name with the inode number of a
  // file removed just now. The file system gives a freed number again only
  // where nothing else took it meanwhile, so a few files are made in turn
  // until one gets it: false where none did.
  bool MakeFileWithInode(const std::string& text, ino_t inode) {
    std::vector<std::string> others;
    bool made = false;
    for (int i = 0; i < 16 && !made; ++i) {
      const std::string candidate = Path("candidate-" + std::to_string(i));
      Write(candidate, text);
      made = Stat(candidate).st_ino == inode;
      if (made) {
        fs::rename(candidate, Path("table.evt"));
      } else {
        others.push_back(candidate);
      }
    }
    for (const std::string& other : others) fs::remove(other);
    return made;
  }
  // The table with its second name removed, left torn by a save killed
  // while it wrote the table, which left the copy `*copy` of `old`: the
  // table's inode number.
  ino_t LeaveTornTableOfOneName(Way way, const std::string& old, std::string* copy) {
    MakeTable(old);
    const ino_t inode = Stat(Path("table.evt")).st_ino;
    EXPECT_TRUE(SaveKilledAt(way == Way::Named ? Way::Named : Way::Unnamed, Text(250000, 7),
                             plat::ReplacementStage::TargetPartlyWritten));
    const std::vector<std::string> copies = Copies();
    EXPECT_EQ(copies.size(), 1u);
    *copy = copies.empty() ? "" : copies[0];
    fs::remove(Path("link.evt"));
    return inode;
  }
  // A new file of two names (so that it is saved in place) at the table's
  // name, with the inode number given where one is; false where it did not
  // get that number.
  bool MakeNewFile(const std::string& text, const char* otherName, ino_t inode = 0) {
    if (inode != 0) {
      if (!MakeFileWithInode(text, inode)) return false;
    } else {
      Write(Path("table.evt"), text);
    }
    EXPECT_EQ(::chmod(Path("table.evt").c_str(), 0640), 0);
    fs::create_hard_link(Path("table.evt"), Path(otherName));
    return true;
  }
  // The second save, as the case ends it, through the name given: true
  // when it completed.
  bool SaveSecond(Way way, const SecondCase& second, const std::string& text, const std::string& name = "table.evt") {
    switch (second.ends) {
      case Ends::Killed: return !SaveKilledAt(way, text, second.stage, name);
      case Ends::Fails: {
        FileSizeLimit unlimited(RLIM_INFINITY);
        gLimit = second.limit;
        gActStage = second.stage;
        gAct = LimitFileSize;
        plat::SetReplacementStageHook(ActAtStage);
        EXPECT_EQ(SaveThe(way, Path(name), text), EFBIG);
        plat::SetReplacementStageHook(nullptr);
        return false;
      }
      case Ends::Completes: EXPECT_EQ(SaveThe(way, Path(name), text), 0); return true;
    }
    return false;
  }
};

TEST_P(SaveAfterKilledSave, TheLastWholeContentStaysAndNoOtherFilesCopyIsTakenOrRemoved) {
  // Each content of more than one block of a save's copying (64 KiB), so
  // that a save killed after its first block leaves the file torn.
  const std::string old = Text(70000, 1);
  const std::string first = Text(140000, 7);
  const std::string other = Text(80000, 50000);
  const std::string second = Text(120000, 30000);
  const bool recorded = GetParam().kept;
  int reused = 0;
  int run = 0;
  for (const BetweenCase& between : kBetweens) {
    for (const FirstCase& f : kFirsts) {
      for (const SecondCase& s : kSeconds) {
        const Way way = run++ % 2 == 0 ? Way::Unnamed : Way::Named;
        SCOPED_TRACE(std::string(GetParam().label) + ", " + between.label + ", the first save killed " + f.label +
                     ", the next " + s.label + ", " + NameOf(way));
        KeepRecordsAsTheCaseSays();
        MakeTable(old);
        const ino_t inode = Stat(Path("table.evt")).st_ino;
        ASSERT_TRUE(SaveKilledAt(way, first, f.stage));
        const std::string left = Read(Path("table.evt"));
        const std::vector<std::string> firstCopies = Copies();
        const std::set<std::string> firstCopyNames(firstCopies.begin(), firstCopies.end());
        ASSERT_LE(firstCopies.size(), 1u);
        ASSERT_EQ(CopiesHolding(firstCopies, old), firstCopies.size());
        // The content the file held whole last: what the first save left
        // where that is whole, else the copy's.
        std::string last = left == first ? first : old;
        // The copies of the file the first save wrote where that is
        // another file than the second save's.
        std::set<std::string> othersCopies;
        switch (between.between) {
          case Between::Nothing: break;
          case Between::RemovedAndInodeReused:
            fs::remove(Path("table.evt"));
            fs::remove(Path("link.evt"));
            if (!MakeNewFile(other, "link.evt", inode)) continue;
            ++reused;
            last = other;
            othersCopies = firstCopyNames;
            break;
          case Between::RenamedAway:
            fs::rename(Path("table.evt"), Path("kept.evt"));
            MakeNewFile(other, "new-link.evt");
            last = other;
            othersCopies = firstCopyNames;
            break;
        }
        // The copies no save may take or remove: the other file's, and
        // without records, where no record names any copy, the first
        // save's whatever the file.
        const std::set<std::string> untouchable = recorded ? othersCopies : firstCopyNames;

        const bool completed = SaveSecond(way, s, second);
        const std::string now = Read(Path("table.evt"));
        for (const std::string& name : untouchable) {
          EXPECT_TRUE(Read(Path(name)) == old) << name << " was taken or removed";
        }
        if (between.between == Between::RenamedAway) {
          EXPECT_TRUE(Read(Path("kept.evt")) == left);
        }
        // The copies the saves of the second save's file have made or
        // taken, and without records the first save's copy of the same
        // file, which is the user's.
        const std::vector<std::string> copies = CopiesBut(untouchable);
        const std::vector<std::string> filesCopies = CopiesBut(othersCopies);
        if (completed) {
          EXPECT_TRUE(now == second);
          EXPECT_TRUE(copies.empty());
        } else {
          const std::size_t held = CopiesHolding(copies, last);
          EXPECT_LE(held, 1u) << "the content the file last held whole is in more than one copy";
          EXPECT_TRUE(now == last || held == 1 || CopiesHolding(filesCopies, last) == 1)
              << "the content the file last held whole is lost";
          EXPECT_LE(copies.size(), 1u);
        }

        // A save that completes removes the copies of the file it saves
        // and leaves every other.
        ASSERT_EQ(SaveWhole(Path("table.evt"), "saved"), 0);
        EXPECT_EQ(Read(Path("table.evt")), "saved");
        std::set<std::string> expected = Completed();
        switch (between.between) {
          case Between::Nothing:
          case Between::RemovedAndInodeReused: break;
          case Between::RenamedAway:
            expected.insert("new-link.evt");
            expected.insert("kept.evt");
            // The renamed file's own save, through its other name,
            // completes in turn; its copy, whose name carries the name the
            // new file took, is no longer beside a name of it and stays.
            ASSERT_EQ(SaveWhole(Path("kept.evt"), "kept"), 0);
            break;
        }
        if (recorded) {
          expected.insert(othersCopies.begin(), othersCopies.end());
          EXPECT_EQ(Names(), expected);
        }
        for (const std::string& name : recorded ? othersCopies : untouchable) {
          EXPECT_TRUE(Read(Path(name)) == old) << name;
        }
        EXPECT_TRUE(RecordFields(Path("table.evt")).empty()) << "a completed save left its record";
      }
    }
  }
  if (reused == 0) GTEST_SKIP() << "the file system gave no new file a removed file's inode number";
}

// A file with names in two folders (Y/table.evt and X/table.evt): a save
// through Y killed at any stage, then a save through X that completes, and
// a third save through Y, killed at any stage, failing or completing. The
// second save's content, the file's last whole one, is in the file or in
// one copy beside one of the names, and a save that completes leaves no
// copy in either folder.
TEST_F(SaveAfterKilledSave, ACompletedSaveThroughAnotherFolderIsNeverLost) {
  const std::string old = Text(70000, 1);
  const std::string first = Text(140000, 7);
  const std::string second = Text(90000, 20000);
  const std::string third = Text(120000, 30000);
  fs::create_directories(Path("Y"));
  fs::create_directories(Path("X"));
  const auto allCopies = [&] {
    std::vector<std::string> copies;
    for (const char* folder : {"Y", "X"}) {
      for (const auto& entry : fs::directory_iterator(Path(folder))) {
        const std::string name = entry.path().filename().string();
        if (name.find(kCopyMarker) != std::string::npos) copies.push_back(entry.path().string());
      }
    }
    return copies;
  };
  int run = 0;
  for (const FirstCase& f : kFirsts) {
    for (const SecondCase& s : kSeconds) {
      const Way way = run++ % 2 == 0 ? Way::Unnamed : Way::Named;
      SCOPED_TRACE(std::string("the first save killed ") + f.label + ", the third " + s.label + ", " + NameOf(way));
      for (const char* folder : {"Y", "X"}) {
        for (const auto& entry : fs::directory_iterator(Path(folder))) fs::remove(entry.path());
      }
      Write(Path("Y/table.evt"), old);
      fs::create_hard_link(Path("Y/table.evt"), Path("X/table.evt"));
      ASSERT_TRUE(SaveKilledAt(way, first, f.stage, "Y/table.evt"));
      ASSERT_EQ(SaveThe(way, Path("X/table.evt"), second), 0);
      EXPECT_TRUE(allCopies().empty()) << "the completed save left a copy";
      EXPECT_TRUE(Read(Path("Y/table.evt")) == second);

      const bool completed = SaveSecond(way, s, third, "Y/table.evt");
      const std::string now = Read(Path("Y/table.evt"));
      const std::vector<std::string> copies = allCopies();
      EXPECT_LE(copies.size(), 1u);
      if (completed) {
        EXPECT_TRUE(now == third);
        EXPECT_TRUE(copies.empty());
      } else {
        EXPECT_TRUE(now == second || (copies.size() == 1 && Read(copies[0]) == second))
            << "the completed save's content is lost";
      }
      ASSERT_EQ(SaveWhole(Path("X/table.evt"), "saved"), 0);
      EXPECT_TRUE(allCopies().empty());
      EXPECT_EQ(Read(Path("Y/table.evt")), "saved");
    }
  }
}

// A save by rename replaces its file, and the copy a killed save left of
// that file goes once it has completed: the file it was made of has no
// name left. Only that one goes: not the copy of a file renamed away whose
// name a new file took; and without records no copy is named by any, so
// it stays.
TEST_P(SaveAfterKilledSave, ASaveByRenameRemovesOnlyTheCopyOfTheFileItReplaces) {
  const std::string old = Text(100000, 1);
  for (const bool renamedAway : {false, true}) {
    for (Way way : kWays) {
      SCOPED_TRACE(std::string(GetParam().label) + ", " +
                   (renamedAway ? "a new file under the name of a file renamed away"
                                : "the file itself, its second name removed") +
                   ", " + NameOf(way));
      KeepRecordsAsTheCaseSays();
      std::string copy;
      const ino_t inode = LeaveTornTableOfOneName(way, old, &copy);
      ASSERT_FALSE(copy.empty());
      std::set<std::string> expected = kUsersFiles;
      expected.insert("table.evt");
      if (renamedAway) {
        fs::rename(Path("table.evt"), Path("kept.evt"));
        Write(Path("table.evt"), "new");
        expected.insert("kept.evt");
      }
      const bool itsOwn = !renamedAway && GetParam().kept;
      if (!itsOwn) expected.insert(copy);
      ASSERT_EQ(SaveThe(way, Path("table.evt"), "saved"), 0);
      EXPECT_NE(Stat(Path("table.evt")).st_ino, inode);
      EXPECT_EQ(Names(), expected);
      if (!itsOwn) {
        EXPECT_TRUE(Read(Path(copy)) == old);
      }
    }
  }
}

// Nor does a save by rename remove the copy of a removed file whose inode
// number its file got: the file carries no record of that file's.
TEST_P(SaveAfterKilledSave, ASaveByRenameLeavesTheCopyOfARemovedFileWhoseInodeNumberItsFileGot) {
  const std::string old = Text(100000, 1);
  int checked = 0;
  for (Way way : kWays) {
    SCOPED_TRACE(std::string(GetParam().label) + ", " + NameOf(way));
    KeepRecordsAsTheCaseSays();
    std::string copy;
    const ino_t inode = LeaveTornTableOfOneName(way, old, &copy);
    ASSERT_FALSE(copy.empty());
    fs::remove(Path("table.evt"));
    if (!MakeFileWithInode("new", inode)) continue;
    ++checked;
    ASSERT_EQ(SaveThe(way, Path("table.evt"), "saved"), 0);
    std::set<std::string> expected = kUsersFiles;
    expected.insert("table.evt");
    expected.insert(copy);
    EXPECT_EQ(Names(), expected);
    EXPECT_TRUE(Read(Path(copy)) == old);
  }
  if (checked == 0) GTEST_SKIP() << "the file system gave no new file a removed file's inode number";
}

// A copy the file's record no longer leads to is the user's: one its user
// has changed since, moved away, or one the record of which does not read
// or is gone. The next save of the file, whether it completes or is killed,
// leaves that copy as it is. Where the record still tells the file torn, a
// save killed over it leaves it refused and makes no copy of the torn
// content; where nothing tells it torn any more, the save copies the file
// as it finds it.
TEST_F(SaveAfterKilledSave, ACopyTheUserChangedOrWhoseRecordIsGoneIsLeftToTheUser) {
  struct Case {
    const char* label;
    void (*change)(const std::string& table, std::string* copy);
    bool markedTorn;
  };
  const Case cases[] = {
      {"a copy the user wrote to",
       [](const std::string&, std::string* copy) { std::ofstream(*copy, std::ios::app) << "more"; }, true},
      {"a copy the user renamed",
       [](const std::string&, std::string* copy) {
         fs::rename(*copy, *copy + ".kept");
         *copy += ".kept";
       },
       true},
      {"a table whose record does not read",
       [](const std::string& table, std::string*) { ::setxattr(table.c_str(), "user.holmira.save", "garbage", 7, 0); },
       false},
      {"a table without a record",
       [](const std::string& table, std::string*) { ::removexattr(table.c_str(), "user.holmira.save"); }, false},
  };
  const std::string old = Text(70000, 1);
  for (const Case& c : cases) {
    for (const bool killed : {true, false}) {
      SCOPED_TRACE(std::string(c.label) + (killed ? ", the next save killed while it writes the file" : ""));
      MakeTable(old);
      ASSERT_TRUE(SaveKilledAt(Way::Unnamed, Text(140000, 7), plat::ReplacementStage::TargetPartlyWritten));
      const std::vector<std::string> left = Copies();
      ASSERT_EQ(left.size(), 1u);
      std::string copy = Path(left[0]);
      c.change(Path("table.evt"), &copy);
      const std::string userCopy = fs::path(copy).filename().string();
      const std::string kept = Read(copy);
      const std::string torn = Read(Path("table.evt"));
      const std::string next = Text(120000, 30000);
      if (killed) {
        ASSERT_TRUE(SaveKilledAt(Way::Unnamed, next, plat::ReplacementStage::TargetPartlyWritten));
        if (c.markedTorn) {
          EXPECT_TRUE(CopiesBut({userCopy}).empty()) << "the torn content was copied";
          std::string named = "unset";
          EXPECT_EQ(OpenToRead(Path("table.evt"), &named), plat::kErrorInterruptedSave);
          EXPECT_EQ(named, "");
        } else {
          EXPECT_EQ(CopiesHolding(CopiesBut({userCopy}), torn), 1u) << "the file was not copied anew";
        }
      } else {
        ASSERT_EQ(SaveThe(Way::Unnamed, Path("table.evt"), next), 0);
        EXPECT_TRUE(Read(Path("table.evt")) == next);
        EXPECT_TRUE(CopiesBut({userCopy}).empty());
      }
      EXPECT_TRUE(Read(copy) == kept) << "the user's copy was taken or removed";
    }
  }
}

std::string RecordsName(const ::testing::TestParamInfo<RecordsCase>& info) { return info.param.name; }
INSTANTIATE_TEST_SUITE_P(Records, SaveAfterKilledSave, ::testing::ValuesIn(kRecords), RecordsName);

}  // namespace
