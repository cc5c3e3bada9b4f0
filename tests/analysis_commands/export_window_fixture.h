// Shared fixture of the graph, text, print and clipboard tests: the export
// fixture with the program's menus on the frame, analysis windows opened
// and sized, and the files read back as lines.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis_commands/application.h"
#include "analysis_commands/menu_commands.h"
#include "analysis_windows/window_kinds.h"
#include "platform/clipboard/clipboard.h"
#include "platform/windraw/windraw.h"
#include "tests/analysis_commands/export_fixture.h"

class WindowExportTest : public ExportTest {
 protected:
  void SetUp() override {
    // Windows draw into images of their own, so their fonts are measured
    // and pictures are laid out as on a real screen.
    plat::InstallWindowDrawing();
    ExportTest::SetUp();
    // The frame takes menus, its enabled state and its keyboard messages
    // as the program's frame does.
    frame->typeTable->OnMenuCommand = DispatchMenuCommand;
    frame->typeTable->OnEnable = EnableModelessDialogs;
    frame->typeTable->OnFilterMessage = FilterModelessDialogMessage;
    InstallDocumentMenuBar(frame);
    plat::ResetClipboard();
  }
  void TearDown() override {
    CloseAllAnalysisWindows(document);
    plat::ResetClipboard();
    ExportTest::TearDown();
  }
  WindowRecord* Open(WindowKind kind) {
    OpenAnalysisWindow(frame, kind);
    h.Pump();
    return *WindowKindRow(kind).fields(document).window;
  }
  // Gives the window a client area of width x height pixels.
  void SizeClient(WindowRecord* window, int width, int height) {
    WindowRect outer{}, client{};
    GetWindowBounds(frame, window, &outer);
    GetClientBounds(window, &client);
    ResizeWindow(window, width + (outer.right - outer.left) - (client.right - client.left),
                 height + (outer.bottom - outer.top) - (client.bottom - client.top));
    h.Pump();
    GetClientBounds(window, &client);
    ASSERT_EQ(client.right - client.left, width);
    ASSERT_EQ(client.bottom - client.top, height);
  }
  // A Ctrl+letter key as the program's loop takes it: through the frame's
  // accelerator table, then its message filter (the modeless dialogs).
  void CtrlKey(char letter) {
    h.Accelerator(letter);
    RunMessageLoop(document->instance, frame);
  }
  void Menu(const std::vector<std::string>& path) {
    ASSERT_TRUE(h.ChooseMenu(frame->hwnd, path));
    h.Pump();
  }
  static std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The lines of a file whose lines end in CR LF (a line without its CR LF
  // keeps whatever it has).
  static std::vector<std::string> Lines(const std::string& path) {
    const std::string text = ReadText(path);
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
      std::size_t end = text.find("\r\n", at);
      if (end == std::string::npos) {
        lines.push_back(text.substr(at));
        break;
      }
      lines.push_back(text.substr(at, end - at));
      at = end + 2;
    }
    return lines;
  }
};
