#include <gtest/gtest.h>

#include <vector>

#include "platform/backend/headless/headless.h"
#include "platform/core/menu.h"
#include "platform/testing/harness.h"
#include "platform/sys/sys.h"
#include "platform/windraw/composition_for_tests.h"
#include "platform/windraw/windraw.h"

namespace {

using namespace plat;

Color gPaintColor = 0xFF0000;

MsgParam Proc(WinId win, std::uint32_t id, MsgParam wp, MsgParam lp) {
  if (id == kMsgPaint) {
    PaintInfo info;
    auto* dc = static_cast<Dc*>(BeginPaint(win, &info));
    if (dc) {
      BrushObj* b = CreateSolidBrush(gPaintColor);
      SelectBrush(dc, b);
      SelectPen(dc, StockNullPen());
      Rect c = GetClientRect(win);
      Rectangle(dc, c.left, c.top, c.right, c.bottom);
      SelectBrush(dc, StockWhiteBrush());
      DeleteBrush(b);
    }
    EndPaint(win, info);
    return 0;
  }
  return DefaultProc(win, id, wp, lp);
}

Color Screen(Point p) { return headless::ScreenPixel(p.x, p.y) & 0xFFFFFF; }

class WindowDrawing : public ::testing::Test {
 protected:
  plat::testing::Harness h;
  WinId frame = kNoWindow;
  void SetUp() override {
    InstallWindowDrawing();
    WindowClass cls;
    cls.name = "Painted";
    cls.proc = Proc;
    RegisterWindowClass(cls);
    CreateInfo ci;
    ci.className = "Painted";
    ci.title = "Frame";
    ci.style = kStyleOverlapped | kStyleVisible;
    ci.x = 100;
    ci.y = 100;
    ci.width = 400;
    ci.height = 300;
    frame = CreateWindowFrom(ci);
    MenuHandle bar = CreateMenu();
    MenuHandle file = CreateMenu();
    AppendMenuItem(file, 0, 101, "&Open");
    AppendMenuItem(bar, kMenuPopup, 0, "&File", file);
    SetWindowMenu(frame, bar);
    SetActiveWindow(frame);
    gPaintColor = 0xFF0000;
    PumpMessages();
  }
  // A visible child of the frame, 200 x 150 at (10, 10).
  CreateInfo ChildInfo(const char* className, std::uint32_t extraStyle = 0) const {
    CreateInfo ci;
    ci.className = className;
    ci.title = "Child";
    ci.style = kStyleChild | kStyleOverlapped | kStyleVisible | extraStyle;
    ci.parent = frame;
    ci.x = 10;
    ci.y = 10;
    ci.width = 200;
    ci.height = 150;
    return ci;
  }
};

TEST_F(WindowDrawing, FrameShowsCaptionMenuBarAndPaintedClient) {
  ASSERT_NE(frame, kNoWindow);
  Point cap = h.PartCenter(frame, NcPart::Caption);
  EXPECT_EQ(Screen({cap.x + 60, cap.y}), kActiveCaptionColor);
  Rect bar = GetNcPartRect(frame, NcPart::MenuBar);
  Rect wr = GetWindowScreenRect(frame);
  EXPECT_EQ(Screen({wr.left + bar.right - 5, wr.top + bar.top + 3}), kFaceColor);
  Point c = ClientToScreen(frame, {20, 20});
  EXPECT_EQ(Screen(c), 0xFF0000u);
  // The menu title's text is drawn: some dark pixel inside its rectangle.
  Rect title = OffsetRect(GetMenuBarItemRect(frame, 0), wr.left, wr.top);
  int dark = 0;
  for (int y = title.top; y < title.bottom; ++y)
    for (int x = title.left; x < title.right; ++x) dark += Screen({x, y}) == 0;
  EXPECT_GT(dark, 5);
}

TEST_F(WindowDrawing, ChildWindowsAreComposedIntoTheirParent) {
  gPaintColor = 0x00FF00;
  WinId child = CreateWindowFrom(ChildInfo("Painted", kStyleVScroll));
  ASSERT_NE(child, kNoWindow);
  PumpMessages();
  EXPECT_EQ(Screen(ClientToScreen(child, {5, 5})), 0x00FF00u);
  EXPECT_EQ(Screen(ClientToScreen(frame, {300, 200})), 0xFF0000u);  // outside the child
  Point thumbArea = h.PartCenter(child, NcPart::VScrollUp);
  EXPECT_EQ(Screen(thumbArea) == kFaceColor || Screen(thumbArea) == 0, true);
}

// The box that brings a window back to its normal size shows the same sign
// whichever box it is: the maximise box of a maximised window and the
// minimise box of a minimised one.
TEST_F(WindowDrawing, ABoxThatRestoresShowsTheRestoreSignWhicheverBoxItIs) {
  const WinId child = CreateWindowFrom(ChildInfo("Painted"));
  ASSERT_NE(child, kNoWindow);
  auto box = [&](NcPart part) {
    PumpMessages();
    const Rect r = OffsetRect(GetNcPartRect(child, part), GetWindowScreenRect(child).left,
                              GetWindowScreenRect(child).top);
    std::vector<Color> pixels;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) pixels.push_back(Screen({x, y}));
    return pixels;
  };
  const std::vector<Color> minimise = box(NcPart::MinBox), maximise = box(NcPart::MaxBox);
  ShowWindow(child, kShowMaximized);
  const std::vector<Color> restore = box(NcPart::MaxBox);
  EXPECT_NE(restore, maximise);
  ShowWindow(child, kShowRestore);
  ShowWindow(child, kShowMinimized);
  EXPECT_EQ(box(NcPart::MinBox), restore);
  EXPECT_NE(box(NcPart::MinBox), minimise);
  EXPECT_EQ(box(NcPart::MaxBox), maximise);
}

TEST_F(WindowDrawing, DrawingOutsidePaintingIsShownAtOnce) {
  auto* dc = static_cast<Dc*>(GetWindowDrawContext(frame));
  ASSERT_NE(dc, nullptr);
  SetRop2(dc, Rop2::NotXor);
  MoveTo(dc, 0, 30);
  LineTo(dc, 100, 30);
  ReleaseWindowDrawContext(frame, dc);
  // No loop ran: the release presented it. NOT-XOR of black over red is cyan-ish.
  EXPECT_EQ(Screen(ClientToScreen(frame, {50, 30})), static_cast<Color>(~(0 ^ 0xFF0000) & 0xFFFFFF));
  const Image* img = GetBackingImage(frame);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->width, GetClientRect(frame).width());
}

// Without memory for a child's backing image the child is not made: its
// creation gives no window, its procedure hears nothing, the tree holds
// nothing of it and the frame shows what it showed. A window whose image
// cannot follow a larger client area stays open, undrawn (the face colour
// shows where its client area is), and is drawn at its next painting that
// has the memory. A frame keeps its composition from its creation on, so
// what is drawn is shown at once without asking for memory.
TEST_F(WindowDrawing, AWindowWithoutMemoryForItsImageIsNotMadeOrStaysUndrawn) {
  gPaintColor = 0x00FF00;
  static int messagesHeard = 0;
  messagesHeard = 0;
  WindowClass counted;
  counted.name = "Counted";
  counted.proc = [](WinId win, std::uint32_t id, MsgParam wp, MsgParam lp) -> MsgParam {
    ++messagesHeard;
    return Proc(win, id, wp, lp);
  };
  RegisterWindowClass(counted);
  const CreateInfo ci = ChildInfo("Counted");
  ArmAllocationFailure(1);
  EXPECT_EQ(CreateWindowFrom(ci), kNoWindow);
  ArmAllocationFailure(0);
  EXPECT_EQ(messagesHeard, 0);
  EXPECT_TRUE(GetChildren(frame).empty());
  PumpMessages();
  EXPECT_EQ(Screen(ClientToScreen(frame, {20, 20})), 0xFF0000u);

  const WinId child = CreateWindowFrom(ci);
  ASSERT_NE(child, kNoWindow);
  PumpMessages();
  EXPECT_EQ(Screen(ClientToScreen(child, {5, 5})), 0x00FF00u);
  ArmAllocationFailure(1);
  SetWindowPos(child, 10, 10, 300, 200, kPosNoZOrder | kPosNoActivate);
  ArmAllocationFailure(0);
  ASSERT_TRUE(IsWindow(child));
  ASSERT_NE(GetBackingImage(child), nullptr);
  EXPECT_EQ(GetBackingImage(child)->width, 0);
  EXPECT_EQ(Screen(ClientToScreen(child, {5, 5})), kFaceColor) << "undrawn";
  PumpMessages();
  EXPECT_EQ(GetBackingImage(child)->width, GetClientRect(child).width());
  EXPECT_EQ(Screen(ClientToScreen(child, {5, 5})), 0x00FF00u) << "drawn at its paint, which had the memory";

  auto drawBlue = [&] {
    auto* dc = static_cast<Dc*>(GetWindowDrawContext(frame));
    ASSERT_NE(dc, nullptr);
    BrushObj* blue = CreateSolidBrush(0x0000FF);
    SelectBrush(dc, blue);
    SelectPen(dc, StockNullPen());
    Rectangle(dc, 300, 200, 340, 240);
    SelectBrush(dc, StockWhiteBrush());
    DeleteBrush(blue);
    ReleaseWindowDrawContext(frame, dc);
  };
  const long allocations = AllocationCount();
  drawBlue();
  EXPECT_EQ(AllocationCount(), allocations);
  EXPECT_EQ(Screen(ClientToScreen(frame, {320, 220})), 0x0000FFu);
}

}  // namespace

namespace {
TEST_F(WindowDrawing, ComposedImageMatchesTheScreen) {
  plat::Image img;
  plat::ComposeTopLevel(frame, &img);
  plat::Rect wr = plat::GetWindowScreenRect(frame);
  ASSERT_EQ(img.width, wr.width());
  int diff = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      diff += img.at(x, y) != (plat::headless::ScreenPixel(wr.left + x, wr.top + y) & 0xFFFFFF);
  EXPECT_EQ(diff, 0);
  if (const char* out = std::getenv("HOLMIRA_WINDRAW_PNG")) plat::WriteImagePng(img, out);
}

// A class icon that is half opaque green (left), half transparent (right).
void HalfGreenIcon(std::uint32_t* px, int size) {
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) px[y * size + x] = x < size / 2 ? 0xFF00FF00u : 0u;
}
constexpr res::IconTemplate kHalfGreen{7, HalfGreenIcon};

TEST(WindowIconTest, TheClassIconFillsTheSystemMenuBoxAndLetsTheCaptionShowThrough) {
  plat::testing::Harness h;
  InstallWindowDrawing();
  WindowClass cls;
  cls.name = "WithIcon";
  cls.proc = Proc;
  cls.icon = &kHalfGreen;
  RegisterWindowClass(cls);
  CreateInfo ci;
  ci.className = "WithIcon";
  ci.title = "Iconic";
  ci.style = kStyleOverlapped | kStyleVisible;
  ci.x = 50;
  ci.y = 50;
  ci.width = 300;
  ci.height = 200;
  WinId win = CreateWindowFrom(ci);
  SetActiveWindow(win);
  PumpMessages();
  const Rect box = OffsetRect(GetNcPartRect(win, NcPart::SysMenuBox), GetWindowScreenRect(win).left,
                              GetWindowScreenRect(win).top);
  ASSERT_FALSE(box.empty());
  const int size = std::min(box.width(), box.height());
  const int x0 = box.left + (box.width() - size) / 2, y0 = box.top + (box.height() - size) / 2;
  EXPECT_EQ(Screen({x0 + 1, y0 + size / 2}), 0x00FF00u);
  EXPECT_EQ(Screen({x0 + size - 2, y0 + size / 2}), kActiveCaptionColor);  // transparent half
}

TEST(WindowIconTest, RenderIconRefusesWhatItCannotDraw) {
  std::vector<std::uint32_t> px;
  EXPECT_FALSE(RenderIcon(nullptr, 16, &px));
  EXPECT_FALSE(RenderIcon(&kHalfGreen, 0, &px));
  EXPECT_FALSE(RenderIcon(&kHalfGreen, 257, &px));
  ASSERT_TRUE(RenderIcon(&kHalfGreen, 4, &px));
  EXPECT_EQ(px, (std::vector<std::uint32_t>{0xFF00FF00u, 0xFF00FF00u, 0, 0, 0xFF00FF00u, 0xFF00FF00u, 0, 0,
                                            0xFF00FF00u, 0xFF00FF00u, 0, 0, 0xFF00FF00u, 0xFF00FF00u, 0, 0}));
}

}  // namespace

namespace {

TEST(WindowEraseTest, DefaultErasingFillsTheClientWithTheClassBackground) {
  plat::testing::Harness h;
  InstallWindowDrawing();
  WindowClass cls;
  cls.name = "Workspace";
  cls.proc = DefaultProc;
  cls.eraseWithWorkspaceColour = true;
  RegisterWindowClass(cls);
  CreateInfo ci;
  ci.className = "Workspace";
  ci.title = "Frame";
  ci.style = kStyleOverlapped | kStyleVisible;
  ci.x = 10;
  ci.y = 10;
  ci.width = 300;
  ci.height = 200;
  WinId win = CreateWindowFrom(ci);
  PumpMessages();
  // The client's backing image exists from the first paint; what shows is
  // the class background, not the image's initial white.
  ASSERT_NE(GetBackingImage(win), nullptr);
  EXPECT_EQ(Screen(ClientToScreen(win, {20, 20})), kWorkspaceColor);
  InvalidateRect(win, nullptr, true);
  PumpMessages();
  EXPECT_EQ(Screen(ClientToScreen(win, {150, 100})), kWorkspaceColor);
}

}  // namespace
