/*
 * Implements the display back end in memory: a table of functions works on one static state
 * holding the surfaces, the screen pixels and the idle hook. Creating a surface yields a handle
 * that the later calls look up, and presenting copies its image to the screen at the surface's
 * position, where ScreenPixel reads it back. Waiting hands control to the idle hook, whose answer
 * decides whether the caller goes on.
 */
#include "platform/backend/headless/headless.h"

#include <algorithm>
#include <map>

namespace plat::headless {
namespace {

struct Surface {
  SurfaceInfo info;
};

struct HeadlessState {
  std::map<std::uintptr_t, Surface> surfaces;
  // Starts at 1, so 0 is never handed out as a handle.
  std::uintptr_t next = 1;
  IdleHook idle;
  std::vector<std::uint32_t> screen =
      std::vector<std::uint32_t>(static_cast<std::size_t>(kScreenWidth) * kScreenHeight, 0);
};
HeadlessState& H() {
  static HeadlessState h;
  return h;
}

std::uintptr_t Create(WinId win, SurfaceKind kind, const Rect& r, const char* title) {
  auto& h = H();
  std::uintptr_t id = h.next++;
  // The surface starts hidden. A null title becomes empty, since a std::string must not be built
  // from null.
  h.surfaces[id].info = {win, kind, r, false, title ? title : ""};
  return id;
}
// Pixels already presented stay on the screen.
void Destroy(std::uintptr_t s) { H().surfaces.erase(s); }
// The headless screen is the surfaces' only store, and it has every size.
bool Configure(std::uintptr_t s, const Rect& r, bool visible) {
  auto it = H().surfaces.find(s);
  if (it == H().surfaces.end()) return true;
  it->second.info.rect = r;
  it->second.info.visible = visible;
  return true;
}
void Title(std::uintptr_t s, const char* title) {
  auto it = H().surfaces.find(s);
  if (it != H().surfaces.end()) it->second.info.title = title ? title : "";
}
// Neither visibility nor stacking is consulted: the latest call wins wherever surfaces overlap.
void Present(std::uintptr_t s, const std::uint32_t* pixels, std::int32_t stride, std::int32_t width,
             std::int32_t height, const Rect& area) {
  auto& h = H();
  auto it = h.surfaces.find(s);
  if (it == h.surfaces.end() || !pixels) return;
  const Rect& r = it->second.info.rect;
  for (std::int32_t y = std::max(area.top, 0); y < std::min(area.bottom, height); ++y) {
    for (std::int32_t x = std::max(area.left, 0); x < std::min(area.right, width); ++x) {
      // Surfaces may hang over the screen edge: with left = -10, x = 12 lands in column 2 and x =
      // 5 is skipped.
      const std::int32_t sx = r.left + x, sy = r.top + y;
      if (sx < 0 || sy < 0 || sx >= kScreenWidth || sy >= kScreenHeight) continue;
      // Stride counts pixels, not bytes. Screen position (3, 2) is index 2 * 1280 + 3 = 2563.
      h.screen[static_cast<std::size_t>(sy) * kScreenWidth + static_cast<std::size_t>(sx)] =
          pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(stride) + static_cast<std::size_t>(x)];
    }
  }
}
// The timeout is ignored, and without a hook the wait ends at once with -1.
int Wait(std::int32_t) {
  auto& h = H();
  if (!h.idle) return -1;
  // A copy: the hook may replace itself.
  IdleHook hook = h.idle;
  return hook() ? 1 : -1;
}

Backend MakeBackend() {
  Backend b;
  b.name = "headless";
  b.screenWidth = kScreenWidth;
  b.screenHeight = kScreenHeight;
  b.dotsPerInch = 96;
  b.externalDecorations = false;
  b.createSurface = Create;
  b.destroySurface = Destroy;
  b.configureSurface = Configure;
  b.setSurfaceTitle = Title;
  b.present = Present;
  b.wait = Wait;
  return b;
}

}  // namespace

const Backend* GetHeadlessBackend() {
  static const Backend b = MakeBackend();
  return &b;
}

void SetIdleHook(IdleHook hook) { H().idle = std::move(hook); }

std::uint32_t ScreenPixel(std::int32_t x, std::int32_t y) {
  if (x < 0 || y < 0 || x >= kScreenWidth || y >= kScreenHeight) return 0;
  return H().screen[static_cast<std::size_t>(y) * kScreenWidth + static_cast<std::size_t>(x)];
}

// The handle counter is kept, so a handle from before the reset cannot match a later surface.
void ResetHeadless() {
  auto& h = H();
  h.surfaces.clear();
  h.idle = nullptr;
  // Overwrites in place, keeping the buffer's full size that the pixel indexing relies on.
  std::fill(h.screen.begin(), h.screen.end(), 0u);
}

}  // namespace plat::headless
