// Resources of the analysis program: menus, accelerators, strings, dialogs.
#pragma once

#include "platform/res/res.h"

const plat::res::ResourceSet& VyrResources();

// Menu numbers of the analysis program's menu resources.
enum VyrMenuId : int {
  kVyrMenuBar = 230,
  kVyrFileMenu = 202,
  kVyrViewMenu = 204,
  kVyrHelpMenu = 209,
  kVyrDataMenu = 205,
  kVyrEventsMenu = 206,
  kVyrSweepHistogramMenu = 207,
  kVyrDatasetMenu = 208,
  kVyrFilelistMenu = 229,
  kVyrModelMenu = 231,
  kVyrSelectionMenu = 246,
  kVyrSelectionHistogramMenu = 247,
};
