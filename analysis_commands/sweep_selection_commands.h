// Data > Selection: the commands that edit the relevant segments of the open
// data files sweep by sweep (Apply To, Deselect, Restore, Select), and the
// steps through the sweeps of the current data file. Every command works on
// the current sweep of the current data file and does nothing without one.
#pragma once

#include <cstdint>

struct DataFileRecord;
struct DocumentState;
struct SweepRecord;
struct WindowRecord;

void ApplySelectionToSweeps(WindowRecord* frame);
// Copies the source's relevant segments, clipped at each target's end, into
// the sweep records after `start` up to the next series header, while
// *remaining is 0 (no limit) or more than the number done; a target of
// another sampling interval ends the call. The number done is taken from a
// positive *remaining. False only when a boundary list could not grow
// (targets done before keep their new segments).
bool ApplySelectionToSweep(WindowRecord* frame, DataFileRecord* file, const SweepRecord* source,
                           std::int32_t start, std::int32_t* remaining);
void DeselectSweep(WindowRecord* frame);
void DeselectAllSweeps(WindowRecord* frame);
void RestoreSweep(WindowRecord* frame);
void RestoreAllSweeps(WindowRecord* frame);
void SelectSweep(WindowRecord* frame);
void GoToNextSweep(WindowRecord* frame);
void GoToPreviousSweep(WindowRecord* frame);

// Copies the source's boundaries into the target, growing its list when
// needed; the first boundary past the target's end ends the copy (an end of
// a pair becomes the target's end, a start is dropped with all later ones).
// False after the memory message when the list could not grow.
bool CopyClippedSegments(WindowRecord* frame, SweepRecord* target, const SweepRecord* source);

// Makes record `sweep` of the current data file the current sweep the way
// Next Sweep does: loads it, rebuilds the sweep histogram, renews the
// Detection dialog's proposal when it is open and the Events window's scroll
// range, moves the sweep table's highlight, and marks the windows that show
// the sweep. The caller redraws.
void MakeSweepCurrent(DocumentState* document, std::int32_t sweep);
// Makes a data file current with one of its sweeps (a negative sweep: its
// first) and shows it, as choosing the file in the Filelist window does.
void MakeFileSweepCurrent(WindowRecord* frame, std::int32_t file, std::int32_t sweep);

void InitSweepCommandsModule();
