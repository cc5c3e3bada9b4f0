/*
 * Fills a data file's record with the reading settings that the document's file table remembers
 * for its type. Each function that takes a file index looks the record up first and returns false,
 * with nothing copied, when there is none. The table is read and not written here, so the defaults
 * stay as they were for the next file. Loading events has no settings to copy and simply reports
 * success.
 */
#include "analysis_commands/filetype_dialogs.h"

#include "analysis/document.h"

// Until the dialogs can be shown, opening a file confirms the remembered
// settings, as OK without a change would.

bool RunPulseFileDialog(WindowRecord* frame, std::int32_t fileIndex) {
  DataFileRecord* record = GetDataFileRecord(frame, fileIndex);
  if (record == nullptr) return false;
  const FileTable& files = DocumentOf(frame)->fileTable;
  record->pulse.channel = files.pulseChannel;
  record->pulse.ySegmentMode = files.pulseYSegmentMode;
  record->pulse.ySegmentNumber = files.pulseYSegmentNumber;
  record->pulse.xSegmentMode = files.pulseXSegmentMode;
  record->pulse.xSegmentNumber = files.pulseXSegmentNumber;
  record->pulse.relevantValueMode = files.pulseRelevantValueMode;
  return true;
}

bool RunKorvelChannelDialog(WindowRecord* frame, std::int32_t fileIndex) {
  DataFileRecord* record = GetDataFileRecord(frame, fileIndex);
  if (record == nullptr) return false;
  record->korvel.channel = DocumentOf(frame)->fileTable.korvelChannel;
  return true;
}

bool RunPlenixChannelDialog(WindowRecord* frame, std::int32_t fileIndex, std::int32_t channelCount) {
  DataFileRecord* record = GetDataFileRecord(frame, fileIndex);
  if (record == nullptr) return false;
  std::int32_t channel = DocumentOf(frame)->fileTable.plenixChannel;
  // The remembered channel is checked against this file's own count: with channelCount 4, a
  // remembered 3 is kept and a remembered 5 becomes 0. A count of zero also gives 0.
  record->plenix.channel = channel >= 0 && channel < channelCount ? channel : 0;
  return true;
}

bool RunRawContinuousDialog(WindowRecord* frame, std::int32_t fileIndex) {
  DataFileRecord* record = GetDataFileRecord(frame, fileIndex);
  if (record == nullptr) return false;
  const FileTable& files = DocumentOf(frame)->fileTable;
  record->raw.gain = files.rawGain;
  record->raw.samplingInterval = files.rawSamplingInterval;
  record->raw.dataOffset = files.rawDataOffset;
  record->raw.adScale = files.rawAdScale;
  record->raw.byteOrder = files.rawByteOrder;
  record->raw.dataType = files.rawDataType;
  return true;
}

bool RunLoadEventsDialog(WindowRecord*) { return true; }
