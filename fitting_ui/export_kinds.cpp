// The rows of the window kinds that can be exported, printed and copied.
#include "fitting_ui/export_kinds.h"

#include "fitting_ui/table_windows.h"

namespace {

constexpr FitOutputKind kRows[] = {
    {IsFitEventWindow, OpenFitEventWindow, "event", "Events", DrawFitEventWindowForExport,
     RenderFitEventWindowMetafile, PrintFitEventWindow, true},
    {IsLevelWindow, OpenLevelWindow, "level", "Levels", DrawLevelWindowForExport, RenderLevelWindowMetafile,
     PrintLevelWindow, true},
    {IsFitSweepWindow, OpenFitSweepWindow, "sweep", "Sweeps", DrawFitSweepWindowForExport,
     RenderFitSweepWindowMetafile, PrintFitSweepWindow, true},
};

}  // namespace

std::span<const FitOutputKind> FitOutputKinds() { return kRows; }

const FitOutputKind* FindFitOutputKind(const WindowRecord* window) {
  if (window == nullptr) return nullptr;
  for (const FitOutputKind& row : kRows)
    if (row.isKind(window)) return &row;
  return nullptr;
}

const FitOutputKind* FindFitOutputKindOf(bool (*isKind)(const WindowRecord*)) {
  for (const FitOutputKind& row : kRows)
    if (row.isKind == isKind) return &row;
  return nullptr;
}
