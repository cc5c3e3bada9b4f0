// Opening, destroying and refreshing the windows of a program's window-kind
// table; the per-kind slot instances are in the header.
#include "framework/window_kind_table.h"

WindowRect NextCascadeRect(const WindowCascade& cascade) {
  WindowRect client;
  GetClientBounds(cascade.frame, &client);
  // The right and bottom edges stay fixed while the corner moves, so later windows get smaller.
  // With a 640 by 480 client area, step 20 and offset 20, this gives 20, 20, 640, 460, and the
  // next one starts at 40, 40.
  WindowRect r{*cascade.offset, *cascade.offset, client.right, client.bottom - cascade.step};
  *cascade.offset += cascade.step;
  return r;
}

WindowRecord* CreateKindWindow(const KindWindowOpening& opening, WindowTypeTable* table) {
  WindowRect& r = *opening.savedRect;
  // Zero width or zero height counts as empty. r refers to the caller's saved rectangle, so the
  // cascade's choice is kept there, and the cascade advances only in this case.
  if (r.left == r.right || r.top == r.bottom) r = NextCascadeRect(opening.cascade);
  WindowRecord* window = CreateChildWindow(opening.instance, opening.frame, opening.title, r.left, r.top,
                                           r.right - r.left, r.bottom - r.top, opening.horizontalBar,
                                           opening.verticalBar, opening.ownerData, table);
  if (window == nullptr) {
    *opening.window = nullptr;
    FreeLocalMemory(table);
    return nullptr;
  }
  *opening.window = window;
  return window;
}

void DestroyKindWindow(WindowRecord* window) {
  // Fetched before the record goes; freed after, because messages during destruction may still
  // look up slots in the table.
  WindowTypeTable* table = GetWindowTypeTable(window);
  DestroyWindowRecord(window);
  FreeLocalMemory(table);
}

void EraseAndInvalidateWindow(WindowRecord* window, const RgbColor* background) {
  DrawingRecord drawing{};
  BeginWindowDrawing(window, &drawing);
  SetUpDrawingRecord(&drawing);
  if (background != nullptr) SetBackgroundColor(&drawing, *background);
  WindowRect client;
  GetClientBounds(window, &client);
  // Erased here because ChildWindowProc answers the erase message without drawing.
  EraseRect(&drawing, client.left, client.top, client.right, client.bottom);
  InvalidateWindowArea(window, client.left, client.top, client.right, client.bottom);
  RestoreDrawingRecord(&drawing);
  EndWindowDrawing(window, &drawing);
}
