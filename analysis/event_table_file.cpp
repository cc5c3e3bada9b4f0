/*
 * Writes the events of the open data files as a tab-separated table, or those of the current sweep
 * record for text export. SaveEventTable drives the first: for each data file it writes a
 * descriptor, then sweeps, segments and events, the events passing through WriteFileEvents,
 * WriteSweepEvents and WriteEventLine. WriteSweepEventsText calls WriteEventLine directly. Both
 * number sweeps from 1 and count a continuation record as part of the sweep before it. A nonzero
 * result ends the writing and is passed up to the caller.
 */
#include "analysis/event_table_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "analysis/document.h"
#include "analysis/file_choice.h"
#include "analysis/messages.h"
#include "common/formats/number_text.h"
#include "common/output/text_lines.h"
#include "framework/base/cursor_shape.h"

bool IsPathWritableInEventTable(const char* path) {
  for (std::size_t i = 0; i < kPathBufferSize && path[i] != '\0'; ++i) {
    if (path[i] == '\t' || path[i] == '\r' || path[i] == '\n') return false;
  }
  return true;
}

int WriteEventFileLine(WindowRecord* window, FileHandle* file, std::string_view text) {
  const int error = WriteTextLine(file, text);
  if (error != 0) ShowFileWriteError(window, error);
  return error;
}

// ---------------------------------------------------------------- events

int WriteEventLine(WindowRecord* window, FileHandle* handle, double sweepStart,
                   const EventRecord* event, std::int32_t sweepNumber) {
  // Success, not an error: the caller goes on with the next event.
  if (event->type == EventTypeJump) return 0;
  // One line's text, kept from line to line: a table of millions of events
  // is written without a heap block for each.
  thread_local std::string line;
  line.clear();
  AppendInteger(&line, sweepNumber);
  line += '\t';
  // Times are stored absolute but written from the sweep's start: an event at 2.5 s in a sweep
  // starting at 2 s becomes 0.50000000.
  AppendFixed(&line, event->time - sweepStart, 8);
  line += '\t';
  AppendExponent(&line, event->amplitudeBefore, 6);
  line += '\t';
  AppendExponent(&line, event->amplitudeAfter, 6);
  line += '\t';
  AppendInteger(&line, event->level);
  line += '\t';
  AppendExponent(&line, event->value, 6);
  return WriteEventFileLine(window, handle, line);
}

int WriteSweepEvents(WindowRecord* window, FileHandle* handle, DataFileRecord* record,
                     std::int32_t first, std::int32_t count, std::int32_t* sweepNumber) {
  // No sweep has been collected yet, so the number must not advance.
  if (count == 0) return 0;
  // Continuation records are timed from the sweep's first record too, not from their own start.
  double sweepStart = record->sweeps.records[first].startTime;
  for (std::int32_t r = first; r < first + count; ++r) {
    const EventList& events = record->sweeps.records[r].events;
    for (std::int32_t e = 0; e < events.count; ++e) {
      int error = WriteEventLine(window, handle, sweepStart, &events.records[e], *sweepNumber);
      if (error != 0) return error;
    }
  }
  // Advances even for a sweep without events, so the numbers match the sweeps' positions in the
  // file.
  ++*sweepNumber;
  return 0;
}

int WriteFileEvents(WindowRecord* window, std::int32_t file, FileHandle* handle) {
  DataFileRecord* record = GetDataFileRecord(window, file);
  if (record == nullptr) return -1;
  const SweepTable& table = record->sweeps;
  std::int32_t sweepNumber = 1;
  std::int32_t first = 0;
  std::int32_t count = 0;
  for (std::int32_t i = 0; i < table.count; ++i) {
    const SweepRecord& sweep = table.records[i];
    if (sweep.kind != SweepKindSweep) continue;
    if (sweep.continuation) {
      ++count;
      continue;
    }
    // A new sweep closes the one collected before it. For a header, a sweep, its continuation and
    // another sweep (records 0 to 3), the first call here has count 0, the second writes records 1
    // and 2 as sweep 1.
    int error = WriteSweepEvents(window, handle, record, first, count, &sweepNumber);
    if (error != 0) return error;
    first = i;
    count = 1;
  }
  // The last sweep has no successor to trigger its writing; in the same example this writes record
  // 3 as sweep 2.
  return WriteSweepEvents(window, handle, record, first, count, &sweepNumber);
}

int WriteSweepEventsText(WindowRecord* window, FileHandle* handle) {
  DocumentState* document = DocumentOf(window);
  DataFileRecord* record = CurrentFileRecord(document);
  if (record == nullptr) return -1;
  std::int32_t current = document->leakTemplate.currentSweep;
  if (current < 0 || current >= record->sweeps.count) return -1;
  // The sweep that holds the current record: its number and its first record.
  std::int32_t sweepNumber = 0;
  std::int32_t sweepFirst = current;
  for (std::int32_t i = 0; i <= current; ++i) {
    const SweepRecord& sweep = record->sweeps.records[i];
    if (sweep.kind == SweepKindSweep && !sweep.continuation) {
      ++sweepNumber;
      sweepFirst = i;
    }
  }
  const EventList& events = record->sweeps.records[current].events;
  std::int32_t begin = 0;
  std::int32_t end = events.count;
  if (document->limitExportToWindow) {
    // A negative first row means that no event is shown, so there is nothing to write.
    if (document->eventsWindow.firstVisibleRow < 0) return 0;
    begin = document->eventsWindow.firstVisibleRow;
    // Summed in 64 bits to avoid overflow, then cut to the list: first row 5 with 20 visible rows
    // and 12 events writes events 5 to 11.
    std::int64_t last = static_cast<std::int64_t>(begin) + document->eventsWindow.visibleRowCount;
    end = static_cast<std::int32_t>(std::min<std::int64_t>(last, events.count));
  }
  double sweepStart = record->sweeps.records[sweepFirst].startTime;
  for (std::int32_t e = begin; e < end; ++e) {
    int error = WriteEventLine(window, handle, sweepStart, &events.records[e], sweepNumber);
    if (error != 0) return error;
  }
  return 0;
}

// ---------------------------------------------------------------- the table

int SaveEventTable(WindowRecord* window, bool saveAs) {
  DocumentState* document = DocumentOf(window);
  FileTable& files = document->fileTable;
  if (files.records == nullptr || files.count == 0) return 0;

  // Each path is checked before the dialog opens or a file is begun, since a tab or line break in
  // one would split its line in the table.
  for (std::int32_t i = 0; i < files.count; ++i) {
    if (!IsPathWritableInEventTable(files.records[i].path)) {
      ShowPathNotWritable(window, files.records[i].path);
      return EINVAL;
    }
  }

  char path[kPathBufferSize] = {};
  if (!saveAs && !files.eventsUntitled) {
    CopyPathString(path, files.eventFileName);
  } else {
    CopyPathString(path, files.eventFileName);
    // The current name is already in path when the dialog opens.
    if (!ChooseFile(window, path, "Save event list as:", "Untitled.evt", FileDialogSave)) return -1;
  }

  // The new table goes to a temporary file that replaces the old one only
  // when all of it was written.
  FileReplacement job{};
  int error = BeginFileReplacement(path, &job);
  if (error != 0) {
    ShowFileSaveError(window, path, error);
    return error;
  }
  // The chosen name is taken over only after the replacement has begun, so a name that cannot be
  // opened leaves the old one in place.
  if (saveAs || files.eventsUntitled) {
    CopyPathString(files.eventFileName, path);
    files.eventsUntitled = 0;
  }

  // A copy, because a failed line write clears the handle it is given; job keeps its own.
  FileHandle file = job.handle;
  std::string version = "5";
  error = WriteEventFileLine(window, &file, version);
  ShowWaitCursor();
  // The error test comes first, so a failed version line skips every data file.
  for (std::int32_t i = 0; error == 0 && i < files.count; ++i) {
    if ((error = WriteEventFileLine(window, &file, "File")) != 0) break;
    if ((error = WriteDataFileDescriptor(window, i, &file)) != 0) break;
    if ((error = WriteEventFileLine(window, &file, "Sweeps")) != 0) break;
    if ((error = ForEachSweep(window, i, WriteSweepsLine, &file)) != 0) break;
    if ((error = WriteEventFileLine(window, &file, "Segments")) != 0) break;
    if ((error = ForEachSweep(window, i, WriteSegmentsLine, &file)) != 0) break;
    // The order of the sections is fixed by the reader, which takes sweeps, segments and events in
    // turn and ends the events at the next "File" line.
    if ((error = WriteEventFileLine(window, &file, "Events")) != 0) break;
    error = WriteFileEvents(window, i, &file);
  }
  ShowArrowCursor();
  if (error != 0) {
    // A cleared handle tells the cleanup that the failed write has closed the file already.
    AbandonFileReplacement(&job, file == kNoFileHandle);
    return error;
  }
  // Until this succeeds, a previous table of the same name is still the one on disk.
  error = CommitFileReplacement(&job);
  if (error != 0) {
    ShowFileSaveError(window, path, error);
    return error;
  }
  return 0;
}

void InitEventTableFileModule() {
  static bool done = false;
  if (done) return;
  done = true;
  InitSweepTableModule();
  InitDataFileTableModule();
  InitMessageModule();
}
