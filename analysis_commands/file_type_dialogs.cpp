#include "analysis_commands/file_type_dialogs.h"

#include "analysis/document.h"

// Until the dialog can be shown, opening an ABF file confirms the last
// settings, as OK without a change would.
bool RunAbfFileDialog(WindowRecord* window, std::int32_t fileIndex) {
  DocumentState* document = DocumentOf(window);
  DataFileRecord* record = GetDataFileRecord(window, fileIndex);
  if (record == nullptr) return false;
  const FileTable& files = document->fileTable;
  record->pclamp.detectionEpoch = files.abfDetectionEpoch;
  record->pclamp.detectionMode = files.abfDetectionMode;
  record->pclamp.sweepValueMode = files.abfSweepValueMode;
  record->pclamp.sweepValueEpoch = files.abfSweepValueEpoch;
  record->pclamp.channel = files.abfChannel;
  record->pclamp.scaling = files.abfScaling;
  return true;
}
