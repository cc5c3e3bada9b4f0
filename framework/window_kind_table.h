// The machinery a program's table of window kinds shares: per-kind instances
// of the program's common slot handlers, the type table a kind's window gets,
// the cascade new windows open in, opening a kind's window, destroying it
// with its type table, and the refresh that erases a window in its
// background.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "framework/base/files.h"
#include "framework/drawing.h"
#include "framework/window.h"

// A program's common handlers for the slots every window kind has, each
// told which kind the window is. `fillUnused` puts the program's handlers of
// unused slots into a table first; `fillOwn` lets the kind set its own slots
// last.
template <typename Kind>
struct WindowKindHandlers {
  void (*fillUnused)(WindowTypeTable* table);
  void (*attach)(Kind kind, WindowRecord* window);
  void (*move)(Kind kind, WindowRecord* window, int sizeState);
  void (*resize)(Kind kind, WindowRecord* window, int sizeState);
  void (*close)(Kind kind, WindowRecord* window);
  void (*activate)(Kind kind, WindowRecord* window, int active);
  void (*paint)(Kind kind, WindowRecord* window, DrawingRecord* drawing);
  void (*fillOwn)(Kind kind, WindowTypeTable* table);
};

namespace window_kind_table_detail {

// Slots receive only the window's record, so each kind gets its own
// instance of the common handlers, made from the kind's number.
template <typename Kind, Kind K, const WindowKindHandlers<Kind>& H>
struct KindSlots {
  static void Attach(WindowRecord* window) { H.attach(K, window); }
  static void Move(WindowRecord* window, int sizeState) { H.move(K, window, sizeState); }
  static void Resize(WindowRecord* window, int sizeState) { H.resize(K, window, sizeState); }
  static void Close(WindowRecord* window) { H.close(K, window); }
  static void Activate(WindowRecord* window, int active) { H.activate(K, window, active); }
  static void Paint(WindowRecord* window, DrawingRecord* drawing) { H.paint(K, window, drawing); }
};

struct CommonSlots {
  void (*attach)(WindowRecord*);
  void (*move)(WindowRecord*, int);
  void (*resize)(WindowRecord*, int);
  void (*close)(WindowRecord*);
  void (*activate)(WindowRecord*, int);
  void (*paint)(WindowRecord*, DrawingRecord*);
};

template <typename Kind, const WindowKindHandlers<Kind>& H, std::size_t... I>
constexpr std::array<CommonSlots, sizeof...(I)> MakeCommonSlots(std::index_sequence<I...>) {
  return {CommonSlots{KindSlots<Kind, static_cast<Kind>(I), H>::Attach, KindSlots<Kind, static_cast<Kind>(I), H>::Move,
                      KindSlots<Kind, static_cast<Kind>(I), H>::Resize, KindSlots<Kind, static_cast<Kind>(I), H>::Close,
                      KindSlots<Kind, static_cast<Kind>(I), H>::Activate,
                      KindSlots<Kind, static_cast<Kind>(I), H>::Paint}...};
}

template <typename Kind, int Count, const WindowKindHandlers<Kind>& H>
inline constexpr std::array<CommonSlots, Count> kCommonSlots =
    MakeCommonSlots<Kind, H>(std::make_index_sequence<Count>{});

}  // namespace window_kind_table_detail

// Every slot holds a handler: the unused slots' ones, the common ones for
// `kind`, then the kind's own. `Count` is the number of kinds, numbered from 0.
template <typename Kind, int Count, const WindowKindHandlers<Kind>& H>
void FillWindowKindSlots(Kind kind, WindowTypeTable* table) {
  H.fillUnused(table);
  const auto& common = window_kind_table_detail::kCommonSlots<Kind, Count, H>[static_cast<std::size_t>(kind)];
  table->OnCreate = common.attach;
  table->OnMove = common.move;
  table->OnResize = common.resize;
  table->OnClose = common.close;
  table->OnActivate = common.activate;
  table->OnPaint = common.paint;
  H.fillOwn(kind, table);
}

// A new type table filled for `kind`, or null when memory ran out. The
// window it goes to owns it: DestroyKindWindow frees it.
template <typename Kind, int Count, const WindowKindHandlers<Kind>& H>
WindowTypeTable* NewWindowKindTable(Kind kind) {
  auto* table = static_cast<WindowTypeTable*>(AllocLocalMemory(sizeof(WindowTypeTable)));
  if (table != nullptr) FillWindowKindSlots<Kind, Count, H>(kind, table);
  return table;
}

// The cascade of a document's windows: a window without a saved rectangle
// opens one step further right and down than the last.
struct WindowCascade {
  WindowRecord* frame;   // whose client area the windows cascade in
  std::int32_t* offset;  // where the next one starts, in pixels from the top left
  std::int32_t step;     // in pixels
};

// The next rectangle of the cascade, reaching the frame's right edge and
// ending one step above its bottom; the cascade moves on one step.
WindowRect NextCascadeRect(const WindowCascade& cascade);

// What opening a kind's window needs besides its type table.
struct KindWindowOpening {
  InstanceHandle instance;
  WindowRecord* frame;  // the new window's parent
  const char* title;
  int horizontalBar;
  int verticalBar;
  void* ownerData;
  WindowRecord** window;  // the document's field of the kind's open window
  WindowRect* savedRect;  // where it opens; a cascade rectangle is put here when it is empty
  WindowCascade cascade;
};

// Creates the kind's window with its filled type table and puts it into the
// document's field. When creation fails the table is freed, the field is
// cleared (the window may have been attached before it failed) and null
// comes back: the caller says that memory ran out.
WindowRecord* CreateKindWindow(const KindWindowOpening& opening, WindowTypeTable* table);

// Destroys a kind's window and frees the type table it was opened with.
void DestroyKindWindow(WindowRecord* window);

// Erases the window's client area in `background` (in the workspace grey a
// fresh drawing record has, when null) and has all of it painted again.
void EraseAndInvalidateWindow(WindowRecord* window, const RgbColor* background);
