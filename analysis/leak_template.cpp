/*
 * Keeps the document's leak template, an array of sums with counts whose quotient is the
 * template's value at each index, together with a backup array. Both arrays are global memory
 * blocks owned by the document's LeakTemplate, and each pointer is kept in step with its entry
 * count. A template file is read in two passes, one to count the numbers and one to parse them,
 * and the current sweep is then loaded again so that the new template takes effect on it.
 */
#include "analysis/leak_template.h"

#include <cstring>

#include "analysis/document.h"
#include "analysis/messages.h"
#include "analysis/ui_hooks.h"
#include "framework/base/decimal.h"

namespace {

// Tokens of the template file are whitespace-separated numbers; a token
// longer than the reader's 39 characters is not split into several numbers
// but counts as a corrupt entry.
constexpr int kMaxTokenLength = 39;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Reloads the current sweep so that the template's new state applies to it,
// and shows the result.
void ReloadCurrentSweep(WindowRecord* frame) {
  // Without a current file or sweep there is nothing to read, but the histogram is still rebuilt,
  // so the display does not keep the state from before the change.
  DocumentState* document = DocumentOf(frame);
  if (CurrentFileRecord(document) != nullptr && document->leakTemplate.currentSweep >= 0) {
    ReadSweepSamples(document, document->fileTable.currentFile, document->leakTemplate.currentSweep);
  }
  BuildSweepHistogram(frame);
}

}  // namespace

// An index outside the template, or an entry without data, gives 0, so a caller may ask past the
// end without a check of its own. A sum of 6 with a count of 4 gives 1.5.
double GetLeakTemplateValue(const LeakTemplate* leak, std::int64_t index) {
  if (leak->entries == nullptr || index < 0 || index >= leak->templateEntries) return 0.0;
  const LeakTemplateEntry& entry = leak->entries[index];
  return entry.count != 0 ? entry.sum / entry.count : 0.0;
}

void ResetLeakTemplate(LeakTemplate* leak) {
  leak->currentSweep = -1;
  leak->sweepTableCapacity = 3000;
  leak->dataToTemplate = 1.0;
  leak->templateToData = 1.0;
  leak->fitTolerance = 0.0001;
  leak->fitMaxIterations = 20;
  leak->fitAmplitude = 0;
  leak->fitRate = 0;
  leak->fitOffset = 0;
  // The pointers are cleared, not freed, so this suits a record that owns no blocks; for one in
  // use, FreeLeakTemplates has to come first or its memory is lost.
  leak->entries = nullptr;
  leak->templateInterval = 0.0005;
  leak->backupInterval = 0;
  leak->templateMean = 0;
  leak->backup = nullptr;
  leak->templateEntries = 0;
  leak->backupEntries = 0;
  leak->correctionEnabled = 0;
  leak->applyToMode = kApplyToModeSeries;
  leak->applyToSweepCount = 10;
}

bool ResizeLeakTemplate(WindowRecord* frame, std::int32_t n) {
  LeakTemplate& leak = DocumentOf(frame)->leakTemplate;
  // The template only grows here: a request for 100 entries leaves one of 150 as it is.
  if (leak.entries != nullptr && leak.templateEntries >= n) return true;
  LeakTemplateEntry* entries = nullptr;
  if (n > 0) entries = static_cast<LeakTemplateEntry*>(
      AllocGlobalMemory(static_cast<std::size_t>(n) * sizeof(LeakTemplateEntry)));
  // The old block is released only after the new one exists, so a failed allocation leaves the
  // template as it was.
  if (entries == nullptr) {
    ShowOutOfMemoryFor(frame, "leak template");
    return false;
  }
  if (leak.entries != nullptr) {
    std::memcpy(entries, leak.entries, static_cast<std::size_t>(leak.templateEntries) * sizeof(LeakTemplateEntry));
    FreeGlobalMemory(leak.entries);
  } else {
    // A new template keeps the interval in force: Add sets its own, and
    // one rebuilt by Undo after Clear is the template that had it. An
    // interval of 0 would grey Add, never correct, and be refused by the
    // preferences file at the next start.
    leak.templateMean = 0;
  }
  leak.entries = entries;
  leak.templateEntries = n;
  return true;
}

bool ResetLeakTemplateBackup(WindowRecord* frame) {
  LeakTemplate& leak = DocumentOf(frame)->leakTemplate;
  // Prepares room for a backup and notes the interval that belongs to it; the entries themselves
  // are not copied here.
  leak.backupInterval = leak.templateInterval;
  // A larger backup is cleared over its full length and keeps its size, so 300 entries remain 300
  // for a template of 100. One of equal or smaller size is replaced by a new block.
  if (leak.templateEntries >= leak.backupEntries) {
    if (leak.backup != nullptr) FreeGlobalMemory(leak.backup);
    leak.backup = nullptr;
    if (leak.templateEntries > 0) leak.backup = static_cast<LeakTemplateEntry*>(
        AllocGlobalMemory(static_cast<std::size_t>(leak.templateEntries) * sizeof(LeakTemplateEntry)));
    if (leak.backup == nullptr) {
      // The old backup is already gone at this point, so its count must drop to 0 with it.
      leak.backupEntries = 0;
      ShowOutOfMemoryFor(frame, "leak template backup");
      return false;
    }
    leak.backupEntries = leak.templateEntries;
  } else if (leak.backup != nullptr) {
    std::memset(leak.backup, 0, static_cast<std::size_t>(leak.backupEntries) * sizeof(LeakTemplateEntry));
  }
  return true;
}

void FreeLeakTemplate(WindowRecord* frame) {
  LeakTemplate& leak = DocumentOf(frame)->leakTemplate;
  if (leak.entries != nullptr) FreeGlobalMemory(leak.entries);
  leak.entries = nullptr;
  // The count goes to 0 along with the pointer, because the two are read together. The backup is
  // left alone and can outlive the template.
  leak.templateEntries = 0;
}

void FreeLeakTemplates(WindowRecord* frame) {
  DocumentState* document = DocumentOf(frame);
  LeakTemplate& leak = document->leakTemplate;
  leak.currentSweep = -1;
  FreeLeakTemplate(frame);
  if (leak.backup != nullptr) FreeGlobalMemory(leak.backup);
  leak.backup = nullptr;
  leak.backupEntries = 0;
  document->datasetWindow.firstVisibleRow = 0;
}

void ReadLeakTemplateFile(WindowRecord* frame, TextBlock block, std::int32_t length) {
  DocumentState* document = DocumentOf(frame);
  LeakTemplate& leak = document->leakTemplate;
  const char* text = block.get();
  // A negative length counts as an empty text, which ends as an empty template.
  const char* end = text + (length > 0 ? length : 0);

  std::int64_t count = 0;
  for (const char* p = text; p < end;) {
    while (p < end && IsSpace(*p)) ++p;
    if (p == end) break;
    while (p < end && !IsSpace(*p)) ++p;
    // Counts tokens by the same rule as the parsing pass below, so an overlong token is one entry
    // in both and the array fits exactly.
    ++count;
  }
  if (count > INT32_MAX) count = INT32_MAX;

  // A block of the right size is used again; one of another size is freed first, so that the
  // allocation below runs. A file without numbers therefore leaves no template.
  if (leak.entries != nullptr && leak.templateEntries != count) FreeLeakTemplate(frame);
  if (leak.entries == nullptr && count > 0) {
    leak.entries = static_cast<LeakTemplateEntry*>(
        AllocGlobalMemory(static_cast<std::size_t>(count) * sizeof(LeakTemplateEntry)));
    if (leak.entries == nullptr) {
      block.reset();
      ShowOutOfMemoryFor(frame, "leak template");
      ReloadCurrentSweep(frame);
      document->dataWindow.redrawPending = 1;
      UiRedrawPendingWindows(document);
      return;
    }
  }
  if (leak.entries != nullptr) {
    std::memset(leak.entries, 0, static_cast<std::size_t>(count) * sizeof(LeakTemplateEntry));
  }
  leak.templateEntries = static_cast<std::int32_t>(count);

  std::int32_t index = 0;
  char token[kMaxTokenLength + 1];
  for (const char* p = text; p < end && index < count;) {
    while (p < end && IsSpace(*p)) ++p;
    if (p == end) break;
    const char* start = p;
    while (p < end && !IsSpace(*p)) ++p;
    double value = 0;
    // The length is checked before the copy, which leaves room for the NUL: 39 characters fill the
    // 40 bytes exactly.
    bool good = p - start <= kMaxTokenLength;
    if (good) {
      std::memcpy(token, start, static_cast<std::size_t>(p - start));
      token[p - start] = '\0';
      good = ParseDouble(&value, token) == 0;
    }
    if (!good) {
      // One bad entry discards the whole template, including the numbers already read. The loop
      // must end here, since the array it writes to no longer exists.
      FreeLeakTemplate(frame);
      ShowLeakTemplateCorrupted(frame);
      break;
    }
    leak.entries[index].sum = value;
    // With a count of 1 the stored number is itself the mean that GetLeakTemplateValue returns.
    leak.entries[index].count = 1;
    ++index;
  }
  // The text is released before the sweep is read again, and the pointers into it are not used
  // after this.
  block.reset();

  // Runs after a corrupt file too, so the sweep on display then matches the now empty template.
  ReloadCurrentSweep(frame);
  UiUpdateCorrectionButtons(frame);
  document->dataWindow.redrawPending = 1;
  UiRedrawPendingWindows(document);
}
