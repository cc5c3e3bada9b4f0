// A whole save through the replacement file, as the programs' writers make
// one: open, write every byte, commit; a failed write abandons the save.
#pragma once

#include <string>

#include "platform/sys/sys.h"

// 0, or the first error of the save.
inline int SaveWhole(const std::string& path, const std::string& text) {
  plat::ReplacementFile file;
  if (int error = plat::OpenReplacementFile(path.c_str(), &file)) return error;
  std::size_t n = text.size();
  if (int error = plat::WriteFile(file.handle, text.data(), &n)) {
    plat::AbandonReplacementFile(&file);
    return error;
  }
  return plat::CommitReplacementFile(&file);
}
