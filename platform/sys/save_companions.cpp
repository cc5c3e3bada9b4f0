// The files a save makes beside the file it saves: the new file under a
// temporary name, and the copy of the old content of a file written in
// place; their names, the locks that tell a save under way from what a
// killed one left, and the removal of such leftovers.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <sys/stat.h>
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
// "table.evt.holmira-old-4242-x8Kq2P" beside "table.evt": a program killed
// while it writes the file leaves the old content whole only there, so the
// user must find it; its name says whose it is and what it holds, and
// differs from every name the user's editors give their backups
// ("table.evt~"), which a save must leave alone. Such a copy goes only once
// a later save of the file has completed, never when one begins: until
// then it may be the only whole copy of what the file held.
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
// What a companion's name adds to the name it is made from at most: the
// lead, the marker, a process id of at most ten digits, the dash and the
// letters.
constexpr std::size_t RoomOf(const CompanionKind& kind) {
  return kind.lead.size() + kind.marker.size() + 10 + 1 + kCompanionLetters;
}
// Tries to make a companion's name that leads to a file this process holds.
constexpr int kMostCompanionAttempts = 100;

// The lead + the name of `target` + the marker: how every companion name of
// that kind of a save of `target` starts. The name is cut so that a whole
// companion name fits the folder's name limit: a legal name of up to that
// limit can then always be saved.
std::string StemOf(const std::string& target, const CompanionKind& kind) {
  long limit = ::pathconf(FolderOf(target).c_str(), _PC_NAME_MAX);
  if (limit <= 0) limit = NAME_MAX;
  const std::size_t room = static_cast<std::size_t>(limit) > RoomOf(kind) ? limit - RoomOf(kind) : 0;
  return std::string(kind.lead) + fs::path(target).filename().string().substr(0, room) + std::string(kind.marker);
}

// The path of `target` with its name replaced by the stem, this process's id
// and the dash; the letters come last.
std::string PrefixOf(const std::string& target, const CompanionKind& kind) {
  return fs::path(target).replace_filename(StemOf(target, kind) + std::to_string(::getpid()) + "-").string();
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

// Whether `name` is a companion name of the stem: the stem, a process id of
// one to ten digits (whichever process, here or elsewhere), a dash and six
// letters or digits.
bool IsCompanionName(std::string_view name, std::string_view stem) {
  if (name.size() <= stem.size() + 1 + kCompanionLetters || !name.starts_with(stem)) return false;
  std::string_view id = name.substr(stem.size());
  const std::string_view letters = id.substr(id.size() - kCompanionLetters);
  id.remove_suffix(kCompanionLetters);
  if (!id.ends_with('-')) return false;
  id.remove_suffix(1);
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  const auto isLetterOrDigit = [](char c) { return kLettersAndDigits.find(c) != std::string_view::npos; };
  return !id.empty() && id.size() <= 10 && std::ranges::all_of(id, isDigit) &&
         std::ranges::all_of(letters, isLetterOrDigit);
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

void RemoveLeftovers(const std::string& target, Companion companion) {
  DIR* folder = ::opendir(FolderOf(target).c_str());
  if (folder == nullptr) return;
  const int at = ::dirfd(folder);
  const std::string stem = StemOf(target, KindOf(companion));
  while (const dirent* entry = ::readdir(folder)) {
    if (!IsCompanionName(entry->d_name, stem)) continue;
    // Only a regular file is opened at all: opening a device may act on it.
    struct stat named;
    if (::fstatat(at, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode)) continue;
    const int fd = ::openat(at, entry->d_name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) continue;
    // The name goes while this check holds the file, and only if it still
    // leads to the file held: a maker that named the file just now finds
    // its name gone once it holds the file, and makes another.
    struct stat held;
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && HoldFile(fd, F_RDLCK) == Hold::Held &&
        ::fstatat(at, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(held, named)) {
      ::unlinkat(at, entry->d_name, 0);
    }
    ::close(fd);
  }
  ::closedir(folder);
}

int MakeNamedCompanion(const std::string& target, Companion companion, int* out, std::string* name) {
  for (int attempt = 0; attempt < kMostCompanionAttempts; ++attempt) {
    std::string candidate = PrefixOf(target, KindOf(companion)) + std::string(kCompanionLetters, 'X');
    const int fd = ::mkostemp(candidate.data(), O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat made, named;
    if (HoldFile(fd, F_WRLCK) != Hold::HeldByAnother && ::fstat(fd, &made) == 0 &&
        ::lstat(candidate.c_str(), &named) == 0 && SameFile(made, named)) {
      *out = fd;
      *name = std::move(candidate);
      return 0;
    }
    ::close(fd);
  }
  return EEXIST;
}

int MakeUnnamedCompanion(const std::string& target, int* out) {
  *out = -1;
#ifdef O_TMPFILE
  int fd;
  do {
    fd = ::open(FolderOf(target).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  // Held before it has a name, so no other save ever finds it unheld.
  HoldFile(fd, F_WRLCK);
  *out = fd;
  return 0;
#else
  (void)target;
  return EOPNOTSUPP;
#endif
}

int NameCompanion(int fd, const std::string& target, Companion companion, std::string* name) {
  // linkat cannot replace an existing name: a name that is taken is drawn
  // anew.
  const std::string link = (fs::path("/proc/self/fd") / std::to_string(fd)).string();
  for (int attempt = 0; attempt < kMostCompanionAttempts; ++attempt) {
    std::string candidate = PrefixOf(target, KindOf(companion)) + CompanionLetters();
    if (::linkat(AT_FDCWD, link.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      *name = std::move(candidate);
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

}  // namespace plat
