// Frame and child window procedures, the message loop, activation, limits.
#include <algorithm>
#include <cfenv>

#include "platform/sys/sys.h"

#include "fixture.h"
#include "platform/windraw/windraw.h"

namespace fwtest {
namespace {

using plat::kModCtrl;

// ---------------------------------------------------------------- accelerators
struct AccelCase {
  const char* name;
  int bar;               // menu resource installed as the bar
  // Typed through the harness as an accelerator; which menu and item it maps to comes from the
  // test resources, not from this table.
  char key;
  bool greyItem;         // grey File > Greyed... (item 3) or leave as is
  bool greyDataTitle;    // grey the popup holding the submenu
  bool disableFrame;
  // Has to be "" and not null for a dropped accelerator, because the test reads the first
  // character to choose its check.
  const char* expected;  // the OnMenuCommand call, or "" when dropped
};

class AccelTest : public FrameworkTest, public ::testing::WithParamInterface<AccelCase> {};

// Runs one accelerator through the real message loop and looks at which menu command, if any, the
// frame's handler receives. Setup comes first and its calls are thrown away, so what is left was
// caused by the key alone.
TEST_P(AccelTest, DeliveredUnlessItsItemIsGreyed) {
  const AccelCase& c = GetParam();
  // The bar has to be in place before the greying below, which acts on the frame's current menu. A
  // non-zero result means there is nothing to test, so the case stops here.
  ASSERT_EQ(ReplaceMenuBar(TestResources(), frame, c.bar), 0);
  if (c.greyItem) SetMenuCommandEnabled(frame, 202, 3, false);
  // kWholeMenu in place of an item number greys the popup itself, so the items below it keep their
  // own state.
  if (c.greyDataTitle) SetMenuCommandEnabled(frame, 205, kWholeMenu, false);
  // A child has the focus: accelerators work whichever window has it.
  MakeChild("Child", 10, 10, 300, 200);
  // Done only after the child exists, so the child is created in the same way in every row.
  if (c.disableFrame) EnableWindowInput(frame, 0);
  h.Pump();
  // Creating the child and pumping has recorded calls of its own; without this they would mix with
  // those of the key.
  g_calls.clear();
  h.Accelerator(c.key);
  // The loop ends with -1 while the frame is still alive. ClosingTheFrameWaitsForTheHandler shows
  // the other result, 0, once the frame is gone.
  EXPECT_EQ(RunLoop(), -1);
  auto commands = CallsStartingWith("command");
  // Comparing the whole list also catches a command delivered twice. In the other branch
  // commands.front() is evaluated only if the check fails, which means the list has an element to
  // show.
  if (*c.expected) EXPECT_EQ(commands, std::vector<std::string>{c.expected});
  else EXPECT_TRUE(commands.empty()) << commands.front();
  // An accelerator never reaches the focus window as a key.
  EXPECT_TRUE(CallsStartingWith("char").empty());
}

// The rows work in pairs. With item 3 of menu 202 greyed, 'N' still gives 202/1 while 'G' is
// dropped. 'B' on bar 231 is dropped once popup 205 above its submenu is greyed, yet on bar 230,
// where no item carries the id, it arrives as 234/2. A missing item therefore does not block an
// accelerator; a greyed one, or a disabled frame, does.
INSTANTIATE_TEST_SUITE_P(
    Table, AccelTest,
    ::testing::Values(
        AccelCase{"EnabledItem", 230, 'N', false, false, false, "command Frame 202/1"},
        AccelCase{"ItemGreyedByGreyingTheOtherItem", 230, 'N', true, false, false, "command Frame 202/1"},
        AccelCase{"GreyedItem", 230, 'G', true, false, false, ""},
        AccelCase{"IdOnlyInASubmenu", 231, 'B', false, false, false, "command Frame 234/2"},
        AccelCase{"IdInASubmenuOfAGreyedMenu", 231, 'B', false, true, false, ""},
        AccelCase{"IdWithNoItem", 230, 'W', false, false, false, "command Frame 203/5"},
        AccelCase{"IdAbsentFromThisBar", 230, 'B', false, false, false, "command Frame 234/2"},
        AccelCase{"DisabledFrame", 230, 'N', false, false, true, ""}),
    [](const ::testing::TestParamInfo<AccelCase>& i) { return std::string(i.param.name); });

// Types the same letter twice, first with the filter on and then off. The second half proves that
// the silence of the first comes from the filter and not from a key that had no target.
TEST_F(FrameworkTest, MessageConsumedByTheFilterIsNeitherTranslatedNorDispatched) {
  MakeChild("Child", 10, 10, 300, 200);
  h.Pump();
  g_calls.clear();
  g_filterKeys = true;
  h.Type("a");
  RunLoop();
  EXPECT_TRUE(CallsStartingWith("key").empty());
  EXPECT_TRUE(CallsStartingWith("char").empty());
  g_filterKeys = false;
  h.Type("a");
  RunLoop();
  // One typed 'a' gives two calls: the key with its virtual code 65 ('A') and then the translated
  // character 97 ('a').
  EXPECT_EQ(CallsStartingWith("key"), std::vector<std::string>{"key Child 65"});
  EXPECT_EQ(CallsStartingWith("char"), std::vector<std::string>{"char Child 97"});
}

// ---------------------------------------------------------------- keys in child windows
struct KeyCase {
  const char* name;
  int key;
  std::uint32_t mods;
  // Non-zero claims the key, and the framework then leaves it alone: the row with Ctrl+F4 and 1
  // expects no close.
  int keyDownResult;  // what OnKeyDown answers for F4
  bool closes;
  bool nextChild;
};
class ChildKeyTest : public FrameworkTest, public ::testing::WithParamInterface<KeyCase> {};

// Sends one key to the upper of two children. The handler has to see it in every row; closing or
// switching comes on top of that, and only when the handler did not claim the key.
TEST_P(ChildKeyTest, FrameworkKeysOnlyWhenTheHandlerLeavesThem) {
  const KeyCase& c = GetParam();
  // Set in every row, 0 included, so no row depends on what an earlier one left in this global.
  g_keyDownHandlesF4 = c.keyDownResult;
  MakeChild("Lower", 0, 0, 300, 200);
  WindowRecord* top = MakeChild("Upper", 40, 40, 300, 200);
  h.Pump();
  g_calls.clear();
  h.Key(c.key, c.mods);
  RunLoop();
  EXPECT_EQ(CallsStartingWith("key"), std::vector<std::string>{"key Upper " + std::to_string(c.key)});
  EXPECT_EQ(Called("close Upper"), c.closes);
  // Closing and switching both put the other child on top, hence the "or". The old pointer is only
  // compared and not followed, since after a close its record may be gone.
  EXPECT_EQ(GetTopChildRecord(frame) != top, c.closes || c.nextChild);
  EXPECT_EQ(Called("activate Lower 1"), c.closes || c.nextChild);
}

// F4 and F6 without Ctrl are there to show that the modifier is required: the handler gets the key
// and the order of the children stays as it was.
INSTANTIATE_TEST_SUITE_P(
    Table, ChildKeyTest,
    ::testing::Values(KeyCase{"F4Alone", plat::kVkF4, 0, 0, false, false},
                      KeyCase{"CtrlF4", plat::kVkF4, kModCtrl, 0, true, false},
                      KeyCase{"CtrlF4HandledByOnKeyDown", plat::kVkF4, kModCtrl, 1, false, false},
                      KeyCase{"CtrlF6", plat::kVkF6, kModCtrl, 0, false, true},
                      KeyCase{"F6Alone", plat::kVkF6, 0, 0, false, false}),
    [](const ::testing::TestParamInfo<KeyCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- scrolling
TEST_F(FrameworkTest, ScrollBarClickIsOneSequence) {
  // This test clicks both bars, so the child is created with both of them.
  WindowRecord* c = MakeChild("C", 0, 0, 400, 300, true, true);
  SetScrollBarRange(c, ScrollBarVertical, 0, 100);
  h.Pump();
  struct Case {
    plat::ScrollBarKind bar;
    plat::testing::ScrollPart part;
    std::string slot;
  };
  using P = plat::testing::ScrollPart;
  // The middle of the range leaves room in both directions, so a thumb moved by a click would show
  // up as something other than pos=50 below.
  SetScrollBarPosition(c, ScrollBarVertical, 50);
  SetScrollBarRange(c, ScrollBarHorizontal, 0, 100);
  SetScrollBarPosition(c, ScrollBarHorizontal, 50);
  // Each row is one click on a bar part with the single handler call it must cause. The last
  // number in the recorded text is the bar: 0 for vertical, 1 for horizontal.
  for (const Case& k : {Case{plat::kBarVertical, P::LineUp, "lineup C 0"},
                        Case{plat::kBarVertical, P::LineDown, "linedown C 0"},
                        Case{plat::kBarVertical, P::PageUp, "pageup C 0"},
                        Case{plat::kBarVertical, P::PageDown, "pagedown C 0"},
                        Case{plat::kBarHorizontal, P::LineUp, "lineup C 1"},
                        Case{plat::kBarHorizontal, P::PageDown, "pagedown C 1"}}) {
    g_calls.clear();
    h.ClickScroll(c->hwnd, k.bar, k.part);
    h.Pump();
    const std::string b = k.bar == plat::kBarVertical ? "0" : "1";
    // The position is still 50 at the end: the framework reports line and page steps but leaves it
    // to the handler to move the thumb, and the recording handler does not.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"begin C " + b, k.slot, "endscroll C " + b + " pos=50"}))
        << k.slot;
    // The flag must be back at 0, otherwise the next click would count as part of this sequence
    // and get no "begin".
    EXPECT_EQ(c->scrolling, 0);
  }
}

TEST_F(FrameworkTest, EndOfScrollWithoutSequenceStillBegins) {
  WindowRecord* c = MakeChild("C", 0, 0, 400, 300, true, true);
  h.Pump();
  g_calls.clear();
  // Sent straight to the window, with no click before it, so the end code is the first thing the
  // sequence sees. The handler still gets a matched pair of begin and end.
  plat::SendMessage(c->hwnd, plat::kMsgVScroll, plat::PackScroll(plat::kScrollEnd, 0), 0);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"begin C 0", "endscroll C 0 pos=0"}));
  // Tracking and top/bottom make no call but still open a sequence.
  g_calls.clear();
  // Two messages, one "begin": the first opens the sequence and the second finds it open. As no
  // end code follows, the flag checked below stays at 1.
  plat::SendMessage(c->hwnd, plat::kMsgVScroll, plat::PackScroll(plat::kScrollThumbTrack, 5), 0);
  plat::SendMessage(c->hwnd, plat::kMsgVScroll, plat::PackScroll(plat::kScrollTop, 0), 0);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"begin C 0"}));
  EXPECT_EQ(c->scrolling, 1);
}

TEST_F(FrameworkTest, ThumbDragCallsNothingUntilEndAndSetsThePosition) {
  WindowRecord* c = MakeChild("C", 0, 0, 400, 300, false, true);
  SetScrollBarRange(c, ScrollBarVertical, 0, 1000);
  h.Pump();
  g_calls.clear();
  // While the thumb is being dragged the handler hears nothing; the new position is set by the
  // time of the end call.
  h.DragThumb(c->hwnd, plat::kBarVertical, 60);
  h.Pump();
  // An ASSERT, because the lines below index both elements.
  ASSERT_EQ(g_calls.size(), 2u);
  EXPECT_EQ(g_calls[0], "begin C 0");
  // Where the thumb lands depends on the size of the bar, so the value is read back instead of
  // being written here as a number. The check for more than 0 makes sure that the drag moved it at
  // all.
  const int pos = GetScrollBarPosition(c, ScrollBarVertical);
  EXPECT_GT(pos, 0);
  EXPECT_EQ(g_calls[1], "endscroll C 0 pos=" + std::to_string(pos));
}

// Counts the steps of a held arrow: one on the press, one when the full delay has passed, one
// after a further interval. That gives the three "linedown" calls, and the release then ends the
// sequence.
TEST_F(FrameworkTest, HeldArrowRepeatsOnTheClockUntilReleased) {
  WindowRecord* c = MakeChild("C", 0, 0, 400, 300, false, true);
  SetScrollBarRange(c, ScrollBarVertical, 0, 100);
  h.Pump();
  g_calls.clear();
  h.PressScroll(c->hwnd, plat::kBarVertical, plat::testing::ScrollPart::LineDown);
  // Steps queued with Then run in order during the Pump below, while the button is still held.
  // They capture by reference, so they have to run before this test returns.
  h.Then([&] { h.AdvanceClock(plat::kScrollRepeatDelayMs - 1); });
  // This millisecond completes the delay: the two steps together advance the clock by exactly
  // kScrollRepeatDelayMs.
  h.Then([&] { h.AdvanceClock(1); });
  h.Then([&] { h.AdvanceClock(plat::kScrollRepeatIntervalMs); });
  h.Then([&] { h.Release(h.ScrollPartPoint(c->hwnd, plat::kBarVertical, plat::testing::ScrollPart::LineDown)); });
  h.Pump();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"begin C 0", "linedown C 0", "linedown C 0", "linedown C 0",
                                               "endscroll C 0 pos=0"}));
}

struct ScrollKeyCase {
  int key;
  const char* slot;
  // Bar number as it appears in the recorded calls: 0 vertical, 1 horizontal.
  int bar;
};
class ScrollKeyTest : public FrameworkTest, public ::testing::WithParamInterface<ScrollKeyCase> {};
// A key has no release to wait for, so HandleScrollKey makes all three calls before it returns.
// The list is checked straight away, with no Pump, and the scrolling flag is already back at 0.
TEST_P(ScrollKeyTest, KeyBecomesBeginSlotEnd) {
  WindowRecord* c = MakeChild("C", 0, 0, 400, 300);
  h.Pump();
  g_calls.clear();
  EXPECT_EQ(HandleScrollKey(c, GetParam().key), 1);
  const std::string b = std::to_string(GetParam().bar);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"begin C " + b, std::string(GetParam().slot) + " C " + b,
                                               "endscroll C " + b + " pos=0"}));
  EXPECT_EQ(c->scrolling, 0);
}
// Only Left and Right go to the horizontal bar; they share the "lineup" and "linedown" slots with
// Up and Down and differ from them in the bar number alone.
INSTANTIATE_TEST_SUITE_P(Table, ScrollKeyTest,
                         ::testing::Values(ScrollKeyCase{plat::kVkPageUp, "pageup", 0},
                                           ScrollKeyCase{plat::kVkPageDown, "pagedown", 0},
                                           ScrollKeyCase{plat::kVkEnd, "end", 0},
                                           ScrollKeyCase{plat::kVkHome, "start", 0},
                                           ScrollKeyCase{plat::kVkLeft, "lineup", 1},
                                           ScrollKeyCase{plat::kVkUp, "lineup", 0},
                                           ScrollKeyCase{plat::kVkRight, "linedown", 1},
                                           ScrollKeyCase{plat::kVkDown, "linedown", 0}));

// The result 0 tells the caller that the key is still free to use. No "begin" may be recorded
// either, as nothing would end that sequence.
TEST_F(FrameworkTest, OtherKeysAreNoScrollKeys) {
  WindowRecord* c = MakeChild("C", 0, 0, 400, 300);
  g_calls.clear();
  EXPECT_EQ(HandleScrollKey(c, plat::kVkDelete), 0);
  EXPECT_EQ(HandleScrollKey(c, 'A'), 0);
  EXPECT_TRUE(g_calls.empty());
}

// ---------------------------------------------------------------- activation
TEST_F(FrameworkTest, MinimisingTheTopChildActivatesTheOneBelow) {
  MakeChild("A", 0, 0, 300, 200);
  MakeChild("B", 20, 20, 300, 200);
  WindowRecord* c = MakeChild("C", 40, 40, 300, 200);
  h.Pump();
  g_calls.clear();
  plat::ShowWindow(c->hwnd, plat::kShowMinimized);
  // The number is the show state: 2 for minimised here, 1 for maximised and 0 for normal in the
  // tests further down.
  EXPECT_TRUE(Called("resize C 2"));
  EXPECT_EQ(NameOf(GetTopChildRecord(frame)), "B");
  EXPECT_TRUE(Called("activate B 1"));
  // The focus has to move along with the activation, or keys would still go to the minimised
  // window.
  EXPECT_EQ(plat::GetFocus(), GetTopChildRecord(frame)->hwnd);
}

TEST_F(FrameworkTest, MinimisingOrClosingTheLowestChildActivatesNothing) {
  // A is created first and so lies below B. It is not the active child, and losing it must leave
  // B's activation untouched.
  WindowRecord* a = MakeChild("A", 0, 0, 300, 200);
  MakeChild("B", 20, 20, 300, 200);
  h.Pump();
  g_calls.clear();
  plat::ShowWindow(a->hwnd, plat::kShowMinimized);
  EXPECT_TRUE(CallsStartingWith("activate").empty());
  DestroyWindowRecord(a);
  // The list was not cleared in between, so this covers both the minimising and the destruction.
  EXPECT_TRUE(CallsStartingWith("activate").empty());
  EXPECT_EQ(NameOf(GetTopChildRecord(frame)), "B");
}

TEST_F(FrameworkTest, ClosingTheTopChildActivatesTheNextAndClickingActivates) {
  WindowRecord* a = MakeChild("A", 0, 0, 300, 200);
  // Placed at x = 400, clear of A, which ends at 300, so that the click below lands on A and not
  // on B.
  WindowRecord* b = MakeChild("B", 400, 0, 300, 200);
  h.Pump();
  g_calls.clear();
  h.ClickClient(a->hwnd, {10, 10});
  h.Pump();
  EXPECT_EQ(GetTopChildRecord(frame), a);
  // The two calls belong together: the child that loses the activation hears 0 and the one that
  // gains it hears 1.
  EXPECT_TRUE(Called("activate B 0"));
  EXPECT_TRUE(Called("activate A 1"));
  g_calls.clear();
  h.ClickCloseBox(a->hwnd);
  h.Pump();
  EXPECT_TRUE(Called("close A"));
  EXPECT_EQ(GetTopChildRecord(frame), b);
  EXPECT_TRUE(Called("activate B 1"));
}

TEST_F(FrameworkTest, NextChildSkipsWindowsWithoutRecord) {
  WindowRecord* a = MakeChild("A", 0, 0, 300, 200);
  // A plain window between the two children: it has no record.
  plat::CreateInfo ci;
  // The default procedure in place of the framework's means that no WindowRecord is ever attached
  // to this window.
  ci.procOverride = plat::DefaultProc;
  ci.style = plat::kStyleChild | plat::kStyleVisible;
  ci.parent = frame->hwnd;
  const plat::WinId plain = plat::CreateWindowFrom(ci);
  WindowRecord* c = MakeChild("C", 40, 40, 300, 200);
  // Checks the starting order, which is C, plain, A from the top. Everything after this relies on
  // it.
  ASSERT_EQ(plat::GetWindowBelow(c->hwnd), plain);
  g_calls.clear();
  // Only the window directly below counts. A does have a record, but it lies under the plain
  // window and is not reached.
  ActivateNextChild(c->hwnd);
  // The window below has no record, and above it is only C itself: nothing.
  EXPECT_TRUE(CallsStartingWith("activate").empty());
  plat::BringToTop(plain);
  plat::BringToTop(c->hwnd);  // order now C, plain, A
  plat::BringToTop(a->hwnd);  // order now A, C, plain
  // Now C lies directly below A and has a record, so it is the one activated.
  ActivateNextChild(a->hwnd);
  EXPECT_EQ(GetTopChildRecord(frame), c);
  // Frame handle: no parent, nothing happens.
  g_calls.clear();
  ActivateNextChild(frame->hwnd);
  EXPECT_TRUE(g_calls.empty());
}

TEST_F(FrameworkTest, CreatedChildIsActiveShownAndFocused) {
  WindowRecord* a = MakeChild("A", 0, 0, 300, 200);
  EXPECT_TRUE(plat::IsVisible(a->hwnd));
  EXPECT_EQ(plat::GetFocus(), a->hwnd);
  EXPECT_TRUE(plat::IsCaptionActive(a->hwnd));
  // "create" must come before all other calls, including the activation that the same creation
  // causes, so a handler can prepare its data there.
  EXPECT_EQ(g_calls.front(), "create A");
  // The frame's caption following the activation reaches the top child.
  g_calls.clear();
  plat::SendMessage(frame->hwnd, plat::kMsgCaptionActivate, 0);
  EXPECT_TRUE(Called("activate A 0"));
  // A second child takes the activation: the first one's caption turns
  // inactive and the first one hears of it.
  plat::SendMessage(frame->hwnd, plat::kMsgCaptionActivate, 1);
  // Cleared after the frame is active again, so the "activate A 0" expected below can only come
  // from the creation of B.
  g_calls.clear();
  WindowRecord* b = MakeChild("B", 20, 20, 300, 200);
  EXPECT_TRUE(plat::IsCaptionActive(b->hwnd));
  EXPECT_FALSE(plat::IsCaptionActive(a->hwnd));
  EXPECT_TRUE(Called("activate A 0"));
  EXPECT_TRUE(Called("activate B 1"));
}

TEST_F(FrameworkTest, SystemMenuHasTheFrameworksCloseAndNextItems) {
  WindowRecord* a = MakeChild("A", 0, 0, 300, 200);
  WindowRecord* b = MakeChild("B", 20, 20, 300, 200);
  plat::MenuHandle sys = plat::GetSystemMenu(b->hwnd);
  std::vector<std::string> texts;
  for (int i = 0; i < plat::GetMenuItemCount(sys); ++i) texts.push_back(plat::GetMenuItemText(sys, i));
  // The tab separates the label from the key text, and the ampersand marks the letter that chooses
  // the item. Both are part of the stored text and have to match exactly.
  EXPECT_NE(std::find(texts.begin(), texts.end(), "&Close\tCtrl+F4"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Nex&t\tCtrl+F6"), texts.end());
  // Choosing Next from the system menu with the mouse activates the other child.
  h.Pump();
  h.ClickPart(b->hwnd, plat::NcPart::SysMenuBox);
  // Runs inside the Pump below, when the click on the menu box has already opened the popup.
  h.Then([&] {
    plat::WinId popup = plat::GetOpenPopupWindow();
    // An ASSERT in a lambda leaves only the lambda. The test itself goes on and then also fails at
    // its last check.
    ASSERT_NE(popup, plat::kNoWindow);
    plat::MenuHandle m = plat::GetPopupWindowMenu(popup);
    for (int i = 0; i < plat::GetMenuItemCount(m); ++i)
      if (plat::GetMenuItemText(m, i) == "Nex&t\tCtrl+F6") {
        plat::Rect r = plat::GetPopupItemRect(popup, i);
        plat::Rect s = plat::GetWindowScreenRect(popup);
        // The item rectangle is relative to the popup, so the popup's screen origin is added to
        // its centre. For example, an item from 20 to 40 in a popup whose top is at 100 is clicked
        // at y = 130.
        h.Click({s.left + (r.left + r.right) / 2, s.top + (r.top + r.bottom) / 2});
      }
  });
  h.Pump();
  EXPECT_EQ(GetTopChildRecord(frame), a);
}

// A child brought back from its minimised or maximised state, or out of its
// normal one, by the mouse: its caption buttons (a minimised child's
// minimise box restores it), its system menu and a double click on its
// caption.
struct CaptionUseCase {
  const char* name;
  plat::ShowCommand start;
  plat::NcPart part;
  int clicks;               // 2: a second click, `pause` after the first
  std::uint32_t pause;      // ms
  int letter;               // typed into the menu the click opened (0: none)
  plat::ShowState expected;
};
class CaptionUseTest : public FrameworkTest, public ::testing::WithParamInterface<CaptionUseCase> {};
// Puts the child into its starting state, clicks, optionally clicks again or types a letter, and
// then compares the final state. The calls are cleared after the start state is set, so a resize
// found later comes from the mouse or the menu.
TEST_P(CaptionUseTest, ButtonsMenuAndDoubleClickChangeTheShowState) {
  const CaptionUseCase& c = GetParam();
  WindowRecord* child = MakeChild("C", 40, 40, 300, 200);
  plat::ShowWindow(child->hwnd, c.start);
  h.Pump();
  g_calls.clear();
  h.ClickPart(child->hwnd, c.part);
  if (c.clicks == 2) {
    h.Pump();
    // Moves the harness clock, with no real waiting; 0 keeps both clicks at the same moment.
    h.AdvanceClock(c.pause);
    h.ClickPart(child->hwnd, c.part);
  }
  // The menu opened by the click takes this key, so 'R' picks its Restore item.
  if (c.letter != 0) h.Key(c.letter);
  h.Pump();
  EXPECT_EQ(plat::GetShowState(child->hwnd), c.expected);
  if (c.expected == plat::kStateNormal) {
    // The child was created at 40,40 with size 300 by 200, so its right and bottom edges are 340
    // and 240. Coming back from another state must give exactly that rectangle again.
    EXPECT_EQ(plat::GetWindowRect(child->hwnd), (plat::Rect{40, 40, 340, 240}));
    // Only a window that came back from another state was resized.
    EXPECT_EQ(Called("resize C 0"), c.start != plat::kShowNormal);
  }
  // Holds for all rows, but matters for the one that opens the system menu: choosing an item must
  // also close it.
  EXPECT_EQ(plat::GetOpenPopupWindow(), plat::kNoWindow);
}
constexpr std::uint32_t kQuick = 0;
// One millisecond past the double click limit, so the second click counts as a new single click.
constexpr std::uint32_t kSlow = plat::kDoubleClickMs + 1;
// The first two rows differ only in the pause: quick clicks restore the minimised child, slow ones
// leave it minimised. A double click on the caption of a normal child does not maximise it.
INSTANTIATE_TEST_SUITE_P(
    Table, CaptionUseTest,
    ::testing::Values(
        CaptionUseCase{"MinimisedDoubleClickOnCaption", plat::kShowMinimized, plat::NcPart::Caption, 2, kQuick, 0,
                       plat::kStateNormal},
        CaptionUseCase{"MinimisedTwoSlowClicksOnCaption", plat::kShowMinimized, plat::NcPart::Caption, 2, kSlow, 0,
                       plat::kStateMinimized},
        CaptionUseCase{"MinimisedMinimiseBoxRestores", plat::kShowMinimized, plat::NcPart::MinBox, 1, kQuick, 0,
                       plat::kStateNormal},
        CaptionUseCase{"MinimisedMaximiseBox", plat::kShowMinimized, plat::NcPart::MaxBox, 1, kQuick, 0,
                       plat::kStateMaximized},
        CaptionUseCase{"MinimisedSystemMenuRestore", plat::kShowMinimized, plat::NcPart::SysMenuBox, 1, kQuick, 'R',
                       plat::kStateNormal},
        CaptionUseCase{"MaximisedDoubleClickOnCaption", plat::kShowMaximized, plat::NcPart::Caption, 2, kQuick, 0,
                       plat::kStateNormal},
        CaptionUseCase{"NormalDoubleClickOnCaptionKeepsItNormal", plat::kShowNormal, plat::NcPart::Caption, 2, kQuick,
                       0, plat::kStateNormal},
        CaptionUseCase{"NormalMinimiseBox", plat::kShowNormal, plat::NcPart::MinBox, 1, kQuick, 0,
                       plat::kStateMinimized}),
    [](const ::testing::TestParamInfo<CaptionUseCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- limits
struct MoveCase {
  const char* name;
  int x, y;       // requested position (frame client coordinates)
  // -1, -2 and -3 are marks for the left, right and bottom limit, which resolve() in the test
  // turns into coordinates. Other values are taken as they are, so a row cannot expect one of
  // these three as a real position.
  int ex, ey;     // where the window must end up; INT32_MIN: formula below
};
class PositionLimitTest : public FrameworkTest, public ::testing::WithParamInterface<MoveCase> {};
TEST_P(PositionLimitTest, ChildStaysWithinReach) {
  WindowRecord* c = MakeChild("C", 100, 100, 300, 200);
  const MoveCase& k = GetParam();
  MoveWindowTo(c, k.x, k.y);
  // The limits are derived from the caption height, so they follow a change of it. With a caption
  // of 18, E is 38 and the left limit for a 300 wide child is -282, which keeps 18 pixels in view.
  const int hcap = plat::CaptionHeight(), E = 2 * hcap + 2;
  const plat::Rect fr = plat::GetWindowRect(frame->hwnd);
  const int W = fr.width(), H = fr.height();
  auto resolve = [&](int v, bool isX) {
    // 300 is the width of the child created above; the two have to change together.
    if (v == -1) return hcap - 300;   // at least h pixels on the left
    if (v == -2) return W - hcap;     // right edge
    if (v == -3) return H - E - hcap; // bottom edge
    (void)isX;
    return v;
  };
  const plat::Rect r = plat::GetWindowRect(c->hwnd);
  EXPECT_EQ(r.left, resolve(k.ex, true));
  EXPECT_EQ(r.top, resolve(k.ey, false));
  // The limit moves the window as a whole and does not cut it down to fit.
  EXPECT_EQ(r.width(), 300);
}
// "JustVisibleLeft" asks for -282, still within reach, and gets it unchanged, while "FarLeft" is
// pulled back. The top limit is a plain 0, which keeps the caption in view. Each row exceeds one
// axis at most, and the other must stay as requested.
INSTANTIATE_TEST_SUITE_P(Table, PositionLimitTest,
                         ::testing::Values(MoveCase{"Inside", 50, 60, 50, 60},
                                           MoveCase{"FarLeft", -1000, 60, -1, 60},
                                           MoveCase{"JustVisibleLeft", 18 - 300, 60, 18 - 300, 60},
                                           MoveCase{"AboveClient", 50, -40, 50, 0},
                                           MoveCase{"FarRight", 5000, 60, -2, 60},
                                           MoveCase{"FarDown", 50, 5000, 50, -3}),
                         [](const ::testing::TestParamInfo<MoveCase>& i) { return std::string(i.param.name); });

TEST_F(FrameworkTest, CaptionDragIsLimitedLikeAMove) {
  WindowRecord* c = MakeChild("C", 100, 100, 300, 200);
  h.Pump();
  // Far beyond both limits at once; the mouse has to end at the same left and top limits as
  // MoveWindowTo in the table above.
  h.DragCaption(c->hwnd, -2000, -2000);
  h.Pump();
  const plat::Rect r = plat::GetWindowRect(c->hwnd);
  EXPECT_EQ(r.left, plat::CaptionHeight() - 300);
  EXPECT_EQ(r.top, 0);
  EXPECT_TRUE(Called("move C 0"));
}

TEST_F(FrameworkTest, MinimumTrackingSizeLimitsBorderSizing) {
  WindowRecord* c = MakeChild("C", 100, 100, 300, 200);
  SetWindowMinimumSize(c, 150, 120);
  int w = 0, hh = 0;
  GetWindowMinimumSize(c, &w, &hh);
  EXPECT_EQ(w, 150);
  EXPECT_EQ(hh, 120);
  h.Pump();
  // Without a limit this would leave 50 by 50 (300 - 250 and 200 - 150). Both sides have to stop
  // at the minimum, 150 by 120.
  h.DragCorner(c->hwnd, -250, -150);
  h.Pump();
  const plat::Rect r = plat::GetWindowRect(c->hwnd);
  EXPECT_EQ(r.width(), 150);
  EXPECT_EQ(r.height(), 120);
  EXPECT_TRUE(Called("resize C 0"));
}

TEST_F(FrameworkTest, FrameResizeKeepsAMaximisedChildMaximised) {
  MakeChild("A", 0, 0, 300, 200);
  WindowRecord* c = MakeChild("C", 10, 10, 300, 200);
  ShowWindowMaximised(c);
  EXPECT_EQ(plat::GetShowState(c->hwnd), plat::kStateMaximized);
  const plat::Rect before = plat::GetWindowRect(c->hwnd);
  g_calls.clear();
  ResizeWindow(frame, 1200, 900);
  EXPECT_TRUE(Called("resize Frame 0"));
  EXPECT_EQ(plat::GetShowState(c->hwnd), plat::kStateMaximized);
  EXPECT_TRUE(plat::IsVisible(c->hwnd));
  const plat::Rect after = plat::GetWindowRect(c->hwnd);
  // The child must grow by as much as the frame. The 200 and 100 hold for a frame that was 1000 by
  // 800 before the resize, so they depend on the size the fixture gives it.
  EXPECT_EQ(after.width() - before.width(), 200);
  EXPECT_EQ(after.height() - before.height(), 100);
  // It still fills the client area from its left edge.
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(NameOf(GetTopChildRecord(frame)), "C");
}

TEST_F(FrameworkTest, MaximisedChildFillsTheClientAreaAndRestores) {
  // With the frame's own caption and border, and with a window manager's
  // (the frame then has none of its own).
  const plat::Backend* own = plat::GetBackend();
  plat::Backend managed = *own;
  managed.externalDecorations = true;
  // The cast gives both list elements the same type, const Backend*; without it the list's type
  // could not be deduced.
  for (const plat::Backend* backend : {own, static_cast<const plat::Backend*>(&managed)}) {
    SCOPED_TRACE(backend->externalDecorations ? "window manager's decorations" : "own decorations");
    plat::SetBackend(backend);
    // Repeated in each pass so that the frame is laid out again under the backend just set.
    ResizeWindow(frame, 800, 600);
    WindowRecord* c = MakeChild("C", 10, 10, 300, 200, true, true);
    g_calls.clear();
    ShowWindowMaximised(c);
    EXPECT_TRUE(Called("resize C 1"));
    WindowRect client;
    GetClientBounds(frame, &client);
    // Nothing of the frame's background shows at any edge.
    const plat::Rect r = plat::GetWindowRect(c->hwnd);
    // Inequalities, because the child's border may reach past the client area on each side.
    EXPECT_LE(r.left, 0);
    EXPECT_LE(r.top, 0);
    EXPECT_GE(r.right, client.right);
    EXPECT_GE(r.bottom, client.bottom);
    // Only the border lies outside: the caption and both scroll bars are
    // whole inside the frame's client area.
    auto inFrame = [&](plat::NcPart part) {
      // Part rectangles are relative to the child's own corner. Adding its position brings them
      // into the frame's client coordinates, the same ones that client uses.
      return plat::OffsetRect(plat::GetNcPartRect(c->hwnd, part), r.left, r.top);
    };
    EXPECT_GE(inFrame(plat::NcPart::Caption).top, 0);
    EXPECT_LE(inFrame(plat::NcPart::HScroll).bottom, client.bottom);
    EXPECT_LE(inFrame(plat::NcPart::VScroll).right, client.right);
    ShowWindowNormal(c);
    EXPECT_EQ(plat::GetWindowRect(c->hwnd), (plat::Rect{10, 10, 310, 210}));
    EXPECT_TRUE(Called("resize C 0"));
    // The next pass creates its own "C" and must not find this one still there.
    DestroyWindowRecord(c);
  }
  // managed is a local, so the backend must not point to it after the test. The loop has no ASSERT
  // that could return before this line.
  plat::SetBackend(own);
}

// ---------------------------------------------------------------- mouse
TEST_F(FrameworkTest, PressCapturesDragFollowsAndReleaseEnds) {
  WindowRecord* c = MakeChild("C", 0, 0, 400, 300);
  h.Pump();
  g_calls.clear();
  h.MoveClient(c->hwnd, {5, 5});
  // The end point is absolute and the drag takes two steps, so the first one is the midpoint: (10
  // - 30) / 2 = -10 and (20 + 40) / 2 = 30.
  h.DragClient(c->hwnd, {10, 20}, {-30, 40}, 2);
  h.Pump();
  // Moves before the press are no drags; the press captures, so moves
  // outside the client area still reach the window.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"down C 10,20 captured=0", "drag C -10,30", "drag C -30,40",
                                               "up C -30,40"}));
  // The press handler recorded captured=0, so the capture starts after that call. Here both the
  // record's flag and the platform's own capture have to be cleared again.
  EXPECT_EQ(c->mouseCaptured, 0);
  EXPECT_EQ(plat::GetCapture(), plat::kNoWindow);
}

// ---------------------------------------------------------------- frame close and loop end
TEST_F(FrameworkTest, ClosingTheFrameWaitsForTheHandler) {
  // First the handler only takes note of the close: the frame survives and the loop ends with -1.
  // Then the handler destroys the frame, and the loop ends with 0.
  g_frameCloseDestroys = false;
  h.ClickCloseBox(frame->hwnd);
  EXPECT_EQ(RunLoop(), -1);
  EXPECT_TRUE(Called("frameclose Frame"));
  EXPECT_TRUE(plat::IsWindow(frame->hwnd));
  g_frameCloseDestroys = true;
  g_calls.clear();
  // Kept as a plain handle, since the record can no longer be asked for it once the frame is
  // destroyed.
  const plat::WinId fw = frame->hwnd;
  h.ClickCloseBox(fw);
  EXPECT_EQ(RunLoop(), 0);
  EXPECT_FALSE(plat::IsWindow(fw));
  // The record went with the window, so the fixture's pointer must not keep its old value.
  frame = nullptr;
}

TEST_F(FrameworkTest, FrameFollowsItsMovesResizesAndEnabledState) {
  g_calls.clear();
  MoveWindowTo(frame, 30, 40);
  EXPECT_TRUE(Called("move Frame 0"));
  plat::ShowWindow(frame->hwnd, plat::kShowMaximized);
  EXPECT_TRUE(Called("resize Frame 1"));
  EnableWindowInput(frame, 0);
  EnableWindowInput(frame, 1);
  EXPECT_EQ(CallsStartingWith("enable"), (std::vector<std::string>{"enable Frame 0", "enable Frame 1"}));
}

// ---------------------------------------------------------------- key peek
TEST_F(FrameworkTest, PeekKeyDownTakesKeysOnlyForTheTopChild) {
  WindowRecord* a = MakeChild("A", 0, 0, 300, 200);
  WindowRecord* b = MakeChild("B", 20, 20, 300, 200);
  h.Pump();
  // Only this one key is queued. The refused calls come first, so the later success also proves
  // that they left the key in the queue.
  h.Key(plat::kVkBreak, kModCtrl);
  int vk = 0;
  EXPECT_EQ(PeekKeyDown(nullptr, frame, a, &vk), 0);
  EXPECT_EQ(PeekKeyDown(nullptr, frame, nullptr, &vk), 0);
  EXPECT_EQ(PeekKeyDown(nullptr, frame, b, &vk), 1);
  EXPECT_EQ(vk, plat::kVkBreak);
  // The successful call removed the key, so the same question now finds nothing.
  EXPECT_EQ(PeekKeyDown(nullptr, frame, b, &vk), 0);
}

// ---------------------------------------------------------------- entry
int g_mainCalls = 0;
// Stays false both when the init routine is not run and when it runs too late.
bool g_initBeforeMain = false;
// -1 is no rounding mode, so a main routine that was not called cannot pass for one that saw the
// right mode.
int g_roundingSeenByMain = -1;
// The counter is still 0 only if the main routine has not been entered yet.
void TestInit() { g_initBeforeMain = g_mainCalls == 0; }
// The entry takes plain functions, which cannot capture a test's locals, so the findings go out
// through the globals above.
int TestMain(InstanceHandle) {
  g_mainCalls++;
  g_roundingSeenByMain = std::fegetround();
  return -1;
}

// The main routine's result is the entry's, so that a program that could
// not start (this one answers -1) ends with a status that says so.
TEST(WinMainTest, ResetsFloatingPointRunsInitThenMainOnceAndReturnsItsResult) {
  plat::testing::Harness h;
  // A mode other than the default, set on purpose: the main routine can see FE_TONEAREST only if
  // WinMain has reset it.
  std::fesetround(FE_UPWARD);
  SetApplicationInit(TestInit);
  SetApplicationMain(TestMain);
  EXPECT_EQ(WinMain(TestResources(), nullptr, nullptr, 0), -1);
  EXPECT_EQ(g_mainCalls, 1);
  EXPECT_TRUE(g_initBeforeMain);
  EXPECT_EQ(g_roundingSeenByMain, FE_TONEAREST);
  // The test registers no classes itself, so finding them shows that WinMain did.
  EXPECT_NE(plat::FindWindowClass(kFrameWindowClass), nullptr);
  EXPECT_NE(plat::FindWindowClass(kChildWindowClass), nullptr);
  // The routines and the rounding mode outlive this test, so all three are put back for the tests
  // that follow.
  SetApplicationInit(nullptr);
  SetApplicationMain(nullptr);
  std::fesetround(FE_TONEAREST);
}

TEST(WindowCreationTest, FailsCleanlyWhenTheRecordCannotBeAllocated) {
  plat::testing::Harness h;
  RegisterWindowClasses(TestResources());
  // Armed just around the one call under test and switched off before the checks, so that these
  // can allocate as usual.
  plat::ArmAllocationFailure(1);
  EXPECT_EQ(CreateFrameWindow(TestResources(), "F", 0, 0, 0, 0, nullptr, RecordingTable()), nullptr);
  plat::ArmAllocationFailure(0);
  // The children of kNoWindow are the top level windows. A failed creation must not leave a window
  // without a record among them.
  EXPECT_TRUE(plat::GetChildren(plat::kNoWindow).empty());
  // The same call now succeeds, which shows that the failure came from the allocation and left
  // nothing behind that gets in the way.
  WindowRecord* f = CreateFrameWindow(TestResources(), "F", 0, 0, 0, 0, nullptr, RecordingTable());
  ASSERT_NE(f, nullptr);
  plat::ArmAllocationFailure(1);
  EXPECT_EQ(CreateChildWindow(TestResources(), f, "C", 0, 0, 0, 0, 0, 0, nullptr, RecordingTable()), nullptr);
  plat::ArmAllocationFailure(0);
  // The frame must be without children too, as later code walks them to find the top child's
  // record.
  EXPECT_TRUE(plat::GetChildren(f->hwnd).empty());
  DestroyWindowRecord(f);
}

TEST(WindowClassIconTest, FrameAndChildClassesCarryTwoDifferentOpaqueImages) {
  plat::testing::Harness h;
  RegisterWindowClasses(TestResources());
  const plat::WindowClass* frame = plat::FindWindowClass(kFrameWindowClass);
  const plat::WindowClass* child = plat::FindWindowClass(kChildWindowClass);
  ASSERT_NE(frame, nullptr);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(frame->iconId, 32512);
  EXPECT_EQ(child->iconId, 190);
  // Both sizes are checked separately, because an icon may hold a different image for each.
  for (int size : {16, 32}) {
    std::vector<std::uint32_t> f, c;
    ASSERT_TRUE(plat::RenderIcon(frame->icon, size, &f));
    ASSERT_TRUE(plat::RenderIcon(child->icon, size, &c));
    EXPECT_NE(f, c);
    // The middle of each icon is painted (not transparent) and not of one colour.
    const auto mid = static_cast<std::size_t>(size / 2 * size + size / 2);
    // The top byte of a pixel is its alpha; 0xFF is fully opaque.
    EXPECT_EQ(f[mid] >> 24, 0xFFu);
    EXPECT_EQ(c[mid] >> 24, 0xFFu);
    // Transparent pixels are left out of the count, so an outline around a single flat colour
    // would not be enough to pass.
    EXPECT_GT(std::count_if(f.begin(), f.end(), [&](std::uint32_t p) { return p != f[mid] && (p >> 24); }), 0);
  }
}

}  // namespace
}  // namespace fwtest
