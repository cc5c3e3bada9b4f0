// What the commands that cannot always run need of the program's state.
#include "fitting_ui/command_states.h"

#include "fitting/document.h"

bool TableIsLoaded(FitDocumentState* document) { return document->events.records != nullptr; }

bool AmplitudeHistogramIsFitting(FitDocumentState* document) {
  return document->amplitudeHistogramWindow.fitWindow != nullptr;
}

bool DurationHistogramIsFitting(FitDocumentState* document) {
  return document->durationHistogramWindow.fitWindow != nullptr;
}
