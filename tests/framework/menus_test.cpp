// Menu bars: installing, inserting popups, greying by command; choosing
// items by mouse and keyboard.
#include "fixture.h"

namespace fwtest {
namespace {

// Reads the bar afresh from the window, so it shows the current state after a replacement or
// insertion. The labels come without the mnemonic mark: "&Data" gives "Data".
std::vector<std::string> Titles(WindowRecord* frame) {
  std::vector<std::string> out;
  plat::MenuHandle bar = plat::GetWindowMenu(frame->hwnd);
  for (int i = 0; i < plat::GetMenuItemCount(bar); ++i)
    out.push_back(plat::testing::MenuLabel(plat::GetMenuItemText(bar, i)));
  return out;
}

// One insertion into the bar File, View, Help: the position asked for, counted from 1, and the
// titles expected afterwards.
struct InsertCase {
  const char* name;
  int position;
  std::vector<std::string> titles;
};
class InsertPopupTest : public FrameworkTest, public ::testing::WithParamInterface<InsertCase> {};
TEST_P(InsertPopupTest, InsertsBeforeTheOneBasedPosition) {
  InsertMenuPopup(TestResources(), frame, 205, GetParam().position, "&Data");
  EXPECT_EQ(Titles(frame), GetParam().titles);
  // The inserted popup carries the resource's items.
  const int index = static_cast<int>(std::find(GetParam().titles.begin(), GetParam().titles.end(), "Data") -
                                     GetParam().titles.begin());
  // The index comes from the expected titles and counts from 0, so position 3 is looked up at
  // index 2. This proves that the popup at that place has the right contents and not just the
  // right title.
  plat::MenuHandle data = plat::GetSubMenu(plat::GetWindowMenu(frame->hwnd), index);
  EXPECT_EQ(plat::GetMenuItemId(data, 0), 205 * 256 + 1);
}
// The bar starts with three titles. Position 3 puts Data before Help and position 1 before File.
// Zero, a negative number and a position past the end all append.
INSTANTIATE_TEST_SUITE_P(
    Table, InsertPopupTest,
    ::testing::Values(InsertCase{"Third", 3, {"File", "View", "Data", "Help"}},
                      InsertCase{"First", 1, {"Data", "File", "View", "Help"}},
                      InsertCase{"Zero", 0, {"File", "View", "Help", "Data"}},
                      InsertCase{"Negative", -2, {"File", "View", "Help", "Data"}},
                      InsertCase{"PastTheEnd", 9, {"File", "View", "Help", "Data"}}),
    [](const ::testing::TestParamInfo<InsertCase>& i) { return std::string(i.param.name); });

TEST_F(FrameworkTest, ReplacingWithAMissingResourceKeepsTheBar) {
  InsertMenuPopup(TestResources(), frame, 205, 3, "&Data");
  // The failed replacement reports -1 and must leave the bar as it was, including the popup
  // inserted just before.
  EXPECT_EQ(ReplaceMenuBar(TestResources(), frame, 999), -1);
  EXPECT_EQ(Titles(frame), (std::vector<std::string>{"File", "View", "Data", "Help"}));
  // A successful replacement builds the bar from its resource again, so the inserted Data popup is
  // gone.
  EXPECT_EQ(ReplaceMenuBar(TestResources(), frame, 230), 0);
  EXPECT_EQ(Titles(frame), (std::vector<std::string>{"File", "View", "Help"}));
  // A missing popup resource inserts nothing.
  InsertMenuPopup(TestResources(), frame, 998, 1, "&None");
  EXPECT_EQ(Titles(frame), (std::vector<std::string>{"File", "View", "Help"}));
}

// A command is found by its id wherever the bar holds it, in a submenu too;
// one the bar does not hold reaches nothing, not even the item at its place
// in the menu shown.
TEST_F(FrameworkTest, ItemsAreGreyedByTheirCommandWhereverTheBarHoldsThem) {
  ASSERT_EQ(ReplaceMenuBar(TestResources(), frame, 231), 0);  // File, Data with its Selection submenu, Help
  // Takes a new snapshot per call, since the states change between calls. A path that is not found
  // is reported as a failure and then counts as not greyed, which avoids reading through a null
  // pointer.
  auto greyed = [&](const char* path) {
    const auto states = h.MenuStates(frame->hwnd);
    const plat::testing::MenuEntryState* e = h.FindMenuEntry(states, path);
    EXPECT_NE(e, nullptr) << path;
    return e != nullptr && e->greyed;
  };
  // A snapshot of the whole bar, so that the three calls that follow are checked for side effects
  // on every entry and not just on the likely ones.
  const auto before = h.MenuStates(frame->hwnd);
  SetMenuCommandEnabled(frame, 204, 1, false);  // View > Data, item 1 as Data > Filter is
  // Here the menu exists in the bar but has no item 9, unlike the calls around it, whose menu
  // number 204 is missing altogether.
  SetMenuCommandEnabled(frame, 234, 9, false);
  SetMenuCommandEnabled(frame, 204, kWholeMenu, false);
  const auto after = h.MenuStates(frame->hwnd);
  // Has to stop the test on a mismatch, because the loop below uses one index for both lists.
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].greyed, before[i].greyed) << after[i].path;

  struct Case {
    int menu;
    int item;
    const char* path;
    const char* besideIt;  // an item that keeps its state
  };
  // With kWholeMenu the entry that changes is the title that opens the menu, found through the
  // menu number its items carry: 234 greys Selection inside Data and leaves Filter alone. 202 does
  // the same for a title on the bar itself.
  const Case cases[] = {
      {205, 1, "Data > Filter", "File > New"},
      {234, 2, "Data > Selection > Deselect", "Data > Selection > Apply"},
      {234, kWholeMenu, "Data > Selection", "Data > Filter"},
      {202, kWholeMenu, "File", "Data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    SetMenuCommandEnabled(frame, c.menu, c.item, false);
    EXPECT_TRUE(greyed(c.path));
    EXPECT_FALSE(greyed(c.besideIt));
    // Enabling the entry again tests the way back and also gives the next case an ungreyed bar to
    // start from.
    SetMenuCommandEnabled(frame, c.menu, c.item, true);
    EXPECT_FALSE(greyed(c.path));
  }
}

// A frame is created without a menu bar until ReplaceMenuBar installs one. The calls have to cope
// with that, and inserting a popup must not create a bar.
TEST_F(FrameworkTest, ItemFunctionsWithoutABarDoNothing) {
  WindowRecord* bare = CreateFrameWindow(TestResources(), "Bare", 0, 0, 0, 0, nullptr, RecordingTable());
  SetMenuCommandEnabled(bare, 202, 1, false);
  SetMenuCommandEnabled(bare, 202, kWholeMenu, false);
  InsertMenuPopup(TestResources(), bare, 205, 1, "&Data");
  EXPECT_EQ(plat::GetWindowMenu(bare->hwnd), nullptr);
  // TearDown takes care of the fixture's frame and its children, so a second frame has to be
  // destroyed by the test that made it.
  DestroyWindowRecord(bare);
}

TEST_F(FrameworkTest, InstallingABarShrinksTheClientArea) {
  WindowRect withBar;
  GetClientBounds(frame, &withBar);
  // Has the same outer size as the fixture's frame, 1000 by 800, so the two client heights can
  // differ by nothing but the menu bar.
  WindowRecord* bare = CreateFrameWindow(TestResources(), "Bare", 0, 0, 1000, 800, nullptr, RecordingTable());
  WindowRect without;
  GetClientBounds(bare, &without);
  EXPECT_EQ(without.height() - withBar.height(), plat::MenuBarHeight());
  // Drops the entries from creating the window, so the resize found below must come from
  // installing the bar.
  g_calls.clear();
  ReplaceMenuBar(TestResources(), bare, 230);
  EXPECT_TRUE(Called("resize Bare 0"));
  DestroyWindowRecord(bare);
}

// ---------------------------------------------------------------- choosing
TEST_F(FrameworkTest, MouseChoiceReachesTheFrameAsMenuAndItem) {
  // ChooseMenu queues the mouse input and tells whether the path was found. Nothing reaches the
  // callbacks until RunLoop processes the queue.
  ASSERT_TRUE(h.ChooseMenu(frame->hwnd, {"File", "Exit"}));
  RunLoop();
  // Comparing the whole list also proves that the command arrived once and that no other command
  // came with it.
  EXPECT_EQ(CallsStartingWith("command"), std::vector<std::string>{"command Frame 202/5"});
  EXPECT_EQ(plat::GetOpenPopupWindow(), plat::kNoWindow);
}

// The command names the submenu's own number, 234, and not the 205 of the Data menu it was opened
// from.
TEST_F(FrameworkTest, MouseChoiceThroughASubmenu) {
  ReplaceMenuBar(TestResources(), frame, 231);
  ASSERT_TRUE(h.ChooseMenu(frame->hwnd, {"Data", "Selection", "Deselect"}));
  RunLoop();
  EXPECT_EQ(CallsStartingWith("command"), std::vector<std::string>{"command Frame 234/2"});
}

TEST_F(FrameworkTest, ClickOnAGreyedItemChoosesNothing) {
  SetMenuCommandEnabled(frame, 202, 2, false);
  // The path exists, so the clicks are queued and the call succeeds even though the item is
  // greyed. The click on Open then chooses nothing and leaves the menu open.
  ASSERT_TRUE(h.ChooseMenu(frame->hwnd, {"File", "Open"}));
  // Then a click outside every menu closes it.
  h.Click({900, 700});
  RunLoop();
  EXPECT_TRUE(CallsStartingWith("command").empty());
  EXPECT_EQ(plat::GetOpenPopupWindow(), plat::kNoWindow);
}

// The first path begins with a real title. Queuing its click before finding that the item is
// missing would leave File open, so the whole path must be resolved before any input is queued.
TEST_F(FrameworkTest, UnknownPathQueuesNothing) {
  EXPECT_FALSE(h.ChooseMenu(frame->hwnd, {"File", "Nothing"}));
  EXPECT_FALSE(h.ChooseMenu(frame->hwnd, {"Nothing"}));
  EXPECT_FALSE(plat::HasQueuedInput());
}

// Keys pressed in order and the one command they should cause; an empty expected text means that
// no command may arrive.
struct KeyMenuCase {
  const char* name;
  bool childFocused;
  std::vector<std::pair<int, std::uint32_t>> keys;  // virtual key, modifiers
  const char* expected;
};
class KeyboardMenuTest : public FrameworkTest, public ::testing::WithParamInterface<KeyMenuCase> {};
TEST_P(KeyboardMenuTest, KeysReachTheBar) {
  // The new child takes the focus, so these cases show that menu keys typed in a child still reach
  // the frame's bar.
  if (GetParam().childFocused) MakeChild("C", 0, 0, 300, 200);
  h.Pump();
  // Creating the child has recorded calls of its own, which are removed before the keys are sent.
  g_calls.clear();
  for (auto [vk, mods] : GetParam().keys) h.Key(vk, mods);
  RunLoop();
  auto commands = CallsStartingWith("command");
  // Tests the first character: an empty text starts with its terminator, and then the list of
  // commands has to be empty.
  if (*GetParam().expected) EXPECT_EQ(commands, std::vector<std::string>{GetParam().expected});
  else EXPECT_TRUE(commands.empty());
  // Holds for cases without a command too: the keys must leave no menu open behind them.
  EXPECT_EQ(plat::GetOpenPopupWindow(), plat::kNoWindow);
}
constexpr std::uint32_t kAlt = plat::kModAlt;
// After Alt alone File is highlighted; Right goes to View, Down opens it and Enter takes Data,
// 204/1. After F10, Enter opens File on New and Down moves to Open, 202/2. Up from New wraps round
// to Exit, 202/5. Alt+Q matches no title and opens nothing, so the N after it can't choose New.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyboardMenuTest,
    ::testing::Values(
        KeyMenuCase{"AltLetterThenMnemonic", false, {{'F', kAlt}, {'X', 0}}, "command Frame 202/5"},
        KeyMenuCase{"AltLetterInAChild", true, {{'F', kAlt}, {'N', 0}}, "command Frame 202/1"},
        KeyMenuCase{"AltAloneThenArrows", false,
                    {{plat::kVkAlt, 0}, {plat::kVkRight, 0}, {plat::kVkDown, 0}, {plat::kVkReturn, 0}},
                    "command Frame 204/1"},
        KeyMenuCase{"F10ThenEnterThenDown", true,
                    {{plat::kVkF10, 0}, {plat::kVkReturn, 0}, {plat::kVkDown, 0}, {plat::kVkReturn, 0}},
                    "command Frame 202/2"},
        KeyMenuCase{"UpWrapsToTheLastItem", false, {{'F', kAlt}, {plat::kVkUp, 0}, {plat::kVkReturn, 0}},
                    "command Frame 202/5"},
        KeyMenuCase{"EscapeTwiceLeaves", false, {{'F', kAlt}, {plat::kVkEscape, 0}, {plat::kVkEscape, 0}}, ""},
        KeyMenuCase{"UnknownLetterOpensNothing", false, {{'Q', kAlt}, {'N', 0}}, ""}),
    [](const ::testing::TestParamInfo<KeyMenuCase>& i) { return std::string(i.param.name); });

TEST_F(FrameworkTest, MnemonicOfAGreyedItemChoosesNothing) {
  SetMenuCommandEnabled(frame, 202, 1, false);
  h.Key('F', plat::kModAlt);
  h.Key('N');
  // The greyed item leaves File open. The first Escape closes the popup and the second leaves the
  // bar.
  h.Key(plat::kVkEscape);
  h.Key(plat::kVkEscape);
  RunLoop();
  EXPECT_TRUE(CallsStartingWith("command").empty());
}

// A letter that one enabled item has chooses it, greyed items are passed
// over, and a letter several enabled items share moves the highlight to the
// next of them after the highlighted item (wrapping round), leaving the
// choice to Enter.
struct SharedLetterCase {
  const char* name;
  bool greyImport;  // File > Import Events...
  std::vector<int> keys;  // after Alt+the first key
  const char* expected;
};
class SharedLetterTest : public FrameworkTest, public ::testing::WithParamInterface<SharedLetterCase> {};
TEST_P(SharedLetterTest, OneEnabledItemIsChosenSeveralAreSteppedThrough) {
  const SharedLetterCase& c = GetParam();
  ASSERT_EQ(ReplaceMenuBar(TestResources(), frame, 232), 0);
  // Greyed before the keys are sent, which leaves Settings as the one enabled item with the letter
  // I.
  if (c.greyImport) SetMenuCommandEnabled(frame, 206, 1, false);
  h.Pump();
  g_calls.clear();
  // The first key goes with Alt to reach the bar. The others are plain letters or keys, handled by
  // the menu mode that is then active.
  h.Key(c.keys.front(), plat::kModAlt);
  for (std::size_t i = 1; i < c.keys.size(); ++i) h.Key(c.keys[i]);
  // Whatever is still open goes with Escapes.
  for (int i = 0; i < 3; ++i) h.Key(plat::kVkEscape);
  // The keys above are queued and take effect here. Escapes left over after a choice must not
  // cause a command either.
  RunLoop();
  auto commands = CallsStartingWith("command");
  if (*c.expected) EXPECT_EQ(commands, std::vector<std::string>{c.expected});
  else EXPECT_TRUE(commands.empty()) << commands.front();
  EXPECT_EQ(plat::GetOpenPopupWindow(), plat::kNoWindow);
}
INSTANTIATE_TEST_SUITE_P(
    Table, SharedLetterTest,
    ::testing::Values(
        SharedLetterCase{"TheOneEnabledItemBesideAGreyedOne", true, {'F', 'I'}, "command Frame 206/3"},
        SharedLetterCase{"SharedLetterOnlyHighlights", false, {'F', 'I'}, ""},
        // The menu opens on its first item, Import: a letter moves on from there.
        SharedLetterCase{"EnterChoosesTheHighlightedOne", false, {'F', 'I', plat::kVkReturn}, "command Frame 206/3"},
        SharedLetterCase{"SecondPressComesRound", false, {'F', 'I', 'I', plat::kVkReturn}, "command Frame 206/1"},
        SharedLetterCase{"ThirdPressWrapsRound", false, {'F', 'S', 'S', 'S', plat::kVkReturn}, "command Frame 206/2"},
        SharedLetterCase{"SharedTitleLetterHighlightsTheNextTitle", false, {'H', 'H', plat::kVkDown, plat::kVkReturn},
                         "command Frame 207/1"}),
    [](const ::testing::TestParamInfo<SharedLetterCase>& i) { return std::string(i.param.name); });

// Alt+'-' opens the active child's system menu, Alt+Space the frame's; a
// letter then chooses in it. In a child, Alt+Space reaches the frame's menu.
struct SysMenuKeyCase {
  const char* name;
  bool child;
  std::uint32_t opener;  // the character typed with Alt
  int letter;
  const char* expected;
};
class SystemMenuKeyTest : public FrameworkTest, public ::testing::WithParamInterface<SysMenuKeyCase> {};
TEST_P(SystemMenuKeyTest, AltOpensTheSystemMenuAndALetterChooses) {
  const SysMenuKeyCase& c = GetParam();
  g_frameCloseDestroys = false;  // the fixture closes the frame itself
  // The child becomes the active one, whose system menu Alt+'-' should open. For Alt+Space it is
  // there to show that the frame's menu opens all the same.
  if (c.child) MakeChild("C", 0, 0, 300, 200);
  h.Pump();
  g_calls.clear();
  const std::int32_t vk = c.opener == ' ' ? plat::kVkSpace : 189;  // the minus key
  // Key and character are given separately because the menu is opened by the character typed, and
  // the minus sign does not share its number with its key.
  h.KeyDown(vk, plat::kModAlt, c.opener);
  h.KeyUp(vk, plat::kModAlt);
  h.Key(c.letter);
  RunLoop();
  // The two kinds of close are collected apart, as the prefix "close" does not match "frameclose".
  // Expecting one entry in the joined list also shows that the other window got no close request.
  std::vector<std::string> closes = CallsStartingWith("close");
  for (const std::string& s : CallsStartingWith("frameclose")) closes.push_back(s);
  EXPECT_EQ(closes, std::vector<std::string>{c.expected});
  EXPECT_EQ(plat::GetOpenPopupWindow(), plat::kNoWindow);
}
// The last case sends the same keys as the second, but from within a child: the entry must name
// the frame, and the child must not be closed.
INSTANTIATE_TEST_SUITE_P(
    Table, SystemMenuKeyTest,
    ::testing::Values(SysMenuKeyCase{"MinusClosesTheChild", true, '-', 'C', "close C"},
                      SysMenuKeyCase{"SpaceClosesTheFrame", false, ' ', 'C', "frameclose Frame"},
                      SysMenuKeyCase{"SpaceInAChildReachesTheFrame", true, ' ', 'C', "frameclose Frame"}),
    [](const ::testing::TestParamInfo<SysMenuKeyCase>& i) { return std::string(i.param.name); });

// Move and Size chosen from a child's system menu by keys.
struct PlacementCase {
  const char* name;
  int item;  // the system menu letter: 'M' move, 'S' size
  std::vector<int> keys;
  plat::Rect expected;  // relative to the start: dx, dy, dwidth, dheight
};
class KeyboardPlacementTest : public FrameworkTest, public ::testing::WithParamInterface<PlacementCase> {};
// Opens the child's system menu, picks Move or Size by its letter and steers with the arrows.
// Enter keeps the new placement and Escape restores the old one.
TEST_P(KeyboardPlacementTest, ArrowsMoveOrSizeAndEscapePutsBack) {
  const PlacementCase& c = GetParam();
  WindowRecord* child = MakeChild("C", 40, 40, 300, 200);
  h.Pump();
  // Taken after Pump, once the child has settled. Comparing differences keeps the expected values
  // independent of where the frame places its client area.
  const plat::Rect before = plat::GetWindowRect(child->hwnd);
  h.KeyDown(189, plat::kModAlt, '-');
  h.KeyUp(189, plat::kModAlt);
  h.Key(c.item);
  for (int k : c.keys) h.Key(k);
  RunLoop();
  const plat::Rect after = plat::GetWindowRect(child->hwnd);
  EXPECT_EQ(after.left - before.left, c.expected.left);
  EXPECT_EQ(after.top - before.top, c.expected.top);
  EXPECT_EQ(after.width() - before.width(), c.expected.right);
  EXPECT_EQ(after.height() - before.height(), c.expected.bottom);
  EXPECT_EQ(plat::GetOpenPopupWindow(), plat::kNoWindow);
}
// An arrow moves by 8: two Rights and one Down give 16 and 8. Six Ups would be 48, but the child
// starts at 40 and stops at the top of the client area, hence -40. When sizing, the first arrow
// picks the edge and later ones move it: three Rights widen by 2 * 8 = 16. Two Lefts pick the left
// edge and move it out by 8, so left falls by 8 while the width grows by 8.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyboardPlacementTest,
    ::testing::Values(
        PlacementCase{"MoveRightAndDown", 'M', {plat::kVkRight, plat::kVkRight, plat::kVkDown, plat::kVkReturn},
                      {16, 8, 0, 0}},
        PlacementCase{"MoveThenEscape", 'M', {plat::kVkRight, plat::kVkDown, plat::kVkEscape}, {0, 0, 0, 0}},
        PlacementCase{"MoveAboveTheClientIsClamped", 'M', {plat::kVkUp, plat::kVkUp, plat::kVkUp, plat::kVkUp,
                                                           plat::kVkUp, plat::kVkUp, plat::kVkReturn},
                      {0, -40, 0, 0}},
        PlacementCase{"SizeTheRightEdge", 'S', {plat::kVkRight, plat::kVkRight, plat::kVkRight, plat::kVkReturn},
                      {0, 0, 16, 0}},
        PlacementCase{"SizeTheLeftEdge", 'S', {plat::kVkLeft, plat::kVkLeft, plat::kVkReturn}, {-8, 0, 8, 0}},
        PlacementCase{"SizeBothEdgesThenEscape", 'S',
                      {plat::kVkDown, plat::kVkDown, plat::kVkRight, plat::kVkLeft, plat::kVkEscape}, {0, 0, 0, 0}}),
    [](const ::testing::TestParamInfo<PlacementCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace fwtest
