/*
 * Turns the dwells of a segmental k-means analysis into event records by walking two texts and the
 * open files' segments in step. A segment header in the dwell text moves a cursor to the matching
 * boundary pair, which gives the absolute start and end times, and takes the next class block from
 * the table text. Dwell durations then add up to the time within the segment, and each dwell after
 * a segment's first appends an event to the sweep record under the cursor. Because both text
 * cursors and the segment cursor only move forward, segments must come in ascending order.
 */
#include "analysis/skm_import.h"

#include <algorithm>
#include <cstring>

#include "analysis/document.h"
#include "analysis/loaded_events.h"
#include "analysis/messages.h"
#include "analysis/whole_text_file.h"
#include "common/formats/event_table_tokens.h"
#include "framework/base/decimal.h"
#include "framework/base/text.h"

namespace {

bool TokenIs(const char* token, const char* keyword) { return std::strcmp(token, keyword) == 0; }

bool NextToken(const char** cursor, const char* end, char* token) {
  bool tooLong = false;
  return ReadEventTableToken(cursor, end, token, &tooLong);
}

// Doubles the capacity from at least 32 until number fits, so class number 70 gives 128 entries.
// The old array is freed only after its copy is made, so a failed allocation leaves the table
// usable and still owned by the caller.
bool GrowClassTable(SkmClassTable* table, std::int32_t number) {
  std::int32_t capacity = std::max(table->capacity, kSkmFirstClassCapacity);
  while (capacity < number) capacity *= 2;
  if (capacity == table->capacity) return true;
  auto* grown = static_cast<double*>(AllocLocalMemory(static_cast<std::size_t>(capacity) * sizeof(double)));
  if (grown == nullptr) return false;
  if (table->amplitudes != nullptr) {
    std::memcpy(grown, table->amplitudes, static_cast<std::size_t>(table->capacity) * sizeof(double));
    FreeLocalMemory(table->amplitudes);
  }
  table->amplitudes = grown;
  table->capacity = capacity;
  return true;
}

// The result of the import's steps: go on, finished, or failed (message shown).
enum class Step { Go, Done, Failed };

}  // namespace

TextBlock OpenSkmTableFile(WindowRecord* window, char* path, char* tableName, std::int32_t tableNameSize,
                           char* dwellName, std::int32_t dwellNameSize, const char** tableEnd) {
  CopyFileNamePart(path, dwellName, dwellNameSize);
  const char* dot = std::strchr(dwellName, '.');
  if (dot == nullptr || !(TokenIs(dot, ".dwt") || TokenIs(dot, ".DWT"))) {
    ShowDwtExtensionRequired(window);
    return nullptr;
  }
  std::size_t stem = static_cast<std::size_t>(dot - dwellName);
  // The 5 bytes are ".tbl" and its terminator: a stem of 3 characters needs a buffer of 8.
  if (stem + 5 > static_cast<std::size_t>(tableNameSize)) {
    ShowDwtExtensionRequired(window);
    return nullptr;
  }
  std::memcpy(tableName, dwellName, stem);
  std::memcpy(tableName + stem, ".tbl", 5);
  // path is rewritten in place, so a caller that still needs the dwell path must pass a copy.
  SetFileNamePart(path, tableName);

  FileHandle file = kNoFileHandle;
  int error = OpenExistingFile(path, &file, 1);
  if (error != 0) {
    ShowCannotOpenFile(window, tableName, error);
    return nullptr;
  }
  std::int64_t length = 0;
  TextBlock text = ReadWholeTextFile(window, tableName, file, TextHeap::Local, &length);
  if (text != nullptr) *tableEnd = text.get() + length;
  return text;
}

bool ReadSkmClassTable(WindowRecord*, const char** cursor, SkmClassTable* table, const char* end) {
  // The table is reused from segment to segment; clearing it keeps amplitudes of the previous
  // block from showing through where this block skips a class number.
  if (table->amplitudes != nullptr) {
    std::memset(table->amplitudes, 0, static_cast<std::size_t>(table->capacity) * sizeof(double));
  }
  table->size = 0;
  table->count = 0;
  char token[kEventTableTokenSize];
  for (;;) {
    if (!NextToken(cursor, end, token)) return false;
    if (TokenIs(token, "class")) break;
  }
  if (!SkipToNextLine(cursor, end)) return false;
  for (;;) {
    if (!NextToken(cursor, end, token)) return false;
    // The cursor is left just after this word, and the next call scans on from there to the next
    // "class" header.
    if (TokenIs(token, "Transition")) break;
    std::int32_t number = 0;
    // Classes are numbered from 1; any other number would index outside the table.
    if (ParseInteger(&number, token) != 0 || number < 1 || number > kSkmMaxClassNumber) return false;
    if (number > table->capacity && !GrowClassTable(table, number)) return false;
    double amplitude = 0;
    if (ReadEventTableDouble(cursor, end, &amplitude) != 0) return false;
    table->amplitudes[number - 1] = amplitude;
    // size follows the highest number, not the lines read: classes 1, 2 and 5 give size 5 and
    // count 3.
    table->size = std::max(table->size, number);
    ++table->count;
    // A last block may end with the text instead of a "Transition" line; the classes read so far
    // then count.
    if (!SkipToNextLine(cursor, end)) break;
  }
  return table->count > 0;
}

bool LocateSkmSegment(std::span<const DataFileRecord> files, SkmSegmentCursor* cursor, std::int32_t advance,
                      double* start, double* end) {
  if (advance < 1) return false;
  std::int64_t n = advance;
  while (cursor->file < static_cast<std::int32_t>(files.size())) {
    const SweepTable& table = files[static_cast<std::size_t>(cursor->file)].sweeps;
    while (cursor->record < table.count) {
      const SweepRecord& record = table.records[cursor->record];
      // Records of another kind or without boundaries are passed over and use up none of the
      // advance.
      if (record.kind == SweepKindSweep && record.boundaries != nullptr) {
        std::int64_t pairs = record.boundaryCount / 2;
        if (pairs >= cursor->pair + n) {
          // For example, with records of 2 and 3 pairs, the cursor at pair 1 and an advance of 3,
          // the first record uses up 1, and k becomes 2 in the second, which reads boundaries 2
          // and 3.
          std::int64_t k = cursor->pair + n;  // 1-based pair number
          *start = record.boundaries[2 * k - 2] + record.startTime;
          *end = record.boundaries[2 * k - 1] + record.startTime;
          // file and record stay on the sweep found, and the import uses them to pick the event
          // list.
          cursor->pair = static_cast<std::int32_t>(k);
          return true;
        }
        n -= pairs - cursor->pair;
      }
      cursor->pair = 0;
      ++cursor->record;
    }
    ++cursor->file;
    cursor->record = 0;
  }
  return false;
}

bool ImportSkmEventList(WindowRecord* window, std::span<const DataFileRecord> files, std::span<LoadedFile> read,
                        const char* path, const char* text, const char* end) {
  char tablePath[kPathBufferSize] = {};
  CopyPathString(tablePath, path);
  char tableName[kPathBufferSize] = {};
  char dwellName[kPathBufferSize] = {};
  const char* tableEnd = nullptr;
  const TextBlock tableText =
      OpenSkmTableFile(window, tablePath, tableName, kPathBufferSize, dwellName, kPathBufferSize, &tableEnd);
  if (tableText == nullptr) return false;
  SkmClassTable classes{};
  if (!GrowClassTable(&classes, kSkmFirstClassCapacity)) {
    ShowFileMemoryError(window);
    return false;
  }

  const char* cursor = text;
  const char* tableCursor = tableText.get();
  SkmSegmentCursor segment{0, 0, 0};
  // Starting from 0 makes the first header's number its own advance: number 3 skips two segments.
  std::int32_t lastNumber = 0;
  bool inSegment = false;
  double segmentStart = -1, segmentEnd = -1;
  double elapsed = 0;  // ms
  EventRecord* current = nullptr;
  double amplitude = 0;  // pA, of the current class
  char token[kEventTableTokenSize];

  auto corrupted = [&](const char* name) {
    ShowImportFileCorrupted(window, name);
    return Step::Failed;
  };

  // A segment header: locate the segment, read its class block. Leaves the
  // first dwell's class token in token.
  auto startSegment = [&]() -> Step {
    std::int32_t number = 0;
    if (ReadEventTableInteger(&cursor, end, &number) != 0) return corrupted(dwellName);
    while (number == lastNumber) {
      // A repeated header: its block is skipped whole, up to a header with
      // another number, and takes no class block of the table file.
      for (;;) {
        // Text that ends inside a repeated block ends the import as a success, keeping the events
        // made so far.
        if (!NextToken(&cursor, end, token)) return Step::Done;
        if (TokenIs(token, "Segment:")) break;
      }
      if (ReadEventTableInteger(&cursor, end, &number) != 0) return corrupted(dwellName);
    }
    // Segments count forward through the open files; a number going back
    // names no segment after the current one.
    if (number < lastNumber) return corrupted(dwellName);
    if (!LocateSkmSegment(files, &segment, number - lastNumber, &segmentStart, &segmentEnd)) {
      ShowImportMismatch(window);
      return Step::Failed;
    }
    // Each accepted header takes one class block, so blocks are matched to headers by order, not
    // by number.
    if (!ReadSkmClassTable(window, &tableCursor, &classes, tableEnd)) return corrupted(tableName);
    lastNumber = number;
    inSegment = true;
    elapsed = 0;
    // With no current event, the segment's first dwell only sets the amplitude and elapsed time;
    // no transition precedes it.
    current = nullptr;
    if (!SkipToNextLine(&cursor, end)) return corrupted(dwellName);
    if (!NextToken(&cursor, end, token)) return corrupted(dwellName);
    return Step::Go;
  };

  // Each pass handles one dwell. After a header, token already holds the first dwell's class, so
  // both branches meet at the class parsing below.
  Step step = Step::Go;
  while (step == Step::Go) {
    if (!NextToken(&cursor, end, token)) break;
    if (TokenIs(token, "Segment:")) {
      step = startSegment();
      if (step != Step::Go) break;
    } else {
      // A dwell line outside any segment has nowhere to go.
      if (!inSegment) {
        step = corrupted(dwellName);
        break;
      }
      // elapsed is in ms and still excludes this dwell: after dwells of 1.5 and 2.5 ms, the third
      // starts 0.004 s into the segment.
      double t = segmentStart + elapsed * 0.001;
      // Written as a negation so that a NaN time is refused too.
      if (!(t <= segmentEnd)) {
        ShowImportMismatch(window);
        step = Step::Failed;
        break;
      }
      EventList& events = read[static_cast<std::size_t>(segment.file)].sweeps[segment.record].events;
      std::int32_t index = AppendEvent(window, &events, t);
      if (index < 0) {
        step = Step::Failed;
        break;
      }
      current = &events.records[index];
      // amplitude still belongs to the dwell before this one; it is replaced only once this
      // dwell's class has been read.
      current->amplitudeBefore = amplitude * 1e-12;
      current->sampleIndex = 0;
      current->type = EventTypeEvent;
      current->value = 0;
    }
    std::int32_t classIndex = 0;
    if (ParseInteger(&classIndex, token) != 0) {
      step = corrupted(dwellName);
      break;
    }
    // Dwell classes count from 0 but table numbers from 1, so dwell class 0 takes the amplitude of
    // table class 1, and size itself is already out of range.
    if (classIndex < 0 || classIndex >= classes.size) {
      ShowTblDwtMismatch(window);
      step = Step::Failed;
      break;
    }
    double duration = 0;
    if (ReadEventTableDouble(&cursor, end, &duration) != 0 || duration < 0) {
      step = corrupted(dwellName);
      break;
    }
    elapsed += duration;
    amplitude = classes.amplitudes[classIndex];
    if (current != nullptr) {
      current->amplitudeAfter = amplitude * 1e-12;
      current->level = classIndex;
    }
  }
  // Failures inside the loop break out rather than return, so that the class table is freed here.
  // Events appended before a failure remain in read.
  FreeLocalMemory(classes.amplitudes);
  return step != Step::Failed;
}
