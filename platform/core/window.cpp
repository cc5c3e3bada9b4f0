// The window table and the lives of windows: classes, creation (with the
// default places of new windows) and destruction.
#include <algorithm>
#include <memory>

#include "platform/core/internal.h"

namespace plat {
namespace detail {

State& S() {
  static State state;
  return state;
}

WindowData* Find(WinId win) {
  if (win == kNoWindow) return nullptr;
  auto& w = S().windows;
  auto it = w.find(win);
  return it == w.end() ? nullptr : it->second.get();
}

}  // namespace detail

using namespace detail;

// ---------------------------------------------------------------- classes
int RegisterWindowClass(const WindowClass& cls) {
  auto& classes = S().classes;
  if (classes.count(cls.name)) return 1;
  classes[cls.name] = cls;
  return 0;
}
const WindowClass* FindWindowClass(const char* name) {
  if (!name) return nullptr;
  auto it = S().classes.find(name);
  return it == S().classes.end() ? nullptr : &it->second;
}

// ---------------------------------------------------------------- creation
namespace {

// Removes a window that creation gave up before its Create message: no
// procedure knows it, nothing was shown, no menu was set.
void DiscardUnmadeWindow(WinId id) {
  State& s = S();
  WindowData* d = Find(id);
  if (!d) return;
  auto& sib = SiblingList(*d);
  sib.erase(std::remove(sib.begin(), sib.end(), id), sib.end());
  if (s.hooks.windowDestroyed) s.hooks.windowDestroyed(id);
  if (!(d->style & kStyleChild) && s.backend && s.backend->destroySurface && d->surfaceHandle)
    s.backend->destroySurface(d->surfaceHandle);
  s.windows.erase(id);
}

// The record of a new window as its caller describes it, under the next
// id; its rectangle comes from the placement below.
std::unique_ptr<WindowData> NewWindowRecord(const CreateInfo& info, const WindowClass* cls, WindowProc proc) {
  const bool child = (info.style & kStyleChild) != 0;
  auto w = std::make_unique<WindowData>();
  w->id = S().nextId++;
  w->className = info.className ? info.className : "";
  w->proc = proc;
  w->classStyle = cls ? cls->style : 0;
  w->style = info.style & ~(kStyleVisible | kStyleDisabled);
  w->enabled = !(info.style & kStyleDisabled);
  w->surface = info.surface;
  w->parent = child ? info.parent : kNoWindow;
  w->owner = child ? kNoWindow : GetTopLevelOf(info.owner);
  w->title = info.title ? info.title : "";
  w->controlId = info.controlId;
  return w;
}

// Whether the caller left the size, or the place, of a new window to the
// system.
bool SizeLeftOpen(const CreateInfo& info) {
  return info.width == kUseDefault || info.height == kUseDefault || info.width == 0 || info.height == 0;
}
bool PlaceLeftOpen(const CreateInfo& info) { return info.x == kUseDefault || info.y == kUseDefault; }

// A new child window's rectangle in its parent's client area. What the
// caller leaves open is three quarters of that area, at the next of eight
// cascaded places.
Rect PlaceNewChild(const CreateInfo& info, const WindowData& parent) {
  State& s = S();
  std::int32_t x = info.x, y = info.y, cw = info.width, ch = info.height;
  if (SizeLeftOpen(info)) {
    const Rect pc = ComputeLayout(parent).client;
    cw = std::max<std::int32_t>(pc.width() * 3 / 4, 100);
    ch = std::max<std::int32_t>(pc.height() * 3 / 4, MinimumWindowHeight());
  }
  if (PlaceLeftOpen(info)) {
    const std::int32_t step = CaptionHeight() + BorderSize();
    x = y = (s.childCascade % 8) * step;
    s.childCascade++;
  }
  return {x, y, x + cw, y + ch};
}

// A new top-level window's rectangle on the screen. What the caller leaves
// open is at most 1024 x 768, an eighth of the screen's free width and
// height away from its top left corner.
Rect PlaceNewTopLevel(const CreateInfo& info) {
  const State& s = S();
  const std::int32_t sw = s.backend ? s.backend->screenWidth : 1280;
  const std::int32_t sh = s.backend ? s.backend->screenHeight : 1024;
  std::int32_t x = info.x, y = info.y, cw = info.width, ch = info.height;
  if (SizeLeftOpen(info)) {
    cw = std::min<std::int32_t>(1024, sw);
    ch = std::min<std::int32_t>(768, sh);
  }
  if (PlaceLeftOpen(info)) {
    x = std::max<std::int32_t>(0, (sw - cw) / 8);
    y = std::max<std::int32_t>(0, (sh - ch) / 8);
  }
  return {x, y, x + cw, y + ch};
}

// Gives a new window what it is drawn with: its surface on the display when
// it is top level, and the images of its client area, which it is to paint
// whole. False when either cannot be had.
bool MakeDrawable(WinId id) {
  State& s = S();
  WindowData* w = Find(id);
  if (!(w->style & kStyleChild) && s.backend && s.backend->createSurface) {
    w->surfaceHandle = s.backend->createSurface(id, w->surface, w->rect, w->title.c_str());
    if (w->surfaceHandle == 0) return false;
  }
  const Rect client = ComputeLayout(*w).client;
  w->update = {0, 0, client.width(), client.height()};
  w->erasePending = true;
  return !s.hooks.clientResized || s.hooks.clientResized(id, client.width(), client.height());
}

// Tells the new window's procedure that it was made, then its size and its
// place, and shows it when the caller asked for that. kNoWindow when the
// procedure refused the creation or the window went meanwhile.
WinId AnnounceNewWindow(WinId id, const CreateInfo& info) {
  CreateInfo copy = info;
  if (SendMessage(id, kMsgCreate, 0, reinterpret_cast<MsgParam>(&copy)) == -1) {
    DestroyWindow(id);
    return kNoWindow;
  }
  WindowData* w = Find(id);
  if (!w) return kNoWindow;
  w->created = true;
  const Rect client = ComputeLayout(*w).client;
  SendMessage(id, kMsgResized, kSizeRestored, PackSize(client.width(), client.height()));
  if (!(w = Find(id))) return kNoWindow;
  SendMessage(id, kMsgMoved, 0, PackPoint(w->rect.left + client.left, w->rect.top + client.top));
  if (!Find(id)) return kNoWindow;
  if (info.style & kStyleVisible) ShowWindow(id, kShowShow);
  return Find(id) ? id : kNoWindow;
}

}  // namespace

WinId CreateWindowFrom(const CreateInfo& info) {
  State& s = S();
  const WindowClass* cls = FindWindowClass(info.className);
  const WindowProc proc = info.procOverride ? info.procOverride : (cls ? cls->proc : nullptr);
  if (!proc) return kNoWindow;
  const bool child = (info.style & kStyleChild) != 0;
  WindowData* parent = child ? Find(info.parent) : nullptr;
  if (child && !parent) return kNoWindow;

  std::unique_ptr<WindowData> data = NewWindowRecord(info, cls, proc);
  data->rect = child ? PlaceNewChild(info, *parent) : PlaceNewTopLevel(info);
  data->restored = data->rect;
  const WinId id = data->id;
  s.windows.emplace(id, std::move(data));
  if (child) parent->children.insert(parent->children.begin(), id);
  else s.topLevels.insert(s.topLevels.begin(), id);
  // Without a surface or the memory for its images the window is not made:
  // it is taken out again before its procedure has heard of it, and the
  // caller reports the failed creation as it reports any other. So a window
  // that exists can always be drawn at the size it was made with.
  if (!MakeDrawable(id)) {
    DiscardUnmadeWindow(id);
    return kNoWindow;
  }
  return AnnounceNewWindow(id, info);
}

bool IsWindow(WinId win) { return Find(win) != nullptr; }

bool DestroyWindow(WinId win) {
  State& s = S();
  WindowData* w = Find(win);
  if (!w || w->destroying) return false;
  w->destroying = true;
  const bool child = (w->style & kStyleChild) != 0;
  const WinId parent = w->parent;

  // Owned top-level windows go first.
  if (!child) {
    std::vector<WinId> owned;
    for (WinId t : s.topLevels)
      if (Find(t) && Find(t)->owner == win) owned.push_back(t);
    for (WinId t : owned) DestroyWindow(t);
  }
  if (Find(win) && Find(win)->visible) {
    Find(win)->visible = false;
    if (!child) {
      if (s.backend && s.backend->configureSurface)
        s.backend->configureSurface(Find(win)->surfaceHandle, Find(win)->rect, false);
      if (s.active == win) ActivateAnotherTopLevel(win);
    }
    NotifyNonClient(child ? parent : win);
  }
  if (s.focus == win || IsChildOf(s.focus, win)) {
    WinId to = child && Find(parent) && !Find(parent)->destroying ? parent : kNoWindow;
    SetFocus(to);
    if (s.focus == win || IsChildOf(s.focus, win)) s.focus = kNoWindow;
  }
  if (s.capture == win || IsChildOf(s.capture, win)) s.capture = kNoWindow;
  if (s.active == win) s.active = kNoWindow;

  SendMessage(win, kMsgDestroy);
  std::vector<WinId> kids = Find(win) ? Find(win)->children : std::vector<WinId>{};
  for (WinId k : kids) DestroyWindow(k);

  WindowData* d = Find(win);
  if (!d) return true;
  auto& sib = SiblingList(*d);
  sib.erase(std::remove(sib.begin(), sib.end(), win), sib.end());
  if (s.hooks.windowDestroyed) s.hooks.windowDestroyed(win);
  if (!child && s.backend && s.backend->destroySurface && d->surfaceHandle)
    s.backend->destroySurface(d->surfaceHandle);
  if (d->menu) FreeMenuTree(d->menu);
  if (d->sysMenu) FreeMenuTree(d->sysMenu);
  s.windows.erase(win);
  return true;
}

}  // namespace plat
