// Window drawing: every window's client area has a backing image that the
// programs draw into through device contexts; top-level windows are composed
// from them with the non-client parts (borders, captions and their boxes,
// menu bars, scroll bars) and popup menus, in a plain classic style at
// 96 dpi, and presented through the display back-end.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/core.h"
#include "platform/gfx/gfx.h"
#include "platform/res/res.h"

namespace plat {

// Installs the drawing hooks of the window system (idempotent).
void InstallWindowDrawing();
// The backing image of a window's client area (null before it was drawn).
const Image* GetBackingImage(WinId win);
// Composes and presents a top-level window now.
void PresentTopLevel(WinId topLevel);

// A class icon painted at size x size ARGB pixels (row by row; alpha 0 is
// transparent). False without an image or for sizes outside 1..256.
bool RenderIcon(const res::IconTemplate* icon, int size, std::vector<std::uint32_t>* pixels);

// Colours of the classic style.
inline constexpr Color kFaceColor = 0xC0C0C0;
inline constexpr Color kShadowColor = 0x808080;
inline constexpr Color kDarkShadowColor = 0x000000;
inline constexpr Color kHighlightColor = 0xFFFFFF;
inline constexpr Color kActiveCaptionColor = 0x000080;
inline constexpr Color kInactiveCaptionColor = 0x808080;
inline constexpr Color kWorkspaceColor = 0xABABAB;

}  // namespace plat
