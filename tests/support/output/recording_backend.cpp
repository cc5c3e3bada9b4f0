// The recording back-end of the tests.
#include "tests/support/output/recording_backend.h"

#include <cstring>
#include <initializer_list>

namespace {

// The back-end functions are given only a device, so they find the recorder through this pointer.
// It must be set whenever one of them is called, as Record uses it unchecked.
OutputRecorder* gRecorder = nullptr;

// Appends one call with the device's bar geometry copied as it is now. The reference points into
// the recorder's vector and holds only until the next call is recorded, so callers fill in
// colours, text and data at once.
OutputCall& Record(OutputDevice* device, OutputOperation operation,
                   std::initializer_list<double> numbers) {
  OutputRecorder& r = *gRecorder;
  // The braces zero the rest, so an operation without bins or histogram shows null data.
  OutputCall call{};
  call.operation = operation;
  call.numbers = numbers;
  call.binCount = device->binCount;
  call.countScale = device->countScale;
  call.binWidth = device->binWidth;
  r.calls.push_back(call);
  // The call is counted after it is added: with failFromCall 3 the first two leave the status
  // alone, while the third and all later ones set it and are still recorded.
  if (r.failFromCall > 0 && static_cast<int>(r.calls.size()) >= r.failFromCall)
    device->status = r.failStatus;
  return r.calls.back();
}

// Copies up to the first NUL or maxLength characters, so the text needs no terminator within that
// length: "Hello" with 3 gives "Hel". Null or a length of 0 or less gives an empty string.
std::string Bounded(const char* text, std::int32_t maxLength) {
  if (!text || maxLength <= 0) return {};
  return std::string(text, strnlen(text, static_cast<std::size_t>(maxLength)));
}

double* GetDeviceFactor(OutputDevice* d, double* factor) {
  // The factor is read from the recorder at each call, so a test can change it between drawings.
  Record(d, OutputOperation::GetDeviceFactor, {});
  *factor = gRecorder->deviceFactor;
  return factor;
}
void DrawSegment(OutputDevice* d, double x1, double y1, double x2, double y2) {
  Record(d, OutputOperation::DrawSegment, {x1, y1, x2, y2});
}
void MoveTo(OutputDevice* d, double x, double y) { Record(d, OutputOperation::MoveTo, {x, y}); }
void LineTo(OutputDevice* d, double x, double y) { Record(d, OutputOperation::LineTo, {x, y}); }
void StrokePath(OutputDevice* d) { Record(d, OutputOperation::StrokePath, {}); }
void SetClip(OutputDevice* d, std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
  Record(d, OutputOperation::SetClip, {double(l), double(t), double(r), double(b)});
}
void ClearClip(OutputDevice* d) { Record(d, OutputOperation::ClearClip, {}); }
void SetColor(OutputDevice* d, const char* op, std::int32_t capacity, RgbColor color) {
  OutputCall& call = Record(d, OutputOperation::SetColor, {});
  call.colors[0] = color;
  // Without a positive capacity at most 8 characters of the operator are read.
  call.text = Bounded(op, capacity > 0 ? capacity : 8);
}
void DrawText(OutputDevice* d, double x, double y, std::int32_t alignment, const char* text,
              std::int32_t maxLength) {
  // The alignment is the third number, where WidestLineEnd looks for it.
  Record(d, OutputOperation::DrawText, {x, y, double(alignment)}).text = Bounded(text, maxLength);
}
// The bar signature does not say which operation was meant, so each one gets its own instance to
// put in the table. Only the pointer to the bins is kept; they must still exist when a test reads
// them.
template <OutputOperation Operation>
void Bars(OutputDevice* d, double left, double baseline, double right, double top,
          const HistogramBin* bins) {
  Record(d, Operation, {left, baseline, right, top}).data = bins;
}
WindowRect FrameRect(OutputDevice* d, double left, double top, double right, double bottom) {
  Record(d, OutputOperation::FrameRect, {left, top, right, bottom});
  // The caller gets the corners brought into device range, while the record keeps the doubles as
  // they were passed.
  return WindowRect{SaturateToDevice(left), SaturateToDevice(top), SaturateToDevice(right),
                    SaturateToDevice(bottom)};
}
template <OutputOperation Operation>
void Curve(OutputDevice* d, const AmplitudeHistogram* histogram, double left, double top,
           double bottom, std::int32_t first, std::int32_t end) {
  Record(d, Operation, {left, top, bottom, double(first), double(end)}).data = histogram;
}
template <OutputOperation Operation>
void Row(OutputDevice* d, RgbColor first, RgbColor second, const char* op, std::int32_t capacity,
         WindowRect row) {
  OutputCall& call = Record(d, Operation, {double(row.left), double(row.top), double(row.right),
                                           double(row.bottom)});
  call.colors[0] = first;
  call.colors[1] = second;
  call.text = Bounded(op, capacity > 0 ? capacity : 8);
}

}  // namespace

OutputRecorder::OutputRecorder() {
  // The entries are matched by position and must follow the order of OutputBackEnd's members.
  // Neighbours with the same signature, such as MoveTo and LineTo, could change places without a
  // compile error.
  table_ = OutputBackEnd{GetDeviceFactor,
                         DrawSegment,
                         MoveTo,
                         LineTo,
                         StrokePath,
                         SetClip,
                         ClearClip,
                         SetColor,
                         DrawText,
                         Bars<OutputOperation::DrawFilledBars>,
                         Bars<OutputOperation::DrawFramedBars>,
                         Bars<OutputOperation::DrawOutlineBars>,
                         FrameRect,
                         Curve<OutputOperation::DrawSweepFitCurve>,
                         Curve<OutputOperation::DrawSelectionFitCurve>,
                         Row<OutputOperation::PaintSelectedRow>,
                         Row<OutputOperation::PaintPlainRow>};
  gRecorder = this;
}

OutputRecorder::~OutputRecorder() {
  // Cleared only when it still points here, so that destroying an older recorder does not detach a
  // newer one.
  if (gRecorder == this) gRecorder = nullptr;
}

// Keeps call order and repeats, so a test can compare the whole sequence at once.
std::vector<OutputOperation> OutputRecorder::Operations() const {
  std::vector<OutputOperation> operations;
  for (const OutputCall& call : calls) operations.push_back(call.operation);
  return operations;
}
