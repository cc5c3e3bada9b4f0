// Dialog-field helpers: values move between a dialog's variables and its
// controls, and each edited field is checked as it changes. A field that
// holds no valid value sets its bit in the dialog's FieldErrorMask, and OK
// (control 1) stays greyed while any bit is set.
//
// Every helper takes the address of the variable that holds the dialog's
// context record.
#pragma once

#include <cstdint>

#include "framework/dialogs.h"

using FieldErrorMask = std::uint32_t;

// The helpers read at most this many characters of a field; a longer text is
// not a valid value (rather than a different number cut from it).
inline constexpr int kFieldTextLength = 31;

int SetDialogFieldCheck(WindowRecord** dialog, int id, std::uint8_t flag);
int SetDialogFieldRadio(WindowRecord** dialog, int firstId, int lastId, int checkedId);
int SelectDialogFieldRadio(WindowRecord** dialog, int checkedId, int firstId, int lastId);
int ToggleDialogFieldCheck(WindowRecord** dialog, int id, std::uint8_t* flag);
int SetDialogFieldText(WindowRecord** dialog, int id, const char* text, int ignored);
int SetDialogFieldInteger(WindowRecord** dialog, int id, std::int32_t value);
int SetDialogFieldDoubleFixed(WindowRecord** dialog, int id, int precision, double value);
int SetDialogFieldDoubleSci(WindowRecord** dialog, int id, double value);
int SetDialogFieldFloatSci(WindowRecord** dialog, int id, float value);
int SetDialogFieldFloatFixed(WindowRecord** dialog, int id, float value);

// Formatting into the caller's buffer of maxLength + 1 bytes; the length, or
// -1 (empty text) when the number does not fit.
int FormatIntegerCompact(std::int32_t value, char* buffer, int maxLength);
int FormatDoubleFixed(double value, int precision, char* buffer, int maxLength);
int FormatDoubleSci(double value, int precision, char* buffer, int maxLength);
void RemoveSpaces(char* text, int maxLength);

int GetDialogFieldInteger(WindowRecord** dialog, int id, std::int32_t* value);
int GetDialogFieldDouble(WindowRecord** dialog, int id, double* value);
int GetDialogFieldFloat(WindowRecord** dialog, int id, float* value);

int ValidateDialogFieldIntegerRange(WindowRecord** dialog, int id, FieldErrorMask* mask, std::int32_t* value,
                                    std::int32_t min, std::int32_t max, int bit);
int ValidateDialogFieldDouble(WindowRecord** dialog, int id, FieldErrorMask* mask, double* value, int bit);
int ValidateDialogFieldPositive(WindowRecord** dialog, int id, FieldErrorMask* mask, double* value, int bit);
int ValidateDialogFieldDoubleRange(WindowRecord** dialog, int id, FieldErrorMask* mask, double* value, double max,
                                   double min, int bit);
int ValidateDialogFieldNonZero(WindowRecord** dialog, int id, FieldErrorMask* mask, double* value, int bit);
int ValidateDialogFieldFloat(WindowRecord** dialog, int id, FieldErrorMask* mask, float* value, int bit);
int ValidateDialogFieldFloatNonNegative(WindowRecord** dialog, int id, FieldErrorMask* mask, float* value, int bit);
int ValidateDialogFieldFloatNonZero(WindowRecord** dialog, int id, FieldErrorMask* mask, float* value, int bit);

void InitDialogFieldModule();
