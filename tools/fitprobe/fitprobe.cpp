// The probe's run: a document without windows, messages caught instead of
// shown, the table read, optionally saved, and the result as JSON.
#include "tools/fitprobe/fitprobe.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "common/messages/message_presenter.h"
#include "fitting/document.h"
#include "fitting/event_table_file.h"
#include "fitting/event_writers.h"
#include "fitting/table_blocks.h"
#include "framework/base/decimal.h"
#include "framework/base/files.h"
#include "tools/fitprobe/probe_fit.h"
#include "tools/probe_json/probe_json.h"

namespace {

struct CaughtMessage {
  bool shown = false;
  int stringId = 0;
  std::string text;
};
CaughtMessage gCaught;

// The first message of the run is the probe's answer; questions get Yes.
int CatchMessage(const MessageBoxRequest& request) {
  if (!gCaught.shown && request.buttons != 2) gCaught = {true, request.stringId, request.text};
  return MessageBoxAnswerYes;
}

std::string Number(double value) {
  char buffer[64];
  FormatDoubleRoundTrip(value, buffer, sizeof buffer);
  return buffer;
}

// Line ends of the file (CR LF, CR or LF) plus one; 0 when it cannot be read,
// which the read then reports itself. The file is opened as the program
// opens a table, so only a regular file is counted: a FIFO or a device is
// left to the read's refusal instead of being waited on or read for ever.
std::int64_t CountLines(const std::string& path) {
  FileHandle file = kNoFileHandle;
  if (OpenExistingFile(path.c_str(), &file, 1) != 0) return 0;
  std::int64_t lines = 1;
  bool afterCr = false;
  char buffer[1 << 16];
  for (;;) {
    std::int32_t count = sizeof buffer;
    if (ReadFileBytes(file, buffer, &count) != 0 || count == 0) break;
    for (std::int32_t i = 0; i < count; ++i) {
      const char c = buffer[i];
      if (c == '\r' || (c == '\n' && !afterCr)) ++lines;
      afterCr = c == '\r';
    }
  }
  CloseFileHandle(file);
  return lines;
}

// The most slots a table of these records may be configured for.
template <typename Record>
std::int32_t LargestCapacity() {
  return static_cast<std::int32_t>(kLargestTableBlock / std::max(sizeof(Record), sizeof(Record*)));
}

template <typename Record>
std::int32_t Sized(std::int64_t wanted, std::int32_t configured) {
  return static_cast<std::int32_t>(
      std::min<std::int64_t>(std::max<std::int64_t>(wanted, configured), LargestCapacity<Record>()));
}

// Sizes the tables for the table file as a user would raise the configured
// entries for a large one. No file holds more events or sweeps than it has
// lines, and derivation makes at most two levels per event (one after each
// transition, and one before the first transition of a sweep). A table
// never gets fewer slots than the program's default, and never more than its
// largest block holds: the reader's own checks refuse what does not fit.
void SizeTablesFor(FitDocumentState* document, const std::string& path) {
  const std::int64_t lines = CountLines(path);
  document->events.capacity = Sized<FitEventRecord>(lines, document->events.capacity);
  document->sweeps.capacity = Sized<FitSweepRecord>(lines, document->sweeps.capacity);
  document->levels.capacity = Sized<LevelRecord>(2 * std::int64_t{document->events.capacity}, document->levels.capacity);
}

struct DocumentDeleter {
  void operator()(FitDocumentState* document) const {
    FreeFitDocumentTables(document);
    delete document;
  }
};

}  // namespace

std::string RunFitProbe(const FitProbeRequest& request, bool* ok) {
  gCaught = {};
  MessageBoxPresenter previous = SetMessageBoxPresenter(CatchMessage);
  std::unique_ptr<FitDocumentState, DocumentDeleter> document(new FitDocumentState{});
  ResetFitDocumentState(document.get());
  WindowRecord frame{};
  frame.ownerData = document.get();
  document->frameWindow = &frame;
  SizeTablesFor(document.get(), request.table);
  int status = AllocateFitDocumentTables(&frame);
  if (status == 0) status = ReadFitEventTableFile(&frame, request.table.c_str());
  if (status == 0 && !request.saveEvents.empty()) status = SaveFitEventTable(&frame, request.saveEvents.c_str());
  if (status == 0 && !request.saveLevels.empty()) {
    document->saveLevelsType = 0;
    status = SaveFitLevels(&frame, request.saveLevels.c_str());
  }
  // Selected as read: the fits select the open levels.
  std::int32_t selected = 0;
  for (std::int32_t i = 0; status == 0 && i < document->levels.count; ++i)
    selected += document->levels.pointers[i]->levelFlags == 0 ? 1 : 0;
  // The fits run while messages are still caught: one that cannot run
  // (no memory for a histogram) fails the probe like a read.
  std::string fits;
  if (status == 0 && !gCaught.shown && request.fitComponents != 0) {
    ProbeFitSetup setup;
    setup.components = request.fitComponents;
    setup.amplitudeStart = request.amplitudeStart;
    setup.excludeLevelLow = request.excludeLevelLow;
    setup.excludeLevelHigh = request.excludeLevelHigh;
    fits = ProbeHistogramFits(&frame, setup);
  }
  SetMessageBoxPresenter(previous);
  *ok = status == 0 && !gCaught.shown;
  if (gCaught.shown) return "{\"status\":" + std::to_string(gCaught.stringId) + ",\"text\":" + QuotedJson(gCaught.text) + "}";
  if (status != 0) return "{\"status\":" + std::to_string(status) + ",\"text\":\"\"}";
  const FitDocumentState& d = *document;
  std::string json = "{\"files\":" + std::to_string(d.files.count) + ",\"sweeps\":" + std::to_string(d.sweeps.count) +
                     ",\"events\":" + std::to_string(d.events.count) + ",\"levels\":" +
                     std::to_string(d.levels.count) + ",\"selectedLevels\":" + std::to_string(selected);
  if (request.levels) {
    json += ",\"levelList\":[";
    for (std::int32_t i = 0; i < d.levels.count; ++i) {
      const LevelRecord& l = *d.levels.pointers[i];
      if (i > 0) json += ',';
      json += "[" + std::to_string(l.sweep) + "," + std::to_string(l.level) + "," + Number(l.amplitude) + "," +
              Number(l.duration) + "]";
    }
    json += "]";
  }
  if (!fits.empty()) json += "," + fits;
  return json + "}";
}
