// Model > Settings: the dialog shows the kinetic model's HMM and simulator
// settings, greys OK for values the run cannot use, stores all of them on OK
// (the baseline estimate in amperes) and nothing on Cancel.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <tuple>

#include "analysis_commands/model_settings_dialog.h"
#include "resources/vyr/dialog_model_settings.h"
#include "tests/analysis/test_support.h"

namespace {

using plat::testing::DialogDriver;

// Scripts the Model Settings dialog and checks what reaches the document. Each test first hands
// h.OnModal a script, which runs only while DoModelSettings(frame) has the dialog open, and
// afterwards compares document->kineticModel with what the script typed or clicked. One test walks
// single fields through accepted and refused text; the other stores a full set of values, reopens
// the dialog to read them back, and then cancels a second set of changes.
class ModelSettingsDialogTest : public WindowedDocumentTest {};

// The ten values the dialog edits.
auto Settings(const KineticModel& m) {
  // Returning a tuple lets one EXPECT_EQ compare all the values. A setting left out here would
  // escape the Cancel check below.
  return std::make_tuple(m.fitBySegment, m.continuousTimeModel, m.automaticBaseline, m.useBaselineEstimate,
                         m.baselineEstimate, m.pointsPerVertex, m.convergenceTolerance, m.maxIterations,
                         m.simulationSeed, m.generateLogFile);
}

TEST_F(ModelSettingsDialogTest, FieldsGreyOkForValuesOutsideTheirRanges) {
  struct Case {
    int field;
    const char* text;
    bool accepted;
  };
  // The seed has to be negative and the other two whole numbers at least 1, and these three refuse
  // empty text. The tolerance and the estimate accept empty, zero or negative input, and refuse
  // only text that is not a number.
  const Case cases[] = {
      {kModelSettingsSeed, "0", false},
      {kModelSettingsSeed, "17", false},
      {kModelSettingsSeed, "", false},
      {kModelSettingsSeed, "-1", true},
      {kModelSettingsSeed, "-2147483648", true},
      {kModelSettingsMaxIterations, "0", false},
      {kModelSettingsMaxIterations, "", false},
      {kModelSettingsMaxIterations, "1", true},
      {kModelSettingsPointsPerVertex, "0", false},
      {kModelSettingsPointsPerVertex, "2147483647", true},
      {kModelSettingsTolerance, "0", true},
      {kModelSettingsTolerance, "-1E-3", true},
      {kModelSettingsTolerance, "", true},
      {kModelSettingsTolerance, "tiny", false},
      {kModelSettingsEstimate, "-3.25", true},
      {kModelSettingsEstimate, "", true},
      {kModelSettingsEstimate, "1.2.3", false},
  };
  // A copy rather than a reference, so it still holds the old values once the dialog has closed.
  const KineticModel before = document->kineticModel;
  h.OnModal(kModelSettingsDialogId, [&](DialogDriver& d) {
    EXPECT_TRUE(d.Enabled(kModelSettingsOk)) << "no field is checked before it is edited";
    for (const Case& c : cases) {
      d.Type(c.field, c.text);
      // OK was enabled before this text was typed, so a greyed OK can only come from this case's
      // field.
      EXPECT_EQ(d.Enabled(kModelSettingsOk), c.accepted) << c.field << " " << c.text;
      // A valid value again clears the field's mark.
      d.Type(c.field, c.field == kModelSettingsSeed ? "-5" : "1");
      EXPECT_TRUE(d.Enabled(kModelSettingsOk)) << c.field;
    }
    // A positive seed greys OK again, so the Enter that follows has a disabled default to hit.
    d.Type(kModelSettingsSeed, "3");
    d.Key(plat::kVkReturn);  // a greyed OK takes no Enter
    EXPECT_TRUE(d.Open());
    // The refused Enter leaves the dialog open, so the script has to close it for DoModelSettings
    // to return.
    d.Click(kModelSettingsCancel);
  });
  DoModelSettings(frame);
  // The expectations inside a script count only if it ran; a dialog that never opened would leave
  // the script pending.
  EXPECT_EQ(h.PendingScripts(), 0u);
  // The script left 3 in the seed and 1 in the iterations, unlike the defaults of -1 and 20, so a
  // Cancel that stored them would show here.
  EXPECT_EQ(document->kineticModel.simulationSeed, before.simulationSeed);
  EXPECT_EQ(document->kineticModel.maxIterations, before.maxIterations);
}

TEST_F(ModelSettingsDialogTest, OkStoresEveryValueAndReopeningShowsThem) {
  h.OnModal(kModelSettingsDialogId, [](DialogDriver& d) {
    // The defaults of a new document.
    EXPECT_TRUE(d.Checked(kModelSettingsAllData));
    EXPECT_TRUE(d.Checked(kModelSettingsDiscrete));
    EXPECT_TRUE(d.Checked(kModelSettingsAutomatic));
    EXPECT_FALSE(d.Checked(kModelSettingsUseEstimate));
    // The estimate is shown with two decimals and the tolerance in exponent form.
    EXPECT_EQ(d.Text(kModelSettingsEstimate), "0.00");
    EXPECT_EQ(d.Text(kModelSettingsPointsPerVertex), "500");
    EXPECT_EQ(d.Text(kModelSettingsTolerance), "1.00E-06");
    EXPECT_EQ(d.Text(kModelSettingsMaxIterations), "20");
    EXPECT_EQ(d.Text(kModelSettingsSeed), "-1");
    EXPECT_FALSE(d.Checked(kModelSettingsLogFile));
    d.Click(kModelSettingsBySegment);
    d.Click(kModelSettingsContinuous);
    d.Click(kModelSettingsZero);
    // The estimate stays editable whichever baseline is chosen.
    EXPECT_TRUE(d.Enabled(kModelSettingsEstimate));
    EXPECT_TRUE(d.Enabled(kModelSettingsUseEstimate));
    d.Click(kModelSettingsUseEstimate);
    d.Type(kModelSettingsEstimate, "1.5");
    d.Type(kModelSettingsPointsPerVertex, "250");
    d.Type(kModelSettingsTolerance, "0");
    d.Type(kModelSettingsMaxIterations, "7");
    d.Type(kModelSettingsSeed, "-2147483648");
    d.Click(kModelSettingsLogFile);
    d.Click(kModelSettingsOk);
  });
  DoModelSettings(frame);
  const KineticModel& m = document->kineticModel;
  EXPECT_EQ(m.fitBySegment, 1);
  EXPECT_EQ(m.continuousTimeModel, 1);
  EXPECT_EQ(m.automaticBaseline, 0);
  EXPECT_EQ(m.useBaselineEstimate, 1);
  // The field is in picoamperes: 1.5 typed is stored as 1.5e-12 A. The comparison allows for
  // rounding in the scaling.
  EXPECT_DOUBLE_EQ(m.baselineEstimate, 1.5e-12);
  EXPECT_EQ(m.pointsPerVertex, 250);
  EXPECT_EQ(m.convergenceTolerance, 0.0);
  EXPECT_EQ(m.maxIterations, 7);
  EXPECT_EQ(m.simulationSeed, INT_MIN);
  EXPECT_EQ(m.generateLogFile, 1);

  h.OnModal(kModelSettingsDialogId, [](DialogDriver& d) {
    EXPECT_TRUE(d.Checked(kModelSettingsBySegment));
    EXPECT_FALSE(d.Checked(kModelSettingsAllData));
    EXPECT_TRUE(d.Checked(kModelSettingsContinuous));
    EXPECT_TRUE(d.Checked(kModelSettingsZero));
    EXPECT_TRUE(d.Checked(kModelSettingsUseEstimate));
    // The way back from amperes: 1.5e-12 shows as 1.50.
    EXPECT_EQ(d.Text(kModelSettingsEstimate), "1.50");
    EXPECT_EQ(d.Text(kModelSettingsTolerance), "0.00E+00");
    EXPECT_EQ(d.Text(kModelSettingsSeed), "-2147483648");
    EXPECT_TRUE(d.Checked(kModelSettingsLogFile));
    // Cancel after changing every value keeps all ten.
    d.Click(kModelSettingsAllData);
    d.Click(kModelSettingsDiscrete);
    d.Click(kModelSettingsAutomatic);
    // These clicks toggle: the estimate box and the log file box were on and go off.
    d.Click(kModelSettingsUseEstimate);
    d.Type(kModelSettingsEstimate, "9");
    d.Type(kModelSettingsPointsPerVertex, "9");
    d.Type(kModelSettingsTolerance, "9");
    d.Type(kModelSettingsMaxIterations, "9");
    d.Type(kModelSettingsSeed, "-9");
    d.Click(kModelSettingsLogFile);
    d.Click(kModelSettingsCancel);
  });
  // Taken before the second dialog opens, since its script runs only inside the next call.
  const KineticModel saved = document->kineticModel;
  DoModelSettings(frame);
  EXPECT_EQ(Settings(document->kineticModel), Settings(saved));
  EXPECT_EQ(h.PendingScripts(), 0u);
}

}  // namespace
