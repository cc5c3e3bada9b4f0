// A test back-end that draws nothing and keeps a record of every operation
// called through it, so window tests can check what a drawing routine asked
// for (which operation, with which numbers, colours and texts) on any device.
#pragma once

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/output_backend.h"

// The 17 operations in table order.
enum class OutputOperation {
  GetDeviceFactor,
  DrawSegment,
  MoveTo,
  LineTo,
  StrokePath,
  SetClip,
  ClearClip,
  SetColor,
  DrawText,
  DrawFilledBars,
  DrawFramedBars,
  DrawOutlineBars,
  FrameRect,
  DrawSweepFitCurve,
  DrawSelectionFitCurve,
  PaintSelectedRow,
  PaintPlainRow,
};

struct OutputCall {
  OutputOperation operation;
  // The call's coordinates and integers in argument order (a row box as its
  // four integers; the curves' first and end term last).
  std::vector<double> numbers;
  RgbColor colors[2];
  std::string text;  // the text of drawText, the operator of setColor and the rows
  const void* data;  // the bins of the bar operations, the histogram of the curves
  // The device's bar geometry when the call was made.
  std::int32_t binCount;
  double countScale;
  double binWidth;
};

// While a recorder lives, its table's operations append to it. One recorder
// at a time.
class OutputRecorder {
 public:
  OutputRecorder();
  ~OutputRecorder();
  OutputRecorder(const OutputRecorder&) = delete;
  OutputRecorder& operator=(const OutputRecorder&) = delete;

  const OutputBackEnd* table() const { return &table_; }
  std::vector<OutputOperation> Operations() const;

  std::vector<OutputCall> calls;
  // What getDeviceFactor reports: 1.0 a pixel device, 0.0 a file.
  double deviceFactor = 1.0;
  // From this call on (1 = the first; 0 = never) every call stores
  // failStatus in the device's status word, as a file back-end does after a
  // failed write.
  int failFromCall = 0;
  std::int32_t failStatus = EIO;

 private:
  OutputBackEnd table_;
};
