// What the tests of saves written in place share: texts no mix of two of
// which equals either, the ways a save is made, a hook that acts (kills,
// stops, limits the file size) at a stage of a save, saves in a child
// process, and a folder holding a table with a second name beside the
// user's own files.
#pragma once

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "platform/sys/sys.h"
#include "tests/support/read_whole.h"
#include "tests/support/temp_folder.h"

// A text of `size` bytes in lines numbered from `seed`, so that a mix of
// two texts, a cut one or one shifted never equals either.
inline std::string Text(std::size_t size, int seed) {
  constexpr std::string_view kRest = "\tline of the table\r\n";
  std::string text;
  text.reserve(size + 32);
  char number[16];
  for (int line = seed; text.size() < size; ++line) {
    text.append(number, std::to_chars(number, number + sizeof number, line).ptr);
    text.append(kRest);
  }
  text.resize(size);
  return text;
}

class InPlaceSave : public TempFolderTest {
 protected:
  static void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  static std::string Read(const std::string& path) { return ReadWhole(path); }
  static struct stat Stat(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st;
  }
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) names.insert(entry.path().filename().string());
    return names;
  }
};

// The three ways of saving a file that a test goes through: a replacement
// whose new file has no name until it is complete, one whose new file is
// named from the start (as on NFS), and a whole file written at once.
enum class Way { Unnamed, Named, AtOnce };
inline constexpr Way kWays[] = {Way::Unnamed, Way::Named, Way::AtOnce};
inline const char* NameOf(Way way) {
  switch (way) {
    case Way::Unnamed: return "an unnamed new file";
    case Way::Named: return "a new file named from the start";
    case Way::AtOnce: return "a whole file at once";
  }
  return "";
}

inline int SaveThe(Way way, const std::string& path, const std::string& text) {
  plat::UseNamedReplacementFiles(way == Way::Named);
  int error = 0;
  if (way == Way::AtOnce) {
    error = plat::SaveWholeFile(path.c_str(), text.data(), text.size());
  } else {
    plat::ReplacementFile file;
    error = plat::OpenReplacementFile(path.c_str(), &file);
    std::size_t n = text.size();
    if (error == 0 && (error = plat::WriteFile(file.handle, text.data(), &n)) != 0) plat::AbandonReplacementFile(&file);
    if (error == 0) error = plat::CommitReplacementFile(&file);
  }
  plat::UseNamedReplacementFiles(false);
  return error;
}

// The marker of the copies of the old content a save writing in place
// makes beside a file, after the file's name.
inline constexpr char kCopyMarker[] = ".holmira-old-";

// What the stage hook does, and at which stage: test state, as the hook
// takes no more than the stage.
inline plat::ReplacementStage gActStage = plat::ReplacementStage::Renaming;
inline void (*gAct)() = nullptr;
inline void ActAtStage(plat::ReplacementStage stage) {
  if (stage == gActStage && gAct != nullptr) gAct();
}
inline void KillSelf() { ::kill(::getpid(), SIGKILL); }
inline void StopSelf() { ::kill(::getpid(), SIGSTOP); }

// Saves `text` to `path` in a child that `act` (killing or stopping it)
// meets at `stage`; the child's exit code is 0 when its save completed.
inline pid_t SaveInChild(Way way, const std::string& path, const std::string& text, plat::ReplacementStage stage,
                         void (*act)()) {
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t child = ::fork();
  if (child != 0) return child;
  gActStage = stage;
  gAct = act;
  plat::SetReplacementStageHook(ActAtStage);
  ::_exit(SaveThe(way, path, text) == 0 ? 0 : 4);
}

// A child whose save stopped itself at a stage, killed when its owner goes
// if it still lives, so that a check that fails and ends a test early
// leaves no stopped process behind.
struct StoppedSave {
  pid_t child;
  ~StoppedSave() {
    if (::kill(child, SIGKILL) == 0) ::waitpid(child, nullptr, 0);
  }
  // Whether the child stopped.
  bool Stopped() const {
    int status = 0;
    return ::waitpid(child, &status, WUNTRACED) == child && WIFSTOPPED(status);
  }
  // Lets the child go on: true when its save then completed.
  bool Completes() const {
    ::kill(child, SIGCONT);
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
};

class InterruptedSave : public InPlaceSave {
 protected:
  // The copies of an old content in the folder, beside either name of the
  // table.
  std::vector<std::string> Copies() const {
    std::vector<std::string> copies;
    for (const std::string& name : Names()) {
      if (name.find(kCopyMarker) != std::string::npos && kUsersFiles.count(name) == 0) {
        copies.push_back(name);
      }
    }
    return copies;
  }
  // A table with a second name, the user's own files beside it whatever
  // their names, and nothing else.
  void MakeTable(const std::string& text) {
    for (const std::string& name : Names()) std::filesystem::remove(Path(name));
    Write(Path("table.evt"), text);
    ASSERT_EQ(::chmod(Path("table.evt").c_str(), 0640), 0);
    std::filesystem::create_hard_link(Path("table.evt"), Path("link.evt"));
    for (const std::string& name : kUsersFiles) Write(Path(name), "the user's");
  }
  const std::set<std::string> kUsersFiles = {"table.evt~", "table.evt.holmira-old", "table.evt.holmira-old-1-abc"};
  std::set<std::string> Completed() const {
    std::set<std::string> names = kUsersFiles;
    names.insert("table.evt");
    names.insert("link.evt");
    return names;
  }
  // Saves `text` to the table (or the named file) in a child killed at
  // `stage`: true when it was killed there, false when it completed the
  // save without reaching it.
  bool SaveKilledAt(Way way, const std::string& text, plat::ReplacementStage stage,
                    const std::string& name = "table.evt") {
    const pid_t child = SaveInChild(way, Path(name), text, stage, KillSelf);
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    if (WIFSIGNALED(status)) return true;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save failed";
    return false;
  }
  // The contents of the copies beside the table.
  std::multiset<std::string> CopyContents() const {
    std::multiset<std::string> contents;
    for (const std::string& name : Copies()) contents.insert(Read(Path(name)));
    return contents;
  }
};

// The record of the file at `path` as the system holds it (empty where it
// has none), and the fields of such a record, each ended by a NUL.
inline std::string RawRecord(const std::string& path) {
  std::string text(65536, '\0');
  const ssize_t size = ::getxattr(path.c_str(), "user.holmira.save", text.data(), text.size());
  text.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
  return text;
}
inline std::vector<std::string> FieldsOf(const std::string& record) {
  std::vector<std::string> fields;
  for (std::size_t at = 0; at < record.size();) {
    const std::size_t end = record.find('\0', at);
    if (end == std::string::npos) break;
    fields.push_back(record.substr(at, end - at));
    at = end + 1;
  }
  return fields;
}
// The fields of the record a save wrote on the file at `path`, none where
// it has no record.
inline std::vector<std::string> RecordFields(const std::string& path) { return FieldsOf(RawRecord(path)); }

// Copies `from` to `to` with its attributes, as a backup made with `cp -a`
// does: the copy carries the record of the file it was made of.
inline void CopyWithAttributes(const std::string& from, const std::string& to) {
  const std::string command = "cp -a '" + from + "' '" + to + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// A record put on another file, as a table received with its attributes
// brings it.
inline void PutRawRecord(const std::string& path, const std::string& record) {
  ASSERT_EQ(::setxattr(path.c_str(), "user.holmira.save", record.data(), record.size(), 0), 0);
}
// The record with the value of its field `field` ("copy=", ...) made
// `value` (as it is where it has no such field), or without that field.
inline std::string Joined(const std::vector<std::string>& fields) {
  std::string record;
  for (const std::string& field : fields) (record += field) += '\0';
  return record;
}
inline std::string WithField(const std::string& record, const std::string& field, const std::string& value) {
  std::vector<std::string> fields = FieldsOf(record);
  for (std::string& part : fields) {
    if (part.starts_with(field)) part = field + value;
  }
  return Joined(fields);
}
inline std::string WithoutField(const std::string& record, const std::string& field) {
  std::vector<std::string> fields = FieldsOf(record);
  std::erase_if(fields, [&](const std::string& part) { return part.starts_with(field); });
  return Joined(fields);
}

// What a reader of the file at `path` that takes files of up to `mostBytes`
// (or of any length) is told of it: 0 where it may be read, or the
// platform's error, with the copy it names.
inline int OpenToReadAtMost(const std::string& path, std::int64_t mostBytes, std::string* copy) {
  plat::FileHandle fd = plat::kNoFile;
  if (int error = plat::OpenFile(path.c_str(), plat::FileAccess::Read, &fd)) return error;
  const int told = plat::HoldFileToRead(fd, mostBytes, copy);
  plat::CloseFile(fd);
  return told;
}
inline int OpenToRead(const std::string& path, std::string* copy) { return OpenToReadAtMost(path, INT64_MAX, copy); }

// Makes the records a save writes on a file fail with `error` while it
// lives (ENOTSUP: as on a file system that keeps none).
class SaveRecordFailure {
 public:
  explicit SaveRecordFailure(int error) { plat::FailSaveRecords(error); }
  ~SaveRecordFailure() { plat::FailSaveRecords(0); }
  SaveRecordFailure(const SaveRecordFailure&) = delete;
  SaveRecordFailure& operator=(const SaveRecordFailure&) = delete;
};

// A hook's act that makes writes fail past gLimit bytes from its stage on,
// as on a full disk (the caller holds a FileSizeLimit, which ignores the
// signal and puts the limit back).
inline rlim_t gLimit = RLIM_INFINITY;
inline void LimitFileSize() {
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = gLimit;
  ::setrlimit(RLIMIT_FSIZE, &limit);
}
