// The window tree: parents, owners, children and the z-order of siblings.
#include <algorithm>

#include "platform/core/internal.h"

namespace plat {
namespace detail {

// The reference is to the live list, front entry topmost, so callers reorder or remove siblings in
// place. It must not be kept past the parent's destruction, since the list lives in the parent's
// record.
std::vector<WinId>& SiblingList(const WindowData& w) {
  if (WindowData* p = Find(w.parent)) return p->children;
  return S().topLevels;
}

}  // namespace detail

using namespace detail;

WinId GetParent(WinId win) {
  WindowData* w = Find(win);
  return w ? w->parent : kNoWindow;
}
WinId GetOwner(WinId win) {
  WindowData* w = Find(win);
  return w ? w->owner : kNoWindow;
}
// Hands back a copy, so a caller may destroy or reorder windows while walking it; an unknown
// parent gives an empty list.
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
// True also when the window is on top already; false only for one that is unknown or absent from
// its sibling list.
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
    // Collected first, because the raising below reorders this same list.
    for (WinId t : sib) {
      if (t != win && Find(t) && Find(t)->owner == win) owned.push_back(t);
    }
    // Each goes to the front, so the lowest is raised first: with A above B, [win, A, B] becomes
    // [B, win, A], then [A, B, win].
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
// Strict: a window is not its own child, so callers test equality separately. Owner links are not
// followed.
bool IsChildOf(WinId child, WinId ancestor) {
  if (ancestor == kNoWindow) return false;
  WindowData* w = Find(child);
  while (w && w->parent != kNoWindow) {
    if (w->parent == ancestor) return true;
    w = Find(w->parent);
  }
  return false;
}
// Climbs parents, not owners; a top-level window gives itself.
WinId GetTopLevelOf(WinId win) {
  WindowData* w = Find(win);
  while (w && w->parent != kNoWindow) w = Find(w->parent);
  return w ? w->id : kNoWindow;
}
// Looks at direct children only, topmost first, so that one wins when ids repeat.
WinId FindChildById(WinId parent, std::int32_t id) {
  WindowData* w = Find(parent);
  if (!w) return kNoWindow;
  for (WinId c : w->children)
    if (Find(c) && Find(c)->controlId == id) return c;
  return kNoWindow;
}

}  // namespace plat
