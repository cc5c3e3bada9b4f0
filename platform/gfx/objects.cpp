// Pens, brushes and fonts. Fonts are found through fontconfig and drawn with
// cairo's FreeType back-end; every metric the programs see is an integer.
#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>

#include "platform/gfx/device.h"
#include "platform/gfx/objects.h"
#include "platform/sys/sys.h"

namespace plat {

namespace {

PenObj gBlackPen{PenStyle::Solid, 0, 0, true};
PenObj gNullPen{PenStyle::Null, 0, 0, true};
BrushObj gWhiteBrush{0xFFFFFF, false, true};
BrushObj gHollowBrush{0, true, true};

// One face of one font file: FreeType's face (which maps the whole file),
// cairo's face over it, and the metrics the programs see. Every name that
// fontconfig resolves to the same file shares it, so that the file is
// mapped once however the programs name it ("Arial", "System", "Liberation
// Sans").
struct FaceEntry {
  FT_Face ftFace = nullptr;
  cairo_font_face_t* cairoFace = nullptr;
  std::string family;
  int upem = 2048;
  int winAscent = 0;
  int winDescent = 0;
};

// The units per em and the Windows ascent and descent of Liberation Sans,
// the face of every name the programs use. A name that no installed font
// matches is drawn by cairo's own choice with these metrics, and a font
// whose face cannot be had for now is laid out with them.
constexpr int kNominalUpem = 2048, kNominalAscent = 1854, kNominalDescent = 434;

FT_Library gFt = nullptr;
std::map<std::pair<std::string, int>, std::unique_ptr<FaceEntry>> gFileFaces;  // by file and index
std::unique_ptr<FaceEntry> gToyFace;
// What each name, weight and slant asked for resolved to.
std::map<std::tuple<std::string, int, bool>, FaceEntry*> gFaces;

const cairo_user_data_key_t kFtKey{};

// What fontconfig matches for a name: a file and its face index, or none.
struct FontMatch {
  bool made = false;  // false: fontconfig lacked the memory to match
  std::string file;   // empty: nothing installed matches
  int index = 0;
  std::string family;
};

FontMatch MatchFont(const FontSpec& spec) {
  FontMatch m;
  // The programs name "Arial" and the system font; fontconfig maps Arial to
  // its metric-compatible Liberation Sans, and we map the system font to the
  // same family so that dialogs and windows read alike.
  std::string family = spec.face;
  if (family.empty() || family == "System") family = "Liberation Sans";
  FcPattern* pat = FcPatternCreate();
  if (!pat) return m;
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pat, FC_WEIGHT, spec.weight >= 600 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pat, FC_SLANT, spec.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult res = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pat, &res);
  FcPatternDestroy(pat);
  if (!match) {
    m.made = res != FcResultOutOfMemory;
    return m;
  }
  FcChar8* file = nullptr;
  FcChar8* fam = nullptr;
  if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
    m.file = reinterpret_cast<const char*>(file);
    FcPatternGetInteger(match, FC_INDEX, 0, &m.index);
  }
  if (FcPatternGetString(match, FC_FAMILY, 0, &fam) == FcResultMatch) m.family = reinterpret_cast<const char*>(fam);
  FcPatternDestroy(match);
  m.made = true;
  return m;
}

// The face of a font file, opened at its first use; null when it cannot be
// opened now (FreeType maps the file, which a short address space refuses).
FaceEntry* FileFace(const FontMatch& m) {
  const auto key = std::make_pair(m.file, m.index);
  auto it = gFileFaces.find(key);
  if (it != gFileFaces.end()) return it->second.get();
  if (!gFt && FT_Init_FreeType(&gFt) != 0) {
    gFt = nullptr;
    return nullptr;
  }
  FT_Face f = nullptr;
  if (FT_New_Face(gFt, m.file.c_str(), m.index, &f) != 0) return nullptr;
  cairo_font_face_t* cairoFace = cairo_ft_font_face_create_for_ft_face(f, FT_LOAD_DEFAULT);
  if (cairo_font_face_status(cairoFace) != CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(cairoFace);
    FT_Done_Face(f);
    return nullptr;
  }
  auto entry = std::make_unique<FaceEntry>();
  entry->ftFace = f;
  entry->cairoFace = cairoFace;
  entry->family = m.family;
  entry->upem = f->units_per_EM ? f->units_per_EM : kNominalUpem;
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
  if (os2 && os2->usWinAscent + os2->usWinDescent > 0) {
    entry->winAscent = os2->usWinAscent;
    entry->winDescent = os2->usWinDescent;
  } else {
    entry->winAscent = f->ascender;
    entry->winDescent = -f->descender;
  }
  // The FreeType face lives as long as the process (the cache is never
  // emptied), so cairo needs no destroy hook; the key just marks ownership.
  cairo_font_face_set_user_data(cairoFace, &kFtKey, entry.get(), nullptr);
  FaceEntry* raw = entry.get();
  gFileFaces.emplace(key, std::move(entry));
  return raw;
}

// cairo's own choice for a name no installed font matches; null when it
// cannot be made now.
FaceEntry* ToyFace() {
  if (gToyFace) return gToyFace.get();
  cairo_font_face_t* cairoFace =
      cairo_toy_font_face_create("sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  if (cairo_font_face_status(cairoFace) != CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(cairoFace);
    return nullptr;
  }
  gToyFace = std::make_unique<FaceEntry>();
  gToyFace->cairoFace = cairoFace;
  gToyFace->family = "sans-serif";
  gToyFace->upem = kNominalUpem;
  gToyFace->winAscent = kNominalAscent;
  gToyFace->winDescent = kNominalDescent;
  return gToyFace.get();
}

FaceEntry* FindFace(const FontSpec& spec) {
  const FontMatch m = MatchFont(spec);
  if (!m.made) return nullptr;
  return m.file.empty() ? ToyFace() : FileFace(m);
}

// The face of a font's name, weight and slant, found once and kept; null
// when it cannot be had now, for lack of memory, and asked for afresh next
// time (a failure is never kept).
FaceEntry* ResolveFace(const FontSpec& spec) {
  auto key = std::make_tuple(spec.face, spec.weight >= 600 ? 700 : 400, spec.italic);
  auto it = gFaces.find(key);
  if (it != gFaces.end()) return it->second;
  FaceEntry* face = FindFace(spec);
  if (face) gFaces.emplace(key, face);
  return face;
}

double EmSize(const FontObj* font, const FaceEntry* face) {
  // In doubles: every int height has its size.
  double h = font->spec.height;
  if (h < 0) return -h;
  if (h == 0) h = 12;
  // A positive height is the cell height: ascent plus descent.
  double cell = face->winAscent + face->winDescent;
  return cell > 0 ? h * face->upem / cell : h;
}

void ReleaseFontCache(FontObj* font) {
  if (font->scaled) cairo_scaled_font_destroy(font->scaled);
  font->scaled = nullptr;
}

// Windows-1252 code points of bytes 0x80..0x9F (0 where the code page has none).
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

void AppendUtf8(std::string& out, unsigned cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Decodes one UTF-8 sequence at text[i]; returns its length, 0 when invalid.
std::size_t DecodeUtf8(std::string_view text, std::size_t i, unsigned* cp) {
  auto b = static_cast<unsigned char>(text[i]);
  std::size_t n;
  unsigned v;
  if (b < 0x80) {
    *cp = b;
    return 1;
  } else if ((b & 0xE0) == 0xC0) {
    n = 2;
    v = b & 0x1F;
  } else if ((b & 0xF0) == 0xE0) {
    n = 3;
    v = b & 0x0F;
  } else if ((b & 0xF8) == 0xF0) {
    n = 4;
    v = b & 0x07;
  } else {
    return 0;
  }
  if (i + n > text.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    auto c = static_cast<unsigned char>(text[i + k]);
    if ((c & 0xC0) != 0x80) return 0;
    v = (v << 6) | (c & 0x3F);
  }
  static constexpr unsigned kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (v < kMin[n] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
  *cp = v;
  return n;
}

}  // namespace

// ------------------------------------------------------------------ text

std::string SanitizeText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    unsigned cp;
    std::size_t n = DecodeUtf8(text, i, &cp);
    if (n == 0) {
      auto b = static_cast<unsigned char>(text[i]);
      cp = (b >= 0x80 && b < 0xA0) ? kCp1252High[b - 0x80] : b;
      if (cp == 0) cp = 0xFFFD;
      n = 1;
    }
    if (cp == 0) break;  // text ends at a NUL, as C strings do
    AppendUtf8(out, cp);
    i += n;
  }
  return out;
}

std::string TextToCp1252(std::string_view text) {
  std::string utf8 = SanitizeText(text);
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    unsigned cp = '?';
    std::size_t n = DecodeUtf8(utf8, i, &cp);
    if (n == 0) n = 1;
    char c = '?';
    if (cp < 0x80 || (cp >= 0xA0 && cp < 0x100)) {
      c = static_cast<char>(cp);
    } else {
      for (int k = 0; k < 32; ++k)
        if (kCp1252High[k] == cp) c = static_cast<char>(0x80 + k);
    }
    out += c;
    i += n;
  }
  return out;
}

// ------------------------------------------------------------------ objects

DeviceRect IntersectRects(const DeviceRect& a, const DeviceRect& b) {
  DeviceRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

PenObj* CreatePen(PenStyle style, int width, Color color) {
  return new PenObj{style, width < 0 ? 0 : width, color & 0xFFFFFF, false};
}
BrushObj* CreateSolidBrush(Color color) { return new BrushObj{color & 0xFFFFFF, false, false}; }
FontObj* CreateFont(const FontSpec& spec) {
  auto* f = new FontObj;
  f->spec = spec;
  return f;
}

void DeletePen(PenObj* pen) {
  if (!pen || pen->stock) return;
  if (pen->selections > 0) {
    pen->deletePending = true;
    return;
  }
  delete pen;
}
void DeleteBrush(BrushObj* brush) {
  if (!brush || brush->stock) return;
  if (brush->selections > 0) {
    brush->deletePending = true;
    return;
  }
  delete brush;
}
void DeleteFont(FontObj* font) {
  if (!font || font->stock) return;
  if (font->selections > 0) {
    font->deletePending = true;
    return;
  }
  ReleaseFontCache(font);
  delete font;
}

void ReleaseSelection(PenObj* p) {
  if (p && --p->selections == 0 && p->deletePending) DeletePen(p);
}
void ReleaseSelection(BrushObj* b) {
  if (b && --b->selections == 0 && b->deletePending) DeleteBrush(b);
}
void ReleaseSelection(FontObj* f) {
  if (f && --f->selections == 0 && f->deletePending) DeleteFont(f);
}

PenObj* StockBlackPen() { return &gBlackPen; }
PenObj* StockNullPen() { return &gNullPen; }
BrushObj* StockWhiteBrush() { return &gWhiteBrush; }
BrushObj* StockHollowBrush() { return &gHollowBrush; }
FontObj* StockSystemFont() {
  static FontObj* font = [] {
    auto* f = new FontObj;
    f->spec.face = "System";
    f->spec.height = 16;
    f->spec.weight = 700;
    f->stock = true;
    return f;
  }();
  return font;
}

PenStyle GetPenStyle(const PenObj* pen) { return pen->style; }
int GetPenWidth(const PenObj* pen) { return pen->width; }
Color GetPenColor(const PenObj* pen) { return pen->color; }
bool BrushIsHollow(const BrushObj* brush) { return brush->hollow; }
Color GetBrushColor(const BrushObj* brush) { return brush->color; }
const FontSpec& GetFontSpec(const FontObj* font) { return font->spec; }

std::string GetFontFamilyUsed(const FontObj* font) {
  const FaceEntry* face = nullptr;
  TryTextWithReserve([&] {
    face = ResolveFace(font->spec);
    return face != nullptr;
  });
  return face ? face->family : std::string();
}

bool PrepareFonts() {
  if (FcInit() != FcTrue) return false;
  // The faces of menus and captions, of dialogs and of the system font,
  // regular and bold, by the names the windows ask for them.
  bool made = true;
  for (const char* name : {"Liberation Sans", "Arial", "System"}) {
    FontSpec spec;
    spec.face = name;
    for (int weight : {400, 700}) {
      spec.weight = weight;
      made = TryTextWithReserve([&] { return ResolveFace(spec) != nullptr; }) && made;
    }
  }
  return made;
}

// ------------------------------------------------------------------ font use

namespace {

// One try at the scaled font; null when cairo lacked the memory for it.
cairo_scaled_font_t* MakeScaledFont(FontObj* font) {
  FaceEntry* face = ResolveFace(font->spec);
  if (!face) return nullptr;
  double em = EmSize(font, face);
  cairo_matrix_t fm, ctm;
  cairo_matrix_init_scale(&fm, em, em);
  cairo_matrix_init_identity(&ctm);
  cairo_font_options_t* opt = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(opt, CAIRO_HINT_METRICS_ON);
  cairo_font_options_set_hint_style(opt, CAIRO_HINT_STYLE_SLIGHT);
  cairo_font_options_set_antialias(opt, CAIRO_ANTIALIAS_GRAY);
  cairo_scaled_font_t* scaled = cairo_scaled_font_create(face->cairoFace, &fm, &ctm, opt);
  cairo_font_options_destroy(opt);
  if (cairo_scaled_font_status(scaled) == CAIRO_STATUS_SUCCESS) return scaled;
  cairo_scaled_font_destroy(scaled);
  return nullptr;
}

// One try at a text's width: its glyphs laid out and their advance; false
// when the font lacked the memory for its face, its size or its glyphs.
bool MeasureOnce(FontObj* font, std::string_view utf8, int* width) {
  cairo_glyph_t* g = nullptr;
  const int n = LayoutGlyphs(font, utf8, 0, 0, &g);
  if (!g) return false;
  cairo_scaled_font_t* sf = GetScaledFont(font);
  cairo_text_extents_t ext{};
  if (sf) cairo_scaled_font_glyph_extents(sf, g, n, &ext);
  cairo_glyph_free(g);
  if (!sf || cairo_scaled_font_status(sf) != CAIRO_STATUS_SUCCESS) return false;
  *width = static_cast<int>(std::lround(ext.x_advance));
  return true;
}

}  // namespace

cairo_scaled_font_t* GetScaledFont(FontObj* font) {
  // cairo puts a scaled font that could not make a glyph into an error
  // state for good: it is dropped and made afresh.
  if (font->scaled && cairo_scaled_font_status(font->scaled) != CAIRO_STATUS_SUCCESS) ReleaseFontCache(font);
  if (!font->scaled) font->scaled = MakeScaledFont(font);
  return font->scaled;
}

bool FaceMetrics(FontObj* font, int* ascent, int* descent) {
  // Without its face a font keeps the nominal metrics, so that layouts
  // made meanwhile keep their line heights.
  const FaceEntry* face = ResolveFace(font->spec);
  FaceEntry nominal;
  nominal.upem = kNominalUpem;
  nominal.winAscent = kNominalAscent;
  nominal.winDescent = kNominalDescent;
  const FaceEntry* used = face ? face : &nominal;
  const double em = EmSize(font, used);
  *ascent = std::max(1, static_cast<int>(std::lround(used->winAscent * em / used->upem)));
  *descent = std::max(1, static_cast<int>(std::lround(used->winDescent * em / used->upem)));
  return face != nullptr;
}

void GetFontObjMetrics(FontObj* font, int* ascent, int* descent) {
  TryTextWithReserve([&] { return FaceMetrics(font, ascent, descent); });
}

int LayoutGlyphs(FontObj* font, std::string_view utf8, double x, double y, cairo_glyph_t** glyphs) {
  *glyphs = nullptr;
  if (utf8.empty()) return 0;
  cairo_scaled_font_t* sf = GetScaledFont(font);
  if (!sf) return 0;
  int n = 0;
  if (cairo_scaled_font_text_to_glyphs(sf, x, y, utf8.data(), static_cast<int>(utf8.size()), glyphs, &n, nullptr,
                                       nullptr, nullptr) != CAIRO_STATUS_SUCCESS) {
    *glyphs = nullptr;
    return 0;
  }
  return n;
}

int MeasureFontText(FontObj* font, std::string_view utf8) {
  if (utf8.empty()) return 0;
  int width = 0;
  TryTextWithReserve([&] { return MeasureOnce(font, utf8, &width); });
  return width;
}

bool FontCanShowText(FontObj* font, std::string_view text) {
  // The glyphs of a text not shown before take memory in the caches of the
  // font and of cairo, which the libraries ask the system for themselves: a
  // test makes that memory fail here (and the reserve goes, as for any
  // block refused).
  if (!CountCallerAllocation()) return false;
  const std::string utf8 = SanitizeText(text);
  int width = 0;
  return TryTextWithReserve(
      [&] { return utf8.empty() ? GetScaledFont(font) != nullptr : MeasureOnce(font, utf8, &width); });
}

}  // namespace plat

// fontconfig keeps its parsed configuration for the life of the process and
// frees it only through FcFini, which cairo's cached fonts make unsafe to
// call; the leak checker of the test build is told so here.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libcairo.so\n";
}
