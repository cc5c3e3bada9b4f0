// The two line writers share one rule for a line that cannot be written:
// the file is closed and the error returned, and the form that holds the
// caller's handle clears it.
#include <cerrno>
#include <fcntl.h>
#include <string>

#include <gtest/gtest.h>

#include "common/output/text_lines.h"
#include "tests/support/full_device.h"

namespace {

bool DescriptorIsOpen(FileHandle handle) { return fcntl(static_cast<int>(handle - 1), F_GETFD) != -1; }

struct FullDiskCase {
  const char* name;
  int (*write)(FileHandle* file);
  bool clearsHandle;
};

int WriteThroughLineBuffer(FileHandle* file) {
  char line[16] = "1.5E-12";
  return WriteTextLine(*file, line, sizeof line);
}

// A buffer without room for CR LF: the line end is written on its own.
int WriteThroughFullLineBuffer(FileHandle* file) {
  char line[] = "1.5E-12";
  return WriteTextLine(*file, line, sizeof line);
}

int WriteFromString(FileHandle* file) { return WriteTextLine(file, std::string("1.5E-12")); }

int WriteEmptyString(FileHandle* file) { return WriteTextLine(file, std::string()); }

TEST(TextLinesTest, ALineThatCannotBeWrittenClosesTheFileInEitherForm) {
  const FullDiskCase cases[] = {
      {"caller's line buffer", WriteThroughLineBuffer, false},
      {"line buffer without room for the line end", WriteThroughFullLineBuffer, false},
      {"string", WriteFromString, true},
      {"empty string (only the line end)", WriteEmptyString, true},
  };
  for (const FullDiskCase& c : cases) {
    SCOPED_TRACE(c.name);
    FileHandle file = OpenFullDeviceForWriting();
    ASSERT_NE(file, kNoFileHandle);
    const FileHandle opened = file;
    EXPECT_EQ(c.write(&file), ENOSPC);
    EXPECT_FALSE(DescriptorIsOpen(opened));
    EXPECT_EQ(file, c.clearsHandle ? kNoFileHandle : opened);
  }
}

}  // namespace
