// The HMM log: one block of text per iteration with the parameters the
// iteration started from. Lines end in a single CR; numbers use the C
// formats %d, %f, %2.4e and %2.2e, written without the locale.
#include <cerrno>
#include <charconv>
#include <cstring>

#include "framework/base/files.h"
#include "numerics/hmm/hmm_internal.h"

namespace {

// Collects text and writes it in pieces; the first failed write is kept and
// everything after it is dropped.
class LogWriter {
 public:
  // The handle is borrowed and not closed here. No destructor flushes, so text still in the buffer
  // is lost unless Finish runs.
  explicit LogWriter(FileHandle file) : file_(file) {}

  void Text(const char* text) { Bytes(text, std::strlen(text)); }
  void Char(char c) { Bytes(&c, 1); }
  void LineEnd() { Char('\r'); }
  void Tab() { Char('\t'); }

  void Integer(std::int32_t value) {
    // The longest value, -2147483648, takes 11 characters, so the conversion always fits and its
    // error code need not be looked at.
    char buffer[16];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    Bytes(buffer, static_cast<std::size_t>(result.ptr - buffer));
  }
  // %f
  void Fixed(double value) { Number(value, std::chars_format::fixed, 6); }
  // %2.4e, %2.2e (at least two characters wide, which every number is)
  void Exponent(double value, int precision) {
    Number(value, std::chars_format::scientific, precision);
  }

  // Writes the remaining partial buffer and returns the first error, or 0. Earlier calls report
  // nothing, so this is the one place a caller learns of a failure.
  int Finish() {
    Flush();
    return error_;
  }

 private:
  void Number(double value, std::chars_format format, int precision) {
    // The longest %f is a sign, 309 digits, a point and 6 decimals, 317 characters, which 400
    // holds.
    char buffer[400];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
    if (result.ec != std::errc()) {
      Text("?");
      return;
    }
    Bytes(buffer, static_cast<std::size_t>(result.ptr - buffer));
  }

  void Bytes(const char* data, std::size_t count) {
    // Text may straddle buffers: with 1000 bytes used, 50 more go in as 24, a flush, then 26. The
    // loop ends after a failed write because error_ is tested on each pass.
    while (count > 0 && error_ == 0) {
      std::size_t room = sizeof buffer_ - used_;
      if (room == 0) {
        Flush();
        continue;
      }
      const std::size_t n = count < room ? count : room;
      std::memcpy(buffer_ + used_, data, n);
      used_ += n;
      data += n;
      count -= n;
    }
  }

  void Flush() {
    if (used_ == 0 || error_ != 0) {
      used_ = 0;
      return;
    }
    // The count goes in as the size asked for and is compared afterwards, so a short write without
    // an error code is still caught and reported as ENOSPC.
    std::int32_t count = static_cast<std::int32_t>(used_);
    const int error = WriteFileBytes(file_, buffer_, &count);
    if (error != 0) error_ = error;
    else if (count != static_cast<std::int32_t>(used_)) error_ = ENOSPC;
    // Emptied after a failure too, so that Bytes always finds room again after a flush.
    used_ = 0;
  }

  FileHandle file_;
  int error_ = 0;
  std::size_t used_ = 0;
  char buffer_[1024];
};

// A tab follows each number, the last one included, so the closing bracket stands in a column of
// its own.
void WriteMatrixRows(LogWriter* w, const Matrix rows, std::int32_t rowCount, std::int32_t columns) {
  for (std::int32_t i = 0; i < rowCount; ++i) {
    w->Tab();
    w->Tab();
    w->Text("[ ");
    for (std::int32_t j = 0; j < columns; ++j) {
      w->Exponent(rows[i][j], 4);
      w->Tab();
    }
    w->Text("]");
    w->LineEnd();
  }
}

void WriteVector(LogWriter* w, const double* values, std::int32_t count) {
  w->Text("[");
  for (std::int32_t i = 0; i < count; ++i) {
    w->Exponent(values[i], 2);
    w->Tab();
  }
  w->Text("]");
  w->LineEnd();
}

}  // namespace

int WriteLogMatrix(const Matrix rows, std::int32_t rowCount, std::int32_t columns, FileHandle file) {
  LogWriter w(file);
  WriteMatrixRows(&w, rows, rowCount, columns);
  return w.Finish();
}

int WriteLogVector(const double* values, std::int32_t count, FileHandle file) {
  LogWriter w(file);
  WriteVector(&w, values, count);
  return w.Finish();
}

// The rates come separately because mk holds transition probabilities per sample, not rates. The
// result is the writer's first error, or 0.
int WriteHmmIterationLog(FileHandle logFile, const HmmMarkovParameters* mk, const Matrix rates,
                         std::int32_t iteration) {
  // Without a log file there is nothing to do, which counts as success.
  if (logFile == kNoFileHandle) return 0;
  const std::int32_t n = mk->stateCount;
  LogWriter w(logFile);
  w.Text("Parameter estimates in iteration # ");
  w.Integer(iteration);
  w.LineEnd();
  w.LineEnd();
  w.Text("Log-likelihood of the model :  ");
  w.Fixed(mk->logLikelihood);
  w.LineEnd();
  w.Text("Markov model parameters : ");
  w.LineEnd();
  w.Tab();
  w.Text("Rate matrix :");
  w.LineEnd();
  WriteMatrixRows(&w, rates, n, n);
  w.Tab();
  w.Text("Corresponding transition probability matrix :");
  w.LineEnd();
  WriteMatrixRows(&w, mk->transitions, n, n);
  w.Tab();
  w.Text("Current levels :  ");
  WriteVector(&w, mk->levels, n);
  w.Tab();
  w.Text("Initial state probability :  ");
  WriteVector(&w, mk->initialProbabilities, n);
  w.Text("Noise model parameters : ");
  w.LineEnd();
  w.Tab();
  w.Text("Background noise std :  ");
  w.Exponent(mk->backgroundStd, 2);
  w.LineEnd();
  w.Tab();
  w.Text("Autoregressive coefficients :  ");
  WriteVector(&w, mk->arCoefficients, mk->arOrder);
  w.Tab();
  w.Text("Excess noise : ");
  WriteVector(&w, mk->excessStd, n);
  w.Text("----------------------------------------------------- ");
  w.LineEnd();
  return w.Finish();
}
