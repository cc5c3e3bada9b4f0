// Saves pointed at files their user may not write: each file is made with a
// content of its own and made read-only, a program runs its saves on them as
// an ordinary user, and every save must have been refused with the same
// message while every file stays as it was (content, mode and the same file,
// not a new one put in its place).
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/ordinary_user.h"
#include "tests/support/read_whole.h"

// One file a save is pointed at, named by the save.
struct ReadOnlyTarget {
  std::string save;
  std::string path;
};

namespace read_only_saves_detail {

inline constexpr mode_t kReadOnlyMode = 0444;

inline std::string ContentBefore(const ReadOnlyTarget& target) { return "the user's " + target.save; }

}  // namespace read_only_saves_detail

// Makes every target in `folder`, hands the folder to the ordinary user and
// makes the targets read-only, then runs `runSaves` as that user: it runs
// the program's saves and returns the texts of the messages the program
// showed (apart from the questions it answered). Each save must have shown
// `refusal` once, and each target must have kept its content, its mode and
// its inode.
inline ::testing::AssertionResult RunSavesOnReadOnlyTargets(
    const std::string& folder, const std::vector<ReadOnlyTarget>& targets, const std::string& refusal,
    const std::function<std::vector<std::string>()>& runSaves) {
  using namespace read_only_saves_detail;
  for (const ReadOnlyTarget& t : targets) std::ofstream(t.path, std::ios::binary) << ContentBefore(t);
  GiveToOrdinaryUser(folder);
  std::vector<ino_t> inodes;
  for (const ReadOnlyTarget& t : targets) {
    struct stat st;
    if (::chmod(t.path.c_str(), kReadOnlyMode) != 0 || ::stat(t.path.c_str(), &st) != 0) {
      return ::testing::AssertionFailure() << t.path << ": " << std::strerror(errno);
    }
    inodes.push_back(st.st_ino);
  }

  return RunAsOrdinaryUser([&] {
    EXPECT_EQ(runSaves(), std::vector<std::string>(targets.size(), refusal));
    for (std::size_t i = 0; i < targets.size(); ++i) {
      const ReadOnlyTarget& t = targets[i];
      SCOPED_TRACE(t.save);
      EXPECT_EQ(ReadWhole(t.path), ContentBefore(t));
      struct stat st;
      ASSERT_EQ(::stat(t.path.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, kReadOnlyMode);
      EXPECT_EQ(st.st_ino, inodes[i]) << "the same file is there";
    }
  });
}
