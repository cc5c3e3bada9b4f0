// Metafile pictures (recorded through a DrawingRecord, written as placeable
// metafiles) and the clipboard.
#pragma once

#include <cstdint>

#include "framework/drawing.h"

// A closed metafile: its bytes, owned by whoever holds the handle.
struct MetafileBits;
using MetafileHandle = MetafileBits*;

struct PictureRecord {
  MetafileHandle metafileHandle;  // set by EndPicture
  std::intptr_t enhanced;         // 0: a metafile picture (the only kind made here)
  std::uint8_t placeableHeader[22];
  char fileName[260];
};

PictureRecord* BeginPicture(WindowRecord* owner, DrawingRecord* drawing, const char* fileName,
                            int left, int top, int right, int bottom, int unitsPerInch);
std::uint16_t ComputePlaceableChecksum(const std::uint8_t* header);
int EndPicture(DrawingRecord* drawing, PictureRecord* picture);
int DisposePicture(WindowRecord* owner, PictureRecord* picture);
int WritePlaceableMetafile(WindowRecord* owner, PictureRecord* picture);
// WritePlaceableMetafile with the system's reason: 0 (also when there is no
// file name), or the error that kept the file from being written (ENOMEM
// after "Out of memory.", EINVAL for a picture without bytes).
int SavePlaceableMetafile(WindowRecord* owner, PictureRecord* picture);

// The recorded bytes of a closed picture (null and 0 when it has none).
const std::uint8_t* GetPictureBytes(const PictureRecord* picture, std::size_t* size);

int OpenClipboardForWindow(WindowRecord* record);
int ClearClipboard();
// On success the clipboard owns the metafile and the picture record is
// freed with it: the caller must not use or dispose of it afterwards.
int PutClipboardPicture(PictureRecord* picture);
int ReleaseClipboard();

// How "Out of memory." reaches the user: a message box over the owner's
// window by default; null brings the message box back.
using PictureMessageHook = void (*)(WindowRecord* owner, const char* text);
void SetPictureMessageHook(PictureMessageHook hook);
