// The whole-file reader every text format's reader starts from: what it
// hands back for each size against the caller's limit, and its statuses.
#include "framework/base/whole_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/sys/sys.h"
#include "tests/support/bytes_read.h"
#include "tests/support/killed_save.h"
#include "tests/support/temp_folder.h"

namespace {

using WholeFile = TempFolderTest;

constexpr WholeFileMemory kHeap{std::malloc, std::free};
constexpr WholeFileMemory kNoMemory{[](std::size_t) -> void* { return nullptr; }, std::free};

FileHandle Open(const std::string& path) {
  FileHandle file = kNoFileHandle;
  EXPECT_EQ(OpenExistingFile(path.c_str(), &file, 1), 0);
  return file;
}

TEST_F(WholeFile, ReadsTheTextUpToTheLimitAsTheCallerAsks) {
  struct Case {
    const char* claim;
    std::string content;
    std::int64_t limit;
    WholeFileBeyondLimit beyond;
    WholeFileStatus status;
    std::string text;
  };
  const Case cases[] = {
      {"a file within the limit whole", "5\r\nFile\r\n", 100, WholeFileBeyondLimit::Refuse, WholeFileStatus::Read,
       "5\r\nFile\r\n"},
      {"an empty file as an empty text", "", 100, WholeFileBeyondLimit::Refuse, WholeFileStatus::Read, ""},
      {"a file of the limit's size whole", "abcd", 4, WholeFileBeyondLimit::Refuse, WholeFileStatus::Read, "abcd"},
      {"a larger file refused", "abcde", 4, WholeFileBeyondLimit::Refuse, WholeFileStatus::TooLarge, ""},
      {"or read up to the limit", "abcde", 4, WholeFileBeyondLimit::ReadUpToLimit, WholeFileStatus::Read, "abcd"},
      {"NULs are text like any byte", std::string("a\0b", 3), 10, WholeFileBeyondLimit::Refuse,
       WholeFileStatus::Read, std::string("a\0b", 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.claim);
    const std::string path = Path("table.evt");
    std::ofstream(path, std::ios::binary) << c.content;
    WholeFileText read;
    ASSERT_EQ(ReadWholeFile(Open(path), c.limit, c.beyond, kHeap, &read), c.status);
    if (c.status != WholeFileStatus::Read) {
      EXPECT_EQ(read.text, nullptr);
      continue;
    }
    ASSERT_NE(read.text, nullptr);
    EXPECT_EQ(std::string(read.text, static_cast<std::size_t>(read.length)), c.text);
    // The text ends in a NUL, for the readers that scan C strings.
    EXPECT_EQ(read.text[read.length], '\0');
    std::free(read.text);
  }
}

TEST_F(WholeFile, FailuresComeBackAsStatusesWithTheSystemsReason) {
  const std::string path = Path("table.evt");
  std::ofstream(path, std::ios::binary) << "5\r\n";
  WholeFileText read;
  EXPECT_EQ(ReadWholeFile(Open(path), 100, WholeFileBeyondLimit::Refuse, kNoMemory, &read), WholeFileStatus::NoMemory);
  EXPECT_EQ(read.text, nullptr);
  EXPECT_EQ(ReadWholeFile(kNoFileHandle, 100, WholeFileBeyondLimit::Refuse, kHeap, &read),
            WholeFileStatus::SystemError);
  EXPECT_NE(read.error, 0);
  EXPECT_EQ(read.text, nullptr);
}

// The file the allocator below appends to. The reader asks for its block
// between the two looks at the file's size, so a file written meanwhile is
// made without a race.
std::string gGrowingFile;
void* AllocateWhileTheFileGrows(std::size_t bytes) {
  std::ofstream(gGrowingFile, std::ios::binary | std::ios::app) << "more";
  return std::malloc(bytes);
}
constexpr WholeFileMemory kHeapWhileTheFileGrows{AllocateWhileTheFileGrows, std::free};

TEST_F(WholeFile, AFileThatChangesWhileItIsReadIsRefusedWithItsOwnReason) {
  gGrowingFile = Path("table.evt");
  std::ofstream(gGrowingFile, std::ios::binary) << "5\r\nFile\r\n";
  WholeFileText read;
  EXPECT_EQ(ReadWholeFile(Open(gGrowingFile), 100, WholeFileBeyondLimit::Refuse, kHeapWhileTheFileGrows, &read),
            WholeFileStatus::SizeChanged);
  EXPECT_EQ(read.text, nullptr);
  EXPECT_EQ(read.error, plat::kErrorFileChanged);
  std::string reason;
  ASSERT_TRUE(plat::GetErrorText(read.error, &reason));
  EXPECT_EQ(reason, "The file changed while it was read");
}

TEST_F(WholeFile, AFileBeyondTheLimitIsRefusedAsTooLargeWithoutBeingRead) {
  const std::string path = Path("table.evt");
  std::ofstream(path, std::ios::binary) << "abcde";
  WholeFileText read;
  EXPECT_EQ(ReadWholeFile(Open(path), 4, WholeFileBeyondLimit::Refuse, kNoMemory, &read), WholeFileStatus::TooLarge)
      << "refused before any memory is asked for";
  EXPECT_EQ(read.error, plat::kErrorFileTooLarge);
  std::string reason;
  ASSERT_TRUE(plat::GetErrorText(read.error, &reason));
  EXPECT_EQ(reason, "The file is too large to read");
}

// A file beyond the limit is refused for its size before anything of it is
// read, also where the record of a killed save on it would have the file
// summed to tell whether it is torn.
TEST_F(WholeFile, AFileBeyondTheLimitIsNotSummedForTheRecordOnIt) {
  const std::string path = Path("whole.evt");
  std::ofstream(path, std::ios::binary) << std::string(100000, 'o');
  ASSERT_FALSE(LeaveKilledSave(path, std::string(100000, 'n'), plat::ReplacementStage::TargetWritten).empty());
  const std::uint64_t before = BytesReadSoFar();
  WholeFileText read;
  EXPECT_EQ(ReadWholeFile(Open(path), 4, WholeFileBeyondLimit::Refuse, kNoMemory, &read), WholeFileStatus::TooLarge);
  EXPECT_LT(BytesReadSoFar() - before, 50000u) << "the file was read";
}

// A file that a save writing it in place was killed in and left torn is
// refused before any memory is asked for its text, with the copy that holds
// its content from before that save; whole after the same kill at another
// moment, it reads.
TEST_F(WholeFile, AFileTornByAnInterruptedSaveIsRefusedWithItsCopy) {
  const std::string old(100000, 'o');
  const std::string next(100000, 'n');
  for (const bool torn : {true, false}) {
    SCOPED_TRACE(torn ? "killed while the file is written" : "killed once the copy has its name");
    const std::string path = Path(torn ? "torn.evt" : "whole.evt");
    std::ofstream(path, std::ios::binary) << old;
    const std::string copy = LeaveKilledSave(
        path, next, torn ? plat::ReplacementStage::TargetPartlyWritten : plat::ReplacementStage::CopyNamed);
    ASSERT_FALSE(copy.empty());
    WholeFileText read;
    if (torn) {
      EXPECT_EQ(ReadWholeFile(Open(path), 1 << 20, WholeFileBeyondLimit::Refuse, kNoMemory, &read),
                WholeFileStatus::SystemError);
      EXPECT_EQ(read.error, plat::kErrorInterruptedSave);
      EXPECT_EQ(read.interruptedCopy, copy);
    } else {
      ASSERT_EQ(ReadWholeFile(Open(path), 1 << 20, WholeFileBeyondLimit::Refuse, kHeap, &read),
                WholeFileStatus::Read);
      EXPECT_TRUE(std::string(read.text, static_cast<std::size_t>(read.length)) == old);
      EXPECT_EQ(read.interruptedCopy, "");
      std::free(read.text);
    }
  }
}

}  // namespace
