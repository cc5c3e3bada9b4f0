// Content the saves know to be torn (a table a killed save left torn whose
// copy is gone, or a backup of such a table, which carries its record)
// stays marked until a save over it completes. A save over it that fails
// (a full folder, a failed close) leaves it as it was, and refused; one
// killed at any stage leaves it refused, or holding whole what that save
// wrote. No save leaves a copy of the torn content that reads in silence,
// nor names one as the content from before it.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <sys/resource.h>

#include "platform/sys/sys.h"
#include "tests/platform/sys/in_place_saves.h"
#include "tests/platform/sys/whole_save.h"
#include "tests/support/output/write_failure.h"

namespace fs = std::filesystem;

namespace {

// Where the torn content is.
enum class Over { TableWithoutItsCopy, Backup };
struct OverCase {
  const char* label;
  Over over;
};
const OverCase kOvers[] = {
    {"a torn table whose copy was removed", Over::TableWithoutItsCopy},
    {"a backup of a torn table, made with its attributes", Over::Backup},
};

// How the save over it ends.
enum class Ends { Fails, FailsToPutBack, CloseFails, Killed, Completes };
struct EndCase {
  const char* label;
  Ends ends;
  plat::ReplacementStage stage;
};
const EndCase kEnds[] = {
    // The torn content fits below the limit, and is put back; the new
    // content does not.
    {"failing on a full folder", Ends::Fails, plat::ReplacementStage::OpeningTarget},
    {"failing on a full folder where not even the torn content fits back", Ends::FailsToPutBack,
     plat::ReplacementStage::TargetPartlyWritten},
    {"failing at the close of the file", Ends::CloseFails, plat::ReplacementStage::OpeningTarget},
    {"killed before it opens the file", Ends::Killed, plat::ReplacementStage::OpeningTarget},
    {"killed while it sets the torn content aside", Ends::Killed, plat::ReplacementStage::CopyPartlyWritten},
    {"killed once it has recorded itself", Ends::Killed, plat::ReplacementStage::CopyRecorded},
    {"killed before it touches the file", Ends::Killed, plat::ReplacementStage::CopyNamed},
    {"killed while it writes the file", Ends::Killed, plat::ReplacementStage::TargetPartlyWritten},
    {"killed once the file holds what it wrote", Ends::Killed, plat::ReplacementStage::TargetWritten},
    {"killed before its record goes", Ends::Killed, plat::ReplacementStage::CopyRemoved},
    {"completing", Ends::Completes, plat::ReplacementStage::OpeningTarget},
};

class SaveOverTornContent : public InterruptedSave {
 protected:
  void TearDown() override {
    plat::SetReplacementStageHook(nullptr);
    plat::FailClosesOfFilesWrittenInPlace(0);
    InterruptedSave::TearDown();
  }
  // Leaves the torn content of the case under a name of two (so that a
  // save writes it in place): that name.
  std::string LeaveTornContent(Over over, const std::string& old) {
    MakeTable(old);
    EXPECT_TRUE(SaveKilledAt(Way::Unnamed, Text(250000, 7), plat::ReplacementStage::TargetPartlyWritten));
    EXPECT_EQ(Copies().size(), 1u);
    switch (over) {
      case Over::TableWithoutItsCopy:
        for (const std::string& copy : Copies()) fs::remove(Path(copy));
        return "table.evt";
      case Over::Backup:
        CopyWithAttributes(Path("table.evt"), Path("backup.evt"));
        fs::create_hard_link(Path("backup.evt"), Path("backup-link.evt"));
        return "backup.evt";
    }
    return "";
  }
  // The save of `text` over the file of that name, as the case ends it:
  // true where it completed.
  bool SaveOver(Way way, const EndCase& end, const std::string& name, const std::string& text) {
    switch (end.ends) {
      case Ends::Fails:
      case Ends::FailsToPutBack: {
        FileSizeLimit unlimited(RLIM_INFINITY);
        gLimit = end.ends == Ends::Fails ? 150000 : 50000;
        gActStage = end.stage;
        gAct = LimitFileSize;
        plat::SetReplacementStageHook(ActAtStage);
        EXPECT_EQ(SaveThe(way, Path(name), text), EFBIG);
        plat::SetReplacementStageHook(nullptr);
        return false;
      }
      case Ends::CloseFails:
        plat::FailClosesOfFilesWrittenInPlace(EIO);
        EXPECT_EQ(SaveThe(way, Path(name), text), EIO);
        plat::FailClosesOfFilesWrittenInPlace(0);
        return false;
      case Ends::Killed: return !SaveKilledAt(way, text, end.stage, name);
      case Ends::Completes: EXPECT_EQ(SaveThe(way, Path(name), text), 0); return true;
    }
    return false;
  }
};

TEST_F(SaveOverTornContent, StaysMarkedUntilASaveOverItCompletes) {
  const std::string old = Text(100000, 1);
  const std::string next = Text(200000, 30000);
  for (const OverCase& over : kOvers) {
    for (const EndCase& end : kEnds) {
      for (Way way : {Way::Unnamed, Way::Named}) {
        SCOPED_TRACE(std::string(over.label) + ", the save over it " + end.label + ", " + NameOf(way));
        const std::string name = LeaveTornContent(over.over, old);
        const std::string torn = Read(Path(name));
        const std::set<std::string> before = Names();
        const std::string tablesCopy = over.over == Over::Backup ? Copies()[0] : "";
        std::string named = "unset";
        ASSERT_EQ(OpenToRead(Path(name), &named), plat::kErrorInterruptedSave);
        ASSERT_EQ(named, "");

        const bool completed = SaveOver(way, end, name, next);
        const std::string now = Read(Path(name));
        named = "unset";
        const int told = OpenToRead(Path(name), &named);
        if (completed || now == next) {
          EXPECT_TRUE(now == next);
          EXPECT_EQ(told, 0);
        } else {
          EXPECT_EQ(told, plat::kErrorInterruptedSave) << "the torn content reads in silence";
          EXPECT_EQ(named, "") << "a copy was named as the content from before the save";
          if (end.ends == Ends::Fails || end.ends == Ends::CloseFails) {
            EXPECT_TRUE(now == torn) << "the failed save did not leave the file as it was";
          }
        }
        // Whatever the save left beside the file of the torn content reads
        // only where it is not that content.
        for (const std::string& left : Names()) {
          if (before.count(left) != 0) continue;
          const std::string content = Read(Path(left));
          if (content.empty() || !torn.starts_with(content)) continue;
          std::string copy = "unset";
          EXPECT_EQ(OpenToRead(Path(left), &copy), plat::kErrorInterruptedSave)
              << left << " holds the torn content and reads in silence";
          EXPECT_EQ(copy, "");
        }

        // A save that completes replaces it, and leaves nothing beside.
        ASSERT_EQ(SaveWhole(Path(name), "saved"), 0);
        EXPECT_EQ(OpenToRead(Path(name), &named), 0);
        EXPECT_EQ(Read(Path(name)), "saved");
        EXPECT_TRUE(RecordFields(Path(name)).empty());
        EXPECT_EQ(Names(), before);
        if (over.over == Over::Backup) {
          EXPECT_TRUE(Read(Path(tablesCopy)) == old) << "the table's copy was taken or changed";
          EXPECT_EQ(OpenToRead(Path("table.evt"), &named), plat::kErrorInterruptedSave);
          EXPECT_EQ(named, fs::canonical(dir_).string() + "/" + tablesCopy);
          fs::remove(Path("backup.evt"));
          fs::remove(Path("backup-link.evt"));
        }
      }
    }
  }
}

}  // namespace
