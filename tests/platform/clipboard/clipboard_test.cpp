/*
 * Drives the clipboard through its open, empty, put and close steps with a small recorded
 * metafile, then reads the picture back raw, as a placeable metafile and as a PNG. The clipboard's
 * state is shared by the whole process, so the fixture resets it before and after each test. The
 * first test takes the steps in their proper order. The next two expect refusals for a wrong
 * order, damaged data and injected failures, and the last counts change notifications.
 */
#include <gtest/gtest.h>

#include "platform/clipboard/clipboard.h"
#include "platform/wmf/wmf.h"

namespace {

using namespace plat;

// Records one filled rectangle of w by h and returns the bytes that closing the context yields.
// The stock brush is selected back before the delete, so the new brush is not deleted while still
// in use.
std::vector<std::uint8_t> Picture(int w, int h) {
  Dc* dc = CreateMetafileDc();
  SetMetafileWindow(dc, DeviceRect{0, 0, w, h});
  BrushObj* b = CreateSolidBrush(0xFF0000);
  SelectBrush(dc, b);
  Rectangle(dc, 0, 0, w, h);
  SelectBrush(dc, StockWhiteBrush());
  DeleteBrush(b);
  return CloseMetafileDc(dc);
}

class Clipboard : public ::testing::Test {
 protected:
  void SetUp() override { ResetClipboard(); }
  void TearDown() override { ResetClipboard(); }
};

TEST_F(Clipboard, OpenEmptyPutCloseStoresThePicture) {
  ASSERT_TRUE(OpenClipboard(7));
  EXPECT_FALSE(OpenClipboard(8));  // one opener at a time
  ASSERT_TRUE(EmptyClipboard());
  EXPECT_EQ(GetClipboardOwner(), 7u);
  ClipboardPicture pic{1, 100, 200, Picture(100, 200)};
  ASSERT_TRUE(SetClipboardPicture(pic));
  ASSERT_TRUE(CloseClipboard());
  ClipboardPicture got;
  ASSERT_TRUE(GetClipboardPicture(&got));
  EXPECT_EQ(got.xExt, 100);
  EXPECT_EQ(got.yExt, 200);
  EXPECT_EQ(got.metafile, pic.metafile);
  auto placeable = ClipboardPlaceableMetafile();
  // A placeable header is 22 bytes long, so a larger size means records follow it. Its right and
  // bottom edges are little-endian words at 10 and 12: 100 is stored as 0x64, 0x00.
  ASSERT_GT(placeable.size(), 22u);
  EXPECT_EQ(placeable[10] | (placeable[11] << 8), 100);
  EXPECT_EQ(placeable[12] | (placeable[13] << 8), 200);
  EXPECT_EQ(InspectMetafile(placeable, nullptr), WmfStatus::Ok);
}

TEST_F(Clipboard, StepsOutOfOrderOrBrokenDataAreRefused) {
  ClipboardPicture pic{1, 10, 10, Picture(10, 10)};
  EXPECT_FALSE(EmptyClipboard());          // not open
  EXPECT_FALSE(SetClipboardPicture(pic));  // not open
  EXPECT_FALSE(CloseClipboard());
  ASSERT_TRUE(OpenClipboard(1));
  EXPECT_FALSE(SetClipboardPicture(pic));  // not emptied by this opener
  ASSERT_TRUE(EmptyClipboard());
  ClipboardPicture broken = pic;
  // Half of the bytes cut the metafile off in the middle, which the put has to notice by itself.
  broken.metafile.resize(broken.metafile.size() / 2);
  EXPECT_FALSE(SetClipboardPicture(broken));
  EXPECT_FALSE(OpenClipboard(0));
  ClipboardPicture got;
  // The refused put stored nothing, and the earlier empty left nothing to read.
  EXPECT_FALSE(GetClipboardPicture(&got));
}

TEST_F(Clipboard, InjectedFailuresHitEachStep) {
  ClipboardPicture pic{1, 10, 10, Picture(10, 10)};
  // The flags stand for open, empty, put and close, in that order.
  SetClipboardFailures({true, false, false, false});
  EXPECT_FALSE(OpenClipboard(1));
  SetClipboardFailures({false, true, false, false});
  ASSERT_TRUE(OpenClipboard(1));
  EXPECT_FALSE(EmptyClipboard());
  SetClipboardFailures({false, false, true, true});
  EXPECT_FALSE(SetClipboardPicture(pic));
  EXPECT_FALSE(CloseClipboard());
  SetClipboardFailures({});
  // A close that failed leaves the clipboard open, so the same opener can close it once the
  // failures are lifted.
  EXPECT_TRUE(CloseClipboard());
}

TEST_F(Clipboard, PngRenderingAndChangeHook) {
  // Static because the hook is a lambda without captures; set to zero again for a repeated run in
  // the same process.
  static int changes = 0;
  changes = 0;
  SetClipboardChangedHook([](void*) { ++changes; }, nullptr);
  auto before = GetClipboardSequence();
  ASSERT_TRUE(OpenClipboard(3));
  ASSERT_TRUE(EmptyClipboard());
  ASSERT_TRUE(SetClipboardPicture({1, 40, 30, Picture(40, 30)}));
  ASSERT_TRUE(CloseClipboard());
  EXPECT_GT(GetClipboardSequence(), before);
  EXPECT_EQ(changes, 2);  // emptied, then filled
  auto png = ClipboardPng();
  ASSERT_GT(png.size(), 24u);
  // Width and height of the PNG header (big-endian at 16 and 20).
  EXPECT_EQ((png[16] << 24) | (png[17] << 16) | (png[18] << 8) | png[19], 40);
  EXPECT_EQ((png[20] << 24) | (png[21] << 16) | (png[22] << 8) | png[23], 30);
  DropClipboardContents();
  EXPECT_TRUE(ClipboardPng().empty());
  SetClipboardChangedHook(nullptr, nullptr);
}

}  // namespace
