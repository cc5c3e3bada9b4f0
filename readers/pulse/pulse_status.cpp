// Texts of the Pulse reader's status codes, and its memory.

#include <iterator>

#include "platform/sys/sys.h"
#include "readers/common/reader_common.h"
#include "readers/pulse/pulse_internal.h"
#include "readers/pulse/pulse_reader.h"

namespace {

// Indexed by status code; the front end shows them in 64-character buffers,
// so every text stays below that length.
constexpr const char16_t* kPulseStatusTexts[] = {
    u"Pulse: No error.",
    nullptr,  // the system's text for the saved error
    u"Pulse: Out of memory.",
    u"Pulse: String parameter expected.",
    u"Pulse: Tree file (pul) not found.",
    u"Pulse: Stimulus file (pgf) not found.",
    u"Pulse: Data file (dat) not found.",
    u"Pulse: The file is corrupted.",
    u"Pulse: A file is already open.",
    u"Pulse: A file is not open.",
    u"Pulse: The file is not an Pulse data file.",
    u"Pulse: The Pulse file format version is not supported.",
    u"Pulse: The file set contains no data.",
    u"Pulse: No group is selected.",
    u"Pulse: No series is selected.",
    u"Pulse: No sweep is selected.",
    u"Pulse: Invalid group number.",
    u"Pulse: Invalid series number.",
    u"Pulse: Invalid sweep number.",
    u"Pulse: Invalid segment number.",
    u"Pulse: Invalid channel number.",
    u"Pulse: Invalid sweep section.",
    u"Pulse: Invalid file comment index.",
    u"Pulse: Invalid online result number.",
    u"Pulse: Invalid solution index.",
    u"Pulse: Invalid chemical index.",
    u"Pulse: Invalid trigger index.",
    u"Pulse: The solution was not found.",
    u"Pulse: The sweep contains no leak subtraction data.",
    u"Pulse: The channel has been deleted.",
    u"Pulse: Invalid stimulus index.",
    u"Pulse: The file is a PatchMaster file, not a Pulse file set.",
    u"Pulse: The file name is too long.",
};

// Copied for a code that has no entry in the table above; the 0 returned with it tells the caller
// that the code was not known.
constexpr const char16_t* kPulseUnknownStatusText = u"Pulse: Unknown status.";

}  // namespace

// Asks TakeReaderAllocation first and gives null when it refuses, without reaching the allocator,
// so callers have to check for null even while memory is plentiful.
void* AllocPulseBlock(std::size_t size) {
  if (!TakeReaderAllocation()) return nullptr;
  return plat::AllocZeroed(size);
}

// The counterpart of AllocPulseBlock: blocks go back to the same platform allocator they came
// from.
void FreePulseBlock(void* block) { plat::FreeBlock(block); }

int GetPulseStatusText(const PulseFileSet* set, PulseStatus status, char16_t* buffer,
                       std::int32_t length) {
  // Checked before anything is written, since even an empty text needs one character for its NUL.
  if (buffer == nullptr || length < 1) return 0;
  // Has to come before the table lookup: entry 1 is null, and the copy below would be handed that
  // null pointer. Without a set the saved error is taken as 0.
  if (status == kPulseSystemError) {
    return FormatSystemErrorText(set != nullptr ? set->lastOsError : 0, buffer, length);
  }
  // The table's position is the code, with 33 entries for codes 0 to 32, so 33 or -1 ends here. A
  // new status needs its text at the matching position; one added only to the enum is reported as
  // unknown.
  if (status < 0 || status >= PulseStatus(std::size(kPulseStatusTexts))) {
    CopyBoundedWideText(buffer, kPulseUnknownStatusText, length);
    return 0;
  }
  CopyBoundedWideText(buffer, kPulseStatusTexts[status], length);
  return 1;
}
