// The clipboard picture as another program on the X server reads it: xclip
// asks for the CLIPBOARD selection and gets the placeable metafile and the
// PNG rendering byte for byte, in one property when they fit one request
// and piece by piece (INCR) when they do not.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/backend/x11/x11.h"
#include "platform/clipboard/clipboard.h"
#include "platform/core/backend.h"
#include "platform/wmf/wmf.h"
#include "tests/platform/x11_session/x11_session.h"
#include "tests/support/read_whole.h"

namespace {

using namespace x11test;

// A picture of n rectangles: about 14 bytes of metafile each.
std::vector<std::uint8_t> Picture(int n) {
  plat::Dc* dc = plat::CreateMetafileDc();
  plat::SetMetafileWindow(dc, plat::DeviceRect{0, 0, 400, 300});
  for (int i = 0; i < n; ++i) plat::Rectangle(dc, i % 400, i % 300, i % 400 + 5, i % 300 + 5);
  return plat::CloseMetafileDc(dc);
}

void Put(const std::vector<std::uint8_t>& metafile) {
  ASSERT_TRUE(plat::OpenClipboard(1));
  ASSERT_TRUE(plat::EmptyClipboard());
  ASSERT_TRUE(plat::SetClipboardPicture(plat::ClipboardPicture{1, 400, 300, metafile}));
  ASSERT_TRUE(plat::CloseClipboard());
}

// Runs xclip for the target into a file while this process serves the
// selection; the exit code of xclip, -1 when it did not end in time.
int ReadSelection(const std::string& display, const char* target, const std::string& out) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (!freopen(out.c_str(), "wb", stdout)) _exit(126);
    setenv("DISPLAY", display.c_str(), 1);
    execlp("xclip", "xclip", "-selection", "clipboard", "-t", target, "-o", static_cast<char*>(nullptr));
    _exit(127);
  }
  const plat::Backend* backend = plat::GetBackend();
  int status = 0;
  for (int round = 0; round < 600; ++round) {
    backend->wait(50);
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

TEST(ClipboardOnX11, OtherProgramsReadSmallAndLargePicturesWhole) {
  Session x11;
  ASSERT_EQ(StartSession(&x11, kNeedsXclip), "");
  const std::string& display = x11.display;
  setenv("DISPLAY", display.c_str(), 1);
  plat::x11::RegisterX11Backend();
  std::string error;
  ASSERT_TRUE(plat::StartDisplayBackend(&error)) << error;
  const long oneRequest = XMaxRequestSize(x11.d) * 4;

  char dir[] = "/tmp/clipboard_x11_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  struct Case {
    const char* what;
    int rectangles;
    bool incremental;
  };
  const Case cases[] = {{"one request", 100, false}, {"in pieces", 40000, true}, {"again small", 10, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put(Picture(c.rectangles));
    const std::vector<std::uint8_t> wmf = plat::ClipboardPlaceableMetafile();
    EXPECT_EQ(static_cast<long>(wmf.size()) > oneRequest, c.incremental) << wmf.size();
    const std::string out = std::string(dir) + "/picture.wmf";
    ASSERT_EQ(ReadSelection(display, "image/x-wmf", out), 0);
    EXPECT_EQ(ReadWhole(out), std::string(wmf.begin(), wmf.end()));
    const std::vector<std::uint8_t> png = plat::ClipboardPng();
    const std::string pngOut = std::string(dir) + "/picture.png";
    ASSERT_EQ(ReadSelection(display, "image/png", pngOut), 0);
    EXPECT_EQ(ReadWhole(pngOut), std::string(png.begin(), png.end()));
  }
  // The targets offered.
  const std::string targets = std::string(dir) + "/targets.txt";
  ASSERT_EQ(ReadSelection(display, "TARGETS", targets), 0);
  const std::string offered = ReadWhole(targets);
  for (const char* t : {"image/png", "image/x-wmf", "application/x-wmf"})
    EXPECT_NE(offered.find(t), std::string::npos) << offered;
  std::system((std::string("rm -rf '") + dir + "'").c_str());
}

}  // namespace
