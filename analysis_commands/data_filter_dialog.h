// The "Data Filter" dialog (Data > Filter): how every loaded sweep is
// filtered (Gaussian low-pass, one of three inverse filters, or none), the
// recording's bandwidth and the sample multiplier; its "Update" button
// designs the inverse-filter coefficients.
#pragma once

struct DataFilterValues;
struct WindowRecord;

void DoDataFilter(WindowRecord* frame);
// Runs the dialog; after OK with valid fields, applies the settings.
void RunDataFilterDialog(WindowRecord* frame);
int ShowDataFilterDialogBox(WindowRecord* context, DataFilterValues& values);
int FillDataFilterCombo(WindowRecord* context);
int InitDataFilterDialog(WindowRecord* context, DataFilterValues& values);
int HandleDataFilterItem(WindowRecord* context, DataFilterValues& values, int itemId);
// "Update": designs the coefficients of the inverse filter of the 1-based
// combo entry with the run's current values and stores them in the
// document at once; every failure shows its message and keeps the old ones.
int ComputeInverseFilterCoefficients(WindowRecord* context, DataFilterValues* values, int entry);
// The leak template as a unit step response: one value per entry (its sum
// over its count, 0 where it has no count), from the global heap; null
// when there is no memory.
float* ConvertTemplateToStepResponse(WindowRecord* frame);
void ApplyDataFilterIfAccepted(WindowRecord* frame, const DataFilterValues& values, int result);
// Stores the run's six settings; re-filters the current sweep when the
// filtering changed (asking first while events exist).
void ApplyDataFilterSettings(WindowRecord* frame, const DataFilterValues& values);
// The current sweep read and filtered again, the sweep histogram rebuilt,
// the Detection and Correction dialogs brought up to date and the Data and
// Sweep Histogram windows redrawn.
void RefilterCurrentSweep(WindowRecord* frame);
void InitDataFilterModule();
