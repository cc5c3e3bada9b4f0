// Error texts: the system's text for an errno value, and this layer's own
// for the codes it adds.
#include <cstring>
#include <iterator>
#include <string>

#include "platform/sys/sys.h"

namespace plat {

namespace {

struct OwnErrorText {
  int code;
  const char* text;
};

constexpr OwnErrorText kOwnErrorTexts[] = {
    {kErrorNotRegularFile, "Not a regular file (a device, a FIFO or a socket)"},
    {kErrorFileChanged, "The file changed while it was read"},
    {kErrorFileTooLarge, "The file is too large to read"},
    {kErrorOldCopyUnreadable,
     "The file carries the mark of a save that was writing it in place and did not complete, and the copy of its "
     "content from before that save cannot be read"},
    {kErrorFolderNotWritable, "The folder cannot be written, and a save writes its new file there first"},
    {kErrorInterruptedSave,
     "The file carries the mark of a save that was writing it in place and did not complete, and it holds neither "
     "its content from before that save nor what that save was writing"},
    {kErrorFileBeingSaved, "Another program is saving the file; try again once it is done"},
};
static_assert(std::size(kOwnErrorTexts) == kErrorFileBeingSaved - kErrorNotRegularFile + 1,
              "every code of this layer's own has its text");

}  // namespace

bool GetErrorText(int code, std::string* out) {
  out->clear();
  for (const OwnErrorText& own : kOwnErrorTexts) {
    if (own.code == code) {
      *out = own.text;
      return true;
    }
  }
  char buf[256];
  // GNU strerror_r returns a pointer; unknown codes give "Unknown error N".
  const char* s = ::strerror_r(code, buf, sizeof buf);
  if (s == nullptr || code <= 0 || std::strncmp(s, "Unknown error", 13) == 0) return false;
  *out = s;
  return true;
}

}  // namespace plat
