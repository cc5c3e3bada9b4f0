// The message queue: sending, posting, retrieval with lazy paint messages,
// raw input turned into window messages, translation and dispatch.
#include <algorithm>

#include "platform/core/internal.h"
#include "platform/sys/sys.h"

namespace plat {
namespace detail {

namespace {

bool InRange(std::uint32_t id, std::uint32_t minId, std::uint32_t maxId) {
  if (minId == 0 && maxId == 0) return true;
  return id >= minId && id <= maxId;
}

bool MatchesFilter(WinId win, WinId filter) {
  return filter == kNoWindow || win == filter || IsChildOf(win, filter);
}

Point ScreenPointOf(const InputEvent& ev) {
  if (ev.surface == kNoWindow) return {ev.x, ev.y};
  WindowData* w = Find(ev.surface);
  if (!w) return {ev.x, ev.y};
  Point o = WindowOrigin(*w);
  return {o.x + ev.x, o.y + ev.y};
}

// The deepest visible window under the screen point, with its hit code.
WinId WindowAtPoint(Point p, HitCode* hit) {
  for (WinId t : S().topLevels) {
    WindowData* w = Find(t);
    if (!w || !w->visible) continue;
    if (!GetWindowScreenRect(t).contains(p.x, p.y)) continue;
    WinId cur = t;
    for (;;) {
      HitCode h = HitTestWindow(cur, p);
      if (h != kHitClient) {
        *hit = h;
        return cur;
      }
      WinId deeper = kNoWindow;
      for (WinId c : Find(cur)->children) {
        WindowData* cd = Find(c);
        if (cd && cd->visible && GetWindowScreenRect(c).contains(p.x, p.y)) {
          deeper = c;
          break;
        }
      }
      if (deeper == kNoWindow) {
        *hit = kHitClient;
        return cur;
      }
      cur = deeper;
    }
  }
  *hit = kHitNowhere;
  return kNoWindow;
}

bool EnabledChain(WinId win) {
  WindowData* w = Find(win);
  while (w) {
    if (!w->enabled) return false;
    w = Find(w->parent);
  }
  return true;
}

// What message a raw event becomes now; false when it becomes none.
bool ConvertInput(const InputEvent& ev, Message* m) {
  State& s = S();
  m->time = TickCount();
  m->pt = s.mouse;
  switch (ev.kind) {
    case InputEvent::MouseMove:
    case InputEvent::ButtonDown:
    case InputEvent::ButtonUp: {
      const Point p = ScreenPointOf(ev);
      m->pt = p;
      m->wp = (ev.kind == InputEvent::ButtonDown || (ev.kind == InputEvent::MouseMove && s.buttonDown)) ? 1 : 0;
      if (s.capture != kNoWindow && Find(s.capture)) {
        Point c = ScreenToClient(s.capture, p);
        m->win = s.capture;
        m->id = ev.kind == InputEvent::MouseMove ? kMsgMouseMove
                : ev.kind == InputEvent::ButtonDown ? kMsgLButtonDown : kMsgLButtonUp;
        m->lp = PackPoint(c.x, c.y);
        return true;
      }
      HitCode hit = kHitNowhere;
      WinId w = WindowAtPoint(p, &hit);
      if (w == kNoWindow || hit == kHitNowhere) return false;
      if (!EnabledChain(w)) return false;
      m->win = w;
      if (hit == kHitClient) {
        Point c = ScreenToClient(w, p);
        m->id = ev.kind == InputEvent::MouseMove ? kMsgMouseMove
                : ev.kind == InputEvent::ButtonDown ? kMsgLButtonDown : kMsgLButtonUp;
        m->lp = PackPoint(c.x, c.y);
        return true;
      }
      if (ev.kind == InputEvent::ButtonUp) return false;
      m->id = ev.kind == InputEvent::MouseMove ? kMsgNcMouseMove : kMsgNcLButtonDown;
      m->wp = hit;
      m->lp = PackPoint(p.x, p.y);
      return true;
    }
    case InputEvent::KeyDown:
    case InputEvent::KeyUp: {
      WinId target = s.focus;
      bool sys = (ev.mods & kModAlt) != 0 || ev.key == kVkF10 || ev.key == kVkAlt;
      if (!Find(target)) {
        target = s.active;
        sys = true;
        if (!Find(target)) return false;
      }
      m->win = target;
      m->wp = ev.key;
      m->lp = static_cast<MsgParam>(ev.character);
      if (ev.kind == InputEvent::KeyDown) m->id = sys ? kMsgSysKeyDown : kMsgKeyDown;
      else m->id = sys ? kMsgSysKeyUp : kMsgKeyUp;
      return true;
    }
    case InputEvent::CloseRequest:
      if (!Find(ev.surface)) return false;
      m->win = ev.surface;
      m->id = kMsgSysCommand;
      m->wp = kScClose;
      m->lp = 0;
      return true;
    default:
      return false;
  }
}

// Side effects of taking an event: key state, mouse position, activation.
// Returns false when the event is eaten (no message delivered).
bool TakeEffects(const InputEvent& ev, Message* m) {
  State& s = S();
  ApplyKeyState(ev);
  switch (ev.kind) {
    case InputEvent::MouseMove:
      s.mouse = m->pt;
      return true;
    case InputEvent::ButtonUp:
      s.mouse = m->pt;
      s.buttonDown = false;
      return true;
    case InputEvent::ButtonDown: {
      s.mouse = m->pt;
      s.buttonDown = true;
      if (s.capture != kNoWindow) return true;
      const WinId win = m->win;
      const WinId top = GetTopLevelOf(win);
      const HitCode hit = m->id == kMsgLButtonDown ? kHitClient : static_cast<HitCode>(m->wp);
      MsgParam r = SendMessage(win, kMsgMouseActivate, static_cast<MsgParam>(top), hit);
      if (r != kMaNoActivate && top != s.active && Find(top) &&
          Find(top)->surface != SurfaceKind::PopupMenu)
        SetActiveWindow(top);
      if (r == kMaActivateAndEat) return false;
      return Find(win) != nullptr;
    }
    case InputEvent::KeyDown:
      if (ev.key == kVkAlt) s.altAlone = true;
      else s.altAlone = false;
      return true;
    default:
      return true;
  }
}

// A display system that moves or sizes a top-level window itself (a window
// manager) reports it; the window takes the place it was given.
void ApplySurfaceChange(const InputEvent& ev) {
  if (ev.kind != InputEvent::SurfaceMoved && ev.kind != InputEvent::SurfaceResized) return;
  WindowData* w = Find(ev.surface);
  if (!w || (w->style & kStyleChild)) return;
  std::uint32_t flags = kPosNoZOrder | kPosNoActivate;
  if (ev.kind == InputEvent::SurfaceMoved) flags |= kPosNoSize;
  SetWindowPos(ev.surface, ev.x, ev.y, ev.width, ev.height, flags);
}

// A display system that gives the keyboard to a top-level window itself (a
// window manager) reports it; that window becomes the active one, so keys
// go where the desktop shows the focus. A window that takes no input now (a
// modal dialog's owner), a hidden one and a menu stay as they are.
void ApplySurfaceActivation(const InputEvent& ev) {
  if (ev.kind != InputEvent::SurfaceActivated) return;
  WindowData* w = Find(ev.surface);
  if (!w || (w->style & kStyleChild) || !w->visible || w->destroying || w->surface == SurfaceKind::PopupMenu)
    return;
  if (ev.surface == S().active || !EnabledChain(ev.surface)) return;
  SetActiveWindow(ev.surface);
}

}  // namespace

void ApplyKeyState(const InputEvent& ev) {
  State& s = S();
  if (ev.kind == InputEvent::KeyDown || ev.kind == InputEvent::KeyUp) {
    if (ev.key >= 0 && ev.key < 256) s.keys[ev.key] = ev.kind == InputEvent::KeyDown;
    if (ev.key != kVkShift) s.keys[kVkShift] = (ev.mods & kModShift) != 0;
    if (ev.key != kVkControl) s.keys[kVkControl] = (ev.mods & kModCtrl) != 0;
    if (ev.key != kVkAlt) s.keys[kVkAlt] = (ev.mods & kModAlt) != 0;
  }
}

bool TakeInputMessage(Message* msg, WinId filter, std::uint32_t minId, std::uint32_t maxId,
                      bool remove) {
  State& s = S();
  if (filter == kNoWindow && minId == 0 && maxId == 0) {
    // Plain retrieval: strictly in order, events that become nothing are dropped.
    while (!s.input.empty()) {
      InputEvent ev = s.input.front();
      Message m;
      if (!ConvertInput(ev, &m)) {
        if (!remove) return false;
        s.input.pop_front();
        ApplyKeyState(ev);
        if (ev.kind == InputEvent::ButtonUp) s.buttonDown = false;
        ApplySurfaceChange(ev);
        ApplySurfaceActivation(ev);
        continue;
      }
      if (!remove) {
        *msg = m;
        return true;
      }
      s.input.pop_front();
      if (!TakeEffects(ev, &m)) continue;
      *msg = m;
      return true;
    }
    return false;
  }
  // Filtered look: the first event that becomes a matching message.
  for (std::size_t i = 0; i < s.input.size(); ++i) {
    InputEvent ev = s.input[i];
    Message m;
    if (!ConvertInput(ev, &m)) continue;
    if (!MatchesFilter(m.win, filter) || !InRange(m.id, minId, maxId)) continue;
    if (remove) {
      s.input.erase(s.input.begin() + static_cast<std::ptrdiff_t>(i));
      if (!TakeEffects(ev, &m)) return false;
    }
    *msg = m;
    return true;
  }
  return false;
}

bool PopInput(InputEvent* ev) {
  State& s = S();
  if (s.input.empty()) return false;
  *ev = s.input.front();
  s.input.pop_front();
  ApplyKeyState(*ev);
  ApplySurfaceChange(*ev);
  if (ev->kind == InputEvent::MouseMove || ev->kind == InputEvent::ButtonDown ||
      ev->kind == InputEvent::ButtonUp) {
    s.mouse = ScreenPointOf(*ev);
    if (ev->kind == InputEvent::ButtonDown) s.buttonDown = true;
    if (ev->kind == InputEvent::ButtonUp) s.buttonDown = false;
  }
  if (ev->surface != kNoWindow && (ev->kind == InputEvent::MouseMove ||
                                   ev->kind == InputEvent::ButtonDown ||
                                   ev->kind == InputEvent::ButtonUp)) {
    Point p = ScreenPointOf(*ev);
    ev->surface = kNoWindow;
    ev->x = p.x;
    ev->y = p.y;
  }
  return true;
}

bool WaitForInput(std::int32_t timeoutMs) {
  State& s = S();
  if (!s.input.empty()) return true;
  if (!s.backend || !s.backend->wait) return false;
  int r = s.backend->wait(timeoutMs);
  if (r < 0 && s.input.empty()) return false;
  return true;
}

// The first visible window (top-level windows in z-order, then depth first)
// whose update area is not empty.
static WinId FindPaintable(WinId root) {
  WindowData* w = Find(root);
  if (!w || !w->visible) return kNoWindow;
  if (!w->update.empty()) return root;
  for (WinId c : w->children) {
    WinId r = FindPaintable(c);
    if (r != kNoWindow) return r;
  }
  return kNoWindow;
}

}  // namespace detail

using namespace detail;

MsgParam SendMessage(WinId win, std::uint32_t id, MsgParam wp, MsgParam lp) {
  WindowData* w = Find(win);
  if (!w || !w->proc) return 0;
  WindowProc proc = w->proc;
  return proc(win, id, wp, lp);
}

bool PostMessage(WinId win, std::uint32_t id, MsgParam wp, MsgParam lp) {
  if (win != kNoWindow && !Find(win)) return false;
  Message m;
  m.win = win;
  m.id = id;
  m.wp = wp;
  m.lp = lp;
  m.time = TickCount();
  m.pt = S().mouse;
  S().posted.push_back(m);
  return true;
}

void PostQuitMessage(int exitCode) {
  S().quitPosted = true;
  S().quitCode = exitCode;
}

bool PeekMessage(Message* msg, WinId filter, std::uint32_t minId, std::uint32_t maxId, bool remove) {
  State& s = S();
  for (auto it = s.posted.begin(); it != s.posted.end();) {
    if (it->win != kNoWindow && !Find(it->win)) {
      it = s.posted.erase(it);
      continue;
    }
    if ((filter == kNoWindow || (it->win != kNoWindow && MatchesFilter(it->win, filter))) &&
        InRange(it->id, minId, maxId)) {
      *msg = *it;
      if (remove) {
        // A shortage report taken from the queue is on its way to the user:
        // the next shortage is a new report.
        if (it->id == kMsgMemoryShortage) s.shortageTold = kNoWindow;
        s.posted.erase(it);
      }
      return true;
    }
    ++it;
  }
  if (s.quitPosted && filter == kNoWindow && InRange(kMsgQuit, minId, maxId)) {
    Message m;
    m.id = kMsgQuit;
    m.wp = s.quitCode;
    m.time = TickCount();
    if (remove) s.quitPosted = false;
    *msg = m;
    return true;
  }
  if (s.input.empty() && s.backend && s.backend->pollInput) s.backend->pollInput();
  if (TakeInputMessage(msg, filter, minId, maxId, remove)) return true;
  if (InRange(kMsgPaint, minId, maxId)) {
    std::vector<WinId> roots = filter == kNoWindow ? s.topLevels : std::vector<WinId>{filter};
    for (WinId r : roots) {
      WinId p = FindPaintable(r);
      if (p != kNoWindow) {
        Message m;
        m.win = p;
        m.id = kMsgPaint;
        m.time = TickCount();
        m.pt = s.mouse;
        *msg = m;
        return true;
      }
    }
  }
  return false;
}

int NextMessage(Message* msg, WinId filter) {
  for (;;) {
    if (PeekMessage(msg, filter, 0, 0, true)) return msg->id == kMsgQuit ? 0 : 1;
    const Backend* b = S().backend;
    if (!b || !b->wait) return -1;
    // Between two inputs the program holds nothing it is about to use: a
    // memory reserve let go is taken back here once the memory returned.
    TakeBackMemoryReserve();
    int r = b->wait(-1);
    if (r < 0) {
      if (PeekMessage(msg, filter, 0, 0, true)) return msg->id == kMsgQuit ? 0 : 1;
      return -1;
    }
  }
}

bool TranslateMessage(const Message& msg) {
  if ((msg.id == kMsgKeyDown || msg.id == kMsgSysKeyDown) && msg.lp != 0) {
    PostMessage(msg.win, msg.id == kMsgKeyDown ? kMsgChar : kMsgSysChar, msg.lp, 0);
    // The character comes right after its key, before any later input.
    auto& posted = S().posted;
    Message ch = posted.back();
    posted.pop_back();
    posted.push_front(ch);
    return true;
  }
  return false;
}

MsgParam DispatchMessage(const Message& msg) {
  if (msg.win == kNoWindow) return 0;
  WindowData* w = Find(msg.win);
  if (!w) return 0;
  const std::uint32_t paintsBefore = w->paintsBegun;
  // While a window tells of a shortage, what it cannot show of its message
  // is part of that shortage, not a new one.
  State& s = S();
  const WinId tellingBefore = s.shortageTelling;
  if (msg.id == kMsgMemoryShortage) s.shortageTelling = msg.win;
  MsgParam r = SendMessage(msg.win, msg.id, msg.wp, msg.lp);
  s.shortageTelling = tellingBefore;
  if (msg.id == kMsgPaint) FinishPaintMessage(msg.win, paintsBefore);
  return r;
}

namespace detail {

void PaintPendingWindows() {
  Message m;
  while (PeekMessage(&m, kNoWindow, kMsgPaint, kMsgPaint, true)) DispatchMessage(m);
}

}  // namespace detail

void PumpMessages() {
  Message m;
  while (PeekMessage(&m, kNoWindow, 0, 0, true)) {
    if (m.id == kMsgQuit) {
      // Leave the quit for the loop that owns it.
      PostQuitMessage(static_cast<int>(m.wp));
      return;
    }
    TranslateMessage(m);
    DispatchMessage(m);
  }
}

void QueueInput(const InputEvent& event) { S().input.push_back(event); }

bool QuitPosted() { return S().quitPosted; }
bool HasQueuedInput() { return !S().input.empty(); }

const Backend* SetBackend(const Backend* backend) {
  const Backend* old = S().backend;
  S().backend = backend;
  return old;
}
const Backend* GetBackend() { return S().backend; }
std::uintptr_t GetSurfaceHandle(WinId topLevel) {
  WindowData* w = Find(topLevel);
  return w ? w->surfaceHandle : 0;
}

void ResetWindowSystem() {
  State& s = S();
  // Destroy from the top so owners outlive nothing they own.
  while (!s.topLevels.empty()) {
    WinId t = s.topLevels.back();
    if (!DestroyWindow(t)) {
      s.topLevels.pop_back();
    }
  }
  DestroyPopupTracking();
  s.windows.clear();
  s.posted.clear();
  s.input.clear();
  s.quitPosted = false;
  s.quitCode = 0;
  s.active = s.focus = s.capture = kNoWindow;
  std::fill(std::begin(s.keys), std::end(s.keys), false);
  s.mouse = {};
  s.buttonDown = false;
  s.classes.clear();
  s.hooks = DrawingHooks{};
  s.childCascade = 0;
  s.altAlone = false;
  s.captionPress = {};
  s.shortageTold = kNoWindow;
  s.shortageTelling = kNoWindow;
  s.backend = nullptr;
}

}  // namespace plat
