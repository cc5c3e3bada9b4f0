// Stand-ins for framework records that the analysis document reaches through
// but that the window system does not provide yet. The layouts are those the
// window system will use, so the document code does not change when the real
// declarations replace these.
#pragma once

#include <cstdint>

struct WindowTypeTable;

// One frame window, child window or modeless dialog. Every handler of the
// analysis program reaches its document through ownerData.
struct WindowRecord {
  std::uint32_t hwnd;
  void* ownerData;
  std::int32_t mouseCaptured;
  std::int32_t scrolling;
  std::int32_t minTrackWidth;
  std::int32_t minTrackHeight;
  WindowTypeTable* typeTable;
};

// A colour with 16-bit components held in 32-bit words.
struct RgbColor {
  std::uint32_t red;
  std::uint32_t green;
  std::uint32_t blue;
};
