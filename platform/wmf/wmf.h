// Standard Windows metafiles: our own writer (only the records our drawing
// uses), the 22-byte placeable header, and a small player that renders a
// metafile into an image (for tests and for the clipboard's PNG form).
//
// Every multi-byte field is little-endian and written or read byte by byte.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/gfx/gfx.h"

namespace plat {

// Record function numbers.
enum WmfFunction : std::uint16_t {
  kMetaEof = 0x0000,
  kMetaSaveDc = 0x001E,
  kMetaSetBkMode = 0x0102,
  kMetaSetMapMode = 0x0103,
  kMetaSetRop2 = 0x0104,
  kMetaRestoreDc = 0x0127,
  kMetaSelectObject = 0x012D,
  kMetaSetTextAlign = 0x012E,
  kMetaDeleteObject = 0x01F0,
  kMetaSetBkColor = 0x0201,
  kMetaSetTextColor = 0x0209,
  kMetaSetWindowOrg = 0x020B,
  kMetaSetWindowExt = 0x020C,
  kMetaCreatePenIndirect = 0x02FA,
  kMetaCreateFontIndirect = 0x02FB,
  kMetaCreateBrushIndirect = 0x02FC,
  kMetaLineTo = 0x0213,
  kMetaMoveTo = 0x0214,
  kMetaIntersectClipRect = 0x0416,
  kMetaRectangle = 0x041B,
  kMetaTextOut = 0x0521,
  kMetaStretchDib = 0x0F43,
};

// Builds a metafile record by record and keeps the object table, the
// record count and the largest record for the header.
class WmfWriter {
 public:
  // A record with 16-bit parameters.
  void record(std::uint16_t function, std::initializer_list<std::int32_t> words);
  // A record with raw parameter bytes (padded to a whole word).
  void recordBytes(std::uint16_t function, std::span<const std::uint8_t> bytes);
  // Object records take the lowest free slot of the object table.
  int createPen(int style, int width, Color color);
  int createBrush(bool hollow, Color color);
  int createFont(const FontSpec& spec);
  void selectObject(int slot) { record(kMetaSelectObject, {slot}); }
  void deleteObject(int slot);
  // The complete metafile: 18-byte header, the records, the end record.
  std::vector<std::uint8_t> finish();

 private:
  int allocSlot();
  std::vector<std::uint8_t> body_;
  std::vector<bool> slots_;
  std::uint32_t maxRecordWords_ = 3;
};

// The placeable header for a bounding box in metafile units.
std::array<std::uint8_t, 22> MakePlaceableHeader(std::int16_t left, std::int16_t top,
                                                  std::int16_t right, std::int16_t bottom,
                                                  std::uint16_t unitsPerInch);
// XOR of the first ten 16-bit words of a placeable header.
std::uint16_t PlaceableChecksum(std::span<const std::uint8_t, 22> header);
inline constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7u;

// A context that records into a metafile. Text cannot be measured on it
// (widths are 0); its resolution is that of the reference screen.
Dc* CreateMetafileDc(double referenceDpi = 96.0);
// Records the window origin and extent of the picture, so that players map
// the logical rectangle onto the picture's frame (placeable pictures).
void SetMetafileWindow(Dc* dc, const DeviceRect& logical);
// Ends the recording: the metafile's bytes, and the context is deleted.
// Empty when dc is not a metafile context.
std::vector<std::uint8_t> CloseMetafileDc(Dc* dc);

// Result codes of the player.
enum class WmfStatus { Ok = 0, Truncated, BadHeader, BadRecord, BadObject };

struct WmfBounds {
  bool placeable = false;
  std::int16_t left = 0, top = 0, right = 0, bottom = 0;
  std::uint16_t unitsPerInch = 0;
};

// Reads the placeable header (when there is one) and checks the standard
// header and the record chain against the size of the data.
WmfStatus InspectMetafile(std::span<const std::uint8_t> data, WmfBounds* bounds);

// The tallest font and widest pen the player draws, in pixels; a smaller
// image lowers both to its own height (fonts) and larger side (pens).
inline constexpr int kMaxPlayedExtent = 4096;

// Plays the metafile (placeable or not) onto the image, mapping the logical
// rectangle `from` (the placeable bounds, or the window extent records, when
// `from` is empty) onto the whole image. Every primitive drawn is appended
// to *log when it is given.
WmfStatus PlayMetafile(std::span<const std::uint8_t> data, Image* target, DeviceRect from = {},
                       std::vector<DrawOp>* log = nullptr);

}  // namespace plat
