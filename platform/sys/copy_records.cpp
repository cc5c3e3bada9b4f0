// What a copy of the old content of a file written in place records of its
// save: whose copy it is (the file's identity, which a file given the same
// inode number later does not share), what it holds and what the save was
// about to write (each as a length and a checksum), kept in an extended
// attribute of the copy so that the copy's bytes stay the file's.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <linux/fs.h>
#include <optional>
#include <string>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "platform/sys/internal.h"

namespace plat {

namespace {

// Test state: the parts of an identity the file system is taken to give.
FileIdentityParts gIdentityParts = FileIdentityParts::BirthAndGeneration;

// The attribute in the user's namespace, which every user who may write
// the copy may set, and which copying tools that keep attributes carry.
constexpr char kRecordName[] = "user.holmira.old-copy";
// The record is one line of text, so that a user who lists the copy's
// attributes can read it:
//   "holmira-old-copy 1 inode=<n> birth=<s>.<ns>|- generation=<n>|-
//    sequence=<n> old=<length>:<checksum> new=<length>:<checksum>"
// with the checksums in sixteen hexadecimal digits. A record of another
// version, or one that does not read whole, is no record.
constexpr std::string_view kRecordLead = "holmira-old-copy 1";
// A record is far shorter; a longer attribute is someone else's.
constexpr std::size_t kMostRecordBytes = 512;

// The content is read a block at a time for its checksum.
constexpr std::size_t kSumBlock = std::size_t{1} << 16;

// The checksum is XXH64 with seed 0 (its primes, rounds and final mixing
// as its authors define them): 64 bits, so that two contents of the same
// length that a save compares have the same checksum only by a chance of
// 2^-64, and fast enough to sum a large table in a moment.
constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ULL;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4FULL;
constexpr std::uint64_t kPrime3 = 0x165667B19E3779F9ULL;
constexpr std::uint64_t kPrime4 = 0x85EBCA77C2B2AE63ULL;
constexpr std::uint64_t kPrime5 = 0x27D4EB2F165667C5ULL;

constexpr std::uint64_t RotateLeft(std::uint64_t x, int bits) { return (x << bits) | (x >> (64 - bits)); }

std::uint64_t LittleEndian64(const unsigned char* p) {
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | p[i];
  return value;
}

std::uint64_t LittleEndian32(const unsigned char* p) {
  std::uint64_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | p[i];
  return value;
}

std::uint64_t Round(std::uint64_t lane, std::uint64_t input) {
  return RotateLeft(lane + input * kPrime2, 31) * kPrime1;
}

std::uint64_t MergeRound(std::uint64_t hash, std::uint64_t lane) { return (hash ^ Round(0, lane)) * kPrime1 + kPrime4; }

// What a file of the given parts gives of its identity, as the test asks.
bool GivesBirthTime() { return gIdentityParts == FileIdentityParts::BirthAndGeneration; }
bool GivesGeneration() { return gIdentityParts != FileIdentityParts::None; }

// ---------------------------------------------------------------- the record as text

template <typename T>
void AppendNumber(std::string* text, T value, int base = 10) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value, base).ptr;
  text->append(digits, end);
}

void AppendChecksum(std::string* text, const ContentSum& sum) {
  AppendNumber(text, sum.length);
  text->push_back(':');
  std::string hex;
  AppendNumber(&hex, sum.checksum, 16);
  text->append(16 - hex.size(), '0');
  text->append(hex);
}

std::string RecordText(const CopyRecord& record) {
  std::string text(kRecordLead);
  text.append(" inode=");
  AppendNumber(&text, record.file.inode);
  text.append(" birth=");
  if (record.file.birth) {
    AppendNumber(&text, record.file.birth->seconds);
    text.push_back('.');
    AppendNumber(&text, record.file.birth->nanoseconds);
  } else {
    text.push_back('-');
  }
  text.append(" generation=");
  if (record.file.generation) {
    AppendNumber(&text, *record.file.generation);
  } else {
    text.push_back('-');
  }
  text.append(" sequence=");
  AppendNumber(&text, record.sequence);
  text.append(" old=");
  AppendChecksum(&text, record.old);
  text.append(" new=");
  AppendChecksum(&text, record.next);
  return text;
}

// Reads the record's text field by field; every step fails on anything
// but what RecordText writes.
class RecordScanner {
 public:
  explicit RecordScanner(std::string_view text) : rest_(text) {}
  bool Word(std::string_view word) {
    if (!rest_.starts_with(word)) return false;
    rest_.remove_prefix(word.size());
    return true;
  }
  template <typename T>
  bool Number(T* value, int base = 10) {
    const auto [end, error] = std::from_chars(rest_.data(), rest_.data() + rest_.size(), *value, base);
    if (error != std::errc() || end == rest_.data()) return false;
    rest_.remove_prefix(static_cast<std::size_t>(end - rest_.data()));
    return true;
  }
  bool Checksum(ContentSum* sum) {
    const std::size_t before = rest_.size();
    if (!Number(&sum->length) || !Word(":") || !Number(&sum->checksum, 16)) return false;
    return before - rest_.size() == Digits(sum->length) + 1 + 16;
  }
  bool Ended() const { return rest_.empty(); }

 private:
  static std::size_t Digits(std::uint64_t value) {
    std::size_t n = 1;
    while (value >= 10) {
      value /= 10;
      ++n;
    }
    return n;
  }
  std::string_view rest_;
};

bool ParseRecord(std::string_view text, CopyRecord* out) {
  CopyRecord record;
  RecordScanner scan(text);
  if (!scan.Word(kRecordLead) || !scan.Word(" inode=") || !scan.Number(&record.file.inode) || !scan.Word(" birth=")) {
    return false;
  }
  if (!scan.Word("-")) {
    FileIdentity::Birth birth{};
    if (!scan.Number(&birth.seconds) || !scan.Word(".") || !scan.Number(&birth.nanoseconds)) return false;
    record.file.birth = birth;
  }
  if (!scan.Word(" generation=")) return false;
  if (!scan.Word("-")) {
    std::uint32_t generation = 0;
    if (!scan.Number(&generation)) return false;
    record.file.generation = generation;
  }
  if (!scan.Word(" sequence=") || !scan.Number(&record.sequence) || !scan.Word(" old=") ||
      !scan.Checksum(&record.old) || !scan.Word(" new=") || !scan.Checksum(&record.next) || !scan.Ended()) {
    return false;
  }
  *out = record;
  return true;
}

}  // namespace

// ---------------------------------------------------------------- checksums

ContentChecksum::ContentChecksum()
    : lanes_{kPrime1 + kPrime2, kPrime2, 0, 0 - kPrime1}, stripe_{}, pending_(0), length_(0) {}

void ContentChecksum::Add(const unsigned char* bytes, std::size_t size) {
  length_ += size;
  while (size > 0) {
    const std::size_t take = std::min(size, kStripe - pending_);
    std::copy(bytes, bytes + take, stripe_ + pending_);
    pending_ += take;
    bytes += take;
    size -= take;
    if (pending_ == kStripe) {
      for (std::size_t lane = 0; lane < 4; ++lane) {
        lanes_[lane] = Round(lanes_[lane], LittleEndian64(stripe_ + 8 * lane));
      }
      pending_ = 0;
    }
  }
}

ContentSum ContentChecksum::Sum() const {
  std::uint64_t hash = kPrime5;
  if (length_ >= kStripe) {
    hash = RotateLeft(lanes_[0], 1) + RotateLeft(lanes_[1], 7) + RotateLeft(lanes_[2], 12) + RotateLeft(lanes_[3], 18);
    for (const std::uint64_t lane : lanes_) hash = MergeRound(hash, lane);
  }
  hash += length_;
  std::size_t at = 0;
  for (; at + 8 <= pending_; at += 8) {
    hash = RotateLeft(hash ^ Round(0, LittleEndian64(stripe_ + at)), 27) * kPrime1 + kPrime4;
  }
  if (at + 4 <= pending_) {
    hash = RotateLeft(hash ^ (LittleEndian32(stripe_ + at) * kPrime1), 23) * kPrime2 + kPrime3;
    at += 4;
  }
  for (; at < pending_; ++at) hash = RotateLeft(hash ^ (stripe_[at] * kPrime5), 11) * kPrime1;
  hash ^= hash >> 33;
  hash *= kPrime2;
  hash ^= hash >> 29;
  hash *= kPrime3;
  hash ^= hash >> 32;
  return ContentSum{length_, hash};
}

int SumContent(int fd, ContentSum* out) {
  std::vector<unsigned char> block(kSumBlock);
  ContentChecksum checksum;
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(fd, block.data(), block.size(), at);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) break;
    checksum.Add(block.data(), static_cast<std::size_t>(n));
    at += n;
  }
  *out = checksum.Sum();
  return 0;
}

// ---------------------------------------------------------------- identities

int IdentityOf(int fd, FileIdentity* out) {
  struct statx st {};
  if (::statx(fd, "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &st) != 0) return errno;
  FileIdentity identity;
  identity.inode = st.stx_ino;
  if ((st.stx_mask & STATX_BTIME) != 0 && GivesBirthTime()) {
    identity.birth = FileIdentity::Birth{st.stx_btime.tv_sec, st.stx_btime.tv_nsec};
  }
  // The kernel writes the generation number as an int, whatever the
  // request's size says. A file system that keeps none refuses the request;
  // one that answers 0 may keep none, and 0 tells no file from another.
  int generation = 0;
  if (GivesGeneration() && ::ioctl(fd, FS_IOC_GETVERSION, &generation) == 0 && generation != 0) {
    identity.generation = static_cast<std::uint32_t>(generation);
  }
  *out = identity;
  return 0;
}

bool ProvesSameFile(const FileIdentity& recorded, const FileIdentity& file) {
  if (recorded.inode != file.inode) return false;
  bool compared = false;
  if (recorded.birth && file.birth) {
    if (recorded.birth->seconds != file.birth->seconds || recorded.birth->nanoseconds != file.birth->nanoseconds) {
      return false;
    }
    compared = true;
  }
  if (recorded.generation && file.generation) {
    if (*recorded.generation != *file.generation) return false;
    compared = true;
  }
  return compared;
}

void LimitFileIdentity(FileIdentityParts parts) { gIdentityParts = parts; }

// ---------------------------------------------------------------- records

int WriteCopyRecord(int fd, const CopyRecord& record) {
  const std::string text = RecordText(record);
  return ::fsetxattr(fd, kRecordName, text.data(), text.size(), 0) == 0 ? 0 : errno;
}

bool ReadCopyRecord(int fd, CopyRecord* out) {
  char text[kMostRecordBytes];
  const ssize_t size = ::fgetxattr(fd, kRecordName, text, sizeof text);
  return size > 0 && ParseRecord(std::string_view(text, static_cast<std::size_t>(size)), out);
}

int RemoveCopyRecord(int fd) {
  if (::fremovexattr(fd, kRecordName) == 0) return 0;
  // A copy without a record, or on a file system that keeps none, has
  // nothing to remove.
  return errno == ENODATA || errno == ENOTSUP ? 0 : errno;
}

}  // namespace plat
