// Saves pointed at files their user may not save: each file is made with a
// content of its own and made read-only, or the folder that holds it is, a
// program runs its saves on them as an ordinary user, and every save must
// have been refused with its message while every file stays as it was
// (content, mode and the same file, not a new one put in its place) and
// nothing is left beside it.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/ordinary_user.h"
#include "tests/support/read_whole.h"

// One file a save is pointed at, named by the save.
struct ReadOnlyTarget {
  std::string save;
  std::string path;
};

// What keeps the user from saving the targets: each file itself, or the
// folder they are in (a save writes its new file there first).
enum class ReadOnlyPart { File, Folder };

namespace read_only_saves_detail {

inline constexpr mode_t kReadOnlyMode = 0444;
inline constexpr mode_t kReadOnlyFolderMode = 0555;

inline std::string ContentBefore(const ReadOnlyTarget& target) { return "the user's " + target.save; }

inline std::string FolderOf(const ReadOnlyTarget& target) {
  return std::filesystem::path(target.path).parent_path().string();
}

inline std::set<std::string> NamesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

}  // namespace read_only_saves_detail

// Makes every target (and its folder) in `folder`, hands the folder to the
// ordinary user and makes the targets, or their folders, read-only, then
// runs `runSaves` as that user: it runs the program's saves and returns the
// texts of the messages the program showed (apart from the questions it
// answered). The save of each target must have shown `refusalOf(target)`
// once, and each target must have kept its content, its mode and its inode,
// with nothing new beside it.
inline ::testing::AssertionResult RunSavesOnReadOnlyTargets(
    const std::string& folder, const std::vector<ReadOnlyTarget>& targets, ReadOnlyPart part,
    const std::function<std::string(const ReadOnlyTarget&)>& refusalOf,
    const std::function<std::vector<std::string>()>& runSaves) {
  using namespace read_only_saves_detail;
  for (const ReadOnlyTarget& t : targets) {
    std::filesystem::create_directories(FolderOf(t));
    std::ofstream(t.path, std::ios::binary) << ContentBefore(t);
  }
  GiveToOrdinaryUser(folder);
  std::vector<struct stat> before;
  for (const ReadOnlyTarget& t : targets) {
    struct stat st;
    if ((part == ReadOnlyPart::File && ::chmod(t.path.c_str(), kReadOnlyMode) != 0) ||
        ::stat(t.path.c_str(), &st) != 0) {
      return ::testing::AssertionFailure() << t.path << ": " << std::strerror(errno);
    }
    before.push_back(st);
  }
  std::vector<std::set<std::string>> names;
  for (const ReadOnlyTarget& t : targets) {
    if (part == ReadOnlyPart::Folder && ::chmod(FolderOf(t).c_str(), kReadOnlyFolderMode) != 0) {
      return ::testing::AssertionFailure() << FolderOf(t) << ": " << std::strerror(errno);
    }
    names.push_back(NamesIn(FolderOf(t)));
  }
  std::vector<std::string> refusals;
  for (const ReadOnlyTarget& t : targets) refusals.push_back(refusalOf(t));

  return RunAsOrdinaryUser([&] {
    EXPECT_EQ(runSaves(), refusals);
    for (std::size_t i = 0; i < targets.size(); ++i) {
      const ReadOnlyTarget& t = targets[i];
      SCOPED_TRACE(t.save);
      EXPECT_EQ(ReadWhole(t.path), ContentBefore(t));
      struct stat st;
      ASSERT_EQ(::stat(t.path.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode, before[i].st_mode);
      EXPECT_EQ(st.st_ino, before[i].st_ino) << "the same file is there";
      EXPECT_EQ(NamesIn(FolderOf(t)), names[i]);
    }
  });
}
