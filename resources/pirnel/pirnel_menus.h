// The fitting program's menu numbers and the item numbers of every menu: the
// templates, the accelerator table, the program's dispatch and its greying
// all take them from here. An item's command id is its menu number times 256
// plus its item number, and the program enables and greys an item by that
// id, a popup's title by its menu's number. Separators take a number of
// their own, so an item's number is also its 1-based position in its popup.
#pragma once

// Menu numbers: the bar, its popups, the window menus and the Colors popups.
enum PirnelMenuId : int {
  kFitEventColorsMenu = 101,
  kFitLevelColorsMenu = 102,
  kFitAmplitudeColorsMenu = 103,
  kFitDurationColorsMenu = 104,
  kFitAmplitudeDurationColorsMenu = 105,
  kFitStatisticsColorsMenu = 106,
  kFitSweepColorsMenu = 107,
  kFitDurationScatterColorsMenu = 108,
  kFitAmplitudeScatterColorsMenu = 109,
  kFitStationarityColorsMenu = 110,
  kFitColorsMenuFirst = kFitEventColorsMenu,
  kFitColorsMenuLast = kFitStationarityColorsMenu,
  kFitMenuBar = 200,
  // The About command of the system menu; the bar's Help popup is 216.
  kFitAboutMenu = 201,
  kFitFileMenu = 202,
  // Has no popup: only the accelerators name its items.
  kFitEditMenu = 203,
  kFitSettingsMenu = 204,
  kFitViewMenu = 205,
  kFitEventMenu = 206,
  kFitLevelMenu = 207,
  kFitAmplitudeMenu = 208,
  kFitDurationMenu = 209,
  // The Amplitude/Duration window's "S&catter" menu.
  kFitAmplitudeDurationMenu = 210,
  kFitStatisticsMenu = 211,
  kFitSweepMenu = 212,
  kFitAmplitudeScatterMenu = 213,
  kFitDurationScatterMenu = 214,
  kFitStationarityMenu = 215,
  kFitHelpMenu = 216,
};

// ---------------------------------------------------------------- the bar's popups

enum FitFileItem : int {
  kFitFileOpen = 1,
  kFitFileClose = 2,
  kFitFileAdd = 3,
  kFitFileImportEvents = 5,
  // Ctrl+S names the separator in this place, so choosing it does nothing.
  kFitFileUnusedCtrlS = 6,
  kFitFileSaveEvents = 7,
  kFitFileSaveLevels = 8,
  kFitFileLoadPreferences = 10,
  kFitFileSavePreferences = 11,
  kFitFileSettings = 12,
  kFitFileExportGraph = 14,
  kFitFileExportText = 15,
  kFitFilePrint = 16,
  kFitFileExit = 18,
};

// Reached only by Ctrl+Z, Ctrl+X, Ctrl+C and Ctrl+V.
enum FitEditItem : int {
  kFitEditUndo = 1,
  kFitEditCut = 3,
  kFitEditCopy = 4,
  kFitEditPaste = 5,
};

enum FitSettingsItem : int {
  kFitSettingsEvents = 1,
  kFitSettingsReset = 3,
  kFitSettingsSweep = 4,
  kFitSettingsLevel = 5,
  kFitSettingsPreceding = 6,
  kFitSettingsFollowing = 7,
};

enum FitViewItem : int {
  kFitViewAmplitudeHistogram = 1,
  kFitViewAmplitudeScatter = 2,
  kFitViewAmplitudeDuration = 3,
  kFitViewDurationHistogram = 4,
  kFitViewDurationScatter = 5,
  kFitViewEvent = 6,
  kFitViewLevel = 7,
  kFitViewStationarity = 8,
  kFitViewStatistics = 9,
  kFitViewSweep = 10,
};

// The Help popup and the system menu's About command.
enum FitHelpItem : int { kFitHelpAbout = 1 };

// ---------------------------------------------------------------- the window menus
// The Event and Sweep menus hold only their Colors popups.

enum FitLevelItem : int { kFitLevelTagValue = 1 };

enum FitAmplitudeItem : int {
  kFitAmplitudeAutoscale = 1,
  kFitAmplitudeScaling = 2,
  kFitAmplitudeStyle = 3,
  kFitAmplitudeSettings = 5,
  kFitAmplitudeManualFit = 6,
  kFitAmplitudeAutomaticFit = 7,
};

enum FitDurationItem : int {
  kFitDurationAutoscale = 1,
  kFitDurationScaling = 2,
  kFitDurationStyle = 3,
  kFitDurationCorrection = 4,
  kFitDurationSettings = 6,
  kFitDurationManualFit = 7,
  kFitDurationAutomaticFit = 8,
};

enum FitAmplitudeDurationItem : int { kFitAmplitudeDurationScaling = 1, kFitAmplitudeDurationStyle = 2 };
enum FitAmplitudeScatterItem : int { kFitAmplitudeScatterScaling = 1, kFitAmplitudeScatterStyle = 2 };
enum FitDurationScatterItem : int { kFitDurationScatterScaling = 1, kFitDurationScatterStyle = 2 };
enum FitStatisticsItem : int { kFitStatisticsSettings = 1 };
enum FitStationarityItem : int { kFitStationaritySettings = 1, kFitStationarityStyle = 2 };

// ---------------------------------------------------------------- the Colors popups
// Each popup's last item is also its number of colours.

enum FitEventColorsItem : int {
  kFitEventColorsEvents = 1,
  kFitEventColorsHeader = 2,
  kFitEventColorsBackground = 3,
};

// The Level and Sweep windows' popups.
enum FitTableColorsItem : int {
  kFitTableColorsSelected = 1,
  kFitTableColorsUnselected = 2,
  kFitTableColorsHeader = 3,
  kFitTableColorsBackground = 4,
};

// The Amplitude and Duration histograms' popups.
enum FitHistogramColorsItem : int {
  kFitHistogramColorsHistogram = 1,
  kFitHistogramColorsFit = 2,
  kFitHistogramColorsLabels = 3,
  kFitHistogramColorsAxes = 4,
  kFitHistogramColorsBackground = 5,
};

// The three scatter plots' and the Stationarity window's popups.
enum FitPlotColorsItem : int {
  kFitPlotColorsData = 1,
  kFitPlotColorsLabels = 2,
  kFitPlotColorsAxes = 3,
  kFitPlotColorsBackground = 4,
};

enum FitStatisticsColorsItem : int {
  kFitStatisticsColorsHeader = 1,
  kFitStatisticsColorsOthers = 2,
  kFitStatisticsColorsBackground = 3,
};
