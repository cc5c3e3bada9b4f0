// A program's bar as a user walks the program through its states: at each
// stop, the window in front, the bar's titles and the items and titles that
// are greyed (every other one is enabled); then the shortcut of every greyed
// item is pressed: none may reach the frame, nor change what a user sees.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "framework/window.h"
#include "platform/core/menu.h"
#include "platform/res/res.h"
#include "platform/testing/harness.h"

namespace menu_walk {

using Names = std::vector<std::string>;

// T is the test fixture that runs the program; a step gets it to act.
template <class T>
using Step = std::function<void(T&)>;

template <class T>
struct Stop {
  const char* name;
  std::vector<Step<T>> steps;  // each a step of the program's loop of its own
  const char* front;           // the title of the window in front, "" for none
  const char* titles;          // the bar's titles, joined by ' '
  Names greyed;                // items and titles, by path
};

template <class T>
struct Walk {
  const char* name;
  std::vector<Step<T>> start;  // the answers to the start's dialogs, given before the program runs
  std::vector<Stop<T>> stops;
};

template <class T>
void PrintTo(const Walk<T>& w, std::ostream* os) {
  *os << w.name;
}

// The steps every walk takes: T chooses a menu path and gives its harness.
template <class T>
Step<T> Menu(Names path) {
  return [path](T& t) { t.Choose(path); };
}
template <class T>
Step<T> CtrlF4() {
  return [](T& t) { t.Harness().Key(plat::kVkF4, plat::kModCtrl); };
}
template <class T>
Step<T> Shortcut(char key) {
  return [key](T& t) { t.Harness().Accelerator(key); };
}

template <class T>
std::vector<Stop<T>> Stops(std::initializer_list<std::vector<Stop<T>>> parts) {
  std::vector<Stop<T>> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

inline Names Join(std::initializer_list<Names> parts) {
  Names all;
  for (const Names& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// A title that is a file's path is named by the file's name, as the folder
// is the test's own.
inline std::string FrontTitle(WindowRecord* frame) {
  WindowRecord* top = GetTopChildRecord(frame);
  if (top == nullptr) return std::string();
  const std::string title = plat::GetWindowText(top->hwnd);
  return title.front() == '/' ? title.substr(title.rfind('/') + 1) : title;
}

inline std::string BarTitles(const std::vector<plat::testing::MenuEntryState>& states) {
  std::string titles;
  for (const auto& e : states) {
    if (e.path.find(" > ") != std::string::npos) continue;
    titles += (titles.empty() ? "" : " ") + e.path;
  }
  return titles;
}

inline Names Sorted(Names names) {
  std::sort(names.begin(), names.end());
  return names;
}

inline Names GreyedEntries(const std::vector<plat::testing::MenuEntryState>& states) {
  Names greyed;
  for (const auto& e : states)
    if (e.greyed && !e.separator) greyed.push_back(e.path);
  return Sorted(greyed);
}

// What a shortcut may change: the windows and the bar.
inline std::string Looks(const plat::testing::Harness& h, WindowRecord* frame) {
  std::string looks = h.WindowTree();
  for (const auto& e : h.MenuStates(frame->hwnd)) looks += e.path + (e.greyed ? " (greyed)\n" : "\n");
  return looks;
}

// Presses the shortcut of every item greyed in the bar; the items' paths.
inline std::string PressGreyedShortcuts(plat::testing::Harness& h, WindowRecord* frame,
                                        const plat::res::AccelTemplate& table) {
  const auto states = h.MenuStates(frame->hwnd);
  std::string pressed;
  for (const plat::res::AccelTemplateEntry& a : table.entries) {
    const auto shown =
        std::find_if(states.begin(), states.end(), [&](const auto& e) { return e.id == a.commandId && !e.popup; });
    if (shown == states.end() || !shown->greyed) continue;
    std::uint32_t mods = 0;
    if (a.mods & plat::res::kAccelCtrl) mods |= plat::kModCtrl;
    if (a.mods & plat::res::kAccelShift) mods |= plat::kModShift;
    if (a.mods & plat::res::kAccelAlt) mods |= plat::kModAlt;
    h.Key(a.key, mods);
    pressed += shown->path + "; ";
  }
  return pressed;
}

// The commands that reach the frame while the shortcuts are pressed: held
// back from the program, which would act for some of them as it does for
// nothing (a command that asks its own rule).
inline Names& HeldCommands() {
  static Names held;
  return held;
}
inline void HoldCommand(WindowRecord*, int menu, int item) {
  HeldCommands().push_back(std::to_string(menu) + "/" + std::to_string(item));
}

// Queues the walk's stops on the harness: each stop's steps, the check of
// the bar, the greyed items' shortcuts and the check that none reached the
// frame and nothing changed. `frame` finds the program's frame while it runs.
template <class T>
void QueueWalk(T& fixture, plat::testing::Harness& h, const Walk<T>& walk, WindowRecord* (*frame)(T&),
               const plat::res::AccelTemplate* shortcuts) {
  ASSERT_NE(shortcuts, nullptr);
  for (const Step<T>& s : walk.start) s(fixture);
  struct Pressed {
    std::string looks;
    std::string items;
    WindowTypeTable* table = nullptr;
    WindowTypeTable holding{};
  };
  auto pressed = std::make_shared<Pressed>();
  for (const Stop<T>& stop : walk.stops) {
    for (const Step<T>& s : stop.steps) h.Then([&fixture, s] { s(fixture); });
    h.Then([&h, &fixture, &stop, frame, shortcuts, pressed] {
      SCOPED_TRACE(stop.name);
      WindowRecord* f = frame(fixture);
      const auto states = h.MenuStates(f->hwnd);
      EXPECT_EQ(FrontTitle(f), stop.front);
      EXPECT_EQ(BarTitles(states), stop.titles);
      EXPECT_EQ(GreyedEntries(states), Sorted(stop.greyed));
      pressed->looks = Looks(h, f);
      pressed->table = f->typeTable;
      pressed->holding = *f->typeTable;
      pressed->holding.OnMenuCommand = HoldCommand;
      f->typeTable = &pressed->holding;
      HeldCommands().clear();
      pressed->items = PressGreyedShortcuts(h, f, *shortcuts);
    });
    h.Then([&h, &fixture, &stop, frame, pressed] {
      WindowRecord* f = frame(fixture);
      f->typeTable = pressed->table;
      EXPECT_EQ(HeldCommands(), Names{}) << stop.name << ", after the shortcuts of " << pressed->items;
      EXPECT_EQ(Looks(h, f), pressed->looks) << stop.name << ", after the shortcuts of " << pressed->items;
    });
  }
}

}  // namespace menu_walk
