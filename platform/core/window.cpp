// Window tree, geometry, show states, activation, focus, capture, enabled
// state, properties and painting.
#include <algorithm>
#include <cstring>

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

namespace {
constexpr std::int32_t kCaption = 18;
constexpr std::int32_t kSizeBorder = 4;
constexpr std::int32_t kThinBorder = 1;
constexpr std::int32_t kDialogBorder = 3;
constexpr std::int32_t kScrollBar = 16;
constexpr std::int32_t kMenuBar = 19;
constexpr std::int32_t kMinimizedWidth = 160;
}  // namespace

bool HasCaption(const WindowData& w) {
  if (!(w.style & kStyleCaption)) return false;
  if (!(w.style & kStyleChild) && S().backend && S().backend->externalDecorations) return false;
  return true;
}

NcLayout ComputeLayout(const WindowData& w) {
  NcLayout l;
  const std::int32_t W = w.rect.width(), H = w.rect.height();
  const bool external = !(w.style & kStyleChild) && S().backend && S().backend->externalDecorations;
  if (!external) {
    if (w.style & kStyleSizeBorder) l.border = kSizeBorder;
    else if (w.surface == SurfaceKind::Dialog || w.surface == SurfaceKind::MessageBox) l.border = kDialogBorder;
    else if (w.style & (kStyleBorder | kStyleCaption)) l.border = kThinBorder;
  }
  std::int32_t top = l.border;
  if (HasCaption(w)) {
    l.caption = {l.border, top, W - l.border, top + kCaption};
    const std::int32_t bs = kCaption - 2;
    std::int32_t right = W - l.border - 1;
    if (w.style & kStyleSysMenu) {
      l.closeBox = {right - bs, top + 1, right, top + 1 + bs};
      right -= bs + 2;
      l.sysBox = {l.border + 1, top + 1, l.border + 1 + bs, top + 1 + bs};
    }
    if (w.style & (kStyleMaxBox | kStyleMinBox)) {
      if (w.style & kStyleMaxBox) l.maxBox = {right - bs, top + 1, right, top + 1 + bs};
      right -= bs;
      if (w.style & kStyleMinBox) l.minBox = {right - bs, top + 1, right, top + 1 + bs};
    }
    top += kCaption;
  }
  if (!(w.style & kStyleChild) && w.menu) {
    l.menuBar = {l.border, top, W - l.border, top + kMenuBar};
    top += kMenuBar;
  }
  if (w.state == kStateMinimized && (w.style & kStyleChild)) {
    l.client = {l.border, top, l.border, top};
    return l;
  }
  Rect c{l.border, top, W - l.border, H - l.border};
  if (w.style & kStyleVScroll) {
    l.vscroll = {c.right - kScrollBar, c.top, c.right, c.bottom};
    c.right -= kScrollBar;
  }
  if (w.style & kStyleHScroll) {
    l.hscroll = {c.left, c.bottom - kScrollBar, c.right, c.bottom};
    c.bottom -= kScrollBar;
    if (w.style & kStyleVScroll) l.vscroll.bottom -= kScrollBar;
  }
  if (c.right < c.left) c.right = c.left;
  if (c.bottom < c.top) c.bottom = c.top;
  l.client = c;
  return l;
}

Point WindowOrigin(const WindowData& w) {
  Point p{w.rect.left, w.rect.top};
  WinId parent = w.parent;
  while (WindowData* pd = Find(parent)) {
    NcLayout l = ComputeLayout(*pd);
    p.x += pd->rect.left + l.client.left;
    p.y += pd->rect.top + l.client.top;
    parent = pd->parent;
  }
  return p;
}

std::vector<WinId>& SiblingList(const WindowData& w) {
  if (WindowData* p = Find(w.parent)) return p->children;
  return S().topLevels;
}

void NotifyNonClient(WinId win) {
  if (!S().hooks.nonClientChanged) return;
  WinId top = GetTopLevelOf(win);
  if (top != kNoWindow) S().hooks.nonClientChanged(top);
}

}  // namespace detail

using namespace detail;

Rect UnionRect(const Rect& a, const Rect& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}
Rect IntersectRect(const Rect& a, const Rect& b) {
  Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
         std::min(a.bottom, b.bottom)};
  if (r.empty()) return {};
  return r;
}
Rect OffsetRect(const Rect& r, std::int32_t dx, std::int32_t dy) {
  return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

std::int32_t MinimumWindowHeight() { return kCaption + 2 * kSizeBorder; }
std::int32_t CaptionHeight() { return kCaption; }
std::int32_t ScrollBarSize() { return kScrollBar; }
std::int32_t BorderSize() { return kSizeBorder; }
std::int32_t MenuBarHeight() { return kMenuBar; }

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
      const std::int32_t step = kCaption + kSizeBorder;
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

  if (!child && s.backend && s.backend->createSurface) {
    WindowData* wd = Find(id);
    wd->surfaceHandle = s.backend->createSurface(id, wd->surface, wd->rect, wd->title.c_str());
  }
  {
    WindowData* wd = Find(id);
    Rect client = ComputeLayout(*wd).client;
    wd->update = {0, 0, client.width(), client.height()};
    wd->erasePending = true;
    if (s.hooks.clientResized) s.hooks.clientResized(id, client.width(), client.height());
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

static void ActivateAnotherTopLevel(WinId leaving) {
  State& s = S();
  WindowData* w = Find(leaving);
  WinId next = kNoWindow;
  if (w) {
    WindowData* owner = Find(w->owner);
    if (owner && owner->visible && owner->enabled && !owner->destroying) next = owner->id;
  }
  if (next == kNoWindow) {
    for (WinId t : s.topLevels) {
      WindowData* d = Find(t);
      if (t != leaving && d && d->visible && !d->destroying && d->surface != SurfaceKind::PopupMenu) {
        next = t;
        break;
      }
    }
  }
  if (next != kNoWindow) SetActiveWindow(next);
  else if (s.active == leaving) {
    s.active = kNoWindow;
    if (IsChildOf(s.focus, leaving) || s.focus == leaving) s.focus = kNoWindow;
  }
}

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

// ---------------------------------------------------------------- tree
WinId GetParent(WinId win) {
  WindowData* w = Find(win);
  return w ? w->parent : kNoWindow;
}
WinId GetOwner(WinId win) {
  WindowData* w = Find(win);
  return w ? w->owner : kNoWindow;
}
std::vector<WinId> GetChildren(WinId parent) {
  if (parent == kNoWindow) return S().topLevels;
  WindowData* w = Find(parent);
  return w ? w->children : std::vector<WinId>{};
}
WinId GetTopWindow(WinId parent) {
  auto c = GetChildren(parent);
  return c.empty() ? kNoWindow : c.front();
}
WinId GetWindowBelow(WinId win) {
  WindowData* w = Find(win);
  if (!w) return kNoWindow;
  auto& sib = SiblingList(*w);
  auto it = std::find(sib.begin(), sib.end(), win);
  if (it == sib.end() || it + 1 == sib.end()) return kNoWindow;
  return *(it + 1);
}
WinId GetWindowAbove(WinId win) {
  WindowData* w = Find(win);
  if (!w) return kNoWindow;
  auto& sib = SiblingList(*w);
  auto it = std::find(sib.begin(), sib.end(), win);
  if (it == sib.end() || it == sib.begin()) return kNoWindow;
  return *(it - 1);
}
bool BringToTop(WinId win) {
  WindowData* w = Find(win);
  if (!w) return false;
  auto& sib = SiblingList(*w);
  auto it = std::find(sib.begin(), sib.end(), win);
  if (it == sib.end()) return false;
  if (it != sib.begin()) {
    sib.erase(it);
    sib.insert(sib.begin(), win);
    NotifyNonClient(win);
  }
  if (w->parent == kNoWindow) {
    // The windows a top-level window owns (modeless dialogs beside a frame)
    // stay above it, in the order they had among themselves.
    std::vector<WinId> owned;
    for (WinId t : sib) {
      if (t != win && Find(t) && Find(t)->owner == win) owned.push_back(t);
    }
    for (auto o = owned.rbegin(); o != owned.rend(); ++o) {
      auto at = std::find(sib.begin(), sib.end(), *o);
      if (at == sib.begin()) continue;
      sib.erase(at);
      sib.insert(sib.begin(), *o);
      NotifyNonClient(*o);
    }
  }
  return true;
}
bool IsChildOf(WinId child, WinId ancestor) {
  if (ancestor == kNoWindow) return false;
  WindowData* w = Find(child);
  while (w && w->parent != kNoWindow) {
    if (w->parent == ancestor) return true;
    w = Find(w->parent);
  }
  return false;
}
WinId GetTopLevelOf(WinId win) {
  WindowData* w = Find(win);
  while (w && w->parent != kNoWindow) w = Find(w->parent);
  return w ? w->id : kNoWindow;
}
std::uint32_t GetStyle(WinId win) {
  WindowData* w = Find(win);
  if (!w) return 0;
  return w->style | (w->visible ? std::uint32_t{kStyleVisible} : 0u) | (w->enabled ? 0u : std::uint32_t{kStyleDisabled});
}
void SetStyle(WinId win, std::uint32_t style) {
  if (WindowData* w = Find(win)) {
    w->style = style & ~(kStyleVisible | kStyleDisabled);
    NotifyNonClient(win);
  }
}
std::int32_t GetControlId(WinId win) {
  WindowData* w = Find(win);
  return w ? w->controlId : 0;
}
WinId FindChildById(WinId parent, std::int32_t id) {
  WindowData* w = Find(parent);
  if (!w) return kNoWindow;
  for (WinId c : w->children)
    if (Find(c) && Find(c)->controlId == id) return c;
  return kNoWindow;
}
const char* GetClassName(WinId win) {
  WindowData* w = Find(win);
  return w ? w->className.c_str() : "";
}
SurfaceKind GetSurfaceKind(WinId win) {
  WindowData* w = Find(GetTopLevelOf(win));
  return w ? w->surface : SurfaceKind::Frame;
}
void SetWindowProc(WinId win, WindowProc proc) {
  if (WindowData* w = Find(win)) w->proc = proc;
}
WindowProc GetWindowProc(WinId win) {
  WindowData* w = Find(win);
  return w ? w->proc : nullptr;
}

// ---------------------------------------------------------------- geometry
Rect GetWindowRect(WinId win) {
  WindowData* w = Find(win);
  return w ? w->rect : Rect{};
}
Rect GetWindowScreenRect(WinId win) {
  WindowData* w = Find(win);
  if (!w) return {};
  Point o = WindowOrigin(*w);
  return {o.x, o.y, o.x + w->rect.width(), o.y + w->rect.height()};
}
Rect GetClientRect(WinId win) {
  WindowData* w = Find(win);
  if (!w) return {};
  Rect c = ComputeLayout(*w).client;
  return {0, 0, c.width(), c.height()};
}
Point ClientToScreen(WinId win, Point p) {
  WindowData* w = Find(win);
  if (!w) return p;
  Point o = WindowOrigin(*w);
  Rect c = ComputeLayout(*w).client;
  return {p.x + o.x + c.left, p.y + o.y + c.top};
}
Point ScreenToClient(WinId win, Point p) {
  WindowData* w = Find(win);
  if (!w) return p;
  Point o = WindowOrigin(*w);
  Rect c = ComputeLayout(*w).client;
  return {p.x - o.x - c.left, p.y - o.y - c.top};
}

static SizeKind SizeKindOf(const WindowData& w) {
  if (w.state == kStateMaximized) return kSizeMaximized;
  if (w.state == kStateMinimized) return kSizeMinimized;
  return kSizeRestored;
}

// Applies a new rectangle and reports it; forceSize sends kMsgResized even when
// the size stayed (show-state changes always report).
static bool ApplyWindowPos(WinId win, std::int32_t x, std::int32_t y, std::int32_t cw,
                           std::int32_t ch, std::uint32_t flags, bool forceSize) {
  State& s = S();
  WindowData* w = Find(win);
  if (!w) return false;
  WindowPos pos{win, x, y, cw, ch, flags};
  if (flags & kPosNoMove) { pos.x = w->rect.left; pos.y = w->rect.top; }
  if (flags & kPosNoSize) { pos.width = w->rect.width(); pos.height = w->rect.height(); }
  SendMessage(win, kMsgPosChanging, 0, reinterpret_cast<MsgParam>(&pos));
  w = Find(win);
  if (!w) return false;
  if (flags & kPosNoMove) { pos.x = w->rect.left; pos.y = w->rect.top; }
  if (flags & kPosNoSize) { pos.width = w->rect.width(); pos.height = w->rect.height(); }
  if (pos.width < 0) pos.width = 0;
  if (pos.height < 0) pos.height = 0;
  const Rect old = w->rect;
  const Rect oldClient = ComputeLayout(*w).client;
  w->rect = {pos.x, pos.y, pos.x + pos.width, pos.y + pos.height};
  if (w->state == kStateNormal) w->restored = w->rect;
  const Rect client = ComputeLayout(*w).client;
  const bool moved = old.left != w->rect.left || old.top != w->rect.top;
  const bool sized = oldClient.width() != client.width() || oldClient.height() != client.height();
  if (sized) {
    w->update = {0, 0, client.width(), client.height()};
    w->erasePending = true;
    if (s.hooks.clientResized) s.hooks.clientResized(win, client.width(), client.height());
  }
  if (!(w->style & kStyleChild) && s.backend && s.backend->configureSurface && w->surfaceHandle)
    s.backend->configureSurface(w->surfaceHandle, w->rect, w->visible);
  if (old != w->rect) NotifyNonClient(win);
  if (moved || forceSize) {
    // The move report comes first, like the system this layer stands in for.
    SendMessage(win, kMsgMoved, 0, PackPoint(pos.x + client.left, pos.y + client.top));
    if (!Find(win)) return true;
  }
  if (sized || forceSize) {
    WindowData* w2 = Find(win);
    SendMessage(win, kMsgResized, SizeKindOf(*w2), PackSize(client.width(), client.height()));
  }
  return true;
}

namespace detail {
void ClientAreaChanged(WinId win, const Rect& oldClient) {
  WindowData* w = Find(win);
  if (!w) return;
  const Rect client = ComputeLayout(*w).client;
  NotifyNonClient(win);
  if (client.width() == oldClient.width() && client.height() == oldClient.height()) return;
  w->update = {0, 0, client.width(), client.height()};
  w->erasePending = true;
  if (S().hooks.clientResized) S().hooks.clientResized(win, client.width(), client.height());
  SendMessage(win, kMsgResized, SizeKindOf(*w), PackSize(client.width(), client.height()));
}
}  // namespace detail

bool SetWindowPos(WinId win, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                  std::uint32_t flags) {
  if (!Find(win)) return false;
  if (flags & kPosHide) ShowWindow(win, kShowHide);
  bool ok = ApplyWindowPos(win, x, y, w, h, flags, false);
  if (flags & kPosShow) ShowWindow(win, kShowShow);
  return ok;
}

bool SetWindowText(WinId win, const char* text) {
  WindowData* w = Find(win);
  if (!w) return false;
  w->title = text ? text : "";
  if (!(w->style & kStyleChild) && S().backend && S().backend->setSurfaceTitle && w->surfaceHandle)
    S().backend->setSurfaceTitle(w->surfaceHandle, w->title.c_str());
  NotifyNonClient(win);
  return true;
}
std::string GetWindowText(WinId win) {
  WindowData* w = Find(win);
  return w ? w->title : std::string();
}

// ---------------------------------------------------------------- show states
namespace detail {
Rect ComputeMaximizedRect(WinId win, MinMaxInfo* infoOut) {
  State& s = S();
  WindowData* w = Find(win);
  MinMaxInfo info;
  const std::int32_t b = w ? ComputeLayout(*w).border : 0;
  if (w && (w->style & kStyleChild)) {
    Rect pc = GetClientRect(w->parent);
    info.maxSize = {pc.width() + 2 * b, pc.height() + 2 * b};
    info.maxPosition = {-b, -b};
  } else {
    // A top-level window fits the screen with its border: nothing else on
    // the screen would show what lies beyond it.
    const std::int32_t sw = s.backend ? s.backend->screenWidth : 1280;
    const std::int32_t sh = s.backend ? s.backend->screenHeight : 1024;
    info.maxSize = {sw, sh};
    info.maxPosition = {0, 0};
  }
  info.minTrackSize = {112, MinimumWindowHeight()};
  info.maxTrackSize = {32767, 32767};
  SendMessage(win, kMsgMinMaxInfo, 0, reinterpret_cast<MsgParam>(&info));
  if (infoOut) *infoOut = info;
  return {info.maxPosition.x, info.maxPosition.y, info.maxPosition.x + info.maxSize.x,
          info.maxPosition.y + info.maxSize.y};
}
}  // namespace detail

static Rect MinimizedRect(const WindowData& w) {
  const std::int32_t h = MinimumWindowHeight();
  if (w.style & kStyleChild) {
    Rect pc = GetClientRect(w.parent);
    // Minimised children line up along the bottom of the parent.
    std::int32_t slot = 0;
    if (WindowData* p = Find(w.parent)) {
      for (WinId c : p->children) {
        WindowData* d = Find(c);
        if (d && d != &w && d->state == kStateMinimized && d->rect.top == pc.bottom - h) slot++;
      }
    }
    return {slot * kMinimizedWidth, pc.bottom - h, (slot + 1) * kMinimizedWidth, pc.bottom};
  }
  return {w.rect.left, w.rect.top, w.rect.left + kMinimizedWidth, w.rect.top + h};
}

static void SetVisible(WinId win, bool visible) {
  State& s = S();
  WindowData* w = Find(win);
  if (!w || w->visible == visible) return;
  w->visible = visible;
  if (!(w->style & kStyleChild) && s.backend && s.backend->configureSurface && w->surfaceHandle)
    s.backend->configureSurface(w->surfaceHandle, w->rect, visible);
  if (visible) {
    Rect c = GetClientRect(win);
    w->update = UnionRect(w->update, c);
    w->erasePending = true;
  }
  NotifyNonClient(win);
  SendMessage(win, kMsgShowWindow, visible ? 1 : 0);
  if (!visible) {
    if (s.focus == win || IsChildOf(s.focus, win)) {
      WindowData* d = Find(win);
      SetFocus(d && (d->style & kStyleChild) ? d->parent : kNoWindow);
    }
    if (s.capture == win || IsChildOf(s.capture, win)) s.capture = kNoWindow;
    WindowData* d = Find(win);
    if (d && !(d->style & kStyleChild) && s.active == win) ActivateAnotherTopLevel(win);
  }
}

bool ShowWindow(WinId win, ShowCommand cmd) {
  WindowData* w = Find(win);
  if (!w) return false;
  const bool wasVisible = w->visible;
  const bool child = (w->style & kStyleChild) != 0;
  switch (cmd) {
    case kShowHide:
      SetVisible(win, false);
      break;
    case kShowShow:
    case kShowNoActivate:
      SetVisible(win, true);
      if (!child && cmd == kShowShow && Find(win) && Find(win)->surface != SurfaceKind::PopupMenu)
        SetActiveWindow(win);
      break;
    case kShowNormal:
    case kShowRestore: {
      if (w->state != kStateNormal) {
        Rect r = w->restored;
        w->state = kStateNormal;
        SetVisible(win, true);
        ApplyWindowPos(win, r.left, r.top, r.width(), r.height(), 0, true);
      } else {
        SetVisible(win, true);
      }
      if (child) BringToTop(win);
      else if (Find(win)) SetActiveWindow(win);
      break;
    }
    case kShowMaximized: {
      if (w->state == kStateNormal) w->restored = w->rect;
      Rect r = ComputeMaximizedRect(win, nullptr);
      w = Find(win);
      if (!w) return wasVisible;
      w->state = kStateMaximized;
      SetVisible(win, true);
      ApplyWindowPos(win, r.left, r.top, r.width(), r.height(), 0, true);
      if (child) BringToTop(win);
      else if (Find(win)) SetActiveWindow(win);
      break;
    }
    case kShowMinimized: {
      if (w->state == kStateNormal) w->restored = w->rect;
      w->state = kStateMinimized;
      Rect r = MinimizedRect(*w);
      SetVisible(win, true);
      ApplyWindowPos(win, r.left, r.top, r.width(), r.height(), 0, true);
      break;
    }
  }
  return wasVisible;
}

bool IsVisible(WinId win) {
  WindowData* w = Find(win);
  if (!w) return false;
  while (w) {
    if (!w->visible) return false;
    w = Find(w->parent);
  }
  return true;
}
ShowState GetShowState(WinId win) {
  WindowData* w = Find(win);
  return w ? w->state : kStateNormal;
}
Rect GetRestoredRect(WinId win) {
  WindowData* w = Find(win);
  return w ? w->restored : Rect{};
}

// ---------------------------------------------------------------- activation and focus
WinId GetActiveWindow() { return S().active; }

WinId SetActiveWindow(WinId topLevel) {
  State& s = S();
  topLevel = GetTopLevelOf(topLevel);
  const WinId old = s.active;
  if (topLevel == old) return old;
  WindowData* w = Find(topLevel);
  if (topLevel != kNoWindow && (!w || w->destroying)) return old;
  if (Find(old)) {
    SendMessage(old, kMsgCaptionActivate, 0);
    SendMessage(old, kMsgActivate, 0, static_cast<MsgParam>(topLevel));
  }
  s.active = topLevel;
  if (topLevel == kNoWindow) return old;
  if (s.focus != kNoWindow && GetTopLevelOf(s.focus) != topLevel) {
    const WinId lost = s.focus;
    s.focus = kNoWindow;
    SendMessage(lost, kMsgKillFocus, 0);
  }
  BringToTop(topLevel);
  SendMessage(topLevel, kMsgCaptionActivate, 1);
  SendMessage(topLevel, kMsgActivate, 1, static_cast<MsgParam>(old));
  return old;
}

WinId GetFocus() { return S().focus; }

WinId SetFocus(WinId win) {
  State& s = S();
  const WinId old = s.focus;
  if (win == old) return old;
  if (win != kNoWindow) {
    WindowData* w = Find(win);
    if (!w || w->destroying) return old;
    const WinId top = GetTopLevelOf(win);
    if (top != s.active) {
      SetActiveWindow(top);
      if (!Find(win)) return old;
      if (s.focus == win) return old;
    }
  }
  const WinId before = s.focus;
  s.focus = win;
  if (Find(before)) SendMessage(before, kMsgKillFocus, static_cast<MsgParam>(win));
  if (s.focus == win && Find(win)) SendMessage(win, kMsgSetFocus, static_cast<MsgParam>(before));
  return old;
}

WinId GetCapture() { return S().capture; }
WinId SetCapture(WinId win) {
  const WinId old = S().capture;
  if (Find(win)) S().capture = win;
  return old;
}
void ReleaseCapture() { S().capture = kNoWindow; }

bool EnableWindow(WinId win, bool enable) {
  State& s = S();
  WindowData* w = Find(win);
  if (!w) return false;
  const bool wasDisabled = !w->enabled;
  if (w->enabled == enable) return wasDisabled;
  w->enabled = enable;
  if (!enable) {
    if (s.focus == win || IsChildOf(s.focus, win)) {
      if (w->style & kStyleChild) SetFocus(kNoWindow);
    }
    if (s.capture == win || IsChildOf(s.capture, win)) s.capture = kNoWindow;
  }
  NotifyNonClient(win);
  SendMessage(win, kMsgEnable, enable ? 1 : 0);
  return wasDisabled;
}
bool IsEnabled(WinId win) {
  WindowData* w = Find(win);
  return w && w->enabled;
}
bool IsCaptionActive(WinId win) {
  WindowData* w = Find(win);
  return w && w->captionActive;
}
bool IsKeyDown(std::int32_t vk) {
  if (vk < 0 || vk > 255) return false;
  return S().keys[vk];
}
std::uint32_t CurrentKeyMods() {
  std::uint32_t m = 0;
  if (S().keys[kVkShift]) m |= kModShift;
  if (S().keys[kVkControl]) m |= kModCtrl;
  if (S().keys[kVkAlt]) m |= kModAlt;
  return m;
}

// ---------------------------------------------------------------- properties
bool SetProperty(WinId win, const char* name, void* value) {
  WindowData* w = Find(win);
  if (!w || !name) return false;
  w->props[name] = value;
  return true;
}
void* GetProperty(WinId win, const char* name) {
  WindowData* w = Find(win);
  if (!w || !name) return nullptr;
  auto it = w->props.find(name);
  return it == w->props.end() ? nullptr : it->second;
}
void* RemoveProperty(WinId win, const char* name) {
  WindowData* w = Find(win);
  if (!w || !name) return nullptr;
  auto it = w->props.find(name);
  if (it == w->props.end()) return nullptr;
  void* v = it->second;
  w->props.erase(it);
  return v;
}

// ---------------------------------------------------------------- painting
void InvalidateRect(WinId win, const Rect* area, bool erase) {
  WindowData* w = Find(win);
  if (!w) return;
  Rect c = GetClientRect(win);
  Rect r = area ? IntersectRect(*area, c) : c;
  if (r.empty()) return;
  w->update = UnionRect(w->update, r);
  if (erase) w->erasePending = true;
}
void ValidateRect(WinId win, const Rect* area) {
  WindowData* w = Find(win);
  if (!w) return;
  if (!area) {
    w->update = {};
    w->erasePending = false;
    return;
  }
  // A bounding rectangle can only shrink when the validated area covers a whole side.
  Rect u = w->update;
  const Rect& a = *area;
  if (a.left <= u.left && a.right >= u.right) {
    if (a.top <= u.top && a.bottom >= u.bottom) u = {};
    else if (a.top <= u.top && a.bottom > u.top) u.top = a.bottom;
    else if (a.bottom >= u.bottom && a.top < u.bottom) u.bottom = a.top;
  } else if (a.top <= u.top && a.bottom >= u.bottom) {
    if (a.left <= u.left && a.right > u.left) u.left = a.right;
    else if (a.right >= u.right && a.left < u.right) u.right = a.left;
  }
  w->update = u.empty() ? Rect{} : u;
}
Rect GetUpdateRect(WinId win) {
  WindowData* w = Find(win);
  return w ? w->update : Rect{};
}
DrawContext BeginPaint(WinId win, PaintInfo* info) {
  WindowData* w = Find(win);
  if (!w || !info) return nullptr;
  info->area = w->update;
  info->erase = w->erasePending;
  ++w->paintsBegun;
  w->update = {};
  w->erasePending = false;
  const auto& hooks = S().hooks;
  info->dc = hooks.acquire ? hooks.acquire(win, info->area, true) : nullptr;
  if (info->erase) {
    if (!SendMessage(win, kMsgEraseBackground, reinterpret_cast<MsgParam>(info->dc))) info->erase = true;
    else info->erase = false;
  }
  return info->dc;
}
void EndPaint(WinId win, const PaintInfo& info) {
  const auto& hooks = S().hooks;
  if (hooks.release) hooks.release(win, info.dc, true);
}
void UpdateWindow(WinId win) {
  WindowData* w = Find(win);
  if (!w || w->update.empty() || !IsVisible(win)) return;
  const std::uint32_t before = w->paintsBegun;
  SendMessage(win, kMsgPaint);
  FinishPaintMessage(win, before);
}
namespace detail {
// A procedure that began painting took the update area then: whatever is
// invalid now was invalidated while it painted and is painted next time. A
// procedure that never began painting must not receive the same paint again
// and again, so its area is dropped.
void FinishPaintMessage(WinId win, std::uint32_t paintsBefore) {
  WindowData* w = Find(win);
  if (w == nullptr || w->paintsBegun != paintsBefore) return;
  w->update = {};
  w->erasePending = false;
}
}  // namespace detail

DrawContext GetWindowDrawContext(WinId win) {
  if (!Find(win)) return nullptr;
  const auto& hooks = S().hooks;
  return hooks.acquire ? hooks.acquire(win, GetClientRect(win), false) : nullptr;
}
void ReleaseWindowDrawContext(WinId win, DrawContext dc) {
  const auto& hooks = S().hooks;
  if (hooks.release) hooks.release(win, dc, false);
}
void InvalidateNonClient(WinId win) { NotifyNonClient(win); }

void SetDrawingHooks(const DrawingHooks& hooks) { S().hooks = hooks; }
const DrawingHooks& GetDrawingHooks() { return S().hooks; }
std::int32_t MeasureText(const char* text, std::size_t length) {
  if (S().hooks.textWidth) return S().hooks.textWidth(text, length);
  return static_cast<std::int32_t>(length) * 7;
}

// ---------------------------------------------------------------- scroll bars
bool SetScrollRange(WinId win, ScrollBarKind bar, std::int32_t min, std::int32_t max, bool redraw) {
  WindowData* w = Find(win);
  if (!w || (bar != kBarHorizontal && bar != kBarVertical)) return false;
  auto& b = w->bars[bar];
  b.min = min;
  b.max = max;
  if (b.max < b.min) b.max = b.min;
  b.pos = std::clamp(b.pos, b.min, b.max);
  if (redraw) NotifyNonClient(win);
  return true;
}
void GetScrollRange(WinId win, ScrollBarKind bar, std::int32_t* min, std::int32_t* max) {
  WindowData* w = Find(win);
  std::int32_t lo = 0, hi = 0;
  if (w && (bar == kBarHorizontal || bar == kBarVertical)) {
    lo = w->bars[bar].min;
    hi = w->bars[bar].max;
  }
  if (min) *min = lo;
  if (max) *max = hi;
}
std::int32_t SetScrollPos(WinId win, ScrollBarKind bar, std::int32_t pos, bool redraw) {
  WindowData* w = Find(win);
  if (!w || (bar != kBarHorizontal && bar != kBarVertical)) return 0;
  auto& b = w->bars[bar];
  const std::int32_t old = b.pos;
  b.pos = std::clamp(pos, b.min, b.max);
  if (redraw) NotifyNonClient(win);
  return old;
}
std::int32_t GetScrollPos(WinId win, ScrollBarKind bar) {
  WindowData* w = Find(win);
  if (!w || (bar != kBarHorizontal && bar != kBarVertical)) return 0;
  return w->bars[bar].pos;
}

// ---------------------------------------------------------------- non-client geometry
static Rect ThumbRect(const WindowData& w, ScrollBarKind bar, const Rect& track) {
  const auto& b = w.bars[bar];
  const bool vertical = bar == kBarVertical;
  const std::int32_t len = vertical ? track.height() : track.width();
  const std::int32_t thumb = std::min<std::int32_t>(kScrollBar, len);
  const std::int32_t span = len - thumb;
  const std::int64_t range = static_cast<std::int64_t>(b.max) - b.min;
  const std::int32_t off =
      range <= 0 || span <= 0 ? 0
                              : static_cast<std::int32_t>((static_cast<std::int64_t>(b.pos) - b.min) * span / range);
  if (vertical) return {track.left, track.top + off, track.right, track.top + off + thumb};
  return {track.left + off, track.top, track.left + off + thumb, track.bottom};
}

Rect GetNcPartRect(WinId win, NcPart part) {
  WindowData* w = Find(win);
  if (!w) return {};
  NcLayout l = ComputeLayout(*w);
  auto arrows = [&](const Rect& bar, bool vertical, int which) -> Rect {
    if (bar.empty()) return {};
    if (vertical) {
      if (which == 0) return {bar.left, bar.top, bar.right, bar.top + kScrollBar};
      if (which == 1) return {bar.left, bar.bottom - kScrollBar, bar.right, bar.bottom};
      Rect track{bar.left, bar.top + kScrollBar, bar.right, bar.bottom - kScrollBar};
      return ThumbRect(*w, kBarVertical, track);
    }
    if (which == 0) return {bar.left, bar.top, bar.left + kScrollBar, bar.bottom};
    if (which == 1) return {bar.right - kScrollBar, bar.top, bar.right, bar.bottom};
    Rect track{bar.left + kScrollBar, bar.top, bar.right - kScrollBar, bar.bottom};
    return ThumbRect(*w, kBarHorizontal, track);
  };
  switch (part) {
    case NcPart::Caption: return l.caption;
    case NcPart::SysMenuBox: return l.sysBox;
    case NcPart::MinBox: return l.minBox;
    case NcPart::MaxBox: return l.maxBox;
    case NcPart::CloseBox: return l.closeBox;
    case NcPart::MenuBar: return l.menuBar;
    case NcPart::Client: return l.client;
    case NcPart::VScroll: return l.vscroll;
    case NcPart::VScrollUp: return arrows(l.vscroll, true, 0);
    case NcPart::VScrollDown: return arrows(l.vscroll, true, 1);
    case NcPart::VScrollThumb: return arrows(l.vscroll, true, 2);
    case NcPart::HScroll: return l.hscroll;
    case NcPart::HScrollLeft: return arrows(l.hscroll, false, 0);
    case NcPart::HScrollRight: return arrows(l.hscroll, false, 1);
    case NcPart::HScrollThumb: return arrows(l.hscroll, false, 2);
  }
  return {};
}

HitCode HitTestWindow(WinId win, Point screen) {
  WindowData* w = Find(win);
  if (!w) return kHitNowhere;
  Point o = WindowOrigin(*w);
  const std::int32_t x = screen.x - o.x, y = screen.y - o.y;
  Rect whole{0, 0, w->rect.width(), w->rect.height()};
  if (!whole.contains(x, y)) return kHitNowhere;
  NcLayout l = ComputeLayout(*w);
  if (l.client.contains(x, y)) return kHitClient;
  if (l.closeBox.contains(x, y)) return kHitCloseButton;
  if (l.maxBox.contains(x, y)) return kHitMaxButton;
  if (l.minBox.contains(x, y)) return kHitMinButton;
  if (l.sysBox.contains(x, y)) return kHitSysMenu;
  if (l.caption.contains(x, y)) return kHitCaption;
  if (l.menuBar.contains(x, y)) return kHitMenuBar;
  if (l.vscroll.contains(x, y)) return kHitVScroll;
  if (l.hscroll.contains(x, y)) return kHitHScroll;
  if ((w->style & kStyleSizeBorder) && w->state == kStateNormal) {
    const std::int32_t b = l.border, W = whole.right, H = whole.bottom;
    const std::int32_t corner = kCaption;
    const bool left = x < b, right = x >= W - b, top = y < b, bottom = y >= H - b;
    if (top) return x < corner ? kHitTopLeft : (x >= W - corner ? kHitTopRight : kHitTop);
    if (bottom) return x < corner ? kHitBottomLeft : (x >= W - corner ? kHitBottomRight : kHitBottom);
    if (left) return y < corner ? kHitTopLeft : (y >= H - corner ? kHitBottomLeft : kHitLeft);
    if (right) return y < corner ? kHitTopRight : (y >= H - corner ? kHitBottomRight : kHitRight);
  }
  return kHitBorder;
}

bool QuitPosted() { return S().quitPosted; }

}  // namespace plat
