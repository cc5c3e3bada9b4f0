// Text asked for while the address space is short: what the memory reserve
// can pay for is measured and drawn at once, with the reserve let go; what
// it cannot is measured and drawn as nothing then, and as everything once
// the memory has returned. A font is never left broken by one shortage.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/gfx/gfx.h"
#include "platform/sys/sys.h"
#include "tests/support/address_space.h"
#include "tests/support/child_result.h"

namespace {

using namespace plat;

// One text asked for in a child process, under a short limit and after.
struct ShortText {
  const char* name;
  const char* face;
  int height;
  const char* text;
  bool reserve;  // the program holds the memory reserve when the limit comes
};

struct TextAfterShortage {
  bool limited = false;  // the short limit could be set
  int widthShort = -1;
  bool canShowShort = false;
  int inkShort = -1;  // pixels the text drew on an image
  bool reserveHeld = false;
  int widthAfter = 0;
  bool canShowAfter = false;
  int inkAfter = 0;
  char family[64] = {};
};

// Pixels the text left on the white image.
[[maybe_unused]] int InkOf(const Image& image) {
  int ink = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) ink += image.at(x, y) != 0xFFFFFF;
  return ink;
}

// Measures and draws the text, and asks whether the font can show it.
[[maybe_unused]] void AskForText(const ShortText& c, FontObj* font, Dc* measure, Image* image, int* width,
                                 bool* canShow, int* ink) {
  *width = GetTextWidth(measure, c.text);
  *canShow = FontCanShowText(font, c.text);
  Dc* draw = CreateImageDc(image);
  SelectFont(draw, font);
  SetTextColor(draw, 0);
  SetTextAlign(draw, kAlignTop);
  TextOut(draw, 2, 2, c.text);
  SelectFont(draw, StockSystemFont());
  DeleteDc(draw);
  *ink = InkOf(*image);
}

// In a child process: the fonts of the windows are prepared and the images
// made, then the text is asked for under a limit that leaves the heap a
// little room but not the room to map a font file or to draw a large
// text, then again with the limit lifted.
[[maybe_unused]] TextAfterShortage AskUnderShortLimit(const ShortText& c) {
  return ResultOfChild<TextAfterShortage>([&c] {
    TextAfterShortage r;
    PrepareFonts();
    FontSpec spec;
    spec.face = c.face;
    spec.height = c.height;
    FontObj* font = CreateFont(spec);
    Dc* measure = CreateRecordingDc(1, 1);
    SelectFont(measure, font);
    const int side = 4 * -c.height + 40;
    Image shortImage;
    Image afterImage;
    shortImage.resize(side * static_cast<int>(std::strlen(c.text)), side);
    afterImage.resize(side * static_cast<int>(std::strlen(c.text)), side);
    if (c.reserve) TakeMemoryReserve();
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    const rlimit whole = limit;
    limit.rlim_cur = AddressSpaceInUse() + (64 << 10);
    r.limited = setrlimit(RLIMIT_AS, &limit) == 0;
    AskForText(c, font, measure, &shortImage, &r.widthShort, &r.canShowShort, &r.inkShort);
    r.reserveHeld = HoldsMemoryReserve();
    setrlimit(RLIMIT_AS, &whole);
    AskForText(c, font, measure, &afterImage, &r.widthAfter, &r.canShowAfter, &r.inkAfter);
    std::snprintf(r.family, sizeof r.family, "%s", GetFontFamilyUsed(font).c_str());
    return r;
  });
}

TEST(FontShortageTest, TextShortOfMemoryIsShownWithTheReserveOrOnceTheMemoryReturns) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than any limit that tells anything";
#else
  // Liberation Mono is a face no other test of this program opens, so that
  // it is mapped for the first time under the limit; the large text's
  // glyphs and coverage need more memory than the heap has to spare.
  const ShortText cases[] = {
      {"a face not opened yet, no reserve", "Liberation Mono", -11, "Memory", false},
      {"a face not opened yet, with the reserve", "Liberation Mono", -11, "Memory", true},
      {"a large text, with the reserve", "Arial", -300, "Mw", true},
  };
  for (const ShortText& c : cases) {
    SCOPED_TRACE(c.name);
    const TextAfterShortage r = AskUnderShortLimit(c);
    ASSERT_TRUE(r.limited);
    if (c.reserve) {
      EXPECT_GT(r.widthShort, 0);
      EXPECT_TRUE(r.canShowShort);
      EXPECT_GT(r.inkShort, 0);
      EXPECT_FALSE(r.reserveHeld) << "the reserve paid for the text";
      EXPECT_EQ(r.widthShort, r.widthAfter);
    } else {
      EXPECT_EQ(r.widthShort, 0);
      EXPECT_FALSE(r.canShowShort);
      EXPECT_EQ(r.inkShort, 0);
    }
    EXPECT_GT(r.widthAfter, 0);
    EXPECT_TRUE(r.canShowAfter);
    EXPECT_GT(r.inkAfter, 0);
    EXPECT_EQ(std::string(r.family), std::string(c.face) == "Arial" ? "Liberation Sans" : c.face);
  }
#endif
}

}  // namespace
