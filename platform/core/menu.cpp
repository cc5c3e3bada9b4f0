// Menus, menu bars, popup tracking by mouse and keyboard, accelerators.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/core/internal.h"

namespace plat {

// Holds menus as trees of items, measures them, and runs the modal loop in which mouse or keyboard
// picks a command. Freeing a menu frees the popups below it, so each popup must belong to one
// item. TrackMenuBar and TrackPopupMenu fill the shared Tracking state, whose stack lists the open
// popups from outermost to innermost, and then feed input to MenuStep. FinishMenu closes the
// popups, clears that state and posts the chosen id to the owner. Shortcuts bypass the loop:
// TranslateAccelerator matches a key press against a table and sends the command directly.
struct MenuItemData {
  std::string text;
  std::uint16_t id = 0;
  std::uint32_t flags = 0;
  MenuData* popup = nullptr;
};
struct MenuData {
  std::vector<MenuItemData> items;
};

// Cuts the text at its first tab and drops the '&' markers from the part before it:
// "&Close\tAlt+F4" gives "Close" and "Alt+F4". A '&' that ends the label has nothing to mark and
// is kept. Either output may be null.
void SplitMenuText(const std::string& text, std::string* label, std::string* accel) {
  std::string l;
  const std::size_t tab = text.find('\t');
  const std::string head = tab == std::string::npos ? text : text.substr(0, tab);
  for (std::size_t i = 0; i < head.size(); ++i) {
    if (head[i] == '&' && i + 1 < head.size()) {
      l += head[i + 1];  // "&&" shows one '&'
      ++i;
      continue;
    }
    l += head[i];
  }
  if (label) *label = l;
  if (accel) *accel = tab == std::string::npos ? std::string() : text.substr(tab + 1);
}

std::string MnemonicLabel(const std::string& text) {
  std::string label;
  SplitMenuText(text, &label, nullptr);
  return label;
}

// Gives the marked letter in lower case, or 0 when there is none, so callers must lower their own
// character before comparing. "Mi&nimize" gives 'n'. The search ends at the tab, so a '&' in the
// shortcut text does not count, and "&&" is skipped as a literal.
int MnemonicOf(const std::string& text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == '\t') break;
    if (text[i] == '&') {
      if (text[i + 1] == '&') {
        ++i;
        continue;
      }
      return std::tolower(static_cast<unsigned char>(text[i + 1]));
    }
  }
  return 0;
}

namespace detail {
void FreeMenuTree(MenuHandle m) {
  if (!m) return;
  for (auto& it : m->items) FreeMenuTree(it.popup);
  delete m;
}
}  // namespace detail

using namespace detail;

namespace {

constexpr std::int32_t kItemHeight = 18;
constexpr std::int32_t kSeparatorHeight = 8;
constexpr std::int32_t kBarPadding = 16;

// The pointer leads into the menu's vector, so it holds only until an item is inserted or the menu
// is freed. A null menu or a position out of range gives null, which lets the getters below pass
// any position.
MenuItemData* ItemAt(MenuHandle m, int pos) {
  if (!m || pos < 0 || pos >= static_cast<int>(m->items.size())) return nullptr;
  return &m->items[static_cast<std::size_t>(pos)];
}

// Where a command sits in a menu's tree: its item, the popup item whose
// popup holds it (null at the top level), and whether it is greyed itself or
// through a popup on the way to it.
struct CommandPlace {
  MenuItemData* item = nullptr;
  MenuItemData* title = nullptr;
  bool greyed = false;
};

// The first command, depth first, whose id lies from firstId to lastId.
bool FindCommand(MenuHandle m, std::uint16_t firstId, std::uint16_t lastId, MenuItemData* title, bool parentGreyed,
                 CommandPlace* place) {
  if (!m) return false;
  for (auto& it : m->items) {
    // Grey is inherited: a command counts as greyed when any popup item above it is, even if its
    // own flag is clear.
    const bool g = parentGreyed || (it.flags & kMenuGreyed);
    // A popup item is searched through but its own id is not compared, so a range that includes 0
    // does not match the popup titles BuildMenu gives that id.
    if (it.flags & kMenuPopup) {
      if (FindCommand(it.popup, firstId, lastId, &it, g, place)) return true;
    } else if (!(it.flags & kMenuSeparator) && it.id >= firstId && it.id <= lastId) {
      *place = {&it, title, g};
      return true;
    }
  }
  return false;
}

bool FindCommand(MenuHandle m, std::uint16_t id, CommandPlace* place) {
  return FindCommand(m, id, id, nullptr, false, place);
}

void SetGreyed(MenuItemData* item, bool enabled) {
  if (enabled) item->flags &= ~kMenuGreyed;
  else item->flags |= kMenuGreyed;
}

// ---------------------------------------------------------------- tracking state
struct OpenPopup {
  MenuHandle menu = nullptr;
  WinId win = kNoWindow;
  int sel = -1;
};
struct Tracking {
  bool active = false;
  WinId owner = kNoWindow;
  MenuHandle bar = nullptr;
  int barSel = -1;
  std::vector<OpenPopup> stack;
  // A menu could not be opened for lack of memory: the tracking ends, and
  // its end reports the shortage.
  bool shortage = false;
};
Tracking& T() {
  static Tracking t;
  return t;
}

// Refusing activation on a click keeps the owner the active window while its menu is used; the
// rest is default behaviour.
MsgParam PopupProc(WinId win, std::uint32_t id, MsgParam wp, MsgParam lp) {
  if (id == kMsgMouseActivate) return kMaNoActivate;
  return DefaultProc(win, id, wp, lp);
}

}  // namespace

// ---------------------------------------------------------------- construction
MenuHandle CreateMenu() { return new MenuData(); }
void DestroyMenu(MenuHandle menu) { FreeMenuTree(menu); }

// Any position outside 0 to the item count appends, which is how AppendMenuItem's -1 works. The
// popup passes to this menu and is freed with it, so the caller must not destroy it separately or
// insert it twice.
void InsertMenuItem(MenuHandle menu, int position, std::uint32_t flags, std::uint16_t commandId,
                    const char* text, MenuHandle popup) {
  if (!menu) return;
  MenuItemData it;
  it.text = text ? text : "";
  it.id = commandId;
  it.flags = flags;
  // Searching and tracking test this flag rather than the pointer, so it is set here even when the
  // caller leaves it out.
  if (popup) it.flags |= kMenuPopup;
  it.popup = popup;
  if (position < 0 || position > static_cast<int>(menu->items.size()))
    position = static_cast<int>(menu->items.size());
  menu->items.insert(menu->items.begin() + position, it);
}
void AppendMenuItem(MenuHandle menu, std::uint32_t flags, std::uint16_t commandId, const char* text,
                    MenuHandle popup) {
  InsertMenuItem(menu, -1, flags, commandId, text, popup);
}
int GetMenuItemCount(MenuHandle menu) { return menu ? static_cast<int>(menu->items.size()) : 0; }
MenuHandle GetSubMenu(MenuHandle menu, int position) {
  MenuItemData* it = ItemAt(menu, position);
  return it ? it->popup : nullptr;
}
bool SetMenuItemEnabled(MenuHandle menu, int position, bool enabled) {
  MenuItemData* it = ItemAt(menu, position);
  if (!it) return false;
  SetGreyed(it, enabled);
  return true;
}
std::uint32_t GetMenuItemFlags(MenuHandle menu, int position) {
  MenuItemData* it = ItemAt(menu, position);
  return it ? it->flags : 0;
}
std::uint16_t GetMenuItemId(MenuHandle menu, int position) {
  MenuItemData* it = ItemAt(menu, position);
  return it ? it->id : 0;
}
std::string GetMenuItemText(MenuHandle menu, int position) {
  MenuItemData* it = ItemAt(menu, position);
  return it ? it->text : std::string();
}
// Changes the first match in depth-first order. A null newText keeps the old label, and later
// lookups must use newId.
bool ModifyMenuItemById(MenuHandle menu, std::uint16_t commandId, std::uint16_t newId,
                        const char* newText) {
  CommandPlace place;
  if (!FindCommand(menu, commandId, &place)) return false;
  place.item->id = newId;
  if (newText) place.item->text = newText;
  return true;
}
bool SetMenuCommandEnabled(MenuHandle menu, std::uint16_t commandId, bool enabled) {
  CommandPlace place;
  if (!FindCommand(menu, commandId, &place)) return false;
  SetGreyed(place.item, enabled);
  return true;
}
// Greys or enables the popup item whose popup directly holds the first command in the range, not
// the command itself. It fails when that command sits at the top level, since no title stands
// above it.
bool SetMenuPopupEnabled(MenuHandle menu, std::uint16_t firstId, std::uint16_t lastId, bool enabled) {
  CommandPlace place;
  if (!FindCommand(menu, firstId, lastId, nullptr, false, &place) || !place.title) return false;
  SetGreyed(place.title, enabled);
  return true;
}
bool FindMenuCommand(MenuHandle menu, std::uint16_t commandId, bool* greyed) {
  CommandPlace place;
  const bool found = FindCommand(menu, commandId, &place);
  // When nothing is found, the place keeps its default and *greyed becomes false, so callers need
  // the return value to tell a missing command from an enabled one.
  if (greyed) *greyed = place.greyed;
  return found;
}

// ---------------------------------------------------------------- bars
void SetWindowMenu(WinId win, MenuHandle bar) {
  WindowData* w = Find(win);
  if (!w || (w->style & kStyleChild)) return;
  // Measured before the menu changes, because ClientAreaChanged needs the old client area to
  // compare with the new layout.
  const Rect oldClient = ComputeLayout(*w).client;
  if (w->menu && w->menu != bar) {
    if (T().active && T().bar == w->menu) T().bar = nullptr;
    FreeMenuTree(w->menu);
  }
  w->menu = bar;
  ClientAreaChanged(win, oldClient);
}
MenuHandle GetWindowMenu(WinId win) {
  WindowData* w = Find(win);
  return w ? w->menu : nullptr;
}
void RedrawMenuBar(WinId win) { NotifyNonClient(win); }

MenuHandle GetSystemMenu(WinId win) {
  WindowData* w = Find(win);
  if (!w || !(w->style & kStyleSysMenu)) return nullptr;
  // Built on first request and then kept with the window, so later calls return the same handle.
  // The item ids are the system command codes themselves, which lets a choice be posted unchanged
  // as kMsgSysCommand.
  if (!w->sysMenu) {
    MenuHandle m = CreateMenu();
    AppendMenuItem(m, 0, static_cast<std::uint16_t>(kScRestore), "&Restore");
    AppendMenuItem(m, 0, static_cast<std::uint16_t>(kScMove), "&Move");
    AppendMenuItem(m, 0, static_cast<std::uint16_t>(kScSize), "&Size");
    AppendMenuItem(m, 0, static_cast<std::uint16_t>(kScMinimize), "Mi&nimize");
    AppendMenuItem(m, 0, static_cast<std::uint16_t>(kScMaximize), "Ma&ximize");
    AppendMenuItem(m, kMenuSeparator, 0, "");
    AppendMenuItem(m, 0, static_cast<std::uint16_t>(kScClose), "&Close\tAlt+F4");
    AppendMenuItem(m, kMenuSeparator, 0, "");
    AppendMenuItem(m, 0, static_cast<std::uint16_t>(kScTaskList), "S&witch To...");
    w->sysMenu = m;
  }
  return w->sysMenu;
}

// Item states of the system menu follow the show state when it opens.
static void UpdateSystemMenu(WinId win, MenuHandle m) {
  const ShowState st = GetShowState(win);
  const std::uint32_t style = GetStyle(win);
  for (int i = 0; i < GetMenuItemCount(m); ++i) {
    const std::uint16_t id = GetMenuItemId(m, i);
    // A maximised window, for example, gets Move, Size and Maximize greyed and Restore enabled.
    // Size needs the normal state because TrackKeyboardPlacement refuses it in any other. Items
    // with other ids, such as Close and the separators, keep their flags.
    bool enabled = true;
    if (id == kScRestore) enabled = st != kStateNormal;
    else if (id == kScMove) enabled = st != kStateMaximized;
    else if (id == kScSize) enabled = st == kStateNormal && (style & kStyleSizeBorder);
    else if (id == kScMinimize) enabled = st != kStateMinimized && (style & kStyleMinBox);
    else if (id == kScMaximize) enabled = st != kStateMaximized && (style & kStyleMaxBox);
    else continue;
    SetMenuItemEnabled(m, i, enabled);
  }
}

// The rectangle is in window coordinates, so callers add the window's screen position. Titles are
// laid side by side: a label measuring 40 pixels makes an item 56 wide, and the next one starts
// right after it. A missing bar or a position past the last title gives an empty rectangle.
Rect GetMenuBarItemRect(WinId win, int position) {
  WindowData* w = Find(win);
  if (!w || !w->menu) return {};
  NcLayout l = ComputeLayout(*w);
  if (l.menuBar.empty()) return {};
  std::int32_t x = l.menuBar.left;
  for (int i = 0; i < static_cast<int>(w->menu->items.size()); ++i) {
    std::string label, accel;
    SplitMenuText(w->menu->items[static_cast<std::size_t>(i)].text, &label, &accel);
    const std::int32_t width = MeasureText(label.data(), label.size()) + kBarPadding;
    if (i == position) return {x, l.menuBar.top, x + width, l.menuBar.bottom};
    x += width;
  }
  return {};
}

// Works in the popup window's own coordinates with one pixel left free all round, matching the 2
// that PopupRectAt starts its height with. After one normal item and one separator, the third item
// runs from y = 1 + 18 + 8 = 27 to 45.
Rect PopupItemRect(MenuHandle menu, int position, std::int32_t popupWidth) {
  if (!menu || position < 0 || position >= static_cast<int>(menu->items.size())) return {};
  std::int32_t y = 1;
  for (int i = 0; i < position; ++i)
    y += (menu->items[static_cast<std::size_t>(i)].flags & kMenuSeparator) ? kSeparatorHeight : kItemHeight;
  const bool sep = menu->items[static_cast<std::size_t>(position)].flags & kMenuSeparator;
  return {1, y, popupWidth - 1, y + (sep ? kSeparatorHeight : kItemHeight)};
}

Rect PopupRectAt(MenuHandle menu, Point origin) {
  std::int32_t width = 100, height = 2;
  if (menu) {
    std::int32_t labelW = 0, accelW = 0;
    for (auto& it : menu->items) {
      if (it.flags & kMenuSeparator) {
        height += kSeparatorHeight;
        continue;
      }
      height += kItemHeight;
      std::string label, accel;
      SplitMenuText(it.text, &label, &accel);
      labelW = std::max(labelW, MeasureText(label.data(), label.size()));
      accelW = std::max(accelW, MeasureText(accel.data(), accel.size()));
    }
    // Labels and shortcuts form two columns, each as wide as its widest text. Widths of 90 and 50
    // give 90 + (50 + 24) + 40 = 204; without any shortcut the second column and its gap vanish.
    // The result is at least 100.
    width = std::max<std::int32_t>(width, labelW + (accelW ? accelW + 24 : 0) + 40);
  }
  const Backend* b = GetBackend();
  const std::int32_t sw = b ? b->screenWidth : 1280, sh = b ? b->screenHeight : 1024;
  // Pulls the popup back inside the right and bottom edges: 200 wide at x = 1200 on a 1280 screen
  // moves to 1080. The clamp to 0 must come second, so that a menu larger than the screen still
  // shows its top-left corner.
  std::int32_t x = std::min(origin.x, sw - width), y = std::min(origin.y, sh - height);
  x = std::max(x, 0);
  y = std::max(y, 0);
  return {x, y, x + width, y + height};
}

// The innermost open popup, the one that keyboard input goes to.
WinId GetOpenPopupWindow() {
  auto& t = T();
  return t.stack.empty() ? kNoWindow : t.stack.back().win;
}
MenuHandle GetPopupWindowMenu(WinId popupWin) {
  for (auto& p : T().stack)
    if (p.win == popupWin) return p.menu;
  return nullptr;
}
Rect GetPopupItemRect(WinId popupWin, int position) {
  MenuHandle m = GetPopupWindowMenu(popupWin);
  return PopupItemRect(m, position, GetWindowRect(popupWin).width());
}
int GetPopupSelection(WinId popupWin) {
  for (auto& p : T().stack)
    if (p.win == popupWin) return p.sel;
  return -1;
}
int GetMenuBarSelection(WinId win) {
  auto& t = T();
  return t.active && t.owner == win && t.bar ? t.barSel : -1;
}

namespace detail {
// Drops a running menu without a redraw or a command, unlike FinishMenu.
void DestroyPopupTracking() {
  auto& t = T();
  for (auto& p : t.stack) DestroyWindow(p.win);
  t = Tracking{};
}
}  // namespace detail

// ---------------------------------------------------------------- tracking
namespace {

// Closes the popups at this level and deeper: 0 closes all of them, level + 1 leaves the given
// popup open.
void ClosePopupsFrom(std::size_t level) {
  auto& t = T();
  while (t.stack.size() > level) {
    WinId w = t.stack.back().win;
    // Taken off the stack before its window is destroyed, so nothing running during the
    // destruction finds a dying popup among the open ones.
    t.stack.pop_back();
    DestroyWindow(w);
  }
}

void OpenPopupAt(MenuHandle menu, Point origin, bool selectFirst) {
  auto& t = T();
  if (!menu) return;
  // Sent before measuring, so that changes the owner makes to the items in answer are included in
  // the popup's size.
  SendMessage(t.owner, kMsgInitMenu, reinterpret_cast<MsgParam>(menu), 0);
  Rect r = PopupRectAt(menu, origin);
  CreateInfo ci;
  ci.className = "#popupmenu";
  ci.procOverride = PopupProc;
  ci.style = kStyleBorder;
  ci.surface = SurfaceKind::PopupMenu;
  ci.owner = t.owner;
  ci.x = r.left;
  ci.y = r.top;
  ci.width = r.width();
  ci.height = r.height();
  WinId pw = CreateWindowFrom(ci);
  // The failed popup is not put on the stack; the flag makes MenuStepShown or the opening function
  // end the tracking.
  if (pw == kNoWindow) {
    t.shortage = true;
    return;
  }
  ShowWindow(pw, kShowNoActivate);
  // The first item that is not a separator is highlighted, even if it is greyed; choosing it is
  // refused later.
  int sel = -1;
  if (selectFirst) {
    for (int i = 0; i < GetMenuItemCount(menu); ++i)
      if (!(GetMenuItemFlags(menu, i) & kMenuSeparator)) {
        sel = i;
        break;
      }
  }
  t.stack.push_back({menu, pw, sel});
}

void OpenBarTitle(int index, bool selectFirst) {
  auto& t = T();
  ClosePopupsFrom(0);
  // Set before the checks below, so the highlight moves even to a title that cannot open because
  // it is greyed or has no popup.
  t.barSel = index;
  MenuItemData* it = ItemAt(t.bar, index);
  if (!it || !(it->flags & kMenuPopup) || (it->flags & kMenuGreyed)) return;
  Rect r = GetMenuBarItemRect(t.owner, index);
  Rect scr = GetWindowScreenRect(t.owner);
  OpenPopupAt(it->popup, {scr.left + r.left, scr.top + r.bottom}, selectFirst);
}

void OpenSubmenu(std::size_t level, int item, bool selectFirst) {
  auto& t = T();
  ClosePopupsFrom(level + 1);
  // Fetched after the deeper popups are closed. OpenPopupAt adds to the stack and may move its
  // elements, so this reference must not be used after that call.
  OpenPopup& p = t.stack[level];
  MenuItemData* it = ItemAt(p.menu, item);
  if (!it || !(it->flags & kMenuPopup) || (it->flags & kMenuGreyed)) return;
  Rect wr = GetWindowScreenRect(p.win);
  Rect ir = PopupItemRect(p.menu, item, wr.width());
  // Opens at the parent's right edge, level with the item; PopupRectAt shifts it when it would
  // leave the screen.
  OpenPopupAt(it->popup, {wr.right, wr.top + ir.top}, selectFirst);
}

// Which popup level and item lie under the point; -1 level when none.
bool PopupHit(Point pt, std::size_t* level, int* item) {
  auto& t = T();
  // Searches from the innermost popup outwards, because a submenu pushed back by the screen edge
  // can cover its parent.
  for (std::size_t k = t.stack.size(); k-- > 0;) {
    Rect wr = GetWindowScreenRect(t.stack[k].win);
    if (!wr.contains(pt.x, pt.y)) continue;
    *level = k;
    *item = -1;
    // A point on the popup's edge, outside each item, still counts as a hit but leaves the item at
    // -1. MenuStep then clears the highlight instead of taking it as a click outside.
    for (int i = 0; i < GetMenuItemCount(t.stack[k].menu); ++i) {
      Rect ir = OffsetRect(PopupItemRect(t.stack[k].menu, i, wr.width()), wr.left, wr.top);
      if (ir.contains(pt.x, pt.y)) *item = i;
    }
    return true;
  }
  return false;
}

int BarHit(Point pt) {
  auto& t = T();
  if (!t.bar) return -1;
  Rect scr = GetWindowScreenRect(t.owner);
  for (int i = 0; i < GetMenuItemCount(t.bar); ++i)
    if (OffsetRect(GetMenuBarItemRect(t.owner, i), scr.left, scr.top).contains(pt.x, pt.y)) return i;
  return -1;
}

// The next item in direction dir that is not a separator, wrapping round; greyed items are stopped
// at too. With five items, going down from 4 leads to 0. Gives -1 when the menu is empty or holds
// separators only.
int StepItem(MenuHandle m, int from, int dir) {
  const int n = GetMenuItemCount(m);
  if (n == 0) return -1;
  int i = from;
  for (int k = 0; k < n; ++k) {
    i = (i + dir + n) % n;
    // With nothing selected, going up must start at the last item. The sum above gives (-1 - 1 +
    // 5) % 5 = 3 for five items, so it is corrected to 4.
    if (from < 0 && dir < 0 && k == 0) i = n - 1;
    if (!(GetMenuItemFlags(m, i) & kMenuSeparator)) return i;
  }
  return -1;
}

// Where a mnemonic letter leads in a menu: the next enabled item after
// `from` (wrapping round) that has the letter, or -1 when no enabled item
// has it. Greyed items are passed over, so a letter that a greyed item
// shares still reaches the enabled one. *only says whether that item is the
// one enabled item with the letter: only then does the letter choose it;
// a letter several items share moves the highlight through them.
int MnemonicTarget(MenuHandle m, int ch, int from, bool* only) {
  const int n = GetMenuItemCount(m);
  int target = -1, matches = 0;
  // Visits each item once, with `from` itself last: from 2 of four items the order is 3, 0, 1, 2.
  // The current item is thus found again when no other has the letter, and -1 starts at item 0.
  for (int k = 1; k <= n; ++k) {
    const int i = ((from < 0 ? -1 : from) + k) % n;
    if (GetMenuItemFlags(m, i) & (kMenuSeparator | kMenuGreyed)) continue;
    if (MnemonicOf(GetMenuItemText(m, i)) != ch) continue;
    if (target < 0) target = i;
    ++matches;
  }
  *only = matches == 1;
  return target;
}

// A mnemonic letter on the bar: the one title with it opens, a letter
// several titles share highlights the next of them. False when no title has it.
bool BarMnemonic(int ch) {
  auto& t = T();
  bool only = false;
  const int found = MnemonicTarget(t.bar, ch, t.barSel, &only);
  if (found < 0) return false;
  if (only) {
    OpenBarTitle(found, true);
  } else {
    ClosePopupsFrom(0);
    t.barSel = found;
  }
  return true;
}

// Ends the menu loop with a command.
bool Choose(std::int32_t* chosen, std::int32_t id) {
  *chosen = id;
  return true;
}

// An open menu leaves the windows below painting as they would between two
// inputs of the main loop: a change made just before the menu opened, or
// while it is open, shows at once.
std::int32_t MenuIdle(void*) {
  PaintPendingWindows();
  return -1;
}

// One input to the open menus; true ends the loop. The id of a chosen
// command goes to *context (an std::int32_t that stays -1 otherwise).
bool MenuStep(void* context, const InputEvent& ev) {
  auto* chosen = static_cast<std::int32_t*>(context);
  auto& t = T();
  const Point pt{ev.x, ev.y};
  if (ev.kind == InputEvent::MouseMove || ev.kind == InputEvent::ButtonDown ||
      ev.kind == InputEvent::ButtonUp) {
    std::size_t level = 0;
    int item = -1;
    // Popups are tested before the bar, since they may cover it.
    if (PopupHit(pt, &level, &item)) {
      OpenPopup& p = t.stack[level];
      // A release does not move the highlight; it only chooses. Moving to another item closes
      // whatever was open below the old one, and a popup item opens its own submenu at once.
      if (ev.kind != InputEvent::ButtonUp && item != p.sel) {
        p.sel = item;
        ClosePopupsFrom(level + 1);
        if (item >= 0 && (GetMenuItemFlags(p.menu, item) & kMenuPopup)) OpenSubmenu(level, item, false);
      }
      if (ev.kind == InputEvent::ButtonUp && item >= 0) {
        const std::uint32_t f = GetMenuItemFlags(t.stack[level].menu, item);
        // A release on a separator, a greyed item or a popup item leaves the menu open.
        if (!(f & (kMenuSeparator | kMenuPopup | kMenuGreyed)))
          return Choose(chosen, GetMenuItemId(t.stack[level].menu, item));
      }
      return false;
    }
    const int title = BarHit(pt);
    if (title >= 0) {
      if (ev.kind == InputEvent::ButtonDown) {
        // A click on the open title closes the menu, like a second click anywhere else.
        if (title == t.barSel && !t.stack.empty()) return true;
        OpenBarTitle(title, false);
      } else if (ev.kind == InputEvent::MouseMove && !t.stack.empty() && title != t.barSel) {
        OpenBarTitle(title, false);
      }
      // A release on the bar is ignored here, so a title opened by a press stays open. Both
      // press-drag-release and two separate clicks therefore work.
      return false;
    }
    // Outside all menus a press ends the loop, while moves and releases do nothing.
    return ev.kind == InputEvent::ButtonDown;
  }
  if (ev.kind == InputEvent::CloseRequest) return true;
  if (ev.kind != InputEvent::KeyDown) return false;
  const bool inPopup = !t.stack.empty();
  switch (ev.key) {
    case kVkEscape:
      // Escape goes back one step at a time: the innermost submenu, then the bar's popup, leaving
      // its title highlighted, then the loop. A popup without a bar, such as the system menu, ends
      // at once.
      if (t.stack.size() > 1) ClosePopupsFrom(t.stack.size() - 1);
      else if (inPopup && t.bar) ClosePopupsFrom(0);
      else return true;
      return false;
    case kVkAlt:
    case kVkF10:
      return true;
    case kVkLeft:
    case kVkRight: {
      const int dir = ev.key == kVkLeft ? -1 : 1;
      if (inPopup) {
        OpenPopup& p = t.stack.back();
        // Right enters a submenu and Left leaves one; when neither applies, the key falls through
        // to move along the bar.
        if (dir > 0 && p.sel >= 0 && (GetMenuItemFlags(p.menu, p.sel) & kMenuPopup)) {
          OpenSubmenu(t.stack.size() - 1, p.sel, true);
          return false;
        }
        if (dir < 0 && t.stack.size() > 1) {
          ClosePopupsFrom(t.stack.size() - 1);
          return false;
        }
      }
      if (t.bar && GetMenuItemCount(t.bar) > 0) {
        const int n = GetMenuItemCount(t.bar);
        // Adding n keeps the remainder from going negative: Left from title 0 of three gives (0 -
        // 1 + 3) % 3 = 2.
        const int next = ((t.barSel < 0 ? 0 : t.barSel) + dir + n) % n;
        // The neighbour opens only if a popup was open already; otherwise just the highlight
        // moves.
        if (inPopup) OpenBarTitle(next, true);
        else t.barSel = next;
      }
      return false;
    }
    case kVkUp:
    case kVkDown:
      if (inPopup) {
        OpenPopup& p = t.stack.back();
        p.sel = StepItem(p.menu, p.sel, ev.key == kVkUp ? -1 : 1);
      } else if (t.bar && t.barSel >= 0) {
        OpenBarTitle(t.barSel, true);
      }
      return false;
    case kVkReturn:
      if (inPopup) {
        OpenPopup& p = t.stack.back();
        // Enter without a highlighted item does nothing and keeps the menu open.
        if (p.sel < 0) return false;
        const std::uint32_t f = GetMenuItemFlags(p.menu, p.sel);
        if (f & kMenuPopup) OpenSubmenu(t.stack.size() - 1, p.sel, true);
        else if (!(f & (kMenuGreyed | kMenuSeparator))) return Choose(chosen, GetMenuItemId(p.menu, p.sel));
      } else if (t.bar && t.barSel >= 0) {
        OpenBarTitle(t.barSel, true);
      }
      return false;
    default:
      break;
  }
  int ch = static_cast<int>(ev.character);
  // An event that carries no character still works for letters, whose key codes equal the capital
  // letters.
  if (ch == 0 && ev.key >= 'A' && ev.key <= 'Z') ch = ev.key;
  // Ctrl with a letter arrives as a control code from 1 to 26, which is no mnemonic.
  if (ch >= 1 && ch <= 26 && (ev.mods & kModCtrl)) return false;
  ch = std::tolower(ch);
  if (ch == 0) return false;
  // Letters go to the bar only while no popup is open; after that they are looked up in the
  // innermost popup alone.
  if (!inPopup) {
    BarMnemonic(ch);
    return false;
  }
  OpenPopup& p = t.stack.back();
  bool only = false;
  const int found = MnemonicTarget(p.menu, ch, p.sel, &only);
  if (found < 0) return false;
  p.sel = found;
  // With a shared letter only the highlight has moved; Enter or a further press decides.
  if (!only) return false;
  if (GetMenuItemFlags(p.menu, found) & kMenuPopup) OpenSubmenu(t.stack.size() - 1, found, true);
  else return Choose(chosen, GetMenuItemId(p.menu, found));
  return false;
}

// What the open menus show highlighted: the bar's title and each open
// popup's item.
struct Highlights {
  int bar = -1;
  std::vector<std::pair<WinId, int>> popups;
};

Highlights CurrentHighlights() {
  const auto& t = T();
  Highlights h;
  h.bar = t.barSel;
  for (const OpenPopup& p : t.stack) h.popups.emplace_back(p.win, p.sel);
  return h;
}

// Has the bar and every popup whose highlight an input moved drawn again,
// so that the screen shows the title that Enter opens and the item it
// chooses. A popup opened by the input was drawn as it appeared.
void ShowMovedHighlights(const Highlights& before) {
  const auto& t = T();
  // Handlers called during the input may have destroyed the owner, so it is checked before being
  // redrawn.
  if (t.bar != nullptr && t.barSel != before.bar && IsWindow(t.owner)) NotifyNonClient(t.owner);
  for (const OpenPopup& p : t.stack) {
    // Popups are matched by window, not by level: one that replaced another at the same level is a
    // new window and was drawn when it appeared.
    for (const auto& [win, sel] : before.popups) {
      if (win == p.win && sel != p.sel) NotifyNonClient(p.win);
    }
  }
}

// One input to the open menus, with the highlights it moved shown; true
// ends the loop (whose end draws the bar again).
bool MenuStepShown(void* context, const InputEvent& ev) {
  const Highlights before = CurrentHighlights();
  // A submenu that could not be opened leaves the step's result false, so the flag is tested as
  // well; FinishMenu then reports it.
  if (MenuStep(context, ev) || T().shortage) return true;
  ShowMovedHighlights(before);
  return false;
}

// Runs the menu loop; returns the chosen command id or -1.
std::int32_t RunMenuLoop() {
  std::int32_t chosen = -1;
  RunTrackingLoop(
      {.win = T().owner, .endsBeforeInput = true, .step = MenuStepShown, .idle = MenuIdle, .context = &chosen});
  return chosen;
}

void FinishMenu(std::int32_t chosen, bool sysCommands) {
  auto& t = T();
  // Owner and shortage are copied out because the reset below wipes them.
  const WinId owner = t.owner;
  const bool shortage = t.shortage;
  ClosePopupsFrom(0);
  // Cleared before the redraw and the report: the bar is then drawn without a selection, and a
  // menu opened from the report is not turned away as a second one.
  t = Tracking{};
  NotifyNonClient(owner);
  if (shortage) ReportMemoryShortage(owner, ShortageKind::Menu);
  // Posted rather than sent, so the command runs after the tracking has unwound. The owner is
  // checked again because the calls above may have ended it.
  if (chosen >= 0 && IsWindow(owner))
    PostMessage(owner, sysCommands ? kMsgSysCommand : kMsgCommand, chosen, 0);
}

}  // namespace

namespace detail {
// Runs the bar's menus to the end. The mouse opens startPosition; the keyboard highlights the
// first title when character is 0, or else looks for the title with that letter. While another
// menu is being tracked it does nothing.
void TrackMenuBar(WinId topLevel, int startPosition, bool keyboard, std::uint32_t character) {
  auto& t = T();
  if (t.active) return;
  MenuHandle bar = GetWindowMenu(topLevel);
  if (!bar) return;
  t = Tracking{};
  t.active = true;
  t.owner = topLevel;
  t.bar = bar;
  SendMessage(topLevel, kMsgInitMenu, reinterpret_cast<MsgParam>(bar), 0);
  // The owner may have destroyed the window or replaced the bar while answering; replacing frees
  // the old bar, so tracking must not go on with it.
  if (!IsWindow(topLevel) || GetWindowMenu(topLevel) != bar) {
    t = Tracking{};
    return;
  }
  if (keyboard) {
    if (character == 0) {
      t.barSel = 0;
    } else if (!BarMnemonic(std::tolower(static_cast<int>(character)))) {
      // No title has the letter, so no popup was opened and a plain reset is enough.
      t = Tracking{};
      return;
    }
  } else {
    OpenBarTitle(startPosition, false);
  }
  // Checked before the loop starts, which would otherwise notice the shortage only at the next
  // input.
  if (t.shortage) {
    FinishMenu(-1, false);
    return;
  }
  NotifyNonClient(topLevel);
  FinishMenu(RunMenuLoop(), false);
}
}  // namespace detail

// Tracks a free-standing popup; the menu stays the caller's. With no bar set, the arrow keys have
// no titles to move to. sysCommands chooses the message the choice is posted as and refreshes the
// system menu's items first.
void TrackPopupMenu(MenuHandle menu, WinId owner, Point screen, bool sysCommands) {
  auto& t = T();
  if (t.active || !menu || !IsWindow(owner)) return;
  if (sysCommands) UpdateSystemMenu(owner, menu);
  t = Tracking{};
  t.active = true;
  t.owner = owner;
  OpenPopupAt(menu, screen, false);
  // Nothing on the stack means the popup window could not be created; FinishMenu reports that and
  // clears the state.
  if (t.stack.empty()) {
    FinishMenu(-1, sysCommands);
    return;
  }
  FinishMenu(RunMenuLoop(), sysCommands);
}

// Builds nested popups by recursion and hands each to its item, so destroying the returned menu
// frees the whole tree.
MenuHandle BuildMenu(std::span<const res::MenuItemTemplate> items) {
  MenuHandle m = CreateMenu();
  for (const res::MenuItemTemplate& it : items) {
    const std::uint32_t grey = it.greyed ? std::uint32_t{kMenuGreyed} : 0u;
    if (it.kind == res::kItemSeparator) AppendMenuItem(m, kMenuSeparator, 0, "");
    else if (it.kind == res::kItemPopup) AppendMenuItem(m, grey, 0, it.text, BuildMenu(it.popup));
    else AppendMenuItem(m, grey, it.id, it.text);
  }
  return m;
}

// ---------------------------------------------------------------- accelerators
AccelTable BuildAccelTable(const res::AccelTemplate& tmpl) {
  AccelTable t;
  for (const res::AccelTemplateEntry& e : tmpl.entries) {
    // Translated into the same bits CurrentKeyMods reports, since TranslateAccelerator compares
    // them for equality.
    std::uint32_t mods = 0;
    if (e.mods & res::kAccelShift) mods |= kModShift;
    if (e.mods & res::kAccelCtrl) mods |= kModCtrl;
    if (e.mods & res::kAccelAlt) mods |= kModAlt;
    t.entries.push_back({e.key, mods, e.commandId});
  }
  return t;
}

// True means the key press is used up, which includes a matching shortcut that was held back.
// Callers should then not handle the message further.
bool TranslateAccelerator(WinId win, const AccelTable* table, const Message& msg) {
  if (!table || !IsWindow(win)) return false;
  if (msg.id != kMsgKeyDown && msg.id != kMsgSysKeyDown) return false;
  const std::uint32_t mods = CurrentKeyMods();
  for (const AccelEntry& e : table->entries) {
    // The modifiers must match exactly: Ctrl+Shift+S does not trigger an entry for Ctrl+S.
    if (e.key != static_cast<std::int32_t>(msg.wp) || e.mods != mods) continue;
    // Commands must not run while the window refuses input or the mouse is
    // held by a drag.
    if (!IsEnabled(win) || GetCapture() != kNoWindow) return true;
    // Only a greyed item in the bar shown stops its shortcut. An item that
    // the bar does not hold (another window's menu) is sent all the same:
    // the command behind it checks for itself whether it can run now.
    bool greyed = false;
    if (FindMenuCommand(GetWindowMenu(win), e.commandId, &greyed) && greyed) return true;
    // The bit above the 16-bit id tells the receiver that a shortcut sent the command; a menu
    // choice is posted with the bare id. Id 5 arrives as 65541.
    SendMessage(win, kMsgCommand, static_cast<MsgParam>(e.commandId) | (MsgParam{1} << 16), 0);
    return true;
  }
  return false;
}

}  // namespace plat
