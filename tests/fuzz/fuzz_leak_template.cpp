// The leak-template import (File > Load Leak) into a document with one data
// file open. The input is the file's text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "analysis/leak_template.h"
#include "framework/base/files.h"
#include "tests/fuzz/fuzz_document.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > INT32_MAX) return 0;
  fuzz::FuzzDocument doc;
  doc.OpenDataFile("data.abf");
  // The import takes over a global-heap block of the text's own size.
  TextBlock text(static_cast<char*>(AllocGlobalMemory(size > 0 ? size : 1)), TextBlockRelease{TextHeap::Global});
  if (text == nullptr) return 0;
  if (size > 0) std::memcpy(text.get(), data, size);
  ReadLeakTemplateFile(doc.frame, std::move(text), static_cast<std::int32_t>(size));
  return 0;
}
