// How dialog text is broken into lines and how the message box is sized to
// its text, checked on the headless screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/backend.h"
#include "platform/dialogs/dialogs.h"
#include "platform/dialogs/text_layout.h"
#include "platform/gfx/gfx.h"
#include "platform/testing/harness.h"
#include "platform/windraw/windraw.h"

using namespace plat;
using plat::testing::DialogDriver;
using plat::testing::Harness;

namespace {

// Ten pixels per character (a UTF-8 sequence is one character), so the
// expected lines can be read off the table.
std::int32_t TenPerChar(std::string_view s) {
  std::int32_t n = 0;
  for (char c : s)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n * 10;
}

struct BreakCase {
  const char* name;
  const char* text;
  int width;
  std::vector<std::string> lines;
};
class BreakTextTest : public ::testing::TestWithParam<BreakCase> {};
TEST_P(BreakTextTest, GivesTheLinesOfTheTable) {
  const BreakCase& c = GetParam();
  const std::string text = c.text;
  const auto lines = BreakTextIntoLines(text, c.width, TenPerChar);
  std::vector<std::string> got;
  for (const TextLine& l : lines) {
    got.push_back(text.substr(l.start, l.length));
    EXPECT_EQ(l.width, TenPerChar(got.back())) << got.back();
    // Only a single character may be wider than the limit (the text must advance).
    if (TenPerChar(got.back()) > 10) {
      EXPECT_LE(l.width, c.width) << got.back();
    }
  }
  EXPECT_EQ(got, c.lines);
}
INSTANTIATE_TEST_SUITE_P(
    Table, BreakTextTest,
    ::testing::Values(
        BreakCase{"Empty", "", 100, {""}},
        BreakCase{"FitsOnOneLine", "one two", 100, {"one two"}},
        BreakCase{"WrapsAtBlanks", "one two three", 70, {"one two", "three"}},
        BreakCase{"ExactWidthFits", "abcde fghij", 50, {"abcde", "fghij"}},
        BreakCase{"CrLfBreaks", "first\r\nsecond", 1000, {"first", "second"}},
        BreakCase{"LfBreaks", "first\nsecond", 1000, {"first", "second"}},
        BreakCase{"LoneCrBreaks", "first\rsecond", 1000, {"first", "second"}},
        BreakCase{"EmptyParagraphKept", "a\r\n\r\nb", 1000, {"a", "", "b"}},
        BreakCase{"TwoLfEmptyParagraph", "a\n\nb", 1000, {"a", "", "b"}},
        BreakCase{"FinalLineEndAddsNoLine", "a\r\n", 1000, {"a"}},
        BreakCase{"BlanksAtTheWrapVanish", "one    two", 40, {"one", "two"}},
        BreakCase{"BlanksInsideALineStay", "a  b", 1000, {"a  b"}},
        BreakCase{"LongWordCutByCharacters", "abcdefghij", 40, {"abcd", "efgh", "ij"}},
        BreakCase{"LongWordAfterShortOne", "ab cdefghij", 40, {"ab", "cdef", "ghij"}},
        BreakCase{"NarrowerThanOneCharacter", "abc", 5, {"a", "b", "c"}},
        BreakCase{"Utf8NeverSplit", "\xC3\xA4\xC3\xA4\xC3\xA4", 20, {"\xC3\xA4\xC3\xA4", "\xC3\xA4"}},
        BreakCase{"WrapThenLineEnd", "aa bb cc\r\ndd", 50, {"aa bb", "cc", "dd"}}),
    [](const ::testing::TestParamInfo<BreakCase>& i) { return std::string(i.param.name); });

// What a message box looked like while it ran.
struct BoxShape {
  Rect client;       // of the box
  Rect text;         // the text control, client coordinates of the box
  Rect window;       // screen
  std::vector<Rect> buttons;
  std::string shownText;
  std::vector<int> inkPerLine;  // dark pixels in each line band of the text control
};

BoxShape ShowBox(Harness& h, const std::string& text, int buttons, int icon) {
  BoxShape shape;
  h.OnMessageBox([&](DialogDriver& d) {
    PumpMessages();
    const WinId dlg = d.Dialog();
    const WinId txt = GetDialogItem(dlg, kMessageBoxTextId);
    shape.client = GetClientRect(dlg);
    shape.text = GetWindowRect(txt);
    shape.window = GetWindowScreenRect(dlg);
    shape.shownText = GetWindowText(txt);
    for (int id : {kAnswerOk, kAnswerYes, kAnswerNo, kAnswerCancel})
      if (WinId b = GetDialogItem(dlg, id)) shape.buttons.push_back(GetWindowRect(b));
    if (const Image* img = GetBackingImage(txt)) {
      const int lh = DialogLineHeight();
      for (int top = 0; top + lh <= img->height; top += lh) {
        int ink = 0;
        for (int y = top; y < top + lh; ++y)
          for (int x = 0; x < img->width; ++x) ink += (img->at(x, y) & 0xFFFFFF) == 0 ? 1 : 0;
        shape.inkPerLine.push_back(ink);
      }
    }
    d.Key(kVkReturn);
  });
  ShowMessageBoxWindow(kNoWindow, text.c_str(), "", buttons, icon, 1);
  return shape;
}

bool Inside(const Rect& inner, const Rect& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}
bool Overlap(const Rect& a, const Rect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Everything the box shows lies inside it, the text control holds every
// line the text breaks into at the control's width, and nothing overlaps.
void ExpectNothingClipped(const BoxShape& s, const std::string& text) {
  EXPECT_TRUE(Inside(s.text, s.client));
  const auto lines = BreakTextIntoLines(text, s.text.width(), DialogTextWidth);
  EXPECT_GE(s.text.height(), static_cast<int>(lines.size()) * DialogLineHeight());
  for (const TextLine& l : lines) EXPECT_LE(l.width, s.text.width());
  for (const Rect& b : s.buttons) {
    EXPECT_TRUE(Inside(b, s.client));
    EXPECT_FALSE(Overlap(b, s.text));
    EXPECT_GE(b.top, s.text.bottom);
  }
  const Rect screen{0, 0, GetBackend()->screenWidth, GetBackend()->screenHeight};
  EXPECT_TRUE(Inside(s.window, screen));
}

constexpr const char* kWelcome =
    "Welcome to Vyr for Windows, version X 4.3.3.\r\n\r\n"
    "No preferences file was found, so Vyr starts with its default settings. "
    "Your settings are saved when you exit the program.";

TEST(MessageBoxLayoutTest, WelcomeTextIsWrappedAndItsLineEndsBreakLines) {
  Harness h;
  h.ReportFailuresWith([](const std::string& s) { ADD_FAILURE() << s; });
  InstallWindowDrawing();
  const BoxShape s = ShowBox(h, kWelcome, 0, kIconInformation);
  EXPECT_EQ(s.shownText, kWelcome);  // the text itself is shown unchanged
  ExpectNothingClipped(s, kWelcome);
  const auto lines = BreakTextIntoLines(kWelcome, s.text.width(), DialogTextWidth);
  ASSERT_GE(lines.size(), 4u);  // greeting, blank line, a paragraph wrapped at least once
  EXPECT_EQ(std::string(kWelcome).substr(lines[0].start, lines[0].length),
            "Welcome to Vyr for Windows, version X 4.3.3.");
  EXPECT_EQ(lines[1].length, 0u);
  // The box stays readable: no line runs across most of the screen.
  EXPECT_LE(s.text.width(), 481);
  // Ink on every line that has text, none on the empty line (a line end drawn
  // as a box glyph would leave ink there or at the end of the first line).
  ASSERT_EQ(s.inkPerLine.size(), lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].length == 0) EXPECT_EQ(s.inkPerLine[i], 0) << "line " << i;
    else EXPECT_GT(s.inkPerLine[i], 0) << "line " << i;
  }
}

TEST(MessageBoxLayoutTest, LineEndsOfEitherKindGiveTheSameBox) {
  Harness h;
  h.ReportFailuresWith([](const std::string& s) { ADD_FAILURE() << s; });
  const BoxShape crlf = ShowBox(h, "First line\r\nSecond line", 0, kIconStop);
  const BoxShape lf = ShowBox(h, "First line\nSecond line", 0, kIconStop);
  EXPECT_EQ(crlf.client, lf.client);
  EXPECT_EQ(crlf.text, lf.text);
  EXPECT_EQ(crlf.text.height(), 2 * DialogLineHeight());
}

TEST(MessageBoxLayoutTest, TheBoxGrowsWithItsText) {
  Harness h;
  h.ReportFailuresWith([](const std::string& s) { ADD_FAILURE() << s; });
  std::string words;
  std::vector<BoxShape> shapes;
  for (int n : {1, 4, 40, 400}) {
    words.clear();
    for (int i = 0; i < n; ++i) words += (i ? " " : "") + std::string("word") + std::to_string(i);
    shapes.push_back(ShowBox(h, words, 3, kIconExclamation));
    ExpectNothingClipped(shapes.back(), words);
  }
  // Wider while the text fits one line, then taller.
  EXPECT_LT(shapes[0].text.width(), shapes[1].text.width());
  EXPECT_EQ(shapes[0].text.height(), shapes[1].text.height());
  EXPECT_LT(shapes[1].client.height(), shapes[2].client.height());
  EXPECT_LT(shapes[2].client.height(), shapes[3].client.height());
  // Three buttons side by side, below the text and the icon.
  ASSERT_EQ(shapes[0].buttons.size(), 3u);
  EXPECT_EQ(shapes[0].buttons[0].top, shapes[0].buttons[2].top);
  EXPECT_GE(shapes[0].buttons[0].top, 12 + 32);
}

TEST(MessageBoxLayoutTest, AHugeTextIsWrappedWiderToStayOnTheScreen) {
  Harness h;
  h.ReportFailuresWith([](const std::string& s) { ADD_FAILURE() << s; });
  std::string text;
  for (int i = 0; i < 1500; ++i) text += "wrap me ";
  const BoxShape s = ShowBox(h, text, 0, 0);
  ExpectNothingClipped(s, text);
  EXPECT_GT(s.text.width(), 481);
}

TEST(MessageBoxLayoutTest, AmpersandsAreShownNotTakenAsMnemonics) {
  Harness h;
  h.ReportFailuresWith([](const std::string& s) { ADD_FAILURE() << s; });
  const BoxShape plain = ShowBox(h, "Fit & save", 0, 0);
  const BoxShape doubled = ShowBox(h, "Fit && save", 0, 0);
  EXPECT_EQ(plain.text.width(), DialogTextWidth("Fit & save") + 1);
  EXPECT_GT(doubled.text.width(), plain.text.width());
}

}  // namespace
