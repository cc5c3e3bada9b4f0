// What a save costs the system and how its failures come back: the lines of
// a save reach the file in large blocks rather than one system call each,
// and a write that fails only when a block goes out (a file-size limit, a
// full disk) still fails the save with the system's reason and leaves the
// older file as it was.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/sys/sys.h"
#include "tests/support/output/write_failure.h"
#include "tests/support/read_whole.h"
#include "tests/support/temp_folder.h"
#include "tests/support/write_calls.h"

namespace fs = std::filesystem;

namespace {

// SeekFile's origins.
constexpr int kFromStart = 0;
constexpr int kFromEnd = 2;

// An event line as the saves write them, numbered so that a lost or
// misplaced line shows.
std::string EventLine(int i) {
  char line[96];
  std::snprintf(line, sizeof line, "1\t%.8f\t-2.0000000E-12\t0.0000000E+00\t%d\t0.0000000E+00\r\n", i * 3e-4, i % 2);
  return line;
}

// Writes the lines one call each: 0 or the first error.
int WriteLines(plat::FileHandle file, int count, std::string* written) {
  for (int i = 0; i < count; ++i) {
    const std::string line = EventLine(i);
    std::size_t n = line.size();
    if (int error = plat::WriteFile(file, line.data(), &n)) return error;
    if (written != nullptr) *written += line;
  }
  return 0;
}

using SaveBuffer = TempFolderTest;

// Twenty thousand lines through the replacement's own handle and through a
// writer's second handle (as the exports write) take a few dozen write
// calls between them, not one each, and arrive whole and in order.
TEST_F(SaveBuffer, ManyLinesTakeFewWriteCalls) {
  if (WriteCalls() < 0) GTEST_SKIP() << "the system does not count write calls";
  constexpr int kLines = 20000;
  for (bool secondHandle : {false, true}) {
    SCOPED_TRACE(secondHandle ? "a writer's handle" : "the replacement's handle");
    const std::string p = Path("table.evt");
    const long before = WriteCalls();
    plat::ReplacementFile file;
    ASSERT_EQ(plat::OpenReplacementFile(p.c_str(), &file), 0);
    plat::FileHandle writer = file.handle;
    if (secondHandle) {
      ASSERT_EQ(plat::DuplicateFile(file.handle, &writer), 0);
    }
    std::string expected;
    ASSERT_EQ(WriteLines(writer, kLines, &expected), 0);
    if (secondHandle) {
      ASSERT_EQ(plat::CloseFile(writer), 0);
    }
    ASSERT_EQ(plat::CommitReplacementFile(&file), 0);
    const long calls = WriteCalls() - before;
    EXPECT_LT(calls, 100) << "for " << expected.size() << " bytes in " << kLines << " lines";
    EXPECT_EQ(ReadWhole(p), expected);
    EXPECT_EQ(Entries(), 1u);
  }
}

// A handle that has bytes waiting sees them: its file's length counts them,
// and a move of the position and a read act on the file as written.
TEST_F(SaveBuffer, AHandleSeesTheBytesItHasWritten) {
  const std::string p = Path("table.evt");
  plat::ReplacementFile file;
  ASSERT_EQ(plat::OpenReplacementFile(p.c_str(), &file), 0);
  std::string expected;
  ASSERT_EQ(WriteLines(file.handle, 10, &expected), 0);
  std::int64_t length = 0;
  ASSERT_EQ(plat::GetFileSize(file.handle, &length), 0);
  EXPECT_EQ(length, static_cast<std::int64_t>(expected.size()));
  ASSERT_EQ(plat::SeekFile(file.handle, 0, kFromStart), 0);
  char first[4] = {};
  std::size_t n = 4;
  ASSERT_EQ(plat::ReadFile(file.handle, first, &n), 0);
  EXPECT_EQ(std::string(first, 4), expected.substr(0, 4));
  ASSERT_EQ(plat::SeekFile(file.handle, 0, kFromStart), 0);
  n = 1;
  ASSERT_EQ(plat::WriteFile(file.handle, "2", &n), 0);
  ASSERT_EQ(plat::SeekFile(file.handle, 0, kFromEnd), 0);
  n = 3;
  ASSERT_EQ(plat::WriteFile(file.handle, "END", &n), 0);
  ASSERT_EQ(plat::CommitReplacementFile(&file), 0);
  expected[0] = '2';
  EXPECT_EQ(ReadWhole(p), expected + "END");
}

// Past a size limit every write fails (EFBIG), as on a full disk. Whether it
// shows at a line's write, at the close of a writer's handle or only when the
// save is committed, the save fails with that reason, nothing of it is left,
// and the older file stays whole.
TEST_F(SaveBuffer, AWriteThatFailsWhenTheBytesGoOutFailsTheSave) {
  const std::string p = Path("table.evt");
  const std::string old = "5\r\nthe previous table\r\n";
  struct Case {
    const char* label;
    int lines;
    bool secondHandle;
  };
  for (const Case& c : {Case{"a few lines", 40, false}, Case{"a few lines, a writer's handle", 40, true},
                        Case{"many lines", 20000, false}, Case{"many lines, a writer's handle", 20000, true}}) {
    SCOPED_TRACE(c.label);
    { std::ofstream(p, std::ios::binary) << old; }
    int first = 0;
    {
      FileSizeLimit limit(1000);
      plat::ReplacementFile file;
      ASSERT_EQ(plat::OpenReplacementFile(p.c_str(), &file), 0);
      plat::FileHandle writer = file.handle;
      if (c.secondHandle) {
        ASSERT_EQ(plat::DuplicateFile(file.handle, &writer), 0);
      }
      first = WriteLines(writer, c.lines, nullptr);
      if (c.secondHandle) {
        const int closed = plat::CloseFile(writer);
        if (first == 0) first = closed;
      }
      if (first == 0) {
        first = plat::CommitReplacementFile(&file);
      } else {
        plat::AbandonReplacementFile(&file);
      }
    }
    EXPECT_EQ(first, EFBIG);
    EXPECT_EQ(ReadWhole(p), old);
    EXPECT_EQ(Entries(), 1u);
  }
}

// Runs `body` in a child process that has a tmpfs of `kilobytes` mounted on
// `folder`, in mount (and, where needed, user) namespaces of its own: the
// child's exit code, or 77 when no such file system could be had.
int RunOnSmallFileSystem(const std::string& folder, int kilobytes, int (*body)(const std::string&)) {
  const uid_t uid = ::geteuid();
  const gid_t gid = ::getegid();
  const pid_t child = ::fork();
  if (child < 0) return 77;
  if (child == 0) {
    if (::unshare(CLONE_NEWNS) != 0) {
      // Without the right to mount, a user namespace of one's own gives it.
      if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) ::_exit(77);
      std::ofstream("/proc/self/setgroups") << "deny";
      std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
      std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
    }
    ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
    const std::string size = "size=" + std::to_string(kilobytes) + "k";
    if (::mount("holmira-small", folder.c_str(), "tmpfs", 0, size.c_str()) != 0) ::_exit(77);
    ::_exit(body(folder));
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// On a disk with no room left, a save small enough to wait whole in memory
// fails when it is committed, with "No space left on device", and leaves
// the older file whole and nothing else. (Exit codes say what went wrong.)
int SaveOnAFullDisk(const std::string& folder) {
  const std::string p = folder + "/table.evt";
  const std::string old = "5\r\nthe previous table\r\n";
  { std::ofstream(p, std::ios::binary) << old; }
  {
    std::ofstream filler(folder + "/filler", std::ios::binary);
    const std::string block(4096, 'x');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
    }
  }
  plat::ReplacementFile file;
  if (plat::OpenReplacementFile(p.c_str(), &file) != 0) return 10;
  const int written = WriteLines(file.handle, 100, nullptr);
  const int error = written != 0 ? written : plat::CommitReplacementFile(&file);
  if (written != 0) plat::AbandonReplacementFile(&file);
  if (error != ENOSPC) return 11;
  if (ReadWhole(p) != old) return 12;
  if (std::distance(fs::directory_iterator(folder), {}) != 2) return 13;
  return 0;
}

TEST_F(SaveBuffer, ASaveOnAFullDiskFailsWithNoSpaceLeft) {
  fs::create_directory(Path("small"));
  const int result = RunOnSmallFileSystem(Path("small"), 64, SaveOnAFullDisk);
  if (result == 77) GTEST_SKIP() << "no small file system could be mounted here";
  EXPECT_EQ(result, 0);
}

}  // namespace
