// The kinetic model file, read into a fresh document as File > Open Model
// does. The input is the file's text.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis/kinetic_model.h"
#include "tests/fuzz/fuzz_document.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The text in a block of its own size, so that a read past its end shows.
  const std::vector<char> text(data, data + size);
  fuzz::FuzzDocument doc;
  const char* cursor = text.data();
  ReadKineticModelFile(doc.frame, &cursor, text.data() + text.size());
  return 0;
}
