// The Data window tests' document: a frame on the headless window system, a
// data file of described sweeps opened through the program's own steps, and
// the recording back-end to see what a drawing asked for.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "analysis/data_view.h"
#include "analysis/kinetic_model.h"
#include "analysis_commands/file_commands.h"
#include "analysis_commands/menu_commands.h"
#include "analysis_windows/data_window.h"
#include "analysis_windows/data_window_traces.h"
#include "analysis_windows/window_kinds.h"
#include "platform/backend/headless/headless.h"
#include "platform/windraw/windraw.h"
#include "tests/analysis/test_front_end.h"
#include "tests/analysis/test_support.h"
#include "tests/support/output/recording_backend.h"

// Colours as the headless screen shows them.
inline std::uint32_t PixelOf(RgbColor c) { return (c.red >> 8) << 16 | (c.green >> 8) << 8 | (c.blue >> 8); }

// The drawing calls made in one colour: those after each setColor of that
// colour up to the next setColor (questions for the device factor left out).
inline std::vector<OutputCall> CallsInColor(const std::vector<OutputCall>& calls, RgbColor color) {
  std::vector<OutputCall> in;
  bool on = false;
  for (const OutputCall& c : calls) {
    if (c.operation == OutputOperation::SetColor) {
      on = c.colors[0].red == color.red && c.colors[0].green == color.green && c.colors[0].blue == color.blue;
      continue;
    }
    if (on && c.operation != OutputOperation::GetDeviceFactor) in.push_back(c);
  }
  return in;
}

inline std::size_t CountOf(const std::vector<OutputCall>& calls, OutputOperation op) {
  std::size_t n = 0;
  for (const OutputCall& c : calls) n += c.operation == op;
  return n;
}

// Two states 2 pA apart with AR noise of order one and one simulated sweep
// of 4000 samples at 10 kHz: a model the simulator takes.
inline void SetSimulationModel(KineticModel& m) {
  m.stateCount = 2;
  m.states[0] = {0.0, 1e-13, 0.5, 0, 0};
  m.states[1] = {2e-12, 1e-13, 0.5, 0, 0};
  m.transitionRates[0][1] = {200.0, 0};
  m.transitionRates[1][0] = {300.0, 0};
  m.arOrder = 1;
  m.arCoefficients[0] = 0.1;
  m.standardDeviation = 0.2e-12;
  m.numberOfSweeps = 1;
  m.pointsInSweeps = 4000;
  m.samplingInterval = 1e-4;
}

inline TestSweep Described(double start, std::int32_t n, double dt) {
  TestSweep sweep;
  sweep.startTime = start;
  sweep.sampleCount = n;
  sweep.samplingInterval = dt;
  return sweep;
}

class DataWindowTest : public WindowedDocumentTest {
 protected:
  void SetUp() override {
    // Windows are composed and presented, so the screen's pixels can be probed.
    plat::InstallWindowDrawing();
    WindowedDocumentTest::SetUp();
    InstallDocumentMenuBar(frame);
    // The samples are shown as read.
    document->dataSettings.filterKind = 4;
  }
  void TearDown() override {
    document->dataWindow.detectionDialog = nullptr;
    CloseAllAnalysisWindows(document);
    WindowedDocumentTest::TearDown();
  }

  // Opens a file of these sweeps as File > Open Data does after its dialog,
  // and lets the Data window paint its first sweep.
  void OpenSweeps(std::vector<TestSweep> sweeps,
                  std::function<double(std::int32_t sweep, std::int32_t i)> sample) {
    frontEnd.source().sweeps = std::move(sweeps);
    frontEnd.source().sample = std::move(sample);
    if (document->fileTable.records == nullptr) {
      ASSERT_TRUE(AllocateFileTable(frame));
    }
    const std::int32_t n = document->fileTable.count;
    const char* cursor = nullptr;
    ASSERT_EQ(OpenDataFileOfType(frame, "test.abf", 0, DataFilePClamp, &cursor, nullptr), 0);
    LoadOpenedDataFile(frame, n, document->fileTable.records[n].longestSweep);
    ASSERT_NE(document->dataWindow.window, nullptr);
    h.Pump();
  }
  // One sweep of n samples from 0 s, dt apart.
  void OpenSweep(std::int32_t n, double dt, std::function<double(std::int32_t i)> sample) {
    OpenSweeps({Described(0.0, n, dt)}, [sample](std::int32_t, std::int32_t i) { return sample(i); });
  }

  WindowRecord* Window() const { return document->dataWindow.window; }
  SweepRecord* Sweep() { return CurrentSweepRecord(document); }
  void AddEvent(double time, double before, double after) {
    EventList* list = &Sweep()->events;
    EventRecord* e = GetEventRecord(frame, list, AppendEvent(frame, list, time));
    ASSERT_NE(e, nullptr);
    e->amplitudeBefore = before;
    e->amplitudeAfter = after;
    e->type = EventTypeEvent;
  }
  // The traces as drawn into `plot` on a device of the given factor (1 a
  // pixel device, 0 a file).
  std::vector<OutputCall> Traces(double deviceFactor, WindowRect plot) {
    OutputRecorder recorder;
    recorder.deviceFactor = deviceFactor;
    LayoutDataWindow(document, plot);
    DrawDataTraces(document, recorder.table(), plot);
    return recorder.calls;
  }
  // A whole screen paint, recorded in place of the screen back-end.
  std::vector<OutputCall> Paint() {
    OutputRecorder recorder;
    const OutputBackEnd screen = document->screenBackEnd;
    document->screenBackEnd = *recorder.table();
    RefreshDataWindow(Window());
    h.Pump();
    document->screenBackEnd = screen;
    return recorder.calls;
  }
  WindowRect Client() const {
    WindowRect client;
    GetClientBounds(Window(), &client);
    return client;
  }
  // The Data window's pixel at a client point.
  std::uint32_t Pixel(int x, int y) const {
    const plat::Point p = plat::ClientToScreen(Window()->hwnd, plat::Point{x, y});
    return plat::headless::ScreenPixel(p.x, p.y) & 0xFFFFFF;
  }

  ScopedTestFrontEnd frontEnd;
};
