/*
 * Offers a table of drawing functions that log each call as a FitCall and then pass it on, with
 * its arguments unchanged, to a second table if there is one. The functions get no recorder as an
 * argument, so they find it through the file-wide gRecorder, which the constructor sets and the
 * destructor clears; the table may therefore be called only while the recorder lives. Logging
 * comes before forwarding, so the entry exists, and a failure asked for by the test is in the
 * device's status, by the time the second table draws. Without a second table, the functions that
 * return something work out a simple answer themselves.
 */
#include "tests/support/fit_output/fit_recorder.h"

#include <cstring>
#include <initializer_list>

namespace {

// The constructor overwrites this and the destructor sets it to null whichever recorder it belongs
// to, which is why two recorders must not live at once.
FitOutputRecorder* gRecorder = nullptr;

// The reference returned points into the calls vector and holds only until the next call is
// recorded, so callers fill in text or colour at once, before forwarding.
FitCall& Record(FitOutputDevice* device, FitOperation operation, std::initializer_list<double> numbers) {
  FitOutputRecorder& r = *gRecorder;
  FitCall call{};
  call.operation = operation;
  call.numbers = numbers;
  r.calls.push_back(call);
  // The size already includes this call, so counting starts at 1. With failFromCall at 3, the
  // first two calls leave the status alone, and the third and each later one store failStatus
  // again.
  if (r.failFromCall > 0 && static_cast<int>(r.calls.size()) >= r.failFromCall) device->status = r.failStatus;
  return r.calls.back();
}

// Read afresh on each call, so a test may change the public forward pointer between calls.
const FitOutputBackEnd* Next() { return gRecorder->forward; }

// Reads no further than maxLength, so the text need not end in a null character: "Volts" with a
// length of 3 gives "Vol". A null text or a length of zero or less gives an empty string.
std::string Bounded(const char* text, std::int32_t maxLength) {
  if (text == nullptr || maxLength <= 0) return {};
  return std::string(text, strnlen(text, static_cast<std::size_t>(maxLength)));
}

void Segment(FitOutputDevice* d, double x1, double y1, double x2, double y2) {
  Record(d, FitOperation::Segment, {x1, y1, x2, y2});
  if (Next()) Next()->DrawFitSegment(d, x1, y1, x2, y2);
}
void MoveTo(FitOutputDevice* d, double x, double y) {
  Record(d, FitOperation::MoveTo, {x, y});
  if (Next()) Next()->MoveFitPenTo(d, x, y);
}
void LineTo(FitOutputDevice* d, double x, double y) {
  Record(d, FitOperation::LineTo, {x, y});
  if (Next()) Next()->DrawFitLineTo(d, x, y);
}
void Stroke(FitOutputDevice* d) {
  Record(d, FitOperation::Stroke, {});
  if (Next()) Next()->StrokeFitPath(d);
}
void Label(FitOutputDevice* d, double x, double y, std::int32_t alignment, const char* text, std::int32_t maxLength) {
  Record(d, FitOperation::Label, {x, y, double(alignment), double(maxLength)}).text = Bounded(text, maxLength);
  if (Next()) Next()->DrawFitLabel(d, x, y, alignment, text, maxLength);
}
// One body serves three slots of the table: the operation is a template argument, so each instance
// keeps the signature its slot needs and still knows what to log. The bins are passed on but not
// logged.
template <FitOperation Operation>
void Bars(FitOutputDevice* d, double left, double bottom, double right, double top, const FitHistogramBin* bins) {
  Record(d, Operation, {left, bottom, right, top});
  if (!Next()) return;
  if (Operation == FitOperation::FillBars) Next()->FillFitHistogramBars(d, left, bottom, right, top, bins);
  if (Operation == FitOperation::FrameBars) Next()->FrameFitHistogramBars(d, left, bottom, right, top, bins);
  if (Operation == FitOperation::OutlineBars) Next()->OutlineFitHistogramBars(d, left, bottom, right, top, bins);
}
WindowRect Box(FitOutputDevice* d, double x1, double y1, double x2, double y2) {
  Record(d, FitOperation::FrameBox, {x1, y1, x2, y2});
  if (Next()) return Next()->FrameFitBox(d, x1, y1, x2, y2);
  // With no second table the box is the given corners, cut towards zero: 10.7 becomes 10 and -0.5
  // becomes 0.
  return WindowRect{static_cast<int>(x1), static_cast<int>(y1), static_cast<int>(x2), static_cast<int>(y2)};
}
void DurationCurve(FitOutputDevice* d, const FitDurationHistogramData* data, double left, double top, double bottom,
                   std::int32_t first, std::int32_t end) {
  // Only the position and the component range are logged, not the histogram data.
  Record(d, FitOperation::DurationCurve, {left, top, bottom, double(first), double(end)});
  if (Next()) Next()->DrawDurationFitCurve(d, data, left, top, bottom, first, end);
}
void AmplitudeCurve(FitOutputDevice* d, const FitAmplitudeHistogramData* data, double left, double top,
                    double bottom, std::int32_t first, std::int32_t end) {
  Record(d, FitOperation::AmplitudeCurve, {left, top, bottom, double(first), double(end)});
  if (Next()) Next()->DrawAmplitudeFitCurve(d, data, left, top, bottom, first, end);
}
void Marker(FitOutputDevice* d, double y, double x, double size) {
  Record(d, FitOperation::Marker, {y, x, size});
  if (Next()) Next()->DrawFitMarker(d, y, x, size);
}
void SetColor(FitOutputDevice* d, const char* op, std::int32_t maxLength, RgbColor color) {
  FitCall& call = Record(d, FitOperation::SetColor, {});
  call.color = color;
  // A length of zero or less stands for up to 8 characters here, where Bounded alone would give an
  // empty string. The second table still gets the length as it was passed.
  call.text = Bounded(op, maxLength > 0 ? maxLength : 8);
  if (Next()) Next()->SetFitDrawColor(d, op, maxLength, color);
}
void Clip(FitOutputDevice* d, std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
  Record(d, FitOperation::Clip, {double(l), double(t), double(r), double(b)});
  if (Next()) Next()->BeginFitClip(d, l, t, r, b);
}
// With no second table a size of 1.0 is stored through the caller's pointer, and that same pointer
// is returned.
double* PixelSize(FitOutputDevice* d, double* size) {
  Record(d, FitOperation::PixelSize, {});
  if (Next()) return Next()->QueryFitPixelSize(d, size);
  *size = 1.0;
  return size;
}

}  // namespace

// The second table is kept by pointer and not owned, so it must outlive the calls made through
// this one.
FitOutputRecorder::FitOutputRecorder(const FitOutputBackEnd* forwardTo) : forward(forwardTo), table_{} {
  table_.DrawFitSegment = Segment;
  table_.MoveFitPenTo = MoveTo;
  table_.DrawFitLineTo = LineTo;
  table_.StrokeFitPath = Stroke;
  table_.DrawFitLabel = Label;
  table_.FillFitHistogramBars = Bars<FitOperation::FillBars>;
  table_.FrameFitHistogramBars = Bars<FitOperation::FrameBars>;
  table_.OutlineFitHistogramBars = Bars<FitOperation::OutlineBars>;
  table_.FrameFitBox = Box;
  table_.DrawDurationFitCurve = DurationCurve;
  table_.DrawAmplitudeFitCurve = AmplitudeCurve;
  table_.DrawFitMarker = Marker;
  table_.SetFitDrawColor = SetColor;
  table_.BeginFitClip = Clip;
  table_.QueryFitPixelSize = PixelSize;
  gRecorder = this;
}

FitOutputRecorder::~FitOutputRecorder() { gRecorder = nullptr; }

std::vector<std::string> FitOutputRecorder::Labels() const {
  std::vector<std::string> texts;
  // The operation has to be checked because colour calls fill the text field too.
  for (const FitCall& c : calls)
    if (c.operation == FitOperation::Label) texts.push_back(c.text);
  return texts;
}

std::size_t FitOutputRecorder::Count(FitOperation operation) const {
  std::size_t n = 0;
  for (const FitCall& c : calls) n += c.operation == operation ? 1 : 0;
  return n;
}
