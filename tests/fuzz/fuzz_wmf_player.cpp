// The metafile player: the placeable header, the record chain and every
// record it draws, played onto a small image. The input is the metafile.
#include <cstddef>
#include <cstdint>

#include "platform/wmf/wmf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> bytes(data, size);
  plat::WmfBounds bounds;
  plat::InspectMetafile(bytes, &bounds);
  plat::Image image;
  image.resize(64, 48);
  plat::PlayMetafile(bytes, &image);
  return 0;
}
