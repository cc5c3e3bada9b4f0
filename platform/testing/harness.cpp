/*
 * Turns test calls into input events for the headless window system and answers its dialogs from
 * scripts. Clicks, keys and menu choices are only queued, and whichever message loop runs next
 * handles them. A loop with nothing to do calls the idle hook, which runs one waiting step, so a
 * step can act inside a nested modal loop. A new dialog is matched with the waiting scripts; the
 * match becomes the first step, and its driver drains the queue after each action. The constructor
 * installs the hooks and the driven clock, and the destructor takes them back.
 */
#include "platform/testing/harness.h"

#include <cctype>
#include <cstdio>
#include <sstream>

#include "platform/backend/headless/headless.h"
#include "platform/sys/sys.h"

namespace plat::testing {

std::string MenuLabel(const std::string& text) { return MnemonicLabel(text); }

Harness::Harness() {
  ResetWindowSystem();
  headless::ResetHeadless();
  SetBackend(headless::GetHeadlessBackend());
  DriveClock(true, 0);
  headless::SetIdleHook([this] { return RunIdle(); });
  ClearMessageBoxLog();
  SetDialogWatcher([this](const DialogEvent& ev) { DialogMade(ev); });
}

Harness::~Harness() {
  // Comes first so that no dialog can reach this object while the rest is torn down.
  SetDialogWatcher(nullptr);
  // A script left over means that a dialog the test expected never came. failures_ goes with the
  // object, so only the reporter or stderr carries this out; the number is 0 for kinds other than
  // Template.
  for (const Expectation& e : scripts_)
    Fail("a dialog script was never used (template " + std::to_string(e.templateId) + ")");
  headless::SetIdleHook(nullptr);
  ResetWindowSystem();
  headless::ResetHeadless();
  DriveClock(false);
}

bool Harness::RunIdle() {
  if (steps_.empty()) return false;
  // The step leaves the queue before it runs, because it may add steps or enter a modal loop that
  // calls RunIdle again; left at the front it would start twice.
  auto step = std::move(steps_.front());
  steps_.pop_front();
  step();
  return true;
}

void Harness::Then(std::function<void()> step) { steps_.push_back(std::move(step)); }
void Harness::ThenFirst(std::function<void()> step) { steps_.push_front(std::move(step)); }

// ---------------------------------------------------------------- dialog scripts
void Harness::OnModal(int templateId, DialogScript script) {
  scripts_.push_back({DialogKind::Template, templateId, std::move(script)});
}
void Harness::OnMessageBox(DialogScript script) { scripts_.push_back({DialogKind::MessageBox, 0, std::move(script)}); }
void Harness::OnFileDialog(DialogScript script) { scripts_.push_back({DialogKind::FileChooser, 0, std::move(script)}); }
void Harness::OnColorDialog(DialogScript script) {
  scripts_.push_back({DialogKind::ColorChooser, 0, std::move(script)});
}
void Harness::OnPrintDialogs(DialogScript setup, DialogScript print) {
  if (setup) OnModal(kPrintSetupTemplateId, std::move(setup));
  if (print) OnModal(kPrintTemplateId, std::move(print));
}
void Harness::ReportFailuresWith(std::function<void(const std::string&)> reporter) { reporter_ = std::move(reporter); }

void Harness::Fail(const std::string& what) {
  failures_.push_back(what);
  if (reporter_) reporter_(what);
  else std::fprintf(stderr, "harness: %s\n", what.c_str());
}

static const char* KindName(DialogKind k) {
  switch (k) {
    case DialogKind::Template: return "dialog";
    case DialogKind::MessageBox: return "message box";
    case DialogKind::ColorChooser: return "colour chooser";
    case DialogKind::FileChooser: return "file dialog";
  }
  return "dialog";
}

// The first script that fits is taken and those for other dialogs are stepped over, so a message
// box script listed first does not hold up one for a template.
void Harness::DialogMade(const DialogEvent& ev) {
  for (auto it = scripts_.begin(); it != scripts_.end(); ++it) {
    if (it->kind != ev.kind || (ev.kind == DialogKind::Template && it->templateId != ev.templateId)) continue;
    DialogScript script = std::move(it->script);
    scripts_.erase(it);
    const WinId dlg = ev.dialog;
    // The script does not run here but when a loop next goes idle. It goes ahead of the steps from
    // Then, which would otherwise run inside the dialog before it.
    ThenFirst([this, dlg, script] {
      DialogDriver d(this, dlg);
      script(d);
    });
    return;
  }
  std::string what = std::string("unexpected ") + KindName(ev.kind) + " \"" + ev.title + "\"";
  if (ev.kind == DialogKind::Template) what += " (template " + std::to_string(ev.templateId) + ")";
  if (ev.kind == DialogKind::MessageBox) {
    std::string text;
    GetItemText(ev.dialog, kMessageBoxTextId, &text);
    what += ": " + text;
  }
  Fail(what + "; cancelled");
  // Cancelled the way a user closes it; if that does not end it, it ends anyway.
  SendMessage(ev.dialog, kMsgClose);
  if (!IsDialogEnded(ev.dialog)) EndDialog(ev.dialog, 2);
}

// ---------------------------------------------------------------- dialog driver
bool DialogDriver::Open() const { return IsWindow(dialog_) && !IsDialogEnded(dialog_); }

// Open is tested before each message, so once an action ends the dialog, the rest stays queued for
// the loop outside.
void DialogDriver::Settle() {
  Message m;
  while (Open() && PeekMessage(&m, kNoWindow, 0, 0, true)) {
    if (m.id == kMsgQuit) {
      // The quit is meant for the loop outside; taken off the queue here, it has to be posted
      // again or that loop would not see it.
      PostQuitMessage(static_cast<int>(m.wp));
      return;
    }
    if (IsDialogMessage(dialog_, m)) continue;
    TranslateMessage(m);
    DispatchMessage(m);
  }
}

static Point CentreOf(const Rect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

void DialogDriver::Click(std::int32_t id) {
  const WinId c = GetDialogItem(dialog_, id);
  if (c == kNoWindow) return;
  h_->Click(CentreOf(GetWindowScreenRect(c)));
  Settle();
}
void DialogDriver::Type(std::int32_t id, std::string_view text) {
  const WinId c = GetDialogItem(dialog_, id);
  if (c == kNoWindow) return;
  h_->Click(CentreOf(GetWindowScreenRect(c)));
  h_->Key(kVkHome);
  h_->Key(kVkEnd, kModShift);
  // Typed characters replace the selection by themselves, but empty text has none, so the old
  // content needs a Delete.
  if (text.empty()) h_->Key(kVkDelete);
  h_->Type(text);
  Settle();
}
void DialogDriver::Key(std::int32_t vk, std::uint32_t mods) {
  h_->Key(vk, mods);
  Settle();
}
void DialogDriver::TypeKeys(std::string_view text) {
  h_->Type(text);
  Settle();
}
void DialogDriver::Choose(std::int32_t id, int index) {
  const WinId c = GetDialogItem(dialog_, id);
  if (c == kNoWindow) return;
  h_->Click(CentreOf(GetWindowScreenRect(c)));
  Settle();
  const Rect r = GetDropDownItemRect(dialog_, id, index);
  if (r.empty()) return;
  h_->Click(CentreOf(r));
  Settle();
}
void DialogDriver::ClickListItem(std::int32_t id, int index, bool doubleClick) {
  const WinId c = GetDialogItem(dialog_, id);
  const Rect r = GetListBoxItemRect(dialog_, id, index);
  if (c == kNoWindow || r.empty()) return;
  const Point p = ClientToScreen(c, CentreOf(r));
  h_->Click(p);
  if (doubleClick) h_->Click(p);
  Settle();
}
void DialogDriver::CloseBox() {
  h_->ClickCloseBox(dialog_);
  Settle();
}
std::string DialogDriver::Text(std::int32_t id) const {
  std::string s;
  GetItemText(dialog_, id, &s);
  return s;
}

// Alternates between emptying the message queue and running one step, so the input a step queues
// is handled before the next step starts.
void Harness::Pump() {
  for (;;) {
    PumpMessages();
    if (QuitPosted() || !RunIdle()) return;
  }
}

static void Mouse(InputEvent::Kind kind, Point p) {
  InputEvent ev;
  ev.kind = kind;
  ev.x = p.x;
  ev.y = p.y;
  ev.mods = CurrentKeyMods();
  QueueInput(ev);
}

void Harness::MoveTo(Point p) { Mouse(InputEvent::MouseMove, p); }
// The move puts the pointer on the point before the button goes down. Release sends no move of its
// own.
void Harness::Press(Point p) {
  Mouse(InputEvent::MouseMove, p);
  Mouse(InputEvent::ButtonDown, p);
}
void Harness::Release(Point p) { Mouse(InputEvent::ButtonUp, p); }
void Harness::Click(Point p) {
  Press(p);
  Release(p);
}
void Harness::ClickClient(WinId win, Point c) { Click(ClientToScreen(win, c)); }
void Harness::MoveClient(WinId win, Point c) { MoveTo(ClientToScreen(win, c)); }

void Harness::Drag(Point from, Point to, int steps) {
  Press(from);
  if (steps < 1) steps = 1;
  // Multiplying before dividing keeps rounding from adding up and lands the last move exactly on
  // the target: x from 10 to 13 in 4 steps visits 10, 11, 12 and 13.
  for (int i = 1; i <= steps; ++i)
    MoveTo({from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
  Release(to);
}
void Harness::DragClient(WinId win, Point from, Point to, int steps) {
  Drag(ClientToScreen(win, from), ClientToScreen(win, to), steps);
}

Point Harness::PartCenter(WinId win, NcPart part) const {
  Rect r = GetNcPartRect(win, part);
  Rect s = GetWindowScreenRect(win);
  // The part's rectangle counts from the window's top left corner, so the window's screen position
  // is added.
  return {s.left + (r.left + r.right) / 2, s.top + (r.top + r.bottom) / 2};
}
void Harness::ClickPart(WinId win, NcPart part) { Click(PartCenter(win, part)); }

void Harness::DragCaption(WinId win, std::int32_t dx, std::int32_t dy) {
  Rect cap = GetNcPartRect(win, NcPart::Caption);
  Rect s = GetWindowScreenRect(win);
  // A point of the caption away from its buttons.
  Point p{s.left + cap.left + cap.width() / 3, s.top + (cap.top + cap.bottom) / 2};
  Drag(p, {p.x + dx, p.y + dy});
}
void Harness::DragCorner(WinId win, std::int32_t dx, std::int32_t dy) {
  Rect s = GetWindowScreenRect(win);
  // right and bottom lie just outside the window, so the last pixel inside is one less.
  Point p{s.right - 1, s.bottom - 1};
  Drag(p, {p.x + dx, p.y + dy});
}

// A page area is the gap between an arrow and the thumb: with the up arrow ending at 16 and the
// thumb starting at 40, PageUp aims at 28, plus the window's top. When the thumb touches that
// arrow the gap is empty and the point belongs to a neighbouring part.
Point Harness::ScrollPartPoint(WinId win, ScrollBarKind bar, ScrollPart part) const {
  const bool v = bar == kBarVertical;
  Rect s = GetWindowScreenRect(win);
  auto centre = [&](Rect r) { return Point{s.left + (r.left + r.right) / 2, s.top + (r.top + r.bottom) / 2}; };
  Rect thumb = GetNcPartRect(win, v ? NcPart::VScrollThumb : NcPart::HScrollThumb);
  Rect up = GetNcPartRect(win, v ? NcPart::VScrollUp : NcPart::HScrollLeft);
  Rect down = GetNcPartRect(win, v ? NcPart::VScrollDown : NcPart::HScrollRight);
  switch (part) {
    case ScrollPart::LineUp: return centre(up);
    case ScrollPart::LineDown: return centre(down);
    case ScrollPart::Thumb: return centre(thumb);
    case ScrollPart::PageUp:
      return v ? centre({thumb.left, up.bottom, thumb.right, thumb.top})
               : centre({up.right, thumb.top, thumb.left, thumb.bottom});
    case ScrollPart::PageDown:
      return v ? centre({thumb.left, thumb.bottom, thumb.right, down.top})
               : centre({thumb.right, thumb.top, down.left, thumb.bottom});
  }
  return {};
}
void Harness::ClickScroll(WinId win, ScrollBarKind bar, ScrollPart part) {
  Click(ScrollPartPoint(win, bar, part));
}
void Harness::PressScroll(WinId win, ScrollBarKind bar, ScrollPart part) {
  Press(ScrollPartPoint(win, bar, part));
}
void Harness::DragThumb(WinId win, ScrollBarKind bar, std::int32_t pixels) {
  Point p = ScrollPartPoint(win, bar, ScrollPart::Thumb);
  Point q = bar == kBarVertical ? Point{p.x, p.y + pixels} : Point{p.x + pixels, p.y};
  Drag(p, q);
}

void Harness::KeyDown(std::int32_t vk, std::uint32_t mods, std::uint32_t character) {
  InputEvent ev;
  ev.kind = InputEvent::KeyDown;
  ev.key = vk;
  ev.mods = mods;
  // Works out the character a keyboard would send when the caller gives none: 'C' alone gives 99,
  // with Shift 67 and with Ctrl 3. Letter keys are the upper-case codes.
  if (character == 0 && vk >= 'A' && vk <= 'Z') {
    if (mods & kModCtrl) character = static_cast<std::uint32_t>(vk - 'A' + 1);
    else character = static_cast<std::uint32_t>((mods & kModShift) ? vk : std::tolower(vk));
  }
  if (character == 0 && !(mods & kModCtrl)) {
    if (vk >= '0' && vk <= '9') character = static_cast<std::uint32_t>(vk);
    if (vk == kVkSpace || vk == kVkReturn || vk == kVkBack || vk == kVkTab || vk == kVkEscape)
      character = static_cast<std::uint32_t>(vk);
  }
  if (vk == kVkBreak && (mods & kModCtrl)) character = 3;
  ev.character = character;
  QueueInput(ev);
}
void Harness::KeyUp(std::int32_t vk, std::uint32_t mods) {
  InputEvent ev;
  ev.kind = InputEvent::KeyUp;
  ev.key = vk;
  ev.mods = mods;
  QueueInput(ev);
}
void Harness::Key(std::int32_t vk, std::uint32_t mods) {
  KeyDown(vk, mods);
  KeyUp(vk, mods);
}
// Each byte is passed on as the character itself, so KeyDown derives nothing: 'A' becomes key 65
// with Shift, and 'a' the same key without it, carrying 97.
void Harness::Type(std::string_view text) {
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    std::int32_t vk = 0;
    std::uint32_t mods = 0;
    if (std::isalpha(u)) {
      vk = std::toupper(u);
      if (std::isupper(u)) mods = kModShift;
    } else if (std::isdigit(u)) {
      vk = u;
    } else if (c == ' ') {
      vk = kVkSpace;
    } else {
      vk = 0;  // a key the layer has no name for: the character alone counts
    }
    KeyDown(vk, mods, u);
    KeyUp(vk, mods);
  }
}

bool Harness::ChooseMenu(WinId topLevel, const std::vector<std::string>& path) {
  MenuHandle bar = GetWindowMenu(topLevel);
  if (!bar || path.empty()) return false;
  int title = -1;
  // The search does not stop at a match, so of several titles with the same label the last one is
  // taken.
  for (int i = 0; i < GetMenuItemCount(bar); ++i)
    if (MenuLabel(GetMenuItemText(bar, i)) == path[0]) title = i;
  if (title < 0) return false;
  Rect s = GetWindowScreenRect(topLevel);
  Rect tr = OffsetRect(GetMenuBarItemRect(topLevel, title), s.left, s.top);
  // Work out every click before queuing any, so a bad path queues nothing.
  std::vector<std::pair<Point, bool>> moves;  // point, click (else hover)
  moves.push_back({{(tr.left + tr.right) / 2, (tr.top + tr.bottom) / 2}, true});
  MenuHandle menu = GetSubMenu(bar, title);
  // No popup is open yet, so its place is computed: the first hangs from the lower left corner of
  // its title, and a submenu starts at the right edge of its parent, level with its item.
  Point origin{tr.left, tr.bottom};
  for (std::size_t k = 1; k < path.size(); ++k) {
    if (!menu) return false;
    int item = -1;
    for (int i = 0; i < GetMenuItemCount(menu); ++i)
      if (!(GetMenuItemFlags(menu, i) & kMenuSeparator) && MenuLabel(GetMenuItemText(menu, i)) == path[k])
        item = i;
    if (item < 0) return false;
    Rect pr = PopupRectAt(menu, origin);
    Rect ir = OffsetRect(PopupItemRect(menu, item, pr.width()), pr.left, pr.top);
    Point c{(ir.left + ir.right) / 2, (ir.top + ir.bottom) / 2};
    // Entries on the way are only hovered and the last is clicked: a path of three labels gives a
    // click on the title, a hover and a click.
    const bool last = k + 1 == path.size();
    moves.push_back({c, last});
    if (!last) {
      menu = GetSubMenu(menu, item);
      origin = {pr.right, ir.top};
    }
  }
  for (auto& [p, click] : moves) {
    if (click) Click(p);
    else MoveTo(p);
  }
  return true;
}

// The qualified name reaches the free function; without it the method would call itself.
void Harness::AdvanceClock(std::uint32_t ms) { plat::AdvanceClock(ms); }

static std::string Describe(WinId w) {
  std::ostringstream o;
  std::string cls = GetClassName(w);
  o << cls << " \"" << GetWindowText(w) << "\" [";
  std::uint32_t st = GetStyle(w);
  o << ((st & kStyleVisible) ? "visible" : "hidden");
  ShowState s = GetShowState(w);
  if (s == kStateMaximized) o << " maximised";
  if (s == kStateMinimized) o << " minimised";
  if (GetActiveWindow() == w) o << " active";
  if (IsCaptionActive(w)) o << " caption-active";
  if (GetFocus() == w) o << " focus";
  if (st & kStyleDisabled) o << " disabled";
  o << "]";
  return o.str();
}

static void Walk(WinId parent, int depth, std::ostringstream& out) {
  for (WinId c : GetChildren(parent)) {
    out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << Describe(c) << "\n";
    Walk(c, depth + 1, out);
  }
}

std::string Harness::WindowTree() const {
  std::ostringstream out;
  Walk(kNoWindow, 0, out);
  return out.str();
}

// Lists a popup ahead of the entries below it. An entry under a greyed popup counts as greyed
// whatever its own flag says, and this carries down through all deeper levels.
static void CollectMenu(MenuHandle m, const std::string& prefix, bool parentGreyed,
                        std::vector<MenuEntryState>& out) {
  for (int i = 0; i < GetMenuItemCount(m); ++i) {
    const std::uint32_t f = GetMenuItemFlags(m, i);
    MenuEntryState e;
    e.separator = (f & kMenuSeparator) != 0;
    e.popup = (f & kMenuPopup) != 0;
    e.greyed = parentGreyed || (f & kMenuGreyed);
    e.id = GetMenuItemId(m, i);
    // Separators are named by their position counted from 1, which keeps their paths apart within
    // a menu: the third item becomes "-3".
    const std::string label = e.separator ? "-" + std::to_string(i + 1) : MenuLabel(GetMenuItemText(m, i));
    e.path = prefix.empty() ? label : prefix + " > " + label;
    out.push_back(e);
    if (e.popup) CollectMenu(GetSubMenu(m, i), e.path, e.greyed, out);
  }
}

std::vector<MenuEntryState> Harness::MenuStates(WinId topLevel) const {
  std::vector<MenuEntryState> out;
  CollectMenu(GetWindowMenu(topLevel), "", false, out);
  return out;
}

// The result points into states, so it holds only as long as that vector lives unchanged; a
// temporary list must not be passed.
const MenuEntryState* Harness::FindMenuEntry(const std::vector<MenuEntryState>& states,
                                             const std::string& path) const {
  for (auto& e : states)
    if (e.path == path) return &e;
  return nullptr;
}

}  // namespace plat::testing
