/*
 * Writes a seeded event table as text and runs the fitting application around one document and one
 * frame window for each test. SetUp creates the document before the frame, because the frame is
 * built on it; Load then parses a table text through that frame and rebuilds what depends on the
 * levels. TearDown closes the windows and frees the tables while the document they belong to still
 * exists. The document and the slot table come from local memory, so both are released by hand.
 */
#include "tests/fitting_ui/fit_windows_fixture.h"

#include <cstdio>
#include <new>

#include "fitting/event_table_reader.h"
#include "fitting/selection.h"
#include "fitting_ui/application.h"
#include "fitting_ui/menus.h"
#include "fitting_ui/window_kinds.h"
#include "framework/base/files.h"
#include "platform/windraw/windraw.h"
#include "resources/pirnel/pirnel_resources.h"

std::string SeededTableText(const SeededTable& t) {
  char line[200];
  std::string text = "5\r\nFile\r\nUndefined\r\nSweeps\r\n";
  for (int s = 1; s <= t.sweeps; ++s) {
    std::snprintf(line, sizeof line, "%d\t%.6f\t0.000000\t%.6f\t0.0000000E+00\t0.0000000E+00\r\n", s, t.duration,
                  t.duration);
    text += line;
  }
  text += "Segments\r\n";
  for (int s = 1; s <= t.sweeps; ++s) {
    std::snprintf(line, sizeof line, "%d\t1\t0.000000\t%.6f\t\r\n", s, t.duration);
    text += line;
  }
  text += "Events\r\n";
  for (int s = 1; s <= t.sweeps; ++s) {
    for (int k = 0; k < t.eventsPerSweep; ++k) {
      // Even events open and odd ones close: with the defaults, event 0 at 0.5 s goes from 0 to
      // 2E-12 and event 1 at 0.75 s goes back to 0.
      const int level = k % 2 == 0 ? 1 : 0;
      std::snprintf(line, sizeof line, "%d\t%.8f\t%.7E\t%.7E\t%d\t0.0000000E+00\r\n", s, SeededEventTime(t, k),
                    level == 1 ? 0.0 : 2e-12, level == 1 ? 2e-12 : 0.0, level);
      text += line;
    }
  }
  return text;
}

void FitWindowsTest::SetUp() {
  h.ReportFailuresWith([](const std::string& s) { ADD_FAILURE() << s; });
  plat::InstallWindowDrawing();
  RegisterWindowClasses(&PirnelResources());
  InitFitApplication();
  void* memory = AllocLocalMemory(sizeof(FitDocumentState));
  ASSERT_NE(memory, nullptr);
  document = new (memory) FitDocumentState{};
  ResetFitDocumentState(document);
  InitFitWindowStates(document);
  document->instance = &PirnelResources();
  frameTable_ = static_cast<WindowTypeTable*>(AllocLocalMemory(sizeof(WindowTypeTable)));
  FillFitFrameSlots(frameTable_);
  frame = CreateFrameWindow(&PirnelResources(), "Pirnel", 20, 20, 1000, 760, document, frameTable_);
  ASSERT_NE(frame, nullptr);
  ASSERT_EQ(document->frameWindow, frame);
  ShowAndUpdateWindow(frame);
  SetupFitStartMenus(frame);
  h.Pump();
}

void FitWindowsTest::TearDown() {
  // TearDown also runs after a failed assertion in SetUp, so the document or its frame may still
  // be null here.
  if (document != nullptr) {
    if (document->frameWindow != nullptr) {
      CloseAllFitWindows(document);
      FreeFitDocumentTables(document);
      DestroyWindowRecord(document->frameWindow);
    }
    // Placement new built the document, so its destructor must be called before the memory goes
    // back.
    document->~FitDocumentState();
    FreeLocalMemory(document);
  }
  FreeLocalMemory(frameTable_);
  SetApplicationInit(nullptr);
  SetApplicationMain(nullptr);
}

bool FitWindowsTest::Load(const std::string& text) {
  if (AllocateFitDocumentTables(frame) != 0) return false;
  if (!ParseFitEventTableText(frame, text.data(), static_cast<std::int64_t>(text.size()), "seed.evt")) {
    FreeFitDocumentTables(document);
    return false;
  }
  // The views are rebuilt after the levels, which the read has just replaced.
  RebuildFitLevelsAfterRead(frame);
  RebuildFitLevelViews(frame);
  return true;
}

std::vector<std::uint32_t> FitWindowsTest::Pixels(WindowRecord* window) {
  const plat::Image* image = plat::GetBackingImage(window->hwnd);
  if (image == nullptr) return {};
  std::vector<std::uint32_t> pixels;
  // The mask drops the top byte, so comparisons see only the lower 24 bits of each pixel.
  for (std::uint32_t p : image->pixels) pixels.push_back(p & 0xFFFFFF);
  return pixels;
}
