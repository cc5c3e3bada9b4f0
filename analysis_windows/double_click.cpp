// The double-click test shared by the graph windows' button presses.
#include "analysis_windows/double_click.h"

#include <cstdint>

#include "analysis/document.h"
#include "framework/window.h"

bool TakeMousePress(DocumentState* document) {
  const std::uint32_t now = GetMillisecondTicks();
  // Unsigned difference: a clock that wrapped round still gives the elapsed time.
  const std::uint32_t elapsed = now - document->startTickCount;
  document->startTickCount = now;
  return elapsed <= GetDoubleClickInterval();
}
