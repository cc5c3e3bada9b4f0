// What a window carries besides its place: style, control id, class,
// procedure, title text and named properties.
#include "platform/core/internal.h"

namespace plat {

using namespace detail;

std::uint32_t GetStyle(WinId win) {
  WindowData* w = Find(win);
  if (!w) return 0;
  // Visibility and the enabled state live in fields of their own and are merged in on reading. A
  // visible, disabled window whose stored style is just kStyleChild yields 1 + 1024 + 2048 = 3073.
  return w->style | (w->visible ? std::uint32_t{kStyleVisible} : 0u) | (w->enabled ? 0u : std::uint32_t{kStyleDisabled});
}
std::int32_t GetControlId(WinId win) {
  WindowData* w = Find(win);
  return w ? w->controlId : 0;
}
// The pointer refers to the window's own string, so it must not be kept beyond the window's life.
const char* GetClassName(WinId win) {
  WindowData* w = Find(win);
  return w ? w->className.c_str() : "";
}
SurfaceKind GetSurfaceKind(WinId win) {
  // The kind is read from the top-level window, so a control inside a dialog reports Dialog; a
  // dead id reports Frame.
  WindowData* w = Find(GetTopLevelOf(win));
  return w ? w->surface : SurfaceKind::Frame;
}
void SetWindowProc(WinId win, WindowProc proc) {
  if (WindowData* w = Find(win)) w->proc = proc;
}

bool SetWindowText(WinId win, const char* text) {
  WindowData* w = Find(win);
  if (!w) return false;
  w->title = text ? text : "";
  // Only a top-level window with a surface passes its title on, and only if the back-end provides
  // the call.
  if (!(w->style & kStyleChild) && S().backend && S().backend->setSurfaceTitle && w->surfaceHandle)
    S().backend->setSurfaceTitle(w->surfaceHandle, w->title.c_str());
  NotifyNonClient(win);
  return true;
}
std::string GetWindowText(WinId win) {
  WindowData* w = Find(win);
  return w ? w->title : std::string();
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
  // A null result means either no such property or one stored as null.
  return it == w->props.end() ? nullptr : it->second;
}
void* RemoveProperty(WinId win, const char* name) {
  WindowData* w = Find(win);
  if (!w || !name) return nullptr;
  auto it = w->props.find(name);
  if (it == w->props.end()) return nullptr;
  // Only the entry goes; the value is handed back, not freed.
  void* v = it->second;
  w->props.erase(it);
  return v;
}

}  // namespace plat
