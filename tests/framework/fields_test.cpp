// Dialog-field helpers and validators: OK follows the fields as they are typed.
#include "fixture.h"
#include "framework/fields.h"

namespace fwtest {
namespace {

using plat::testing::DialogDriver;

// Holds one bit per field whose text is invalid. It has file scope so that both the plain callback
// functions and the dialog scripts can reach it.
FieldErrorMask g_mask = 0;
std::int32_t g_int = 0;
double g_second = 0;

int InitFields(WindowRecord*, NoValues&) { return 0; }
// Field 10: integer 0..100 (bit 0); field 11: positive number (bit 33 = bit 1).
int CommandFields(WindowRecord* c, NoValues&, int id) {
  // The validators take a pointer to the context pointer, so the callbacks pass the address of
  // this local copy.
  WindowRecord* ctx = c;
  if (id == 10) ValidateDialogFieldIntegerRange(&ctx, 10, &g_mask, &g_int, 0, 100, 0);
  if (id == 11) ValidateDialogFieldPositive(&ctx, 11, &g_mask, &g_second, 33);
  // A non-zero result ends the dialog. The callback answers 1 for both buttons, while Run() gives
  // 1 after OK and 2 after Cancel, so the modal result is the control id and not this value.
  return id == 1 || id == 2;
}

class FieldsTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    h.ReportFailuresWith([](const std::string& s) { ADD_FAILURE() << s; });
    // A record for the dialog, separate from the frame's own. The test owns it and frees it in
    // TearDown.
    context = static_cast<WindowRecord*>(AllocLocalMemory(sizeof(WindowRecord)));
    // The mask outlives a test, and TooLongFieldIsInvalidRatherThanCut ends with its bit still
    // set. Without this reset the next test would start with a field already marked invalid.
    g_mask = 0;
  }
  void TearDown() override {
    FreeLocalMemory(context);
    FrameworkTest::TearDown();
  }
  // Blocks until the dialog closes, so the OnModal script has to be registered before this call.
  // Returns the id of the button that closed the dialog.
  int Run() { return RunModalDialog(TestResources(), frame, context, none, 300, InitFields, CommandFields); }
  WindowRecord* context = nullptr;
  NoValues none;
};

TEST_F(FieldsTest, TypingALetterGreysOkAndDeletingItEnablesOk) {
  h.OnModal(300, [](DialogDriver& d) {
    d.Type(10, "12a");
    EXPECT_FALSE(d.Enabled(1));
    // Backspace leaves "12", which lies in 0..100. The edit runs CommandFields again, which clears
    // bit 0 and stores 12.
    d.Key(plat::kVkBack);
    EXPECT_TRUE(d.Enabled(1));
    EXPECT_EQ(g_int, 12);
    d.Key(plat::kVkReturn);
  });
  EXPECT_EQ(Run(), 1);
}

TEST_F(FieldsTest, OkStaysGreyedUntilEveryFieldIsValid) {
  h.OnModal(300, [](DialogDriver& d) {
    d.Type(10, "500");
    d.Type(11, "-1");
    // 500 is above 100 and sets bit 0, -1 is not positive and sets bit 1: 1 + 2 = 3.
    EXPECT_EQ(g_mask, 3u);
    d.Type(10, "50");
    // The valid 50 clears bit 0, but bit 1 of field 11 still keeps the mask at 2, so OK stays
    // grey.
    EXPECT_FALSE(d.Enabled(1));
    d.Key(plat::kVkReturn);  // greyed OK: Enter does nothing
    EXPECT_TRUE(d.Open());
    d.Type(11, "2.5");
    EXPECT_TRUE(d.Enabled(1));
    EXPECT_EQ(g_second, 2.5);
    d.Key(plat::kVkReturn);
  });
  EXPECT_EQ(Run(), 1);
}

TEST_F(FieldsTest, TooLongFieldIsInvalidRatherThanCut) {
  h.OnModal(300, [](DialogDriver& d) {
    d.Type(10, std::string(31, '0'));  // 31 characters: 0, valid
    EXPECT_TRUE(d.Enabled(1));
    // TypeKeys adds to the text already in the field, whereas Type replaces it, as "50" replaced
    // "500" in the test before.
    d.TypeKeys("7");  // 32 characters: the first 31 would read as 0
    EXPECT_FALSE(d.Enabled(1));
    d.Key(plat::kVkEscape);
  });
  EXPECT_EQ(Run(), 2);
}

// One validator over one field text: is the field valid, and what value is stored.
struct ValidatorCase {
  const char* name;
  const char* text;
  int kind;  // 0 double, 1 positive, 2 non-zero, 3 range(max 1e308, min 0), 4 int range(-5..5),
             // 5 float, 6 float non-negative, 7 float non-zero
  bool valid;
  // What the variable holds afterwards. -99, the starting value, means that the validator stored
  // nothing.
  double stored;
};
class ValidatorTest : public FieldsTest, public ::testing::WithParamInterface<ValidatorCase> {};
// Set by InitValidator while the dialog is being set up, so that the script can call a validator
// directly without going through the command callback.
WindowRecord* g_ctx = nullptr;
int InitValidator(WindowRecord* c, NoValues&) {
  g_ctx = c;
  return 0;
}
// The script writes the text, calls one validator and reads the state of OK. The command callback
// reacts to Cancel alone, so no second validation can disturb the mask or the stored value.
TEST_P(ValidatorTest, FieldValidityAndStoredValue) {
  const ValidatorCase& v = GetParam();
  bool okEnabled = true;
  FieldErrorMask mask = 0;
  double d = -99;
  std::int32_t i = -99;
  float f = -99;
  h.OnModal(300, [&](DialogDriver& drv) {
    WriteDialogItemText(g_ctx, 10, v.text);
    switch (v.kind) {
      case 0: ValidateDialogFieldDouble(&g_ctx, 10, &mask, &d, 4); break;
      case 1: ValidateDialogFieldPositive(&g_ctx, 10, &mask, &d, 4); break;
      case 2: ValidateDialogFieldNonZero(&g_ctx, 10, &mask, &d, 4); break;
      case 3: ValidateDialogFieldDoubleRange(&g_ctx, 10, &mask, &d, 1e308, 0, 4); break;
      case 4: ValidateDialogFieldIntegerRange(&g_ctx, 10, &mask, &i, -5, 5, 4); break;
      case 5: ValidateDialogFieldFloat(&g_ctx, 10, &mask, &f, 4); break;
      case 6: ValidateDialogFieldFloatNonNegative(&g_ctx, 10, &mask, &f, 4); break;
      case 7: ValidateDialogFieldFloatNonZero(&g_ctx, 10, &mask, &f, 4); break;
    }
    // Has to be read while the dialog is open, before Escape closes it.
    okEnabled = drv.Enabled(1);
    drv.Key(plat::kVkEscape);
  });
  RunModalDialog(TestResources(), frame, context, none, 300, InitValidator,
                 [](WindowRecord*, NoValues&, int id) { return id == 2 ? 1 : 0; });
  EXPECT_EQ(mask == 0, v.valid);
  EXPECT_EQ(okEnabled, v.valid);
  // Picks the variable that the validator of this kind wrote: kind 4 the integer, 5 to 7 the
  // float, 0 to 3 the double. -1.5 is exact in a float, so widening it to double keeps the
  // comparison exact.
  const double stored = v.kind == 4 ? i : (v.kind >= 5 ? f : d);
  EXPECT_DOUBLE_EQ(stored, v.stored);
}
// Invalid does not imply unstored: 6 is above 5 and is stored all the same. 2147483648 is one past
// the largest 32-bit integer, and the value kept is its first nine digits, 214748364. 1e400
// overflows a double and stores 0, while 1e39 is beyond the float maximum of about 3.4e38 and
// leaves -99. Empty text reads as 0, which suits a plain double or a range holding 0 but not a
// positive or non-zero field.
INSTANTIATE_TEST_SUITE_P(
    Table, ValidatorTest,
    ::testing::Values(ValidatorCase{"EmptyDouble", "", 0, true, 0}, ValidatorCase{"EmptyPositive", "", 1, false, 0},
                      ValidatorCase{"EmptyNonZero", "", 2, false, 0}, ValidatorCase{"EmptyIntRange", "", 4, true, 0},
                      ValidatorCase{"Overflow", "1e400", 0, false, 0},
                      ValidatorCase{"IntOverflow", "2147483648", 4, false, 214748364},
                      ValidatorCase{"RangeZero", "0", 3, true, 0},
                      ValidatorCase{"RangeBelow", "-0.5", 3, false, -0.5},
                      ValidatorCase{"RangeTop", "1e308", 3, true, 1e308},
                      ValidatorCase{"IntEdgeLow", "-5", 4, true, -5}, ValidatorCase{"IntEdgeHigh", "5", 4, true, 5},
                      ValidatorCase{"IntPastHighStored", "6", 4, false, 6},
                      ValidatorCase{"IntLeftover", "42 ", 4, false, 42},
                      ValidatorCase{"PositiveTiny", "1e-300", 1, true, 1e-300},
                      ValidatorCase{"PositiveZero", "0", 1, false, 0},
                      ValidatorCase{"NonZeroNegative", "-2", 2, true, -2},
                      ValidatorCase{"FloatBeyondRange", "1e39", 5, false, -99},
                      ValidatorCase{"FloatNegativeStored", "-1.5", 6, false, -1.5},
                      ValidatorCase{"FloatZero", "0", 7, false, 0}, ValidatorCase{"FloatText", "x", 5, false, -99}),
    [](const ::testing::TestParamInfo<ValidatorCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- setting and formatting
TEST(FieldFormatTest, CompactIntegerAndFixedAndExponentTexts) {
  char buf[32];
  EXPECT_EQ(FormatIntegerCompact(-5, buf, 31), 2);
  EXPECT_STREQ(buf, "-5");
  FormatDoubleFixed(1.005, 2, buf, 31);
  char expected[32];
  // The double nearest to 1.005 lies slightly below it, so two decimals give 1.00 and not 1.01.
  // Taking the expected text from snprintf avoids writing that rounding by hand.
  std::snprintf(expected, sizeof expected, "%.2f", 1.005);
  EXPECT_STREQ(buf, expected);
  FormatDoubleSci(0.000123, 3, buf, 31);
  EXPECT_STREQ(buf, "1.230E-04");
  // Two decimals of 1e300 need 301 digits, a point and 2 more digits, 304 characters in all. The
  // buffer still held "1.230E-04", so the empty text shows that it was cleared.
  EXPECT_EQ(FormatDoubleFixed(1e300, 2, buf, 31), -1);  // does not fit: nothing rather than a cut number
  EXPECT_STREQ(buf, "");
  char spaced[] = " 1 2  3";
  RemoveSpaces(spaced, 31);
  EXPECT_STREQ(spaced, "123");
  char limited[] = "a b c d";
  // The limit is the last index looked at: 0 to 2 cover "a b", which becomes "ab", and the rest is
  // dropped.
  RemoveSpaces(limited, 2);  // looks at 3 characters only
  EXPECT_STREQ(limited, "ab");
}

// Fills the fields during set-up, so the script finds the texts in place when it starts.
int InitSetFields(WindowRecord* c, NoValues&) {
  WindowRecord* ctx = c;
  SetDialogFieldInteger(&ctx, 10, -5);
  SetDialogFieldDoubleFixed(&ctx, 11, 2, 1.005);
  return 0;
}
TEST_F(FieldsTest, SettersWriteTheFormattedValues) {
  h.OnModal(300, [](DialogDriver& d) {
    EXPECT_EQ(d.Text(10), "-5");
    char expected[32];
    std::snprintf(expected, sizeof expected, "%.2f", 1.005);
    EXPECT_EQ(d.Text(11), expected);
    d.Key(plat::kVkEscape);
  });
  RunModalDialog(TestResources(), frame, context, none, 300, InitSetFields,
                 [](WindowRecord*, NoValues&, int id) { return id == 2 ? 1 : 0; });
}

std::uint8_t g_flag = 0;
int CommandToggle(WindowRecord* c, NoValues&, int id) {
  WindowRecord* ctx = c;
  if (id == 12) ToggleDialogFieldCheck(&ctx, 12, &g_flag);
  // The radio ids are consecutive, so first and last id describe the whole group in which one
  // button is selected and the others are cleared.
  if (id >= 13 && id <= 15) SelectDialogFieldRadio(&ctx, id, 13, 15);
  return id == 1 || id == 2;
}
// Flag and box change in the command callback, so a click has to travel through the dialog to have
// an effect. The second click on 12 shows that it toggles and does not merely set.
TEST_F(FieldsTest, CheckBoxFlagAndBoxStayInStepAndRadiosSelectOne) {
  g_flag = 0;
  h.OnModal(300, [](DialogDriver& d) {
    d.Click(12);
    EXPECT_EQ(g_flag, 1);
    EXPECT_TRUE(d.Checked(12));
    d.Click(12);
    EXPECT_EQ(g_flag, 0);
    EXPECT_FALSE(d.Checked(12));
    d.Click(15);
    d.Click(13);
    EXPECT_TRUE(d.Checked(13));
    EXPECT_FALSE(d.Checked(15));
    d.Key(plat::kVkRight);  // arrows move within the group and click
    EXPECT_TRUE(d.Checked(14));
    d.Key(plat::kVkEscape);
  });
  RunModalDialog(TestResources(), frame, context, none, 300, InitFields, CommandToggle);
}

}  // namespace
}  // namespace fwtest
