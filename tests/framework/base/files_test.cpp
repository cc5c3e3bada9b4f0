/*
 * Drives file handles, file replacement, settings folders, path strings and memory blocks through
 * real calls, and checks the disk and the buffers as well as the return codes. The file calls give
 * 0 for success and an error code otherwise, and a transfer takes its wanted count and gives back
 * the real one through the same variable. File tests work in the fixture's folder; settings tests
 * also redirect the environment before each test and put it back afterwards. Variables are often
 * preset to an impossible value, so that a result left unwritten fails the check.
 */
#include "framework/base/files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/sys/sys.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

class TempDir : public TempFolderTest {
 protected:
  // Reads through a stream of its own, so the content check does not lean on the handle functions
  // under test. Binary mode keeps each byte as it is, and a file that cannot be opened reads as an
  // empty string.
  static std::string Slurp(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

using Files = TempDir;

TEST_F(Files, WriteSeekReadSequence) {
  std::string p = Path("data.bin");
  ASSERT_EQ(CreateEmptyFile(p.c_str(), "Vyr ", "TEXT"), 0);
  FileHandle h;
  ASSERT_EQ(OpenExistingFile(p.c_str(), &h, 0), 0);
  ASSERT_NE(h, kNoFileHandle);
  char bytes[64];
  // Each byte holds its own offset, so a single byte read back tells where the file position was.
  for (int i = 0; i < 64; ++i) bytes[i] = static_cast<char>(i);
  std::int32_t n = 64;
  ASSERT_EQ(WriteFileBytes(h, bytes, &n), 0);
  EXPECT_EQ(n, 64);

  // With 64 bytes written, 16 before the end is 48, and 5 past position 11 is 16. The unknown mode
  // 7 counts from the start, so offset 3 gives byte 3.
  struct SeekCase {
    int mode;
    std::int32_t offset;
    int expectFirst;
  } cases[] = {
      {FileSeekEnd, -16, 48}, {FileSeekStart, 10, 10}, {FileSeekCurrent, 5, 16}, {7, 3, 3},
  };
  for (const auto& c : cases) {
    // A relative seek depends on what was read before. Setting 11 first keeps this case right even
    // if the table is reordered.
    if (c.mode == FileSeekCurrent) {
      ASSERT_EQ(SetFilePosition(h, FileSeekStart, 11), 0);
    }
    ASSERT_EQ(SetFilePosition(h, c.mode, c.offset), 0);
    // No written byte has this value, since they run from 0 to 63.
    char b = -1;
    std::int32_t one = 1;
    ASSERT_EQ(ReadFileBytes(h, &b, &one), 0);
    EXPECT_EQ(one, 1);
    EXPECT_EQ(b, c.expectFirst) << "mode " << c.mode;
  }
  // Reading past the end succeeds with a short count.
  ASSERT_EQ(SetFilePosition(h, FileSeekEnd, -4), 0);
  char tail[16];
  // The position is 60 of 64, so 4 of the 16 bytes asked for are left to read.
  std::int32_t want = 16;
  EXPECT_EQ(ReadFileBytes(h, tail, &want), 0);
  EXPECT_EQ(want, 4);
  std::int32_t len = 0;
  EXPECT_EQ(GetFileLength(h, &len), 0);
  EXPECT_EQ(len, 64);
  EXPECT_EQ(CloseFileHandle(h), 0);
}

TEST_F(Files, MissingFileGivesNotFoundAndNoHandle) {
  // A failed open must overwrite the handle, or a caller could go on to use a stale one.
  FileHandle h = 1234;
  EXPECT_EQ(OpenExistingFile(Path("absent.evt").c_str(), &h, 1), ENOENT);
  EXPECT_EQ(h, kNoFileHandle);
  // Removing a file that does not exist counts as success, so callers need not check for it first.
  EXPECT_EQ(RemoveFile(Path("absent.evt").c_str()), 0);
  // A folder is not a data file.
  EXPECT_NE(OpenExistingFile(dir_.c_str(), &h, 1), 0);
  EXPECT_EQ(h, kNoFileHandle);
}

TEST_F(Files, LengthBeyondThirtyTwoBitsIsAnError) {
  std::string p = Path("sparse.bin");
  int fd = ::open(p.c_str(), O_CREAT | O_RDWR, 0600);
  ASSERT_GE(fd, 0);
  // Extending by truncation gives the length without writing the data. The low 32 bits of this
  // length are 10, so a length merely cut to 32 bits would pass for a tiny file.
  ASSERT_EQ(::ftruncate(fd, (std::int64_t{1} << 32) + 10), 0);
  ::close(fd);
  FileHandle h;
  ASSERT_EQ(OpenExistingFile(p.c_str(), &h, 1), 0);
  std::int32_t len = 5;
  // The 32-bit form reports the overflow and also sets the length to 0, so the preset 5 must not
  // survive. The 64-bit form below gives the true length.
  EXPECT_EQ(GetFileLength(h, &len), EFBIG);
  EXPECT_EQ(len, 0);
  std::int64_t len64 = 0;
  EXPECT_EQ(GetFileLength64(h, &len64), 0);
  EXPECT_EQ(len64, (std::int64_t{1} << 32) + 10);
  // The position can move beyond 2 GiB with the 64-bit form.
  EXPECT_EQ(SetFilePosition64(h, FileSeekStart, std::int64_t{1} << 32), 0);
  CloseFileHandle(h);
}

TEST_F(Files, ReplacementKeepsOldFileUntilCommit) {
  std::string p = Path("table.evt");
  { std::ofstream(p) << "old good table"; }
  FileReplacement job;
  ASSERT_EQ(BeginFileReplacement(p.c_str(), &job), 0);
  std::int32_t n = 9;
  ASSERT_EQ(WriteFileBytes(job.handle, "new table", &n), 0);
  EXPECT_EQ(Slurp(p), "old good table");  // not touched while writing
  // Dropping the job must leave the old content in place, and the single folder entry counted
  // below shows that no half-written file stays behind.
  AbandonFileReplacement(&job, false);
  EXPECT_EQ(Slurp(p), "old good table");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 1);

  ASSERT_EQ(BeginFileReplacement(p.c_str(), &job), 0);
  // The write stores its count back into n, so it is set again before each use.
  n = 9;
  ASSERT_EQ(WriteFileBytes(job.handle, "new table", &n), 0);
  ASSERT_EQ(CommitFileReplacement(&job), 0);
  // Commit closes the job's handle and resets it, so the same job can begin another replacement.
  EXPECT_EQ(job.handle, kNoFileHandle);
  EXPECT_EQ(Slurp(p), "new table");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 1);
  struct stat st;
  ASSERT_EQ(::stat(p.c_str(), &st), 0);
  // The replaced file must stay readable by its owner, whatever mode the new file was created
  // with.
  EXPECT_NE(st.st_mode & S_IRUSR, 0u);

  // A writer with a handle of its own, closed before the commit.
  ASSERT_EQ(BeginFileReplacement(p.c_str(), &job), 0);
  FileHandle writer = kNoFileHandle;
  // The duplicate is closed separately from the job's own handle. Closing it must not end the job,
  // which still has to commit what was written through it.
  ASSERT_EQ(DuplicateReplacementHandle(&job, &writer), 0);
  n = 6;
  ASSERT_EQ(WriteFileBytes(writer, "second", &n), 0);
  EXPECT_EQ(CloseFileHandle(writer), 0);
  ASSERT_EQ(CommitFileReplacement(&job), 0);
  EXPECT_EQ(Slurp(p), "second");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 1);
}

TEST_F(Files, ReplacementInMissingFolderFailsCleanly) {
  FileReplacement job;
  EXPECT_EQ(BeginFileReplacement(Path("nope/table.evt").c_str(), &job), ENOENT);
  EXPECT_EQ(job.handle, kNoFileHandle);
  // Callers may abandon a job on every error path, even when its beginning failed and there is
  // nothing to undo.
  AbandonFileReplacement(&job, true);  // harmless
}

// Opening a FIFO would wait for a writer for ever: it is refused at once,
// like every other file that is not a regular one, with the reason a save
// of the same path gives. (The alarm ends a test that would hang.)
TEST_F(Files, OnlyRegularFilesOpen) {
  const std::string fifo = Path("data.abf");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ::alarm(20);
  for (int readOnly : {1, 0}) {
    FileHandle h = 1234;
    EXPECT_EQ(OpenExistingFile(fifo.c_str(), &h, readOnly), plat::kErrorNotRegularFile);
    EXPECT_EQ(h, kNoFileHandle);
  }
  FileHandle h = 1234;
  EXPECT_EQ(OpenExistingFile("/dev/null", &h, 1), plat::kErrorNotRegularFile);
  // A folder has its own code, apart from the one shared by FIFOs and devices.
  EXPECT_EQ(OpenExistingFile(dir_.c_str(), &h, 1), EISDIR);
  ::alarm(0);
  // A regular file reads as before, blocking reads and all.
  const std::string p = Path("data.bin");
  { std::ofstream(p) << "abc"; }
  ASSERT_EQ(OpenExistingFile(p.c_str(), &h, 1), 0);
  // The handle is the descriptor plus one, so fcntl gets h - 1. The flag must be clear on the
  // handle the caller receives.
  EXPECT_EQ(::fcntl(h - 1, F_GETFL) & O_NONBLOCK, 0);
  char b[4] = {};
  std::int32_t n = 4;
  EXPECT_EQ(ReadFileBytes(h, b, &n), 0);
  EXPECT_EQ(n, 3);
  CloseFileHandle(h);
}

// Points the settings root at the scratch folder, so the tests never touch the user's real
// settings.
class AppData : public TempDir {
 protected:
  void SetUp() override {
    TempDir::SetUp();
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Copied before setenv runs, because the pointer from getenv may no longer be valid after the
    // variable changes.
    saved_ = old ? old : "";
    had_ = old != nullptr;
    ::setenv("XDG_CONFIG_HOME", (dir_ + "/config").c_str(), 1);
  }
  void TearDown() override {
    if (had_) ::setenv("XDG_CONFIG_HOME", saved_.c_str(), 1);
    else ::unsetenv("XDG_CONFIG_HOME");
    TempDir::TearDown();
  }
  std::string saved_;
  // Tells a variable that was unset from one set to an empty string, which saved_ alone cannot do.
  bool had_ = false;
};

TEST_F(AppData, CreatesTheProgramFolderOneLevel) {
  char buf[kPathBufferSize];
  ASSERT_EQ(GetAppDataFolder(buf, "Holmira\\Vyr.set"), 0);
  // The buffer receives the settings root with a closing slash, not the program's folder. Both
  // kinds of slash separate the folder name, and the second call finds the folder already there
  // and still succeeds.
  EXPECT_EQ(std::string(buf), dir_ + "/config/");
  EXPECT_TRUE(fs::is_directory(dir_ + "/config/Holmira"));
  ASSERT_EQ(GetAppDataFolder(buf, "Holmira/Pirnel.set"), 0);
  EXPECT_TRUE(fs::is_directory(dir_ + "/config/Holmira"));
}

TEST_F(AppData, RelativePathWithoutSeparatorCreatesNothing) {
  char buf[kPathBufferSize];
  ASSERT_EQ(GetAppDataFolder(buf, "Vyr.set"), 0);
  // Listing a missing folder would throw, so this also needs the settings root itself to have been
  // created.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ + "/config"), fs::directory_iterator{}), 0);
}

// A file where a folder must be is named as such, whichever level it
// stands at: the message built from the code then says why.
TEST_F(AppData, AFileWhereTheFolderMustBeIsNotADirectory) {
  for (const std::string& blocked : {dir_ + "/config", dir_ + "/config/Holmira"}) {
    SCOPED_TRACE(blocked);
    // Clears the blocking file of the round before: in the second round config must be a folder
    // again, with the file one level deeper.
    fs::remove_all(dir_ + "/config");
    fs::create_directories(fs::path(blocked).parent_path());
    std::ofstream(blocked) << "x";
    char buf[kPathBufferSize];
    EXPECT_EQ(GetAppDataFolder(buf, "Holmira/Vyr.set"), ENOTDIR);
  }
}

TEST_F(AppData, FallsBackToHomeConfig) {
  ::unsetenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  std::string savedHome = home ? home : "";
  ::setenv("HOME", dir_.c_str(), 1);
  char buf[kPathBufferSize];
  EXPECT_EQ(GetAppDataFolder(buf, "Holmira/Vyr.set"), 0);
  // Without the variable the root is .config under HOME, and both it and the program folder are
  // created.
  EXPECT_EQ(std::string(buf), dir_ + "/.config/");
  EXPECT_TRUE(fs::is_directory(dir_ + "/.config/Holmira"));
  ::setenv("HOME", savedHome.c_str(), 1);
}

TEST(Paths, FileNamePart) {
  struct Case {
    const char* path;
    const char* name;
    const char* expect;
  } cases[] = {
      {"/data/run1/old.evt", "Untitled.evt", "/data/run1/Untitled.evt"},
      {"old.evt", "Untitled.evt", "Untitled.evt"},
      {"C:\\data\\old.evt", "new.evt", "C:\\data\\new.evt"},
      {"/data/dir/", "x.set", "/data/dir/x.set"},
  };
  for (const auto& c : cases) {
    char path[kPathBufferSize];
    CopyPathString(path, c.path);
    SetFileNamePart(path, c.name);
    EXPECT_STREQ(path, c.expect);
    // Room for seven characters and the terminator: "Untitled.evt" comes out as "Untitle".
    char name[8];
    CopyFileNamePart(c.expect, name, sizeof name);
    EXPECT_EQ(std::string(name), std::string(c.name).substr(0, 7));
  }
  // The name is cut so that the whole path fits the buffer.
  char path[kPathBufferSize];
  // The folder part takes 252 characters and the name 27. The folder stays whole and the name
  // gives way.
  std::string folder = "/" + std::string(250, 'd') + "/";
  CopyPathString(path, folder.c_str());
  SetFileNamePart(path, "a-rather-long-file-name.evt");
  EXPECT_EQ(std::strlen(path), static_cast<std::size_t>(kPathBufferSize - 1));
}

TEST(Paths, CopyPathLimits) {
  std::string longPath(400, 'p');
  // CopyPathString is given no size and stops at kPathBufferSize, even though this buffer has 40
  // bytes more.
  char dst[kPathBufferSize + 40];
  CopyPathString(dst, longPath.c_str());
  EXPECT_EQ(std::strlen(dst), static_cast<std::size_t>(kPathBufferSize - 1));
  std::memset(dst, 'x', sizeof dst);
  CopyPathBuffer("short", dst, sizeof dst);
  EXPECT_STREQ(dst, "short");
  // "short" and its terminator fill bytes 0 to 5. The rest must be zeroed, not left with the old x
  // bytes.
  for (std::size_t i = 6; i < sizeof dst; ++i) ASSERT_EQ(dst[i], '\0');
}

// Both pools hand out the platform layer's zero-filled blocks, a global block
// grows keeping what it holds, freeing reports success, and an injected
// failure reaches either pool (the blocks themselves are tested with the
// platform layer).
TEST(Memory, PoolsHandOutZeroFilledBlocksAndFailWhenTold) {
  for (void* (*alloc)(std::size_t) : {AllocLocalMemory, AllocGlobalMemory}) {
    auto* p = static_cast<unsigned char*>(alloc(1000));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(p[i], 0);
    std::memset(p, 0xA5, 1000);
    EXPECT_EQ(alloc == AllocLocalMemory ? FreeLocalMemory(p) : FreeGlobalMemory(p), 0);
    // The armed failure hits the next allocation and is then used up, so the following round can
    // allocate again.
    plat::ArmAllocationFailure(1);
    EXPECT_EQ(alloc(8), nullptr);
  }
  auto* block = static_cast<unsigned char*>(AllocGlobalMemory(16));
  ASSERT_NE(block, nullptr);
  std::memset(block, 0xA5, 16);
  // The old size tells which bytes are to be kept: 0 to 15 survive and those from 16 on are zero.
  // Only the returned pointer is used and freed from here on.
  auto* grown = static_cast<unsigned char*>(GrowGlobalMemory(block, 16, 4096));
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(grown[15], 0xA5);
  EXPECT_EQ(grown[16], 0);
  EXPECT_EQ(grown[4095], 0);
  EXPECT_EQ(FreeGlobalMemory(grown), 0);
}

}  // namespace
