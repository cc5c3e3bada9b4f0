// exportprobe [--type KEYWORD] [--autoscale] [--terms N] RECORDING FOLDER:
// opens the recording as the analysis program does (the type named by
// --type with the keywords of the event tables, else the type its first
// bytes show, or for Igor waves and Plenix files its extension; the first
// channel), detects events in every sweep with the default settings, then
// turns the filter off so that every file holds the samples as recorded,
// loads the relevant segments of every sweep into the selection (Selection >
// Load), fits N terms (default 2, at most 10) to each histogram
// automatically (after its AutoScale with --autoscale) and reports each fit
// in a line of its own (see ReportFit), shows the first sweep with events
// (else the first sweep) from its start in the Data window,
// opens every window kind on a virtual screen and writes through the
// program's own export routines, per kind <kind>.eps, <kind>.ai, <kind>.wmf
// and <kind>.txt (Igor text), then data.ibw, template.ibw (when there is a
// template), selection.ldt, selection.zul and events.evt, into FOLDER (made
// when missing). It prints one JSON line per file, written or refused, with
// the rows or points the file holds (a file the recording cannot be written
// to, refused by the program with its message, is reported as refused), and
// exits 1 when any routine failed, 2
// when the recording could not be opened or the arguments are wrong.
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "analysis/document.h"
#include "analysis/event_table_file.h"
#include "analysis/data_view.h"
#include "analysis/file_choice.h"
#include "numerics/filters/data_filter.h"
#include "analysis/histogram.h"
#include "analysis/histogram_fit_target.h"
#include "analysis_windows/fit_parameters_window.h"
#include "numerics/fit/fit_methods.h"
#include "numerics/fit/shared/fit_terms.h"
#include "common/formats/data_file_types.h"
#include "common/messages/message_presenter.h"
#include "analysis_commands/application.h"
#include "analysis_commands/binary_export.h"
#include "analysis_commands/detection_commands.h"
#include "analysis_commands/file_commands.h"
#include "analysis_commands/graph_export.h"
#include "analysis_commands/histogram_commands.h"
#include "analysis_commands/menu_commands.h"
#include "analysis_commands/output_kinds.h"
#include "analysis_commands/selection_commands.h"
#include "analysis_commands/sweep_selection_commands.h"
#include "analysis_commands/text_export.h"
#include "analysis_windows/dataset_window.h"
#include "analysis_windows/events_window.h"
#include "analysis_windows/filelist_window.h"
#include "analysis_windows/list_window.h"
#include "common/output/formula_bitmap.h"
#include "framework/base/files.h"
#include "analysis_windows/selection_window.h"
#include "analysis_windows/window_kinds.h"
#include "analysis_windows/window_services.h"
#include "platform/backend/headless/headless.h"
#include "platform/core/core.h"
#include "platform/dialogs/dialogs.h"
#include "platform/sys/sys.h"
#include "platform/windraw/windraw.h"
#include "resources/vyr/vyr_resources.h"
#include "tools/probe_json/probe_json.h"
#include "tools/readerprobe/probe.h"

namespace {

constexpr double kCmPerInch = 2.54;

// File names of the kinds, in WindowKind order.
constexpr const char* kKindNames[kWindowKindCount] = {
    "data",    "events",  "sweep_histogram", "sweep_fit_parameters", "filelist",
    "model",   "dataset", "selection",       "selection_histogram",  "selection_fit_parameters",
};

struct ProbeState {
  std::string folder;
  bool autoscale = false;  // AutoScale each histogram before its fit
  std::int32_t terms = 2;  // of each fit
  std::string target;                 // the path the next save dialog chooses
  std::vector<std::string> messages;  // shown while a routine ran
  int failures = 0;
} gProbe;

int ChooseTarget(WindowRecord*, char* path, const char*, const char*, int) {
  std::snprintf(path, kPathBufferSize, "%s", gProbe.target.c_str());
  return 1;
}

// Messages are kept for the JSON lines; questions take their default answer.
int RecordMessage(const MessageBoxRequest& request) {
  gProbe.messages.push_back(request.text);
  return request.buttons == 2 ? MessageBoxAnswerNo : MessageBoxAnswerOk;
}

// The type's dialogs of an opened file are confirmed as they come up.
bool ConfirmDialogs() {
  const plat::WinId active = plat::GetActiveWindow();
  if (active == plat::kNoWindow || plat::GetDialogTemplateId(active) <= 0) return false;
  return plat::PostMessage(active, plat::kMsgCommand, 1, 0);
}

std::int64_t FileSize(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
}

void Line(const std::string& file, const char* kind, const std::string& status, const std::string& extra) {
  std::printf("{\"file\": %s, \"kind\": %s, \"status\": %s%s}\n", QuotedJson(file).c_str(), QuotedJson(kind).c_str(),
              QuotedJson(status).c_str(), extra.c_str());
  std::fflush(stdout);
}

// Runs one export routine into folder/name and reports what became of it,
// with what `holds` says the written file holds (", \"rows\": n").
// When the recording holds what the file cannot (`refusalExpected`), the
// program's own refusal, a message and no file, is reported as refused.
template <typename Routine, typename Holds>
void Write(const std::string& name, const char* kind, Routine routine, Holds holds, bool refusalExpected = false) {
  const std::string path = gProbe.folder + "/" + name;
  std::remove(path.c_str());
  gProbe.target = path;
  gProbe.messages.clear();
  routine();
  const std::int64_t size = FileSize(path);
  if (refusalExpected && !gProbe.messages.empty() && size < 0) {
    Line(name, kind, "refused", ", \"message\": " + QuotedJson(gProbe.messages.front()));
  } else if (refusalExpected) {
    ++gProbe.failures;
    Line(name, kind, "failed", ", \"message\": \"the file cannot hold the recording, yet no refusal came\"");
  } else if (!gProbe.messages.empty()) {
    ++gProbe.failures;
    Line(name, kind, "failed", ", \"message\": " + QuotedJson(gProbe.messages.front()));
  } else if (size < 0) {
    ++gProbe.failures;
    Line(name, kind, "failed", ", \"message\": \"no file was written\"");
  } else {
    Line(name, kind, "written", ", \"bytes\": " + std::to_string(size) + holds(path, size));
  }
}

std::string Count(const char* what, std::int64_t n) { return ", \"" + std::string(what) + "\": " + std::to_string(n); }

// ---------------------------------------------------------------- what the files hold

// Rows of a text file: its lines, without the Igor frame around them.
std::string TextRows(const std::string& path, std::int64_t) {
  std::ifstream in(path, std::ios::binary);
  std::int64_t lines = 0;
  std::string first;
  for (std::string line; std::getline(in, line); ++lines) {
    if (lines == 0) first = line;
  }
  const bool igor = first == "IGOR\r" || first == "IGOR";
  return Count("rows", igor ? std::max<std::int64_t>(lines - 4, 0) : lines);
}

const ListWindowKind* ListKindOf(WindowKind kind) {
  switch (kind) {
    case WindowKind::Events: return &kEventsListKind;
    case WindowKind::Dataset: return &kDatasetListKind;
    case WindowKind::Filelist: return &kFilelistListKind;
    case WindowKind::Selection: return &kSelectionListKind;
    default: return nullptr;
  }
}

// What a picture of the window shows: the rows of a list or table, the
// samples of the Data window or the bins of a histogram.
std::string PictureHolds(DocumentState* document, WindowKind kind) {
  if (const ListWindowKind* list = ListKindOf(kind)) {
    const ListWindowView view = list->view(document);
    const std::int32_t first = *view.firstVisibleRow;
    const std::int32_t rows =
        first < 0 ? 0 : std::max(0, std::min(*view.visibleRowCount, list->entryCount(document) - first));
    return Count("rows", rows);
  }
  switch (kind) {
    case WindowKind::Data: {
      const DataSettings& data = document->dataSettings;
      const SampleSpan span = GetExportedSampleSpan(data.loadedStart, data.loadedInterval,
                                                    GetDataExportView(document), true, false, data.loadedPoints);
      return Count("points", span.last - span.first);
    }
    case WindowKind::SweepHistogram:
      return Count("points", static_cast<std::int64_t>(document->sweepHistogram.tickCount) *
                                 document->sweepHistogram.binsPerTick);
    case WindowKind::SelectionHistogram:
      return Count("points", static_cast<std::int64_t>(document->selectionHistogram.tickCount) *
                                 document->selectionHistogram.binsPerTick);
    case WindowKind::SweepFitParameters: return Count("rows", document->sweepHistogram.termCount);
    case WindowKind::SelectionFitParameters: return Count("rows", document->selectionHistogram.termCount);
    case WindowKind::Model: return Count("rows", document->kineticModel.stateCount);
    default: return "";
  }
}

std::string WavePoints(const std::string&, std::int64_t size) {
  return Count("points", std::max<std::int64_t>((size - kIgorPointsOffset - kIgorPaddingBytes) / 4, 0));
}

std::string SegmentPoints(DocumentState* document) {
  const SelectedSegmentTable& table = document->selectedSegments;
  std::int64_t points = 0;
  for (std::int32_t s = 0; table.records != nullptr && s < table.count; ++s) points += table.records[s].sampleCount;
  return Count("rows", table.records != nullptr ? table.count : 0) + Count("points", points);
}

// A QUB data file stores currents up to 32767 x 100 pA (at scale 1): a
// recording whose channel is not a current in pA range, such as one in volts
// read as amperes, cannot be written. Its header holds the interval in whole
// µs from 1 to 65535, so a recording sampled slower or faster cannot either.
bool QubCannotHoldSelection(const DocumentState* document) {
  const SelectedSegmentTable& table = document->selectedSegments;
  const double us = std::round(table.convertedInterval * 1e6);
  if (table.records != nullptr && table.count > 0 && !(us >= 1 && us <= 65535)) return true;
  for (std::int32_t s = 0; table.records != nullptr && s < table.count; ++s) {
    for (std::int32_t i = 0; i < table.records[s].sampleCount; ++i) {
      const double pA = std::fabs(static_cast<double>(table.records[s].samples[i]) * 1e12);
      if (std::isfinite(pA) && std::trunc(pA / 100.0) > 32767.0) return true;
    }
  }
  return false;
}

// A ZUL file holds the interval as a 32-bit float: an interval that is
// infinite there, or below its normal numbers, cannot be written.
bool ZulCannotHoldSelection(const DocumentState* document) {
  const SelectedSegmentTable& table = document->selectedSegments;
  const double interval = table.convertedInterval;
  return table.records != nullptr && table.count > 0 &&
         !(interval >= std::numeric_limits<float>::min() && interval <= std::numeric_limits<float>::max());
}

std::string EventRows(DocumentState* document) {
  const FileTable& files = document->fileTable;
  std::int64_t events = 0;
  for (std::int32_t f = 0; files.records != nullptr && f < files.count; ++f) {
    const SweepTable& sweeps = files.records[f].sweeps;
    for (std::int32_t i = 0; sweeps.records != nullptr && i < sweeps.count; ++i) events += sweeps.records[i].events.count;
  }
  return Count("rows", events);
}

void Refused(const std::string& name, const char* kind, const char* reason) {
  Line(name, kind, "refused", ", \"reason\": " + QuotedJson(reason));
}

// The graph geometry of the window on top, as the dialog would set it from
// the window's own size.
void PrepareGraph(DocumentState* document, std::uint8_t type) {
  MeasureActiveWindow(document);
  document->graphFileType = type;
  const WindowRect r = document->exportRect;
  const double dpi = document->screenResolution;
  ComputeExportGeometry(document, (r.bottom - r.top) * kCmPerInch / dpi, (r.right - r.left) * kCmPerInch / dpi,
                        dpi);
}

// The Data window from the start of the loaded sweep, as it opens on a
// sweep the user chose.
void ShowFromSweepStart(WindowRecord* window) {
  DocumentState* document = DocumentOf(window);
  SetDataDisplayStart(window, document->dataSettings.loadedStart);
  ComputeDataHorizontalScrollRange(document);
  RefreshAnalysisWindow(WindowKind::Data, window);
}

void ExportKind(WindowRecord* frame, WindowKind kind) {
  DocumentState* document = DocumentOf(frame);
  const char* name = kKindNames[static_cast<int>(kind)];
  const std::string base = name;
  OpenAnalysisWindow(frame, kind);
  WindowRecord* window = *WindowKindRow(kind).fields(document).window;
  if (window == nullptr) {
    for (const char* ext : {".eps", ".ai", ".wmf", ".txt"}) Refused(base + ext, name, "the window cannot be opened");
    return;
  }
  ActivateAnalysisWindow(window);
  if (kind == WindowKind::Data) ShowFromSweepStart(window);
  // The window is painted as on a screen first: its layout (the rows a list
  // shows, the scale of a plot) is what the pictures draw.
  plat::PumpMessages();
  const WindowOutputKind& row = OutputKindRow(kind);
  const auto picture = [&](const std::string&, std::int64_t) { return PictureHolds(document, kind); };
  if (row.drawForExport == nullptr || row.renderMetafile == nullptr) {
    for (const char* ext : {".eps", ".ai", ".wmf"}) Refused(base + ext, name, "the window draws no pictures yet");
  } else {
    Write(base + ".eps", name, [&] {
      PrepareGraph(document, GraphFileEps);
      ExportWindowEps(frame, row);
    }, picture);
    Write(base + ".ai", name, [&] {
      PrepareGraph(document, GraphFileIllustrator);
      ExportWindowIllustrator(frame, row);
    }, picture);
    Write(base + ".wmf", name, [&] {
      PrepareGraph(document, GraphFileMetafile);
      ExportWindowMetafile(frame, row);
    }, picture);
  }
  if (kind == WindowKind::Filelist || kind == WindowKind::Model) {
    Refused(base + ".txt", name, "the window has no text export");
  } else {
    Write(base + ".txt", name, [&] {
      document->textFileType = TextFileIgor;
      ExportActiveWindowText(frame);
    }, TextRows);
  }
}

// `count` terms as the start of an automatic fit: at the currents below
// which shares of the included counts from a fifth to four fifths lie (a
// half for one term; without counts, from a quarter to three quarters of
// the axis), each a tenth of the histogram's span wide and to the right of
// the one before, all of the same weight.
void StartTerms(AmplitudeHistogram* h, std::int32_t count) {
  const std::int32_t n = h->tickCount * h->binsPerTick;
  const double width = n > 0 ? h->tickStep / h->binsPerTick : 0.0;
  double total = 0;
  for (std::int32_t i = 1; i <= n; ++i) {
    if ((h->bins[i].flags & kBinExcluded) == 0) total += h->bins[i].count;
  }
  const double spread = std::max(n * width / 10, width);
  h->termCount = count;
  for (std::int32_t t = 0; t < count; ++t) {
    const double place = count == 1 ? 0.5 : static_cast<double>(t) / (count - 1);
    const double share = 0.2 + 0.6 * place;
    double current = h->origin + (0.25 + 0.5 * place) * n * width;
    double sum = 0;
    for (std::int32_t i = 1; i <= n && total > 0; ++i) {
      if ((h->bins[i].flags & kBinExcluded) == 0) sum += h->bins[i].count;
      if (sum >= share * total) {
        current = h->origin + (i - 0.5) * width;
        break;
      }
    }
    if (t > 0 && !(current > h->terms[t - 1].current)) current = h->terms[t - 1].current + spread;
    h->terms[t] = HistogramFitTerm{1.0 / count, current, spread, 0.0};
  }
}

const char* FitStatusName(std::int32_t reason) {
  switch (reason) {
    case kFitConverged: return "converged";
    case kFitNotConverged: return "not converged";
    case kFitOutOfRange: return "out of range";
    case kFitAborted: return "aborted";
    case kFitCollapsed: return "collapsed";
    default: return "not run";
  }
}

std::string Numbers(const double* values, std::int32_t count) {
  std::string s = "[";
  for (std::int32_t i = 0; i < count; ++i) s += (i ? ", " : "") + JsonNumber(values[i]);
  return s + "]";
}

// One line for a histogram fit: {"file": "<histogram>_fit", "kind": "fit",
// "status": converged | not converged | out of range | aborted | collapsed |
// not run, "reason": the engine's stop reason, "messages": [the texts the
// fit showed], "logLikelihood": what the Fit Parameters window shows,
// "terms": [[weight, current A, sd A], ...], "histogram": {"origin",
// "binWidth", "leastSd" (A), "counts", "excluded"}}: the included regular
// bins as the fit read them, so that another optimiser can be run on them.
void ReportFit(DocumentState* document, bool sweep, std::int32_t reason) {
  const char* file = sweep ? "sweep_histogram_fit" : "selection_histogram_fit";
  const std::int32_t which = sweep ? kSweepHistogramFit : kSelectionHistogramFit;
  std::string messages = "[";
  for (std::size_t i = 0; i < gProbe.messages.size(); ++i) messages += (i ? ", " : "") + QuotedJson(gProbe.messages[i]);
  std::string extra = ", \"reason\": " + std::to_string(reason) + ", \"messages\": " + messages + "]";
  HistogramFitTarget fit;
  if (reason != kFitRefused && BuildHistogramFitTarget(document, which, &fit)) {
    const MixtureFitTarget& target = fit.target;
    extra += ", \"logLikelihood\": " +
             JsonNumber(ComputeFitLogLikelihoodRatio(document, sweep ? HistogramId::Sweep : HistogramId::Selection));
    extra += ", \"terms\": [";
    for (std::int32_t j = 0; j < target.histogram.termCount; ++j) {
      const double term[3] = {target.terms[j].weight, target.terms[j].current, target.terms[j].standardDeviation};
      extra += (j ? ", " : "") + Numbers(term, 3);
    }
    const MixtureHistogram& h = target.histogram;
    std::vector<double> excluded(static_cast<std::size_t>(h.binCount), 0.0);
    for (std::int32_t i = 0; i < h.binCount; ++i) excluded[i] = h.excluded != nullptr && h.excluded[i] != 0 ? 1.0 : 0.0;
    extra += "], \"histogram\": {\"origin\": " + JsonNumber(h.origin) + ", \"binWidth\": " + JsonNumber(h.binWidth) +
             ", \"leastSd\": " + JsonNumber(target.minimumDeviation) + ", \"counts\": " + Numbers(h.counts, h.binCount) +
             ", \"excluded\": " + Numbers(excluded.data(), h.binCount) + "}";
  }
  Line(file, "fit", FitStatusName(reason), extra);
}

// Automatic Fit in a histogram with its Fit Parameters window open, as the
// menu runs it, after the histogram's AutoScale when asked for.
void FitTerms(WindowRecord* frame, bool sweep) {
  DocumentState* document = DocumentOf(frame);
  AmplitudeHistogram* h = sweep ? &document->sweepHistogram : &document->selectionHistogram;
  OpenAnalysisWindow(frame, sweep ? WindowKind::SweepHistogram : WindowKind::SelectionHistogram);
  if (sweep) {
    OpenSweepFitParameters(frame);
  } else {
    OpenSelectionFitParameters(frame);
  }
  plat::PumpMessages();
  gProbe.messages.clear();
  std::int32_t reason = kFitRefused;
  if (h->bins != nullptr && gProbe.autoscale) {
    if (sweep) {
      AutoscaleSweepHistogram(frame);
    } else {
      AutoscaleSelectionHistogram(frame);
    }
  }
  if (h->bins != nullptr) {
    StartTerms(h, gProbe.terms);
    reason = RunHistogramFit(frame, sweep ? kSweepHistogramFit : kSelectionHistogramFit);
  }
  plat::PumpMessages();
  ReportFit(document, sweep, reason);
}

// The type of a recording from its first bytes (the reader probes'
// recognisers; Igor waves and Plenix files by their extensions): 0, or the
// system error that kept them from being read. The recording is opened as
// the program opens one, so only a regular file is read: a FIFO or a device
// is refused at once instead of being waited on or read for ever.
int TypeOfRecording(const std::string& path, std::uint8_t* type) {
  *type = DataFileUndefined;
  std::uint8_t head[512] = {};
  FileHandle file = kNoFileHandle;
  if (int error = OpenExistingFile(path.c_str(), &file, 1)) return error;
  std::int32_t read = sizeof head;
  const int error = ReadFileBytes(file, head, &read);
  CloseFileHandle(file);
  if (error != 0) return error;
  const auto size = static_cast<std::size_t>(read);
  if (size == 0) return 0;
  const std::size_t dot = path.rfind('.');
  std::string ext = dot == std::string::npos ? "" : path.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (ext == "ibw" || ext == "zul" || ext == "vez") {
    *type = ext == "ibw" ? DataFileIgorWave : DataFilePlenix;
    return 0;
  }
  const struct {
    const char* format;
    std::uint8_t type;
  } kFormats[] = {{"ABF", DataFilePClamp}, {"Korvel", DataFileKorvel}, {"Pulse", DataFilePulse}};
  for (std::size_t i = 0; i < kProbeFormatCount; ++i) {
    if (!kProbeFormats[i].recognise(head, size, path.c_str())) continue;
    for (const auto& f : kFormats) {
      if (std::strcmp(f.format, kProbeFormats[i].name) == 0) {
        *type = f.type;
        return 0;
      }
    }
  }
  return 0;
}

// The first sweep record holding events; -1 (the first sweep) when none does.
std::int32_t FirstSweepWithEvents(const SweepTable& sweeps) {
  for (std::int32_t i = 0; sweeps.records != nullptr && i < sweeps.count; ++i) {
    const SweepRecord& sweep = sweeps.records[i];
    if (sweep.kind == SweepKindSweep && sweep.events.count > 0) return i;
  }
  return -1;
}

// Opens the recording and writes every export: the exit status.
int ProbeRecording(WindowRecord* frame, const std::string& recording, std::uint8_t type) {
  DocumentState* document = DocumentOf(frame);
  FileTable& files = document->fileTable;
  const char* noCursor = nullptr;
  gProbe.messages.clear();
  if (!AllocateFileTable(frame) || OpenDataFileOfType(frame, recording.c_str(), 0, type, &noCursor, nullptr) != 0) {
    Line(recording, "recording", "refused",
         ", \"message\": " + QuotedJson(gProbe.messages.empty() ? "" : gProbe.messages.front()));
    return 2;
  }
  files.eventsUntitled = 1;
  // Every export holds all of the data, not only what a window shows.
  document->limitExportToWindow = 0;
  LoadOpenedDataFile(frame, 0, files.records[0].longestSweep);
  DetectAllEvents(frame);
  // The events are found in the filtered samples, as with the default
  // settings; everything loaded from here on holds the samples as recorded,
  // so that a reader of the recording finds them in the exported files.
  document->dataSettings.filterKind = kFilterNone;
  LoadSelectedSegments(frame);
  // The windows show the first sweep with events (the first sweep when none
  // has any), so that the Events window lists rows whenever there are events.
  MakeFileSweepCurrent(frame, 0, FirstSweepWithEvents(files.records[0].sweeps));
  plat::PumpMessages();
  FitTerms(frame, true);
  FitTerms(frame, false);
  gProbe.messages.clear();

  for (int k = 0; k < kWindowKindCount; ++k) ExportKind(frame, static_cast<WindowKind>(k));

  OpenAnalysisWindow(frame, WindowKind::Data);
  const DataExportView view = GetDataExportView(document);
  Write("data.ibw", "data", [&] { WriteDataIgorBinaryWave(frame, view); }, WavePoints);
  if (document->leakTemplate.entries != nullptr) {
    Write("template.ibw", "data", [&] { WriteLeakIgorBinaryWave(frame, view); }, WavePoints);
  } else {
    Refused("template.ibw", "data", "there is no leak template");
  }
  const auto segments = [&](const std::string&, std::int64_t) { return SegmentPoints(document); };
  Write("selection.ldt", "selection", [&] { ExportQubSegments(frame); }, segments, QubCannotHoldSelection(document));
  Write("selection.zul", "selection", [&] { ExportZulSegments(frame); }, segments, ZulCannotHoldSelection(document));
  Write("events.evt", "events", [&] { SaveEventTable(frame, true); },
        [&](const std::string&, std::int64_t) { return EventRows(document); });
  return gProbe.failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::uint8_t type = DataFileUndefined;
  bool typeNamed = false;
  bool usage = false;
  while (args.size() > 2 && !usage) {
    if (args[0] == "--type" && !typeNamed) {
      type = DataFileTypeOfKeyword(args[1]);
      if (type == DataFileUnknown || type == DataFileUndefined) {
        std::fprintf(stderr, "exportprobe: unknown type %s\n", args[1].c_str());
        return 2;
      }
      typeNamed = true;
      args.erase(args.begin(), args.begin() + 2);
    } else if (args[0] == "--autoscale") {
      gProbe.autoscale = true;
      args.erase(args.begin());
    } else if (args[0] == "--terms") {
      const char* text = args[1].c_str();
      const char* end = text + args[1].size();
      const auto parsed = std::from_chars(text, end, gProbe.terms);
      usage = parsed.ec != std::errc() || parsed.ptr != end || gProbe.terms < 1 || gProbe.terms > kMaxFitTerms;
      args.erase(args.begin(), args.begin() + 2);
    } else {
      usage = true;
    }
  }
  if (usage || args.size() != 2) {
    std::fprintf(stderr, "usage: exportprobe [--type KEYWORD] [--autoscale] [--terms N] RECORDING FOLDER\n");
    return 2;
  }
  const std::string recording = args[0];
  gProbe.folder = args[1];
  if (!typeNamed) {
    if (const int error = TypeOfRecording(recording, &type)) {
      std::string reason;
      if (!plat::GetErrorText(error, &reason)) reason = "error " + std::to_string(error);
      Line(recording, "recording", "refused", ", \"reason\": " + QuotedJson(reason));
      return 2;
    }
  }
  if (type == DataFileUndefined) {
    Line(recording, "recording", "refused", ", \"reason\": \"unknown file type\"");
    return 2;
  }
  std::error_code error;
  std::filesystem::create_directories(gProbe.folder, error);
  if (error) {
    Line(gProbe.folder, "folder", "refused", ", \"reason\": " + QuotedJson(error.message()));
    return 2;
  }

  plat::SetBackend(plat::headless::GetHeadlessBackend());
  // Windows draw into images of their own, as on a real screen: their
  // fonts are measured, so the pictures are laid out as the program lays
  // them out.
  plat::InstallWindowDrawing();
  plat::headless::SetIdleHook(ConfirmDialogs);
  InitApplication();
  SetMessageBoxPresenter(RecordMessage);
  SetFileChooser(ChooseTarget);
  RegisterWindowClasses(&VyrResources());

  auto* document = new DocumentState{};
  ResetDocumentState(document);
  InitWindowStates(document);
  document->instance = &VyrResources();
  // The Fit Parameters windows draw the formula picture the program
  // registers when it makes its document.
  RegisterFormulaBitmap(document->instance);
  WindowTypeTable table{};
  table.OnMenuCommand = DispatchMenuCommand;
  WindowRecord* frame = CreateFrameWindow(&VyrResources(), "Vyr", 0, 0, 1200, 900, document, &table);
  if (frame == nullptr) return 2;
  document->mainWindow = frame;
  ShowAndUpdateWindow(frame);
  InstallDocumentMenuBar(frame);

  const int status = ProbeRecording(frame, recording, type);
  CloseAllAnalysisWindows(document);
  FreeDocumentBuffers(document);
  DestroyWindowRecord(frame);
  delete document;
  plat::ResetWindowSystem();
  return status;
}
