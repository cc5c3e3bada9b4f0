// The File menu commands that open data and event tables, run the
// simulator, load events and leak templates, save events, start a new
// document and end the program, with the step they share.
#pragma once

#include <cstdint>

struct WindowRecord;

void NewDocument(WindowRecord* frame);
void OpenDataFile(WindowRecord* frame);
// File > Open Events: a table of version 3 or later with the data files it
// names; the first of them becomes current.
void OpenEventFile(WindowRecord* frame);
// File > Load Events: replaces the events of the open data file with those
// of a table without data-file lines or of an SKM dwell file.
void LoadEvents(WindowRecord* frame);
// File > Open Model: reads a kinetic model file and shows the model in the
// Kinetic Model window.
void OpenKineticModel(WindowRecord* frame);
// File > Simulator: simulates sweeps from the kinetic model into a data
// file and the filter's step response into a second file.
void RunSimulator(WindowRecord* frame);
// File > Load Leak: reads a leak template text file, one value per line.
void LoadLeakTemplate(WindowRecord* frame);
// Makes a newly opened data file current and shows it in the Data window.
void LoadOpenedDataFile(WindowRecord* frame, std::int32_t file, std::int32_t longestSweep);
// 0 saved (or nothing to save), -1 the name dialog was cancelled, else the
// error of a failed write.
int SaveEvents(WindowRecord* frame);
int SaveEventsAs(WindowRecord* frame);
// File > Exit and the frame's close request.
void CloseDocument(WindowRecord* frame);
void InitFileCommandsModule();
