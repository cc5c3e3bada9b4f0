/*
 * Moves values between dialog controls and variables, and keeps the OK button in step with the
 * validity of the fields. Setters format a number, strip its spaces and write the text; getters
 * read the text back, check its length and parse it. Each validator runs a getter, applies its own
 * condition and passes the outcome to UpdateMask, which changes the caller's mask. The mask must
 * start out matching the state of the button, because the button is touched only when the mask
 * changes between zero and non-zero.
 */
#include "framework/fields.h"

#include <cstring>
#include <string>

#include "framework/base/decimal.h"
#include "platform/dialogs/dialogs.h"

namespace {

bool g_fieldModuleReady = false;

// The caller's variable is read anew at each call. A null address and a null record both come out
// as null.
WindowRecord* Rec(WindowRecord** dialog) { return dialog ? *dialog : nullptr; }

// Large enough for any double in fixed notation, so a field always shows the
// whole value (a value too long to read back then makes the field invalid).
constexpr int kWideBuffer = 400;

// Any non-zero result of the write is reduced to -1.
int WriteField(WindowRecord** dialog, int id, const char* text) {
  return WriteDialogItemText(Rec(dialog), id, text) == 0 ? 0 : -1;
}

// The field's text; false when it is longer than the helpers read.
bool ReadField(WindowRecord** dialog, int id, std::string* text) {
  text->clear();
  WindowRecord* r = Rec(dialog);
  plat::GetItemText(r ? r->hwnd : plat::kNoWindow, id, text);
  // An overlong text is still handed back whole, so the getters parse it as well, but they report
  // failure because of this result.
  return static_cast<int>(text->size()) <= kFieldTextLength;
}

// Sets or clears the field's bit; OK follows only when the mask turns
// between empty and not empty.
int UpdateMask(WindowRecord** dialog, FieldErrorMask* mask, bool valid, int bit) {
  const FieldErrorMask old = *mask;
  // Bit numbers wrap at 32, so 33 shares a bit with 1; fields of one dialog need numbers that stay
  // distinct after the wrap.
  const FieldErrorMask b = FieldErrorMask{1} << (static_cast<unsigned>(bit) % 32u);
  if (valid) {
    *mask &= ~b;
    // With mask 0110, making bit 2 valid leaves 0010 and OK stays greyed; making bit 1 valid as
    // well gives 0 and enables it.
    if (*mask == 0 && old != 0) EnableDialogItem(Rec(dialog), 1);
  } else {
    *mask |= b;
    if (old == 0) DisableDialogItem(Rec(dialog), 1);
  }
  // The result is 0 for valid and invalid fields alike, so callers of the validators must look at
  // the mask.
  return 0;
}

}  // namespace

// ---------------------------------------------------------------- setting
int SetDialogFieldCheck(WindowRecord** dialog, int id, std::uint8_t flag) {
  return SetDialogItemCheck(Rec(dialog), id, flag ? 1 : 0);
}
int SetDialogFieldRadio(WindowRecord** dialog, int firstId, int lastId, int checkedId) {
  return SetDialogRadioButton(Rec(dialog), firstId, lastId, checkedId);
}
// Takes the checked id first, unlike SetDialogFieldRadio, and returns 0 whatever the platform call
// reports.
int SelectDialogFieldRadio(WindowRecord** dialog, int checkedId, int firstId, int lastId) {
  SetDialogRadioButton(Rec(dialog), firstId, lastId, checkedId);
  return 0;
}
// The variable is flipped first and the control then shows its new value, so the two agree. Any
// non-zero flag turns to 0.
int ToggleDialogFieldCheck(WindowRecord** dialog, int id, std::uint8_t* flag) {
  if (!flag) return 0;
  *flag = *flag ? 0 : 1;
  SetDialogItemCheck(Rec(dialog), id, *flag);
  return 0;
}
int SetDialogFieldText(WindowRecord** dialog, int id, const char* text, int) { return WriteField(dialog, id, text); }

// The longest value, -2147483648, has 11 characters, well within the field limit.
int SetDialogFieldInteger(WindowRecord** dialog, int id, std::int32_t value) {
  char buf[kFieldTextLength + 1];
  FormatIntegerCompact(value, buf, kFieldTextLength);
  return WriteField(dialog, id, buf);
}
// The largest double has 309 digits before the point, so with a sign, the point and two decimals
// it takes 313 characters, and the buffer leaves room for a higher precision.
int SetDialogFieldDoubleFixed(WindowRecord** dialog, int id, int precision, double value) {
  char buf[kWideBuffer];
  FormatDouble(value, precision, "f", buf, kWideBuffer);
  RemoveSpaces(buf, kWideBuffer - 1);
  return WriteField(dialog, id, buf);
}
// Only two decimals of the mantissa are shown, so a value read back from the field may be rounded:
// 12345 would return as 12300.
int SetDialogFieldDoubleSci(WindowRecord** dialog, int id, double value) {
  char buf[kWideBuffer];
  FormatDouble(value, 2, "E", buf, kWideBuffer);
  RemoveSpaces(buf, kWideBuffer - 1);
  return WriteField(dialog, id, buf);
}
int SetDialogFieldFloatSci(WindowRecord** dialog, int id, float value) {
  return SetDialogFieldDoubleSci(dialog, id, static_cast<double>(value));
}
int SetDialogFieldFloatFixed(WindowRecord** dialog, int id, float value) {
  return SetDialogFieldDoubleFixed(dialog, id, 2, static_cast<double>(value));
}

// ---------------------------------------------------------------- formatting
int FormatIntegerCompact(std::int32_t value, char* buffer, int maxLength) {
  if (!buffer || maxLength < 0) return -1;
  char tmp[16];
  FormatInteger(value, tmp);
  RemoveSpaces(tmp, 15);
  const int n = static_cast<int>(std::strlen(tmp));
  // A number that is too long is refused, not cut: -12345 has 6 characters, so a maxLength of 5
  // gives an empty text and -1.
  if (n > maxLength) {
    buffer[0] = '\0';
    return -1;
  }
  // The extra byte is the terminator, which is why the buffer must hold maxLength + 1 bytes.
  std::memcpy(buffer, tmp, static_cast<std::size_t>(n) + 1);
  return n;
}
int FormatDoubleFixed(double value, int precision, char* buffer, int maxLength) {
  if (!buffer || maxLength < 0) return -1;
  // FormatDouble takes the buffer size, while RemoveSpaces takes the last index, hence the
  // difference of one. The length is measured again after the spaces are gone.
  const int n = FormatDouble(value, precision, "f", buffer, maxLength + 1);
  if (n >= 0) RemoveSpaces(buffer, maxLength);
  return n < 0 ? -1 : static_cast<int>(std::strlen(buffer));
}
int FormatDoubleSci(double value, int precision, char* buffer, int maxLength) {
  if (!buffer || maxLength < 0) return -1;
  const int n = FormatDouble(value, precision, "E", buffer, maxLength + 1);
  if (n >= 0) RemoveSpaces(buffer, maxLength);
  return n < 0 ? -1 : static_cast<int>(std::strlen(buffer));
}
// Closes up the text in place: kept characters move left over the spaces, so "1 2 3" becomes
// "123". The write index never passes the read index, so nothing is overwritten before it is read.
// maxLength is the last index examined, not a size.
void RemoveSpaces(char* text, int maxLength) {
  if (!text || maxLength < 0) return;
  int out = 0;
  bool removed = false;
  int i = 0;
  for (; i <= maxLength && text[i] != '\0'; ++i) {
    if (text[i] == ' ') {
      removed = true;
      continue;
    }
    text[out++] = text[i];
  }
  // If no space was found, the text keeps its own terminator. Writing one anyway could land at
  // maxLength + 1, past the buffer, when every position was filled.
  if (removed) text[out] = '\0';
}

// ---------------------------------------------------------------- reading
int GetDialogFieldInteger(WindowRecord** dialog, int id, std::int32_t* value) {
  std::string text;
  const bool fits = ReadField(dialog, id, &text);
  std::int32_t v = 0;
  const int r = ParseInteger(&v, text.c_str());
  // The variable is written even when the call fails, so a caller must test the result before
  // using it.
  if (value) *value = v;
  return fits && r == 0 ? 0 : -1;
}
int GetDialogFieldDouble(WindowRecord** dialog, int id, double* value) {
  std::string text;
  const bool fits = ReadField(dialog, id, &text);
  double v = 0;
  const int r = ParseDouble(&v, text.c_str());
  if (value) *value = v;
  return fits && r == 0 ? 0 : -1;
}
int GetDialogFieldFloat(WindowRecord** dialog, int id, float* value) {
  double v = 0;
  // Unlike the integer and double getters, this one leaves the variable alone on failure.
  if (GetDialogFieldDouble(dialog, id, &v) != 0) return -1;
  // A number beyond the float range is not a valid float field.
  if (v > 3.4028234663852886e38 || v < -3.4028234663852886e38) return -1;
  if (value) *value = static_cast<float>(v);
  return 0;
}

// ---------------------------------------------------------------- validators
int ValidateDialogFieldIntegerRange(WindowRecord** dialog, int id, FieldErrorMask* mask, std::int32_t* value,
                                    std::int32_t min, std::int32_t max, int bit) {
  std::int32_t v = 0;
  // Both limits are allowed: with 1 to 10, the value 10 passes and 11 sets the bit. An
  // out-of-range number is still stored.
  const bool ok = GetDialogFieldInteger(dialog, id, &v) == 0 && v >= min && v <= max;
  if (value) *value = v;
  return UpdateMask(dialog, mask, ok, bit);
}
int ValidateDialogFieldDouble(WindowRecord** dialog, int id, FieldErrorMask* mask, double* value, int bit) {
  double v = 0;
  const bool ok = GetDialogFieldDouble(dialog, id, &v) == 0;
  if (value) *value = v;
  return UpdateMask(dialog, mask, ok, bit);
}
int ValidateDialogFieldPositive(WindowRecord** dialog, int id, FieldErrorMask* mask, double* value, int bit) {
  double v = 0;
  // Zero counts as an error here, as do negative numbers.
  const bool ok = GetDialogFieldDouble(dialog, id, &v) == 0 && v > 0;
  if (value) *value = v;
  return UpdateMask(dialog, mask, ok, bit);
}
// The maximum comes before the minimum in the parameters, the reverse of the integer version. Both
// ends are allowed.
int ValidateDialogFieldDoubleRange(WindowRecord** dialog, int id, FieldErrorMask* mask, double* value, double max,
                                   double min, int bit) {
  double v = 0;
  const bool ok = GetDialogFieldDouble(dialog, id, &v) == 0 && v >= min && v <= max;
  if (value) *value = v;
  return UpdateMask(dialog, mask, ok, bit);
}
int ValidateDialogFieldNonZero(WindowRecord** dialog, int id, FieldErrorMask* mask, double* value, int bit) {
  double v = 0;
  const bool ok = GetDialogFieldDouble(dialog, id, &v) == 0 && v != 0;
  if (value) *value = v;
  return UpdateMask(dialog, mask, ok, bit);
}
int ValidateDialogFieldFloat(WindowRecord** dialog, int id, FieldErrorMask* mask, float* value, int bit) {
  const bool ok = GetDialogFieldFloat(dialog, id, value) == 0;
  return UpdateMask(dialog, mask, ok, bit);
}
int ValidateDialogFieldFloatNonNegative(WindowRecord** dialog, int id, FieldErrorMask* mask, float* value, int bit) {
  float v = 0;
  const bool parsed = GetDialogFieldFloat(dialog, id, &v) == 0;
  // A negative number is stored although it sets the error bit; text that can't be parsed leaves
  // the variable unchanged.
  if (parsed && value) *value = v;
  const bool ok = parsed && v >= 0;
  return UpdateMask(dialog, mask, ok, bit);
}
int ValidateDialogFieldFloatNonZero(WindowRecord** dialog, int id, FieldErrorMask* mask, float* value, int bit) {
  float v = 0;
  const bool parsed = GetDialogFieldFloat(dialog, id, &v) == 0;
  if (parsed && value) *value = v;
  // The test is made on the value after narrowing to float, so 1e-50, which becomes 0 as a float,
  // counts as zero.
  const bool ok = parsed && v != 0;
  return UpdateMask(dialog, mask, ok, bit);
}

void InitDialogFieldModule() { g_fieldModuleReady = true; }
