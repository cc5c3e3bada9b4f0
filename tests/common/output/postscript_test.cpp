/*
 * Checks the PostScript, Illustrator and text line writers by the exact bytes they leave on disk,
 * and two bounding box calculations by their numbers. A writing test opens an empty scratch file,
 * passes its handle to the writers, and reads the file back once the handle is closed. Who closes
 * it is part of what is checked: after an ordinary line the test does, while a trailer or a failed
 * line closes the file itself and clears the caller's variable. Expected lines end in CR LF, so a
 * bare LF fails the comparison.
 */
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

#include "common/output/postscript.h"
#include "common/output/text_lines.h"
#include "tests/common/output/output_fixture.h"
#include "tests/support/output/write_failure.h"

namespace {

class PostScriptLibraryTest : public OutputFolderTest {};

// Also used by the full-disk test, where its size sets the byte limit, so a change to the header
// must be made here for both. The closing translate is the shift that the bounding box tests add.
const std::string kEpsHeaderLines =
    Lines({"%!PS-Adobe-3.0 EPSF-3.0", "%%BoundingBox: 0 0 400 300", "%%EndComments", "%%EndProlog",
           "30 30 translate"});

// A handle is the descriptor plus one, hence the subtraction. F_GETFD only queries the descriptor
// and fails if it is closed. Ask before opening anything else, since the system may give a closed
// number out again.
bool DescriptorIsOpen(FileHandle handle) { return fcntl(static_cast<int>(handle - 1), F_GETFD) != -1; }

// Two groups of cases need working out. For colours, the part missing from all three of red, green
// and blue goes to black: 32768 of 65535 in each gives 0 0 0 0.500, while pure red gives 0 1 1 0.
// For right-aligned text, the position is written without moveto because right_show does the move:
// from x, y and the string it takes the string's width off x, then moves there and shows it.
TEST_F(PostScriptLibraryTest, EachOperationWritesItsLines) {
  constexpr std::int32_t kBox[4] = {0, 0, 400, 300};
  constexpr std::int32_t kTemplate[4] = {-10, 5, 20, 40};
  struct Case {
    const char* name;
    // Takes a pointer so that one signature serves both kinds of writer: those given the handle by
    // value and those that can clear the caller's variable.
    std::function<int(FileHandle*)> write;
    std::string lines;
  } cases[] = {
      {"path start", [](FileHandle* f) { return WritePathStart(*f, 10, 20.5, " moveto"); },
       Lines({"10.000 20.500 moveto"})},
      {"path point", [](FileHandle* f) { return WritePathPoint(*f, -0.25, 12.5, " l"); },
       Lines({"-0.250 12.500 l"})},
      {"white", [](FileHandle* f) { return WritePostScriptCmykColor(*f, {65535, 65535, 65535}, " k"); },
       Lines({"0.000 0.000 0.000 0.000 k"})},
      {"black", [](FileHandle* f) { return WritePostScriptCmykColor(*f, {0, 0, 0}, " K"); },
       Lines({"0.000 0.000 0.000 1.000 K"})},
      {"red",
       [](FileHandle* f) { return WritePostScriptCmykColor(*f, {65535, 0, 0}, " setcmykcolor"); },
       Lines({"0.000 1.000 1.000 0.000 setcmykcolor"})},
      {"grey", [](FileHandle* f) { return WritePostScriptCmykColor(*f, {32768, 32768, 32768}, " k"); },
       Lines({"0.000 0.000 0.000 0.500 k"})},
      {"line width", [](FileHandle* f) { return WritePostScriptLineWidth(*f, 0.25, " w"); },
       Lines({"0.25 w"})},
      // Beyond what an interpreter reads as a number, coordinates and widths
      // stop at a million points, far off any page.
      {"far path point", [](FileHandle* f) { return WritePathPoint(*f, 1e300, -3.4e38, " l"); },
       Lines({"1000000.000 -1000000.000 l"})},
      {"largest path start",
       [](FileHandle* f) { return WritePathStart(*f, -1.7976931348623157e308, 1e6, " moveto"); },
       Lines({"-1000000.000 1000000.000 moveto"})},
      {"far text", [](FileHandle* f) { return WriteEpsText(f, 2, 4e38, -2e6, "abc", 80); },
       Lines({"1000000.000 -1000000.000", "(abc) right_show"})},
      {"far Illustrator text",
       [](FileHandle* f) { return WriteIllustratorTextStart(*f, "Helvetica", 29, 10, 0, -1e39, 5); },
       Lines({"/_Helvetica 10 10 0 0 z", "[1 0 0 1 -1000000.000 5.000]e"})},
      {"wide line", [](FileHandle* f) { return WritePostScriptLineWidth(*f, 1e300, " w"); },
       Lines({"1000000.00 w"})},
      {"operator line", [](FileHandle* f) { return WritePostScriptLine(*f, "stroke", 7); },
       Lines({"stroke"})},
      {"Illustrator text start",
       [](FileHandle* f) { return WriteIllustratorTextStart(*f, "Helvetica", 29, 10, 0, 12.5, 280); },
       Lines({"/_Helvetica 10 10 0 0 z", "[1 0 0 1 12.500 280.000]e"})},
      {"Illustrator text", [](FileHandle* f) { return WriteIllustratorTextString(*f, "Hello", 80); },
       Lines({"5(Hello)t"})},
      {"empty Illustrator text", [](FileHandle* f) { return WriteIllustratorTextString(*f, "", 80); },
       Lines({"0()t"})},
      {"text cut at its maximum length",
       [](FileHandle* f) { return WriteIllustratorTextString(*f, "abcdef", 3); }, Lines({"3(abc)t"})},
      {"Illustrator text end", [](FileHandle* f) { return WriteIllustratorTextEnd(*f); }, Lines({"T"})},
      {"EPS font", [](FileHandle* f) { return WriteEpsFont(*f, "Helvetica", 29, 12); },
       Lines({"/Helvetica findfont", "12 scalefont setfont"})},
      {"EPS text left", [](FileHandle* f) { return WriteEpsText(f, 0, 1, 2, "abc", 80); },
       Lines({"1.000 2.000 moveto", "(abc) show"})},
      {"EPS text alignment 1 is left",
       [](FileHandle* f) { return WriteEpsText(f, 1, 1, 2, "abc", 80); },
       Lines({"1.000 2.000 moveto", "(abc) show"})},
      {"EPS text right", [](FileHandle* f) { return WriteEpsText(f, 2, 1, 2, "abc", 80); },
       Lines({"1.000 2.000", "(abc) right_show"})},
      {"EPS header", [&](FileHandle* f) { return WriteEpsHeader(f, kBox); }, kEpsHeaderLines},
      {"right_show", [](FileHandle* f) { return WriteEpsRightShowProc(f); },
       Lines({"/right_show {", "  dup", "  stringwidth pop", "  4 -1 roll exch sub",
              "  3 -1 roll moveto", "  show", "} def"})},
      {"Illustrator header", [&](FileHandle* f) { return WriteIllustratorHeader(*f, kBox, kTemplate); },
       Lines({"%!PS-Adobe-2.0 EPSF-1.2", "%%DocumentProcSets: Adobe_Illustrator_1.1 0 0",
              "%%BoundingBox: 0 0 400 300", "%%TemplateBox: -10 5 20 40", "%%EndComments",
              "%%EndProlog"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The name is reused, so a case depends on Open emptying the file; otherwise the previous
    // case's lines would still be there.
    FileHandle file = Open("case.ps");
    EXPECT_EQ(c.write(&file), 0);
    // A writer that failed through the pointer has already closed the file and cleared this
    // variable, so the test stops before closing it again.
    ASSERT_NE(file, kNoFileHandle);
    CloseFileHandle(file);
    EXPECT_EQ(Contents("case.ps"), c.lines);
  }
}

// The number before the Illustrator string counts bytes before escaping: a(b)c\d is 7, though its
// escaped form takes 10. Control bytes become three-digit octal escapes, and bytes above 0x7f pass
// unchanged, so an accented letter in UTF-8 counts as 2.
TEST_F(PostScriptLibraryTest, StringsAreEscapedAndTheIllustratorLengthCountsTheTextsOwnBytes) {
  struct Case {
    const char* text;
    const char* illustrator;
    const char* eps;
  } cases[] = {
      {"a(b)c\\d", "7(a\\(b\\)c\\\\d)t", "(a\\(b\\)c\\\\d) show"},
      {"(", "1(\\()t", "(\\() show"},
      {"tab\there\x01\x7f", "10(tab\\011here\\001\\177)t", "(tab\\011here\\001\\177) show"},
      {"line\r\nend", "9(line\\015\\012end)t", "(line\\015\\012end) show"},
      {"\xc3\xa9t\xc3\xa9", "5(\xc3\xa9t\xc3\xa9)t", "(\xc3\xa9t\xc3\xa9) show"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FileHandle file = Open("escape.ps");
    ASSERT_EQ(WriteIllustratorTextString(file, c.text, 80), 0);
    ASSERT_EQ(WriteEpsText(&file, 0, 0, 0, c.text, 80), 0);
    CloseFileHandle(file);
    EXPECT_EQ(Contents("escape.ps"), Lines({c.illustrator, "0.000 0.000 moveto", c.eps}));
  }
}

// The 300 byte label is under its maximum of 1000, so nothing may be cut. The coordinates lie half
// a point inside the million-point limit and must come out unchanged.
TEST_F(PostScriptLibraryTest, LinesHaveNoLengthBound) {
  std::string label(300, 'x');
  FileHandle file = Open("long.ps");
  ASSERT_EQ(WriteIllustratorTextString(file, label.c_str(), 1000), 0);
  ASSERT_EQ(WritePathStart(file, 999999.5, -999999.5, " m"), 0);
  CloseFileHandle(file);
  EXPECT_EQ(Contents("long.ps"), "300(" + label + ")t\r\n999999.500 -999999.500 m\r\n");
}

TEST_F(PostScriptLibraryTest, TrailersWriteTheirLinesAndCloseTheFile) {
  struct Case {
    const char* name;
    int (*trailer)(FileHandle*);
    std::string lines;
  } cases[] = {{"EPS", WriteEpsTrailer, Lines({"showpage", "%%EOF"})},
               {"Illustrator", WriteIllustratorTrailer, Lines({"%%Trailer"})}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileHandle file = Open("trailer.ps");
    // Keeps the handle's value, because the trailer clears the variable and the descriptor could
    // not be checked afterwards.
    FileHandle opened = file;
    EXPECT_EQ(c.trailer(&file), 0);
    EXPECT_EQ(file, kNoFileHandle);
    EXPECT_FALSE(DescriptorIsOpen(opened));
    EXPECT_EQ(Contents("trailer.ps"), c.lines);
  }
}

// The file is full once the header and the procedure's first line are in it.
TEST_F(PostScriptLibraryTest, AFailedLineClosesTheFileAndStopsTheOperation) {
  constexpr std::int32_t kBox[4] = {0, 0, 400, 300};
  const std::string kept = kEpsHeaderLines + Lines({"/right_show {"});
  FileHandle file = Open("full.eps");
  ASSERT_EQ(WriteEpsHeader(&file, kBox), 0);
  FileHandle opened = file;
  {
    // The limit is 98 bytes of header plus 15 for the procedure's first line, 113 in all, so the
    // next line, "  dup", is the first that does not fit.
    FileSizeLimit limit(kept.size());
    EXPECT_EQ(WriteEpsRightShowProc(&file), EFBIG);
  }
  EXPECT_EQ(file, kNoFileHandle);
  EXPECT_FALSE(DescriptorIsOpen(opened));
  EXPECT_EQ(Contents("full.eps"), kept);
  // Nothing more can be written through the cleared variable.
  EXPECT_NE(WriteEpsTrailer(&file), 0);
  EXPECT_EQ(Contents("full.eps"), kept);
}

TEST_F(PostScriptLibraryTest, ATrailerThatCannotWriteClosesTheFileOnceAndReportsTheWrite) {
  FileHandle file = Open("trailer.eps");
  FileHandle opened = file;
  {
    // At a limit of 0 the trailer's first line already fails. The result must be that write's
    // error, not one from closing the file.
    FileSizeLimit limit(0);
    EXPECT_EQ(WriteEpsTrailer(&file), EFBIG);
  }
  EXPECT_EQ(file, kNoFileHandle);
  EXPECT_FALSE(DescriptorIsOpen(opened));
  EXPECT_EQ(Contents("trailer.eps"), "");
}

TEST_F(PostScriptLibraryTest, TextLinesEndInCrLfWhateverRoomTheBufferHas) {
  struct Case {
    const char* text;
    std::int32_t capacity;  // of the buffer; 0: exactly the text and its NUL
    std::string written;
  } cases[] = {
      {"abc", 16, "abc\r\n"},
      {"abc", 0, "abc\r\n"},
      {"ends\r\n", 16, "ends\r\n\r\n"},
      {"", 4, "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string buffer(c.text);
    // Capacity 0 turns "abc" into a 4 byte buffer, which has no room for CR LF after the text.
    std::int32_t capacity = c.capacity ? c.capacity : static_cast<std::int32_t>(buffer.size() + 1);
    // Pads with NULs so that the buffer really has the capacity the writer is told.
    buffer.resize(static_cast<std::size_t>(capacity), '\0');
    FileHandle file = Open("text.txt");
    EXPECT_EQ(WriteTextLine(file, buffer.data(), capacity), 0);
    CloseFileHandle(file);
    EXPECT_EQ(Contents("text.txt"), c.written);
  }
}

TEST_F(PostScriptLibraryTest, TheEpsPictureBoxIsShiftedByTheHeadersTranslation) {
  std::int32_t box[4];
  // Both corners move by 30: 360 by 180 points ends at 390, 210.
  GetEpsPictureBoundingBox(360, 180, box);
  EXPECT_EQ(std::vector<std::int32_t>(box, box + 4), (std::vector<std::int32_t>{30, 30, 390, 210}));
}

// The box of the marks as the file back-ends place them: a whole picture is
// not widened by the scale's rounding, and a page height that is not the
// picture's (a typed 3 cm over a 113 pixel picture) or not whole moves the
// top edge up to cover the marks.
TEST_F(PostScriptLibraryTest, TheEpsMarksBoxCoversTheMarksAfterTheTranslation) {
  struct Case {
    const char* name;
    plat::Rect drawn;
    double scale;
    double pageHeight;
    std::vector<std::int32_t> box;
  };
  // Pixels per point, at 96 pixels and 72 points to the inch: 480 pixels are 360 points.
  const double screen = 96.0 / 72.0;
  // Heights are measured up from the page's bottom, then 30 is added. For the typed 3 cm, the page
  // is 85.04 points and the picture 84.75, so the marks run from 0.29 to 85.04; rounding outwards
  // gives 0 and 86, hence 30 and 116. The moved rectangle spans 100 - 70 = 30 to 100 - 20 = 80,
  // hence 60 and 110.
  const Case cases[] = {
      {"exact picture", {0, 0, 480, 240}, screen, 6.35 / (2.54 / 72.0), {30, 30, 390, 210}},
      {"typed 3 x 5 cm", {0, 0, 188, 113}, screen, 3.0 / (2.54 / 72.0), {30, 30, 171, 116}},
      {"fractional page", {0, 0, 188, 112}, screen, 84.75, {30, 30, 171, 115}},
      {"moved rectangle", {10, 20, 110, 70}, 1.0, 100.0, {40, 60, 140, 110}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::int32_t box[4];
    GetEpsMarksBoundingBox(c.drawn, c.scale, c.pageHeight, box);
    EXPECT_EQ(std::vector<std::int32_t>(box, box + 4), c.box);
  }
}

}  // namespace
