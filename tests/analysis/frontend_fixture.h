// Shared fixture of the front-end tests: a document whose frame is a window
// of the headless window system (so that the type dialogs run, answered by
// scripts), an allocated file table, the filter set to "None", and helpers
// to write files and to read a sweep's samples back through the file table.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "resources/vyr/file_type_dialog_templates.h"
#include "tests/analysis/test_support.h"
#include "tests/support/byte_fixtures.h"

class FrontEndTest : public WindowedDocumentTest {
 protected:
  void SetUp() override {
    WindowedDocumentTest::SetUp();
    ASSERT_TRUE(AllocateFileTable(frame));
    document->dataSettings.filterKind = 4;
  }

  // Opens a file as File > Open Data does; the type's dialog, which the open
  // reaches, is answered with OK on the remembered settings.
  int Open(const std::string& path, std::uint8_t type) {
    const int dialog = type == DataFileRawContinuous ? kRawContinuousDialogId
                       : type == DataFilePulse       ? kPulseFileDialogId
                       : type == DataFilePlenix      ? kPlenixChannelDialogId
                       : type == DataFileKorvel      ? kKorvelChannelDialogId
                                                     : 0;
    if (dialog != 0) h.OnModal(dialog, [](plat::testing::DialogDriver& d) { d.Click(1); });
    return OpenNoDialog(path, type);
  }
  // Opens a file whose open fails before its dialog would be shown.
  int OpenNoDialog(const std::string& path, std::uint8_t type) {
    const char* cursor = nullptr;
    return OpenDataFileOfType(frame, path.c_str(), 0, type, &cursor, nullptr);
  }

  std::string WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::string path = (Scratch() / name).string();
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  DataFileRecord& File(int index = 0) { return document->fileTable.records[index]; }
  SweepTable& Table(int index = 0) { return File(index).sweeps; }

  // The samples of one sweep record as the type's read function delivers them.
  std::vector<double> ReadRecord(int file, int sweep, std::int32_t channel = 0) {
    DataFileRecord& f = File(file);
    const SweepRecord& r = f.sweeps.records[sweep];
    std::vector<double> buffer(static_cast<std::size_t>(r.sampleCount) + 1, -12345.0);
    double* samples = nullptr;
    if (ReadSweepData(frame, &f, channel, r.channelFirstSample[channel], r.sampleCount, r.readIndex[0],
                      r.readIndex[1], r.readIndex[2], buffer.data(), &samples) != 0) {
      return {};
    }
    return std::vector<double>(samples, samples + r.sampleCount);
  }

  // All samples of the file's sweep-kind records in table order.
  std::vector<double> ReadAll(int file, std::int32_t channel = 0) {
    std::vector<double> all;
    for (int i = 0; i < Table(file).count; ++i) {
      if (Table(file).records[i].kind != SweepKindSweep) continue;
      std::vector<double> part = ReadRecord(file, i, channel);
      all.insert(all.end(), part.begin(), part.end());
    }
    return all;
  }
};

