// The bottom row of push buttons that every dialog of the fitting program has.
#pragma once

#include "platform/res/layout.h"

namespace pirnel_layout {

using plat::res::ControlKind;
using plat::res::ControlTemplate;
using plat::res::layout::kButtonHeight;
using plat::res::layout::kButtonWidth;
using plat::res::layout::kMargin;

constexpr std::int16_t Bottom(std::int16_t height) { return static_cast<std::int16_t>(height - kMargin - kButtonHeight); }
// A push button of the bottom row of a dialog of the given size; slot 0 is the rightmost.
constexpr ControlTemplate Button(std::int16_t width, std::int16_t height, int slot, std::int32_t id, const char* text,
                                 std::uint32_t flags) {
  return {ControlKind::PushButton, id, text,
          static_cast<std::int16_t>(width - kMargin - (slot + 1) * kButtonWidth - slot * 4), Bottom(height),
          kButtonWidth, kButtonHeight, flags | plat::res::kCtlTabStop, 0};
}

}  // namespace pirnel_layout
