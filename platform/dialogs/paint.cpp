// How dialogs and their controls look: a plain classic style drawn through
// the drawing layer. Without drawing hooks the contexts are null and only
// the paint protocol runs.
#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/menu.h"
#include "platform/dialogs/internal.h"
#include "platform/dialogs/paint.h"
#include "platform/dialogs/text_layout.h"
#include "platform/gfx/gfx.h"

namespace plat::dlgdetail {
namespace {

constexpr Color kFace = 0xC0C0C0, kShadow = 0x808080, kLight = 0xFFFFFF, kDark = 0x000000;
constexpr Color kSelection = 0x000080, kGreyText = 0x808080;

// Where the controls set their texts, in pixels from their left edges, and
// what they keep free on the right: the limits of ControlTextRoom.
constexpr int kGroupTitleLeft = 8;      // a group box's title, blanks around it
constexpr int kChoiceTextLeft = 16;     // right of a check box's or radio button's box
constexpr int kChoiceFocusRight = 2;    // the focus frame reaches this far past the text
constexpr int kButtonTextInset = 4;     // a push button's frames and focus frame
constexpr int kEditTextLeft = 2;
constexpr int kDropButtonWidth = 16;    // a drop-down list's button at its right edge
constexpr int kDropTextLeft = 4;
constexpr int kListTextLeft = 3;

void Fill(Dc* dc, const Rect& r, Color c) {
  BrushObj* b = CreateSolidBrush(c);
  BrushObj* ob = SelectBrush(dc, b);
  PenObj* op = SelectPen(dc, StockNullPen());
  Rectangle(dc, r.left, r.top, r.right + 1, r.bottom + 1);
  SelectPen(dc, op);
  SelectBrush(dc, ob);
  DeleteBrush(b);
}

void Line(Dc* dc, int x1, int y1, int x2, int y2, Color c) {
  PenObj* p = CreatePen(PenStyle::Solid, 1, c);
  PenObj* op = SelectPen(dc, p);
  MoveTo(dc, x1, y1);
  LineTo(dc, x2, y2);
  SelectPen(dc, op);
  DeletePen(p);
}

void Frame3d(Dc* dc, const Rect& r, bool raised) {
  const Color tl = raised ? kLight : kShadow, br = raised ? kDark : kLight;
  Line(dc, r.left, r.bottom - 1, r.left, r.top, tl);
  Line(dc, r.left, r.top, r.right - 1, r.top, tl);
  Line(dc, r.right - 1, r.top, r.right - 1, r.bottom - 1, br);
  Line(dc, r.right - 1, r.bottom - 1, r.left, r.bottom - 1, br);
}

void Text(Dc* dc, int x, int y, const std::string& s, Color c, Color bg, bool opaque) {
  SelectFont(dc, DialogFont());
  SetTextAlign(dc, kAlignLeft | kAlignTop);
  SetTextColor(dc, c);
  SetBkColor(dc, bg);
  SetBkMode(dc, opaque ? BkMode::Opaque : BkMode::Transparent);
  TextOut(dc, x, y, s);
  SelectFont(dc, StockSystemFont());
}

int Width(Dc* dc, const std::string& s) {
  SelectFont(dc, DialogFont());
  const int w = GetTextWidth(dc, s);
  SelectFont(dc, StockSystemFont());
  return w;
}

void PaintList(Dc* dc, const Rect& c, const ControlData& d, int first, bool focused) {
  Fill(dc, c, kLight);
  for (int i = first; i < static_cast<int>(d.items.size()); ++i) {
    const int y = (i - first) * kListItemHeight + (d.kind == res::ControlKind::DropDownList ? 1 : 0);
    if (y >= c.bottom) break;
    const bool sel = i == d.selection;
    if (sel) Fill(dc, {0, y, c.right, y + kListItemHeight}, focused ? kSelection : kShadow);
    Text(dc, kListTextLeft, y + 2, d.items[static_cast<std::size_t>(i)], sel ? kLight : kDark, kLight, false);
  }
}

// The round box of a radio button, 12 pixels across, sunken like the
// square of a check box, with its dot.
void PaintRadioCircle(Dc* dc, int x0, int y0, Color inside, Color dot) {
  for (int y = 0; y < 12; ++y) {
    int runStart = 0;
    Color runColor = 0;
    bool inRun = false;
    for (int x = 0; x <= 12; ++x) {
      bool paint = false;
      Color c = 0;
      if (x < 12) {
        const double dx = x - 5.5, dy = y - 5.5, r = std::sqrt(dx * dx + dy * dy);
        if (r <= 1.9) c = dot, paint = true;
        else if (r <= 4.6) c = inside, paint = true;
        else if (r <= 6.0) c = (dx + dy < 0) ? kShadow : kLight, paint = true;
      }
      if (inRun && (!paint || c != runColor)) {
        Fill(dc, {x0 + runStart, y0 + y, x0 + x, y0 + y + 1}, runColor);
        inRun = false;
      }
      if (paint && !inRun) {
        inRun = true;
        runStart = x;
        runColor = c;
      }
    }
  }
}

}  // namespace

void PaintControl(WinId w, DrawContext ctx) {
  auto* dc = static_cast<Dc*>(ctx);
  ControlData* d = FindControl(w);
  if (!dc || !d) return;
  const Rect c = GetClientRect(w);
  const bool enabled = IsEnabled(w);
  const bool focused = GetFocus() == w;
  const Color fg = enabled ? kDark : kGreyText;
  // A label shows no '&' of its letter (and one of "&&"); any other text is drawn as it is.
  const std::string text = GetWindowText(w);
  const std::string shown = IsLabel(*d) ? MnemonicLabel(text) : text;
  using K = res::ControlKind;
  if (d->swatch) {
    Fill(dc, c, kFace);
    // Sunken like a well, the colour inside; the focus is a dark frame around it.
    const Rect well = focused ? Rect{c.left + 2, c.top + 2, c.right - 2, c.bottom - 2} : c;
    if (focused) {
      Frame3d(dc, c, false);
      Line(dc, c.left, c.top, c.right - 1, c.top, kDark);
      Line(dc, c.left, c.top, c.left, c.bottom - 1, kDark);
      Line(dc, c.right - 1, c.top, c.right - 1, c.bottom - 1, kDark);
      Line(dc, c.right - 1, c.bottom - 1, c.left, c.bottom - 1, kDark);
    }
    Frame3d(dc, well, false);
    // A dark rim keeps a swatch of the face colour visible.
    Fill(dc, {well.left + 1, well.top + 1, well.right - 1, well.bottom - 1}, kDark);
    Fill(dc, {well.left + 2, well.top + 2, well.right - 2, well.bottom - 2}, d->swatchColor);
    return;
  }
  switch (d->kind) {
    case K::StaticText: {
      Fill(dc, c, kFace);
      const std::int32_t lineHeight = DialogLineHeight();
      // A static of one line height keeps its text on that line; a taller one
      // breaks it at line ends and wraps it at its width.
      if (c.height() < 2 * lineHeight && shown.find_first_of("\r\n") == std::string::npos) {
        Text(dc, 0, 0, shown, fg, kFace, false);
        break;
      }
      const auto lines = BreakTextIntoLines(shown, c.width(), [dc](std::string_view s) {
        return static_cast<std::int32_t>(Width(dc, std::string(s)));
      });
      for (std::size_t i = 0; i < lines.size(); ++i)
        Text(dc, 0, static_cast<int>(i) * lineHeight, shown.substr(lines[i].start, lines[i].length), fg, kFace, false);
      break;
    }
    case K::GroupBox:
      Fill(dc, c, kFace);
      Frame3d(dc, {c.left, c.top + 6, c.right, c.bottom}, false);
      Frame3d(dc, {c.left + 1, c.top + 7, c.right - 1, c.bottom - 1}, true);
      if (!shown.empty()) Text(dc, kGroupTitleLeft, 0, " " + shown + " ", fg, kFace, true);
      break;
    case K::PushButton: {
      Fill(dc, c, kFace);
      Rect r = c;
      if (d->flags & res::kCtlDefault) {
        Frame3d(dc, r, true);
        Line(dc, r.left, r.top, r.right - 1, r.top, kDark);
        Line(dc, r.left, r.top, r.left, r.bottom - 1, kDark);
        r = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
      }
      Frame3d(dc, r, !d->pressed);
      const int tw = Width(dc, shown);
      Text(dc, (c.width() - tw) / 2 + (d->pressed ? 1 : 0), (c.height() - 13) / 2 + (d->pressed ? 1 : 0), shown,
           fg, kFace, false);
      if (focused) Frame3d(dc, {c.left + 3, c.top + 3, c.right - 3, c.bottom - 3}, false);
      break;
    }
    case K::CheckBox:
    case K::RadioButton: {
      Fill(dc, c, kFace);
      const int top = std::max(0, (c.height() - 12) / 2);
      const Rect box{0, top, 12, top + 12};
      if (d->kind == K::RadioButton) {
        PaintRadioCircle(dc, 0, top, enabled ? kLight : kFace, d->check ? fg : (enabled ? kLight : kFace));
      } else {
        Fill(dc, box, enabled ? kLight : kFace);
        Frame3d(dc, box, false);
        if (d->check) {
          Line(dc, 3, top + 6, 5, top + 9, fg);
          Line(dc, 5, top + 9, 10, top + 3, fg);
        }
      }
      Text(dc, kChoiceTextLeft, top, shown, fg, kFace, false);
      if (focused) {
        const int right = std::min(c.right, kChoiceTextLeft + kChoiceFocusRight + Width(dc, shown));
        Frame3d(dc, {kChoiceTextLeft - 1, top - 1, right, top + 13}, false);
      }
      break;
    }
    case K::Edit: {
      Fill(dc, c, enabled ? kLight : kFace);
      const int a = std::min(d->caret, d->anchor), b = std::max(d->caret, d->anchor);
      // The line sits in the middle of the field's height.
      const int ty = std::max(1, (c.height() - DialogLineHeight()) / 2);
      Text(dc, kEditTextLeft, ty, text, fg, kLight, false);
      if (focused && a != b) {
        const int x1 = kEditTextLeft + Width(dc, text.substr(0, static_cast<std::size_t>(a)));
        const std::string sel = text.substr(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a));
        Fill(dc, {x1, 0, x1 + Width(dc, sel), c.bottom}, kSelection);
        Text(dc, x1, ty, sel, kLight, kSelection, false);
      }
      if (focused) {
        const int x = kEditTextLeft + Width(dc, text.substr(0, static_cast<std::size_t>(std::max(0, d->caret))));
        Line(dc, x, 1, x, c.bottom - 2, kDark);
      }
      break;
    }
    case K::DropDownList: {
      Fill(dc, c, enabled ? kLight : kFace);
      Frame3d(dc, c, false);
      const Rect button{c.right - kDropButtonWidth, c.top + 1, c.right - 1, c.bottom - 1};
      Fill(dc, button, kFace);
      Frame3d(dc, button, true);
      const int cx = (button.left + button.right) / 2, cy = (button.top + button.bottom) / 2;
      for (int i = 0; i < 4; ++i) Line(dc, cx - 3 + i, cy - 2 + i, cx + 4 - i, cy - 2 + i, fg);
      const Rect field{2, 2, button.left - 1, c.bottom - 2};
      if (focused) Fill(dc, field, kSelection);
      Text(dc, kDropTextLeft, (c.height() - 13) / 2, shown, focused ? kLight : fg, kLight, false);
      break;
    }
    case K::ListBox:
      PaintList(dc, c, *d, d->topIndex, focused);
      break;
  }
}

void PaintDropList(WinId list, WinId combo, DrawContext ctx) {
  auto* dc = static_cast<Dc*>(ctx);
  ControlData* d = FindControl(combo);
  if (!dc || !d) return;
  PaintList(dc, GetClientRect(list), *d, 0, true);
}

void EraseDialog(WinId dialog, DrawContext ctx) {
  auto* dc = static_cast<Dc*>(ctx);
  if (!dc) return;
  Fill(dc, GetClientRect(dialog), kFace);
}

void DrawMessageIcon(DrawContext ctx, int x, int y, int icon) {
  auto* dc = static_cast<Dc*>(ctx);
  if (!dc || icon < 1 || icon > 3) return;
  const Color body = icon == 1 ? 0xC00000 : icon == 2 ? 0xE0C000 : 0x0000C0;
  // A disc (stop, information) or a triangle (exclamation), 32 pixels, with its sign.
  for (int row = 0; row < 32; ++row) {
    int half;
    if (icon == 2) {
      half = row / 2;
    } else {
      const double dy = row - 15.5;
      half = static_cast<int>(std::sqrt(std::max(0.0, 16.0 * 16.0 - dy * dy)));
    }
    Line(dc, x + 16 - half, y + row, x + 16 + half, y + row, body);
  }
  if (icon == 1) {
    for (int k = -1; k <= 1; ++k) {
      Line(dc, x + 9 + k, y + 9, x + 23 + k, y + 23, kLight);
      Line(dc, x + 23 + k, y + 9, x + 9 + k, y + 23, kLight);
    }
  } else {
    const Color sign = icon == 2 ? kDark : kLight;
    const int top = icon == 2 ? 10 : 6;
    Fill(dc, {x + 15, y + (icon == 2 ? 21 : 14), x + 17, y + (icon == 2 ? 23 : 25)}, sign);
    if (icon == 2) Fill(dc, {x + 15, y + top, x + 17, y + 18}, sign);
    else Fill(dc, {x + 15, y + top, x + 17, y + top + 2}, sign);
  }
}

}  // namespace plat::dlgdetail

namespace plat {

std::int32_t ControlTextRoom(res::ControlKind kind, std::int32_t width) {
  using K = res::ControlKind;
  using namespace dlgdetail;
  switch (kind) {
    case K::StaticText: return width;
    case K::GroupBox: return width - 2 * kGroupTitleLeft - 2 * DialogTextWidth(" ");
    case K::PushButton: return width - 2 * kButtonTextInset;
    case K::CheckBox:
    case K::RadioButton: return width - kChoiceTextLeft - kChoiceFocusRight;
    case K::Edit: return width - 2 * kEditTextLeft;
    // The text ends before the field's edge, one pixel left of the button.
    case K::DropDownList: return width - kDropButtonWidth - 1 - kDropTextLeft;
    case K::ListBox: return width - 2 * kListTextLeft;
  }
  return width;
}

}  // namespace plat
