// The clipboard's checks of a picture and its two renderings (the placeable
// metafile and the PNG). The input is the picture: its width and height
// (two 16-bit little-endian numbers, taken modulo 512 so that one run stays
// small), then the metafile.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/clipboard/clipboard.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  plat::ClipboardPicture picture;
  picture.xExt = static_cast<std::int16_t>(data[0] | data[1] << 8) % 512;
  picture.yExt = static_cast<std::int16_t>(data[2] | data[3] << 8) % 512;
  picture.metafile.assign(data + 4, data + size);
  plat::ResetClipboard();
  if (plat::OpenClipboard(1) && plat::EmptyClipboard()) {
    plat::SetClipboardPicture(std::move(picture));
    plat::CloseClipboard();
  }
  plat::ClipboardPlaceableMetafile();
  plat::ClipboardPng();
  plat::ResetClipboard();
  return 0;
}
