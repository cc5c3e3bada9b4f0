// The data-file type dialogs, run on the headless window system and answered
// by scripts: what each shows from the remembered settings, which fields
// grey OK, and what OK stores in the file's record and the file table.
#include "analysis_commands/file_type_dialogs.h"
#include "platform/testing/harness.h"
#include "resources/vyr/file_type_dialog_templates.h"
#include "tests/analysis/frontend_fixture.h"

namespace {

using plat::testing::DialogDriver;

// Each test queues its script with h.OnModal before the call that opens the dialog. The dialog is
// modal, so the call returns only once the script has clicked control 1 (OK) or 2 (Cancel), and
// the stored values are checked after that.
class FileTypeDialogTest : public FrontEndTest {
 protected:
  // The size matters, not the contents: the raw test works out its sample count from these 1000
  // bytes.
  std::string RawFile() { return WriteFile("raw.dat", std::vector<std::uint8_t>(1000, 0)); }
};

TEST_F(FileTypeDialogTest, RawContinuousStartsFromTheRememberedSettings) {
  h.OnModal(kRawContinuousDialogId, [](DialogDriver& d) {
    EXPECT_EQ(d.Text(9), "0.00") << "1 V/A is 1e-9 mV/pA";
    EXPECT_EQ(d.Text(11), "100.00");
    EXPECT_EQ(d.Text(13), "0");
    EXPECT_EQ(d.Text(7), "0.3125") << "the AD scale keeps its digits";
    EXPECT_EQ(d.Selection(4), 0);
    EXPECT_EQ(d.Selection(5), 0);
    // The remembered gain of 1 V/A is valid, but its two-decimal text reads as 0, so a gain must
    // be typed before OK can be used.
    EXPECT_FALSE(d.Enabled(1)) << "a gain of 0 greys OK";
    d.Type(9, "0.5");
    EXPECT_TRUE(d.Enabled(1));
    d.Type(13, "0");
    EXPECT_TRUE(d.Enabled(1)) << "an offset of 0 is valid";
    d.Type(13, "-1");
    EXPECT_FALSE(d.Enabled(1));
    // The offset has to be valid again before the click, since the -1 above left OK grey.
    d.Type(13, "200");
    d.Type(11, "50");
    d.Choose(4, 1);
    d.Choose(5, 1);
    EXPECT_TRUE(d.Enabled(1));
    d.Click(1);
  });
  ASSERT_EQ(OpenNoDialog(RawFile(), DataFileRawContinuous), 0);
  const RawContinuousFileFields& f = File().raw;
  // Typed in mV/pA and stored in V/A: 0.5 / 1e-9 = 5e8. The interval is typed in microseconds and
  // stored in seconds, so 50 becomes 5e-5.
  EXPECT_DOUBLE_EQ(f.gain, 5e8);
  EXPECT_DOUBLE_EQ(f.samplingInterval, 5e-5);
  EXPECT_EQ(f.dataOffset, 200);
  // Never typed over, so it must survive the trip through its text exactly; two decimals would
  // have brought back 0.31.
  EXPECT_EQ(f.adScale, 0.3125);
  EXPECT_EQ(f.byteOrder, 1);
  EXPECT_EQ(f.dataType, 1);
  // 1000 bytes less the offset of 200 leave 800, which is 200 samples of 4 bytes with data type 1.
  EXPECT_EQ(Table().records[1].sampleCount, 200);
  const FileTable& t = document->fileTable;
  EXPECT_DOUBLE_EQ(t.rawGain, 5e8) << "OK makes them the next defaults";
  EXPECT_EQ(t.rawDataOffset, 200);
  EXPECT_EQ(t.rawByteOrder, 1);
}

// Typed values reach neither the record nor the remembered settings before OK, and cancelling is
// no error, so no message appears.
TEST_F(FileTypeDialogTest, CancelAddsNoFileAndKeepsTheDefaults) {
  h.OnModal(kRawContinuousDialogId, [](DialogDriver& d) {
    d.Type(9, "2");
    d.Type(13, "12");
    d.Click(2);
  });
  EXPECT_EQ(OpenNoDialog(RawFile(), DataFileRawContinuous), -1);
  EXPECT_EQ(document->fileTable.count, 0);
  EXPECT_EQ(document->fileTable.rawDataOffset, 0);
  EXPECT_EQ(document->fileTable.rawGain, 1.0);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(FileTypeDialogTest, PulseSegmentNumbersAreCheckedAndStored) {
  // Set before the record is added and the dialog runs, so that the values shown can be told from
  // the defaults.
  document->fileTable.pulseYSegmentMode = 2;
  document->fileTable.pulseYSegmentNumber = 4;
  std::int32_t index = AddDataFileRecord(frame, "p.pul", 6, DataFilePulse);
  ASSERT_EQ(index, 0);
  h.OnModal(kPulseFileDialogId, [](DialogDriver& d) {
    EXPECT_EQ(d.Selection(5), 0);
    EXPECT_EQ(d.Selection(7), 2) << "Y segment Selected";
    EXPECT_EQ(d.Text(8), "4");
    EXPECT_EQ(d.Selection(10), 1) << "X segment Relevant";
    EXPECT_EQ(d.Selection(12), 0);
    for (const char* bad : {"0", "3001", "x"}) {
      d.Type(8, bad);
      EXPECT_FALSE(d.Enabled(1)) << bad;
    }
    // The upper end of the valid range 1 to 3000. With this field valid again, only the X number
    // can grey OK next.
    d.Type(8, "3000");
    EXPECT_TRUE(d.Enabled(1));
    // The X number is checked even while the X mode is still Relevant, not Selected.
    d.Type(11, "0");
    EXPECT_FALSE(d.Enabled(1));
    d.Type(11, "7");
    d.Choose(5, 1);
    d.Choose(10, 2);
    d.Choose(12, 1);
    d.Click(1);
  });
  ASSERT_TRUE(RunPulseFileDialog(frame, index));
  const PulseFileFields& f = File().pulse;
  EXPECT_EQ(f.channel, 1);
  EXPECT_EQ(f.ySegmentMode, 2);
  EXPECT_EQ(f.ySegmentNumber, 3000);
  EXPECT_EQ(f.xSegmentMode, 2);
  EXPECT_EQ(f.xSegmentNumber, 7);
  EXPECT_EQ(f.relevantValueMode, 1);
  EXPECT_EQ(document->fileTable.pulseChannel, 1);
  EXPECT_EQ(document->fileTable.pulseXSegmentNumber, 7);
}

TEST_F(FileTypeDialogTest, PlenixOffersTheFilesChannelsInOrder) {
  document->fileTable.plenixChannel = 5;
  std::int32_t index = AddDataFileRecord(frame, "p.zul", 6, DataFilePlenix);
  h.OnModal(kPlenixChannelDialogId, [](DialogDriver& d) {
    EXPECT_EQ(d.Selection(5), 0) << "a remembered channel beyond the file's is not offered";
    EXPECT_EQ(plat::ListCount(d.Dialog(), 5), 3);
    EXPECT_EQ(plat::ListItemText(d.Dialog(), 5, 2), "Channel 2");
    d.Choose(5, 2);
    d.Click(1);
  });
  ASSERT_TRUE(RunPlenixChannelDialog(frame, index, 3));
  EXPECT_EQ(File().plenix.channel, 2);
  EXPECT_EQ(document->fileTable.plenixChannel, 5) << "the front end keeps it once the file has opened";

  // The record now holds channel 2, yet the list starts at 0 again: the start follows the
  // remembered channel 5, which is still beyond the three offered.
  h.OnModal(kPlenixChannelDialogId, [](DialogDriver& d) {
    EXPECT_EQ(d.Selection(5), 0);
    d.Click(2);
  });
  EXPECT_FALSE(RunPlenixChannelDialog(frame, index, 3));

  // A million channels: only the 16 a sweep record holds are offered.
  h.OnModal(kPlenixChannelDialogId, [](DialogDriver& d) {
    EXPECT_EQ(plat::ListCount(d.Dialog(), 5), 16);
    EXPECT_EQ(plat::ListItemText(d.Dialog(), 5, 15), "Channel 15");
    d.Click(2);
  });
  EXPECT_FALSE(RunPlenixChannelDialog(frame, index, 1000000));
}

TEST_F(FileTypeDialogTest, AMissingRecordShowsNoDialog) {
  EXPECT_FALSE(RunRawContinuousDialog(frame, 3));
  // The channel count of 2 is valid, so the index alone causes the refusal.
  EXPECT_FALSE(RunPlenixChannelDialog(frame, -1, 2));
  EXPECT_FALSE(RunKorvelChannelDialog(frame, 3));
  EXPECT_EQ(messages.Ids(), (std::vector<int>{414, 414, 414}));
}

TEST_F(FileTypeDialogTest, LoadEventsChoosesTheEventFileKind) {
  h.OnModal(kLoadEventsDialogId, [](DialogDriver& d) {
    EXPECT_EQ(d.Selection(3), 1) << "Vyr";
    d.Choose(3, 0);
    d.Click(1);
  });
  EXPECT_TRUE(RunLoadEventsDialog(frame));
  EXPECT_EQ(document->eventFileType, 0);
  // The choice differs from the stored 0, so a Cancel that stored it would show.
  h.OnModal(kLoadEventsDialogId, [](DialogDriver& d) {
    d.Choose(3, 1);
    d.Click(2);
  });
  EXPECT_FALSE(RunLoadEventsDialog(frame));
  EXPECT_EQ(document->eventFileType, 0);
}

}  // namespace
