// Writing a file in place: its old content copied aside into a file beside
// it (or taken from the copy a killed save left, where the file's record
// shows it torn), what the save does recorded on the file first, the new
// content written over the file through a handle of its own, the copy and
// then the record removed once the new content is complete and the file
// closed, and the old content put back from the copy when that write or
// close fails. A torn file whose last whole content is nowhere any more
// keeps the mark of the save that tore it until a save over it completes.
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/sys/internal.h"

namespace plat {

namespace {

// The file and its copy are read and written a block at a time.
constexpr std::size_t kCopyBlock = std::size_t{1} << 16;

// The moments of a save that the test's hook sees after the first block of
// the copy and of the new content.
constexpr ReplacementStage kCopyStage = ReplacementStage::CopyPartlyWritten;
constexpr ReplacementStage kWriteStage = ReplacementStage::TargetPartlyWritten;

// Tries to give the copy a name the record can name first.
constexpr int kMostNameAttempts = 100;

// A save writing its target in place: the target, opened for reading and
// writing and held locked (through a second descriptor too, which keeps it
// held and open to put the old content back, and its record changed, after
// the first is closed), the copy of its old content with the copy's name,
// once it has one, the record on the target, whether the target's file
// system keeps records at all, and the hidden names of this save's own
// files, which its record holds only while they are there. Where the old
// content is torn and its last whole content nowhere, `copy` holds the torn
// content (with no name) and `tornMark` what the killed save that tore it
// recorded, which the file keeps until this save completes.
struct InPlaceWrite {
  OwnedFd target;
  OwnedFd keeper;
  OwnedFd copy;
  std::string copyName;
  ContentSum next;  // what the save writes
  SaveRecord record;
  bool recorded = true;
  std::vector<std::string> ownNames;
  std::optional<SaveUnderWay> tornMark;
};

int WriteAllAt(int fd, const unsigned char* bytes, std::size_t size, off_t at) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pwrite(fd, bytes + done, size - done, at + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

// Makes `to` hold what `from` holds: written over `to` from its start, block
// by block, then cut to that length, so that a file that shrinks never
// holds less than it will. The test's hook sees the moment after the first
// block as `announced`, where one is given; `sum`, where given, takes every
// byte copied.
int CopyContent(int from, int to, const ReplacementStage* announced, ContentChecksum* sum = nullptr) {
  std::vector<unsigned char> block(kCopyBlock);
  off_t at = 0;
  for (;;) {
    const ssize_t n = ::pread(from, block.data(), block.size(), at);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) break;
    if (int err = WriteAllAt(to, block.data(), static_cast<std::size_t>(n), at)) return err;
    if (sum != nullptr) sum->Add(block.data(), static_cast<std::size_t>(n));
    if (announced != nullptr && at == 0) ReachReplacementStage(*announced);
    at += n;
  }
  return ::ftruncate(to, at) == 0 ? 0 : errno;
}

int CopyAndFlush(int from, int to, const ReplacementStage* announced = nullptr) {
  if (int err = CopyContent(from, to, announced)) return err;
  return ::fsync(to) == 0 ? 0 : errno;
}

// Two saves writing one file in place at once would mix their contents, and
// the second would copy aside what the first half wrote: a save holds the
// file locked for writing while it copies and writes it, and one that finds
// it held waits a moment, then gives up, saying so as a reader does. Where
// the file system has no locks, the save goes on.
int HoldTarget(int fd) { return WaitToHoldFile(fd, F_WRLCK) == Hold::HeldByAnother ? kErrorFileBeingSaved : 0; }

// The copy holds what the file held, so nobody may read it who could not
// read the file: it gets the file's permission bits (without set-id bits)
// and group. Where the group cannot be given, the copy is in its maker's
// group, whose members get what the file gives both its own group and all
// others: never more than the file gives any of them, and where the file
// lets everyone read and write it, as much as the next save (which may be
// another user's) needs to take the copy.
int GiveCopyTheFilesAccess(int copy, const struct stat& file) {
  mode_t mode = file.st_mode & 0777;
  if (::fchown(copy, static_cast<uid_t>(-1), file.st_gid) != 0) {
    const mode_t group = (mode & 070) & ((mode & 07) << 3);
    mode = (mode & ~static_cast<mode_t>(070)) | group;
  }
  return ::fchmod(copy, mode) == 0 ? 0 : errno;
}

// The copy's name must last before the file is touched: the folder's
// entries are flushed too, where the file system flushes folders.
void FlushFolderOf(const std::string& target) {
  const OwnedFd folder(::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder) (void)::fsync(folder.get());
}

// Puts the save's record on the target: 0, or why it could not, where
// the save must not touch the file without it. Where the file system keeps
// no records at all, the save goes on without (and writes none after).
int Record(InPlaceWrite* w) {
  if (!w->recorded) return 0;
  const int err = WriteSaveRecord(w->target.get(), w->record);
  if (KeepsNoRecords(err)) {
    w->recorded = false;
    return 0;
  }
  return err;
}

// Notes the copy's hidden name, where it has one, in the record before the
// file of that name is made, so that a save through another name of the
// file removes it where this one is killed meanwhile.
int NoteCopyName(void* context, const std::string& path) {
  auto* w = static_cast<InPlaceWrite*>(context);
  if (!HasRoomForHiddenName(w->record)) return 0;
  w->ownNames.push_back(AbsolutePathOf(path));
  w->record.hidden.push_back(w->ownNames.back());
  return Record(w);
}

// Names the complete copy: the name is drawn and recorded on the target
// first, with what the copy holds and what the save writes, and given to
// the copy after, so that every copy of that name is whole and named by
// the record of the file it was made of. A name taken meanwhile is drawn
// anew.
int NameAndRecordCopy(const std::string& target, const ContentSum& old, InPlaceWrite* w) {
  for (int attempt = 0; attempt < kMostNameAttempts; ++attempt) {
    const std::string candidate = CompanionCandidate(target, Companion::OldCopy);
    w->record.writing = SaveUnderWay{old, w->next, AbsolutePathOf(candidate)};
    if (int err = Record(w)) return err;
    ReachReplacementStage(ReplacementStage::CopyRecorded);
    const int err = LinkCompanion(w->copy.get(), candidate);
    if (err == 0) {
      w->copyName = candidate;
      return 0;
    }
    if (err != EEXIST) return err;
  }
  return EEXIST;
}

// Makes the file that takes the target's content aside, held by this save
// and readable by no one who may not read the target: it has no name where
// the file system has unnamed files, and elsewhere a new file's hidden name
// (*hidden), noted in the record first.
int MakeCopyFile(const std::string& target, InPlaceWrite* w, TransientName* hidden) {
  struct stat file;
  if (::fstat(w->target.get(), &file) != 0) return errno;
  const HiddenNameNote note{NoteCopyName, w};
  if (int err = MakeCompanion(target, &w->copy, hidden->out(), &note)) return err;
  return GiveCopyTheFilesAccess(w->copy.get(), file);
}

// Copies the old content into the copy, which gets its visible name only
// once it is complete and flushed and the target's record names it; its
// hidden name, where it has one, goes once the copy has its own. The copy
// is held from before it has any name. On failure nothing of it is left.
int CopyAside(const std::string& target, InPlaceWrite* w) {
  TransientName hidden;
  if (int err = MakeCopyFile(target, w, &hidden)) return err;
  ContentChecksum checksum;
  if (int err = CopyContent(w->target.get(), w->copy.get(), &kCopyStage, &checksum)) return err;
  ContentSum old;
  if (!checksum.Sum(&old)) return ENOMEM;
  if (::fsync(w->copy.get()) != 0) return errno;
  if (int err = NameAndRecordCopy(target, old, w)) return err;
  hidden.remove();
  FlushFolderOf(target);
  return 0;
}

// Sets aside the content of a torn file whose last whole content is nowhere
// any more (its copy gone or changed, or the record carried from another
// file), only to put it back where the write fails: it is no content from
// before the save that anyone may take for whole. So it goes into a
// companion that gets no visible name (and, where the file system has no
// unnamed files, loses its hidden one once complete), marked torn by a
// record of its own before it holds a byte, and the file's record keeps the
// mark of the killed save while this one writes: what the file last held
// whole, what this save writes, and no copy.
int SetTornContentAside(const std::string& target, const SaveUnderWay& mark, InPlaceWrite* w) {
  w->tornMark = SaveUnderWay{mark.old, mark.next, ""};
  // Every record this save writes keeps the mark, the note of the
  // companion's hidden name too.
  w->record.writing = SaveUnderWay{mark.old, w->next, ""};
  TransientName hidden;
  if (int err = MakeCopyFile(target, w, &hidden)) return err;
  if (w->recorded) {
    const int err = WriteSaveRecord(w->copy.get(), SaveRecord{{}, w->tornMark});
    if (err != 0 && !KeepsNoRecords(err)) return err;
  }
  if (int err = CopyContent(w->target.get(), w->copy.get(), &kCopyStage)) return err;
  hidden.remove();
  if (int err = Record(w)) return err;
  ReachReplacementStage(ReplacementStage::CopyRecorded);
  return 0;
}

// Sets the file's last whole content aside before the file is touched, as
// the file's record says where it is. A killed save's hidden names go
// first. Where the record shows the file torn by a killed save, its last
// whole content is in that save's copy: the save takes the copy, recording
// itself first. Else it is in the file: the copy of a killed save, if
// there is one, is superseded and goes, and the file is copied. A torn
// file's copy the save may not read stops the save; one no longer there or
// changed is the user's, and the file's last whole content is then nowhere.
int SetOldContentAside(const std::string& target, InPlaceWrite* w) {
  SaveRecord found;
  ReadSaveRecord(w->target.get(), &found);
  w->record.hidden = std::move(found.hidden);
  PruneHiddenNames(&w->record.hidden);
  if (!found.writing) return CopyAside(target, w);
  bool torn = false;
  if (int err = IsTornBy(w->target.get(), *found.writing, &torn)) return err;
  if (!torn) {
    RemoveRecordedCopy(*found.writing);
    return CopyAside(target, w);
  }
  const int opened = OpenRecordedCopy(*found.writing, &w->copy);
  if (opened == kErrorOldCopyUnreadable) return opened;
  if (opened != 0) return SetTornContentAside(target, *found.writing, w);
  w->record.writing = SaveUnderWay{found.writing->old, w->next, found.writing->copy};
  w->copyName = found.writing->copy;
  if (int err = Record(w)) return err;
  ReachReplacementStage(ReplacementStage::CopyRecorded);
  return 0;
}

// Once the file holds what the save wrote, or its old content again: the
// copy goes, where its name still leads to it, then the record (the hidden
// names of other saves under way stay in it). Torn content put back keeps
// its mark.
void Finish(InPlaceWrite* w, bool oldContentBack) {
  if (!w->copyName.empty() && PathLeadsTo(w->copyName, w->copy.get())) ::unlink(w->copyName.c_str());
  ReachReplacementStage(ReplacementStage::CopyRemoved);
  w->record.writing = oldContentBack ? w->tornMark : std::nullopt;
  std::erase_if(w->record.hidden, [w](const std::string& path) {
    return std::find(w->ownNames.begin(), w->ownNames.end(), path) != w->ownNames.end();
  });
  PruneHiddenNames(&w->record.hidden);
  if (w->recorded) (void)WriteSaveRecord(w->keeper.get(), w->record);
}

// After a write or close of the file that failed: the old content is put
// back from the copy, which is not needed then. Where that fails too, the
// record stays as the save wrote it: a copy of a whole content stays, named
// for the user and by the record, and the next save of the file takes it;
// the file of torn content is refused as torn. The write's error is the
// result.
int PutOldContentBack(InPlaceWrite* w, int fd, int err) {
  if (CopyAndFlush(w->copy.get(), fd) == 0) Finish(w, true);
  return err;
}

// Test state: what the close of a file written in place reports instead of
// the system's answer; 0 for the system's.
int gCloseFailure = 0;

// Closes the file written: 0, or what the close reports, where a write
// that failed may show only now. One that a signal interrupted has closed
// the file all the same.
int CloseWrittenFile(OwnedFd* target) {
  if (gCloseFailure != 0) {
    target->reset();
    return gCloseFailure;
  }
  const int closed = target->close();
  return closed == EINTR ? 0 : closed;
}

}  // namespace

void FailClosesOfFilesWrittenInPlace(int error) { gCloseFailure = error; }

int WriteInPlace(int from, const std::string& fromName, const std::string& target) {
  ReachReplacementStage(ReplacementStage::OpeningTarget);
  InPlaceWrite w;
  if (!fromName.empty()) w.ownNames.push_back(AbsolutePathOf(fromName));
  // Opened for reading (its copy) and writing; what is no longer a regular
  // file (a FIFO put in its place meanwhile) is refused as every open
  // refuses it.
  if (int err = OpenRegularFile(target, O_RDWR, &w.target)) return err;
  if (int err = HoldTarget(w.target.get())) return err;
  w.keeper.reset(::fcntl(w.target.get(), F_DUPFD_CLOEXEC, 0));
  if (!w.keeper) return errno;
  if (int err = SumContent(from, &w.next)) return err;
  if (int err = SetOldContentAside(target, &w)) return err;
  ReachReplacementStage(ReplacementStage::CopyNamed);
  if (int err = CopyAndFlush(from, w.target.get(), &kWriteStage)) return PutOldContentBack(&w, w.target.get(), err);
  ReachReplacementStage(ReplacementStage::TargetWritten);
  if (int err = CloseWrittenFile(&w.target)) return PutOldContentBack(&w, w.keeper.get(), err);
  Finish(&w, false);
  return 0;
}

}  // namespace plat
