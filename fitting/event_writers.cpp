// The event and level writers: the version-5 event table with its data-file
// blocks, the QUB dwell-time text, and the event rows of the text export.
#include "fitting/event_writers.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/formats/event_file_type.h"
#include "fitting/descriptors.h"
#include "fitting/document.h"
#include "fitting/messages.h"
#include "fitting/table_blocks.h"
#include "fitting/text_rows.h"

namespace {

// The line of the segment lines, grown as values are added; it may fail to
// grow, which ends the file with its own message.
class SegmentLine {
 public:
  // The class frees its block in the destructor, so the early returns of WriteSegmentLines need no
  // clean-up of their own.
  ~SegmentLine() { FreeTableMemory(text_, TableHeap::Local); }

  // Adds the piece and a tab behind it. When memory runs out it returns false with the old block
  // and its contents untouched, because the new block is filled before the old one is freed.
  bool Append(const char* piece) {
    const std::size_t length = std::strlen(piece);
    // Room for the piece, its tab, the line end and the terminator.
    const std::size_t needed = used_ + length + 4;
    // needed is counted from the start of the block, so the growth covers at least what is lacking
    // and at least kStep. A first piece of 1 character needs 5 bytes and gets 256; a first piece
    // of 300 needs 304 and gets exactly 304.
    if (needed > size_) {
      std::size_t grown = size_ + (needed - size_ > kStep ? needed - size_ : kStep);
      char* text = static_cast<char*>(AllocTableMemory(grown, TableHeap::Local));
      if (text == nullptr) return false;
      // text_ is null until the first growth, and memcpy must not be given a null source even for
      // zero bytes.
      if (used_ > 0) std::memcpy(text, text_, used_);
      FreeTableMemory(text_, TableHeap::Local);
      text_ = text;
      size_ = grown;
    }
    std::memcpy(text_ + used_, piece, length);
    used_ += length;
    // The terminator is not counted in used_, so the next piece overwrites it and the line stays
    // one unbroken string.
    text_[used_++] = '\t';
    text_[used_] = '\0';
    return true;
  }
  // Keeps the block for the next sweep; the old characters remain in it until they are
  // overwritten.
  void Clear() { used_ = 0; }
  // The length comes from used_, not from the terminator, since Clear leaves the old text in
  // place. The tab after the last value is part of the result.
  std::string Text() const { return std::string(text_ == nullptr ? "" : text_, used_); }

 private:
  static constexpr std::size_t kStep = 256;
  char* text_ = nullptr;
  std::size_t size_ = 0;
  std::size_t used_ = 0;
};

// One line; a failed write is reported here, once.
int WriteLine(WindowRecord* frame, FileHandle* file, const std::string& line) {
  int error = WriteFitTextRow(file, line);
  // Callers pass the error up without a message of their own; a second one would repeat this.
  if (error != 0) ShowFitWriteError(frame, error);
  return error;
}

std::string Integer(std::int64_t value) {
  std::string text;
  AppendFitInteger(&text, value);
  return text;
}

std::string Fixed(double value, int decimals) {
  std::string text;
  AppendFitFixed(&text, value, decimals);
  return text;
}

// Writes sweeps begin up to but not including end, which are 0-based table indices. The written
// numbers restart at 1 in each data file: begin 3 and end 5 give rows 1 and 2.
int WriteSweepLines(WindowRecord* frame, FileHandle* file, std::int32_t begin, std::int32_t end) {
  const FitSweepTable& sweeps = FitDocumentOf(frame)->sweeps;
  for (std::int32_t s = begin; s < end; ++s) {
    const FitSweepRecord& sweep = *sweeps.pointers[s];
    std::string line;
    AppendFitInteger(&line, s - begin + 1);
    AppendFitFixed(&line, sweep.duration, 6);
    AppendFitFixed(&line, sweep.relevantStart, 6);
    AppendFitFixed(&line, sweep.relevantEnd, 6);
    AppendFitExponent(&line, sweep.relevantValue, 7);
    AppendFitExponent(&line, sweep.tagValue, 7);
    if (int error = WriteLine(frame, file, line)) return error;
  }
  return 0;
}

int WriteSegmentLines(WindowRecord* frame, FileHandle* file, std::int32_t begin, std::int32_t end) {
  const FitSweepTable& sweeps = FitDocumentOf(frame)->sweeps;
  // One line object serves all sweeps of the block, so its memory grows to the longest row and is
  // then reused.
  SegmentLine line;
  for (std::int32_t s = begin; s < end; ++s) {
    const FitSweepRecord& sweep = *sweeps.pointers[s];
    line.Clear();
    bool ok = line.Append(Integer(s - begin + 1).c_str()) && line.Append(Integer(sweep.segmentCount).c_str());
    // The loop ends at the first value that finds no memory; a sweep without a segment block gets
    // its number and count alone.
    for (std::int32_t i = 0; ok && sweep.segments != nullptr && i < sweep.segmentCount; ++i) {
      ok = line.Append(Fixed(sweep.segments[i].start, 6).c_str()) &&
           line.Append(Fixed(sweep.segments[i].end, 6).c_str());
    }
    if (!ok) {
      ShowFitTableNoMemory(frame, "temperary string");
      // Any nonzero result makes SaveThrough abandon the new file, so a row that could not be
      // built is not left out silently.
      return ENOMEM;
    }
    if (int error = WriteLine(frame, file, line.Text())) return error;
  }
  return 0;
}

// One event-table line of an event or a level (its start standing for the time).
void MakeEventLine(std::string* line, std::int32_t sweep, double time, double pre, double post, std::int32_t level,
                   double tag) {
  // The caller reuses one string for all its rows, so the previous row has to go first. The sweep
  // number given here already counts from the start of the data file.
  line->clear();
  AppendFitInteger(line, sweep);
  AppendFitFixed(line, time, 8);
  AppendFitExponent(line, pre, 7);
  AppendFitExponent(line, post, 7);
  AppendFitInteger(line, level);
  AppendFitExponent(line, tag, 7);
}

// The event-table form; levels stand in for the events when asLevels is set.
int WriteEventTableForm(WindowRecord* frame, FileHandle* file, bool asLevels) {
  // Two cursors, s over the sweeps and e over the events or levels, move forward once through the
  // whole tables while the files are visited. This relies on sweeps standing in file order and
  // records in sweep order.
  FitDocumentState* d = FitDocumentOf(frame);
  if (int error = WriteLine(frame, file, "5")) return error;
  std::int32_t s = 0;
  std::int32_t e = 0;
  const std::int32_t records = asLevels ? d->levels.count : d->events.count;
  for (std::int32_t i = 0; i < d->files.count; ++i) {
    FitFileRecord* record = d->files.pointers[i];
    if (int error = WriteLine(frame, file, "File")) return error;
    // This line does not go through WriteLine, so its error has to be shown here.
    if (int error = record->writeDescriptor(frame, record, file)) {
      ShowFitWriteError(frame, error);
      return error;
    }
    // After the loop below, s is one past the file's last sweep as an index and equals that
    // sweep's 1-based number. With 3 sweeps in the first file and 2 in the second, the second file
    // has begin 3 and s 5.
    const std::int32_t begin = s;
    while (s < d->sweeps.count && d->sweeps.pointers[s]->file == i + 1) ++s;
    if (int error = WriteLine(frame, file, "Sweeps")) return error;
    if (int error = WriteSweepLines(frame, file, begin, s)) return error;
    if (int error = WriteLine(frame, file, "Segments")) return error;
    if (int error = WriteSegmentLines(frame, file, begin, s)) return error;
    if (int error = WriteLine(frame, file, "Events")) return error;
    // The events (levels) of this data file: those whose sweep is not beyond
    // its last, each made in the same text.
    std::string line;
    // e is not reset between files: the record that stopped the loop is the first one looked at
    // for the next file.
    for (; e < records; ++e) {
      if (asLevels) {
        const LevelRecord& l = *d->levels.pointers[e];
        // Record sweep numbers are 1-based over the whole table. After a first file of 3 sweeps, a
        // level of sweep 4 stops here and is written in the next block as sweep 4 - 3 = 1.
        if (l.sweep > s) break;
        MakeEventLine(&line, l.sweep - begin, l.startTime, l.preAmplitude, l.postAmplitude, l.level, l.tagValue);
      } else {
        const FitEventRecord& v = *d->events.pointers[e];
        if (v.sweep > s) break;
        MakeEventLine(&line, v.sweep - begin, v.time, v.preAmplitude, v.postAmplitude, v.level, v.tagValue);
      }
      if (int error = WriteLine(frame, file, line)) return error;
    }
  }
  return 0;
}

// Writes the file at path through a replacement, so that a write that
// fails, or that its data stops after its message, leaves the previous file
// as it was: a file cut short would be taken for the whole table.
int SaveThrough(WindowRecord* frame, const char* path, int (*write)(WindowRecord*, FileHandle*)) {
  FileReplacement job{};
  if (int error = BeginFileReplacement(path, &job)) {
    ShowFitSaveError(frame, path, error);
    return error;
  }
  // The writer works on a copy of the handle. A failed write sets the copy to kNoFileHandle, which
  // tells the step below that the file is already closed.
  FileHandle file = job.handle;
  if (const int status = write(frame, &file)) {
    // An export stopped by its data or by lack of memory still has the file open, while a failed
    // write has closed it; the flag separates the two. The message was shown by the writer, so
    // none follows here.
    AbandonFileReplacement(&job, file == kNoFileHandle);
    return status;
  }
  if (int error = CommitFileReplacement(&job)) {
    ShowFitSaveError(frame, path, error);
    return error;
  }
  return 0;
}

}  // namespace

int WriteFitEventTableFile(WindowRecord* frame, FileHandle* file) { return WriteEventTableForm(frame, file, false); }

int WriteLevelTableFile(WindowRecord* frame, FileHandle* file) {
  // Every type other than kEventFileQub takes the event-table form.
  if (FitDocumentOf(frame)->saveLevelsType == kEventFileQub) return WriteFitQubDwellFile(frame, file);
  return WriteEventTableForm(frame, file, true);
}

// first and last are both inclusive. For flags 0, 0, 4, 0 in one sweep, start 0 gives 0 to 1 and
// start 2 gives 3 to 3. A negative start counts as 0.
bool FindNextSelectedLevelRun(WindowRecord* frame, std::int32_t start, std::int32_t* first, std::int32_t* last) {
  const LevelTable& levels = FitDocumentOf(frame)->levels;
  std::int32_t i = start < 0 ? 0 : start;
  while (i < levels.count && levels.pointers[i]->levelFlags != 0) ++i;
  // first and last keep their old values when nothing is found.
  if (i >= levels.count) return false;
  *first = i;
  while (i + 1 < levels.count && levels.pointers[i + 1]->levelFlags == 0 &&
         levels.pointers[i + 1]->sweep == levels.pointers[*first]->sweep) {
    ++i;
  }
  *last = i;
  return true;
}

// Writes the header with the dwell count, then one row per level of first to last, both inclusive.
// The caller must pass a run as FindNextSelectedLevelRun returns it.
int WriteFitQubDwellSegment(WindowRecord* frame, FileHandle* file, std::int32_t run, std::int32_t first,
                            std::int32_t last) {
  FitDocumentState* d = FitDocumentOf(frame);
  std::string header = "Segment: " + Integer(run) + "\tDwells: " + Integer(static_cast<std::int64_t>(last) - first + 1);
  if (int error = WriteLine(frame, file, header)) return error;
  std::int64_t previous = 0;
  for (std::int32_t i = first; i <= last; ++i) {
    const LevelRecord& level = *d->levels.pointers[i];
    // Classes count from the base level, which is class 0.
    const std::int64_t dwellClass = std::llabs(static_cast<std::int64_t>(level.level) - d->levels.baseLevel);
    // The first dwell has no predecessor, so it is not compared. With base level 1, levels 1 and 3
    // give classes 0 and 2 and stop the export, while 1, 2, 3 pass.
    if (i > first && std::llabs(dwellClass - previous) > 1) {
      ShowFitQubLevelJump(frame);
      return kFitExportStopped;
    }
    previous = dwellClass;
    // Durations are held in seconds: 0.0025 is written as 2.5 ms with six decimals.
    std::string line = "\t" + Integer(dwellClass) + "\t" + Fixed(level.duration * 1000.0, 6);
    if (int error = WriteLine(frame, file, line)) return error;
  }
  return 0;
}

int WriteFitQubDwellFile(WindowRecord* frame, FileHandle* file) {
  std::int32_t start = 0;
  std::int32_t first = 0;
  std::int32_t last = 0;
  for (std::int32_t run = 1; FindNextSelectedLevelRun(frame, start, &first, &last); ++run) {
    if (int error = WriteFitQubDwellSegment(frame, file, run, first, last)) return error;
    // A run that ended at a change of sweep is followed directly by the next one, so the search
    // resumes right behind it and no level is taken twice.
    start = last + 1;
  }
  return 0;
}

// Unlike the table writers, this returns a write error without showing a message. The sweep
// numbers are those of the whole table, not counted per data file.
int WriteFitEventListText(WindowRecord* frame, FileHandle* file, std::int32_t first, std::int32_t last) {
  const FitEventTable& events = FitDocumentOf(frame)->events;
  std::string line;
  for (std::int32_t i = first; i <= last; ++i) {
    const FitEventRecord* e = GetFitEventRecord(&events, i);
    // An index outside the table ends the rows without an error, so last may lie beyond the final
    // event.
    if (e == nullptr) break;
    line.clear();
    AppendFitInteger(&line, e->sweep);
    AppendFitFixed(&line, e->time, 6);
    AppendFitExponent(&line, e->preAmplitude, 7);
    AppendFitExponent(&line, e->postAmplitude, 7);
    AppendFitInteger(&line, e->level);
    AppendFitExponent(&line, e->tagValue, 6);
    if (int error = WriteFitTextRow(file, line)) return error;
  }
  return 0;
}

int SaveFitEventTable(WindowRecord* frame, const char* path) { return SaveThrough(frame, path, WriteFitEventTableFile); }

int SaveFitLevels(WindowRecord* frame, const char* path) { return SaveThrough(frame, path, WriteLevelTableFile); }

void InitFitEventListWriterUnit() {
  static bool done = false;
  if (done) return;
  // Set before the calls, so that a unit that leads back here returns at once.
  done = true;
  InitFitFileTableUnit();
  InitFitEventTableUnit();
  InitFitLevelTableUnit();
  InitFitSweepTableUnit();
  InitFitMessagesUnit();
}
