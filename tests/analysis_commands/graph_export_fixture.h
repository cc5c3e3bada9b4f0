// Window exports with the print dialogs installed, so that pictures, files
// and printed pages of a window can be made in one test.
#pragma once

#include "framework/print_dialogs.h"
#include "framework/printing.h"
#include "platform/print/print.h"
#include "tests/analysis_commands/export_window_fixture.h"

// Combo positions of the graph file types (0-based).
inline constexpr int kIllustratorPosition = 0;
inline constexpr int kClipboardPosition = 1;
inline constexpr int kEpsPosition = 2;
inline constexpr int kMetafilePosition = 3;

class PrintingExportTest : public WindowExportTest {
 protected:
  void SetUp() override {
    WindowExportTest::SetUp();
    InstallPrintDialogs();
  }
  void TearDown() override {
    SetPrintDialogRunner(nullptr);
    plat::SetPrinterProvider(nullptr);
    WindowExportTest::TearDown();
  }
};
