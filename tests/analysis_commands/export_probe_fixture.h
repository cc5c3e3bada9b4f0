// Runs tools/exportprobe from a test and reads its JSON lines.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/analysis_commands/export_window_fixture.h"

class ExportProbeRunTest : public WindowExportTest {
 protected:
  // Runs the probe on a recording into a folder, with its options before
  // them: its exit code and its lines.
  int Probe(const std::string& recording, const std::string& folder, std::vector<std::string>* lines,
            const std::string& options = "") {
    const std::string out = (Scratch() / "probe.out").string();
    // A probe that waits on its recording for ever ends with the timeout's code.
    const int rc = std::system(("timeout 600 " + std::string(EXPORTPROBE) + " " + options + " '" + recording + "' '" +
                                folder + "' > '" + out + "' 2>/dev/null").c_str());
    std::ifstream in(out);
    for (std::string line; std::getline(in, line);) lines->push_back(line);
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
  // The value of "name" in a JSON line: a string without its quotes (the
  // probe's strings hold no escaped quotes here), else up to its comma or brace.
  static std::string Field(const std::string& line, const std::string& name) {
    const std::string key = "\"" + name + "\": ";
    const std::size_t at = line.find(key);
    if (at == std::string::npos) return "";
    const std::size_t start = at + key.size();
    if (line[start] == '"') return line.substr(start + 1, line.find('"', start + 1) - start - 1);
    return line.substr(start, line.find_first_of(",}", start) - start);
  }
  // The lines by the file each reports.
  static std::map<std::string, std::string> ByFile(const std::vector<std::string>& lines) {
    std::map<std::string, std::string> byFile;
    for (const std::string& line : lines) byFile[Field(line, "file")] = line;
    return byFile;
  }
};
