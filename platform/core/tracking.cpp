// The modal loop every non-client tracking runs (caption drags, border
// sizing, caption buttons, scroll bars, menus): it takes raw input itself,
// without dispatching, until its step says it is done.
#include "platform/core/internal.h"

namespace plat::detail {

void RunTrackingLoop(const TrackingLoop& loop) {
  for (;;) {
    if (loop.endsBeforeInput && !Find(loop.win)) return;
    InputEvent ev;
    if (!PopInput(&ev)) {
      const std::int32_t waitMs = loop.idle ? loop.idle(loop.context) : -1;
      if (waitMs != 0 && !WaitForInput(waitMs)) return;
      continue;
    }
    if (!loop.endsBeforeInput && !Find(loop.win)) return;
    if (loop.step(loop.context, ev)) return;
  }
}

}  // namespace plat::detail
