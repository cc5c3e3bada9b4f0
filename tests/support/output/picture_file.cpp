/*
 * Frames a test's drawing as a complete picture file: an empty file is created and reopened, the
 * chosen format's header is written, the callback draws through the device, and the trailer ends
 * it.
 */
#include "tests/support/output/picture_file.h"

#include "common/output/postscript.h"

std::int32_t WritePictureFile(const std::string& path, PictureFormat format, std::int32_t width,
                              std::int32_t height, OutputDeviceCore* device,
                              const std::function<std::int32_t()>& draw) {
  if (CreateEmptyFile(path.c_str(), "", "") != 0) return -1;
  FileHandle file = kNoFileHandle;
  if (OpenExistingFile(path.c_str(), &file, 0) != 0) return -1;
  const bool eps = format == PictureFormat::Eps;
  if (eps) {
    std::int32_t box[4];
    GetEpsPictureBoundingBox(width, height, box);
    if (WriteEpsHeader(&file, box) != 0 || WriteEpsRightShowProc(&file) != 0) return -1;
  } else {
    const std::int32_t picture[4] = {0, 0, width, height};
    if (WriteIllustratorHeader(file, picture, picture) != 0) return -1;
  }
  device->postScriptFile = file;
  const std::int32_t drawn = draw();
  // The trailer gets the device's handle, not the local one, so it works on whatever the drawing
  // left there. It runs even after a failed drawing, because it also closes the file.
  const int trailer = eps ? WriteEpsTrailer(&device->postScriptFile) : WriteIllustratorTrailer(&device->postScriptFile);
  return drawn != 0 ? drawn : trailer;
}
