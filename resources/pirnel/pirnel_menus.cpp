// The menu bar, the window menus, the Colors popups and accelerator table 1 of
// the fitting program.
#include "resources/pirnel/pirnel_menus.h"
#include "resources/pirnel/pirnel_resources.h"

namespace {

using plat::res::AccelTemplate;
using plat::res::AccelTemplateEntry;
using plat::res::Item;
using plat::res::MenuItemTemplate;
using plat::res::MenuTemplate;
using plat::res::Popup;
using plat::res::Separator;

// Packs the menu number into the high byte and the item into the low one: File's Open is 202 * 256
// + 1 = 51713. Both parts must stay below 256. An item of 256 would carry into the next menu's
// number, and a menu of 256 would wrap to 0 in the cast. The result must stay unsigned, as the
// window menus' ids lie above 32767.
constexpr std::uint16_t Id(int menu, int item) { return static_cast<std::uint16_t>(menu * 256 + item); }

// The order here has to agree with the numbers in the header, where separators count: the one
// after Add is 4, so Import Events is 5. Inserting or moving an entry means renumbering those
// after it. The key names after the tab are only text; the keys themselves work through kAccel1.
constexpr MenuItemTemplate kFile[] = {
    Item("&Open...\tCtrl+O", Id(kFitFileMenu, kFitFileOpen)),
    Item("&Close\tCtrl+W", Id(kFitFileMenu, kFitFileClose)),
    Item("&Add...", Id(kFitFileMenu, kFitFileAdd)),
    Separator(),
    Item("&Import Events...", Id(kFitFileMenu, kFitFileImportEvents)),
    Separator(),
    Item("Save &Events...", Id(kFitFileMenu, kFitFileSaveEvents)),
    Item("Save &Levels...", Id(kFitFileMenu, kFitFileSaveLevels)),
    Separator(),
    Item("Loa&d Preferences...", Id(kFitFileMenu, kFitFileLoadPreferences)),
    Item("&Save Preferences...", Id(kFitFileMenu, kFitFileSavePreferences)),
    Item("Sett&ings...", Id(kFitFileMenu, kFitFileSettings)),
    Separator(),
    Item("Export &Graph..", Id(kFitFileMenu, kFitFileExportGraph)),
    Item("Export &Text...", Id(kFitFileMenu, kFitFileExportText)),
    Item("&Print...\tCtl+P", Id(kFitFileMenu, kFitFilePrint)),
    Separator(),
    Item("E&xit", Id(kFitFileMenu, kFitFileExit)),
};

// The separator takes place 2, so Reset is 3.
constexpr MenuItemTemplate kSettings[] = {
    Item("&Events...", Id(kFitSettingsMenu, kFitSettingsEvents)),
    Separator(),
    Item("&Reset", Id(kFitSettingsMenu, kFitSettingsReset)),
    Item("S&weep...", Id(kFitSettingsMenu, kFitSettingsSweep)),
    Item("&Level...", Id(kFitSettingsMenu, kFitSettingsLevel)),
    Item("&Preceding...", Id(kFitSettingsMenu, kFitSettingsPreceding)),
    Item("&Following...", Id(kFitSettingsMenu, kFitSettingsFollowing)),
};

// Has no separators, so the items run from 1 to 10 without a gap. The "&" moves along the names
// that begin alike to keep the mnemonics distinct: A, m and p for the three Amplitude entries.
constexpr MenuItemTemplate kView[] = {
    Item("&Amplitude Histogram", Id(kFitViewMenu, kFitViewAmplitudeHistogram)),
    Item("A&mplitude Scatter", Id(kFitViewMenu, kFitViewAmplitudeScatter)),
    Item("Am&plitude/Duration", Id(kFitViewMenu, kFitViewAmplitudeDuration)),
    Item("&Duration Histogram", Id(kFitViewMenu, kFitViewDurationHistogram)),
    Item("D&uration Scatter ", Id(kFitViewMenu, kFitViewDurationScatter)),
    Item("&Event", Id(kFitViewMenu, kFitViewEvent)),
    Item("&Level", Id(kFitViewMenu, kFitViewLevel)),
    Item("S&tationarity", Id(kFitViewMenu, kFitViewStationarity)),
    Item("&Statistics", Id(kFitViewMenu, kFitViewStatistics)),
    Item("S&weep", Id(kFitViewMenu, kFitViewSweep)),
};

// This About has the id 216 * 256 + 1 = 55297. The system menu's About belongs to menu 201 and so
// has another id, 51457, which a handler must treat separately.
constexpr MenuItemTemplate kHelp[] = {
    Item("&About Pirnel...", Id(kFitHelpMenu, kFitHelpAbout)),
};

// Popup receives no menu number, so a popup's number shows only in the ids of its items. Positions
// do not follow the numbers either: Settings is second in the bar but is menu 204, because the
// Edit menu, 203, has no popup.
constexpr MenuItemTemplate kBar[] = {
    Popup("&File", kFile),
    Popup("&Settings", kSettings),
    Popup("&View", kView),
    Popup("&Help", kHelp),
};

// ---- colour popups
constexpr MenuItemTemplate kEventColors[] = {
    Item("&Events...", Id(kFitEventColorsMenu, kFitEventColorsEvents)),
    Item("&Header...", Id(kFitEventColorsMenu, kFitEventColorsHeader)),
    Item("&Background...", Id(kFitEventColorsMenu, kFitEventColorsBackground)),
};
// Uses the same item numbers as kSweepColors and differs only in the menu number: Selected is 102
// * 256 + 1 = 26113 here and 27393 there.
constexpr MenuItemTemplate kLevelColors[] = {
    Item("&Selected...", Id(kFitLevelColorsMenu, kFitTableColorsSelected)),
    Item("&Unselected...", Id(kFitLevelColorsMenu, kFitTableColorsUnselected)),
    Item("&Header...", Id(kFitLevelColorsMenu, kFitTableColorsHeader)),
    Item("&Background...", Id(kFitLevelColorsMenu, kFitTableColorsBackground)),
};
// Shares its item numbers with the duration popup, so the high byte, 103 or 104, tells which
// histogram a colour belongs to.
constexpr MenuItemTemplate kAmplitudeColors[] = {
    Item("&Histogram...", Id(kFitAmplitudeColorsMenu, kFitHistogramColorsHistogram)),
    Item("&Fit...", Id(kFitAmplitudeColorsMenu, kFitHistogramColorsFit)),
    Item("&Labels...", Id(kFitAmplitudeColorsMenu, kFitHistogramColorsLabels)),
    Item("&Axes...", Id(kFitAmplitudeColorsMenu, kFitHistogramColorsAxes)),
    Item("&Background...", Id(kFitAmplitudeColorsMenu, kFitHistogramColorsBackground)),
};
constexpr MenuItemTemplate kDurationColors[] = {
    Item("&Histogram...", Id(kFitDurationColorsMenu, kFitHistogramColorsHistogram)),
    Item("&Fit...", Id(kFitDurationColorsMenu, kFitHistogramColorsFit)),
    Item("&Labels...", Id(kFitDurationColorsMenu, kFitHistogramColorsLabels)),
    Item("&Axes...", Id(kFitDurationColorsMenu, kFitHistogramColorsAxes)),
    Item("&Background...", Id(kFitDurationColorsMenu, kFitHistogramColorsBackground)),
};
// One of four popups built on the plot colour items; Data is 1 and Background 4 in each of them.
constexpr MenuItemTemplate kAmplitudeDurationColors[] = {
    Item("&Data...", Id(kFitAmplitudeDurationColorsMenu, kFitPlotColorsData)),
    Item("&Labels...", Id(kFitAmplitudeDurationColorsMenu, kFitPlotColorsLabels)),
    Item("&Axes...", Id(kFitAmplitudeDurationColorsMenu, kFitPlotColorsAxes)),
    Item("&Background...", Id(kFitAmplitudeDurationColorsMenu, kFitPlotColorsBackground)),
};
// Header is item 1 here, 2 in the event popup and 3 in the level and sweep popups, so item numbers
// cannot be carried over from one to another.
constexpr MenuItemTemplate kStatisticsColors[] = {
    Item("&Header...", Id(kFitStatisticsColorsMenu, kFitStatisticsColorsHeader)),
    Item("&Others...", Id(kFitStatisticsColorsMenu, kFitStatisticsColorsOthers)),
    Item("&Background...", Id(kFitStatisticsColorsMenu, kFitStatisticsColorsBackground)),
};
constexpr MenuItemTemplate kSweepColors[] = {
    Item("&Selected...", Id(kFitSweepColorsMenu, kFitTableColorsSelected)),
    Item("&Unselected...", Id(kFitSweepColorsMenu, kFitTableColorsUnselected)),
    Item("&Header...", Id(kFitSweepColorsMenu, kFitTableColorsHeader)),
    Item("&Background...", Id(kFitSweepColorsMenu, kFitTableColorsBackground)),
};
// The two scatter popups are numbered in the opposite order to their window menus. For the other
// windows the window menu is the Colors menu plus 105, but 108 + 105 = 213 is the amplitude
// scatter menu, not this one's, which is 214.
constexpr MenuItemTemplate kDurationScatterColors[] = {
    Item("&Data...", Id(kFitDurationScatterColorsMenu, kFitPlotColorsData)),
    Item("&Labels...", Id(kFitDurationScatterColorsMenu, kFitPlotColorsLabels)),
    Item("&Axes...", Id(kFitDurationScatterColorsMenu, kFitPlotColorsAxes)),
    Item("&Background...", Id(kFitDurationScatterColorsMenu, kFitPlotColorsBackground)),
};
// Number 109 belongs with window menu 213, so here too the offset of 105 does not hold.
constexpr MenuItemTemplate kAmplitudeScatterColors[] = {
    Item("&Data...", Id(kFitAmplitudeScatterColorsMenu, kFitPlotColorsData)),
    Item("&Labels...", Id(kFitAmplitudeScatterColorsMenu, kFitPlotColorsLabels)),
    Item("&Axes...", Id(kFitAmplitudeScatterColorsMenu, kFitPlotColorsAxes)),
    Item("&Background...", Id(kFitAmplitudeScatterColorsMenu, kFitPlotColorsBackground)),
};
// Has the highest Colors menu number, 110, which kFitColorsMenuLast repeats; a popup added after
// it must move that bound as well.
constexpr MenuItemTemplate kStationarityColors[] = {
    Item("&Data...", Id(kFitStationarityColorsMenu, kFitPlotColorsData)),
    Item("&Labels...", Id(kFitStationarityColorsMenu, kFitPlotColorsLabels)),
    Item("&Axes...", Id(kFitStationarityColorsMenu, kFitPlotColorsAxes)),
    Item("&Background...", Id(kFitStationarityColorsMenu, kFitPlotColorsBackground)),
};

// ---- window menus
constexpr MenuItemTemplate kEventMenu[] = {Popup("&Colors", kEventColors)};
// The Colors popup stands third, after the separator, but is given no item number; only the
// entries inside it have ids.
constexpr MenuItemTemplate kLevelMenu[] = {
    Item("&TagValue...", Id(kFitLevelMenu, kFitLevelTagValue)), Separator(), Popup("&Colors", kLevelColors),
};
// The separator at 4 puts Settings at 5 and the two fits at 6 and 7. Ctrl+N and Ctrl+K in the
// texts must match the entries for these ids in kAccel1.
constexpr MenuItemTemplate kAmplitudeMenu[] = {
    Item("A&utoscale", Id(kFitAmplitudeMenu, kFitAmplitudeAutoscale)),
    Item("S&caling...", Id(kFitAmplitudeMenu, kFitAmplitudeScaling)),
    Item("S&tyle...", Id(kFitAmplitudeMenu, kFitAmplitudeStyle)),
    Separator(),
    Item("&Settings...", Id(kFitAmplitudeMenu, kFitAmplitudeSettings)),
    Item("&Manual Fit\tCtrl+N", Id(kFitAmplitudeMenu, kFitAmplitudeManualFit)),
    Item("&Automatic Fit\tCtrl+K", Id(kFitAmplitudeMenu, kFitAmplitudeAutomaticFit)),
    Separator(),
    Popup("&Colors", kAmplitudeColors),
};
// Correction, which the amplitude menu lacks, shifts the later items by one: item 6 is Settings
// here but Manual Fit there. Code that handles both menus must therefore look at the menu number
// before the item.
constexpr MenuItemTemplate kDurationMenu[] = {
    Item("A&utoscale", Id(kFitDurationMenu, kFitDurationAutoscale)),
    Item("S&caling...", Id(kFitDurationMenu, kFitDurationScaling)),
    Item("S&tyle...", Id(kFitDurationMenu, kFitDurationStyle)),
    Item("&Correction...", Id(kFitDurationMenu, kFitDurationCorrection)),
    Separator(),
    Item("&Settings...", Id(kFitDurationMenu, kFitDurationSettings)),
    Item("&Manual Fit\tCtrl+M", Id(kFitDurationMenu, kFitDurationManualFit)),
    Item("&Automatic Fit\tCtrl+A", Id(kFitDurationMenu, kFitDurationAutomaticFit)),
    Separator(),
    Popup("&Colors", kDurationColors),
};
// Offers no fit or autoscale, so Scaling and Style are 1 and 2, as in the two scatter menus.
constexpr MenuItemTemplate kAmplitudeDurationMenu[] = {
    Item("S&caling...", Id(kFitAmplitudeDurationMenu, kFitAmplitudeDurationScaling)),
    Item("S&tyle...", Id(kFitAmplitudeDurationMenu, kFitAmplitudeDurationStyle)),
    Separator(),
    Popup("&Colors", kAmplitudeDurationColors),
};
constexpr MenuItemTemplate kStatisticsMenu[] = {
    Item("&Settings...", Id(kFitStatisticsMenu, kFitStatisticsSettings)),
    Separator(),
    Popup("&Colors", kStatisticsColors),
};
// Has no items of its own, so menu number 212 appears in no command id here; it serves only to
// find the menu in kMenus.
constexpr MenuItemTemplate kSweepMenu[] = {Popup("&Colors", kSweepColors)};
// Same layout as the duration scatter menu, with its own ids: Scaling is 213 * 256 + 1 = 54529
// here and 54785 there.
constexpr MenuItemTemplate kAmplitudeScatterMenu[] = {
    Item("S&caling...", Id(kFitAmplitudeScatterMenu, kFitAmplitudeScatterScaling)),
    Item("S&tyle...", Id(kFitAmplitudeScatterMenu, kFitAmplitudeScatterStyle)),
    Separator(),
    Popup("&Colors", kAmplitudeScatterColors),
};
constexpr MenuItemTemplate kDurationScatterMenu[] = {
    Item("S&caling...", Id(kFitDurationScatterMenu, kFitDurationScatterScaling)),
    Item("S&tyle...", Id(kFitDurationScatterMenu, kFitDurationScatterStyle)),
    Separator(),
    Popup("&Colors", kDurationScatterColors),
};
// Item 1 is Settings where the scatter menus have Scaling, while Style is 2 in both.
constexpr MenuItemTemplate kStationarityMenu[] = {
    Item("&Settings...", Id(kFitStationarityMenu, kFitStationaritySettings)),
    Item("S&tyle...", Id(kFitStationarityMenu, kFitStationarityStyle)),
    Separator(),
    Popup("&Colors", kStationarityColors),
};

// Lists only menus that stand on their own: the bar and one menu for each window. The bar's popups
// and the Colors popups are reached through the menus that hold them. A new window menu needs a
// row here, or PirnelMenus does not return it.
constexpr MenuTemplate kMenus[] = {
    {kFitMenuBar, kBar},
    {kFitEventMenu, kEventMenu},
    {kFitLevelMenu, kLevelMenu},
    {kFitAmplitudeMenu, kAmplitudeMenu},
    {kFitDurationMenu, kDurationMenu},
    {kFitAmplitudeDurationMenu, kAmplitudeDurationMenu},
    {kFitStatisticsMenu, kStatisticsMenu},
    {kFitSweepMenu, kSweepMenu},
    {kFitAmplitudeScatterMenu, kAmplitudeScatterMenu},
    {kFitDurationScatterMenu, kDurationScatterMenu},
    {kFitStationarityMenu, kStationarityMenu},
};

constexpr std::uint8_t kCtrl = plat::res::kAccelCtrl;
// Binds keys to the same ids the menu items use, so a key and its menu entry lead to one command.
// The fits are split by window: A and M act on the duration histogram, K and N on the amplitude
// one, so Ctrl+A is a fit and not "select all". The Edit ids, such as Copy at 203 * 256 + 4 =
// 51972, occur in no menu template. A changed key has to be changed in the item's text too.
constexpr AccelTemplateEntry kAccel1[] = {
    {'A', kCtrl, Id(kFitDurationMenu, kFitDurationAutomaticFit)},
    {'C', kCtrl, Id(kFitEditMenu, kFitEditCopy)},
    {'K', kCtrl, Id(kFitAmplitudeMenu, kFitAmplitudeAutomaticFit)},
    {'M', kCtrl, Id(kFitDurationMenu, kFitDurationManualFit)},
    {'N', kCtrl, Id(kFitAmplitudeMenu, kFitAmplitudeManualFit)},
    {'O', kCtrl, Id(kFitFileMenu, kFitFileOpen)},
    {'P', kCtrl, Id(kFitFileMenu, kFitFilePrint)},
    {'S', kCtrl, Id(kFitFileMenu, kFitFileUnusedCtrlS)},
    {'V', kCtrl, Id(kFitEditMenu, kFitEditPaste)},
    {'W', kCtrl, Id(kFitFileMenu, kFitFileClose)},
    {'X', kCtrl, Id(kFitEditMenu, kFitEditCut)},
    {'Z', kCtrl, Id(kFitEditMenu, kFitEditUndo)},
};
// The 1 is the table's resource number, not a count; a second table would be another pair in this
// list.
constexpr AccelTemplate kAccelerators[] = {{1, kAccel1}};

}  // namespace

// The span refers to a static array, so it stays valid for the whole run and the caller has
// nothing to free. The bar comes first, but each entry carries its number, so a menu can be found
// by that instead of by position.
std::span<const MenuTemplate> PirnelMenus() { return kMenus; }
// Returns a view in the same way, with a single table in it.
std::span<const AccelTemplate> PirnelAccelerators() { return kAccelerators; }
