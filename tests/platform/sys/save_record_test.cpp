// The record a save writing a file in place puts on the file itself: what
// it says (the copy's path, the lengths and XXH64 checksums of what the copy
// holds and what the save writes), what a reader of the file is told by it,
// what a save does where the record cannot be written, and the hidden names
// of killed saves that a save through any name of the file removes by it.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "platform/sys/sys.h"
#include "tests/platform/sys/in_place_saves.h"
#include "tests/platform/sys/whole_save.h"
#include "tests/platform/sys/folder_listings.h"
#include "tests/support/bytes_read.h"
#include "tests/support/ordinary_user.h"

namespace fs = std::filesystem;

namespace {

// Contents with their XXH64 (seed 0) as the xxhsum tool of the xxHash
// project prints them ("xxh64sum"), which did not write the record: the
// empty content, short ones within one stripe of the hash, and long ones
// across the 64 KiB blocks a save reads a file in.
struct Reference {
  const char* label;
  std::string content;
  const char* checksum;
};
std::vector<Reference> References() {
  std::string digits;
  for (int i = 0; i < 20000; ++i) digits += "0123456789";
  return {
      {"the empty content", "", "ef46db3751d8e999"},
      {"three letters", "abc", "44bc2cf5ad770999"},
      {"a sentence", "The quick brown fox jumps over the lazy dog", "0b242d361fda71bc"},
      {"70000 x's", std::string(70000, 'x'), "da5c675fafd1aaa6"},
      {"200000 digits", digits, "a734f198cf87fc7f"},
  };
}

// A save killed once the copy has its name leaves the record on the file:
// the file it was written on (its inode number), then what the copy holds
// and what the save writes, each as its length and its XXH64 checksum, and
// the copy's path.
TEST_F(InterruptedSave, TheRecordSaysWhereTheCopyIsAndWhatItAndTheSaveHoldByTheirChecksums) {
  const std::vector<Reference> references = References();
  for (const Reference& old : references) {
    for (const Reference& next : references) {
      SCOPED_TRACE(std::string(old.label) + " saved over by " + next.label);
      MakeTable(old.content);
      ASSERT_TRUE(SaveKilledAt(Way::Unnamed, next.content, plat::ReplacementStage::CopyNamed));
      const std::vector<std::string> copies = Copies();
      ASSERT_EQ(copies.size(), 1u);
      const std::vector<std::string> expected = {
          "holmira-save 2",
          "file=" + std::to_string(Stat(Path("table.evt")).st_ino),
          "old=" + std::to_string(old.content.size()) + ":" + old.checksum,
          "new=" + std::to_string(next.content.size()) + ":" + next.checksum,
          "copy=" + fs::canonical(dir_).string() + "/" + copies[0],
      };
      EXPECT_EQ(RecordFields(Path("table.evt")), expected);
      EXPECT_EQ(RecordFields(Path("link.evt")), expected);
      EXPECT_TRUE(RecordFields(Path(copies[0])).empty());
    }
  }
}

// A reader of the file is told by its record, before it reads anything,
// whether a killed save left it torn: only a file that holds neither what
// the copy holds nor what the save was writing is, and it is refused with
// the copy that holds its content from before that save (none named where
// that copy is gone). Every other file reads.
TEST_F(InterruptedSave, AReaderIsToldOfATornFileAndOfNoOther) {
  struct Case {
    const char* label;
    plat::ReplacementStage stage;
    bool torn;
  };
  const Case cases[] = {
      {"killed before the file is opened", plat::ReplacementStage::OpeningTarget, false},
      {"killed while the copy is made", plat::ReplacementStage::CopyPartlyWritten, false},
      {"killed once the record names the copy", plat::ReplacementStage::CopyRecorded, false},
      {"killed once the copy has its name", plat::ReplacementStage::CopyNamed, false},
      {"killed while the file is written", plat::ReplacementStage::TargetPartlyWritten, true},
      {"killed before the copy goes", plat::ReplacementStage::TargetWritten, false},
      {"killed before the record goes", plat::ReplacementStage::CopyRemoved, false},
  };
  // Lines of the same layout with other values, as a table saved again
  // after a few values were changed: torn, it still reads as a table.
  const std::string old = Text(100000, 1);
  std::string changed = old;
  for (std::size_t at = 0; at < changed.size(); at += 4096) changed[at] = changed[at] == '1' ? '2' : '1';
  for (const Case& c : cases) {
    for (Way way : {Way::Unnamed, Way::Named}) {
      SCOPED_TRACE(std::string(c.label) + ", " + NameOf(way));
      MakeTable(old);
      ASSERT_TRUE(SaveKilledAt(way, changed, c.stage));
      for (const char* name : {"table.evt", "link.evt"}) {
        std::string copy = "unset";
        EXPECT_EQ(OpenToRead(Path(name), &copy), c.torn ? plat::kErrorInterruptedSave : 0) << name;
        if (c.torn) {
          ASSERT_EQ(Copies().size(), 1u);
          EXPECT_EQ(copy, fs::canonical(dir_).string() + "/" + Copies()[0]);
          EXPECT_EQ(Read(copy), old);
        } else {
          EXPECT_EQ(copy, "");
        }
      }
      if (c.torn) {
        const std::string copy = Path(Copies()[0]);
        fs::rename(copy, copy + ".moved");
        std::string named = "unset";
        EXPECT_EQ(OpenToRead(Path("table.evt"), &named), plat::kErrorInterruptedSave);
        EXPECT_EQ(named, "") << "a copy that is gone was named";
        fs::rename(copy + ".moved", copy);
      }
      // A save that completes leaves a file that reads.
      ASSERT_EQ(SaveWhole(Path("link.evt"), "saved"), 0);
      std::string none;
      EXPECT_EQ(OpenToRead(Path("table.evt"), &none), 0);
      EXPECT_EQ(Names(), Completed());
    }
  }
}

// A file that a save is writing just then is not called torn: the reader
// waits a moment for the save, and says the file is being saved where the
// save holds it longer (here a save stopped while it writes the file). Once
// the save has completed, the file reads.
TEST_F(InterruptedSave, AFileASaveIsWritingIsNotCalledTorn) {
  MakeTable(Text(100000, 1));
  const std::string next = Text(250000, 7);
  const StoppedSave save{
      SaveInChild(Way::Unnamed, Path("table.evt"), next, plat::ReplacementStage::TargetPartlyWritten, StopSelf)};
  ASSERT_TRUE(save.Stopped());
  std::string copy;
  EXPECT_EQ(OpenToRead(Path("table.evt"), &copy), plat::kErrorFileBeingSaved);
  EXPECT_EQ(copy, "");
  ASSERT_TRUE(save.Completes());
  EXPECT_EQ(OpenToRead(Path("table.evt"), &copy), 0);
  EXPECT_EQ(Read(Path("table.evt")), next);
}

// A save that cannot write its record (a full disk: room for the copy's
// bytes, none for the attribute's block) does not touch the file and
// leaves nothing beside it, whether it would copy the file or take the
// copy of a torn one, whose record then stays as it was.
TEST_F(InterruptedSave, ASaveThatCannotRecordWhatItDoesLeavesTheFileAsItWas) {
  const std::string old = Text(100000, 1);
  for (const bool torn : {false, true}) {
    for (Way way : kWays) {
      SCOPED_TRACE(std::string(torn ? "a torn table, " : "a whole table, ") + NameOf(way));
      MakeTable(old);
      if (torn) {
        ASSERT_TRUE(SaveKilledAt(Way::Unnamed, Text(250000, 7), plat::ReplacementStage::TargetPartlyWritten));
      }
      const std::string before = Read(Path("table.evt"));
      const std::set<std::string> names = Names();
      const std::vector<std::string> record = RecordFields(Path("table.evt"));
      {
        const SaveRecordFailure full(ENOSPC);
        EXPECT_EQ(SaveThe(way, Path("table.evt"), Text(180000, 30000)), ENOSPC);
      }
      EXPECT_TRUE(Read(Path("table.evt")) == before);
      EXPECT_EQ(Names(), names);
      EXPECT_EQ(RecordFields(Path("table.evt")), record);
      ASSERT_EQ(SaveWhole(Path("table.evt"), "saved"), 0);
      EXPECT_EQ(Names(), Completed());
    }
  }
}

// Where the file system keeps no records at all, a save goes on without:
// it completes and leaves nothing, and each save killed once its copy has
// its name leaves that copy for the user, which no later save takes or
// removes, one copy for each killed save, every one whole.
TEST_F(InterruptedSave, WithoutRecordsEachKilledSaveLeavesItsCopyToTheUser) {
  const SaveRecordFailure none(ENOTSUP);
  MakeTable(Text(100000, 1));
  std::multiset<std::string> left;
  std::string whole = Text(100000, 1);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const std::string next = Text(150000 + 1000 * i, 1000 * (i + 2));
    ASSERT_TRUE(SaveKilledAt(i % 2 == 0 ? Way::Unnamed : Way::Named, next, plat::ReplacementStage::TargetWritten));
    left.insert(whole);
    whole = next;
    EXPECT_EQ(CopyContents(), left);
    EXPECT_TRUE(RecordFields(Path("table.evt")).empty());
  }
  ASSERT_EQ(SaveWhole(Path("table.evt"), "saved"), 0);
  EXPECT_EQ(CopyContents(), left);
  EXPECT_EQ(Read(Path("link.evt")), "saved");
}

// A file of a copy's name that no record names is never a save's concern:
// another user's unreadable file named as a copy of the file's inode
// number (a removed file's, whose number the file got) lets the saves of
// the file complete, and stays.
TEST_F(InterruptedSave, AFileOfACopysNameThatNoRecordNamesDoesNotStopASave) {
  if (!CanMakeFilesOfAnotherUser()) GTEST_SKIP() << "only the superuser can give files to other users";
  MakeTable(Text(100000, 1));
  ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);
  ASSERT_EQ(::chown(Path("table.evt").c_str(), kOrdinaryUser, kOrdinaryGroup), 0);
  const std::string stranger = "table.evt.holmira-old-" + std::to_string(Stat(Path("table.evt")).st_ino) + "-abcdef";
  Write(Path(stranger), "another user's");
  ASSERT_EQ(::chmod(Path(stranger).c_str(), 0600), 0);
  EXPECT_TRUE(RunAsOrdinaryUser([&] {
    for (Way way : kWays) {
      SCOPED_TRACE(NameOf(way));
      EXPECT_EQ(SaveThe(way, Path("table.evt"), "new"), 0);
      EXPECT_EQ(Read(Path("link.evt")), "new");
    }
  }));
  std::set<std::string> expected = Completed();
  expected.insert(stranger);
  EXPECT_EQ(Names(), expected);
}

// A table whose name is too long to be carried whole in the names of its
// companions (the folder's name limit cuts it) still finds them: beside
// another file whose name starts the same, a reader of the torn table
// through its other name is named its copy, and a save through that name
// takes the copy and removes the hidden files of the killed save.
TEST_F(InterruptedSave, ATableOfALongNameFindsTheCompanionsThatCarryItCut) {
  const std::string table = std::string(240, 'n') + "-1.evt";
  const std::string sibling = std::string(240, 'n') + "-2.evt";
  const std::string old = Text(100000, 1);
  Write(Path(table), old);
  Write(Path(sibling), "another table");
  fs::create_hard_link(Path(table), Path("link.evt"));
  ASSERT_TRUE(SaveKilledAt(Way::Named, Text(250000, 7), plat::ReplacementStage::TargetPartlyWritten, table));
  ASSERT_EQ(Copies().size(), 1u);
  ASSERT_GT(Names().size(), 4u) << "the killed save left hidden files";
  std::string copy;
  EXPECT_EQ(OpenToRead(Path("link.evt"), &copy), plat::kErrorInterruptedSave);
  EXPECT_EQ(copy, fs::canonical(dir_).string() + "/" + Copies()[0]);
  EXPECT_EQ(SaveThe(Way::Named, Path("link.evt"), "saved"), 0);
  EXPECT_EQ(Names(), (std::set<std::string>{table, sibling, "link.evt"}));
}

// A table that another program changed in place after a killed save (here
// written over whole, as an editor that writes in place does) holds
// neither content its record describes and is refused as torn, naming the
// copy. As the README says, it opens as it is once its record is removed
// (setfattr -x), and so does a copy of it made without its attributes.
TEST_F(InterruptedSave, ATableChangedInPlaceAfterAKilledSaveReadsAsItIsWithoutItsRecord) {
  MakeTable(Text(100000, 1));
  ASSERT_TRUE(SaveKilledAt(Way::Unnamed, Text(250000, 7), plat::ReplacementStage::TargetPartlyWritten));
  const std::string edited = Text(120000, 90000);
  Write(Path("table.evt"), edited);
  std::string copy;
  EXPECT_EQ(OpenToRead(Path("table.evt"), &copy), plat::kErrorInterruptedSave);
  EXPECT_EQ(copy, fs::canonical(dir_).string() + "/" + Copies()[0]);

  const std::string plain = "cp '" + Path("table.evt") + "' '" + Path("as-is.evt") + "'";
  ASSERT_EQ(std::system(plain.c_str()), 0);
  EXPECT_EQ(OpenToRead(Path("as-is.evt"), &copy), 0);
  EXPECT_TRUE(Read(Path("as-is.evt")) == edited);
  ASSERT_EQ(::removexattr(Path("link.evt").c_str(), "user.holmira.save"), 0);
  EXPECT_EQ(OpenToRead(Path("table.evt"), &copy), 0);
}

// ---------------------------------------------------------------- records from elsewhere

// A copy of a table that a killed save left torn, made with its attributes
// (a backup), carries the table's record, but nothing the record names is
// the copy's: a save over the copy, by rename or in place, in the table's
// folder or in another, leaves the table's copy of its last whole content,
// and the table is still refused naming it. The backup itself holds neither
// content the record describes and is refused, naming no copy; the save
// over it drops the record.
TEST_F(InterruptedSave, ACopyOfATornTableActsForNothingOfTheTable) {
  struct Case {
    const char* label;
    const char* backup;
    bool secondName;  // so that a save writes it in place
  };
  const Case cases[] = {
      {"beside the table", "backup.evt", false},
      {"beside the table, with a second name", "backup.evt", true},
      {"in another folder under the table's name", "B/table.evt", false},
      {"in another folder under the table's name, with a second name", "B/table.evt", true},
  };
  const std::string old = Text(100000, 1);
  for (const Case& c : cases) {
    for (Way way : kWays) {
      SCOPED_TRACE(std::string(c.label) + ", " + NameOf(way));
      fs::remove_all(Path("B"));
      MakeTable(old);
      fs::create_directory(Path("B"));
      ASSERT_TRUE(SaveKilledAt(Way::Unnamed, Text(250000, 7), plat::ReplacementStage::TargetPartlyWritten));
      ASSERT_EQ(Copies().size(), 1u);
      const std::string copy = fs::canonical(dir_).string() + "/" + Copies()[0];
      const std::string backup = Path(c.backup);
      CopyWithAttributes(Path("table.evt"), backup);
      ASSERT_FALSE(RecordFields(backup).empty());
      if (c.secondName) fs::create_hard_link(backup, backup + ".second");

      std::string named = "unset";
      EXPECT_EQ(OpenToRead(backup, &named), plat::kErrorInterruptedSave);
      EXPECT_EQ(named, "") << "the backup named the table's copy";
      EXPECT_EQ(SaveThe(way, backup, "saved"), 0);
      EXPECT_EQ(Read(backup), "saved");
      EXPECT_TRUE(RecordFields(backup).empty()) << "the completed save kept the record";
      ASSERT_TRUE(fs::exists(copy)) << "a save over the backup removed the table's copy";
      EXPECT_TRUE(Read(copy) == old);
      std::string still = "unset";
      EXPECT_EQ(OpenToRead(Path("table.evt"), &still), plat::kErrorInterruptedSave);
      EXPECT_EQ(still, copy);
      fs::remove(backup);
      fs::remove(backup + ".second");
    }
  }
}

// A table received with a record made elsewhere (here the record of a
// killed save of a table in another folder, whose copy holds what the
// record says and whose hidden file is there): a save over it removes
// neither that copy nor that hidden file, whatever the record claims of
// the file it was written on, and a reader of it is named no copy.
TEST_F(InterruptedSave, ARecordFromElsewhereTakesAndRemovesNothing) {
  fs::create_directories(Path("A"));
  const std::string old = Text(100000, 1);
  Write(Path("A/table.evt"), old);
  fs::create_hard_link(Path("A/table.evt"), Path("A/link.evt"));
  ASSERT_TRUE(SaveKilledAt(Way::Named, Text(250000, 7), plat::ReplacementStage::TargetPartlyWritten, "A/table.evt"));
  std::set<std::string> theirs;
  for (const auto& entry : fs::directory_iterator(Path("A"))) theirs.insert(entry.path().filename().string());
  ASSERT_EQ(theirs.size(), 4u) << "the killed save left its copy and its hidden new file";
  const std::string record = RawRecord(Path("A/table.evt"));
  ASSERT_FALSE(record.empty());

  enum class Claims { Nothing, ThisFile, NoFile };
  struct Case {
    const char* label;
    Claims claims;
  };
  const Case cases[] = {
      {"the record as it came", Claims::Nothing},
      {"a record that claims the received file", Claims::ThisFile},
      {"a record of the first version, which names no file", Claims::NoFile},
  };
  for (const Case& c : cases) {
    for (const bool secondName : {false, true}) {
      for (Way way : kWays) {
        SCOPED_TRACE(std::string(c.label) + (secondName ? ", saved in place, " : ", saved by rename, ") +
                     NameOf(way));
        const std::string received = Path("received.evt");
        Write(received, Text(90000, 20000));
        const std::string inode = std::to_string(Stat(received).st_ino);
        switch (c.claims) {
          case Claims::Nothing: PutRawRecord(received, record); break;
          case Claims::ThisFile: PutRawRecord(received, WithField(record, "file=", inode)); break;
          case Claims::NoFile:
            PutRawRecord(received, WithField(WithoutField(record, "file="), "holmira-save ", "1"));
            break;
        }
        if (secondName) fs::create_hard_link(received, Path("received-link.evt"));
        std::string named = "unset";
        EXPECT_EQ(OpenToRead(received, &named), plat::kErrorInterruptedSave);
        EXPECT_EQ(named, "");
        EXPECT_EQ(SaveThe(way, received, "saved"), 0);
        EXPECT_TRUE(RecordFields(received).empty());
        std::set<std::string> now;
        for (const auto& entry : fs::directory_iterator(Path("A"))) now.insert(entry.path().filename().string());
        EXPECT_EQ(now, theirs) << "a save over the received table removed a file of the other table's saves";
        fs::remove(received);
        fs::remove(Path("received-link.evt"));
      }
    }
  }
}

// A record that calls its file torn and names as the copy a file its user
// may not read does not stop the saves of the file: they copy the file as
// they find it and complete. So it is with a file of any name, and with one
// of a copy's name beside the file, of its inode number, where it does not
// hold what the record says, even where the record claims to be the file's
// own.
TEST_F(InterruptedSave, AnUnreadableFileARecordNamesAsTheCopyDoesNotStopASave) {
  if (!CanMakeFilesOfAnotherUser()) GTEST_SKIP() << "only the superuser can make a file the ordinary user may not read";
  fs::create_directories(Path("A"));
  Write(Path("A/table.evt"), Text(100000, 1));
  fs::create_hard_link(Path("A/table.evt"), Path("A/link.evt"));
  ASSERT_TRUE(SaveKilledAt(Way::Unnamed, Text(250000, 7), plat::ReplacementStage::TargetPartlyWritten, "A/table.evt"));
  const std::string record = RawRecord(Path("A/table.evt"));
  ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
  fs::create_directories(Path("U"));
  const std::string table = Path("U/table.evt");
  Write(table, "");
  fs::create_hard_link(table, Path("U/link.evt"));
  GiveToOrdinaryUser(Path("U"));
  const std::string inode = std::to_string(Stat(table).st_ino);
  const std::string secrets[] = {Path("secret"), Path("U/table.evt.holmira-old-" + inode + "-abcdef")};
  for (const std::string& secret : secrets) {
    Write(secret, "the superuser's");
    ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
    for (Way way : kWays) {
      SCOPED_TRACE(secret + ", " + NameOf(way));
      Write(table, Text(90000, 20000));
      PutRawRecord(table, WithField(WithField(record, "copy=", secret), "file=", inode));
      EXPECT_TRUE(RunAsOrdinaryUser([&] {
        EXPECT_EQ(SaveThe(way, table, "saved"), 0);
        EXPECT_EQ(Read(Path("U/link.evt")), "saved");
      }));
      EXPECT_EQ(Read(secret), "the superuser's");
    }
  }
}

// What a record says of the lengths of the contents is asked before any
// pass over a file: a file whose length is neither side's is torn without
// one, and a file of the copy's name whose length is not the recorded one
// is not the copy, for a reader and for a save alike (here large files with
// holes, which a pass would read whole).
TEST_F(InterruptedSave, ARecordsLengthsAreAskedBeforeAnyPassOverAFile) {
  constexpr off_t kLarge = off_t{64} << 20;
  constexpr std::uint64_t kMostRead = std::uint64_t{8} << 20;
  const std::string old = Text(100000, 1);
  const std::string table = Path("table.evt");

  // The table made longer than both contents the record describes.
  MakeTable(old);
  ASSERT_TRUE(SaveKilledAt(Way::Unnamed, Text(250000, 7), plat::ReplacementStage::TargetPartlyWritten));
  ASSERT_EQ(::truncate(table.c_str(), kLarge), 0);
  std::uint64_t before = BytesReadSoFar();
  std::string copy;
  EXPECT_EQ(OpenToRead(table, &copy), plat::kErrorInterruptedSave);
  EXPECT_LT(BytesReadSoFar() - before, kMostRead) << "the reader passed over a table of neither length";
  EXPECT_EQ(copy, fs::canonical(dir_).string() + "/" + Copies()[0]);

  // A large file in place of the copy, at its name.
  MakeTable(old);
  ASSERT_TRUE(SaveKilledAt(Way::Unnamed, Text(250000, 7), plat::ReplacementStage::TargetPartlyWritten));
  const std::string copyName = Path(Copies()[0]);
  fs::remove(copyName);
  Write(copyName, "");
  ASSERT_EQ(::truncate(copyName.c_str(), kLarge), 0);
  before = BytesReadSoFar();
  copy = "unset";
  EXPECT_EQ(OpenToRead(table, &copy), plat::kErrorInterruptedSave);
  EXPECT_EQ(copy, "");
  EXPECT_LT(BytesReadSoFar() - before, kMostRead) << "the reader passed over a file of the copy's name";
  before = BytesReadSoFar();
  EXPECT_EQ(SaveThe(Way::Unnamed, table, "saved"), 0);
  EXPECT_LT(BytesReadSoFar() - before, kMostRead) << "the save passed over a file of the copy's name";
  EXPECT_EQ(fs::file_size(copyName), static_cast<std::uintmax_t>(kLarge)) << "the user's file went";

  // Such a file where the table's own record says the copy has its length:
  // longer than the reader takes any file, it cannot be content the reader
  // may open, and is not named.
  MakeTable(old);
  ASSERT_TRUE(SaveKilledAt(Way::Unnamed, Text(250000, 7), plat::ReplacementStage::TargetPartlyWritten));
  ASSERT_EQ(::truncate(Path(Copies()[0]).c_str(), kLarge), 0);
  PutRawRecord(table, WithField(RawRecord(table), "old=", std::to_string(kLarge) + ":0123456789abcdef"));
  before = BytesReadSoFar();
  copy = "unset";
  EXPECT_EQ(OpenToReadAtMost(table, kLarge / 2, &copy), plat::kErrorInterruptedSave);
  EXPECT_EQ(copy, "");
  EXPECT_LT(BytesReadSoFar() - before, kMostRead) << "the reader passed over a copy longer than it reads";
}

// The fields of the record on `path` with as many hidden names added as
// the file system keeps in one attribute (from one block to 64 KiB), each
// made by `name` of a number; `*listed` receives how many.
std::string RecordListingAllItHolds(const std::string& path, const std::function<std::string(std::size_t)>& name,
                                    std::size_t* listed) {
  std::vector<std::string> fields = FieldsOf(RawRecord(path));
  EXPECT_GE(fields.size(), 2u);
  for (*listed = 0;; ++*listed) {
    fields.insert(fields.begin() + 2, "hidden=" + name(*listed));
    const std::string record = Joined(fields);
    if (::setxattr(path.c_str(), "user.holmira.save", record.data(), record.size(), 0) != 0) break;
  }
  fields.erase(fields.begin() + 2);
  return Joined(fields);
}

// A record that lists hidden names cut at the folder's name limit (each of
// which could lead to the table only through a name that starts with it)
// costs one listing of the folder per reader, however many it lists, and a
// save lists the folder a few times, not once per name.
TEST_F(InterruptedSave, ARecordsNamesCutAtTheFoldersLimitCostOneListingPerRead) {
  const std::string table = std::string(240, 'n') + "-1.evt";
  MakeTable(Text(100000, 1));
  fs::rename(Path("table.evt"), Path(table));
  ASSERT_TRUE(SaveKilledAt(Way::Named, Text(250000, 7), plat::ReplacementStage::TargetPartlyWritten, table));
  ASSERT_EQ(Copies().size(), 1u);
  const std::string copyPath = fs::canonical(dir_).string() + "/" + Copies()[0];
  for (int i = 0; i < 2000; ++i) Write(Path("other-" + std::to_string(i)), "");
  const std::string folder = fs::canonical(dir_).string();
  // The name a new file's hidden name carries cut: the folder's limit less
  // the lead, the marker, twenty digits, the dash and six letters.
  const std::string carried = table.substr(0, 255 - (1 + 14 + 20 + 1 + 6));
  std::size_t listed = 0;
  PutRawRecord(Path(table), RecordListingAllItHolds(
                                Path(table),
                                [&](std::size_t i) {
                                  return folder + "/." + carried + ".holmira-save-" + std::to_string(100000 + i) +
                                         "-abcdef";
                                },
                                &listed));
  ASSERT_GT(listed, 4u);

  FolderListings folderUse(dir_);
  std::string copy;
  EXPECT_EQ(OpenToRead(Path("link.evt"), &copy), plat::kErrorInterruptedSave);
  EXPECT_EQ(copy, copyPath);
  EXPECT_LE(folderUse.Listings(), 1u);
  folderUse.Reset();
  // The save lists the folder for the leftovers of its own name's saves,
  // and once for each read of the record: at its open, and before it sets
  // the old content aside.
  ASSERT_EQ(SaveThe(Way::Named, Path("link.evt"), "saved"), 0);
  EXPECT_LE(folderUse.Listings(), 3u);
  EXPECT_FALSE(fs::exists(copyPath));
}

// A record is read no further than saves write one: of a record that lists
// more hidden names than saves of one file at once need (here beside the
// file's name in another folder), a save goes through no more than that.
TEST_F(InterruptedSave, ARecordIsReadNoFurtherThanSavesWriteOne) {
  fs::create_directories(Path("Y"));
  fs::create_directories(Path("X"));
  Write(Path("Y/table.evt"), Text(100000, 1));
  fs::create_hard_link(Path("Y/table.evt"), Path("X/table.evt"));
  ASSERT_TRUE(SaveKilledAt(Way::Named, Text(250000, 7), plat::ReplacementStage::TargetPartlyWritten, "Y/table.evt"));
  const std::string folder = fs::canonical(Path("X")).string();
  std::size_t listed = 0;
  PutRawRecord(Path("Y/table.evt"),
               RecordListingAllItHolds(
                   Path("Y/table.evt"),
                   [&](std::size_t i) { return folder + "/.table.evt.holmira-save-" + std::to_string(i) + "-abcdef"; },
                   &listed));
  ASSERT_GT(listed, 40u);

  FolderListings folderUse(Path("X"));
  ASSERT_EQ(SaveThe(Way::Named, Path("Y/table.evt"), "saved"), 0);
  EXPECT_LT(folderUse.Opens(), listed / 2) << "the save went through every name the record lists";
  EXPECT_EQ(Read(Path("X/table.evt")), "saved");
}

// A backup of a torn table made with its attributes carries the table's
// record. Moved under the table's own name once the table and its other
// name are gone, it is still not the file the record was written on: a
// reader of it is named no copy, and a save over it, by rename or in place,
// leaves the table's copy, which is the user's now.
TEST_F(InterruptedSave, ABackupMovedUnderTheTablesNameActsForNothingOfTheTable) {
  const std::string old = Text(100000, 1);
  for (const bool secondName : {false, true}) {
    for (Way way : kWays) {
      SCOPED_TRACE(std::string(secondName ? "saved in place, " : "saved by rename, ") + NameOf(way));
      MakeTable(old);
      ASSERT_TRUE(SaveKilledAt(Way::Unnamed, Text(250000, 7), plat::ReplacementStage::TargetPartlyWritten));
      ASSERT_EQ(Copies().size(), 1u);
      const std::string copy = Copies()[0];
      CopyWithAttributes(Path("table.evt"), Path("backup.evt"));
      fs::remove(Path("table.evt"));
      fs::remove(Path("link.evt"));
      fs::rename(Path("backup.evt"), Path("table.evt"));
      if (secondName) fs::create_hard_link(Path("table.evt"), Path("link.evt"));

      std::string named = "unset";
      EXPECT_EQ(OpenToRead(Path("table.evt"), &named), plat::kErrorInterruptedSave);
      EXPECT_EQ(named, "") << "the backup named the table's copy";
      EXPECT_EQ(SaveThe(way, Path("table.evt"), "saved"), 0);
      EXPECT_EQ(Read(Path("table.evt")), "saved");
      ASSERT_TRUE(fs::exists(Path(copy))) << "a save over the backup removed the table's copy";
      EXPECT_TRUE(Read(Path(copy)) == old);
    }
  }
}

// Saves the table in a child whose new file has its name from the start
// (as on file systems without unnamed files), killed once it has written
// that file and before it commits it.
void SaveKilledWhileItsNewFileIsWritten(const std::string& path, const std::string& text) {
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t child = ::fork();
  if (child == 0) {
    plat::UseNamedReplacementFiles(true);
    plat::ReplacementFile file;
    if (plat::OpenReplacementFile(path.c_str(), &file) == 0) {
      std::size_t n = text.size();
      plat::WriteFile(file.handle, text.data(), &n);
      plat::FlushReplacementFile(&file);
      ::kill(::getpid(), SIGKILL);
    }
    ::_exit(4);
  }
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status));
}

// On file systems without unnamed files, a save killed at any moment
// leaves hidden files beside the name it went through; a file with names
// in two folders has them removed by a save through either name that
// completes, as the file's record names them.
TEST_F(InterruptedSave, ASaveThroughAnyNameRemovesWhatKilledSavesLeftHidden) {
  const plat::ReplacementStage stages[] = {
      plat::ReplacementStage::OpeningTarget,       plat::ReplacementStage::CopyPartlyWritten,
      plat::ReplacementStage::CopyRecorded,        plat::ReplacementStage::CopyNamed,
      plat::ReplacementStage::TargetPartlyWritten, plat::ReplacementStage::TargetWritten,
      plat::ReplacementStage::CopyRemoved,
  };
  fs::create_directories(Path("Y"));
  fs::create_directories(Path("X"));
  const auto hidden = [&](const char* folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Path(folder))) {
      const std::string name = entry.path().filename().string();
      if (name.front() == '.') names.push_back(name);
    }
    return names;
  };
  for (int stage = -1; stage < static_cast<int>(std::size(stages)); ++stage) {
    SCOPED_TRACE(stage < 0 ? std::string("killed while its new file is written")
                           : "killed at stage " + std::to_string(stage));
    for (const char* folder : {"Y", "X"}) {
      for (const auto& entry : fs::directory_iterator(Path(folder))) fs::remove(entry.path());
    }
    Write(Path("Y/table.evt"), Text(100000, 1));
    fs::create_hard_link(Path("Y/table.evt"), Path("X/table.evt"));
    if (stage < 0) {
      SaveKilledWhileItsNewFileIsWritten(Path("Y/table.evt"), Text(250000, 7));
    } else {
      ASSERT_TRUE(SaveKilledAt(Way::Named, Text(250000, 7), stages[stage], "Y/table.evt"));
    }
    EXPECT_FALSE(hidden("Y").empty()) << "the killed save left nothing hidden";
    ASSERT_EQ(SaveThe(Way::Named, Path("X/table.evt"), "saved"), 0);
    EXPECT_TRUE(hidden("Y").empty()) << "a killed save's hidden file outlived a completed save";
    EXPECT_TRUE(hidden("X").empty());
    EXPECT_TRUE(RecordFields(Path("X/table.evt")).empty());
  }
}

}  // namespace
