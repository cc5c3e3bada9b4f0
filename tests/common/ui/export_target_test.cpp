// The export file both programs write through: the lines of an export go to
// the file in large blocks, and a write that fails only when they go out,
// at the close of the writer's handle, still fails the export with the
// system's reason and keeps the earlier file.
#include "common/ui/export_target.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/output/text_lines.h"
#include "tests/support/output/write_failure.h"
#include "tests/support/read_whole.h"
#include "tests/support/temp_folder.h"
#include "tests/support/write_calls.h"

namespace fs = std::filesystem;

namespace {

class ExportTarget : public TempFolderTest {
 protected:
  // Writes `rows` Igor text rows through the export's writer as the text
  // exports do: 0 or the first error, the file finished either way.
  static int Export(const std::string& path, int rows, std::string* written) {
    ExportFile file;
    if (int error = OpenExportFile(path.c_str(), &file)) return error;
    int status = 0;
    for (int i = 0; status == 0 && i < rows; ++i) {
      char line[64];
      std::snprintf(line, sizeof line, "%d\t%.6f\t%.7E", i, i * 1e-4, -2e-12 * (i % 3));
      const std::string text = line;
      status = WriteTextLine(file.writer, line, sizeof line);
      if (status != 0) {
        file.writer = kNoFileHandle;  // the line writer closed it
      } else if (written != nullptr) {
        *written += text + "\r\n";
      }
    }
    return FinishExportFile(&file, status);
  }
};

TEST_F(ExportTarget, ManyRowsTakeFewWriteCalls) {
  if (WriteCalls() < 0) GTEST_SKIP() << "the system does not count write calls";
  const long before = WriteCalls();
  std::string expected;
  ASSERT_EQ(Export(Path("table.txt"), 20000, &expected), 0);
  EXPECT_LT(WriteCalls() - before, 100) << "for " << expected.size() << " bytes";
  EXPECT_EQ(ReadWhole(Path("table.txt")), expected);
  EXPECT_EQ(Entries(), 1u);
}

// Past a size limit every write fails (EFBIG), as on a full disk: an export
// of a few rows, which waits whole in memory, fails when its writer is
// closed; a long one at a row. Either way with that reason, and the earlier
// file stays as it was.
TEST_F(ExportTarget, AWriteThatFailsWhenTheRowsGoOutFailsTheExport) {
  const std::string p = Path("table.txt");
  for (int rows : {40, 20000}) {
    SCOPED_TRACE(rows);
    { std::ofstream(p, std::ios::binary) << "earlier"; }
    int error = 0;
    {
      FileSizeLimit limit(1000);
      error = Export(p, rows, nullptr);
    }
    EXPECT_EQ(error, EFBIG);
    EXPECT_EQ(ReadWhole(p), "earlier");
    EXPECT_EQ(Entries(), 1u);
  }
}

}  // namespace
