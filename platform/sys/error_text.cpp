// Error texts: the system's text for an errno value, and this layer's own
// for the codes it adds.
#include <cstring>
#include <string>

#include "platform/sys/sys.h"

namespace plat {

bool GetErrorText(int code, std::string* out) {
  out->clear();
  if (code == kErrorNotRegularFile) {
    *out = "Not a regular file (a device, a FIFO or a socket)";
    return true;
  }
  char buf[256];
  // GNU strerror_r returns a pointer; unknown codes give "Unknown error N".
  const char* s = ::strerror_r(code, buf, sizeof buf);
  if (s == nullptr || code <= 0 || std::strncmp(s, "Unknown error", 13) == 0) return false;
  *out = s;
  return true;
}

}  // namespace plat
