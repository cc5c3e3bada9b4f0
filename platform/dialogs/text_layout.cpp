#include "platform/dialogs/text_layout.h"

#include <algorithm>

#include "platform/core/core.h"
#include "platform/dialogs/paint.h"
#include "platform/gfx/gfx.h"

namespace plat {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Lines of one paragraph (no line ends inside) starting at offset base.
void WrapParagraph(std::string_view text, std::size_t begin, std::size_t end, std::int32_t maxWidth,
                   const TextMeasure& measure, std::vector<TextLine>* out) {
  auto width = [&](std::size_t a, std::size_t b) { return measure(text.substr(a, b - a)); };
  auto trimmedEnd = [&](std::size_t a, std::size_t b) {
    while (b > a && IsBlank(text[b - 1])) --b;
    return b;
  };
  std::size_t pos = begin;
  if (pos == end) {
    out->push_back({pos, 0, 0});
    return;
  }
  while (pos < end) {
    // Greedy: take whole words while the line stays within the width.
    std::size_t fit = pos;
    std::size_t i = pos;
    while (i < end) {
      std::size_t j = i;
      while (j < end && IsBlank(text[j])) ++j;
      while (j < end && !IsBlank(text[j])) ++j;
      const std::size_t e = trimmedEnd(pos, j);
      if (e > pos && width(pos, e) > maxWidth) break;
      fit = j;
      i = j;
    }
    std::size_t lineEnd = trimmedEnd(pos, fit);
    if (lineEnd == pos) {
      // The first word alone is too wide: cut it between characters, at
      // least one character per line so that the text always advances.
      std::size_t k = pos + 1;
      while (k < end && IsContinuationByte(text[k])) ++k;
      lineEnd = k;
      while (k < end && !IsBlank(text[k])) {
        std::size_t next = k + 1;
        while (next < end && IsContinuationByte(text[next])) ++next;
        if (width(pos, next) > maxWidth) break;
        lineEnd = k = next;
      }
      fit = lineEnd;
    }
    out->push_back({pos, lineEnd - pos, width(pos, lineEnd)});
    pos = fit;
    // Blanks where a line was wrapped are not shown at the start of the next.
    while (pos < end && IsBlank(text[pos])) ++pos;
  }
}

constexpr std::int32_t kMargin = 12, kIconSize = 32, kIconGap = 12;
constexpr std::int32_t kButtonWidth = 75, kButtonHeight = 23, kButtonGap = 6;
constexpr std::int32_t kPreferredTextWidth = 480;

}  // namespace

namespace dlgdetail {
FontObj* DialogFont() {
  static FontObj* font = [] {
    FontSpec spec;
    spec.face = "Arial";
    spec.height = -11;  // 8 points at 96 dpi
    return CreateFont(spec);
  }();
  return font;
}
}  // namespace dlgdetail

using dlgdetail::DialogFont;

std::vector<TextLine> BreakTextIntoLines(std::string_view text, std::int32_t maxWidth, const TextMeasure& measure) {
  std::vector<TextLine> lines;
  maxWidth = std::max<std::int32_t>(1, maxWidth);
  std::size_t start = 0;
  while (true) {
    std::size_t brk = start;
    while (brk < text.size() && text[brk] != '\n' && text[brk] != '\r') ++brk;
    WrapParagraph(text, start, brk, maxWidth, measure, &lines);
    if (brk >= text.size()) break;
    start = brk + ((text[brk] == '\r' && brk + 1 < text.size() && text[brk + 1] == '\n') ? 2 : 1);
    if (start >= text.size()) break;  // a final line end starts no new line
  }
  return lines;
}

std::int32_t DialogTextWidth(std::string_view text) {
  Dc* dc = CreateRecordingDc(1, 1);
  SelectFont(dc, DialogFont());
  const std::int32_t w = GetTextWidth(dc, text);
  SelectFont(dc, StockSystemFont());
  DeleteDc(dc);
  return w;
}

std::int32_t DialogLineHeight() {
  static const std::int32_t height = [] {
    Dc* dc = CreateRecordingDc(1, 1);
    SelectFont(dc, DialogFont());
    int a = 1, d = 1;
    GetFontMetrics(dc, &a, &d);
    SelectFont(dc, StockSystemFont());
    DeleteDc(dc);
    return static_cast<std::int32_t>(a + d);
  }();
  return height;
}

bool DialogFontCanShow(std::string_view text) { return FontCanShowText(DialogFont(), text); }

MessageBoxLayout LayoutMessageBox(std::string_view text, int buttonCount, bool hasIcon, std::int32_t captionWidth,
                                  std::int32_t screenWidth, std::int32_t screenHeight) {
  MessageBoxLayout L;
  buttonCount = std::clamp(buttonCount, 1, 3);
  L.lineHeight = DialogLineHeight();
  const std::int32_t textLeft = kMargin + (hasIcon ? kIconSize + kIconGap : 0);
  const std::int32_t buttonsWidth = buttonCount * kButtonWidth + (buttonCount - 1) * kButtonGap;
  // What the screen leaves for the client area.
  const std::int32_t maxClientW = std::max<std::int32_t>(buttonsWidth + 2 * kMargin, screenWidth - 2 * DialogBorderSize());
  const std::int32_t maxClientH = screenHeight - 2 * DialogBorderSize() - CaptionHeight();
  const std::int32_t widest = std::max<std::int32_t>(1, maxClientW - textLeft - kMargin);
  const std::int32_t fixedH = 3 * kMargin + kButtonHeight;  // above the text, between text and buttons, below
  // A readable width first; a text too tall for the screen at that width is
  // wrapped wider, up to the screen's width.
  std::int32_t wrap = std::min(kPreferredTextWidth, widest);
  for (;;) {
    L.lines = BreakTextIntoLines(text, wrap, DialogTextWidth);
    const auto h = static_cast<std::int64_t>(L.lines.size()) * L.lineHeight;
    if (h + fixedH <= maxClientH || wrap >= widest) break;
    wrap = std::min(widest, wrap + wrap / 2);
  }
  std::int32_t textW = 0;
  for (const TextLine& l : L.lines) textW = std::max(textW, l.width);
  const std::int32_t textH = static_cast<std::int32_t>(L.lines.size()) * L.lineHeight;
  // Short texts sit level with the middle of the icon.
  std::int32_t textTop = kMargin;
  if (hasIcon && textH < kIconSize) textTop += (kIconSize - textH) / 2;
  L.text = {textLeft, textTop, textLeft + textW, textTop + textH};
  if (hasIcon) L.icon = {kMargin, kMargin, kMargin + kIconSize, kMargin + kIconSize};
  const std::int32_t contentBottom = std::max(L.text.bottom, hasIcon ? L.icon.bottom : 0);
  L.clientWidth = std::max({L.text.right + kMargin, buttonsWidth + 2 * kMargin, captionWidth});
  L.clientWidth = std::min(L.clientWidth, maxClientW);
  L.clientHeight = contentBottom + kMargin + kButtonHeight + kMargin;
  std::int32_t x = (L.clientWidth - buttonsWidth) / 2;
  const std::int32_t y = contentBottom + kMargin;
  for (int i = 0; i < buttonCount; ++i) {
    L.buttons.push_back({x, y, x + kButtonWidth, y + kButtonHeight});
    x += kButtonWidth + kButtonGap;
  }
  return L;
}

}  // namespace plat
