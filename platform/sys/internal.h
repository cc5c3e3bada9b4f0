// What the files of sys/ share among themselves and show no one else: the
// owners of descriptors, folder listings and temporary names, the write
// buffers of replacement files (write_buffers.cpp), the refusals and save
// targets of regular files (files.cpp), the files a save makes beside its
// target (save_companions.cpp), what saves record on a file they write in
// place (save_records.cpp), what a save finds that a killed one left
// (interrupted_saves.cpp) and the writing of a file in place (in_place.cpp),
// which replacement.cpp puts together.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <dirent.h>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/sys/sys.h"

struct XXH64_state_s;

namespace plat {

// ---------------------------------------------------------------- owners
// A descriptor that closes itself when its owner goes, so that a function
// may return at its first failure and leave nothing open. A close whose
// result matters (that of a file just written, which may report a write
// that failed) is made by close() and its result checked.
class OwnedFd {
 public:
  OwnedFd() = default;
  explicit OwnedFd(int fd) : fd_(fd) {}
  OwnedFd(OwnedFd&& other) noexcept : fd_(other.release()) {}
  OwnedFd& operator=(OwnedFd&& other) noexcept {
    reset(other.release());
    return *this;
  }
  ~OwnedFd() { reset(); }
  explicit operator bool() const { return fd_ >= 0; }
  int get() const { return fd_; }
  // Hands the descriptor over to the caller, who closes it from then on.
  int release() { return std::exchange(fd_, -1); }
  // Closes what is held, whatever the close reports, and holds `fd` instead.
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  // Closes what is held: 0 or the close's errno. The descriptor is gone
  // either way.
  int close() { return ::close(release()) == 0 ? 0 : errno; }

 private:
  int fd_ = -1;
};

// A folder's listing, closed when its owner goes.
struct CloseListing {
  void operator()(DIR* listing) const { ::closedir(listing); }
};
using Listing = std::unique_ptr<DIR, CloseListing>;

// A name a save gives a file only for a while (a new file's temporary name),
// removed when its owner goes unless the save has kept it: a save that stops
// at any step leaves no such name behind.
class TransientName {
 public:
  TransientName() = default;
  explicit TransientName(std::string path) : path_(std::move(path)) {}
  TransientName(const TransientName&) = delete;
  TransientName& operator=(const TransientName&) = delete;
  ~TransientName() { remove(); }
  const std::string& path() const { return path_; }
  // Where a function that gives the file its name writes it.
  std::string* out() { return &path_; }
  // The name has served (a rename moved it): it is no longer removed.
  void keep() { path_.clear(); }
  void remove() {
    if (!path_.empty()) ::unlink(path_.c_str());
    path_.clear();
  }

 private:
  std::string path_;
};

// ---------------------------------------------------------------- write buffers
// A descriptor with a buffer gathers what is written to it and hands it to
// the system in blocks; one without writes at once. The first failed write
// is kept and reported by every later write, flush and close.

// Gives a replacement's new file a buffer of its own.
void GiveWriteBuffer(FileHandle h);
// Lets a duplicate write through its original's buffer (or through none,
// when the original has none), so the bytes of both keep their order.
void ShareWriteBuffer(FileHandle original, FileHandle copy);
// Forgets the buffer of a descriptor that is closed or new, without writing
// what waits in it.
void DropWriteBuffer(FileHandle h);
// Hands what waits to the system: 0, or the kept error. Called before
// anything that reads the file, its size or moves its position.
int FlushWriteBuffer(FileHandle h);
// Writes *count bytes through the descriptor's buffer, or at once when it
// has none; *count receives the number taken.
int WriteThroughBuffer(FileHandle h, const unsigned char* bytes, std::size_t* count);

// ---------------------------------------------------------------- save targets
// What a file of the given type is refused with: EISDIR, kErrorNotRegularFile
// or 0 for a regular file.
int RefusalOf(mode_t mode);
// The regular file that a save to `path` replaces or creates, its links
// followed; 0 or the refusal.
int ResolveSaveTarget(const char* path, std::string* target);
// For a descriptor opened with O_NONBLOCK: its refusal when it is no
// regular file, which its owner then closes; for a regular file 0, and
// reads and writes block again.
int KeepOnlyRegularFile(int fd);
// Opens as open(2) does, asked again where a signal interrupts it: the
// descriptor, or -1 and errno.
int OpenUninterrupted(const char* path, int flags, mode_t mode = 0);
// Opens the regular file the path names itself (a link is not followed)
// with `access` (O_RDONLY or O_RDWR), refusing what is no regular file
// before it is opened, so that a FIFO is not waited on and a device not
// acted on: 0, or the refusal or the open's error.
int OpenRegularFile(const std::string& path, int access, OwnedFd* out);

// ---------------------------------------------------------------- save companions
// The files a save makes beside its target: its new file, named only for
// the rename (or from the start where the file system has no unnamed
// files), and the copy of the old content of a file written in place.
enum class Companion { NewFile, OldCopy };

// The folder a path names a file in ("." for a bare name).
std::string FolderOf(const std::string& path);
// The path with its folder made absolute and free of links, as a record
// names a file for every later save and reader, wherever they stand: the
// path unchanged where its folder cannot be found.
std::string AbsolutePathOf(const std::string& path);
enum class Hold { Held, HeldByAnother, NoLocks };
// Takes an open file description lock on the whole file without waiting:
// F_WRLCK for the maker of a companion or a writer of a file in place (its
// descriptor is open for writing), F_RDLCK for a save that checks a
// leftover or a reader.
Hold HoldFile(int fd, short type);
// The same, waiting a moment for a save that holds the file: a save takes
// that long, one that holds it longer belongs to a program that hangs or
// was stopped. HeldByAnother after the wait.
Hold WaitToHoldFile(int fd, short type);
bool SameFile(const struct stat& a, const struct stat& b);
// Whether the path still leads to the file open as `fd` (itself, not
// through a link).
bool PathLeadsTo(const std::string& path, int fd);
// Whether a file's name (its last part) is a name a save gives a
// companion of that kind, beside whichever file.
bool IsCompanionName(std::string_view name, Companion companion);
// Which paths are names of companions of one file, as its fstat gives it:
// those beside a name of that file (the name the companion's name carries,
// in the same folder, leads to the file itself).
// Nothing else of a path is asked: whether a file is there, or what it
// holds. However many paths are asked, each folder is listed at most once
// (for names the folder's limit cut) and each name in it looked at once.
class CompanionCheck {
 public:
  explicit CompanionCheck(const struct stat& file) : file_(file) {}
  bool Is(const std::string& path, Companion companion);

 private:
  struct FolderNames {
    bool listed = false;
    std::vector<std::string> listing;
    std::unordered_map<std::string, bool> leads;  // by name: whether it leads to the file
  };
  // Whether a name in `folder` that a companion's name carries as `part`
  // leads to the file itself (not through a link): the name is `part`, or,
  // where the name was cut to the room, a name that starts with it.
  bool CarriedNameLeadsToFile(const std::string& folder, std::string_view part, bool cut);
  bool NameLeadsToFile(const std::string& folder, const std::string& name, FolderNames* names);

  struct stat file_;
  std::unordered_map<std::string, FolderNames> folders_;
};
// Removes the new files that saves of `target` that are gone left behind:
// every file of a new file's hidden name that nobody holds, of no use to
// anyone. (A copy of an old content goes only as interrupted_saves.cpp
// says.) A FIFO, a device, a link or a folder of such a name is nobody's
// leftover and is not even opened.
void RemoveLeftoverNewFiles(const std::string& target);
// The same for one path, as a file's record names it: false where a file
// of a new file's hidden name is there and held (a save under way makes
// it), true where none is left.
bool RemoveLeftoverNewFile(const std::string& path);
// What making a file in the folder of a save's target failed with, as the
// save reports it: a folder its user may not write is named as such.
int FolderRefusal(int err);
// What a save does with a companion's hidden name before the file of that
// name is made (it notes it in its target's record, so that a save through
// another name of the target finds it): 0, or the error that keeps the
// file from being made.
struct HiddenNameNote {
  int (*note)(void* context, const std::string& path);
  void* context;
};
// Makes a companion file of `target`, held by this process, to be named by
// NameCompanion: without a name in its folder where the file system has
// unnamed files (and tests do not ask for names from the start), else under
// a new file's hidden name from the start (*hiddenName), which the next
// save removes where this one is killed, and which `note`, where given,
// sees first. 0, or the error as FolderRefusal gives it.
int MakeCompanion(const std::string& target, OwnedFd* out, std::string* hiddenName,
                  const HiddenNameNote* note = nullptr);
// A name for a companion of `target`, with letters drawn anew on every
// call.
std::string CompanionCandidate(const std::string& target, Companion companion);
// Gives the file open as `fd` the name `candidate`: 0, EEXIST where the
// name is taken, or errno.
int LinkCompanion(int fd, const std::string& candidate);
// Gives a companion a name of its kind beside `target`, drawing names until
// one is free; 0 or errno.
int NameCompanion(int fd, const std::string& target, Companion companion, std::string* name);

// ---------------------------------------------------------------- save records
// A content as a save compares it: its length and its checksum.
struct ContentSum {
  std::uint64_t length = 0;
  std::uint64_t checksum = 0;
  bool operator==(const ContentSum&) const = default;
};
// The checksum of a content handed to it piece by piece.
class ContentChecksum {
 public:
  ContentChecksum();
  void Add(const unsigned char* bytes, std::size_t size);
  // False where no memory was there for the checksum's state.
  bool Sum(ContentSum* out) const;

 private:
  struct FreeState {
    void operator()(XXH64_state_s* state) const;
  };
  std::unique_ptr<XXH64_state_s, FreeState> state_;
  std::uint64_t length_ = 0;
};
// The sum of the whole content of the file open as `fd`: 0 or errno.
int SumContent(int fd, ContentSum* out);

// What a save writing the file in place records while it writes: what the
// copy holds (the file's content before the save), what the save writes
// over the file, and the copy's absolute path (empty where a record as read
// names no copy of this file's).
struct SaveUnderWay {
  ContentSum old;
  ContentSum next;
  std::string copy;
};
// A file's record: the absolute hidden names of saves' new files beside
// the file's names, and the save that writes the file in place, if one
// does or was killed while it did.
struct SaveRecord {
  std::vector<std::string> hidden;
  std::optional<SaveUnderWay> writing;
};
// The record of the file open as `fd`, as far as it is this file's: a
// record written on another file (carried by a copy made with attributes,
// or made by anyone) says what contents the file may hold whole, and names
// no hidden name and no copy; of a record written on this file, only the
// paths of its own companions (CompanionCheck) are read. A file without a
// record, on a file system that keeps none, or with one that does not read
// as a record, has an empty one.
void ReadSaveRecord(int fd, SaveRecord* out);
// Whether the record may list one more hidden name: a record lists no more
// than saves of one file at once need, and is read no further. Where it may
// not, a save keeps no note of its name, which is then removed only through
// the name it was made beside.
bool HasRoomForHiddenName(const SaveRecord& record);
// Puts the record on the file, as written on this very file (an empty one
// removes it), and flushes the file, so that it lasts before the file is
// touched: 0 or errno.
int WriteSaveRecord(int fd, const SaveRecord& record);
// Whether a record's write failed because the file system keeps none.
bool KeepsNoRecords(int err);

// ---------------------------------------------------------------- interrupted saves
// Whether the file open as `fd` holds neither what the save that its record
// describes was writing nor what that save's copy holds, asked by its length
// first (one of neither length is torn without a pass over it): 0 or errno.
int IsTornBy(int fd, const SaveUnderWay& writing, bool* torn);
// The copy a record names, open for reading, once it proves to be a regular
// file that holds what the record says (its length asked before any pass):
// 0; ENOENT where the record names none, or it is no longer there or no
// longer holds that (the user's then); or kErrorOldCopyUnreadable where
// this process may not read a file of the copy's length.
int OpenRecordedCopy(const SaveUnderWay& writing, OwnedFd* out);
// Removes the copy a record names once a save has superseded it, where it
// still proves to be that copy; any other file stays.
void RemoveRecordedCopy(const SaveUnderWay& writing);
// Removes the hidden names of killed saves from the list and from their
// folders, keeping those of saves under way.
void PruneHiddenNames(std::vector<std::string>* hidden);
// Notes the hidden name of a save's new file in the record of its target
// where the target has several names (where a save through another of them
// must find it), holding the target meanwhile. A target that cannot carry
// the note keeps none: the name is then removed only through its own.
int NoteHiddenNameOnTarget(void* target, const std::string& path);
// The file a save by rename replaces, open, and its record, read while its
// name still leads to it (so that it names that file's companions), which
// the save acts on once it has completed where the file has no name left.
struct ReplacedFile {
  OwnedFd file;
  SaveRecord record;
};
void FindRecordOfReplacedFile(const std::string& target, ReplacedFile* out);
void ActOnRecordOfReplacedFile(ReplacedFile* replaced);

// ---------------------------------------------------------------- writing in place
// Calls the test's hook, if one is set, at a stage of a save.
void ReachReplacementStage(ReplacementStage stage);
// Whether tests have replacements named from the start (as on NFS).
bool NamedReplacementsOnly();
// Writes the complete content of `from` (a replacement's new file, its
// buffer handed to the system, of the hidden name `fromName` where it has
// one) over the regular file `target`, which keeps its inode, owner, group,
// mode and links; see in_place.cpp. 0 or errno.
int WriteInPlace(int from, const std::string& fromName, const std::string& target);

}  // namespace plat
