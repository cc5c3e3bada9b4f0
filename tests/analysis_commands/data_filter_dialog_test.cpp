// "Data Filter" (Data > Filter): Update designs the inverse filter's
// coefficients or says why it cannot, and OK re-filters the loaded sweep
// only when the filtering changed.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "analysis/leak_template.h"
#include "analysis_commands/data_filter_dialog.h"
#include "resources/vyr/data_dialog_templates.h"
#include "tests/analysis_commands/dialog_fixture.h"

namespace {

using plat::testing::DialogDriver;

constexpr int kDetectionQuestion = 440;
constexpr int kStepResponseRequired = 458;
constexpr int kStepResponseTooCoarse = 459;

// Entries of the combo, 0-based.
enum Kind { kGaussian = 0, kUsers = 1, kBessel4 = 2, kBessel8 = 3, kNone = 4 };

class DataFilterTest : public DialogTest {
 protected:
  void Run(std::function<void(DialogDriver&)> script) {
    h.OnModal(kDataFilterDialogId, std::move(script));
    DispatchDataMenu(frame, 1);
    EXPECT_EQ(h.PendingScripts(), 0u);
  }
  DataSettings& Data() { return document->dataSettings; }
  // A mark in the loaded samples that only a new reading takes away.
  void MarkSamples() { Data().filteredBuffer[3] = 1234.0f; }
  bool Refiltered() { return Data().filteredBuffer[3] != 1234.0f; }
  // A measured unit step response of 400 entries sampled at `interval`.
  void MakeStepResponse(double interval) {
    ASSERT_TRUE(ResizeLeakTemplate(frame, 400));
    LeakTemplate& leak = document->leakTemplate;
    leak.templateInterval = interval;
    for (int i = 0; i < 400; ++i) {
      leak.entries[i].sum = i < 50 ? 0.0 : 2 * (1 - std::exp(-(i - 50) / 4.0));
      leak.entries[i].count = 2;
    }
  }
};

// Update designs only inverse filters: with "Gaussian" or "None" it does
// nothing; "Inverse, User's" needs a step response sampled at least as
// finely as the data; the Bessel models need none.
TEST_F(DataFilterTest, UpdateDesignsInverseFiltersOrSaysWhyNot) {
  LoadTestSweep(1e-5);
  struct Case {
    const char* name;
    int kind;
    double templateInterval;  // 0: no step response
    int message;              // 0: none
    bool designed;
  };
  const Case cases[] = {
      {"Gaussian", kGaussian, 10e-6, 0, false},
      {"None", kNone, 10e-6, 0, false},
      {"User's without a template", kUsers, 0, kStepResponseRequired, false},
      {"User's at 20 us", kUsers, 20e-6, kStepResponseTooCoarse, false},
      {"User's at 10 us", kUsers, 10e-6, 0, true},
      {"4-pole Bessel", kBessel4, 0, 0, true},
      {"8-pole Bessel", kBessel8, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FreeLeakTemplates(frame);
    if (c.templateInterval > 0) MakeStepResponse(c.templateInterval);
    FreeInverseFilterCoefficients(&Data());
    messages.Clear();
    MarkSamples();
    Run([&](DialogDriver& d) {
      EXPECT_EQ(d.Text(kDataFilterCoefficients), "None");
      d.Choose(kDataFilterKind, c.kind);
      d.Click(kDataFilterUpdate);
      EXPECT_EQ(d.Text(kDataFilterCoefficients), c.designed ? "Available" : "None");
      d.Click(kDataFilterCancel);
    });
    EXPECT_EQ(messages.Ids(), c.message ? std::vector<int>{c.message} : std::vector<int>{});
    EXPECT_EQ(Data().inverseCoefficients != nullptr, c.designed);
    EXPECT_EQ(Data().inverseCoefficientCount > 0, c.designed);
    // Cancel keeps what Update made and neither stores nor re-filters.
    EXPECT_EQ(Data().filterKind, kNone);
    EXPECT_FALSE(Refiltered());
    // The inverse kinds measured the data's sampling interval for the design.
    if (c.kind != kGaussian && c.kind != kNone) {
      EXPECT_NEAR(Data().analysisInterval, 1e-5, 1e-12);
    }
  }
  Run([](DialogDriver& d) {
    EXPECT_EQ(d.Text(kDataFilterCoefficients), "Available");
    d.Click(kDataFilterCancel);
  });
}

// OK re-filters the sweep when the filtering changed: the multiplier and the
// bandwidth always count, the Gaussian's settings only for "Gaussian", the
// decimation only for the inverse filters. Events make it ask first.
TEST_F(DataFilterTest, OkRefiltersOnlyWhenTheFilteringChanged) {
  LoadTestSweep();
  struct Case {
    const char* name;
    int storedKind;
    int item;
    const char* text;
    bool events;
    bool refiltered;
  };
  const Case cases[] = {
      {"nothing", kNone, 0, nullptr, false, false},
      {"multiplier", kNone, kDataFilterMultiplier, "2", false, true},
      {"multiplier with events", kNone, kDataFilterMultiplier, "3", true, true},
      {"Gaussian decimation", kGaussian, kDataFilterDecimation, "4", false, false},
      {"Gaussian bandwidth", kGaussian, kDataFilterBandwidth, "3000", false, true},
      {"Gaussian frequency", kGaussian, kDataFilterFrequency, "1000", false, true},
      {"None frequency", kNone, kDataFilterFrequency, "500", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Data().filterKind = static_cast<std::uint8_t>(c.storedKind);
    EventList& events = document->fileTable.records[0].sweeps.records[1].events;
    RemoveEvents(frame, &events, 0, events.count);
    if (c.events) AddEvent(0.01);
    messages.Clear();
    MarkSamples();
    Run([&](DialogDriver& d) {
      if (c.item != 0) d.Type(c.item, c.text);
      d.Click(kDataFilterOk);
    });
    EXPECT_EQ(Refiltered(), c.refiltered);
    EXPECT_EQ(messages.Ids(), c.events ? std::vector<int>{kDetectionQuestion} : std::vector<int>{});
    // The multiplier scales every sample when the sweep is read: 1 pA reads 3.
    if (c.events) {
      EXPECT_NEAR(Data().filteredBuffer[1], 3e-12, 1e-18);
    }
  }
  EXPECT_EQ(Data().multiplier, 3.0);
  EXPECT_EQ(Data().decimation, 4);
  EXPECT_EQ(Data().recordingBandwidth, 3000.0);
  EXPECT_EQ(Data().gaussianFrequency, 500.0);

  // Cancel in the question keeps the old settings.
  Data().filterKind = kNone;
  AddEvent(0.02);
  messages.answers.push_back(MessageBoxAnswerCancel);
  MarkSamples();
  Run([](DialogDriver& d) {
    d.Type(kDataFilterMultiplier, "5");
    d.Click(kDataFilterOk);
  });
  EXPECT_EQ(Data().multiplier, 3.0);
  EXPECT_FALSE(Refiltered());
}

TEST_F(DataFilterTest, FieldsOutsideTheirRangesGreyOk) {
  struct Case {
    int item;
    const char* text;
    bool valid;
  };
  const Case cases[] = {
      {kDataFilterMultiplier, "0", false},    {kDataFilterMultiplier, "-1.5", true},
      {kDataFilterBandwidth, "0", false},     {kDataFilterFrequency, "-2", false},
      {kDataFilterPointsPerWave, "50000", true}, {kDataFilterPointsPerWave, "50001", false},
      {kDataFilterDecimation, "0", false},    {kDataFilterDecimation, "2147483647", true},
  };
  for (const Case& c : cases) {
    Run([&](DialogDriver& d) {
      d.Type(c.item, c.text);
      EXPECT_EQ(d.Enabled(kDataFilterOk), c.valid) << c.item << " '" << c.text << "'";
      d.Click(kDataFilterCancel);
    });
  }
}

// A cut-off so low that the kernel outlasts the sweep leaves no filtered
// point, the first of them due minutes after the sweep's start; a view
// that went there comes back to the data when the filter is set back.
TEST_F(DataFilterTest, AViewOutsideTheRefilteredDataMovesToItsStart) {
  LoadTestSweep();  // 1000 samples at 0.1 ms
  ASSERT_NE(Open(WindowKind::Data), nullptr);
  Data().filterKind = kGaussian;
  auto filter = [&](const char* hz) {
    Run([&](DialogDriver& d) {
      d.Type(kDataFilterFrequency, hz);
      d.Click(kDataFilterOk);
    });
    h.Pump();
  };
  filter("0.001");
  EXPECT_EQ(Data().loadedPoints, 0);
  EXPECT_GT(Data().loadedStart, 100.0);
  filter("2000");
  ASSERT_GT(Data().loadedPoints, 0);
  const double start = Data().loadedStart;
  EXPECT_LT(start, 0.001);
  EXPECT_EQ(document->dataWindow.displayStart, start);
  // A view inside the data stays where it is.
  document->dataWindow.displayStart = start + 0.05;
  filter("1000");
  EXPECT_EQ(document->dataWindow.displayStart, start + 0.05);
  EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
