// The clipboard of the process: an open/empty/put/close protocol over one
// metafile picture. On X11 the back-end owns the CLIPBOARD selection while
// the store holds a picture and serves it from here (the metafile and a PNG
// rendering of it); without a display the store is only process-local.
#pragma once

#include <cstdint>
#include <vector>

namespace plat {

struct ClipboardPicture {
  int mappingMode = 1;  // 1: device units
  int xExt = 0;         // extents of the picture
  int yExt = 0;
  std::vector<std::uint8_t> metafile;  // a standard metafile, no placeable header
};

// Opens the clipboard for the owner (any non-zero window id); false when it
// is open already or opening was made to fail.
bool OpenClipboard(std::uintptr_t owner);
// Empties the clipboard and makes the opener its owner; needs it open.
bool EmptyClipboard();
// Puts the picture (needs the clipboard open and emptied by this opener).
bool SetClipboardPicture(ClipboardPicture picture);
bool CloseClipboard();
bool ClipboardIsOpen();

// What is on the clipboard; false when it holds no picture.
bool GetClipboardPicture(ClipboardPicture* out);
std::uintptr_t GetClipboardOwner();
// Increases with every change of the contents.
std::uint64_t GetClipboardSequence();

// The picture as a placeable metafile at 96 units per inch, and as a PNG
// (at most 4096 pixels on a side, on white); empty without a picture.
std::vector<std::uint8_t> ClipboardPlaceableMetafile();
std::vector<std::uint8_t> ClipboardPng();

// The X11 back-end learns of new contents here (to claim the selection).
using ClipboardChangedHook = void (*)(void* context);
void SetClipboardChangedHook(ClipboardChangedHook hook, void* context);
// Another program took the selection: the local contents are dropped.
void DropClipboardContents();

// Tests: make the next calls of each step fail (until reset).
struct ClipboardFailures {
  bool open = false, empty = false, put = false, close = false;
};
void SetClipboardFailures(const ClipboardFailures& failures);
// Tests: empties the store and closes it.
void ResetClipboard();

}  // namespace plat
