// The hooks through which the document reaches the windows.
#include "fitting/view_hooks.h"

namespace {

// Only the pointer is kept, not a copy, so the installed table has to stay alive until another
// one, or null, replaces it.
const FitViewHooks* gHooks = nullptr;

}  // namespace

// The returned pointer lets a caller put the earlier hooks back later.
const FitViewHooks* SetFitViewHooks(const FitViewHooks* hooks) {
  const FitViewHooks* previous = gHooks;
  gHooks = hooks;
  return previous;
}

void UpdateFitEventScrollRange(WindowRecord* frame) {
  // The table and its entry are tested separately, so a table may leave single hooks null.
  if (gHooks != nullptr && gHooks->updateEventScrollRange != nullptr) gHooks->updateEventScrollRange(frame);
}
void UpdateFitSweepScrollRange(WindowRecord* frame) {
  if (gHooks != nullptr && gHooks->updateSweepScrollRange != nullptr) gHooks->updateSweepScrollRange(frame);
}
void UpdateFitLevelScrollRange(WindowRecord* frame) {
  if (gHooks != nullptr && gHooks->updateLevelScrollRange != nullptr) gHooks->updateLevelScrollRange(frame);
}
void RedrawFitWindows(WindowRecord* frame, std::uint32_t windows) {
  if (gHooks != nullptr && gHooks->redrawWindows != nullptr) gHooks->redrawWindows(frame, windows);
}
