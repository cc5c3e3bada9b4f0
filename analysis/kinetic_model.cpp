/*
 * Carries a kinetic model between its text file, the document's record, the selected segments and
 * the record an HMM run works on. Reading passes one cursor through a fixed chain of section
 * readers, and some of them consume the keyword that closes their list, so their order is the file
 * format and the writer has to match it. Both validators hand their model to CopyModelToRecord as
 * a view, which checks it and normalises the initial probabilities on the way into the run record.
 * After a run, StoreHmmResultsInSegments takes the estimates back under the fixed flags, while
 * CopyModelToSelectedSegments copies without regard to them. Both rebuild the diagonal of the rate
 * matrix from the other rates in its row.
 */
#include "analysis/kinetic_model.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "analysis/document.h"
#include "analysis/event_table_file.h"
#include "analysis/messages.h"
#include "common/formats/number_text.h"
#include "common/output/text_lines.h"
#include "framework/base/text.h"

namespace {

// A token is at most 39 characters; the buffer keeps one more for the NUL.
constexpr int kTokenBytes = 40;

// An estimated initial probability below this is stored as 0.
constexpr double kSmallestProbability = 1e-5;

// The same four characters end a token in ReadToken and a marker in ReadFixedMarker; the two have
// to agree, or the cursor would stop where the next read does not expect it.
bool IsDelimiter(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Reads the next token after whitespace. False when the text has ended or
// the token is longer than a token may be (a longer one is never read as a
// shorter number).
bool ReadToken(const char** cursor, const char* end, char* out, bool number) {
  SkipWhitespace(cursor, end);
  // Emptied before the first return, so that a failed read leaves an empty string and not the rest
  // of an earlier token.
  out[0] = '\0';
  if (*cursor >= end) return false;
  if (number) {
    ReadNumberToken(cursor, out, 0, kTokenBytes, end);
  } else {
    ReadTextToken(cursor, out, 0, kTokenBytes, end);
  }
  // The reader stops when its buffer is full, so a character other than a delimiter at the cursor
  // means the token was cut. With `number` set, an F or U may also stand there: in "2.5F" the F
  // stays at the cursor for ReadFixedMarker. A token that ends with the text needs no delimiter.
  if (*cursor < end) {
    const char c = **cursor;
    const bool stop = IsDelimiter(c) || (number && (c == 'F' || c == 'U'));
    if (!stop) return false;
  }
  return out[0] != '\0';
}

// The characters directly behind a number up to the next blank or line end:
// "F" marks the value fixed, anything else (or nothing) free.
bool ReadFixedMarker(const char** cursor, const char* end) {
  // Zeroed, because with a blank or the end of the text at the cursor nothing is read into it, and
  // the comparison must then see an empty string, which means free.
  char marker[kTokenBytes] = {};
  if (*cursor < end && !IsDelimiter(**cursor)) ReadTextToken(cursor, marker, 0, kTokenBytes, end);
  // A marker longer than the buffer is skipped whole; it is not "F".
  while (*cursor < end && !IsDelimiter(**cursor)) ++*cursor;
  return std::strcmp(marker, "F") == 0;
}

// Reads in text mode, so no marker is split off: a letter directly behind the number stays in the
// token and reaches ParseDouble with it. Used for the values that cannot be held fixed.
bool ReadDouble(const char** cursor, const char* end, double* value) {
  char token[kTokenBytes];
  return ReadToken(cursor, end, token, false) && ParseDouble(value, token) == 0;
}

bool ReadInteger(const char** cursor, const char* end, std::int32_t* value) {
  char token[kTokenBytes];
  return ReadToken(cursor, end, token, false) && ParseInteger(value, token) == 0;
}

// Compares the whole token, case included, so "Noise" does not match "NoiseControl". The token is
// consumed even when it differs, so a caller cannot go on to try a second keyword at the same
// place.
bool ReadKeyword(const char** cursor, const char* end, const char* keyword) {
  char token[kTokenBytes];
  return ReadToken(cursor, end, token, false) && std::strcmp(token, keyword) == 0;
}

// ---------------------------------------------------------------- section readers
// Each reads into the model it is given and reports its own failure.

bool ReadStatesSection(WindowRecord* window, KineticModel* model, const char** cursor, const char* end) {
  const char* operation = "reading state information";
  if (!ReadKeyword(cursor, end, "States")) {
    ShowKineticModelError(window, operation);
    return false;
  }
  // Counts complete states only and reaches the model when the closing "Noise" is found. That
  // keyword is consumed here, so the next section starts at "NoiseControl".
  std::int32_t count = 0;
  for (;;) {
    char token[kTokenBytes];
    if (!ReadToken(cursor, end, token, true)) break;
    if (std::strcmp(token, "Noise") == 0) {
      model->stateCount = count;
      return true;
    }
    // Tested after the keyword, so that a list of exactly kMaxKineticStates states can still be
    // closed, and before the reference below, which would otherwise point behind the array.
    if (count >= kMaxKineticStates) break;
    KineticState& state = model->states[count];
    double level = 0, noise = 0, probability = 0;
    if (ParseDouble(&level, token) != 0) break;
    // The marker has to be taken right after its number; left at the cursor, it would be read as
    // the excess noise. The excess noise itself has no marker, the initial probability has one
    // again.
    state.levelFixed = ReadFixedMarker(cursor, end) ? 1 : 0;
    if (!ReadDouble(cursor, end, &noise)) break;
    if (!ReadToken(cursor, end, token, true) || ParseDouble(&probability, token) != 0) break;
    state.initialProbabilityFixed = ReadFixedMarker(cursor, end) ? 1 : 0;
    state.level = level;
    state.excessNoise = noise;
    state.initialProbability = probability;
    ++count;
  }
  ShowKineticModelError(window, operation);
  return false;
}

bool ReadNoiseControlSection(WindowRecord* window, KineticModel* model, const char** cursor, const char* end) {
  std::int32_t value = 0;
  if (!ReadKeyword(cursor, end, "NoiseControl") || !ReadInteger(cursor, end, &value)) {
    ShowKineticModelError(window, "reading noise control");
    return false;
  }
  // Any non-zero number in the file becomes 1, so the model holds just 0 or 1.
  model->noiseControl = value != 0 ? 1 : 0;
  return true;
}

bool ReadStandardDeviationSection(WindowRecord* window, KineticModel* model, const char** cursor,
                                  const char* end) {
  double value = 0;
  if (!ReadKeyword(cursor, end, "StandardDeviation") || !ReadDouble(cursor, end, &value)) {
    ShowKineticModelError(window, "reading noise standard deviation");
    return false;
  }
  model->standardDeviation = value;
  return true;
}

bool ReadArCoefficientsSection(WindowRecord* window, KineticModel* model, const char** cursor,
                               const char* end) {
  const char* operation = "reading AR coeffiecients";
  if (!ReadKeyword(cursor, end, "ARCoefficients")) {
    ShowKineticModelError(window, operation);
    return false;
  }
  std::int32_t order = 0;
  for (;;) {
    char token[kTokenBytes];
    if (!ReadToken(cursor, end, token, false)) break;
    // The keyword of the next section is the only end of this list and is consumed here, which is
    // why ReadTransitionRateSection does not look for it. A list without coefficients is accepted
    // and gives order 0; CopyModelToRecord refuses such a model later.
    if (std::strcmp(token, "TransitionRate") == 0) {
      model->arOrder = order;
      return true;
    }
    double value = 0;
    if (order >= kMaxArCoefficients || ParseDouble(&value, token) != 0) break;
    model->arCoefficients[order++] = value;
  }
  ShowKineticModelError(window, operation);
  return false;
}

// Rows end at line ends. A line end with no number since the last one ends
// no row: the writer puts one right behind the keyword, and the matrix would
// otherwise start with an empty row.
bool ReadTransitionRateSection(WindowRecord* window, KineticModel* model, const char** cursor,
                               const char* end) {
  // For two states the lines hold 2 and 2 numbers: the line end behind the keyword finds column 0
  // and counts nothing, the next two raise row to 1 and 2 with longest and shortest both 2, and
  // "Simulator" then arrives at column 0.
  std::int32_t row = 0, column = 0;
  std::int32_t longest = INT_MIN, shortest = INT_MAX;
  bool complete = false;
  while (*cursor < end) {
    if (SkipBlankLineEnd(cursor, end)) {
      if (column > 0) {
        ++row;
        longest = std::max(longest, column);
        shortest = std::min(shortest, column);
        column = 0;
      }
      continue;
    }
    char token[kTokenBytes];
    if (!ReadToken(cursor, end, token, true)) break;
    if (std::strcmp(token, "Simulator") == 0) {
      complete = true;
      break;
    }
    double rate = 0;
    // Checked before the entry is addressed, since neither the length of a line nor the number of
    // lines is known in advance. The test for "Simulator" comes first, so a full matrix of
    // kMaxKineticStates rows can still end.
    if (row >= kMaxKineticStates || column >= kMaxKineticStates || ParseDouble(&rate, token) != 0) break;
    KineticRate& entry = model->transitionRates[row][column];
    entry.rate = rate;
    // Read into a variable of its own so that the cursor passes the marker on the diagonal too. A
    // diagonal entry is stored as free whatever the file says, because it follows from the other
    // rates in its row.
    const bool fixed = ReadFixedMarker(cursor, end);
    entry.fixed = row != column && fixed ? 1 : 0;
    ++column;
  }
  // Longest and shortest row must both equal the state count, which leaves only a square matrix;
  // rows of 2 and 3 numbers fail for either count. A file without states fails as well, since
  // `longest` is then still INT_MIN. Column 0 means that "Simulator" began a line of its own.
  if (complete && column == 0 && row == model->stateCount && longest == model->stateCount &&
      shortest == model->stateCount) {
    return true;
  }
  ShowKineticModelError(window, "reading transition rate");
  return false;
}

bool ReadPositiveIntegerSection(WindowRecord* window, const char* keyword, const char* operation,
                                std::int32_t* out, const char** cursor, const char* end) {
  // The number goes into a local first, so the model's field changes only when keyword, number and
  // the lower bound of 1 have all passed.
  std::int32_t value = 0;
  if (!ReadKeyword(cursor, end, keyword) || !ReadInteger(cursor, end, &value) || value < 1) {
    ShowKineticModelError(window, operation);
    return false;
  }
  *out = value;
  return true;
}

bool ReadSamplingIntervalSection(WindowRecord* window, KineticModel* model, const char** cursor,
                                 const char* end) {
  double value = 0;
  // Written as a negated comparison so that a value that is not a number is refused along with 0
  // and negatives. ValidateSimulationModel later divides by this interval.
  if (!ReadKeyword(cursor, end, "SamplingInterval") || !ReadDouble(cursor, end, &value) || !(value > 0)) {
    ShowKineticModelError(window, "reading the sampling interval");
    return false;
  }
  model->samplingInterval = value;
  return true;
}

// ---------------------------------------------------------------- writer

std::string Real(double value) { return ExactExponentText(value, 2); }

// Writes one line; on a failure reports the section's operation.
bool WriteModelLine(WindowRecord* window, FileHandle* file, const std::string& line, const char* operation,
                    int* error) {
  *error = WriteTextLine(file, line);
  // The error is stored for the caller as well as reported, so a caller that gets false returns at
  // once without a second message.
  if (*error != 0) {
    ShowKineticModelError(window, operation);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- checks

const char kNoStates[] = " No states defined.";
const char kRateTooLarge[] = " One of the transition rate is too large.";
const char kNegativeProbability[] = " One of the initial state probability is negative.";
const char kNoProbability[] = " The initial state probabilities add up to zero.";
const char kNoArCoefficients[] = " No AR coefficients defined.";

// Copies one model into the record's model fields, with the rate limit
// (none when limit is not positive). 1 on success, 0 after the reason.
struct ModelView {
  // A view that borrows its arrays and lets the same checks serve two layouts: the document's
  // matrix, whose rows lie kMaxKineticStates entries apart, and a segment's, whose rows are packed
  // at its own state count.
  std::int32_t stateCount;
  const KineticState* states;
  const KineticRate* rates;
  std::int32_t rateStride;  // entries per row in `rates`
  double backgroundStd;
  std::int32_t arOrder;
  const double* arCoefficients;
};

int CopyModelToRecord(WindowRecord* window, const ModelView& m, double limit, HmmRunRecord* record) {
  if (m.stateCount <= 0) {
    ShowInvalidKineticModel(window, kNoStates);
    return 0;
  }
  // States beyond the record's capacity are left out, and the probabilities are then normalised
  // over the kept states alone. The record is filled while the checks run, so after a 0 it may
  // hold part of the new model and is not fit for a run.
  const std::int32_t n = std::min(m.stateCount, kHmmMaxStates);
  double sum = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    for (std::int32_t j = 0; j < n; ++j) {
      // The stride and not n gives the place of a row: entry [2][3] lies at 2 * 50 + 3 = 103 in
      // the document's matrix, but at 2 * 4 + 3 = 11 in a segment of four states.
      const double rate = m.rates[i * m.rateStride + j].rate;
      if (limit > 0 && rate > limit) {
        ShowInvalidKineticModel(window, kRateTooLarge);
        return 0;
      }
      record->rates[i][j] = rate;
    }
    record->stateValues[i].level = m.states[i].level;
    record->stateValues[i].excessNoiseStd = m.states[i].excessNoise;
    if (m.states[i].initialProbability < 0) {
      ShowInvalidKineticModel(window, kNegativeProbability);
      return 0;
    }
    record->stateValues[i].initialProbability = m.states[i].initialProbability;
    sum += m.states[i].initialProbability;
  }
  // Dividing by a zero sum would hand the engine probabilities that are not numbers.
  if (!(sum > 0)) {
    ShowInvalidKineticModel(window, kNoProbability);
    return 0;
  }
  // Scales the probabilities to a sum of 1, so the model may give them as plain weights: 1 and 3
  // become 0.25 and 0.75. Only the record is scaled; the source model keeps its values.
  for (std::int32_t i = 0; i < n; ++i) record->stateValues[i].initialProbability /= sum;
  record->stateCount = n;
  record->backgroundNoiseStd = m.backgroundStd;
  record->arOrder = std::clamp(m.arOrder, 0, kHmmMaxArOrder);
  // Tested after the clamp, so a negative order is refused like 0. A model needs at least one AR
  // coefficient, even for a run without coloured noise.
  if (record->arOrder == 0) {
    ShowInvalidKineticModel(window, kNoArCoefficients);
    return 0;
  }
  for (std::int32_t k = 0; k < record->arOrder; ++k) record->arCoefficients[k] = m.arCoefficients[k];
  return 1;
}

// The segments a copy or a store works on: segment n alone for a fit by
// segment, else n to the last.
void SegmentRange(WindowRecord* window, std::int32_t n, std::int32_t* first, std::int32_t* last) {
  // The range is half open. With five segments and n = 2 it is 2 to 3 for a fit by segment and 2
  // to 5 otherwise.
  const DocumentState* document = DocumentOf(window);
  const SelectedSegmentTable& table = document->selectedSegments;
  *first = n;
  *last = document->kineticModel.fitBySegment ? n + 1 : table.count;
  // Clamping both ends turns an n outside the table into an empty range when fitting by segment: n
  // = -1 gives 0 to 0, and n = 5 of five segments gives 5 to 5, so the callers' loops do nothing.
  if (*first < 0) *first = 0;
  if (*last > table.count) *last = table.count;
}

}  // namespace

void ResetKineticModelDefaults(KineticModel* model) {
  // Setting the counts to 0 is enough to empty the states, rates and coefficients, because readers
  // of those arrays go by the counts; the old entries stay in memory.
  model->stateCount = 0;
  model->noiseControl = 0;
  model->arOrder = 0;
  model->automaticBaseline = 1;
  model->continuousTimeModel = 0;
  model->fitBySegment = 0;
  model->useBaselineEstimate = 0;
  model->baselineEstimate = 0.0;
  model->pointsPerVertex = 500;
  model->numberOfSweeps = 2;
  model->pointsInSweeps = 10000;
  model->samplingInterval = 2.5e-5;
  model->waveAmplitude = 0.0;
  model->waveCycles = 1.5;
  model->oversampling = 8;
  model->simulationSeed = -1;
  model->convergenceTolerance = 1e-6;
  model->hmmIterationCount = 0;
  model->maxIterations = 20;
  model->generateLogFile = 0;
}

void ResetKineticModel(KineticModel* model) {
  // The simulator and fit settings survive this reset, unlike in ResetKineticModelDefaults.
  model->stateCount = 0;
  model->arOrder = 0;
}

int ReadKineticModelFile(WindowRecord* window, const char** cursor, const char* end) {
  KineticModel& model = DocumentOf(window)->kineticModel;
  // A file that fails part-way must not leave a model mixed from two files.
  auto copy = std::make_unique<KineticModel>(model);
  // The copy starts as the document's present model, so the settings that the file does not hold,
  // such as the baseline and iteration values, come through the assignment at the end unchanged.
  KineticModel* m = copy.get();
  // The chain stops at the first section that fails. That section has already shown its message,
  // so exactly one appears, and nothing is reported again below.
  bool read = ReadStatesSection(window, m, cursor, end) && ReadNoiseControlSection(window, m, cursor, end) &&
              ReadStandardDeviationSection(window, m, cursor, end) &&
              ReadArCoefficientsSection(window, m, cursor, end) &&
              ReadTransitionRateSection(window, m, cursor, end) &&
              ReadPositiveIntegerSection(window, "NumberOfSweeps", "reading the number of sweeps",
                                         &m->numberOfSweeps, cursor, end) &&
              ReadPositiveIntegerSection(window, "PointsInSweeps", "reading the points in sweeps",
                                         &m->pointsInSweeps, cursor, end) &&
              ReadSamplingIntervalSection(window, m, cursor, end);
  if (!read) return -1;
  model = *m;
  return 0;
}

int WriteKineticModelFile(WindowRecord* window, FileHandle* file) {
  const KineticModel& m = DocumentOf(window)->kineticModel;
  // Returns 0 like a successful write, so the caller cannot tell from the result that the file
  // received nothing. ReadKineticModelFile would refuse a file without states.
  if (m.stateCount <= 0) return 0;
  const std::int32_t n = std::min(m.stateCount, kMaxKineticStates);
  int error = 0;
  auto marker = [](std::uint8_t fixed) { return fixed ? "F" : "U"; };

  if (!WriteModelLine(window, file, "States", "writing states", &error)) return error;
  for (std::int32_t i = 0; i < n; ++i) {
    const KineticState& s = m.states[i];
    // The marker follows its number without a blank, since ReadFixedMarker looks only at the
    // characters directly behind it; a tab between them would make the marker the next token.
    std::string line = Real(s.level) + marker(s.levelFixed) + "\t" + Real(s.excessNoise) + "\t" +
                       Real(s.initialProbability) + marker(s.initialProbabilityFixed);
    if (!WriteModelLine(window, file, line, "writing states", &error)) return error;
  }
  const char* noises = "writing noises";
  // This line closes the list of states when the file is read back, so it must come directly after
  // the last state.
  if (!WriteModelLine(window, file, "Noise", noises, &error)) return error;
  if (!WriteModelLine(window, file, std::string("NoiseControl\t") + (m.noiseControl ? "1" : "0"), noises, &error)) {
    return error;
  }
  if (!WriteModelLine(window, file, "StandardDeviation\t" + Real(m.standardDeviation), noises, &error)) return error;
  // With order 0 the keyword stands alone on its line, which ReadArCoefficientsSection accepts as
  // an empty list.
  std::string coefficients = "ARCoefficients";
  for (std::int32_t k = 0; k < std::clamp(m.arOrder, 0, kMaxArCoefficients); ++k) {
    coefficients += "\t" + Real(m.arCoefficients[k]);
  }
  if (!WriteModelLine(window, file, coefficients, noises, &error)) return error;
  const char* rates = "writing transition rate";
  if (!WriteModelLine(window, file, "TransitionRate", rates, &error)) return error;
  for (std::int32_t i = 0; i < n; ++i) {
    std::string line;
    for (std::int32_t j = 0; j < n; ++j) {
      const KineticRate& r = m.transitionRates[i][j];
      line += Real(r.rate);
      // The diagonal gets no marker, in keeping with the reader, which stores it as free in any
      // case.
      if (i != j) line += marker(r.fixed);
      line += "\t";
    }
    if (!WriteModelLine(window, file, line, rates, &error)) return error;
  }
  const char* sweeps = "writing number of sweeps";
  // Ends the rate matrix when read back, and has to start a new line: the reader counts a row only
  // at its line end and refuses the keyword behind an unfinished one.
  if (!WriteModelLine(window, file, "Simulator", sweeps, &error)) return error;
  std::string line = "NumberOfSweeps\t";
  AppendInteger(&line, m.numberOfSweeps);
  if (!WriteModelLine(window, file, line, sweeps, &error)) return error;
  line = "PointsInSweeps\t";
  AppendInteger(&line, m.pointsInSweeps);
  if (!WriteModelLine(window, file, line, "writing points in sweeps", &error)) return error;
  if (!WriteModelLine(window, file, "SamplingInterval\t" + Real(m.samplingInterval), "writing sampling interval",
                      &error)) {
    return error;
  }
  return 0;
}

// Fills only the settings of a run. The states, rates, noise and AR coefficients come from
// ValidateSimulationModel or ValidateHmmRunRecord, so a run needs one of them as well.
void FillHmmRunRecord(WindowRecord* window, HmmRunRecord* record) {
  const DocumentState* document = DocumentOf(window);
  const KineticModel& m = document->kineticModel;
  record->continuousTime = m.continuousTimeModel ? -1 : 0;
  // The sense is reversed between the two records: automatic baseline on means drift off is 0.
  record->baselineDriftOff = m.automaticBaseline ? 0 : 1;
  record->pointsPerVertex = m.pointsPerVertex;
  record->tolerance = m.convergenceTolerance;
  record->simSweepCount = m.numberOfSweeps;
  // The simulator works at eight times the output rate.
  record->simSampleCount = static_cast<std::int32_t>(
      std::min<std::int64_t>(static_cast<std::int64_t>(m.pointsInSweeps) * 8, INT32_MAX));
  // Uses the same literal 8 as the sample count above, not m.oversampling, so the two must change
  // together to keep a sweep's duration. With the defaults, 80000 samples at 3.125e-6 s last 0.25
  // s, as do 10000 points at 2.5e-5 s.
  record->simInterval = m.samplingInterval / 8;
  record->simWaveAmplitude = m.waveAmplitude;
  record->simWaveCycles = m.waveCycles;
  record->simOversampling = m.oversampling;
  record->simSeed = m.simulationSeed;
  // The interval of the selected segments' data; the model's own samplingInterval serves the
  // simulator only.
  record->samplingInterval = document->selectedSegments.convertedInterval;
}

int ValidateSimulationModel(WindowRecord* window, HmmRunRecord* record) {
  const KineticModel& m = DocumentOf(window)->kineticModel;
  // The limit passed below is one transition per sampling interval, so the default of 2.5e-5 s
  // allows rates up to 40000 per second.
  ModelView view{m.stateCount, m.states, &m.transitionRates[0][0], kMaxKineticStates, m.standardDeviation,
                 m.arOrder, m.arCoefficients};
  // A rate equal to the simulator's sampling rate still passes.
  return CopyModelToRecord(window, view, 1.0 / m.samplingInterval, record);
}

int ValidateHmmRunRecord(WindowRecord* window, HmmRunRecord* record, std::int32_t n) {
  DocumentState* document = DocumentOf(window);
  SelectedSegmentTable& table = document->selectedSegments;
  // No message here: an n past the table means that there is nothing to fit, not that a model is
  // wrong.
  if (table.records == nullptr || n < 0 || n >= table.count) return 0;
  const SelectedSegment& segment = table.records[n];
  if (segment.states == nullptr || segment.rates == nullptr) {
    ShowInvalidKineticModel(window, kNoStates);
    return 0;
  }
  // A one-state model has no transitions to limit. The limit is the rate of
  // the selected segments' samples once the run command has found it.
  const double interval = document->dataSettings.analysisInterval;
  const double limit = document->kineticModel.stateCount > 1 && interval > 0 ? 1.0 / interval : 0.0;
  ModelView view{segment.stateCount, segment.states, segment.rates, segment.stateCount, segment.backgroundStd,
                 segment.arOrder, segment.arCoefficients};
  // The segments are set only after the model has passed, so a refused model leaves the record's
  // segment pointer and count as they were.
  if (CopyModelToRecord(window, view, limit, record) == 0) return 0;
  if (document->kineticModel.fitBySegment) {
    // The record points into the document's table and owns nothing, so the table must stay in
    // place while the record is in use. Without a fit by segment the run covers the whole table,
    // and n only chooses whose model it starts from.
    record->segments = &table.records[n];
    record->segmentCount = 1;
  } else {
    record->segments = table.records;
    record->segmentCount = table.count;
  }
  return 1;
}

void CopyModelToSelectedSegments(WindowRecord* window, HmmRunRecord* record, std::int32_t n) {
  SelectedSegmentTable& table = DocumentOf(window)->selectedSegments;
  std::int32_t first = 0, last = 0;
  SegmentRange(window, n, &first, &last);
  for (std::int32_t s = first; s < last; ++s) {
    SelectedSegment& segment = table.records[s];
    if (segment.states == nullptr || segment.rates == nullptr) continue;  // no model to copy into
    // The smaller count keeps both matrices within bounds; states that only the segment has keep
    // their values. The row step below still uses the segment's own count, since that is how its
    // matrix is packed.
    const std::int32_t states = std::min(segment.stateCount, record->stateCount);
    for (std::int32_t i = 0; i < states; ++i) {
      KineticRate* row = segment.rates + static_cast<std::size_t>(i) * segment.stateCount;
      double others = 0;
      for (std::int32_t j = 0; j < states; ++j) {
        if (j == i) continue;
        row[j].rate = record->rates[i][j];
        others += row[j].rate;
      }
      // Makes the copied part of the row add up to zero, as a matrix of transition rates requires:
      // rates of 200 and 50 give a diagonal of -250. The record's own diagonal is not used.
      row[i].rate = -others;
      segment.states[i].level = record->stateValues[i].level;
      segment.states[i].excessNoise = record->stateValues[i].excessNoiseStd;
      segment.states[i].initialProbability = record->stateValues[i].initialProbability;
    }
    segment.arOrder = std::clamp(record->arOrder, 0, kMaxArCoefficients);
    segment.backgroundStd = record->backgroundNoiseStd;
    if (segment.arCoefficients != nullptr) {
      for (std::int32_t k = 0; k < segment.arOrder; ++k) segment.arCoefficients[k] = record->arCoefficients[k];
    }
  }
}

void StoreHmmResultsInSegments(WindowRecord* window, HmmRunRecord* record, std::int32_t n) {
  DocumentState* document = DocumentOf(window);
  SelectedSegmentTable& table = document->selectedSegments;
  // Noise control holds all the noise values together: each state's excess noise, the background
  // deviation and the AR coefficients.
  const bool noiseHeld = document->kineticModel.noiseControl != 0;
  std::int32_t first = 0, last = 0;
  SegmentRange(window, n, &first, &last);
  for (std::int32_t s = first; s < last; ++s) {
    SelectedSegment& segment = table.records[s];
    if (segment.states == nullptr || segment.rates == nullptr) continue;
    const std::int32_t states = std::min(segment.stateCount, record->stateCount);
    for (std::int32_t i = 0; i < states; ++i) {
      KineticRate* row = segment.rates + static_cast<std::size_t>(i) * segment.stateCount;
      double others = 0;
      for (std::int32_t j = 0; j < states; ++j) {
        if (j == i) continue;
        // A fixed rate keeps its value but still counts in the sum. With 100 fixed and 30
        // estimated the diagonal becomes -130, whatever the engine had for the fixed one.
        if (!row[j].fixed) row[j].rate = record->rates[i][j];
        others += row[j].rate;
      }
      row[i].rate = -others;
      KineticState& state = segment.states[i];
      const HmmStateValues& estimate = record->stateValues[i];
      if (!state.levelFixed) state.level = estimate.level;
      if (!noiseHeld) state.excessNoise = estimate.excessNoiseStd;
      if (!state.initialProbabilityFixed) {
        // An estimate of 4e-6 becomes 0 while 2e-5 is kept. The others are not rescaled here,
        // because CopyModelToRecord divides by the sum whenever the model enters a run record
        // again.
        state.initialProbability =
            estimate.initialProbability < kSmallestProbability ? 0.0 : estimate.initialProbability;
      }
    }
    segment.arOrder = std::clamp(record->arOrder, 0, kMaxArCoefficients);
    if (!noiseHeld) {
      segment.backgroundStd = record->backgroundNoiseStd;
      if (segment.arCoefficients != nullptr) {
        for (std::int32_t k = 0; k < segment.arOrder; ++k) segment.arCoefficients[k] = record->arCoefficients[k];
      }
    }
    // One value for the whole run, so after a fit over several segments each segment in the range
    // carries the same likelihood, not a share of its own.
    segment.logLikelihood = record->logLikelihood;
  }
}

void InitKineticModelModule() {
  static bool done = false;
  if (done) return;
  // Set before the calls, so that a module whose start-up led back here would find the work marked
  // as done instead of recursing.
  done = true;
  InitTextScanModule();
  InitTextLineModule();
  InitDocumentStateModule();
  InitSelectedSegmentTableModule();
  InitMessageModule();
}
