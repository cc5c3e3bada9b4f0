// A test back-end for the fitting program's windows: it keeps a record of
// every operation called through it (which, with which numbers, colour and
// text) and, when asked, hands each call on to another table, so a test can
// count what a drawing routine drew on a real screen as well.
#pragma once

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "fitting/window_blocks.h"

// The fifteen operations in table order.
enum class FitOperation {
  Segment,
  MoveTo,
  LineTo,
  Stroke,
  Label,
  FillBars,
  FrameBars,
  OutlineBars,
  FrameBox,
  DurationCurve,
  AmplitudeCurve,
  Marker,
  SetColor,
  Clip,
  PixelSize,
};

struct FitCall {
  FitOperation operation;
  // Coordinates and integers in argument order (a label: x, y, alignment;
  // a marker: y, x, size; the curves' first and end component last).
  std::vector<double> numbers;
  RgbColor color;
  std::string text;  // the label's text, or the colour's operator
};

// While a recorder lives, its table's operations append to it. One recorder
// at a time.
class FitOutputRecorder {
 public:
  // forward: a table every call is handed on to (null: none).
  explicit FitOutputRecorder(const FitOutputBackEnd* forward = nullptr);
  ~FitOutputRecorder();
  FitOutputRecorder(const FitOutputRecorder&) = delete;
  FitOutputRecorder& operator=(const FitOutputRecorder&) = delete;

  const FitOutputBackEnd* table() const { return &table_; }
  // The texts of the label calls, in order.
  std::vector<std::string> Labels() const;
  std::size_t Count(FitOperation operation) const;

  std::vector<FitCall> calls;
  const FitOutputBackEnd* forward;
  // From this call on (1 = the first; 0 = never) every call stores
  // failStatus in the device's status word, as a file back-end does after a
  // failed write.
  int failFromCall = 0;
  std::int32_t failStatus = EIO;

 private:
  FitOutputBackEnd table_;
};
