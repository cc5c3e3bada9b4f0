// Simulated recordings: a continuous-time Markov chain on a fine time grid
// with excess noise per state, differenced background noise and an optional
// baseline wave, low-pass filtered and thinned to the output interval.
#include "numerics/hmm/hmm_simulator.h"

#include <cerrno>
#include <cmath>
#include <cstring>

#include "numerics/hmm/hmm_internal.h"
#include "numerics/hmm/hmm_random.h"
#include "numerics/linalg/vector.h"

namespace {

// Cut-off relative to the output rate; BuildStepResponse divides it by the oversampling to express
// it on the fine grid.
constexpr double kSimulatorCutoff = 0.1;
constexpr double kSimulatorWindowScale = 0.1;
// 4 GiB, or 2^30 float samples over all sweeps together.
constexpr std::int64_t kMaxSweepSetBytes = INT64_C(1) << 32;

// Writes the low byte first whatever the host's byte order: 0xA5D0 goes out as D0 A5.
void PutU16(unsigned char* p, std::uint16_t v) {
  p[0] = static_cast<unsigned char>(v & 0xFF);
  p[1] = static_cast<unsigned char>(v >> 8);
}

void PutU32(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>((v >> (8 * i)) & 0xFF);
}

// memcpy takes the bit pattern of the float; a pointer cast would break the aliasing rules.
void PutF32(unsigned char* p, float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  PutU32(p, bits);
}

// 0, or the system error of the write (EIO when fewer bytes went out
// without one).
int WriteAll(FileHandle file, const unsigned char* bytes, std::int32_t count) {
  std::int32_t written = count;
  const int error = WriteFileBytes(file, bytes, &written);
  if (error != 0) return error;
  return written == count ? 0 : EIO;
}

// One record: an empty name, the interval, the count, one channel, then the
// values, converted and written a chunk at a time. 0 or the write's error.
template <typename Value>
int WriteRecord(FileHandle file, float interval, std::int32_t count, Value value) {
  unsigned char name[kZulNameBytes] = {};
  if (int error = WriteAll(file, name, kZulNameBytes)) return error;
  unsigned char field[12];
  PutF32(field, interval);
  PutU32(field + 4, static_cast<std::uint32_t>(count));
  PutU32(field + 8, 1);
  if (int error = WriteAll(file, field, 12)) return error;
  unsigned char chunk[4096];
  constexpr std::int32_t kPerChunk = sizeof chunk / 4;
  // With 1024 values to a chunk, 2500 values go out as 1024, 1024 and 452; a count of 0 writes the
  // record header alone.
  for (std::int32_t done = 0; done < count;) {
    const std::int32_t n = count - done < kPerChunk ? count - done : kPerChunk;
    for (std::int32_t i = 0; i < n; ++i) PutF32(chunk + 4 * i, value(done + i));
    if (int error = WriteAll(file, chunk, 4 * n)) return error;
    done += n;
  }
  return 0;
}

// Starts from state 0 and draws one uniform number per sample, taking row s of the transition
// matrix as the probabilities of the next state. The state is stored after the move, so even
// sample 0 may differ from state 0.
void SimulateStateSequence(const HmmMarkovParameters* mk, std::int64_t count, float* levels,
                           std::int32_t* states) {
  const std::int32_t n = mk->stateCount;
  const Matrix a = mk->transitions;
  std::int32_t s = 0;
  for (std::int64_t i = 0; i < count; ++i) {
    const double u = DrawUniformRandom();
    if (!(u <= a[s][s])) {
      double sum = a[s][s];
      // The last state is the default and takes whatever rounding leaves of the row. In row 0 =
      // {0.9, 0.06, 0.04}, u = 0.93 stops at state 1, where the sum reaches 0.96, and u = 0.97
      // runs through to state 2.
      std::int32_t next = n - 1;
      for (std::int32_t j = 0; j <= n - 2; ++j) {
        if (j == s) continue;
        sum += a[s][j];
        if (sum >= u) {
          next = j;
          break;
        }
      }
      s = next;
    }
    states[i] = s;
    levels[i] = static_cast<float>(mk->levels[s]);
  }
}

void GenerateExcessNoise(const HmmMarkovParameters* mk, std::int64_t count,
                         const std::int32_t* states, float* excess) {
  for (std::int64_t i = 0; i < count; ++i) {
    // Drawn even for a state without excess noise, so the number of calls does not depend on the
    // states visited.
    const double g = DrawGaussianRandom();
    const double sd = mk->excessStd[states[i]];
    excess[i] = sd > kHmmZero ? static_cast<float>(g * sd) : 0.0f;
  }
}

// b_i = (g_(i+1) - g_i) / sqrt 2: unit variance, spectrum rising with frequency.
void GenerateDifferencedNoise(std::int64_t count, float* out) {
  // Neighbouring values share one deviate, which gives them a correlation of -0.5; count values
  // take count + 1 draws.
  double previous = DrawGaussianRandom();
  for (std::int64_t i = 0; i < count; ++i) {
    const double g = DrawGaussianRandom();
    out[i] = static_cast<float>((g - previous) / std::sqrt(2.0));
    previous = g;
  }
}

void AddSineWave(float* x, std::int64_t count, double amplitude, double cycles) {
  // The phase runs backwards, from the full number of cycles at sample 0 down towards zero. With 4
  // samples and 1 cycle the added values are about 0, -amplitude, 0 and amplitude.
  for (std::int64_t i = 0; i < count; ++i) {
    x[i] += static_cast<float>(
        amplitude * std::sin(static_cast<double>(count - i) * 2.0 * 3.1415926 * cycles /
                             static_cast<double>(count)));
  }
}

HmmStatus SimulateSweep(const HmmSimulationSettings* settings, const StepResponse* response,
                        float* sweep, std::int32_t pointCount, std::int32_t fineSamples,
                        const HmmMarkovParameters* mk) {
  const std::int32_t o = settings->oversampling;
  // The run is longer than fineSamples by length * o samples, which gives the filter input past
  // the output span. With length 40, o = 10 and 1000 fine samples, 1400 are simulated for 100
  // output points.
  const std::int64_t fine = static_cast<std::int64_t>(response->length) * o + fineSamples;
  float* levels = HmmAllocFloats(fine);
  float* excess = HmmAllocFloats(fine);
  float* background = HmmAllocFloats(fine);
  std::int32_t* states = HmmAllocInts(fine);
  HmmStatus status = kHmmOk;
  if (!levels || !excess || !background || !states) status = kHmmNoMemory;
  if (status == kHmmOk) {
    // The states must come first because the excess noise looks them up. All three steps draw from
    // one random stream, so another order would change the recording a seed gives.
    SimulateStateSequence(mk, fine, levels, states);
    GenerateExcessNoise(mk, fine, states, excess);
    GenerateDifferencedNoise(fine, background);
    for (std::int64_t i = 0; i < fine; ++i)
      background[i] = background[i] * static_cast<float>(mk->backgroundStd);
    if (settings->waveCycles > 0.0 && settings->waveAmplitude > 0.0)
      AddSineWave(background, fine, settings->waveAmplitude, settings->waveCycles);
    for (std::int64_t i = 0; i < fine; ++i) levels[i] = levels[i] + excess[i] + background[i];
    if (o != 1) {
      FilterFloatsFir(sweep, levels, pointCount, o, response->kernel, response->length);
    } else {
      // Without oversampling the low-pass filter is skipped and the first pointCount samples are
      // the output.
      std::memcpy(sweep, levels, sizeof(float) * pointCount);
    }
  }
  HmmFreeArray(levels);
  HmmFreeArray(excess);
  HmmFreeArray(background);
  HmmFreeArray(states);
  return status;
}

HmmStatus SimulateAllSweeps(const HmmEstimator* est, const StepResponse* response,
                            SimulatedSweepSet* set, const HmmMarkovParameters* mk) {
  // Seeded once per run; the sweeps continue one stream and so differ from each other.
  SeedRandomGenerators(est->simulation->seed);
  for (std::int32_t s = 0; s < est->segmentCount; ++s) {
    const HmmStatus status = SimulateSweep(est->simulation, response, set->sweeps[s], set->pointCount,
                                           est->longestSegmentLength, mk);
    if (status != kHmmOk) return status;
  }
  return kHmmOk;
}

}  // namespace

int WriteZulFileHeader(FileHandle file) {
  unsigned char header[kZulHeaderBytes];
  PutU16(header, kZulFileMagic);
  PutU16(header + 2, kZulFileVersion);
  return WriteAll(file, header, kZulHeaderBytes);
}

int WriteZulFileRecord(FileHandle file, float interval, const float* samples, std::int32_t count) {
  return WriteRecord(file, interval, count, [samples](std::int32_t i) { return samples[i]; });
}

// An oversampling of 10 gives a cut-off of 0.01 on the fine grid. When an allocation fails,
// whatever was obtained stays in response, and the caller must still pass it to FreeStepResponse.
HmmStatus BuildStepResponse(StepResponse* response, std::int32_t oversampling) {
  const double cutoff = kSimulatorCutoff / oversampling;
  const std::int32_t h = ComputeKernelHalfLength(cutoff, kSimulatorWindowScale);
  response->length = 2 * h;
  response->kernel = HmmAllocDoubles(response->length);
  response->steps = HmmAllocDoubles(response->length);
  if (!response->kernel || !response->steps) return kHmmNoMemory;
  FillWindowedSincKernel(response->kernel, cutoff, kSimulatorWindowScale, h);
  CumulateVector(response->steps, response->kernel, response->length);
  return kHmmOk;
}

void FreeStepResponse(StepResponse* response) {
  HmmFreeArray(response->kernel);
  HmmFreeArray(response->steps);
  response->kernel = nullptr;
  response->steps = nullptr;
}

HmmStatus AllocSimulatedSweeps(std::int32_t sweepCount, std::int32_t fineSamples,
                               std::int32_t oversampling, SimulatedSweepSet* set) {
  // Whole output points only: 1005 fine samples at oversampling 10 give 100.
  set->pointCount = fineSamples / oversampling;
  set->sweeps = static_cast<float**>(HmmAllocArray(sweepCount, sizeof(float*)));
  if (!set->sweeps) return kHmmNoMemory;
  for (std::int32_t s = 0; s < sweepCount; ++s) {
    set->sweeps[s] = HmmAllocFloats(set->pointCount);
    if (!set->sweeps[s]) {
      // The later entries are still unset here, so the cleanup relies on HmmAllocArray having
      // zeroed them.
      FreeSimulatedSweeps(set, sweepCount);
      return kHmmNoMemory;
    }
  }
  return kHmmOk;
}

void FreeSimulatedSweeps(SimulatedSweepSet* set, std::int32_t sweepCount) {
  if (!set->sweeps) return;
  for (std::int32_t s = 0; s < sweepCount; ++s) HmmFreeArray(set->sweeps[s]);
  HmmFreeArray(set->sweeps);
  set->sweeps = nullptr;
}

HmmStatus WriteStepResponseFile(FileHandle file, const StepResponse* response, float interval) {
  if (WriteZulFileHeader(file) != 0) return kHmmWriteFailed;
  const double* steps = response->steps;
  const int error = WriteRecord(file, interval, response->length,
                                [steps](std::int32_t i) { return static_cast<float>(steps[i]); });
  return error == 0 ? kHmmOk : kHmmWriteFailed;
}

HmmStatus WriteSimulatedSweeps(FileHandle file, const SimulatedSweepSet* set, float interval,
                               std::int32_t sweepCount) {
  if (WriteZulFileHeader(file) != 0) return kHmmWriteFailed;
  for (std::int32_t s = 0; s < sweepCount; ++s) {
    if (WriteZulFileRecord(file, interval, set->sweeps[s], set->pointCount) != 0) return kHmmWriteFailed;
  }
  return kHmmOk;
}

// Builds the whole data set in memory and writes only after all sweeps have succeeded, so a
// rejected model or a lack of memory leaves both files unwritten. Once mk exists, each step runs
// only while status is kHmmOk, and everything is freed on one path at the end.
HmmStatus RunHmmSimulation(HmmEstimator* est, FileHandle dataFile, FileHandle stepFile) {
  const std::int32_t sweeps = est->segmentCount;
  const std::int32_t fineSamples = est->longestSegmentLength;
  const std::int32_t o = est->simulation->oversampling;
  const double dt = est->samplingInterval;
  // Sizes from the settings are checked before anything is made. All sweeps
  // are held at once, in many blocks: their total is bounded so that a
  // mistyped count is refused rather than exhausting the machine.
  if (o < 1 || sweeps < 0 || fineSamples < 0) return kHmmNoMemory;
  // The + 1 rounds the point count up, so the estimate is not below the samples allocated.
  const std::int64_t sweepBytes =
      static_cast<std::int64_t>(sweeps) * (fineSamples / o + 1) * static_cast<std::int64_t>(sizeof(float));
  if (sweepBytes > kMaxSweepSetBytes) return kHmmNoMemory;

  // Zeroed so that the free calls at the end also work when a step fails before filling them.
  StepResponse response = {};
  SimulatedSweepSet set = {};
  auto* mk = static_cast<HmmMarkovParameters*>(HmmAllocRecord(sizeof(HmmMarkovParameters)));
  HmmStatus status = kHmmOk;
  if (!mk) return kHmmNoMemory;
  mk->transitions = AllocMatrix(est->stateCount, est->stateCount);
  if (!mk->transitions) status = kHmmNoMemory;
  if (status == kHmmOk) status = AllocSimulatedSweeps(sweeps, fineSamples, o, &set);
  if (status == kHmmOk) status = LoadMarkovParameters(mk, est->model, dt);
  if (status == kHmmOk) status = CheckTransitionRates(mk, est->model, dt);
  if (status == kHmmOk) status = CheckBackgroundNoise(mk);
  if (status == kHmmOk) status = BuildStepResponse(&response, o);
  if (status == kHmmOk) status = SimulateAllSweeps(est, &response, &set, mk);
  if (status == kHmmOk) {
    // The step response lies on the fine grid at dt, the sweeps on the output grid at o * dt. Both
    // files are attempted even if the first fails.
    const HmmStatus step = WriteStepResponseFile(stepFile, &response, static_cast<float>(dt));
    const HmmStatus data = WriteSimulatedSweeps(dataFile, &set, static_cast<float>(o * dt), sweeps);
    if (step != kHmmOk || data != kHmmOk) status = kHmmWriteFailed;
  }
  FreeStepResponse(&response);
  FreeSimulatedSweeps(&set, sweeps);
  FreeMatrix(mk->transitions);
  HmmFreeRecord(mk);
  return status;
}
