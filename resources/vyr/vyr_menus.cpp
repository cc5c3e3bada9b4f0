// Menu bar 230, the window menus and accelerator table 1 of the analysis program.
#include "resources/vyr/vyr_menus.h"

namespace {

using plat::res::AccelTemplate;
using plat::res::AccelTemplateEntry;
using plat::res::Item;
using plat::res::MenuItemTemplate;
using plat::res::MenuTemplate;
using plat::res::Popup;
using plat::res::Separator;

constexpr std::uint16_t Id(int menu, int item) { return static_cast<std::uint16_t>(menu * 256 + item); }

constexpr MenuItemTemplate kFile[] = {
    Item("&New\tCtrl+N", Id(202, 1)),
    Item("Open &Data...\tCtrl+O", Id(202, 2)),
    Item("Open &Events...\tCtrl+E", Id(202, 3)),
    Separator(),
    Item("&Open Model...", Id(202, 5)),
    Item("Sim&ulator...", Id(202, 6)),
    Separator(),
    Item("&Load Events...", Id(202, 8)),
    Item("Save E&vents\tCtrl+S", Id(202, 9)),
    Item("Save Events &As...", Id(202, 10)),
    Separator(),
    Item("Load Lea&k...", Id(202, 12)),
    Separator(),
    Item("Load P&references...", Id(202, 14)),
    Item("&Save Preferences...", Id(202, 15)),
    Item("Sett&ings...", Id(202, 16)),
    Separator(),
    Item("Export &Binary...", Id(202, 18)),
    Item("Export &Graph...", Id(202, 19)),
    Item("Export &Text...", Id(202, 20)),
    Item("&Print...\tCtl+P", Id(202, 21)),
    Separator(),
    Item("E&xit", Id(202, 23)),
};

constexpr MenuItemTemplate kView[] = {
    Item("&Data", Id(204, 1)),
    Item("D&ataset", Id(204, 2)),
    Item("&Events", Id(204, 3)),
    Item("&Filelist", Id(204, 4)),
    Item("&Model", Id(204, 5)),
    Item("Se&lection", Id(204, 6)),
    Item("&Selection Histogram", Id(204, 7)),
    Item("S&weep Histogram", Id(204, 8)),
};

constexpr MenuItemTemplate kHelp[] = {
    Item("&About Vyr...", Id(209, 1)),
};

constexpr MenuItemTemplate kBar[] = {
    Popup("&File", kFile),
    Popup("&View", kView),
    Popup("&Help", kHelp),
};

// ---- window menus and their colour submenus
constexpr MenuItemTemplate kEventsColors[] = {
    Item("&Entries...", Id(100, 1)), Item("&Header...", Id(100, 2)), Item("&Background...", Id(100, 3)),
};
constexpr MenuItemTemplate kDataColors[] = {
    Item("&Background...", Id(101, 1)), Item("&Data...", Id(101, 2)),
    Item("&Grid...", Id(101, 3)), Item("&Leak Template...", Id(101, 4)),
    Item("&Proposed Event...", Id(101, 5)), Item("&Reconstructed...", Id(101, 6)),
    Item("Relevant &Segment...", Id(101, 7)), Item("&Zero Current...", Id(101, 8)),
};
constexpr MenuItemTemplate kSweepHistogramColors[] = {
    Item("&Histogram...", Id(102, 1)), Item("F&it...", Id(102, 2)), Item("&Labels...", Id(102, 3)),
    Item("A&xes...", Id(102, 4)), Item("&Background...", Id(102, 5)),
};
constexpr MenuItemTemplate kDatasetColors[] = {
    Item("S&weep Entries...", Id(103, 1)), Item("&Other Entries...", Id(103, 2)),
    Item("&Header...", Id(103, 3)), Item("&Background...", Id(103, 4)),
};
constexpr MenuItemTemplate kModelColors[] = {
    Item("&Model...", Id(104, 1)), Item("&Header...", Id(104, 2)), Item("&Background...", Id(104, 3)),
};
constexpr MenuItemTemplate kFilelistColors[] = {
    Item("&Files...", Id(105, 1)), Item("&Header...", Id(105, 2)), Item("&Background...", Id(105, 3)),
};
constexpr MenuItemTemplate kSelectionColors[] = {
    Item("&Entries...", Id(106, 1)), Item("&Header...", Id(106, 2)), Item("&Background...", Id(106, 3)),
};
constexpr MenuItemTemplate kSelectionHistogramColors[] = {
    Item("&Histogram...", Id(107, 1)), Item("F&it...", Id(107, 2)), Item("&Labels...", Id(107, 3)),
    Item("A&xes...", Id(107, 4)), Item("&Background...", Id(107, 5)),
};

constexpr MenuItemTemplate kAnalysis[] = {
    Item("&Sweep", Id(233, 1)), Item("All &Remaining", Id(233, 2)), Item("&All", Id(233, 3)),
};
constexpr MenuItemTemplate kEraseEvents[] = {
    Item("&Erase Sweep Remaining", Id(232, 1)), Item("Erase &Sweep", Id(232, 2)),
    Item("Erase All &Remaining", Id(232, 3)), Item("Erase &All", Id(232, 4)),
};
constexpr MenuItemTemplate kSweepSelection[] = {
    Item("A&pply To...", Id(234, 1)),
    Item("&Deselect Sweep\tCtrl+B", Id(234, 2)),
    Item("Deselect &All", Id(234, 3)),
    Item("Restore &Sweep", Id(234, 4)),
    Item("&Restore All", Id(234, 5)),
    Item("Select S&weep\tCtrl+G", Id(234, 6)),
    Separator(),
    Item("&Next Sweep\tCtrl+R", Id(234, 8)),
    Item("&Previous Sweep\tCtrl+F", Id(234, 9)),
};

constexpr MenuItemTemplate kData[] = {
    Item("&Filter...", Id(205, 1)),
    Separator(),
    Item("&Settings...", Id(205, 3)),
    Item("S&tatus...", Id(205, 4)),
    Item("&Detection...\tCtrl+D", Id(205, 5)),
    Popup("&Analysis", kAnalysis),
    Separator(),
    Popup("E&vents", kEraseEvents),
    Separator(),
    Item("Lea&k Settings...", Id(205, 10)),
    Item("&Leak Correction...\tCtrl+L", Id(205, 11)),
    Separator(),
    Popup("S&election", kSweepSelection),
    Separator(),
    Item("D&isplay...", Id(205, 15)),
    Popup("&Colors", kDataColors),
};

constexpr MenuItemTemplate kEvents[] = {Popup("&Colors", kEventsColors)};
constexpr MenuItemTemplate kDataset[] = {Popup("&Colors", kDatasetColors)};

constexpr MenuItemTemplate kSweepHistogram[] = {
    Item("&AutoScale", Id(207, 1)),
    Item("&Scaling...", Id(207, 2)),
    Item("S&tyle...", Id(207, 3)),
    Item("&Filter...", Id(207, 4)),
    Separator(),
    Item("S&ettings...", Id(207, 6)),
    Item("&Manual Fit\tCtrl+M", Id(207, 7)),
    Item("A&utomatic Fit\tCtrl+A", Id(207, 8)),
    Item("Set &Detection\tCtrl+T", Id(207, 9)),
    Separator(),
    Popup("&Colors", kSweepHistogramColors),
};

constexpr MenuItemTemplate kSelectionHistogram[] = {
    Item("&Autoscale", Id(247, 1)),
    Item("&Scaling...", Id(247, 2)),
    Item("S&tyle...", Id(247, 3)),
    Item("&Filter...", Id(247, 4)),
    Separator(),
    Item("S&ettings...", Id(247, 6)),
    Item("&Manual Fit\tCtrl+K", Id(247, 7)),
    Item("A&utomatic Fit\tCtrl+Z", Id(247, 8)),
    Separator(),
    Popup("&Colors", kSelectionHistogramColors),
};

constexpr MenuItemTemplate kFilelist[] = {
    Item("&Remove", Id(229, 1)),
    Separator(),
    Popup("Colors", kFilelistColors),
};

constexpr MenuItemTemplate kModel[] = {
    Item("&Settings...", Id(231, 1)),
    Item("&HMM", Id(231, 2)),
    Separator(),
    Popup("Colors", kModelColors),
};

constexpr MenuItemTemplate kSelection[] = {
    Item("&Load", Id(246, 1)),
    Item("&Unload", Id(246, 2)),
    Separator(),
    Item("Deselect &Failed", Id(246, 4)),
    Separator(),
    Item("&Display...", Id(246, 6)),
    Popup("&Colors", kSelectionColors),
};

constexpr MenuTemplate kMenus[] = {
    {230, kBar},
    {205, kData},
    {206, kEvents},
    {207, kSweepHistogram},
    {208, kDataset},
    {229, kFilelist},
    {231, kModel},
    {246, kSelection},
    {247, kSelectionHistogram},
};

constexpr std::uint8_t kCtrl = plat::res::kAccelCtrl;
constexpr AccelTemplateEntry kAccel1[] = {
    {'A', kCtrl, Id(207, 8)},  {'B', kCtrl, Id(234, 2)},  {'C', kCtrl, Id(203, 4)},
    {'D', kCtrl, Id(205, 5)},  {'E', kCtrl, Id(202, 3)},  {'F', kCtrl, Id(234, 9)},
    {'G', kCtrl, Id(234, 6)},  {'H', kCtrl, Id(231, 2)},  {'K', kCtrl, Id(247, 7)},
    {'L', kCtrl, Id(205, 11)}, {'M', kCtrl, Id(207, 7)},  {'N', kCtrl, Id(202, 1)},
    {'O', kCtrl, Id(202, 2)},  {'P', kCtrl, Id(202, 21)}, {'R', kCtrl, Id(234, 8)},
    {'S', kCtrl, Id(202, 9)},  {'T', kCtrl, Id(207, 9)},  {'V', kCtrl, Id(203, 5)},
    {'W', kCtrl, Id(202, 4)},  {'Z', kCtrl, Id(247, 8)},
};

constexpr AccelTemplate kAccelerators[] = {{1, kAccel1}};

}  // namespace

std::span<const MenuTemplate> VyrMenus() { return kMenus; }
std::span<const AccelTemplate> VyrAccelerators() { return kAccelerators; }
