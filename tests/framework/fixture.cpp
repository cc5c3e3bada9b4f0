/*
 * Gives the framework tests a frame window whose callbacks write what happens to them into one
 * list of texts, g_calls. SetUp resets the shared switches, creates the frame with
 * RecordingTable() and the resources of TestResources(), and empties the list, so that a test sees
 * the calls it caused itself. The tests then drive the windows and look for entries with Called or
 * CallsStartingWith. TearDown destroys the windows still open and frees the child records. List
 * and switches are globals because the callbacks are plain functions with no access to the fixture
 * object.
 */
#include "fixture.h"

#include "framework/base/files.h"

namespace fwtest {

// Entries stay in call order and read as callback word, window title, then arguments, as in
// "resize Bare 0". The tests compare these texts literally, so a change of format breaks them.
std::vector<std::string> g_calls;
int g_keyDownHandlesF4 = 0;
bool g_filterKeys = false;
bool g_frameCloseDestroys = true;
bool g_childCloseDestroys = true;

// Windows are told apart by their title, so two open windows with one title give the same entries.
// The title is read from the live window.
std::string NameOf(WindowRecord* r) { return r ? plat::GetWindowText(r->hwnd) : "null"; }

namespace {

void Add(WindowRecord* r, const std::string& what) { g_calls.push_back(what + " " + NameOf(r)); }
void Add2(WindowRecord* r, const std::string& what, int a) {
  g_calls.push_back(what + " " + NameOf(r) + " " + std::to_string(a));
}

void OnCreate(WindowRecord* r) { Add(r, "create"); }
void OnMenuCommand(WindowRecord* r, int menu, int item) {
  g_calls.push_back("command " + NameOf(r) + " " + std::to_string(menu) + "/" + std::to_string(item));
}
// Also records mouseCaptured as it is at the moment of the call, so a test can tell whether
// capture was taken before the callback ran.
void OnMouseDown(WindowRecord* r, int x, int y) {
  g_calls.push_back("down " + NameOf(r) + " " + std::to_string(x) + "," + std::to_string(y) + " captured=" +
                    std::to_string(r->mouseCaptured));
}
void OnMouseDrag(WindowRecord* r, int x, int y) {
  g_calls.push_back("drag " + NameOf(r) + " " + std::to_string(x) + "," + std::to_string(y));
}
void OnMouseUp(WindowRecord* r, int x, int y) {
  g_calls.push_back("up " + NameOf(r) + " " + std::to_string(x) + "," + std::to_string(y));
}
void OnBeginScroll(WindowRecord* r, int bar) { Add2(r, "begin", bar); }
void OnLineUp(WindowRecord* r, int bar) { Add2(r, "lineup", bar); }
void OnPageUp(WindowRecord* r, int bar) { Add2(r, "pageup", bar); }
void OnToStart(WindowRecord* r, int bar) { Add2(r, "start", bar); }
void OnToEnd(WindowRecord* r, int bar) { Add2(r, "end", bar); }
void OnPageDown(WindowRecord* r, int bar) { Add2(r, "pagedown", bar); }
void OnLineDown(WindowRecord* r, int bar) { Add2(r, "linedown", bar); }
// Adds the scroll bar position as it stands when scrolling ends, which the other scroll callbacks
// leave out.
void OnEndScroll(WindowRecord* r, int bar) {
  g_calls.push_back("endscroll " + NameOf(r) + " " + std::to_string(bar) + " pos=" +
                    std::to_string(GetScrollBarPosition(r, bar)));
}
void OnMove(WindowRecord* r, int state) { Add2(r, "move", state); }
void OnResize(WindowRecord* r, int state) { Add2(r, "resize", state); }
// The entry is written first because naming the window needs its record, which must not be used
// once it is destroyed. With the switch off the window survives the close request.
void OnClose(WindowRecord* r) {
  Add(r, "close");
  if (g_childCloseDestroys) DestroyWindowRecord(r);
}
void OnActivate(WindowRecord* r, int active) { Add2(r, "activate", active); }
void OnPaint(WindowRecord* r, DrawingRecord*) { Add(r, "paint"); }
void OnEnable(WindowRecord* r, int enabled) { Add2(r, "enable", enabled); }
// F4 gets the answer the test has chosen; other keys report 0, not handled.
int OnKeyDown(WindowRecord* r, int key) {
  Add2(r, "key", key);
  return key == plat::kVkF4 ? g_keyDownHandlesF4 : 0;
}
void OnChar(WindowRecord* r, int ch) { Add2(r, "char", ch); }
// Consumes key-down and character messages while the switch is on. Other messages pass, so
// painting and mouse input go on as usual.
int OnFilterMessage(WindowRecord*, WindowMessage* m) {
  return g_filterKeys && (m->id == plat::kMsgKeyDown || m->id == plat::kMsgChar) ? 1 : 0;
}
void OnFrameClose(WindowRecord* r) {
  Add(r, "frameclose");
  if (g_frameCloseDestroys) DestroyWindowRecord(r);
}

using plat::res::Item;
using plat::res::MenuItemTemplate;
using plat::res::Popup;
using plat::res::Separator;

// A command id is menu number * 256 + item number: Exit is 202 * 256 + 5 = 51717 and reaches
// OnMenuCommand as 202 and 5. The ampersand marks the mnemonic letter, and the text after the tab
// is the shortcut shown beside the item.
constexpr MenuItemTemplate kFile[] = {
    Item("&New\tCtrl+N", 202 * 256 + 1), Item("&Open\tCtrl+O", 202 * 256 + 2),
    Item("&Greyed\tCtrl+G", 202 * 256 + 3), Separator(), Item("E&xit", 202 * 256 + 5),
};
// Used as a submenu of kData, yet its items carry menu number 234 and not 205. A choice here is
// therefore reported as 234/2, whatever menu it hangs under.
constexpr MenuItemTemplate kSelection[] = {
    Item("&Apply", 234 * 256 + 1), Item("&Deselect\tCtrl+B", 234 * 256 + 2),
};
constexpr MenuItemTemplate kData[] = {
    Item("&Filter", 205 * 256 + 1), Popup("S&election", kSelection),
};
// Has item number 1 just as Data > Filter does, so a lookup by place instead of by full command
// would confuse the two.
constexpr MenuItemTemplate kView[] = {Item("&Data", 204 * 256 + 1)};
constexpr MenuItemTemplate kHelp[] = {Item("&About", 209 * 256 + 1)};
constexpr MenuItemTemplate kBar[] = {Popup("&File", kFile), Popup("&View", kView), Popup("&Help", kHelp)};
constexpr MenuItemTemplate kBarWithData[] = {
    Popup("&File", kFile), Popup("&Data", kData), Popup("&Help", kHelp),
};
// Letters that several items share: two titles have H, and in the File
// menu two items have I and two have S.
constexpr MenuItemTemplate kSharedFile[] = {
    Item("&Import Events...", 206 * 256 + 1), Item("&Save", 206 * 256 + 2), Item("Sett&ings...", 206 * 256 + 3),
    Item("&Statistics", 206 * 256 + 4),
};
constexpr MenuItemTemplate kHold[] = {Item("&Go", 207 * 256 + 1)};
constexpr MenuItemTemplate kBarWithSharedLetters[] = {
    Popup("&File", kSharedFile), Popup("&Help", kHelp), Popup("&Hold", kHold),
};
// 205 is at once the resource id of the popup that the tests insert and the menu number in its
// items' commands.
constexpr plat::res::MenuTemplate kMenus[] = {
    {230, kBar}, {231, kBarWithData}, {205, kData}, {232, kBarWithSharedLetters},
};
constexpr std::uint8_t kCtrl = plat::res::kAccelCtrl;
// An accelerator may name a command that the installed bar lacks: B stands for 234/2, which is in
// bar 231 but not in bar 230.
constexpr plat::res::AccelTemplateEntry kAccel[] = {
    {'N', kCtrl, 202 * 256 + 1}, {'G', kCtrl, 202 * 256 + 3}, {'B', kCtrl, 234 * 256 + 2},
    {'W', kCtrl, 203 * 256 + 5},
};
constexpr plat::res::AccelTemplate kAccels[] = {{1, kAccel}};
constexpr plat::res::StringEntry kStrings[] = {{401, "Welcome"}, {402, "A longer text of the table"}};

using plat::res::ControlKind;
// Static texts have id -1 because they send no command. The group flag on 13 starts the radio
// group and the one on 16 ends it, so arrow keys stay within 13 to 15. Button 1 is the default
// that Enter presses.
constexpr plat::res::ControlTemplate kFieldControls[] = {
    {ControlKind::StaticText, -1, "&First:", 4, 6, 30, 8, 0, 0},
    {ControlKind::Edit, 10, "", 40, 4, 80, 12, plat::res::kCtlTabStop, 0},
    {ControlKind::StaticText, -1, "&Second:", 4, 22, 30, 8, 0, 0},
    {ControlKind::Edit, 11, "", 40, 20, 80, 12, plat::res::kCtlTabStop, 0},
    {ControlKind::CheckBox, 12, "&Flag", 4, 38, 60, 10, plat::res::kCtlTabStop, 0},
    {ControlKind::RadioButton, 13, "&A", 4, 52, 30, 10, plat::res::kCtlTabStop | plat::res::kCtlGroup, 0},
    {ControlKind::RadioButton, 14, "&B", 40, 52, 30, 10, 0, 0},
    {ControlKind::RadioButton, 15, "&C", 76, 52, 30, 10, 0, 0},
    {ControlKind::DropDownList, 16, "", 4, 66, 80, 12, plat::res::kCtlTabStop | plat::res::kCtlGroup, 0},
    {ControlKind::PushButton, 1, "OK", 30, 84, 40, 14, plat::res::kCtlTabStop | plat::res::kCtlGroup | plat::res::kCtlDefault, 0},
    {ControlKind::PushButton, 2, "Cancel", 80, 84, 40, 14, plat::res::kCtlTabStop, 0},
};
constexpr plat::res::DialogTemplate kFieldDialog{300, "Fields", 130, 104, kFieldControls};
constexpr const plat::res::DialogTemplate* kDialogs[] = {&kFieldDialog};

}  // namespace

// The initializers go by position, so their order must follow the fields of WindowTypeTable;
// nullptr marks a slot without a callback. Frames and children share this one static table, and a
// change made through the returned pointer would last into later tests.
WindowTypeTable* RecordingTable() {
  static WindowTypeTable t{OnCreate,   OnMenuCommand, OnMouseDown, OnMouseDrag, OnMouseUp,
                           OnBeginScroll, OnLineUp,   OnPageUp,    OnToStart,   OnToEnd,
                           OnPageDown, OnLineDown,    OnEndScroll, OnMove,      OnResize,
                           OnClose,    OnActivate,    OnPaint,     OnEnable,    nullptr,
                           nullptr,    OnKeyDown,     OnChar,      OnFilterMessage, OnFrameClose};
  return &t;
}

const plat::res::ResourceSet* TestResources() {
  static const plat::res::ResourceSet set{"Test", kMenus, kAccels, kStrings, kDialogs};
  return &set;
}

void FrameworkTest::SetUp() {
  g_calls.clear();
  g_keyDownHandlesF4 = 0;
  g_filterKeys = false;
  g_frameCloseDestroys = true;
  g_childCloseDestroys = true;
  // The window classes have to exist before the first window of their kind is created.
  RegisterWindowClasses(TestResources());
  frame = CreateFrameWindow(TestResources(), "Frame", 0, 0, 1000, 800, nullptr, RecordingTable());
  ASSERT_NE(frame, nullptr);
  ASSERT_EQ(ReplaceMenuBar(TestResources(), frame, 230), 0);
  ShowAndUpdateWindow(frame);
  h.Pump();
  // Creating, equipping and showing the frame has already run callbacks. Their entries are dropped
  // here, after Pump has delivered what was still queued.
  g_calls.clear();
}

void FrameworkTest::TearDown() {
  // Records of windows still open are freed with them.
  for (plat::WinId c : plat::GetChildren(frame && plat::IsWindow(frame->hwnd) ? frame->hwnd : 0)) {
    // The record is looked up while the window exists and freed after the window is gone, so no
    // live window refers to freed memory.
    if (WindowRecord* r = GetWindowRecord(c)) {
      plat::DestroyWindow(c);
      FreeLocalMemory(r);
    }
  }
  if (frame && plat::IsWindow(frame->hwnd)) DestroyWindowRecord(frame);
}

WindowRecord* FrameworkTest::MakeChild(const char* title, int x, int y, int w, int hgt, bool hbar, bool vbar) {
  WindowRecord* r = CreateChildWindow(TestResources(), frame, title, x, y, w, hgt, hbar, vbar, nullptr,
                                      RecordingTable());
  // EXPECT and not ASSERT, since ASSERT can't be used in a function that returns a value. After a
  // failure the caller gets the null pointer.
  EXPECT_NE(r, nullptr);
  return r;
}

// Compares whole entries, so arguments and window title have to match too.
bool FrameworkTest::Called(const std::string& call) const {
  for (auto& c : g_calls)
    if (c == call) return true;
  return false;
}

// rfind with position 0 tries the start of the text alone, which makes it a prefix test. "close"
// does not find "frameclose Frame", but "end" finds "endscroll" entries as well.
std::vector<std::string> FrameworkTest::CallsStartingWith(const std::string& prefix) const {
  std::vector<std::string> out;
  for (auto& c : g_calls)
    if (c.rfind(prefix, 0) == 0) out.push_back(c);
  return out;
}

}  // namespace fwtest
