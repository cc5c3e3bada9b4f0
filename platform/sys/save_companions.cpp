// The files a save makes beside the file it saves: the new file under a
// temporary name, and the copy of the old content of a file written in
// place; their names, the locks that tell a save under way from what a
// killed one left, and the removal of a killed save's new files.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

#include "platform/sys/internal.h"

namespace plat {

namespace fs = std::filesystem;

namespace {

// Every name a save gives a file beside its target is marked as the
// program's own: the target's name + the marker + the id of the process
// that made it + "-" + six letters or digits. The new file's temporary
// name is hidden (a leading dot): a program killed between naming its
// complete new file and renaming it over the old one leaves such a name
// behind, of no use to anyone, and the next save of the same file removes
// it. The copy of the old content of a file written in place is visible, as
// "table.evt.holmira-old-1835-x8Kq2P" beside "table.evt": a program killed
// while it writes the file leaves the old content whole only there, so the
// user must find it. Its name says what it holds and differs from every
// name the user's editors give their backups ("table.evt~"), which a save
// must leave alone; the next save of that file, through whichever of its
// names, finds it by the file's own record (save_records.cpp), never by its
// name alone, which tells only beside which name it was made. What the
// next saves do with it is in interrupted_saves.cpp.
//
// Whether such a file is a leftover or the file of a save under way is told
// by a lock, not by the id in its name: a process id means nothing to a
// process of another pid namespace (a container) or of another host sharing
// the folder (an NFS home folder), and an id may be in use again by another
// process. The maker holds an open file description lock for writing on its
// file from before the file has its name until the name goes or the save
// is done; the lock goes with the maker's last descriptor of the file, so
// also with a killed maker. A later save removes a file of such a name only
// while it holds a lock for reading on the file itself, which it cannot get
// while the maker lives.
//
// Open file description locks (fcntl F_OFD_SETLK) rather than flock or the
// classic fcntl locks: classic fcntl locks belong to the process, so a check
// by the same process never conflicts with them and the close of any
// descriptor of the file (the export closes its writer's second handle)
// drops them; like flock, open file description locks belong to the open
// file, shared by its duplicates. Unlike flock, they are the byte-range
// locks that NFS clients send to the server (NLM for NFSv3, the LOCK
// operation of NFSv4), so a save on another host sees them; flock reaches
// the server only through Linux's emulation of it by such a lock, which
// kernels before 2.6.12 and the mount options local_lock=flock and
// local_lock=all keep on the client.
// Where a file system has no locks at all, nothing is ever removed: a
// leftover stays rather than a live file being taken.
struct CompanionKind {
  std::string_view lead;    // before the target's name
  std::string_view marker;  // after it
};
constexpr CompanionKind kNewFile{".", ".holmira-save-"};
constexpr CompanionKind kOldCopy{"", ".holmira-old-"};

constexpr const CompanionKind& KindOf(Companion companion) {
  return companion == Companion::NewFile ? kNewFile : kOldCopy;
}

constexpr std::size_t kCompanionLetters = 6;
// The most digits of a companion's number (as another system's process id
// may be as long as a 64-bit number).
constexpr std::size_t kMostNumberDigits = 20;
// What a companion's name adds to the name it is made from at most: the
// lead, the marker, the number, the dash and the letters.
constexpr std::size_t RoomOf(const CompanionKind& kind) {
  return kind.lead.size() + kind.marker.size() + kMostNumberDigits + 1 + kCompanionLetters;
}
// Tries to make a companion's name that leads to a file this process holds.
constexpr int kMostCompanionAttempts = 100;

// Another save holding a file takes a moment; one that holds it longer than
// this belongs to a program that hangs or was stopped, and a save or reader
// gives up rather than hang with it.
constexpr int kMostHoldTries = 100;
constexpr auto kHoldPause = std::chrono::milliseconds(20);

// How much of a file's name the companion names of that kind in `folder`
// carry: the folder's name limit less what a companion's name adds, so that
// a legal name of up to that limit can always be saved.
std::size_t NameRoom(const std::string& folder, const CompanionKind& kind) {
  long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  if (limit <= 0) limit = NAME_MAX;
  return static_cast<std::size_t>(limit) > RoomOf(kind) ? limit - RoomOf(kind) : 0;
}

// The lead + the name of `target` (cut to the room) + the marker: how every
// companion name of that kind of a save of `target` starts.
std::string StemOf(const std::string& target, const CompanionKind& kind) {
  return std::string(kind.lead) + fs::path(target).filename().string().substr(0, NameRoom(FolderOf(target), kind)) +
         std::string(kind.marker);
}

// The path of `target` with its name replaced by the stem, this process's
// id and the dash; the letters come last.
std::string PrefixOf(const std::string& target, Companion companion) {
  return fs::path(target).replace_filename(StemOf(target, KindOf(companion)) + std::to_string(::getpid()) + "-").string();
}

constexpr std::string_view kLettersAndDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// Six letters or digits for the end of a companion's name, drawn anew on
// every call. (The process id before them keeps the names of a forked
// process apart from its parent's.)
std::string CompanionLetters() {
  static std::mt19937_64 generator = [] {
    const auto now = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return std::mt19937_64(now ^ (static_cast<std::uint64_t>(::getpid()) << 32));
  }();
  std::uniform_int_distribution<std::size_t> pick(0, kLettersAndDigits.size() - 1);
  std::string letters;
  for (std::size_t i = 0; i < kCompanionLetters; ++i) letters.push_back(kLettersAndDigits[pick(generator)]);
  return letters;
}

// Whether a name made of a stem, a number of one to twenty digits
// (whichever process's, here or elsewhere), a dash and six letters or
// digits, with the stem already cut off, is such a name.
bool IsCompanionEnd(std::string_view rest) {
  if (rest.size() <= 1 + kCompanionLetters) return false;
  const std::string_view letters = rest.substr(rest.size() - kCompanionLetters);
  rest.remove_suffix(kCompanionLetters);
  if (!rest.ends_with('-')) return false;
  rest.remove_suffix(1);
  const auto isLetterOrDigit = [](char c) { return kLettersAndDigits.find(c) != std::string_view::npos; };
  std::uint64_t number = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), number);
  return !rest.empty() && rest.size() <= kMostNumberDigits && error == std::errc() &&
         end == rest.data() + rest.size() && std::ranges::all_of(letters, isLetterOrDigit);
}

// Whether `name` reads as a companion name of that kind: the marker may
// stand in the carried file's name too, so each place it stands at is tried,
// and `accepts` decides on the name carried there.
template <class Accepts>
bool ReadsAsCompanionName(std::string_view name, const CompanionKind& kind, Accepts&& accepts) {
  if (!name.starts_with(kind.lead)) return false;
  for (std::size_t at = name.find(kind.marker, kind.lead.size()); at != std::string_view::npos;
       at = name.find(kind.marker, at + 1)) {
    const std::string_view carried = name.substr(kind.lead.size(), at - kind.lead.size());
    if (!carried.empty() && IsCompanionEnd(name.substr(at + kind.marker.size())) && accepts(carried)) return true;
  }
  return false;
}

// Whether `name` is a companion name of the stem.
bool IsCompanionNameOfStem(std::string_view name, std::string_view stem) {
  return name.starts_with(stem) && IsCompanionEnd(name.substr(stem.size()));
}

// Removes the file of a new file's hidden name in the folder `at` where
// nobody holds it. The name goes while this check holds the file, and only
// if it still leads to the file held: a maker that named the file just now
// finds its name gone once it holds the file, and makes another. Held where
// the file is there and a save under way holds it.
Hold RemoveIfUnheld(int at, const char* name) {
  // Only a regular file is opened at all: opening a device may act on it.
  struct stat named;
  if (::fstatat(at, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode)) return Hold::NoLocks;
  const OwnedFd fd(::openat(at, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
  if (!fd) return Hold::NoLocks;
  struct stat held;
  if (::fstat(fd.get(), &held) != 0 || !S_ISREG(held.st_mode)) return Hold::NoLocks;
  const Hold hold = HoldFile(fd.get(), F_RDLCK);
  if (hold == Hold::Held && ::fstatat(at, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(held, named)) {
    ::unlinkat(at, name, 0);
  }
  return hold;
}

// Makes a companion file without a name in the folder of `target`, held
// by this process; 0 or errno (where the file system has no unnamed files
// among others).
int MakeUnnamedCompanion(const std::string& target, OwnedFd* out) {
#ifdef O_TMPFILE
  OwnedFd fd(OpenUninterrupted(FolderOf(target).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (!fd) return errno;
  // Held before it has a name, so no other save ever finds it unheld.
  HoldFile(fd.get(), F_WRLCK);
  *out = std::move(fd);
  return 0;
#else
  (void)target;
  (void)out;
  return EOPNOTSUPP;
#endif
}

// Makes a companion file under a new file's hidden name, held by this
// process. The name is drawn first and handed to `note`, where given,
// before the file is made, so that no file of that name is ever there
// unnoted. The file is made with its name, so for a moment another save
// may find it unheld and remove it: the name is drawn anew when the file
// turns out held by another or its name no longer leads to it once it is
// held.
int MakeNamedCompanion(const std::string& target, OwnedFd* out, std::string* name, const HiddenNameNote* note) {
  for (int attempt = 0; attempt < kMostCompanionAttempts; ++attempt) {
    std::string candidate = CompanionCandidate(target, Companion::NewFile);
    if (note != nullptr) {
      if (int err = note->note(note->context, candidate)) return err;
    }
    OwnedFd fd(OpenUninterrupted(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd) {
      if (errno == EEXIST) continue;
      return errno;
    }
    if (HoldFile(fd.get(), F_WRLCK) != Hold::HeldByAnother && PathLeadsTo(candidate, fd.get())) {
      *out = std::move(fd);
      *name = std::move(candidate);
      return 0;
    }
  }
  return EEXIST;
}

}  // namespace

std::string FolderOf(const std::string& path) {
  const fs::path folder = fs::path(path).parent_path();
  return folder.empty() ? "." : folder.string();
}

Hold HoldFile(int fd, short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return Hold::Held;
  return errno == EAGAIN || errno == EACCES ? Hold::HeldByAnother : Hold::NoLocks;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

Hold WaitToHoldFile(int fd, short type) {
  for (int tries = 0;; ++tries) {
    const Hold hold = HoldFile(fd, type);
    if (hold != Hold::HeldByAnother || tries == kMostHoldTries) return hold;
    std::this_thread::sleep_for(kHoldPause);
  }
}

std::string AbsolutePathOf(const std::string& path) {
  char* folder = ::realpath(FolderOf(path).c_str(), nullptr);
  if (folder == nullptr) return path;
  std::string absolute = (fs::path(folder) / fs::path(path).filename()).string();
  std::free(folder);
  return absolute;
}

bool PathLeadsTo(const std::string& path, int fd) {
  struct stat held, named;
  return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && SameFile(held, named);
}

bool CompanionCheck::Is(const std::string& path, Companion companion) {
  const CompanionKind& kind = KindOf(companion);
  const std::string folder = FolderOf(path);
  const std::size_t room = NameRoom(folder, kind);
  return ReadsAsCompanionName(fs::path(path).filename().string(), kind, [&](std::string_view carried) {
    return carried.size() <= room && CarriedNameLeadsToFile(folder, carried, carried.size() == room);
  });
}

bool CompanionCheck::CarriedNameLeadsToFile(const std::string& folder, std::string_view part, bool cut) {
  FolderNames& names = folders_[folder];
  if (!cut) return NameLeadsToFile(folder, std::string(part), &names);
  if (!names.listed) {
    names.listed = true;
    if (const Listing listing{::opendir(folder.c_str())}) {
      while (const dirent* entry = ::readdir(listing.get())) names.listing.emplace_back(entry->d_name);
    }
  }
  for (const std::string& name : names.listing) {
    if (name.starts_with(part) && NameLeadsToFile(folder, name, &names)) return true;
  }
  return false;
}

bool CompanionCheck::NameLeadsToFile(const std::string& folder, const std::string& name, FolderNames* names) {
  const auto [known, added] = names->leads.try_emplace(name, false);
  if (added) {
    struct stat named;
    known->second = ::lstat((fs::path(folder) / name).c_str(), &named) == 0 && S_ISREG(named.st_mode) &&
                    SameFile(named, file_);
  }
  return known->second;
}

bool IsCompanionName(std::string_view name, Companion companion) {
  return ReadsAsCompanionName(name, KindOf(companion), [](std::string_view) { return true; });
}

void RemoveLeftoverNewFiles(const std::string& target) {
  const Listing folder(::opendir(FolderOf(target).c_str()));
  if (!folder) return;
  const int at = ::dirfd(folder.get());
  const std::string stem = StemOf(target, kNewFile);
  while (const dirent* entry = ::readdir(folder.get())) {
    if (IsCompanionNameOfStem(entry->d_name, stem)) RemoveIfUnheld(at, entry->d_name);
  }
}

bool RemoveLeftoverNewFile(const std::string& path) {
  const std::string name = fs::path(path).filename().string();
  if (!IsCompanionName(name, Companion::NewFile)) return true;
  const OwnedFd folder(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return !folder || RemoveIfUnheld(folder.get(), name.c_str()) != Hold::HeldByAnother;
}

int FolderRefusal(int err) { return err == EACCES || err == EPERM ? kErrorFolderNotWritable : err; }

int MakeCompanion(const std::string& target, OwnedFd* out, std::string* hiddenName, const HiddenNameNote* note) {
  if (!NamedReplacementsOnly() && MakeUnnamedCompanion(target, out) == 0) return 0;
  // Any failure there is asked again of a named file, which gives the error
  // that counts (a missing folder, no permission) or succeeds where the
  // file system has no unnamed files.
  return FolderRefusal(MakeNamedCompanion(target, out, hiddenName, note));
}

std::string CompanionCandidate(const std::string& target, Companion companion) {
  return PrefixOf(target, companion) + CompanionLetters();
}

int LinkCompanion(int fd, const std::string& candidate) {
  // linkat cannot replace an existing name, so a name taken meanwhile is
  // never lost.
  const std::string link = (fs::path("/proc/self/fd") / std::to_string(fd)).string();
  return ::linkat(AT_FDCWD, link.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

int NameCompanion(int fd, const std::string& target, Companion companion, std::string* name) {
  for (int attempt = 0; attempt < kMostCompanionAttempts; ++attempt) {
    std::string candidate = CompanionCandidate(target, companion);
    const int err = LinkCompanion(fd, candidate);
    if (err == 0) {
      *name = std::move(candidate);
      return 0;
    }
    if (err != EEXIST) return err;
  }
  return EEXIST;
}

}  // namespace plat
