// Memory shortage: what could not be shown for lack of memory is reported
// to the program's frame, with the memory reserve let go so that the
// message about it can be drawn.
#include <cstdio>

#include "platform/core/internal.h"
#include "platform/sys/sys.h"

namespace plat {

using namespace detail;

namespace {

const char* ShortageText(ShortageKind kind) {
  switch (kind) {
    case ShortageKind::Menu: return "a menu";
    case ShortageKind::Dialog: return "a dialog";
    case ShortageKind::Window: return "a window";
  }
  return "a window";
}

// The top-level window at the root of the window's owners: the frame that
// a menu, dialog or message box belongs to.
WinId RootOwner(WinId win) {
  WinId top = GetTopLevelOf(win);
  // Owners form no cycle; the bound only guards against one all the same.
  for (int depth = 0; depth < 64 && top != kNoWindow; ++depth) {
    const WinId owner = GetOwner(top);
    if (owner == kNoWindow) break;
    top = GetTopLevelOf(owner);
  }
  return top;
}

// The program's frame: its first top-level window that no other owns and
// that is neither a dialog, a box nor a menu; none while it has none.
WinId ProgramFrame() {
  for (WinId top : S().topLevels) {
    const WindowData* w = Find(top);
    if (w && w->owner == kNoWindow && w->surface == SurfaceKind::Frame && !w->destroying) return top;
  }
  return kNoWindow;
}

// The frame that can tell of a shortage near the window: the one at the
// root of its owners, or the program's frame for what has no window of its
// own (a box asked for without an owner, a dialog while no window of the
// program is active); none when there is no frame or it is going.
WinId TellingFrame(WinId near) {
  WinId frame = RootOwner(near);
  if (frame == kNoWindow) frame = ProgramFrame();
  return frame != kNoWindow && !Find(frame)->destroying ? frame : kNoWindow;
}

// The frame that is to tell of a shortage, with the memory reserve let go
// so that the message about it can be drawn.
WinId FrameToTell(WinId near) {
  LetGoOfMemoryReserve();
  return TellingFrame(near);
}

}  // namespace

void ReportMemoryShortage(WinId near, ShortageKind kind) {
  State& s = S();
  const WinId frame = FrameToTell(near);
  if (frame == kNoWindow) {
    const std::string& name = GetProgramName();
    std::fprintf(stderr, "%s%snot enough memory to show %s.\n", name.c_str(), name.empty() ? "" : ": ",
                 ShortageText(kind));
    return;
  }
  // What the frame cannot show of its memory message is that same shortage.
  if (s.shortageTelling == frame) return;
  if (Find(s.shortageTold)) return;
  s.shortageTold = frame;
  PostMessage(frame, kMsgMemoryShortage, static_cast<MsgParam>(kind));
}

bool TellMemoryShortage(WinId near, ShortageKind kind) {
  State& s = S();
  const WinId frame = FrameToTell(near);
  if (frame == kNoWindow || s.shortageTelling == frame) return false;
  // A report still waiting in the queue is told with this one.
  std::erase_if(s.posted, [frame](const Message& m) { return m.win == frame && m.id == kMsgMemoryShortage; });
  s.shortageTold = kNoWindow;
  Message m;
  m.win = frame;
  m.id = kMsgMemoryShortage;
  m.wp = static_cast<MsgParam>(kind);
  m.time = TickCount();
  DispatchMessage(m);
  return true;
}

bool IsDrawable(WinId win) {
  for (WindowData* w = Find(win); w; w = Find(w->parent))
    if (w->undrawable) return false;
  return Find(win) != nullptr;
}

namespace detail {

void FollowNewSize(WinId win, std::int32_t clientWidth, std::int32_t clientHeight) {
  State& s = S();
  WindowData* w = Find(win);
  if (!w) return;
  bool drawable = !s.hooks.clientResized || s.hooks.clientResized(win, clientWidth, clientHeight);
  w = Find(win);
  if (!w) return;
  if (!(w->style & kStyleChild) && s.backend && s.backend->configureSurface && w->surfaceHandle)
    drawable = s.backend->configureSurface(w->surfaceHandle, w->rect, w->visible) && drawable;
  w->undrawable = !drawable;
  if (!drawable && w->created) ReportMemoryShortage(win, ShortageKind::Window);
}

}  // namespace detail

}  // namespace plat
