// Menu bar 200, the window menus and accelerator table 1 of the fitting program.
#include "resources/pirnel/pirnel_resources.h"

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
    Item("&Open...\tCtrl+O", Id(202, 1)),
    Item("&Close\tCtrl+W", Id(202, 2)),
    Item("&Add...", Id(202, 3)),
    Separator(),
    Item("&Import Events...", Id(202, 5)),
    Separator(),
    Item("Save &Events...", Id(202, 7)),
    Item("Save &Levels...", Id(202, 8)),
    Separator(),
    Item("Loa&d Preferences...", Id(202, 10)),
    Item("&Save Preferences...", Id(202, 11)),
    Item("Sett&ings...", Id(202, 12)),
    Separator(),
    Item("Export &Graph..", Id(202, 14)),
    Item("Export &Text...", Id(202, 15)),
    Item("&Print...\tCtl+P", Id(202, 16)),
    Separator(),
    Item("E&xit", Id(202, 18)),
};

constexpr MenuItemTemplate kSettings[] = {
    Item("&Events...", Id(204, 1)),
    Separator(),
    Item("&Reset", Id(204, 3)),
    Item("S&weep...", Id(204, 4)),
    Item("&Level...", Id(204, 5)),
    Item("&Preceding...", Id(204, 6)),
    Item("&Following...", Id(204, 7)),
};

constexpr MenuItemTemplate kView[] = {
    Item("&Amplitude Histogram", Id(205, 1)),
    Item("A&mplitude Scatter", Id(205, 2)),
    Item("Am&plitude/Duration", Id(205, 3)),
    Item("&Duration Histogram", Id(205, 4)),
    Item("D&uration Scatter ", Id(205, 5)),
    Item("&Event", Id(205, 6)),
    Item("&Level", Id(205, 7)),
    Item("S&tationarity", Id(205, 8)),
    Item("&Statistics", Id(205, 9)),
    Item("S&weep", Id(205, 10)),
};

constexpr MenuItemTemplate kHelp[] = {
    Item("&About Pirnel...", Id(216, 1)),
};

constexpr MenuItemTemplate kBar[] = {
    Popup("&File", kFile),
    Popup("&Settings", kSettings),
    Popup("&View", kView),
    Popup("&Help", kHelp),
};

// ---- colour popups
constexpr MenuItemTemplate kEventColors[] = {
    Item("&Events...", Id(101, 1)), Item("&Header...", Id(101, 2)), Item("&Background...", Id(101, 3)),
};
constexpr MenuItemTemplate kLevelColors[] = {
    Item("&Selected...", Id(102, 1)), Item("&Unselected...", Id(102, 2)),
    Item("&Header...", Id(102, 3)), Item("&Background...", Id(102, 4)),
};
constexpr MenuItemTemplate kAmplitudeColors[] = {
    Item("&Histogram...", Id(103, 1)), Item("&Fit...", Id(103, 2)), Item("&Labels...", Id(103, 3)),
    Item("&Axes...", Id(103, 4)), Item("&Background...", Id(103, 5)),
};
constexpr MenuItemTemplate kDurationColors[] = {
    Item("&Histogram...", Id(104, 1)), Item("&Fit...", Id(104, 2)), Item("&Labels...", Id(104, 3)),
    Item("&Axes...", Id(104, 4)), Item("&Background...", Id(104, 5)),
};
constexpr MenuItemTemplate kScatterColors[] = {
    Item("&Data...", Id(105, 1)), Item("&Labels...", Id(105, 2)), Item("&Axes...", Id(105, 3)),
    Item("&Background...", Id(105, 4)),
};
constexpr MenuItemTemplate kStatisticsColors[] = {
    Item("&Header...", Id(106, 1)), Item("&Others...", Id(106, 2)), Item("&Background...", Id(106, 3)),
};
constexpr MenuItemTemplate kSweepColors[] = {
    Item("&Selected...", Id(107, 1)), Item("&Unselected...", Id(107, 2)),
    Item("&Header...", Id(107, 3)), Item("&Background...", Id(107, 4)),
};
constexpr MenuItemTemplate kDurationScatterColors[] = {
    Item("&Data...", Id(108, 1)), Item("&Labels...", Id(108, 2)), Item("&Axes...", Id(108, 3)),
    Item("&Background...", Id(108, 4)),
};
constexpr MenuItemTemplate kAmplitudeScatterColors[] = {
    Item("&Data...", Id(109, 1)), Item("&Labels...", Id(109, 2)), Item("&Axes...", Id(109, 3)),
    Item("&Background...", Id(109, 4)),
};
constexpr MenuItemTemplate kStationarityColors[] = {
    Item("&Data...", Id(110, 1)), Item("&Labels...", Id(110, 2)), Item("&Axes...", Id(110, 3)),
    Item("&Background...", Id(110, 4)),
};

// ---- window menus
constexpr MenuItemTemplate kEventMenu[] = {Popup("&Colors", kEventColors)};
constexpr MenuItemTemplate kLevelMenu[] = {
    Item("&TagValue...", Id(207, 1)), Separator(), Popup("&Colors", kLevelColors),
};
constexpr MenuItemTemplate kAmplitudeMenu[] = {
    Item("A&utoscale", Id(208, 1)), Item("S&caling...", Id(208, 2)), Item("S&tyle...", Id(208, 3)),
    Separator(),
    Item("&Settings...", Id(208, 5)), Item("&Manual Fit\tCtrl+N", Id(208, 6)),
    Item("&Automatic Fit\tCtrl+K", Id(208, 7)),
    Separator(),
    Popup("&Colors", kAmplitudeColors),
};
constexpr MenuItemTemplate kDurationMenu[] = {
    Item("A&utoscale", Id(209, 1)), Item("S&caling...", Id(209, 2)), Item("S&tyle...", Id(209, 3)),
    Item("&Correction...", Id(209, 4)),
    Separator(),
    Item("&Settings...", Id(209, 6)), Item("&Manual Fit\tCtrl+M", Id(209, 7)),
    Item("&Automatic Fit\tCtrl+A", Id(209, 8)),
    Separator(),
    Popup("&Colors", kDurationColors),
};
constexpr MenuItemTemplate kScatterMenu[] = {
    Item("S&caling...", Id(210, 1)), Item("S&tyle...", Id(210, 2)), Separator(),
    Popup("&Colors", kScatterColors),
};
constexpr MenuItemTemplate kStatisticsMenu[] = {
    Item("&Settings...", Id(211, 1)), Separator(), Popup("&Colors", kStatisticsColors),
};
constexpr MenuItemTemplate kSweepMenu[] = {Popup("&Colors", kSweepColors)};
constexpr MenuItemTemplate kAmplitudeScatterMenu[] = {
    Item("S&caling...", Id(213, 1)), Item("S&tyle...", Id(213, 2)), Separator(),
    Popup("&Colors", kAmplitudeScatterColors),
};
constexpr MenuItemTemplate kDurationScatterMenu[] = {
    Item("S&caling...", Id(214, 1)), Item("S&tyle...", Id(214, 2)), Separator(),
    Popup("&Colors", kDurationScatterColors),
};
constexpr MenuItemTemplate kStationarityMenu[] = {
    Item("&Settings...", Id(215, 1)), Item("S&tyle...", Id(215, 2)), Separator(),
    Popup("&Colors", kStationarityColors),
};

constexpr MenuTemplate kMenus[] = {
    {200, kBar},
    {206, kEventMenu},
    {207, kLevelMenu},
    {208, kAmplitudeMenu},
    {209, kDurationMenu},
    {210, kScatterMenu},
    {211, kStatisticsMenu},
    {212, kSweepMenu},
    {213, kAmplitudeScatterMenu},
    {214, kDurationScatterMenu},
    {215, kStationarityMenu},
};

constexpr std::uint8_t kCtrl = plat::res::kAccelCtrl;
constexpr AccelTemplateEntry kAccel1[] = {
    {'A', kCtrl, Id(209, 8)}, {'C', kCtrl, Id(203, 4)}, {'K', kCtrl, Id(208, 7)},
    {'M', kCtrl, Id(209, 7)}, {'N', kCtrl, Id(208, 6)}, {'O', kCtrl, Id(202, 1)},
    {'P', kCtrl, Id(202, 16)}, {'S', kCtrl, Id(202, 6)}, {'V', kCtrl, Id(203, 5)},
    {'W', kCtrl, Id(202, 2)}, {'X', kCtrl, Id(203, 3)}, {'Z', kCtrl, Id(203, 1)},
};
constexpr AccelTemplate kAccelerators[] = {{1, kAccel1}};

}  // namespace

std::span<const MenuTemplate> PirnelMenus() { return kMenus; }
std::span<const AccelTemplate> PirnelAccelerators() { return kAccelerators; }
