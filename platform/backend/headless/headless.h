// A virtual screen (1280 x 1024 at 96 dpi) without a display. Input comes
// from the test harness; presented images are kept in a screen buffer so
// that tests can probe pixels.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/backend.h"

namespace plat::headless {

inline constexpr std::int32_t kScreenWidth = 1280;
inline constexpr std::int32_t kScreenHeight = 1024;

const Backend* GetHeadlessBackend();

// Called when the window system waits for input and none is queued.
// Returns true when it did something (queued input, advanced the clock, ran
// a step), false when nothing will ever come: loops waiting then end.
using IdleHook = std::function<bool()>;
void SetIdleHook(IdleHook hook);

struct SurfaceInfo {
  WinId win = kNoWindow;
  SurfaceKind kind = SurfaceKind::Frame;
  Rect rect;
  bool visible = false;
  std::string title;
};

// Pixel of the virtual screen as last presented (0 where nothing was shown).
std::uint32_t ScreenPixel(std::int32_t x, std::int32_t y);
void ResetHeadless();

}  // namespace plat::headless
