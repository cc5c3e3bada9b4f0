/*
 * Records small pictures through the framework's drawing calls and checks what becomes of them as
 * placeable metafiles and on the clipboard. The Record helper produces a finished PictureRecord,
 * which a test then writes, disposes of or hands over. Disposing of a record that has a file name
 * writes the file, so the file tests read the disk only after that call. Allocation failures,
 * clipboard failures, the clipboard's contents and the message hook are state shared by the
 * process, so tests that change them set them back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "framework/picture.h"
#include "platform/clipboard/clipboard.h"
#include "platform/dialogs/dialogs.h"
#include "platform/sys/sys.h"
#include "platform/testing/harness.h"
#include "platform/wmf/wmf.h"

namespace {

// A file that cannot be opened gives an empty vector, not an error, so callers notice it by
// comparing size or contents.
std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A folder that lives as long as the object. The destructor also runs when an ASSERT leaves the
// test early, so files written there do not pile up.
struct TempDir {
  std::string path;
  TempDir() {
    // mkdtemp replaces the six X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char t[] = "/tmp/picture_test_XXXXXX";
    path = mkdtemp(t);
  }
  ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
};

// Records one red line and one text run, and returns the finished picture, or null if recording
// could not begin. The line keeps 10 units inside the bounds: for 0, 0, 720, 540 it runs from (10,
// 10) to (710, 530). The drawing record is local and ends with the call; the caller must dispose
// of the picture or give it to the clipboard.
PictureRecord* Record(const char* name, int l, int t, int r, int b, int upi) {
  DrawingRecord d{};
  PictureRecord* pic = BeginPicture(nullptr, &d, name, l, t, r, b, upi);
  if (!pic) return nullptr;
  SetUpDrawingRecord(&d);
  SetForegroundColor(&d, RgbColor{65535, 0, 0});
  SetPenPosition(&d, l + 10, t + 10);
  DrawPenLine(&d, r - 10, b - 10);
  SetFontSize(&d, 13);
  EXPECT_EQ(GetTextWidth(&d, "abc", 3), 0);  // a recording cannot measure
  DrawTextRun(&d, "abc", 3);
  RestoreDrawingRecord(&d);
  EXPECT_EQ(EndPicture(&d, pic), 1);
  return pic;
}

TEST(Picture, PlaceableFileForAPage) {
  TempDir dir;
  std::string path = dir.path + "/Untitled.wmf";
  PictureRecord* pic = Record(path.c_str(), 0, 0, 720, 540, 72);
  ASSERT_NE(pic, nullptr);
  // The checksum is the XOR of the ten 16-bit words before it: 0xCDD7 ^ 0x9AC6 = 0x5711, then ^
  // 0x02D0 (720) ^ 0x021C (540) ^ 0x0048 (72) = 0x5795.
  EXPECT_EQ(ComputePlaceableChecksum(pic->placeableHeader), 0x5795);
  std::size_t size = 0;
  const std::uint8_t* bytes = GetPictureBytes(pic, &size);
  // Copied now because the bytes belong to the record, which the next call disposes of.
  std::vector<std::uint8_t> data(bytes, bytes + size);
  EXPECT_NE(DisposePicture(nullptr, pic), 0);
  auto file = ReadFile(path);
  // Little-endian fields: key, handle, left, top, right 0x02D0, bottom 0x021C, units per inch
  // 0x48, four reserved bytes and the checksum 0x5795, stored as 95 57.
  const std::uint8_t head[22] = {0xD7, 0xCD, 0xC6, 0x9A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xD0,
                                 0x02, 0x1C, 0x02, 0x48, 0x00, 0x00, 0x00, 0x00, 0x00, 0x95, 0x57};
  ASSERT_EQ(file.size(), 22 + data.size());
  EXPECT_TRUE(std::equal(head, head + 22, file.begin()));
  EXPECT_TRUE(std::equal(data.begin(), data.end(), file.begin() + 22));
  EXPECT_EQ(plat::InspectMetafile(file, nullptr), plat::WmfStatus::Ok);
}

TEST(Picture, WithoutAFileNameNothingIsWritten) {
  TempDir dir;
  // A file written under a relative name would land in this folder, where the last check would
  // find it.
  ASSERT_EQ(chdir(dir.path.c_str()), 0);
  PictureRecord* pic = Record("", 0, 0, 100, 100, 96);
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(pic->placeableHeader[0], 0);  // only the bounds are filled
  // Byte 10 is the low byte of the right edge, which follows the key (4 bytes), the handle (2),
  // left (2) and top (2).
  EXPECT_EQ(pic->placeableHeader[10], 100);
  EXPECT_NE(WritePlaceableMetafile(nullptr, pic), 0);
  EXPECT_NE(DisposePicture(nullptr, pic), 0);
  // ls -A also lists dot files, so the shell test gives status 0 only if the folder holds nothing
  // at all.
  EXPECT_EQ(std::system(("test -z \"$(ls -A '" + dir.path + "')\"").c_str()), 0);
}

plat::MsgParam PlainProc(plat::WinId w, std::uint32_t m, plat::MsgParam wp, plat::MsgParam lp) {
  return plat::DefaultProc(w, m, wp, lp);
}

// The export's "Out of memory." reaches the user as a message box over the
// owner's window, and an earlier export of the same name survives.
TEST(Picture, FailedWritesLeaveEarlierFilesAlone) {
  plat::testing::Harness h;
  h.ReportFailuresWith([](const std::string& s) { ADD_FAILURE() << s; });
  plat::WindowClass cls;
  cls.name = "PictureOwner";
  cls.proc = PlainProc;
  plat::RegisterWindowClass(cls);
  plat::CreateInfo ci;
  ci.className = "PictureOwner";
  ci.title = "Vyr";
  ci.style = plat::kStyleOverlapped | plat::kStyleVisible;
  ci.x = 0;
  ci.y = 0;
  ci.width = 640;
  ci.height = 480;
  WindowRecord owner{};
  owner.hwnd = plat::CreateWindowFrom(ci);
  plat::WinId boxOwner = plat::kNoWindow;
  // Set before the failing write, because the box has to be answered while that call is still
  // running.
  h.OnMessageBox([&](plat::testing::DialogDriver& d) {
    boxOwner = plat::GetOwner(d.Dialog());
    d.Key(plat::kVkReturn);
  });

  TempDir dir;
  std::string path = dir.path + "/kept.wmf";
  { std::ofstream(path) << "earlier export"; }
  PictureRecord* pic = Record(path.c_str(), 0, 0, 50, 50, 96);
  ASSERT_NE(pic, nullptr);
  // Armed only after Record has succeeded, so the failure hits the write and not the recording.
  plat::ArmAllocationFailure(1);  // the buffer of the file
  EXPECT_EQ(WritePlaceableMetafile(&owner, pic), 0);
  plat::ArmAllocationFailure(0);
  ASSERT_EQ(plat::MessageBoxLog().size(), 1u);
  const plat::MessageBoxRecord& box = plat::MessageBoxLog()[0];
  EXPECT_EQ(box.text, "Out of memory.");
  EXPECT_EQ(box.caption, "Error");
  EXPECT_EQ(box.icon, plat::kIconExclamation);
  EXPECT_EQ(box.buttons, 0);
  EXPECT_EQ(box.answer, plat::kAnswerOk);
  EXPECT_EQ(boxOwner, owner.hwnd);
  auto kept = ReadFile(path);
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "earlier export");
  // A folder that does not exist: the write fails quietly and nothing is created.
  std::string missing = dir.path + "/no/such/folder/x.wmf";
  // The extra byte carries the terminating zero. The new name sends the write done by
  // DisposePicture to a folder that is not there.
  std::memcpy(pic->fileName, missing.c_str(), missing.size() + 1);
  EXPECT_EQ(DisposePicture(&owner, pic), 0);
  EXPECT_EQ(plat::MessageBoxLog().size(), 1u);
}

// A program may show the text its own way instead.
TEST(Picture, MessageHookReplacesTheMessageBox) {
  // Static, because the hook below captures nothing and can reach only variables that outlive the
  // function.
  static std::string shown;
  shown.clear();
  SetPictureMessageHook([](WindowRecord*, const char* text) { shown = text; });
  TempDir dir;
  PictureRecord* pic = Record((dir.path + "/x.wmf").c_str(), 0, 0, 50, 50, 96);
  ASSERT_NE(pic, nullptr);
  plat::ArmAllocationFailure(1);
  EXPECT_EQ(WritePlaceableMetafile(nullptr, pic), 0);
  plat::ArmAllocationFailure(0);
  EXPECT_EQ(shown, "Out of memory.");
  SetPictureMessageHook(nullptr);
  // With the name cleared, disposing has no file to write and reports success.
  pic->fileName[0] = '\0';
  EXPECT_NE(DisposePicture(nullptr, pic), 0);
}

TEST(Clipboard, PictureExtentsComeFromTheBounds) {
  plat::ResetClipboard();
  PictureRecord* pic = Record("", 10, 20, 110, 220, 96);
  ASSERT_NE(pic, nullptr);
  WindowRecord frame{};
  // An arbitrary window number; no window is created for it in this test.
  frame.hwnd = 5;
  ASSERT_NE(OpenClipboardForWindow(&frame), 0);
  ASSERT_NE(ClearClipboard(), 0);
  ASSERT_EQ(PutClipboardPicture(pic), 1);  // the record now belongs to the clipboard
  ASSERT_NE(ReleaseClipboard(), 0);
  plat::ClipboardPicture got;
  ASSERT_TRUE(plat::GetClipboardPicture(&got));
  EXPECT_EQ(got.mappingMode, 1);
  // The extents are the size of the bounds, not their far corner: 110 - 10 = 100 and 220 - 20 =
  // 200.
  EXPECT_EQ(got.xExt, 100);
  EXPECT_EQ(got.yExt, 200);
  EXPECT_EQ(plat::InspectMetafile(got.metafile, nullptr), plat::WmfStatus::Ok);
  plat::ResetClipboard();
}

TEST(Clipboard, FailedStepsReportZero) {
  plat::ResetClipboard();
  WindowRecord frame{};
  frame.hwnd = 5;
  // The first flag makes opening fail; the third, set below, lets opening and clearing succeed and
  // fails the handing over of the picture.
  plat::SetClipboardFailures({true, false, false, false});
  EXPECT_EQ(OpenClipboardForWindow(&frame), 0);
  plat::SetClipboardFailures({false, false, true, false});
  ASSERT_NE(OpenClipboardForWindow(&frame), 0);
  ASSERT_NE(ClearClipboard(), 0);
  PictureRecord* pic = Record("", 0, 0, 10, 10, 96);
  EXPECT_EQ(PutClipboardPicture(pic), 0);
  EXPECT_NE(DisposePicture(&frame, pic), 0);  // still the caller's to dispose of
  PictureRecord empty{};
  EXPECT_EQ(PutClipboardPicture(&empty), 0);
  plat::SetClipboardFailures({});
  EXPECT_NE(ReleaseClipboard(), 0);
  plat::ResetClipboard();
}

}  // namespace
