/*
 * Records drawing into a metafile held in memory and hands it to a placeable metafile or to the
 * clipboard. BeginPicture creates the record and gives the drawing record a metafile context, the
 * caller draws, and EndPicture turns the recording into bytes. The picture then ends in
 * DisposePicture, which saves it if it has a file name, or in PutClipboardPicture; a successful
 * put frees the record, so only one of the two may follow.
 */
#include "framework/picture.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "framework/base/files.h"
#include "platform/clipboard/clipboard.h"
#include "platform/dialogs/dialogs.h"
#include "platform/sys/sys.h"
#include "platform/wmf/wmf.h"

// The record is raw memory for which no constructor runs, so the vector sits in an object of its
// own, made with new and reached by pointer.
struct MetafileBits {
  std::vector<std::uint8_t> bytes;
};

namespace {

// A message box over the owner's window, with the caption the system gives
// boxes that name none and the exclamation icon.
void ShowMessageOverOwner(WindowRecord* owner, const char* text) {
  plat::ShowMessageBoxWindow(owner ? owner->hwnd : plat::kNoWindow, text, "Error", 0, plat::kIconExclamation,
                             1);
}

// Never null, because SetPictureMessageHook puts the default back when given null; ShowOutOfMemory
// calls it without a test.
PictureMessageHook gMessageHook = ShowMessageOverOwner;

void ShowOutOfMemory(WindowRecord* owner) { gMessageHook(owner, "Out of memory."); }

// Stores the low 16 bits, low byte first. A coordinate of -5 becomes FB FF and GetLe16s reads it
// back as -5, so coordinates must lie within -32768 to 32767.
void PutLe16(std::uint8_t* at, std::uint32_t v) {
  at[0] = static_cast<std::uint8_t>(v & 0xFF);
  at[1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

std::int32_t GetLe16s(const std::uint8_t* at) {
  return static_cast<std::int16_t>(at[0] | (at[1] << 8));
}

// Clearing the pointer makes a second call harmless.
void DeleteMetafile(PictureRecord* picture) {
  delete picture->metafileHandle;
  picture->metafileHandle = nullptr;
}

}  // namespace

void SetPictureMessageHook(PictureMessageHook hook) { gMessageHook = hook ? hook : ShowMessageOverOwner; }

// XORs the ten 16-bit words in bytes 0 to 19; the result itself belongs at byte 20.
std::uint16_t ComputePlaceableChecksum(const std::uint8_t* header) {
  std::uint16_t sum = 0;
  for (int i = 0; i < 10; ++i)
    sum ^= static_cast<std::uint16_t>(header[2 * i] | (header[2 * i + 1] << 8));
  return sum;
}

PictureRecord* BeginPicture(WindowRecord*, DrawingRecord* drawing, const char* fileName, int left,
                            int top, int right, int bottom, int unitsPerInch) {
  // The metafile pointer, the enhanced flag and, without a name, the file name are not set below,
  // so they rest on this memory arriving zeroed.
  auto* picture = static_cast<PictureRecord*>(AllocLocalMemory(sizeof(PictureRecord)));
  if (!picture) return nullptr;
  std::uint8_t* h = picture->placeableHeader;
  // The corners are stored even for a picture without a file, because PutClipboardPicture computes
  // its extents from them.
  PutLe16(h + 6, static_cast<std::uint32_t>(left));
  PutLe16(h + 8, static_cast<std::uint32_t>(top));
  PutLe16(h + 10, static_cast<std::uint32_t>(right));
  PutLe16(h + 12, static_cast<std::uint32_t>(bottom));
  if (fileName && fileName[0]) {
    // A name too long for the field is cut to fit, leaving room for the terminator.
    std::size_t n = strnlen(fileName, sizeof(picture->fileName) - 1);
    std::memcpy(picture->fileName, fileName, n);
    picture->fileName[n] = '\0';
    PutLe16(h, plat::kPlaceableKey & 0xFFFF);
    PutLe16(h + 2, plat::kPlaceableKey >> 16);
    PutLe16(h + 4, 0);
    PutLe16(h + 14, static_cast<std::uint32_t>(unitsPerInch));
    PutLe16(h + 16, 0);
    PutLe16(h + 18, 0);
    // Must come last, since the sum covers the header fields written above.
    PutLe16(h + 20, ComputePlaceableChecksum(h));
  }
  plat::Dc* dc = plat::CreateMetafileDc(96.0);
  if (!dc) {
    FreeLocalMemory(picture);
    return nullptr;
  }
  // The window of the recording is the picture's frame, so that every
  // reader maps the bounding box onto the picture the same way.
  plat::SetMetafileWindow(dc, plat::DeviceRect{left, top, right, bottom});
  drawing->dc = dc;
  drawing->font = nullptr;
  drawing->pen = nullptr;
  drawing->brush = nullptr;
  return picture;
}

int EndPicture(DrawingRecord* drawing, PictureRecord* picture) {
  if (!drawing->dc || !picture) return 0;
  std::vector<std::uint8_t> bytes = plat::CloseMetafileDc(static_cast<plat::Dc*>(drawing->dc));
  drawing->dc = nullptr;
  if (bytes.empty()) return 0;
  // An earlier recording is dropped only once new bytes exist, so an empty result leaves it in
  // place.
  DeleteMetafile(picture);
  picture->metafileHandle = new MetafileBits{std::move(bytes)};
  return 1;
}

// The pointer belongs to the picture and is valid only until its metafile is replaced or freed.
const std::uint8_t* GetPictureBytes(const PictureRecord* picture, std::size_t* size) {
  if (!picture || !picture->metafileHandle) {
    *size = 0;
    return nullptr;
  }
  *size = picture->metafileHandle->bytes.size();
  return picture->metafileHandle->bytes.data();
}

// Turns the error code around: 1 means success here, while SavePlaceableMetafile gives 0 for it.
int WritePlaceableMetafile(WindowRecord* owner, PictureRecord* picture) {
  return SavePlaceableMetafile(owner, picture) == 0 ? 1 : 0;
}

int SavePlaceableMetafile(WindowRecord* owner, PictureRecord* picture) {
  // Having no file name counts as success, as there is nothing to save.
  if (!picture || picture->fileName[0] == '\0') return 0;
  if (!picture->metafileHandle) return EINVAL;
  const auto& data = picture->metafileHandle->bytes;
  // The 22 header bytes go in front of the recording, so 1000 bytes of data make a file of 1022.
  std::size_t total = 22 + data.size();
  auto* buffer = static_cast<std::uint8_t*>(AllocLocalMemory(total));
  if (!buffer) {
    ShowOutOfMemory(owner);
    return ENOMEM;
  }
  std::memcpy(buffer, picture->placeableHeader, 22);
  std::memcpy(buffer + 22, data.data(), data.size());
  // Saved whole by the platform's rule of saves, so a failed export never
  // leaves a cut file or destroys an earlier one.
  const int error = plat::SaveWholeFile(picture->fileName, buffer, total);
  FreeLocalMemory(buffer);
  return error;
}

// The record is freed even when saving fails, so the return value is the only sign of it and the
// export can't be tried again from this picture.
int DisposePicture(WindowRecord* owner, PictureRecord* picture) {
  if (!picture) return 0;
  int ok = 1;
  if (picture->enhanced == 0 && picture->fileName[0] != '\0')
    ok = WritePlaceableMetafile(owner, picture);
  DeleteMetafile(picture);
  FreeLocalMemory(picture);
  return ok;
}

int OpenClipboardForWindow(WindowRecord* record) {
  return record && plat::OpenClipboard(static_cast<std::uintptr_t>(record->hwnd)) ? 1 : 0;
}

int ClearClipboard() { return plat::EmptyClipboard() ? 1 : 0; }

// Belongs between OpenClipboardForWindow and ReleaseClipboard. On 1 the picture has been freed; on
// 0 it still belongs to the caller.
int PutClipboardPicture(PictureRecord* picture) {
  if (!picture || !picture->metafileHandle) return 0;
  const std::uint8_t* h = picture->placeableHeader;
  plat::ClipboardPicture clip;
  clip.mappingMode = 1;
  // The extents are right minus left and bottom minus top: 10 to 210 gives 200.
  clip.xExt = GetLe16s(h + 10) - GetLe16s(h + 6);
  clip.yExt = GetLe16s(h + 12) - GetLe16s(h + 8);
  // The bytes are copied, so the picture is still whole if the clipboard refuses it.
  clip.metafile = picture->metafileHandle->bytes;
  if (!plat::SetClipboardPicture(std::move(clip))) return 0;
  DeleteMetafile(picture);
  FreeLocalMemory(picture);
  return 1;
}

int ReleaseClipboard() { return plat::CloseClipboard() ? 1 : 0; }
