// The controls: buttons, static texts, edits, drop-down lists and list boxes.
#include <algorithm>
#include <cctype>

#include "platform/dialogs/internal.h"
#include "platform/dialogs/paint.h"
#include "platform/sys/sys.h"

namespace plat {
namespace dlgdetail {

namespace {

using K = res::ControlKind;

// The paint answer shared by the button, static, edit, combo and list box procedures. PaintControl
// does the drawing for whichever control owns the window, and it has to run between BeginPaint and
// EndPaint.
MsgParam Paint(WinId w) {
  PaintInfo pi;
  DrawContext dc = BeginPaint(w, &pi);
  PaintControl(w, dc);
  EndPaint(w, pi);
  return 0;
}

// Serves push buttons, check boxes and radio buttons alike. There is no branch on the kind here: a
// completed click goes to ClickButton, and a press only changes the pressed flag and repaints.
MsgParam ButtonProc(WinId w, std::uint32_t msg, MsgParam wp, MsgParam lp) {
  ControlData* c = FindControl(w);
  switch (msg) {
    case kMsgLButtonDown:
      if (!c) return 0;
      c->pressed = true;
      // With the capture held, the release arrives here even when the mouse has left the button,
      // so pressed is reset in that case too.
      SetCapture(w);
      SetFocus(w);
      InvalidateRect(w, nullptr, false);
      return 0;
    case kMsgLButtonUp: {
      // A release without a press on this button is ignored, for instance when the mouse went down
      // elsewhere and was dragged here.
      if (!c || !c->pressed) return 0;
      c->pressed = false;
      InvalidateRect(w, nullptr, false);
      if (GetCapture() == w) ReleaseCapture();
      // The pressed state and the capture are given up before the click is delivered, and c is not
      // used afterwards, so whatever the click sets off starts with the button at rest.
      const Rect r = GetClientRect(w);
      // One click per press and release over the button.
      if (r.contains(PointX(lp), PointY(lp))) ClickButton(w);
      return 0;
    }
    case kMsgSetFocus:
    case kMsgKillFocus:
      InvalidateRect(w, nullptr, true);
      return 0;
    case kMsgPaint:
      return Paint(w);
    case kMsgDestroy:
      Controls().erase(w);
      return DefaultProc(w, msg, wp, lp);
    default:
      return DefaultProc(w, msg, wp, lp);
  }
}

MsgParam StaticProc(WinId w, std::uint32_t msg, MsgParam wp, MsgParam lp) {
  if (msg == kMsgPaint) return Paint(w);
  if (msg == kMsgDestroy) Controls().erase(w);
  // Clicking a label must not activate its window.
  if (msg == kMsgMouseActivate) return kMaNoActivate;
  return DefaultProc(w, msg, wp, lp);
}

// ---------------------------------------------------------------- edit
std::int32_t TextLength(WinId w) { return static_cast<std::int32_t>(GetWindowText(w).size()); }

// Every edit made by the user ends here: typing passes one character, Delete and Backspace pass an
// empty string. The caret and anchor may be in either order but must lie within the text, because
// substr throws for a start beyond the end. EditProc clamps both before it calls.
void ReplaceSelection(WinId w, ControlData* c, const std::string& with) {
  std::string text = GetWindowText(w);
  const std::int32_t a = std::min(c->caret, c->anchor), b = std::max(c->caret, c->anchor);
  std::string next = text.substr(0, static_cast<std::size_t>(a)) + with + text.substr(static_cast<std::size_t>(b));
  // The limit applies to what the user types.
  if (c->limit > 0 && static_cast<std::int32_t>(next.size()) > c->limit && !with.empty()) return;
  // Replacing a selection with the same text, such as typing "a" over a selected "a", collapses
  // the selection behind it but sends no change notification.
  if (next == text) {
    c->caret = c->anchor = a + static_cast<std::int32_t>(with.size());
    return;
  }
  SetWindowText(w, next.c_str());
  c->caret = c->anchor = a + static_cast<std::int32_t>(with.size());
  InvalidateRect(w, nullptr, true);
  // The notification comes last, when text and caret already agree, and c is not touched after it.
  Notify(w, kNotifyEditChange);
}

// Finds the gap between characters nearest to x by comparing x with the middle of each character.
// If each character is 6 pixels wide, the middles lie at 5, 11, 17: x = 4 gives 0, x = 8 gives 1.
// Beyond the last middle the result is the text length.
std::int32_t CaretFromX(WinId w, std::int32_t x) {
  const std::string text = GetWindowText(w);
  const std::int32_t margin = 2;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::int32_t mid = margin + (MeasureText(text.data(), i) + MeasureText(text.data(), i + 1)) / 2;
    if (x < mid) return static_cast<std::int32_t>(i);
  }
  return static_cast<std::int32_t>(text.size());
}

MsgParam EditProc(WinId w, std::uint32_t msg, MsgParam wp, MsgParam lp) {
  ControlData* c = FindControl(w);
  if (!c) return DefaultProc(w, msg, wp, lp);
  const std::int32_t len = TextLength(w);
  // The window text can be changed without going through ReplaceSelection, so caret and anchor are
  // brought back into range before each message is handled. For example, a caret at 9 becomes 4 if
  // the text now has 4 characters.
  c->caret = std::clamp(c->caret, 0, len);
  c->anchor = std::clamp(c->anchor, 0, len);
  switch (msg) {
    case kMsgLButtonDown:
      SetFocus(w);
      // The control is looked up again because changing the focus can run other code, which may
      // have removed it.
      if ((c = FindControl(w))) c->caret = c->anchor = CaretFromX(w, PointX(lp));
      SetCapture(w);
      return 0;
    case kMsgMouseMove:
      // Only the caret follows the mouse. The anchor stays where the button went down, and the
      // span between them is the selection.
      if (GetCapture() == w) c->caret = CaretFromX(w, PointX(lp));
      return 0;
    case kMsgLButtonUp:
      if (GetCapture() == w) ReleaseCapture();
      return 0;
    case kMsgKeyDown: {
      const bool shift = IsKeyDown(kVkShift);
      // Without Shift the anchor follows the caret, which drops any selection. With Shift it stays
      // put, so the selection grows or shrinks.
      auto move = [&](std::int32_t to) {
        c->caret = std::clamp(to, 0, len);
        if (!shift) c->anchor = c->caret;
        InvalidateRect(w, nullptr, false);
      };
      switch (wp) {
        case kVkLeft: move(c->caret - 1); return 0;
        case kVkRight: move(c->caret + 1); return 0;
        case kVkHome: move(0); return 0;
        case kVkEnd: move(len); return 0;
        case kVkDelete:
          // With nothing selected, the character after the caret is selected first, so one call
          // removes either a selection or a single character. Backspace does the same with the
          // character before the caret.
          if (c->caret == c->anchor) {
            if (c->caret >= len) return 0;
            c->anchor = c->caret + 1;
          }
          ReplaceSelection(w, c, "");
          return 0;
        case kVkBack:
          if (c->caret == c->anchor) {
            if (c->caret == 0) return 0;
            c->anchor = c->caret - 1;
          }
          ReplaceSelection(w, c, "");
          return 0;
        default:
          return 0;
      }
    }
    case kMsgChar: {
      const int ch = static_cast<int>(wp);
      // Control characters are not inserted. Backspace and Delete are handled as key presses
      // above, so their character codes must not edit the text as well.
      if (ch < 32 || ch == 127) return 0;
      ReplaceSelection(w, c, std::string(1, static_cast<char>(ch)));
      return 0;
    }
    case kMsgSetFocus:
    case kMsgKillFocus:
      InvalidateRect(w, nullptr, false);
      return 0;
    case kMsgPaint:
      return Paint(w);
    case kMsgDestroy:
      Controls().erase(w);
      return DefaultProc(w, msg, wp, lp);
    default:
      return DefaultProc(w, msg, wp, lp);
  }
}

// ---------------------------------------------------------------- lists
void SetListSelection(WinId w, ControlData* c, int index, bool notify) {
  // -1 is accepted and means no selection. Other indexes outside the list are ignored.
  if (index < -1 || index >= static_cast<int>(c->items.size())) return;
  const bool changed = c->selection != index;
  c->selection = index;
  if (c->kind == K::DropDownList) SetWindowText(w, index >= 0 ? c->items[static_cast<std::size_t>(index)].c_str() : "");
  if (c->kind == K::ListBox && index >= 0) {
    // Scrolls just far enough to show the item. With 5 visible rows and topIndex 0, selecting item
    // 7 gives topIndex 3, so rows 3 to 7 are shown. At least one row is assumed, which keeps the
    // arithmetic valid for a very low box.
    const std::int32_t visible = std::max<std::int32_t>(1, GetClientRect(w).height() / kListItemHeight);
    if (index < c->topIndex) c->topIndex = index;
    if (index >= c->topIndex + visible) c->topIndex = index - visible + 1;
    SetScrollPos(w, kBarVertical, c->topIndex, true);
  }
  InvalidateRect(w, nullptr, true);
  // Sent only for a real change and only when the caller asks for it. It is the last step, so the
  // record is not used once the dialog has been told.
  if (changed && notify) Notify(w, kNotifySelChange);
}

// Must follow every change of the item count or the box height. With 12 items and 5 visible rows
// the range is 0 to 7, and a topIndex of 9 is pulled back to 7. The kMsgVScroll handler relies on
// this range for its own limits.
void UpdateListScroll(WinId w, ControlData* c) {
  if (c->kind != K::ListBox) return;
  const std::int32_t visible = std::max<std::int32_t>(1, GetClientRect(w).height() / kListItemHeight);
  const std::int32_t maxTop = std::max<std::int32_t>(0, static_cast<std::int32_t>(c->items.size()) - visible);
  SetScrollRange(w, kBarVertical, 0, maxTop, true);
  c->topIndex = std::clamp<std::int32_t>(c->topIndex, 0, maxTop);
  SetScrollPos(w, kBarVertical, c->topIndex, true);
}

// Searches from the item after the selection and wraps round, so repeating a letter steps through
// the items that begin with it. With 3 items and selection 1 the order is 2, 0, 1; with no
// selection (-1) it is 0, 1, 2. The selected item is tried last, and an empty list gives -1
// without reaching the modulo.
int PrefixMatch(const ControlData* c, int ch) {
  const int n = static_cast<int>(c->items.size());
  for (int k = 1; k <= n; ++k) {
    const int i = (c->selection + k + n) % n;
    const std::string& s = c->items[static_cast<std::size_t>(i)];
    // The cast matters because tolower is undefined for negative values, which a plain char above
    // 127 can have.
    if (!s.empty() && std::tolower(static_cast<unsigned char>(s[0])) == std::tolower(ch)) return i;
  }
  return -1;
}

bool ListKey(WinId w, ControlData* c, MsgParam key) {
  const int n = static_cast<int>(c->items.size());
  if (n == 0) return false;
  // From no selection (-1) both Up and Down arrive at item 0. At either end of the list the index
  // stays the same, so no notification is sent.
  int to = c->selection;
  switch (key) {
    case kVkUp: to = std::max(0, c->selection - 1); break;
    case kVkDown: to = std::min(n - 1, c->selection + 1); break;
    case kVkHome: to = 0; break;
    case kVkEnd: to = n - 1; break;
    default: return false;
  }
  SetListSelection(w, c, to, true);
  return true;
}

MsgParam DropListProc(WinId w, std::uint32_t msg, MsgParam wp, MsgParam lp);

MsgParam ComboProc(WinId w, std::uint32_t msg, MsgParam wp, MsgParam lp) {
  ControlData* c = FindControl(w);
  if (!c) return DefaultProc(w, msg, wp, lp);
  switch (msg) {
    case kMsgLButtonDown: {
      SetFocus(w);
      c = FindControl(w);
      if (!c) return 0;
      // A click on a combo whose list is already open closes it, so the click works as a toggle.
      if (c->dropDown != kNoWindow) {
        CloseDropDown(w);
        return 0;
      }
      const Rect r = GetWindowScreenRect(w);
      CreateInfo ci;
      ci.className = "#droplist";
      ci.procOverride = DropListProc;
      ci.style = kStyleBorder;
      ci.surface = SurfaceKind::PopupMenu;
      ci.owner = GetTopLevelOf(w);
      ci.x = r.left;
      ci.y = r.bottom;
      ci.width = r.width();
      // An empty list still gets the height of one row. The 2 extra pixels leave one above the
      // rows, the offset that DropListProc subtracts, and one below.
      ci.height = std::max<std::int32_t>(1, static_cast<std::int32_t>(c->items.size())) * kListItemHeight + 2;
      const WinId list = CreateWindowFrom(ci);
      if (list == kNoWindow) {
        ReportMemoryShortage(w, ShortageKind::Window);
        return 0;
      }
      // The list finds its combo through this property, and the combo finds the list through
      // dropDown. Both are set before the list is shown, since painting it needs the combo.
      SetProperty(list, "COMBO", reinterpret_cast<void*>(static_cast<std::uintptr_t>(w)));
      if ((c = FindControl(w))) c->dropDown = list;
      ShowWindow(list, kShowNoActivate);
      // The list takes the mouse so that a press outside it also reaches DropListProc, which then
      // closes it without choosing anything.
      SetCapture(list);
      return 0;
    }
    case kMsgKeyDown:
      ListKey(w, c, wp);
      return 0;
    case kMsgChar: {
      const int i = PrefixMatch(c, static_cast<int>(wp));
      if (i >= 0) SetListSelection(w, c, i, true);
      return 0;
    }
    case kMsgKillFocus:
      CloseDropDown(w);
      InvalidateRect(w, nullptr, false);
      return 0;
    case kMsgSetFocus:
      InvalidateRect(w, nullptr, false);
      return 0;
    case kMsgPaint:
      return Paint(w);
    case kMsgDestroy:
      // The list is closed while the record still exists, because CloseDropDown finds the list
      // through it.
      CloseDropDown(w);
      Controls().erase(w);
      return DefaultProc(w, msg, wp, lp);
    default:
      return DefaultProc(w, msg, wp, lp);
  }
}

MsgParam DropListProc(WinId w, std::uint32_t msg, MsgParam wp, MsgParam lp) {
  const WinId combo = static_cast<WinId>(reinterpret_cast<std::uintptr_t>(GetProperty(w, "COMBO")));
  switch (msg) {
    case kMsgMouseActivate:
      return kMaNoActivate;
    case kMsgPaint: {
      PaintInfo pi;
      DrawContext dc = BeginPaint(w, &pi);
      PaintDropList(w, combo, dc);
      EndPaint(w, pi);
      return 0;
    }
    case kMsgLButtonDown: {
      ControlData* c = FindControl(combo);
      const Rect r = GetClientRect(w);
      const std::int32_t x = PointX(lp), y = PointY(lp);
      int index = -1;
      if (c && r.contains(x, y)) {
        // Rows begin one pixel down. If rows were 16 pixels high, y = 16 would give row 0 and y =
        // 17 row 1. A press below the last item, as in the single row of an empty list, chooses
        // nothing.
        index = (y - 1) / kListItemHeight;
        if (index >= static_cast<int>(c->items.size())) index = -1;
      }
      // This destroys w, so only the combo is used from here on, and its record is looked up
      // again. Closing first also means the dialog finds the list already closed when it hears of
      // the new selection.
      CloseDropDown(combo);
      if ((c = FindControl(combo)) && index >= 0) SetListSelection(combo, c, index, true);
      return 0;
    }
    default:
      return DefaultProc(w, msg, wp, lp);
  }
}

MsgParam ListBoxProc(WinId w, std::uint32_t msg, MsgParam wp, MsgParam lp) {
  ControlData* c = FindControl(w);
  if (!c) return DefaultProc(w, msg, wp, lp);
  switch (msg) {
    case kMsgLButtonDown: {
      SetFocus(w);
      if (!(c = FindControl(w))) return 0;
      const int index = c->topIndex + PointY(lp) / kListItemHeight;
      if (index < 0 || index >= static_cast<int>(c->items.size())) return 0;
      const std::uint32_t now = TickCount();
      // The unsigned difference stays right when the tick counter wraps round to zero.
      const bool dbl = index == c->lastClickIndex && now - c->lastClickTime <= kDoubleClickMs;
      // After a double click the remembered index becomes -1, which no item has, so a third quick
      // click counts as a new first click and not as a second double click.
      c->lastClickIndex = dbl ? -1 : index;
      c->lastClickTime = now;
      SetListSelection(w, c, index, true);
      if (dbl) Notify(w, kNotifyDoubleClick);
      return 0;
    }
    case kMsgKeyDown:
      ListKey(w, c, wp);
      return 0;
    case kMsgChar: {
      const int i = PrefixMatch(c, static_cast<int>(wp));
      if (i >= 0) SetListSelection(w, c, i, true);
      return 0;
    }
    case kMsgVScroll: {
      const std::int32_t visible = std::max<std::int32_t>(1, GetClientRect(w).height() / kListItemHeight);
      // Scrolling moves only the view; the selection stays where it is, even out of sight. A page
      // is the number of whole rows that fit, and the thumb codes give an absolute position.
      std::int32_t top = c->topIndex;
      switch (ScrollCodeOf(wp)) {
        case kScrollLineUp: top--; break;
        case kScrollLineDown: top++; break;
        case kScrollPageUp: top -= visible; break;
        case kScrollPageDown: top += visible; break;
        case kScrollThumbTrack:
        case kScrollThumbPosition: top = ScrollPosOf(wp); break;
        default: return 0;
      }
      std::int32_t lo = 0, hi = 0;
      GetScrollRange(w, kBarVertical, &lo, &hi);
      c->topIndex = std::clamp(top, lo, hi);
      SetScrollPos(w, kBarVertical, c->topIndex, true);
      InvalidateRect(w, nullptr, true);
      return 0;
    }
    case kMsgResized:
      UpdateListScroll(w, c);
      return 0;
    case kMsgSetFocus:
    case kMsgKillFocus:
      InvalidateRect(w, nullptr, false);
      return 0;
    case kMsgPaint:
      return Paint(w);
    case kMsgDestroy:
      Controls().erase(w);
      return DefaultProc(w, msg, wp, lp);
    default:
      return DefaultProc(w, msg, wp, lp);
  }
}

ControlData* ListControl(WinId dialog, std::int32_t id, WinId* win) {
  *win = ItemWindow(dialog, id);
  // *win is set even when the result is null. Controls of other kinds are refused, so callers can
  // use items and selection without checking the kind.
  ControlData* c = FindControl(*win);
  if (!c || (c->kind != K::DropDownList && c->kind != K::ListBox)) return nullptr;
  return c;
}

}  // namespace

WindowProc ProcFor(res::ControlKind kind) {
  switch (kind) {
    case K::PushButton:
    case K::CheckBox:
    case K::RadioButton: return ButtonProc;
    case K::Edit: return EditProc;
    case K::DropDownList: return ComboProc;
    case K::ListBox: return ListBoxProc;
    default: return StaticProc;
  }
}

// Setting the text from the program sends the same change notification as
// typing does: dialogs validate their initial values through it.
void SetEditText(WinId ctl, const std::string& text) {
  ControlData* c = FindControl(ctl);
  if (!c) return;
  SetWindowText(ctl, text.c_str());
  // The typing limit is not applied here, and the caret goes behind the last character with
  // nothing selected.
  c->caret = c->anchor = static_cast<std::int32_t>(text.size());
  InvalidateRect(ctl, nullptr, true);
  Notify(ctl, kNotifyEditChange);
}

void SelectAllEdit(WinId ctl) {
  ControlData* c = FindControl(ctl);
  if (!c) return;
  // The caret is at the end and the anchor at the start, so Shift+Left afterwards shortens the
  // selection from its end.
  c->anchor = 0;
  c->caret = static_cast<std::int32_t>(GetWindowText(ctl).size());
  InvalidateRect(ctl, nullptr, false);
}

void CloseDropDown(WinId combo) {
  ControlData* c = FindControl(combo);
  if (!c || c->dropDown == kNoWindow) return;
  const WinId list = c->dropDown;
  // Cleared before the capture is released and the window destroyed, so a nested call made during
  // either step finds nothing to close and returns.
  c->dropDown = kNoWindow;
  if (GetCapture() == list) ReleaseCapture();
  DestroyWindow(list);
}

}  // namespace dlgdetail

using namespace dlgdetail;

bool SetEditSelection(WinId dialog, std::int32_t id, std::int32_t start, std::int32_t end) {
  const WinId w = ItemWindow(dialog, id);
  ControlData* c = FindControl(w);
  if (!c || c->kind != res::ControlKind::Edit) return false;
  const std::int32_t len = static_cast<std::int32_t>(GetWindowText(w).size());
  // Out-of-range values are clamped, not refused. For a text of 5 characters, start 2 and end -1
  // select from 2 to 5. A start beyond the end is kept that way round, with the caret in front.
  c->anchor = std::clamp(start, 0, len);
  c->caret = end < 0 ? len : std::clamp(end, 0, len);
  InvalidateRect(w, nullptr, false);
  return true;
}
bool GetEditSelection(WinId dialog, std::int32_t id, std::int32_t* start, std::int32_t* end) {
  ControlData* c = FindControl(ItemWindow(dialog, id));
  if (!c || c->kind != res::ControlKind::Edit) return false;
  // Reported in ascending order whichever way the selection was made. Either pointer may be null.
  if (start) *start = std::min(c->anchor, c->caret);
  if (end) *end = std::max(c->anchor, c->caret);
  return true;
}

int ListAddItem(WinId dialog, std::int32_t id, const char* text) {
  WinId w;
  ControlData* c = ListControl(dialog, id, &w);
  if (!c || !text) return -1;
  // Items are appended unsorted, so existing indexes and the selection remain valid.
  c->items.emplace_back(text);
  UpdateListScroll(w, c);
  InvalidateRect(w, nullptr, true);
  return static_cast<int>(c->items.size()) - 1;
}
bool ListDeleteItem(WinId dialog, std::int32_t id, int index) {
  WinId w;
  ControlData* c = ListControl(dialog, id, &w);
  if (!c || index < 0 || index >= static_cast<int>(c->items.size())) return false;
  c->items.erase(c->items.begin() + index);
  // Deleting the selected item leaves nothing selected. Deleting an earlier one shifts the index
  // so the same item stays selected: with selection 4, deleting item 2 gives 3. No notification is
  // sent in either case.
  if (c->selection == index) {
    c->selection = -1;
    if (c->kind == res::ControlKind::DropDownList) SetWindowText(w, "");
  } else if (c->selection > index) {
    c->selection--;
  }
  UpdateListScroll(w, c);
  InvalidateRect(w, nullptr, true);
  return true;
}
bool ListClear(WinId dialog, std::int32_t id) {
  WinId w;
  ControlData* c = ListControl(dialog, id, &w);
  if (!c) return false;
  c->items.clear();
  c->selection = -1;
  c->topIndex = 0;
  if (c->kind == res::ControlKind::DropDownList) SetWindowText(w, "");
  UpdateListScroll(w, c);
  InvalidateRect(w, nullptr, true);
  return true;
}
int ListCount(WinId dialog, std::int32_t id) {
  WinId w;
  ControlData* c = ListControl(dialog, id, &w);
  return c ? static_cast<int>(c->items.size()) : 0;
}
bool ListSetSelection(WinId dialog, std::int32_t id, int index) {
  WinId w;
  ControlData* c = ListControl(dialog, id, &w);
  // The range is checked here as well because SetListSelection ignores a bad index without
  // reporting it. Selections made by the program send no notification.
  if (!c || index < -1 || index >= static_cast<int>(c->items.size())) return false;
  SetListSelection(w, c, index, false);
  return true;
}
int ListGetSelection(WinId dialog, std::int32_t id) {
  WinId w;
  ControlData* c = ListControl(dialog, id, &w);
  return c ? c->selection : -1;
}
std::string ListItemText(WinId dialog, std::int32_t id, int index) {
  WinId w;
  ControlData* c = ListControl(dialog, id, &w);
  if (!c || index < 0 || index >= static_cast<int>(c->items.size())) return {};
  return c->items[static_cast<std::size_t>(index)];
}
WinId GetDropDownWindow(WinId dialog, std::int32_t id) {
  ControlData* c = FindControl(ItemWindow(dialog, id));
  return c ? c->dropDown : kNoWindow;
}
Rect GetDropDownItemRect(WinId dialog, std::int32_t id, int index) {
  const WinId list = GetDropDownWindow(dialog, id);
  if (list == kNoWindow) return {};
  // The one-pixel offset must match the hit test in DropListProc. The index is expected to be
  // within the list.
  const Point tl = ClientToScreen(list, {0, 1 + index * kListItemHeight});
  const Rect c = GetClientRect(list);
  return {tl.x, tl.y, tl.x + c.width(), tl.y + kListItemHeight};
}
Rect GetListBoxItemRect(WinId dialog, std::int32_t id, int index) {
  const WinId w = ItemWindow(dialog, id);
  ControlData* c = FindControl(w);
  if (!c || c->kind != res::ControlKind::ListBox) return {};
  const std::int32_t row = index - c->topIndex;
  const Rect client = GetClientRect(w);
  const Rect r{0, row * kListItemHeight, client.width(), (row + 1) * kListItemHeight};
  // A row counts as shown only when it fits completely. With 16-pixel rows, a client height of 80
  // and topIndex 3, item 7 ends at 80 and is returned, while item 8 would end at 96 and gives an
  // empty rectangle.
  if (row < 0 || r.bottom > client.height()) return {};
  return r;
}

}  // namespace plat
