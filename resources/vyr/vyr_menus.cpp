// Menu bar 230, the window menus and accelerator table 1 of the analysis program.
#include "resources/vyr/vyr_resources.h"

namespace {

using plat::res::AccelTemplate;
using plat::res::AccelTemplateEntry;
using plat::res::Item;
using plat::res::MenuItemTemplate;
using plat::res::MenuTemplate;
using plat::res::Popup;
using plat::res::Separator;

// Packs a menu number and an item number into a 16-bit command id, with the menu in the high byte:
// Data > Detection is 205 * 256 + 5 = 52485. Both numbers must stay within 0 to 255. An item of
// 256 would spill into the next menu's ids, and the cast drops the upper bits of a larger menu
// number silently.
constexpr std::uint16_t Id(VyrMenuId menu, int item) { return static_cast<std::uint16_t>(menu * 256 + item); }

// Each line takes one position, so this order has to match FileMenuItem: the separators sit at 4,
// 7, 11, 13, 17 and 22, which is why the enum steps from 6 to 8 and from 21 to 23. The text after
// a tab is just a label; the keystroke itself comes from kAccel1, so a change of key has to be
// made in both places.
constexpr MenuItemTemplate kFile[] = {
    Item("&New\tCtrl+N", Id(kVyrFileMenu, kFileNew)),
    Item("Open &Data...\tCtrl+O", Id(kVyrFileMenu, kFileOpenData)),
    Item("Open &Events...\tCtrl+E", Id(kVyrFileMenu, kFileOpenEvents)),
    Separator(),
    Item("&Open Model...", Id(kVyrFileMenu, kFileOpenModel)),
    Item("Sim&ulator...", Id(kVyrFileMenu, kFileSimulator)),
    Separator(),
    Item("&Load Events...", Id(kVyrFileMenu, kFileLoadEvents)),
    Item("Save E&vents\tCtrl+S", Id(kVyrFileMenu, kFileSaveEvents)),
    Item("Save Events &As...", Id(kVyrFileMenu, kFileSaveEventsAs)),
    Separator(),
    Item("Load Lea&k...", Id(kVyrFileMenu, kFileLoadLeak)),
    Separator(),
    Item("Load P&references...", Id(kVyrFileMenu, kFileLoadPreferences)),
    Item("&Save Preferences...", Id(kVyrFileMenu, kFileSavePreferences)),
    Item("Sett&ings...", Id(kVyrFileMenu, kFileSettings)),
    Separator(),
    Item("Export &Binary...", Id(kVyrFileMenu, kFileExportBinary)),
    Item("Export &Graph...", Id(kVyrFileMenu, kFileExportGraph)),
    Item("Export &Text...", Id(kVyrFileMenu, kFileExportText)),
    Item("&Print...\tCtl+P", Id(kVyrFileMenu, kFilePrint)),
    Separator(),
    Item("E&xit", Id(kVyrFileMenu, kFileExit)),
};

// Without separators the positions run from 1 to 8 with no gap. The letters after the ampersands
// are kept distinct: Data has D, so Dataset uses its first a, and Selection Histogram has S, so
// Selection uses l and Sweep Histogram w.
constexpr MenuItemTemplate kView[] = {
    Item("&Data", Id(kVyrViewMenu, kViewData)),
    Item("D&ataset", Id(kVyrViewMenu, kViewDataset)),
    Item("&Events", Id(kVyrViewMenu, kViewEvents)),
    Item("&Filelist", Id(kVyrViewMenu, kViewFilelist)),
    Item("&Model", Id(kVyrViewMenu, kViewModel)),
    Item("Se&lection", Id(kVyrViewMenu, kViewSelection)),
    Item("&Selection Histogram", Id(kVyrViewMenu, kViewSelectionHistogram)),
    Item("S&weep Histogram", Id(kVyrViewMenu, kViewSweepHistogram)),
};

constexpr MenuItemTemplate kHelp[] = {
    Item("&About Vyr...", Id(kVyrHelpMenu, kHelpAbout)),
};

// Popup gets a title and an array but no menu number, so 202, 204 and 209 enter through the items'
// ids alone. An item copied from one menu into another needs its VyrMenuId changed too, or its
// command goes out under the old menu's number.
constexpr MenuItemTemplate kBar[] = {
    Popup("&File", kFile),
    Popup("&View", kView),
    Popup("&Help", kHelp),
};

// ---- window menus and their colour submenus
constexpr MenuItemTemplate kEventsColors[] = {
    Item("&Entries...", Id(kVyrEventsColorsMenu, kEventsColorEntries)),
    Item("&Header...", Id(kVyrEventsColorsMenu, kEventsColorHeader)),
    Item("&Background...", Id(kVyrEventsColorsMenu, kEventsColorBackground)),
};
// The ids run from 101 * 256 + 1 = 25857 to 25864 in the order of DataColorsItem. Relevant Segment
// is marked at its S because Reconstructed already uses R.
constexpr MenuItemTemplate kDataColors[] = {
    Item("&Background...", Id(kVyrDataColorsMenu, kDataColorBackground)),
    Item("&Data...", Id(kVyrDataColorsMenu, kDataColorData)),
    Item("&Grid...", Id(kVyrDataColorsMenu, kDataColorGrid)),
    Item("&Leak Template...", Id(kVyrDataColorsMenu, kDataColorLeakTemplate)),
    Item("&Proposed Event...", Id(kVyrDataColorsMenu, kDataColorProposedEvent)),
    Item("&Reconstructed...", Id(kVyrDataColorsMenu, kDataColorReconstructed)),
    Item("Relevant &Segment...", Id(kVyrDataColorsMenu, kDataColorRelevantSegment)),
    Item("&Zero Current...", Id(kVyrDataColorsMenu, kDataColorZeroCurrent)),
};
// Uses the same item numbers as kSelectionHistogramColors, so the menu number alone tells the two
// windows apart: Histogram is 102 * 256 + 1 = 26113 here and 107 * 256 + 1 = 27393 there.
constexpr MenuItemTemplate kSweepHistogramColors[] = {
    Item("&Histogram...", Id(kVyrSweepHistogramColorsMenu, kHistogramColorHistogram)),
    Item("F&it...", Id(kVyrSweepHistogramColorsMenu, kHistogramColorFit)),
    Item("&Labels...", Id(kVyrSweepHistogramColorsMenu, kHistogramColorLabels)),
    Item("A&xes...", Id(kVyrSweepHistogramColorsMenu, kHistogramColorAxes)),
    Item("&Background...", Id(kVyrSweepHistogramColorsMenu, kHistogramColorBackground)),
};
constexpr MenuItemTemplate kDatasetColors[] = {
    Item("S&weep Entries...", Id(kVyrDatasetColorsMenu, kDatasetColorSweepEntries)),
    Item("&Other Entries...", Id(kVyrDatasetColorsMenu, kDatasetColorOtherEntries)),
    Item("&Header...", Id(kVyrDatasetColorsMenu, kDatasetColorHeader)),
    Item("&Background...", Id(kVyrDatasetColorsMenu, kDatasetColorBackground)),
};
constexpr MenuItemTemplate kModelColors[] = {
    Item("&Model...", Id(kVyrModelColorsMenu, kModelColorModel)),
    Item("&Header...", Id(kVyrModelColorsMenu, kModelColorHeader)),
    Item("&Background...", Id(kVyrModelColorsMenu, kModelColorBackground)),
};
constexpr MenuItemTemplate kFilelistColors[] = {
    Item("&Files...", Id(kVyrFilelistColorsMenu, kFilelistColorFiles)),
    Item("&Header...", Id(kVyrFilelistColorsMenu, kFilelistColorHeader)),
    Item("&Background...", Id(kVyrFilelistColorsMenu, kFilelistColorBackground)),
};
// The labels equal those of kEventsColors, but the menu number 106 in place of 100 keeps the
// commands separate: Entries is 27137 here and 25601 there.
constexpr MenuItemTemplate kSelectionColors[] = {
    Item("&Entries...", Id(kVyrSelectionColorsMenu, kSelectionColorEntries)),
    Item("&Header...", Id(kVyrSelectionColorsMenu, kSelectionColorHeader)),
    Item("&Background...", Id(kVyrSelectionColorsMenu, kSelectionColorBackground)),
};
constexpr MenuItemTemplate kSelectionHistogramColors[] = {
    Item("&Histogram...", Id(kVyrSelectionHistogramColorsMenu, kHistogramColorHistogram)),
    Item("F&it...", Id(kVyrSelectionHistogramColorsMenu, kHistogramColorFit)),
    Item("&Labels...", Id(kVyrSelectionHistogramColorsMenu, kHistogramColorLabels)),
    Item("A&xes...", Id(kVyrSelectionHistogramColorsMenu, kHistogramColorAxes)),
    Item("&Background...", Id(kVyrSelectionHistogramColorsMenu, kHistogramColorBackground)),
};

// Shown inside the Data menu, yet its commands carry this submenu's own number: Sweep is 233 * 256
// + 1 = 59649, not an id of menu 205. A handler has to look for menu 233.
constexpr MenuItemTemplate kAnalysis[] = {
    Item("&Sweep", Id(kVyrAnalysisMenu, kAnalysisSweep)),
    Item("All &Remaining", Id(kVyrAnalysisMenu, kAnalysisAllRemaining)),
    Item("&All", Id(kVyrAnalysisMenu, kAnalysisAll)),
};
// The title in the Data menu is Events, but the ids belong to menu 232 and not to kVyrEventsMenu,
// which is the menu of the Events window.
constexpr MenuItemTemplate kEraseEvents[] = {
    Item("&Erase Sweep Remaining", Id(kVyrEraseEventsMenu, kEraseSweepRemaining)),
    Item("Erase &Sweep", Id(kVyrEraseEventsMenu, kEraseSweep)),
    Item("Erase All &Remaining", Id(kVyrEraseEventsMenu, kEraseAllRemaining)),
    Item("Erase &All", Id(kVyrEraseEventsMenu, kEraseAll)),
};
// The separator takes position 7, so Next Sweep is 8 and Previous Sweep 9. The four keys named in
// the labels, B, G, R and F, have matching entries in kAccel1.
constexpr MenuItemTemplate kSweepSelection[] = {
    Item("A&pply To...", Id(kVyrSweepSelectionMenu, kSweepSelectionApplyTo)),
    Item("&Deselect Sweep\tCtrl+B", Id(kVyrSweepSelectionMenu, kSweepSelectionDeselectSweep)),
    Item("Deselect &All", Id(kVyrSweepSelectionMenu, kSweepSelectionDeselectAll)),
    Item("Restore &Sweep", Id(kVyrSweepSelectionMenu, kSweepSelectionRestoreSweep)),
    Item("&Restore All", Id(kVyrSweepSelectionMenu, kSweepSelectionRestoreAll)),
    Item("Select S&weep\tCtrl+G", Id(kVyrSweepSelectionMenu, kSweepSelectionSelectSweep)),
    Separator(),
    Item("&Next Sweep\tCtrl+R", Id(kVyrSweepSelectionMenu, kSweepSelectionNextSweep)),
    Item("&Previous Sweep\tCtrl+F", Id(kVyrSweepSelectionMenu, kSweepSelectionPreviousSweep)),
};

// Submenus take up positions as separators do: Analysis is 6, Events 8, Selection 13 and Colors
// 16, which leaves Leak Settings at 10 and Display at 15. Inserting a line in the middle shifts
// the numbers below it, so DataMenuItem has to be renumbered along with it.
constexpr MenuItemTemplate kData[] = {
    Item("&Filter...", Id(kVyrDataMenu, kDataFilter)),
    Separator(),
    Item("&Settings...", Id(kVyrDataMenu, kDataSettings)),
    Item("S&tatus...", Id(kVyrDataMenu, kDataStatus)),
    Item("&Detection...\tCtrl+D", Id(kVyrDataMenu, kDataDetection)),
    Popup("&Analysis", kAnalysis),
    Separator(),
    Popup("E&vents", kEraseEvents),
    Separator(),
    Item("Lea&k Settings...", Id(kVyrDataMenu, kDataLeakSettings)),
    Item("&Leak Correction...\tCtrl+L", Id(kVyrDataMenu, kDataLeakCorrection)),
    Separator(),
    Popup("S&election", kSweepSelection),
    Separator(),
    Item("D&isplay...", Id(kVyrDataMenu, kDataDisplay)),
    Popup("&Colors", kDataColors),
};

// A menu with one popup and no command of its own; the commands chosen from it carry the number of
// the Colors submenu, 100 here and 103 for the Dataset window below.
constexpr MenuItemTemplate kEvents[] = {Popup("&Colors", kEventsColors)};
constexpr MenuItemTemplate kDataset[] = {Popup("&Colors", kDatasetColors)};

// Separators at 5 and 10 put Settings at 6 and the Colors popup at 11. Ctrl+M and Ctrl+A have to
// differ from the fit keys of the Selection Histogram, because both menus share the one
// accelerator table.
constexpr MenuItemTemplate kSweepHistogram[] = {
    Item("&AutoScale", Id(kVyrSweepHistogramMenu, kSweepHistogramAutoScale)),
    Item("&Scaling...", Id(kVyrSweepHistogramMenu, kSweepHistogramScaling)),
    Item("S&tyle...", Id(kVyrSweepHistogramMenu, kSweepHistogramStyle)),
    Item("&Filter...", Id(kVyrSweepHistogramMenu, kSweepHistogramFilter)),
    Separator(),
    Item("S&ettings...", Id(kVyrSweepHistogramMenu, kSweepHistogramSettings)),
    Item("&Manual Fit\tCtrl+M", Id(kVyrSweepHistogramMenu, kSweepHistogramManualFit)),
    Item("A&utomatic Fit\tCtrl+A", Id(kVyrSweepHistogramMenu, kSweepHistogramAutomaticFit)),
    Item("Set &Detection\tCtrl+T", Id(kVyrSweepHistogramMenu, kSweepHistogramSetDetection)),
    Separator(),
    Popup("&Colors", kSweepHistogramColors),
};

// Follows kSweepHistogram up to position 8 but has no Set Detection, so its second separator is 9
// and Colors is 10. Its fits use Ctrl+K and Ctrl+Z, since M and A already belong to the Sweep
// Histogram.
constexpr MenuItemTemplate kSelectionHistogram[] = {
    Item("&Autoscale", Id(kVyrSelectionHistogramMenu, kSelectionHistogramAutoscale)),
    Item("&Scaling...", Id(kVyrSelectionHistogramMenu, kSelectionHistogramScaling)),
    Item("S&tyle...", Id(kVyrSelectionHistogramMenu, kSelectionHistogramStyle)),
    Item("&Filter...", Id(kVyrSelectionHistogramMenu, kSelectionHistogramFilter)),
    Separator(),
    Item("S&ettings...", Id(kVyrSelectionHistogramMenu, kSelectionHistogramSettings)),
    Item("&Manual Fit\tCtrl+K", Id(kVyrSelectionHistogramMenu, kSelectionHistogramManualFit)),
    Item("A&utomatic Fit\tCtrl+Z", Id(kVyrSelectionHistogramMenu, kSelectionHistogramAutomaticFit)),
    Separator(),
    Popup("&Colors", kSelectionHistogramColors),
};

constexpr MenuItemTemplate kFilelist[] = {
    Item("&Remove", Id(kVyrFilelistMenu, kFilelistRemove)),
    Separator(),
    Popup("Colors", kFilelistColors),
};

// Ctrl+H in kAccel1 sends the id of the HMM item, 231 * 256 + 2 = 59138.
constexpr MenuItemTemplate kModel[] = {
    Item("&Settings...", Id(kVyrModelMenu, kModelSettings)),
    Item("&HMM", Id(kVyrModelMenu, kModelHmm)),
    Separator(),
    Popup("Colors", kModelColors),
};

// Each of the two separators costs a number, so the commands are 1, 2, 4 and 6, and the Colors
// popup is 7.
constexpr MenuItemTemplate kSelection[] = {
    Item("&Load", Id(kVyrSelectionMenu, kSelectionLoad)),
    Item("&Unload", Id(kVyrSelectionMenu, kSelectionUnload)),
    Separator(),
    Item("Deselect &Failed", Id(kVyrSelectionMenu, kSelectionDeselectFailed)),
    Separator(),
    Item("&Display...", Id(kVyrSelectionMenu, kSelectionDisplay)),
    Popup("&Colors", kSelectionColors),
};

// Lists the menus that are looked up by number: the bar and one for each window kind. File, View,
// Help and the submenus are absent because they are reached through the Popup entries of the menus
// listed here. The number in a row must be the one used in the Ids of that array's items.
constexpr MenuTemplate kMenus[] = {
    {kVyrMenuBar, kBar},
    {kVyrDataMenu, kData},
    {kVyrEventsMenu, kEvents},
    {kVyrSweepHistogramMenu, kSweepHistogram},
    {kVyrDatasetMenu, kDataset},
    {kVyrFilelistMenu, kFilelist},
    {kVyrModelMenu, kModel},
    {kVyrSelectionMenu, kSelection},
    {kVyrSelectionHistogramMenu, kSelectionHistogram},
};

constexpr std::uint8_t kCtrl = plat::res::kAccelCtrl;
// An entry sends the same id as its menu item, so a key and a click arrive as one command: Ctrl+D
// gives 52485, just as Data > Detection does. Keys are sorted by letter and each appears once,
// which makes a clash easy to spot before adding another. Copy and Paste use Edit menu ids that no
// item above carries.
constexpr AccelTemplateEntry kAccel1[] = {
    {'A', kCtrl, Id(kVyrSweepHistogramMenu, kSweepHistogramAutomaticFit)},
    {'B', kCtrl, Id(kVyrSweepSelectionMenu, kSweepSelectionDeselectSweep)},
    {'C', kCtrl, Id(kVyrEditMenu, kEditCopy)},
    {'D', kCtrl, Id(kVyrDataMenu, kDataDetection)},
    {'E', kCtrl, Id(kVyrFileMenu, kFileOpenEvents)},
    {'F', kCtrl, Id(kVyrSweepSelectionMenu, kSweepSelectionPreviousSweep)},
    {'G', kCtrl, Id(kVyrSweepSelectionMenu, kSweepSelectionSelectSweep)},
    {'H', kCtrl, Id(kVyrModelMenu, kModelHmm)},
    {'K', kCtrl, Id(kVyrSelectionHistogramMenu, kSelectionHistogramManualFit)},
    {'L', kCtrl, Id(kVyrDataMenu, kDataLeakCorrection)},
    {'M', kCtrl, Id(kVyrSweepHistogramMenu, kSweepHistogramManualFit)},
    {'N', kCtrl, Id(kVyrFileMenu, kFileNew)},
    {'O', kCtrl, Id(kVyrFileMenu, kFileOpenData)},
    {'P', kCtrl, Id(kVyrFileMenu, kFilePrint)},
    {'R', kCtrl, Id(kVyrSweepSelectionMenu, kSweepSelectionNextSweep)},
    {'S', kCtrl, Id(kVyrFileMenu, kFileSaveEvents)},
    {'T', kCtrl, Id(kVyrSweepHistogramMenu, kSweepHistogramSetDetection)},
    {'V', kCtrl, Id(kVyrEditMenu, kEditPaste)},
    {'W', kCtrl, Id(kVyrFileMenu, kFileCtrlWSeparator)},
    {'Z', kCtrl, Id(kVyrSelectionHistogramMenu, kSelectionHistogramAutomaticFit)},
};

// One table, number 1, serves all the windows' commands, so a letter can have just one meaning
// across them.
constexpr AccelTemplate kAccelerators[] = {{1, kAccel1}};

}  // namespace

// Both spans refer to constant arrays in static storage, so a caller may keep them for as long as
// the program runs.
std::span<const MenuTemplate> VyrMenus() { return kMenus; }
std::span<const AccelTemplate> VyrAccelerators() { return kAccelerators; }
