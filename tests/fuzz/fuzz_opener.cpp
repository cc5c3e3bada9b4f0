/*
 * Opens a recording through the real front ends, with dialog functions that answer from the
 * input's choice bytes, then loads the first sweep and detects events in it. The choices and the
 * hooks must be in place before the open call, which is where the dialogs get their answers. Bytes
 * are used up in the order of the reads, so reordering the reads in an answer function changes
 * what stored inputs mean. A loaded point or event value that is not finite aborts the process.
 */
#include "tests/fuzz/fuzz_opener.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "analysis/data_settings.h"
#include "analysis/detection.h"
#include "analysis/file_table.h"
#include "analysis/step_fit.h"
#include "analysis/sweep_table.h"
#include "analysis/ui_hooks.h"
#include "tests/fuzz/fuzz_document.h"

namespace fuzz {

namespace {

// The bytes the dialogs take their answers from, in order; 0 once used up.
struct Choices {
  // A view, not a copy: the caller's bytes must last until the dialogs have been answered.
  std::span<const std::uint8_t> bytes;
  std::size_t next = 0;

  std::uint8_t Byte() { return next < bytes.size() ? bytes[next++] : 0; }
  // n must be from 1 to 256: zero would divide by zero, and a larger n has values one byte cannot
  // reach. Byte 20 with n = 17 gives 3.
  std::int32_t Below(std::int32_t n) { return Byte() % n; }
  // Takes eight bytes, lowest first, as a bit pattern, so NaN, infinities and negative numbers can
  // come out. Once the bytes are used up the result is 0.0.
  double Double() {
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i) bits |= static_cast<std::uint64_t>(Byte()) << (8 * i);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
};

// The dialog functions receive no choices as a parameter, so they share this one. OpenLoadDetect
// replaces it for each input, which also sets the position back to 0.
Choices gChoices;

// Every channel combo offers at most the 16 channels a sweep record holds;
// one past them checks the front ends' own refusal.
constexpr std::int32_t kChannelChoices = kMaxSweepChannels + 1;

DataFileRecord* Target(WindowRecord* frame, std::int32_t index) { return GetDataFileRecord(frame, index); }

bool AnswerAbf(WindowRecord* frame, std::int32_t index) {
  DataFileRecord* r = Target(frame, index);
  if (r == nullptr) return false;
  static const double kScalings[] = {1.0, 1e-12, 1e-9, 1e3};
  r->pclamp.channel = gChoices.Below(kChannelChoices);
  r->pclamp.detectionMode = static_cast<std::uint8_t>(gChoices.Below(2));
  // Epochs are numbered from 1 here, so the answer is 1 to 10.
  r->pclamp.detectionEpoch = 1 + gChoices.Below(10);
  r->pclamp.sweepValueMode = static_cast<std::uint8_t>(gChoices.Below(3));
  r->pclamp.sweepValueEpoch = 1 + gChoices.Below(10);
  r->pclamp.scaling = kScalings[gChoices.Below(4)];
  return true;
}

bool AnswerKorvel(WindowRecord* frame, std::int32_t index) {
  DataFileRecord* r = Target(frame, index);
  if (r == nullptr) return false;
  r->korvel.channel = gChoices.Below(kChannelChoices);
  return true;
}

bool AnswerPlenix(WindowRecord* frame, std::int32_t index, std::int32_t channelCount) {
  DataFileRecord* r = Target(frame, index);
  // A count below 1 is refused before it can become the divisor in Below.
  if (r == nullptr || channelCount < 1) return false;
  // This dialog is told the channel count, so the answer stays within it: 40 channels are cut to
  // 16, giving 0 to 15.
  r->plenix.channel = gChoices.Below(std::min(channelCount, kMaxSweepChannels));
  return true;
}

bool AnswerPulse(WindowRecord* frame, std::int32_t index) {
  DataFileRecord* r = Target(frame, index);
  if (r == nullptr) return false;
  r->pulse.ySegmentMode = static_cast<std::uint8_t>(gChoices.Below(3));
  r->pulse.ySegmentNumber = 1 + gChoices.Below(8);
  r->pulse.xSegmentMode = static_cast<std::uint8_t>(gChoices.Below(3));
  r->pulse.xSegmentNumber = 1 + gChoices.Below(8);
  r->pulse.relevantValueMode = static_cast<std::uint8_t>(gChoices.Below(3));
  r->pulse.channel = gChoices.Below(2);
  return true;
}

bool AnswerRaw(WindowRecord* frame, std::int32_t index) {
  DataFileRecord* r = Target(frame, index);
  if (r == nullptr) return false;
  r->raw.byteOrder = static_cast<std::uint8_t>(gChoices.Below(2));
  r->raw.dataType = static_cast<std::uint8_t>(gChoices.Below(2));
  // Read in a statement of its own, because the operands of | have no fixed order of evaluation
  // and the two bytes could change places. Bytes 16 and 2 give 16 + 512 = 528.
  const std::int32_t low = gChoices.Byte();
  r->raw.dataOffset = low | gChoices.Byte() << 8;
  // The three numbers go in unfiltered, so the opener also meets zero, negative and NaN settings.
  r->raw.samplingInterval = gChoices.Double();
  r->raw.gain = gChoices.Double();
  r->raw.adScale = gChoices.Double();
  return true;
}

void InstallDialogAnswers() {
  DocumentUiHooks hooks{};
  hooks.runAbfFileDialog = AnswerAbf;
  hooks.runKorvelChannelDialog = AnswerKorvel;
  hooks.runPlenixChannelDialog = AnswerPlenix;
  hooks.runPulseFileDialog = AnswerPulse;
  hooks.runRawContinuousDialog = AnswerRaw;
  SetDocumentUiHooks(hooks);
}

// Analysis > Sweep on the current sweep, without its windows: every
// relevant segment is searched, each step found is stored. A proposal the
// user would have to judge ends the run, as it opens the Detection dialog.
void DetectInCurrentSweep(DocumentState* document, WindowRecord* frame) {
  constexpr int kMostEvents = 500;  // enough to walk a sweep; bounds a run's time
  const std::int32_t file = document->fileTable.currentFile;
  const std::int32_t index = document->leakTemplate.currentSweep;
  DataFileRecord* record = GetDataFileRecord(frame, file);
  if (record == nullptr || index < 0 || index >= record->sweeps.count) return;
  const SweepRecord* sweep = &record->sweeps.records[index];
  // Index of the last stored event, -1 before the first. It is carried from segment to segment, so
  // the time check below holds across the whole sweep.
  std::int32_t last = -1;
  int stored = 0;
  // Boundaries k and k + 1 enclose a segment, and the step of 2 passes over the one between. With
  // four boundaries and a start at 0, k takes the values 0 and 2.
  for (std::int32_t k = FindRelevantSegment(sweep, 0.0); k >= 0 && k + 1 < sweep->boundaryCount; k += 2) {
    SampleRange range{};
    if (!LocateRelevantSegment(frame, k, &range)) return;
    for (;;) {
      const int result = FitEventStep(frame, &range, last);
      // Nothing more to find in this segment, so the next one is tried; a result other than a
      // proposal ends the whole run.
      if (result == kStepNone || result == kStepTooFewPoints) break;
      if (result != kStepProposed) return;
      const std::int32_t before = last;
      if (before >= 0) {
        const EventRecord* previous = &sweep->events.records[before];
        // Each proposal must be later than the event before it, or the loop could store the same
        // step again and again. Written as a negated comparison, it also stops on a NaN time.
        if (!(document->dataWindow.proposal.proposalTime > previous->time)) break;
      }
      last = StoreProposedEvent(frame, file, index);
      // A negative index means nothing was stored. The count covers all segments together, so the
      // 500th event ends the run.
      if (last < 0 || ++stored >= kMostEvents) return;
    }
  }
}

}  // namespace

bool OpenLoadDetect(std::uint8_t type, const std::string& path, std::span<const std::uint8_t> choices) {
  gChoices = Choices{choices};
  InstallDialogAnswers();
  FuzzDocument doc(FuzzDocument::FrontEnds::Real);
  AllocateSweepBuffers(doc.frame);
  const char* noTable = nullptr;
  if (OpenDataFileOfType(doc.frame, path.c_str(), 0, type, &noTable, nullptr) != 0) return false;
  // The file just opened is the last in the table.
  const std::int32_t file = doc.document->fileTable.count - 1;
  const SweepTable& table = doc.document->fileTable.records[file].sweeps;
  // Starting from -1 includes record 0 in the search; a result at or past the count means there is
  // no such sweep, and loading is skipped.
  const std::int32_t first = FindNextSweepOfKind(&table, -1, SweepKindSweep);
  if (first < table.count) {
    LoadSweep(doc.document, file, first);
    if (doc.document->dataSettings.loadedPoints > 0) DetectInCurrentSweep(doc.document, doc.frame);
    // Whatever the recording holds, the loaded points and the events found
    // in them are finite numbers: an event table could not hold anything else.
    const DataSettings& data = doc.document->dataSettings;
    for (std::int32_t i = 0; i < data.loadedPoints; ++i) {
      // The abort makes the fuzzer report this input as a crash.
      if (!std::isfinite(data.filteredBuffer[i])) std::abort();
    }
    const EventList& events = table.records[first].events;
    for (std::int32_t e = 0; e < events.count; ++e) {
      const EventRecord& event = events.records[e];
      if (!std::isfinite(event.time) || !std::isfinite(event.amplitudeBefore) ||
          !std::isfinite(event.amplitudeAfter)) {
        std::abort();
      }
    }
  }
  // Closes the files while the document still exists; its destructor runs on return.
  CloseDataFiles(doc.frame, 0, doc.document->fileTable.count);
  return true;
}

}  // namespace fuzz
