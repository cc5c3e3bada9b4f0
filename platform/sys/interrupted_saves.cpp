// What a save or a reader finds that a killed save left, by the record on
// the file: whether the file is torn, the copy that then holds its last
// whole content, the removal of a copy a later save has superseded and of
// the hidden names of killed saves, and what a save by rename does with the
// record of the file it replaces.
//
// A record as read names only companions of its own file (save_records.cpp);
// a save still removes or takes a copy only once it holds what the record
// says, asked by its length before any pass over it.
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/sys/internal.h"

namespace plat {

int IsTornBy(int fd, const SaveUnderWay& writing, bool* torn) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return errno;
  const auto length = static_cast<std::uint64_t>(st.st_size);
  if (length != writing.old.length && length != writing.next.length) {
    *torn = true;
    return 0;
  }
  ContentSum file;
  if (int err = SumContent(fd, &file)) return err;
  *torn = file != writing.next && file != writing.old;
  return 0;
}

int OpenRecordedCopy(const SaveUnderWay& writing, OwnedFd* out) {
  const auto isCopysLength = [&](const struct stat& st) {
    return S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) == writing.old.length;
  };
  struct stat named;
  if (writing.copy.empty() || ::lstat(writing.copy.c_str(), &named) != 0 || !isCopysLength(named)) return ENOENT;
  OwnedFd fd;
  if (const int err = OpenRegularFile(writing.copy, O_RDONLY, &fd)) {
    return err == EACCES || err == EPERM ? kErrorOldCopyUnreadable : ENOENT;
  }
  struct stat held;
  ContentSum sum;
  if (::fstat(fd.get(), &held) != 0 || !isCopysLength(held) || SumContent(fd.get(), &sum) != 0 || sum != writing.old) {
    return ENOENT;
  }
  *out = std::move(fd);
  return 0;
}

void RemoveRecordedCopy(const SaveUnderWay& writing) {
  OwnedFd copy;
  if (OpenRecordedCopy(writing, &copy) == 0 && PathLeadsTo(writing.copy, copy.get())) {
    ::unlink(writing.copy.c_str());
  }
}

void PruneHiddenNames(std::vector<std::string>* hidden) {
  std::erase_if(*hidden, [](const std::string& path) { return RemoveLeftoverNewFile(path); });
}

int NoteHiddenNameOnTarget(void* context, const std::string& path) {
  const std::string& target = *static_cast<const std::string*>(context);
  OwnedFd file;
  struct stat st;
  if (OpenRegularFile(target, O_RDWR, &file) != 0 || ::fstat(file.get(), &st) != 0 || st.st_nlink < 2 ||
      WaitToHoldFile(file.get(), F_WRLCK) != Hold::Held) {
    return 0;
  }
  SaveRecord record;
  ReadSaveRecord(file.get(), &record);
  if (!HasRoomForHiddenName(record)) return 0;
  record.hidden.push_back(AbsolutePathOf(path));
  (void)WriteSaveRecord(file.get(), record);
  return 0;
}

void FindRecordOfReplacedFile(const std::string& target, ReplacedFile* out) {
  *out = ReplacedFile{};
  OwnedFd file;
  if (OpenRegularFile(target, O_RDONLY, &file) != 0) return;
  // A save in place writing the file holds it: its record is its own.
  if (HoldFile(file.get(), F_RDLCK) == Hold::HeldByAnother) return;
  ReadSaveRecord(file.get(), &out->record);
  out->file = std::move(file);
}

void ActOnRecordOfReplacedFile(ReplacedFile* replaced) {
  struct stat st;
  // The file may have got another name meanwhile (a link, a rename away):
  // then it is still there, and its record is its own.
  if (!replaced->file || ::fstat(replaced->file.get(), &st) != 0 || st.st_nlink != 0) return;
  if (replaced->record.writing) RemoveRecordedCopy(*replaced->record.writing);
  PruneHiddenNames(&replaced->record.hidden);
}

int HoldFileToRead(FileHandle h, std::int64_t mostBytes, std::string* copy) {
  copy->clear();
  if (WaitToHoldFile(h, F_RDLCK) == Hold::HeldByAnother) return kErrorFileBeingSaved;
  struct stat st;
  if (::fstat(h, &st) != 0) return errno;
  // The reader refuses a longer file, or takes only its start.
  if (st.st_size > mostBytes) return 0;
  SaveRecord record;
  ReadSaveRecord(h, &record);
  if (!record.writing) return 0;
  bool torn = false;
  if (int err = IsTornBy(h, *record.writing, &torn)) return err;
  if (!torn) return 0;
  // A copy longer than the reader takes any file cannot hold content it may
  // open: it is judged by its length, without a pass over it.
  OwnedFd held;
  if (record.writing->old.length <= static_cast<std::uint64_t>(mostBytes) &&
      OpenRecordedCopy(*record.writing, &held) == 0) {
    *copy = record.writing->copy;
  }
  return kErrorInterruptedSave;
}

}  // namespace plat
