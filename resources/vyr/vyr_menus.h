// The numbers of the analysis program's menus and of their items, shared by
// the menu templates, the accelerator table and the commands' dispatchers.
//
// A command's id is menu * 256 + item; the program enables and greys an item
// by that id and a submenu's title by its menu's number. An item's number is
// its position in its menu counted from 1, separators and submenus included.
#pragma once

// Menu numbers: the bar, the menus of the bar and of each window kind, the
// submenus of the Data menu and the Colors submenus of the windows.
enum VyrMenuId : int {
  kVyrEventsColorsMenu = 100,
  kVyrDataColorsMenu = 101,
  kVyrSweepHistogramColorsMenu = 102,
  kVyrDatasetColorsMenu = 103,
  kVyrModelColorsMenu = 104,
  kVyrFilelistColorsMenu = 105,
  kVyrSelectionColorsMenu = 106,
  kVyrSelectionHistogramColorsMenu = 107,
  kVyrFileMenu = 202,
  // No menu shows the Edit menu's items; only accelerators send them.
  kVyrEditMenu = 203,
  kVyrViewMenu = 204,
  kVyrDataMenu = 205,
  kVyrEventsMenu = 206,
  kVyrSweepHistogramMenu = 207,
  kVyrDatasetMenu = 208,
  kVyrHelpMenu = 209,
  kVyrFilelistMenu = 229,
  kVyrMenuBar = 230,
  kVyrModelMenu = 231,
  kVyrEraseEventsMenu = 232,
  kVyrAnalysisMenu = 233,
  kVyrSweepSelectionMenu = 234,
  kVyrSelectionMenu = 246,
  kVyrSelectionHistogramMenu = 247,
};

// ---------------------------------------------------------------- the bar's menus

enum FileMenuItem : int {
  kFileNew = 1,
  kFileOpenData = 2,
  kFileOpenEvents = 3,
  // A separator, yet Ctrl+W sends its number; nothing handles it.
  kFileCtrlWSeparator = 4,
  kFileOpenModel = 5,
  kFileSimulator = 6,
  kFileLoadEvents = 8,
  kFileSaveEvents = 9,
  kFileSaveEventsAs = 10,
  kFileLoadLeak = 12,
  kFileLoadPreferences = 14,
  kFileSavePreferences = 15,
  kFileSettings = 16,
  kFileExportBinary = 18,
  kFileExportGraph = 19,
  kFileExportText = 20,
  kFilePrint = 21,
  kFileExit = 23,
};

// Sent by Ctrl+C and Ctrl+V; only Copy does something.
enum EditMenuItem : int {
  kEditCopy = 4,
  kEditPaste = 5,
};

enum ViewMenuItem : int {
  kViewData = 1,
  kViewDataset = 2,
  kViewEvents = 3,
  kViewFilelist = 4,
  kViewModel = 5,
  kViewSelection = 6,
  kViewSelectionHistogram = 7,
  kViewSweepHistogram = 8,
};

enum HelpMenuItem : int {
  kHelpAbout = 1,
};

// ---------------------------------------------------------------- the windows' menus
// The Events and Dataset menus hold only their Colors submenus.

// Positions 6, 8, 13 and 16 hold the Analysis, Events, Selection and Colors submenus.
enum DataMenuItem : int {
  kDataFilter = 1,
  kDataSettings = 3,
  kDataStatus = 4,
  kDataDetection = 5,
  kDataLeakSettings = 10,
  kDataLeakCorrection = 11,
  kDataDisplay = 15,
};

// Data > Analysis.
enum AnalysisMenuItem : int {
  kAnalysisSweep = 1,
  kAnalysisAllRemaining = 2,
  kAnalysisAll = 3,
};

// Data > Events.
enum EraseEventsMenuItem : int {
  kEraseSweepRemaining = 1,
  kEraseSweep = 2,
  kEraseAllRemaining = 3,
  kEraseAll = 4,
};

// Data > Selection.
enum SweepSelectionMenuItem : int {
  kSweepSelectionApplyTo = 1,
  kSweepSelectionDeselectSweep = 2,
  kSweepSelectionDeselectAll = 3,
  kSweepSelectionRestoreSweep = 4,
  kSweepSelectionRestoreAll = 5,
  kSweepSelectionSelectSweep = 6,
  kSweepSelectionNextSweep = 8,
  kSweepSelectionPreviousSweep = 9,
};

enum SweepHistogramMenuItem : int {
  kSweepHistogramAutoScale = 1,
  kSweepHistogramScaling = 2,
  kSweepHistogramStyle = 3,
  kSweepHistogramFilter = 4,
  kSweepHistogramSettings = 6,
  kSweepHistogramManualFit = 7,
  kSweepHistogramAutomaticFit = 8,
  kSweepHistogramSetDetection = 9,
};

enum SelectionHistogramMenuItem : int {
  kSelectionHistogramAutoscale = 1,
  kSelectionHistogramScaling = 2,
  kSelectionHistogramStyle = 3,
  kSelectionHistogramFilter = 4,
  kSelectionHistogramSettings = 6,
  kSelectionHistogramManualFit = 7,
  kSelectionHistogramAutomaticFit = 8,
};

enum FilelistMenuItem : int {
  kFilelistRemove = 1,
};

enum ModelMenuItem : int {
  kModelSettings = 1,
  kModelHmm = 2,
};

enum SelectionMenuItem : int {
  kSelectionLoad = 1,
  kSelectionUnload = 2,
  kSelectionDeselectFailed = 4,
  kSelectionDisplay = 6,
};

// ---------------------------------------------------------------- Colors submenus
// Each window kind lists its colours in the order of these items.

enum EventsColorsItem : int {
  kEventsColorEntries = 1,
  kEventsColorHeader = 2,
  kEventsColorBackground = 3,
};

enum DataColorsItem : int {
  kDataColorBackground = 1,
  kDataColorData = 2,
  kDataColorGrid = 3,
  kDataColorLeakTemplate = 4,
  kDataColorProposedEvent = 5,
  kDataColorReconstructed = 6,
  kDataColorRelevantSegment = 7,
  kDataColorZeroCurrent = 8,
};

// The Sweep and the Selection Histogram share their Colors items.
enum HistogramColorsItem : int {
  kHistogramColorHistogram = 1,
  kHistogramColorFit = 2,
  kHistogramColorLabels = 3,
  kHistogramColorAxes = 4,
  kHistogramColorBackground = 5,
};

enum DatasetColorsItem : int {
  kDatasetColorSweepEntries = 1,
  kDatasetColorOtherEntries = 2,
  kDatasetColorHeader = 3,
  kDatasetColorBackground = 4,
};

enum ModelColorsItem : int {
  kModelColorModel = 1,
  kModelColorHeader = 2,
  kModelColorBackground = 3,
};

enum FilelistColorsItem : int {
  kFilelistColorFiles = 1,
  kFilelistColorHeader = 2,
  kFilelistColorBackground = 3,
};

enum SelectionColorsItem : int {
  kSelectionColorEntries = 1,
  kSelectionColorHeader = 2,
  kSelectionColorBackground = 3,
};
