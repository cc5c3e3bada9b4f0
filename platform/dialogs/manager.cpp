// Making dialogs from templates, running them, and their keyboard navigation.
#include <algorithm>
#include <cctype>

#include "platform/core/backend.h"
#include "platform/core/menu.h"
#include "platform/dialogs/internal.h"
#include "platform/dialogs/paint.h"

namespace plat {
namespace dlgdetail {

std::map<WinId, ControlData>& Controls() {
  static std::map<WinId, ControlData> m;
  return m;
}
std::map<WinId, DialogData>& Dialogs() {
  static std::map<WinId, DialogData> m;
  return m;
}
ControlData* FindControl(WinId ctl) {
  auto it = Controls().find(ctl);
  return it == Controls().end() || !IsWindow(ctl) ? nullptr : &it->second;
}
DialogData* FindDialog(WinId dlg) {
  auto it = Dialogs().find(dlg);
  return it == Dialogs().end() || !IsWindow(dlg) ? nullptr : &it->second;
}
WinId ItemWindow(WinId dialog, std::int32_t id) { return FindChildById(dialog, id); }

bool IsLabel(const ControlData& c) {
  using K = res::ControlKind;
  switch (c.kind) {
    case K::PushButton: case K::CheckBox: case K::RadioButton: case K::GroupBox: return true;
    case K::StaticText: return !(c.flags & res::kCtlAsGiven);
    case K::Edit: case K::DropDownList: case K::ListBox: return false;
  }
  return false;
}

void Notify(WinId ctl, std::int32_t code) {
  ControlData* c = FindControl(ctl);
  if (!c || !IsEnabled(ctl)) return;
  const WinId dlg = c->dialog;
  if (!IsEnabled(dlg)) return;
  const MsgParam wp = static_cast<MsgParam>(static_cast<std::uint16_t>(GetControlId(ctl))) |
                      (static_cast<MsgParam>(static_cast<std::uint16_t>(code)) << 16);
  SendMessage(dlg, kMsgCommand, wp, static_cast<MsgParam>(ctl));
}

void ClickButton(WinId ctl) {
  ControlData* c = FindControl(ctl);
  if (!c) return;
  using K = res::ControlKind;
  if (c->kind != K::PushButton && c->kind != K::CheckBox && c->kind != K::RadioButton) return;
  Notify(ctl, kNotifyClicked);
}

namespace {

WinId FlaggedButton(WinId dlg, std::uint32_t flag);
void FocusControl(WinId c, bool selectAll);

DialogWatcher& Watcher() {
  static DialogWatcher w;
  return w;
}

MsgParam DialogWindowProc(WinId win, std::uint32_t msg, MsgParam wp, MsgParam lp) {
  DialogData* d = FindDialog(win);
  if (d && d->proc && msg != kMsgCreate) {
    DialogProc proc = d->proc;
    if (MsgParam r = proc(win, msg, wp, lp)) {
      if (msg == kMsgDialogInit) {
        // The manager sets the focus when the init lets it. An edit that
        // gets it has its whole text selected, as one reached with Tab has,
        // so typing replaces the value the dialog proposes.
        if (wp) FocusControl(static_cast<WinId>(wp), true);
      }
      return r;
    }
  }
  d = FindDialog(win);
  switch (msg) {
    case kMsgClose: {
      // The close box means Cancel, unless the dialog's Cancel is greyed.
      // Cancel is the button the template flags so, else control 2.
      WinId cancel = FlaggedButton(win, res::kCtlCancel);
      if (cancel == kNoWindow) cancel = ItemWindow(win, 2);
      if (cancel != kNoWindow && !IsEnabled(cancel)) return 0;
      if (cancel != kNoWindow) ClickButton(cancel);
      else SendMessage(win, kMsgCommand, 2, 0);
      return 0;
    }
    case kMsgActivate:
      if (d) {
        if (wp) {
          if (IsWindow(d->savedFocus) && IsChildOf(d->savedFocus, win)) SetFocus(d->savedFocus);
        } else if (IsChildOf(GetFocus(), win)) {
          d->savedFocus = GetFocus();
        }
      }
      return DefaultProc(win, msg, wp, lp);
    case kMsgEraseBackground:
      EraseDialog(win, reinterpret_cast<DrawContext>(wp));
      return 1;
    case kMsgDestroy:
      Dialogs().erase(win);
      return DefaultProc(win, msg, wp, lp);
    default:
      return DefaultProc(win, msg, wp, lp);
  }
}

bool Navigable(WinId c) {
  ControlData* d = FindControl(c);
  // The control's own visibility: the dialog itself may still be hidden.
  if (!d || !IsEnabled(c) || !(GetStyle(c) & kStyleVisible)) return false;
  return d->kind != res::ControlKind::StaticText && d->kind != res::ControlKind::GroupBox;
}

WinId FirstTabStop(WinId dlg) {
  DialogData* d = FindDialog(dlg);
  if (!d) return kNoWindow;
  for (WinId c : d->controls)
    if (Navigable(c) && (GetStyle(c) & kStyleTabStop)) return c;
  for (WinId c : d->controls)
    if (Navigable(c)) return c;
  return kNoWindow;
}

WinId NextTabStop(WinId dlg, WinId from, bool backwards) {
  DialogData* d = FindDialog(dlg);
  if (!d || d->controls.empty()) return kNoWindow;
  const auto& cs = d->controls;
  const int n = static_cast<int>(cs.size());
  int i = static_cast<int>(std::find(cs.begin(), cs.end(), from) - cs.begin());
  if (i >= n) i = backwards ? 0 : n - 1;
  for (int k = 0; k < n; ++k) {
    i = (i + (backwards ? n - 1 : 1)) % n;
    if (Navigable(cs[static_cast<std::size_t>(i)]) && (GetStyle(cs[static_cast<std::size_t>(i)]) & kStyleTabStop))
      return cs[static_cast<std::size_t>(i)];
  }
  return kNoWindow;
}

// The next enabled control of the same group (groups start at kStyleGroup).
WinId NextInGroup(WinId dlg, WinId from, bool backwards) {
  DialogData* d = FindDialog(dlg);
  if (!d) return kNoWindow;
  const auto& cs = d->controls;
  auto it = std::find(cs.begin(), cs.end(), from);
  if (it == cs.end()) return kNoWindow;
  std::size_t pos = static_cast<std::size_t>(it - cs.begin());
  std::size_t start = pos;
  while (start > 0 && !(GetStyle(cs[start]) & kStyleGroup)) --start;
  std::size_t end = pos + 1;
  while (end < cs.size() && !(GetStyle(cs[end]) & kStyleGroup)) ++end;
  const std::size_t n = end - start;
  std::size_t i = pos - start;
  for (std::size_t k = 1; k < n; ++k) {
    i = (i + (backwards ? n - 1 : 1)) % n;
    if (Navigable(cs[start + i])) return cs[start + i];
  }
  return kNoWindow;
}

void FocusControl(WinId c, bool selectAll) {
  SetFocus(c);
  ControlData* d = FindControl(c);
  if (selectAll && d && d->kind == res::ControlKind::Edit) SelectAllEdit(c);
}

bool HandleMnemonic(WinId dlg, int ch) {
  DialogData* d = FindDialog(dlg);
  if (!d || ch == 0) return false;
  ch = std::tolower(ch);
  const auto controls = d->controls;
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const WinId c = controls[i];
    ControlData* cd = FindControl(c);
    if (!cd || !IsLabel(*cd) || !(GetStyle(c) & kStyleVisible) || MnemonicOf(GetWindowText(c)) != ch) continue;
    // A disabled control is never reached through its letter.
    if (!IsEnabled(c)) return true;
    using K = res::ControlKind;
    if (cd->kind == K::StaticText || cd->kind == K::GroupBox) {
      for (std::size_t j = i + 1; j < controls.size(); ++j)
        if (Navigable(controls[j])) {
          FocusControl(controls[j], true);
          break;
        }
      return true;
    }
    if (cd->kind == K::PushButton) {
      ClickButton(c);
      return true;
    }
    if (cd->kind == K::CheckBox || cd->kind == K::RadioButton) {
      SetFocus(c);
      ClickButton(c);
      return true;
    }
    FocusControl(c, true);
    return true;
  }
  return false;
}

WinId FlaggedButton(WinId dlg, std::uint32_t flag) {
  DialogData* d = FindDialog(dlg);
  if (!d) return kNoWindow;
  for (WinId c : d->controls) {
    ControlData* cd = FindControl(c);
    if (cd && cd->kind == res::ControlKind::PushButton && (cd->flags & flag)) return c;
  }
  return kNoWindow;
}

// Where a dialog of this window size goes: centred over its owner, or on
// the screen, and kept on the screen.
Point CentredPosition(WinId owner, std::int32_t ww, std::int32_t wh) {
  const Rect screen = GetBackend() ? Rect{0, 0, GetBackend()->screenWidth, GetBackend()->screenHeight}
                                   : Rect{0, 0, 1280, 1024};
  const Rect over = owner != kNoWindow ? GetWindowScreenRect(GetTopLevelOf(owner)) : screen;
  Point p{over.left + (over.width() - ww) / 2, over.top + (over.height() - wh) / 2};
  p.x = std::max(screen.left, std::min(p.x, screen.right - ww));
  p.y = std::max(screen.top, std::min(p.y, screen.bottom - wh));
  return p;
}

// The window size that gives a dialog a client area of w x h: its border
// and caption around it, or nothing where the display system draws them
// (a window manager), so no strip is left for a caption it does not have.
Point DialogWindowSize(std::int32_t w, std::int32_t h) {
  if (GetBackend() && GetBackend()->externalDecorations) return {w, h};
  return {w + 2 * DialogBorderSize(), h + 2 * DialogBorderSize() + CaptionHeight()};
}

// The template's client size in pixels.
Point TemplateClientSize(const res::DialogTemplate& t) { return {DialogUnitsX(t.width), DialogUnitsY(t.height)}; }

// The window of a dialog whose client area is clientSize: caption and
// system menu, centred over its owner.
CreateInfo DialogWindowInfo(const res::DialogTemplate& t, WinId owner, Point clientSize) {
  const Point size = DialogWindowSize(clientSize.x, clientSize.y);
  const Point at = CentredPosition(owner, size.x, size.y);
  CreateInfo ci;
  ci.className = "#dialog";
  ci.procOverride = DialogWindowProc;
  ci.title = t.title;
  ci.style = kStyleCaption | kStyleSysMenu;
  ci.surface = SurfaceKind::Dialog;
  ci.owner = owner;
  ci.x = at.x;
  ci.y = at.y;
  ci.width = size.x;
  ci.height = size.y;
  return ci;
}

// The window of one control of a template in the dialog: its place in
// pixels, and the styles its kind and flags give it.
CreateInfo ControlWindowInfo(const res::ControlTemplate& c, WinId dlg) {
  CreateInfo cc;
  cc.className = "#control";
  cc.procOverride = ProcFor(c.kind);
  cc.title = c.text;
  cc.style = kStyleChild | kStyleVisible;
  using K = res::ControlKind;
  const bool focusable = c.kind != K::StaticText && c.kind != K::GroupBox;
  if ((c.flags & res::kCtlTabStop) || (focusable && c.kind != K::RadioButton)) cc.style |= kStyleTabStop;
  if (c.flags & res::kCtlGroup) cc.style |= kStyleGroup;
  if (c.flags & res::kCtlDisabled) cc.style |= kStyleDisabled;
  if (c.kind == K::ListBox) cc.style |= kStyleVScroll | kStyleBorder;
  if (c.kind == K::Edit) cc.style |= kStyleBorder;
  cc.parent = dlg;
  cc.controlId = c.id;
  cc.x = DialogUnitsX(c.x);
  cc.y = DialogUnitsY(c.y);
  cc.width = std::max<std::int32_t>(1, DialogUnitsX(c.width));
  cc.height = std::max<std::int32_t>(1, DialogUnitsY(c.height));
  return cc;
}

// Makes the template's controls in the dialog, in the template's order,
// which is the tab order. False as soon as one cannot be made.
bool MakeTemplateControls(const res::DialogTemplate& t, WinId dlg) {
  for (const res::ControlTemplate& c : t.controls) {
    ControlData cd;
    cd.dialog = dlg;
    cd.kind = c.kind;
    cd.flags = c.flags;
    cd.limit = c.textLimit;
    const WinId w = CreateWindowFrom(ControlWindowInfo(c, dlg));
    if (w == kNoWindow) return false;
    cd.caret = cd.anchor = static_cast<std::int32_t>(GetWindowText(w).size());
    Controls()[w] = cd;
    Dialogs()[dlg].controls.push_back(w);
  }
  // Each control went on top of those made before it: where two overlap, the
  // later one in the template lies over the earlier.
  return true;
}

WinId MakeDialogWindow(const res::DialogTemplate& t, WinId owner, DialogProc proc, void* param, Point clientSize) {
  const WinId activeBefore = GetActiveWindow();
  const WinId dlg = CreateWindowFrom(DialogWindowInfo(t, owner, clientSize));
  if (dlg == kNoWindow) return kNoWindow;
  DialogData& d = Dialogs()[dlg];
  d.activeBefore = activeBefore;
  d.proc = proc;
  d.param = param;
  d.templateId = t.id;
  // A dialog without one of its controls would ask something else than
  // its template: without the memory for a control there is no dialog.
  if (!MakeTemplateControls(t, dlg)) {
    DestroyWindow(dlg);
    return kNoWindow;
  }
  return dlg;
}

void InitDialog(WinId dlg) {
  const WinId first = FirstTabStop(dlg);
  DialogData* d = FindDialog(dlg);
  if (!d) return;
  const MsgParam r = SendMessage(dlg, kMsgDialogInit, static_cast<MsgParam>(first),
                                 reinterpret_cast<MsgParam>(d->param));
  (void)r;
  d = FindDialog(dlg);
  if (d && GetFocus() != kNoWindow && IsChildOf(GetFocus(), dlg)) d->savedFocus = GetFocus();
  else if (d) d->savedFocus = first;
}

}  // namespace

WinId CreateDialogOfClientSize(const res::DialogTemplate& tmpl, WinId owner, DialogProc proc, void* param,
                               std::int32_t width, std::int32_t height) {
  const WinId dlg = MakeDialogWindow(tmpl, owner, proc, param, {width, height});
  if (dlg == kNoWindow) return kNoWindow;
  InitDialog(dlg);
  return IsWindow(dlg) ? dlg : kNoWindow;
}

void ReportDialog(WinId dialog, DialogKind kind) {
  if (!Watcher()) return;
  DialogEvent ev;
  ev.dialog = dialog;
  ev.kind = kind;
  ev.templateId = GetDialogTemplateId(dialog);
  ev.title = GetWindowText(dialog);
  DialogWatcher w = Watcher();
  w(ev);
}

MsgParam RunModalLoop(WinId dlg, WinId owner, DialogKind kind) {
  DialogData* d = FindDialog(dlg);
  if (!d) return -1;
  d->modal = true;
  const WinId ownerTop = GetTopLevelOf(owner);
  // A dialog that could not keep its images through a change of size made
  // by its init is not shown blank: it ends unanswered, and the shortage
  // was reported when the size could not be had.
  if (!d->ended && !IsDrawable(dlg)) EndDialog(dlg, -1);
  // A dialog that its init already ended is never shown, nor reported.
  if (!d->ended) ReportDialog(dlg, kind);
  d = FindDialog(dlg);
  if (d && !d->ended) {
    const bool ownerWasEnabled = ownerTop != kNoWindow && IsEnabled(ownerTop);
    if (ownerWasEnabled) EnableWindow(ownerTop, false);
    ShowWindow(dlg, kShowNormal);
    d = FindDialog(dlg);
    if (d && IsWindow(d->savedFocus)) SetFocus(d->savedFocus);
    Message msg;
    while ((d = FindDialog(dlg)) && !d->ended) {
      const int r = NextMessage(&msg);
      if (r <= 0) {
        // The program is quitting or no input will ever come: the dialog
        // ends as if cancelled, and the quit is left for the outer loop.
        if (r == 0) PostQuitMessage(static_cast<int>(msg.wp));
        EndDialog(dlg, kind == DialogKind::MessageBox ? -1 : 2);
        break;
      }
      if (IsDialogMessage(dlg, msg)) continue;
      TranslateMessage(msg);
      DispatchMessage(msg);
    }
    // The owner comes back before the dialog goes, so it is activated again.
    if (ownerWasEnabled && IsWindow(ownerTop)) EnableWindow(ownerTop, true);
  }
  d = FindDialog(dlg);
  const MsgParam result = d ? d->result : -1;
  if (IsWindow(dlg)) {
    // A message box asked from within another dialog is usually owned by
    // the frame: when it goes, the dialog that was active gets the input
    // back, not the frame that dialog keeps disabled.
    const WinId activeBefore = d ? d->activeBefore : kNoWindow;
    if (GetActiveWindow() == dlg) {
      if (activeBefore != dlg && IsWindow(activeBefore) && IsVisible(activeBefore) && IsEnabled(activeBefore)) {
        SetActiveWindow(activeBefore);
      } else if (IsWindow(ownerTop)) {
        SetActiveWindow(ownerTop);
      }
    }
    DestroyWindow(dlg);
  }
  return result;
}

}  // namespace dlgdetail

using namespace dlgdetail;

std::int32_t DialogUnitsX(std::int32_t du) { return (du * 3 + 1) / 2; }
std::int32_t DialogUnitsY(std::int32_t du) { return (du * 13 + 4) / 8; }

WinId CreateDialogFromTemplate(const res::DialogTemplate* tmpl, WinId owner, DialogProc proc, void* param) {
  if (!tmpl) return kNoWindow;
  const Point size = TemplateClientSize(*tmpl);
  return CreateDialogOfClientSize(*tmpl, owner, proc, param, size.x, size.y);
}

MsgParam RunDialogBox(const res::DialogTemplate* tmpl, WinId owner, DialogProc proc, void* param) {
  if (!tmpl) return -1;
  const WinId dlg = MakeDialogWindow(*tmpl, owner, proc, param, TemplateClientSize(*tmpl));
  if (dlg == kNoWindow) {
    ReportMemoryShortage(owner, ShortageKind::Dialog);
    return -1;
  }
  // In a modal dialog, Escape presses control 2, unless the template names
  // another button as its Cancel.
  if (FlaggedButton(dlg, res::kCtlCancel) == kNoWindow)
    if (WinId cancel = ItemWindow(dlg, 2))
      if (ControlData* c = FindControl(cancel)) c->flags |= res::kCtlCancel;
  FindDialog(dlg)->modal = true;
  InitDialog(dlg);
  if (!IsWindow(dlg)) return -1;
  return RunModalLoop(dlg, owner, DialogKind::Template);
}

void EndDialog(WinId dialog, MsgParam result) {
  DialogData* d = FindDialog(dialog);
  if (!d || d->ended) return;
  d->ended = true;
  d->result = result;
  // The dialog may be ended from outside its own input (a step that ran
  // while its loop waited): wake that loop so it sees the end at once.
  PostMessage(dialog, kMsgNull);
}
bool IsDialogEnded(WinId dialog) {
  DialogData* d = FindDialog(dialog);
  return !d || d->ended;
}
int GetDialogTemplateId(WinId dialog) {
  DialogData* d = FindDialog(dialog);
  return d ? d->templateId : 0;
}

bool IsDialogMessage(WinId dlg, const Message& msg) {
  if (!FindDialog(dlg)) return false;
  if (msg.win != dlg && !IsChildOf(msg.win, dlg)) return false;
  const WinId focus = GetFocus();
  ControlData* fc = IsChildOf(focus, dlg) ? FindControl(focus) : nullptr;
  using K = res::ControlKind;
  const bool inEdit = fc && fc->kind == K::Edit;
  const bool inList = fc && (fc->kind == K::DropDownList || fc->kind == K::ListBox);
  auto dispatch = [&] {
    TranslateMessage(msg);
    DispatchMessage(msg);
    return true;
  };
  if (msg.id == kMsgKeyDown) {
    const std::int32_t key = static_cast<std::int32_t>(msg.wp);
    const bool shift = IsKeyDown(kVkShift);
    switch (key) {
      case kVkTab: {
        if (fc && fc->dropDown != kNoWindow) CloseDropDown(focus);
        WinId next = NextTabStop(dlg, focus, shift);
        if (next != kNoWindow) FocusControl(next, true);
        return true;
      }
      case kVkLeft: case kVkRight: case kVkUp: case kVkDown: {
        if (inEdit && (key == kVkLeft || key == kVkRight)) return dispatch();
        if (inList && (key == kVkUp || key == kVkDown)) return dispatch();
        if (!fc) return true;
        WinId next = NextInGroup(dlg, focus, key == kVkLeft || key == kVkUp);
        if (next == kNoWindow) return true;
        SetFocus(next);
        ControlData* nd = FindControl(next);
        if (nd && nd->kind == K::RadioButton) ClickButton(next);
        else if (nd && nd->kind == K::Edit) SelectAllEdit(next);
        return true;
      }
      case kVkReturn: {
        if (fc && fc->dropDown != kNoWindow) {
          CloseDropDown(focus);
          return true;
        }
        if (fc && fc->kind == K::PushButton) ClickButton(focus);
        else if (WinId def = FlaggedButton(dlg, res::kCtlDefault)) ClickButton(def);
        return true;
      }
      case kVkEscape: {
        if (fc && fc->dropDown != kNoWindow) {
          CloseDropDown(focus);
          return true;
        }
        if (WinId cancel = FlaggedButton(dlg, res::kCtlCancel)) ClickButton(cancel);
        return true;
      }
      case kVkSpace:
        if (fc && (fc->kind == K::PushButton || fc->kind == K::CheckBox || fc->kind == K::RadioButton)) {
          ClickButton(focus);
          return true;
        }
        return dispatch();
      default:
        return dispatch();
    }
  }
  if (msg.id == kMsgChar) {
    const int ch = static_cast<int>(msg.wp);
    if (inEdit || inList) return dispatch();
    if (ch > 32) HandleMnemonic(dlg, ch);
    return true;
  }
  // A modeless dialog has no menu bar, but the menus of the window it
  // stands beside serve it: Alt+letter that names none of its controls,
  // Alt alone and F10 open that window's menu bar (the standard handling
  // passes them on). A modal dialog's owner takes no input meanwhile.
  const bool modeless = !FindDialog(dlg)->modal;
  if (msg.id == kMsgSysChar) {
    if (!HandleMnemonic(dlg, static_cast<int>(msg.wp)) && modeless) DispatchMessage(msg);
    return true;
  }
  if (msg.id == kMsgSysKeyDown || msg.id == kMsgSysKeyUp) {
    TranslateMessage(msg);
    if (msg.wp == kVkF4 && (CurrentKeyMods() & kModAlt)) SendMessage(dlg, kMsgClose);
    else if (msg.id == kMsgSysKeyUp && modeless) DispatchMessage(msg);
    return true;
  }
  return dispatch();
}

void SetDialogWatcher(DialogWatcher watcher) { Watcher() = std::move(watcher); }

// ---------------------------------------------------------------- items
WinId GetDialogItem(WinId dialog, std::int32_t id) { return ItemWindow(dialog, id); }

bool SetItemText(WinId dialog, std::int32_t id, const char* text) {
  const WinId c = ItemWindow(dialog, id);
  ControlData* d = FindControl(c);
  if (!d) return false;
  if (d->kind == res::ControlKind::Edit) {
    SetEditText(c, text ? text : "");
    return true;
  }
  // A control draws its text in its client area, which the window system
  // does not repaint for a new title: a line the program changes while the
  // dialog is up (the file dialog's folder) would keep showing the old text.
  SetWindowText(c, text);
  InvalidateRect(c, nullptr, true);
  return true;
}
bool GetItemText(WinId dialog, std::int32_t id, std::string* text) {
  const WinId c = ItemWindow(dialog, id);
  if (!FindControl(c)) return false;
  if (text) *text = GetWindowText(c);
  return true;
}
bool SetItemCheck(WinId dialog, std::int32_t id, int state) {
  ControlData* d = FindControl(ItemWindow(dialog, id));
  if (!d) return false;
  d->check = state ? 1 : 0;
  InvalidateRect(ItemWindow(dialog, id), nullptr, true);
  return true;
}
int GetItemCheck(WinId dialog, std::int32_t id) {
  ControlData* d = FindControl(ItemWindow(dialog, id));
  return d ? d->check : 0;
}
bool EnableItem(WinId dialog, std::int32_t id, bool enable) {
  const WinId c = ItemWindow(dialog, id);
  if (!FindControl(c)) return false;
  // A control losing its input hands the focus on, so keys never reach it.
  if (!enable && GetFocus() == c) {
    WinId next = NextTabStop(dialog, c, false);
    EnableWindow(c, false);
    if (next != kNoWindow && next != c) SetFocus(next);
    else SetFocus(dialog);
  } else {
    EnableWindow(c, enable);
  }
  InvalidateRect(c, nullptr, true);
  return true;
}
bool IsItemEnabled(WinId dialog, std::int32_t id) {
  const WinId c = ItemWindow(dialog, id);
  return FindControl(c) && IsEnabled(c);
}

res::ControlKind GetControlKind(WinId control) {
  ControlData* d = FindControl(control);
  return d ? d->kind : res::ControlKind::StaticText;
}

}  // namespace plat
