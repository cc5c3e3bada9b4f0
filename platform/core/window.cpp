// The window table and the lives of windows: classes, creation (with the
// default places of new windows) and destruction.
#include <algorithm>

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

}  // namespace

WinId CreateWindowFrom(const CreateInfo& info) {
  State& s = S();
  const WindowClass* cls = FindWindowClass(info.className);
  WindowProc proc = info.procOverride ? info.procOverride : (cls ? cls->proc : nullptr);
  if (!proc) return kNoWindow;
  const bool child = (info.style & kStyleChild) != 0;
  WindowData* parent = child ? Find(info.parent) : nullptr;
  if (child && !parent) return kNoWindow;

  auto data = std::make_unique<WindowData>();
  WindowData& w = *data;
  w.id = s.nextId++;
  w.className = info.className ? info.className : "";
  w.proc = proc;
  w.classStyle = cls ? cls->style : 0;
  w.style = info.style & ~(kStyleVisible | kStyleDisabled);
  w.enabled = !(info.style & kStyleDisabled);
  w.surface = info.surface;
  w.parent = child ? info.parent : kNoWindow;
  w.owner = child ? kNoWindow : GetTopLevelOf(info.owner);
  w.title = info.title ? info.title : "";
  w.controlId = info.controlId;

  std::int32_t x = info.x, y = info.y, cw = info.width, ch = info.height;
  if (child) {
    Rect pc = ComputeLayout(*parent).client;
    if (cw == kUseDefault || ch == kUseDefault || cw == 0 || ch == 0) {
      cw = std::max<std::int32_t>(pc.width() * 3 / 4, 100);
      ch = std::max<std::int32_t>(pc.height() * 3 / 4, MinimumWindowHeight());
    }
    if (x == kUseDefault || y == kUseDefault) {
      const std::int32_t step = CaptionHeight() + BorderSize();
      x = y = (s.childCascade % 8) * step;
      s.childCascade++;
    }
  } else {
    const std::int32_t sw = s.backend ? s.backend->screenWidth : 1280;
    const std::int32_t sh = s.backend ? s.backend->screenHeight : 1024;
    if (cw == kUseDefault || ch == kUseDefault || cw == 0 || ch == 0) {
      cw = std::min<std::int32_t>(1024, sw);
      ch = std::min<std::int32_t>(768, sh);
    }
    if (x == kUseDefault || y == kUseDefault) {
      x = std::max<std::int32_t>(0, (sw - cw) / 8);
      y = std::max<std::int32_t>(0, (sh - ch) / 8);
    }
  }
  w.rect = {x, y, x + cw, y + ch};
  w.restored = w.rect;
  const WinId id = w.id;
  s.windows.emplace(id, std::move(data));
  if (child) parent->children.insert(parent->children.begin(), id);
  else s.topLevels.insert(s.topLevels.begin(), id);

  // Without a surface or the memory for its images the window is not made:
  // it is taken out again before its procedure has heard of it, and the
  // caller reports the failed creation as it reports any other. So a window
  // that exists can always be drawn at the size it was made with.
  if (!child && s.backend && s.backend->createSurface) {
    WindowData* wd = Find(id);
    wd->surfaceHandle = s.backend->createSurface(id, wd->surface, wd->rect, wd->title.c_str());
    if (wd->surfaceHandle == 0) {
      DiscardUnmadeWindow(id);
      return kNoWindow;
    }
  }
  {
    WindowData* wd = Find(id);
    Rect client = ComputeLayout(*wd).client;
    wd->update = {0, 0, client.width(), client.height()};
    wd->erasePending = true;
    if (s.hooks.clientResized && !s.hooks.clientResized(id, client.width(), client.height())) {
      DiscardUnmadeWindow(id);
      return kNoWindow;
    }
  }

  CreateInfo copy = info;
  if (SendMessage(id, kMsgCreate, 0, reinterpret_cast<MsgParam>(&copy)) == -1) {
    DestroyWindow(id);
    return kNoWindow;
  }
  WindowData* wd = Find(id);
  if (!wd) return kNoWindow;
  wd->created = true;
  Rect client = ComputeLayout(*wd).client;
  SendMessage(id, kMsgResized, kSizeRestored, PackSize(client.width(), client.height()));
  if (!Find(id)) return kNoWindow;
  {
    WindowData* w2 = Find(id);
    Point o = child ? Point{w2->rect.left + client.left, w2->rect.top + client.top}
                    : Point{w2->rect.left + client.left, w2->rect.top + client.top};
    SendMessage(id, kMsgMoved, 0, PackPoint(o.x, o.y));
  }
  if (!Find(id)) return kNoWindow;
  if (info.style & kStyleVisible) ShowWindow(id, kShowShow);
  return Find(id) ? id : kNoWindow;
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
