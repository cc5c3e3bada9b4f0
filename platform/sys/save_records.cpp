// What saves record on a file they write in place, in an extended attribute
// of the file itself, so that every name of the file in every folder and
// every open sees it: the file it was written on, the temporary names of
// saves' files beside the file's names, and, while a save writes the file,
// where the copy of its old content is, what the copy holds and what the
// save writes (each as a length and a checksum).
//
// The record is data the file carries: a copy of the file made with its
// attributes (cp -a, tar --xattrs, rsync -aX) takes it along, and anyone
// who may write the file may write it. So a record is read as this file's
// only where it was written on this very file (its inode number is the
// file's), and of it only the paths of this file's own companions (beside
// one of its names) are read, and no more of them than saves write. Of a
// record from elsewhere only what it says of the contents is read, which
// tells whether the file holds either; it names nothing a save or a reader
// may act on.
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <system_error>
#include <unistd.h>
#include <vector>
#include <xxhash.h>

#include "platform/sys/internal.h"

namespace plat {

namespace {

// Test state: what writing a record fails with instead of the system's
// answer; 0 for the system's.
int gRecordFailure = 0;

// The attribute in the user's namespace, which every user who may write
// the file may set, and which copying tools that keep attributes carry.
constexpr char kRecordName[] = "user.holmira.save";
// The record is a list of fields, each ended by a NUL, as a path may hold
// any other byte:
//   "holmira-save 2", "file=<inode number>" of the file it was written on,
//   then "hidden=<path>" for each temporary name, then, while a save writes
//   the file, "old=<length>:<checksum>", "new=<length>:<checksum>" and
//   "copy=<path>" (empty where the copy is not known),
// with the checksums in sixteen hexadecimal digits and every path absolute.
// A record of the first version names no file, so it is read as one from
// elsewhere; one of another version, or one that does not read whole, is
// none.
constexpr std::string_view kRecordLead = "holmira-save 2";
constexpr std::string_view kFirstRecordLead = "holmira-save 1";
constexpr std::string_view kFileField = "file=";
constexpr std::string_view kHiddenField = "hidden=";
constexpr std::string_view kOldField = "old=";
constexpr std::string_view kNewField = "new=";
constexpr std::string_view kCopyField = "copy=";
constexpr std::size_t kChecksumDigits = 16;
// What the system lets one attribute hold at most; a longer one is no record.
constexpr std::size_t kMostRecordBytes = 65536;
// The most hidden names a record lists: each save under way through another
// name of the file notes one or two, and every save that completes removes
// those of killed saves, so a few saves at once of one file never come near
// it. A record is read up to it, whatever it lists beyond, so that what a
// file carries asks for no more work than a record of saves would.
constexpr std::size_t kMostHiddenNames = 16;

// The content is read a block at a time for its checksum.
constexpr std::size_t kSumBlock = std::size_t{1} << 16;

// ---------------------------------------------------------------- the record as text

void AppendField(std::string* text, std::string_view field, std::string_view value) {
  text->append(field);
  text->append(value);
  text->push_back('\0');
}

std::string SumText(const ContentSum& sum) {
  char digits[24];
  std::string text(digits, std::to_chars(digits, digits + sizeof digits, sum.length).ptr);
  text.push_back(':');
  const std::string hex(digits, std::to_chars(digits, digits + sizeof digits, sum.checksum, 16).ptr);
  text.append(kChecksumDigits - hex.size(), '0');
  text.append(hex);
  return text;
}

std::string RecordText(const SaveRecord& record, std::uint64_t file) {
  std::string text;
  AppendField(&text, kRecordLead, "");
  char digits[24];
  AppendField(&text, kFileField, std::string_view(digits, std::to_chars(digits, digits + sizeof digits, file).ptr));
  for (const std::string& path : record.hidden) AppendField(&text, kHiddenField, path);
  if (record.writing) {
    AppendField(&text, kOldField, SumText(record.writing->old));
    AppendField(&text, kNewField, SumText(record.writing->next));
    AppendField(&text, kCopyField, record.writing->copy);
  }
  return text;
}

// The fields of a record's text one at a time; every step fails on
// anything but what RecordText writes.
class RecordScanner {
 public:
  explicit RecordScanner(std::string_view text) : rest_(text) {}
  bool Ended() const { return rest_.empty(); }
  bool NextIs(std::string_view field) const { return rest_.starts_with(field); }
  // The value of the next field, which must be `field`.
  bool Field(std::string_view field, std::string_view* value) {
    const std::size_t end = rest_.find('\0');
    if (!NextIs(field) || end == std::string_view::npos) return false;
    *value = rest_.substr(field.size(), end - field.size());
    rest_.remove_prefix(end + 1);
    return true;
  }
  // An absolute path, or, where `mayBeEmpty`, none.
  bool Path(std::string_view field, std::string* path, bool mayBeEmpty = false) {
    std::string_view value;
    if (!Field(field, &value) || !(value.starts_with('/') || (mayBeEmpty && value.empty()))) return false;
    path->assign(value);
    return true;
  }
  bool Number(std::string_view field, std::uint64_t* number) {
    std::string_view value;
    if (!Field(field, &value)) return false;
    const char* end = value.data() + value.size();
    const auto [last, error] = std::from_chars(value.data(), end, *number);
    return error == std::errc() && last == end && !value.empty();
  }
  bool Sum(std::string_view field, ContentSum* sum) {
    std::string_view value;
    if (!Field(field, &value)) return false;
    const char* end = value.data() + value.size();
    const auto [colon, lengthError] = std::from_chars(value.data(), end, sum->length);
    if (lengthError != std::errc() || colon == value.data() || colon == end || *colon != ':' ||
        end - (colon + 1) != static_cast<std::ptrdiff_t>(kChecksumDigits)) {
      return false;
    }
    const auto [last, sumError] = std::from_chars(colon + 1, end, sum->checksum, 16);
    return sumError == std::errc() && last == end;
  }

 private:
  std::string_view rest_;
};

// A record as its text has it, with the inode number of the file it was
// written on (none for a record of the first version).
struct WrittenRecord {
  SaveRecord record;
  std::optional<std::uint64_t> file;
};

bool ParseRecord(std::string_view text, WrittenRecord* out) {
  WrittenRecord written;
  RecordScanner scan(text);
  std::string_view lead;
  if (scan.NextIs(kFirstRecordLead)) {
    if (!scan.Field(kFirstRecordLead, &lead) || !lead.empty()) return false;
  } else {
    std::uint64_t file = 0;
    if (!scan.Field(kRecordLead, &lead) || !lead.empty() || !scan.Number(kFileField, &file)) return false;
    written.file = file;
  }
  SaveRecord& record = written.record;
  while (scan.NextIs(kHiddenField)) {
    std::string path;
    if (!scan.Path(kHiddenField, &path)) return false;
    if (HasRoomForHiddenName(record)) record.hidden.push_back(std::move(path));
  }
  if (!scan.Ended()) {
    SaveUnderWay writing;
    if (!scan.Sum(kOldField, &writing.old) || !scan.Sum(kNewField, &writing.next) ||
        !scan.Path(kCopyField, &writing.copy, true) || !scan.Ended()) {
      return false;
    }
    record.writing = std::move(writing);
  }
  *out = std::move(written);
  return true;
}

}  // namespace

// ---------------------------------------------------------------- checksums

// XXH64 with seed 0: 64 bits, so that two contents of the same length that
// a save compares have the same checksum only by a chance of 2^-64, and
// fast enough to sum a large table in a moment.
ContentChecksum::ContentChecksum() : state_(XXH64_createState()) {
  if (state_ != nullptr) XXH64_reset(state_.get(), 0);
}

void ContentChecksum::FreeState::operator()(XXH64_state_s* state) const { XXH64_freeState(state); }

void ContentChecksum::Add(const unsigned char* bytes, std::size_t size) {
  length_ += size;
  if (state_ != nullptr) XXH64_update(state_.get(), bytes, size);
}

bool ContentChecksum::Sum(ContentSum* out) const {
  if (state_ == nullptr) return false;
  *out = ContentSum{length_, XXH64_digest(state_.get())};
  return true;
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
  return checksum.Sum(out) ? 0 : ENOMEM;
}

// ---------------------------------------------------------------- records

bool HasRoomForHiddenName(const SaveRecord& record) { return record.hidden.size() < kMostHiddenNames; }

void FailSaveRecords(int error) { gRecordFailure = error; }

void ReadSaveRecord(int fd, SaveRecord* out) {
  *out = SaveRecord{};
  const ssize_t size = ::fgetxattr(fd, kRecordName, nullptr, 0);
  if (size <= 0 || static_cast<std::size_t>(size) > kMostRecordBytes) return;
  std::string text(static_cast<std::size_t>(size), '\0');
  const ssize_t got = ::fgetxattr(fd, kRecordName, text.data(), text.size());
  if (got <= 0) return;
  text.resize(static_cast<std::size_t>(got));
  WrittenRecord written;
  struct stat file;
  if (!ParseRecord(text, &written) || ::fstat(fd, &file) != 0) return;
  const bool own = written.file == static_cast<std::uint64_t>(file.st_ino);
  CompanionCheck companions(file);
  if (own) {
    for (std::string& path : written.record.hidden) {
      if (companions.Is(path, Companion::NewFile)) out->hidden.push_back(std::move(path));
    }
  }
  out->writing = std::move(written.record.writing);
  if (out->writing && !(own && companions.Is(out->writing->copy, Companion::OldCopy))) out->writing->copy.clear();
}

int WriteSaveRecord(int fd, const SaveRecord& record) {
  if (gRecordFailure != 0) return gRecordFailure;
  if (record.hidden.empty() && !record.writing) {
    // A file without a record, or on a file system that keeps none, has
    // nothing to remove.
    if (::fremovexattr(fd, kRecordName) != 0 && errno != ENODATA && errno != ENOTSUP) return errno;
  } else {
    struct stat file;
    if (::fstat(fd, &file) != 0) return errno;
    const std::string text = RecordText(record, static_cast<std::uint64_t>(file.st_ino));
    if (text.size() > kMostRecordBytes) return ENAMETOOLONG;
    if (::fsetxattr(fd, kRecordName, text.data(), text.size(), 0) != 0) {
      // A record longer than the file system keeps for one attribute is
      // one of paths too long for it.
      return errno == E2BIG || errno == ERANGE ? ENAMETOOLONG : errno;
    }
  }
  // The record must last before the file is touched.
  return ::fsync(fd) == 0 ? 0 : errno;
}

bool KeepsNoRecords(int err) { return err == ENOTSUP; }

}  // namespace plat
