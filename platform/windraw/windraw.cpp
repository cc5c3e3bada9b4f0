#include "platform/windraw/windraw.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>

#include "platform/core/backend.h"
#include "platform/core/menu.h"
#include "platform/windraw/composition_for_tests.h"

namespace plat {

namespace {

struct State {
  std::map<WinId, std::unique_ptr<Image>> images;
  // Each top-level window's composition, kept at the window's size from its
  // creation on: presenting then asks for no memory, so a window that could
  // be made can always be shown.
  std::map<WinId, Image> composed;
  FontObj* uiFont = nullptr;
  FontObj* boldFont = nullptr;
  bool installed = false;
};

State& S() {
  static State s;
  return s;
}

FontObj* UiFont(bool bold) {
  State& s = S();
  FontObj*& f = bold ? s.boldFont : s.uiFont;
  if (!f) {
    FontSpec spec;
    spec.face = "Liberation Sans";
    spec.height = -11;  // 8 points at 96 dpi
    spec.weight = bold ? 700 : 400;
    f = CreateFont(spec);
  }
  return f;
}

// ------------------------------------------------------------------ pixels

void Fill(Image* img, Rect r, Color c, const Rect& clip) {
  r = IntersectRect(IntersectRect(r, clip), Rect{0, 0, img->width, img->height});
  for (int y = r.top; y < r.bottom; ++y) {
    std::uint32_t* row = img->row(y);
    for (int x = r.left; x < r.right; ++x) row[x] = 0xFF000000u | c;
  }
}

// The classic raised edge: light top-left, dark bottom-right, two pixels deep.
void Raised(Image* img, const Rect& r, const Rect& clip, bool fill = true) {
  if (r.empty()) return;
  if (fill) Fill(img, r, kFaceColor, clip);
  Fill(img, {r.left, r.top, r.right - 1, r.top + 1}, kHighlightColor, clip);
  Fill(img, {r.left, r.top, r.left + 1, r.bottom - 1}, kHighlightColor, clip);
  Fill(img, {r.left, r.bottom - 1, r.right, r.bottom}, kDarkShadowColor, clip);
  Fill(img, {r.right - 1, r.top, r.right, r.bottom}, kDarkShadowColor, clip);
  Fill(img, {r.left + 1, r.bottom - 2, r.right - 1, r.bottom - 1}, kShadowColor, clip);
  Fill(img, {r.right - 2, r.top + 1, r.right - 1, r.bottom - 1}, kShadowColor, clip);
}


// A small filled triangle pointing up, down, left or right, centred in r.
void Arrow(Image* img, const Rect& r, int dir, Color c, const Rect& clip) {
  int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  int n = std::max(2, std::min(r.width(), r.height()) / 4);
  for (int i = 0; i < n; ++i) {
    switch (dir) {
      case 0: Fill(img, {cx - i, cy - n / 2 + i, cx + i + 1, cy - n / 2 + i + 1}, c, clip); break;
      case 1: Fill(img, {cx - i, cy + n / 2 - i, cx + i + 1, cy + n / 2 - i + 1}, c, clip); break;
      case 2: Fill(img, {cx - n / 2 + i, cy - i, cx - n / 2 + i + 1, cy + i + 1}, c, clip); break;
      default: Fill(img, {cx + n / 2 - i, cy - i, cx + n / 2 - i + 1, cy + i + 1}, c, clip); break;
    }
  }
}

// Text with an optional '&' mnemonic, vertically centred in r, from x.
void Text(Image* img, const Rect& r, int x, const std::string& label, Color c, bool bold,
          const Rect& clip, bool center = false) {
  std::string text;
  int underline = -1;
  for (std::size_t i = 0; i < label.size(); ++i) {
    if (label[i] == '&' && i + 1 < label.size()) {
      if (label[i + 1] != '&') underline = static_cast<int>(text.size());
      ++i;
    }
    if (label[i] == '\t') break;  // accelerator texts are drawn separately
    text += label[i];
  }
  Dc* dc = CreateImageDc(img);
  SelectFont(dc, UiFont(bold));
  SetBkMode(dc, BkMode::Transparent);
  SetTextColor(dc, c);
  SetTextAlign(dc, kAlignBaseline);
  SetClipRect(dc, IntersectRect(clip, r));
  int a, d;
  GetFontMetrics(dc, &a, &d);
  int w = GetTextWidth(dc, text);
  if (center) x = r.left + (r.width() - w) / 2;
  int base = r.top + (r.height() + a - d) / 2;
  TextOut(dc, x, base, text);
  if (underline >= 0) {
    int u0 = x + GetTextWidth(dc, text.substr(0, underline));
    int u1 = x + GetTextWidth(dc, text.substr(0, underline + 1));
    Fill(img, {u0, base + 1, u1, base + 2}, c, IntersectRect(clip, r));
  }
  SelectFont(dc, StockSystemFont());
  DeleteDc(dc);
}

void RightText(Image* img, const Rect& r, int right, const std::string& text, Color c,
               const Rect& clip) {
  Dc* dc = CreateImageDc(img);
  SelectFont(dc, UiFont(false));
  int w = GetTextWidth(dc, text);
  SelectFont(dc, StockSystemFont());
  DeleteDc(dc);
  Text(img, r, right - w, text, c, false, clip);
}

// Greyed text: etched, as classic menus show it.
void GreyText(Image* img, const Rect& r, int x, const std::string& label, const Rect& clip) {
  Text(img, Rect{r.left + 1, r.top + 1, r.right + 1, r.bottom + 1}, x + 1, label, kHighlightColor,
       false, clip);
  Text(img, r, x, label, kShadowColor, false, clip);
}

// ------------------------------------------------------------------ parts

Point Origin(WinId win) {
  Rect r = GetWindowScreenRect(win);
  return {r.left, r.top};
}

void DrawCaptionBox(Image* img, Rect r, int kind, const Rect& clip, bool restores) {
  Raised(img, r, clip);
  int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  Color k = kDarkShadowColor;
  // A box that restores the window shows two overlapping windows, whichever it is.
  if (restores) kind = 2;
  switch (kind) {
    case 0:  // system menu: a short bar
      Fill(img, {cx - 4, cy - 1, cx + 4, cy + 1}, k, clip);
      break;
    case 1:  // minimise
      Fill(img, {cx - 4, r.bottom - 6, cx + 3, r.bottom - 4}, k, clip);
      break;
    case 2:  // maximise or restore
      if (restores) {
        Fill(img, {cx - 2, cy - 5, cx + 5, cy - 3}, k, clip);
        Fill(img, {cx + 4, cy - 5, cx + 5, cy + 1}, k, clip);
        Fill(img, {cx - 5, cy - 2, cx + 2, cy}, k, clip);
        Fill(img, {cx - 5, cy - 2, cx - 4, cy + 4}, k, clip);
        Fill(img, {cx + 1, cy - 2, cx + 2, cy + 4}, k, clip);
        Fill(img, {cx - 5, cy + 3, cx + 2, cy + 4}, k, clip);
      } else {
        Fill(img, {cx - 5, cy - 5, cx + 4, cy - 3}, k, clip);
        Fill(img, {cx - 5, cy - 5, cx - 4, cy + 4}, k, clip);
        Fill(img, {cx + 3, cy - 5, cx + 4, cy + 4}, k, clip);
        Fill(img, {cx - 5, cy + 3, cx + 4, cy + 4}, k, clip);
      }
      break;
    default:  // close: a cross
      for (int i = -3; i <= 3; ++i) {
        Fill(img, {cx + i - 1, cy + i - 1, cx + i + 1, cy + i}, k, clip);
        Fill(img, {cx + i - 1, cy - i - 1, cx + i + 1, cy - i}, k, clip);
      }
      break;
  }
}

// The class's icon, as large as fits, centred in r and blended over what is there.
void DrawIcon(Image* img, const Rect& r, const res::IconTemplate* icon, const Rect& clip) {
  const int size = std::min(r.width(), r.height());
  if (size <= 0) return;
  std::vector<std::uint32_t> px;
  if (!RenderIcon(icon, size, &px)) return;
  const int x0 = r.left + (r.width() - size) / 2, y0 = r.top + (r.height() - size) / 2;
  const Rect area = IntersectRect(IntersectRect(clip, Rect{x0, y0, x0 + size, y0 + size}),
                                  Rect{0, 0, img->width, img->height});
  for (int y = area.top; y < area.bottom; ++y) {
    std::uint32_t* row = img->row(y);
    for (int x = area.left; x < area.right; ++x) {
      const std::uint32_t s = px[static_cast<std::size_t>((y - y0) * size + (x - x0))];
      const std::uint32_t a = s >> 24;
      if (a == 0) continue;
      if (a == 255) {
        row[x] = s;
        continue;
      }
      std::uint32_t out = 0xFF000000u;
      for (int shift = 0; shift < 24; shift += 8) {
        const std::uint32_t fg = (s >> shift) & 0xFF, bg = (row[x] >> shift) & 0xFF;
        out |= ((fg * a + bg * (255 - a)) / 255) << shift;
      }
      row[x] = out;
    }
  }
}

void DrawScrollBar(Image* img, WinId win, Point o, bool vertical, const Rect& clip) {
  Rect bar = GetNcPartRect(win, vertical ? NcPart::VScroll : NcPart::HScroll);
  if (bar.empty()) return;
  auto at = [&](Rect r) { return OffsetRect(r, o.x, o.y); };
  Fill(img, at(bar), 0xE0E0E0, clip);
  Rect a = GetNcPartRect(win, vertical ? NcPart::VScrollUp : NcPart::HScrollLeft);
  Rect b = GetNcPartRect(win, vertical ? NcPart::VScrollDown : NcPart::HScrollRight);
  Rect t = GetNcPartRect(win, vertical ? NcPart::VScrollThumb : NcPart::HScrollThumb);
  Raised(img, at(a), clip);
  Raised(img, at(b), clip);
  Arrow(img, at(a), vertical ? 0 : 2, kDarkShadowColor, clip);
  Arrow(img, at(b), vertical ? 1 : 3, kDarkShadowColor, clip);
  if (!t.empty()) Raised(img, at(t), clip);
}

void DrawMenuBar(Image* img, WinId win, Point o, const Rect& clip) {
  Rect bar = GetNcPartRect(win, NcPart::MenuBar);
  if (bar.empty()) return;
  Fill(img, OffsetRect(bar, o.x, o.y), kFaceColor, clip);
  MenuHandle menu = GetWindowMenu(win);
  if (!menu) return;
  int selected = GetMenuBarSelection(win);
  for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
    Rect r = OffsetRect(GetMenuBarItemRect(win, i), o.x, o.y);
    if (r.empty()) continue;
    std::string label = GetMenuItemText(menu, i);
    bool grey = GetMenuItemFlags(menu, i) & kMenuGreyed;
    if (i == selected) {
      Fill(img, r, kActiveCaptionColor, clip);
      Text(img, r, r.left, label, kHighlightColor, false, clip, true);
    } else if (grey) {
      GreyText(img, r, r.left + 6, label, clip);
    } else {
      Text(img, r, r.left, label, kDarkShadowColor, false, clip, true);
    }
  }
}

void DrawPopup(Image* img, WinId win, Point o, const Rect& clip) {
  Rect whole = OffsetRect(Rect{0, 0, GetWindowRect(win).width(), GetWindowRect(win).height()}, o.x,
                          o.y);
  Raised(img, whole, clip);
  MenuHandle menu = GetPopupWindowMenu(win);
  if (!menu) return;
  int selected = GetPopupSelection(win);
  for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
    Rect r = OffsetRect(GetPopupItemRect(win, i), o.x, o.y);
    std::uint32_t flags = GetMenuItemFlags(menu, i);
    if (flags & kMenuSeparator) {
      int y = (r.top + r.bottom) / 2;
      Fill(img, {r.left + 1, y - 1, r.right - 1, y}, kShadowColor, clip);
      Fill(img, {r.left + 1, y, r.right - 1, y + 1}, kHighlightColor, clip);
      continue;
    }
    std::string label = GetMenuItemText(menu, i);
    std::string accel;
    if (auto tab = label.find('\t'); tab != std::string::npos) accel = label.substr(tab + 1);
    bool sel = i == selected;
    bool grey = flags & kMenuGreyed;
    Color fg = sel ? kHighlightColor : kDarkShadowColor;
    if (sel) Fill(img, r, kActiveCaptionColor, clip);
    if (grey && !sel) {
      GreyText(img, r, r.left + 18, label, clip);
      if (!accel.empty()) RightText(img, r, r.right - 16, accel, kShadowColor, clip);
    } else {
      Color c = grey ? kShadowColor : fg;
      Text(img, r, r.left + 18, label, c, false, clip);
      if (!accel.empty()) RightText(img, r, r.right - 16, accel, c, clip);
    }
    if (flags & kMenuChecked) {
      int cx = r.left + 9, cy = (r.top + r.bottom) / 2;
      for (int k = 0; k < 3; ++k) Fill(img, {cx - 3 + k, cy - 1 + k, cx - 2 + k, cy + 2 + k}, fg, clip);
      for (int k = 0; k < 4; ++k) Fill(img, {cx + k, cy + 1 - k, cx + k + 1, cy + 4 - k}, fg, clip);
    }
    if (flags & kMenuPopup) Arrow(img, Rect{r.right - 14, r.top, r.right - 4, r.bottom}, 3, fg, clip);
  }
}

void DrawWindow(Image* img, WinId win, Point topOrigin, const Rect& clip, bool evenHidden = false) {
  if (!evenHidden && !IsVisible(win)) return;
  Point so = Origin(win);
  Point o{so.x - topOrigin.x, so.y - topOrigin.y};
  Rect wr = GetWindowRect(win);
  Rect whole{o.x, o.y, o.x + wr.width(), o.y + wr.height()};
  Rect wclip = IntersectRect(clip, whole);
  if (wclip.empty()) return;
  // Menu popups are drawn from their menu; other popups (a drop-down list)
  // paint themselves like any window.
  if (GetSurfaceKind(win) == SurfaceKind::PopupMenu && GetParent(win) == kNoWindow &&
      GetPopupWindowMenu(win)) {
    DrawPopup(img, win, o, wclip);
    return;
  }
  Rect client = GetNcPartRect(win, NcPart::Client);
  Rect cl = OffsetRect(client, o.x, o.y);
  // Non-client area: the face colour with a raised or thin edge.
  if (!(client == Rect{0, 0, wr.width(), wr.height()})) {
    std::uint32_t style = GetStyle(win);
    Fill(img, whole, kFaceColor, wclip);
    if (client.left >= 3 || (style & kStyleSizeBorder)) {
      Raised(img, whole, wclip, false);
    } else if (client.left >= 1) {
      Fill(img, {whole.left, whole.top, whole.right, whole.top + 1}, kDarkShadowColor, wclip);
      Fill(img, {whole.left, whole.top, whole.left + 1, whole.bottom}, kDarkShadowColor, wclip);
      Fill(img, {whole.left, whole.bottom - 1, whole.right, whole.bottom}, kDarkShadowColor, wclip);
      Fill(img, {whole.right - 1, whole.top, whole.right, whole.bottom}, kDarkShadowColor, wclip);
    }
    Rect cap = GetNcPartRect(win, NcPart::Caption);
    if (!cap.empty()) {
      Rect c = OffsetRect(cap, o.x, o.y);
      bool active = IsCaptionActive(win);
      Fill(img, c, active ? kActiveCaptionColor : kInactiveCaptionColor, wclip);
      Rect sys = GetNcPartRect(win, NcPart::SysMenuBox);
      int textLeft = c.left + 4;
      if (!sys.empty()) {
        const WindowClass* cls = FindWindowClass(GetClassName(win));
        if (cls && cls->icon) DrawIcon(img, OffsetRect(sys, o.x, o.y), cls->icon, wclip);
        else DrawCaptionBox(img, OffsetRect(sys, o.x, o.y), 0, wclip, false);
        textLeft = o.x + sys.right + 4;
      }
      int textRight = c.right;
      const NcPart boxes[3] = {NcPart::MinBox, NcPart::MaxBox, NcPart::CloseBox};
      for (int k = 0; k < 3; ++k) {
        Rect b = GetNcPartRect(win, boxes[k]);
        if (b.empty()) continue;
        textRight = std::min(textRight, o.x + b.left - 2);
        DrawCaptionBox(img, OffsetRect(b, o.x, o.y), k + 1, wclip, CaptionBoxRestores(win, boxes[k]));
      }
      Text(img, Rect{c.left, c.top, textRight, c.bottom}, textLeft, GetWindowText(win),
           active ? kHighlightColor : kFaceColor, true, wclip);
    }
    DrawMenuBar(img, win, o, wclip);
    DrawScrollBar(img, win, o, true, wclip);
    DrawScrollBar(img, win, o, false, wclip);
    Rect v = GetNcPartRect(win, NcPart::VScroll), h = GetNcPartRect(win, NcPart::HScroll);
    if (!v.empty() && !h.empty())
      Fill(img, OffsetRect(Rect{v.left, h.top, v.right, h.bottom}, o.x, o.y), kFaceColor, wclip);
  }
  // The client area from the backing image (the face colour until drawn).
  Rect cclip = IntersectRect(wclip, cl);
  if (cclip.empty()) return;
  auto it = S().images.find(win);
  if (it == S().images.end()) {
    const WindowClass* cls = FindWindowClass(GetClassName(win));
    Color bg = (cls && cls->eraseWithWorkspaceColour) ? kWorkspaceColor
               : GetParent(win) == kNoWindow            ? kFaceColor
                                                        : 0xFFFFFF;
    Fill(img, cl, bg, cclip);
  } else {
    const Image& src = *it->second;
    for (int y = cclip.top; y < cclip.bottom; ++y) {
      int sy = y - cl.top;
      if (sy >= src.height) break;
      int x0 = cclip.left, x1 = std::min(cclip.right, cl.left + src.width);
      if (x1 > x0)
        std::memcpy(img->row(y) + x0, src.row(sy) + (x0 - cl.left),
                    static_cast<std::size_t>(x1 - x0) * 4);
    }
  }
  std::vector<WinId> kids = GetChildren(win);
  for (auto k = kids.rbegin(); k != kids.rend(); ++k) DrawWindow(img, *k, topOrigin, cclip);
}

// ------------------------------------------------------------------ hooks

// Makes the window's backing image w x h. A window whose size changed is
// painted whole again, so nothing of the old image is kept: it goes before
// the new one is asked for, and a larger image needs no more memory than
// its own. Without the memory for it the image is empty and the window
// undrawn (a context on it draws nothing); false then.
bool SizeBackingImage(WinId win, std::int32_t w, std::int32_t h) {
  w = std::max(0, w);
  h = std::max(0, h);
  std::unique_ptr<Image>& slot = S().images[win];
  if (!slot) slot = std::make_unique<Image>();
  Image* img = slot.get();
  if (img->width == w && img->height == h) return true;
  return img->resize(w, h, 0xFFFFFF);
}

// The backing image at the window's client size: one that could not be
// made before is tried again, so a window left undrawn for want of memory
// is drawn once the memory is there.
Image* BackingImage(WinId win) {
  const Rect c = GetClientRect(win);
  SizeBackingImage(win, c.width(), c.height());
  return S().images[win].get();
}

DrawContext Acquire(WinId win, const Rect& clip, bool forPaint) {
  if (!IsWindow(win)) return nullptr;
  Dc* dc = CreateImageDc(BackingImage(win), GetBackend() ? GetBackend()->dotsPerInch : 96.0);
  if (forPaint) SetSystemClipRect(dc, clip);
  return dc;
}

void Release(WinId win, DrawContext dc, bool) {
  DeleteDc(static_cast<Dc*>(dc));
  // What was drawn is shown at once, also outside painting and while no
  // loop runs (rubber bands, progress drawing).
  if (IsWindow(win)) PresentTopLevel(GetTopLevelOf(win));
}

// The composition of a top-level window at its window size; false, and an
// empty image, without the memory for it.
bool SizeComposition(WinId top) {
  const Rect r = GetWindowRect(top);
  const int w = std::max(0, r.width()), h = std::max(0, r.height());
  Image& img = S().composed[top];
  if (img.width == w && img.height == h) return true;
  return img.resize(w, h, kFaceColor);
}

bool ClientResized(WinId win, std::int32_t w, std::int32_t h) {
  const bool backing = SizeBackingImage(win, w, h);
  return (GetParent(win) != kNoWindow || SizeComposition(win)) && backing;
}

void WindowDestroyed(WinId win) {
  S().images.erase(win);
  S().composed.erase(win);
}

// Popup menus show the tracking state of their owner's bar, so they are
// presented again with it.
void PresentPopups() {
  for (WinId w : GetChildren(kNoWindow))
    if (GetSurfaceKind(w) == SurfaceKind::PopupMenu) PresentTopLevel(w);
}

void NonClientChanged(WinId top) {
  PresentTopLevel(top);
  if (GetSurfaceKind(top) != SurfaceKind::PopupMenu) PresentPopups();
}

void EraseClient(WinId win, DrawContext ctx) {
  auto* dc = static_cast<Dc*>(ctx);
  if (!dc) return;
  const WindowClass* cls = FindWindowClass(GetClassName(win));
  Color bg = 0xFFFFFF;
  if (cls && cls->eraseWithWorkspaceColour)
    bg = kWorkspaceColor;
  else if (GetParent(win) == kNoWindow)
    bg = kFaceColor;
  BrushObj* brush = CreateSolidBrush(bg);
  BrushObj* oldBrush = SelectBrush(dc, brush);
  PenObj* oldPen = SelectPen(dc, StockNullPen());
  Rect c = GetClientRect(win);
  Rectangle(dc, c.left, c.top, c.right, c.bottom);
  SelectBrush(dc, oldBrush);
  SelectPen(dc, oldPen);
  DeleteBrush(brush);
}

std::int32_t TextWidth(const char* text, std::size_t length) {
  std::string s;
  for (std::size_t i = 0; i < length && text[i]; ++i) {
    if (text[i] == '&' && i + 1 < length && text[i + 1] != '&') continue;
    s += text[i];
  }
  Dc* dc = CreateRecordingDc(1, 1);
  SelectFont(dc, UiFont(false));
  int w = GetTextWidth(dc, s);
  SelectFont(dc, StockSystemFont());
  DeleteDc(dc);
  return w;
}

}  // namespace

bool RenderIcon(const res::IconTemplate* icon, int size, std::vector<std::uint32_t>* pixels) {
  if (!icon || !icon->draw || size <= 0 || size > 256) return false;
  // An icon without memory for its pixels is left out of the caption.
  try {
    pixels->assign(static_cast<std::size_t>(size) * static_cast<std::size_t>(size), 0u);
  } catch (const std::bad_alloc&) {
    return false;
  }
  icon->draw(pixels->data(), size);
  return true;
}

void InstallWindowDrawing() {
  DrawingHooks h;
  h.acquire = Acquire;
  h.release = Release;
  h.clientResized = ClientResized;
  h.windowDestroyed = WindowDestroyed;
  h.nonClientChanged = NonClientChanged;
  h.eraseClient = EraseClient;
  h.textWidth = TextWidth;
  SetDrawingHooks(h);
  S().installed = true;
}

const Image* GetBackingImage(WinId win) {
  auto it = S().images.find(win);
  return it == S().images.end() ? nullptr : it->second.get();
}

namespace {

// Draws the whole window into an image of its size. Drawn although the
// window may be hidden: the caller decides what to show.
void ComposeInto(WinId top, Image* out) {
  if (out->width == 0 || out->height == 0) return;
  std::fill(out->pixels.begin(), out->pixels.end(), 0xFF000000u | kFaceColor);
  DrawWindow(out, top, Origin(top), Rect{0, 0, out->width, out->height}, true);
}

}  // namespace

void ComposeTopLevel(WinId top, Image* out) {
  Rect r = GetWindowRect(top);
  // Without memory for the composition the image stays empty.
  if (!out->resize(std::max(0, r.width()), std::max(0, r.height()), kFaceColor)) return;
  ComposeInto(top, out);
}

void PresentTopLevel(WinId top) {
  const Backend* b = GetBackend();
  if (!b || !b->present || !IsWindow(top) || !IsVisible(top)) return;
  std::uintptr_t surface = GetSurfaceHandle(top);
  if (!surface) return;
  // A composition that could not follow the window's last change of size
  // is tried again here; without it the window shows what it showed
  // before (the window system reported the shortage when the size changed).
  if (!SizeComposition(top)) return;
  Image& img = S().composed[top];
  ComposeInto(top, &img);
  if (img.width == 0 || img.height == 0) return;
  b->present(surface, img.pixels.data(), img.width, img.width, img.height,
             Rect{0, 0, img.width, img.height});
}

}  // namespace plat
