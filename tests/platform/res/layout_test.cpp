// Templates laid out by the helper: rows line up, nothing overlaps, the
// buttons sit inside the dialog, and such a template runs as a dialog.
#include <gtest/gtest.h>

#include "platform/dialogs/dialogs.h"
#include "platform/res/layout.h"
#include "platform/testing/harness.h"

namespace {

using namespace plat::res;
using namespace plat::res::layout;

constexpr Form kForm{};
constexpr std::int16_t kW = WidthFor(kForm), kH = HeightFor(kForm, 3);
// The tests pick controls by position: 1 and 3 are the fields, 5 and 6 OK and Cancel. A control
// inserted before them shifts these numbers.
constexpr ControlTemplate kControls[] = {
    Label(kForm, 0, "&Tolerance:"), Field(kForm, 0, 10, 8),
    Label(kForm, 1, "&Iterations:"), Field(kForm, 1, 11),
    Choice(kForm, 2, ControlKind::CheckBox, 12, "&Log"),
    OkButton(kW, kH), CancelButton(kW, kH),
};
constexpr DialogTemplate kDialog{600, "Laid out", kW, kH, kControls};

// Touching edges are no overlap: a control from 0 to 10 and one starting at 10 give 10 < 10, which
// is false.
bool Overlap(const ControlTemplate& a, const ControlTemplate& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

TEST(LayoutTest, ControlsStayApartAndInsideTheDialog) {
  for (std::size_t i = 0; i < std::size(kControls); ++i) {
    const auto& c = kControls[i];
    EXPECT_GE(c.x, 0);
    EXPECT_GE(c.y, 0);
    EXPECT_LE(c.x + c.width, kW) << i;
    EXPECT_LE(c.y + c.height, kH) << i;
    for (std::size_t j = i + 1; j < std::size(kControls); ++j) EXPECT_FALSE(Overlap(c, kControls[j])) << i << " " << j;
  }
  // Label and field of a row share the row; fields line up in one column.
  EXPECT_EQ(kControls[1].x, kControls[3].x);
  EXPECT_GT(kControls[3].y, kControls[1].y);
  EXPECT_LT(kControls[0].y, kControls[1].y + kControls[1].height);
  // OK left of Cancel, both at the bottom right.
  EXPECT_LT(kControls[5].x, kControls[6].x);
  EXPECT_EQ(kControls[6].x + kControls[6].width, kW - kMargin);
  EXPECT_EQ(kControls[5].flags & kCtlDefault, kCtlDefault);
  EXPECT_EQ(kControls[6].flags & kCtlCancel, kCtlCancel);
}

TEST(LayoutTest, GroupBoxEnclosesItsRows) {
  Form inner = kForm;
  inner.indent = 6;
  inner.top = 20;
  // The group spans rows 0 to 1 of the same indented form as its controls, and its frame must lie
  // strictly outside them.
  const ControlTemplate g = Group(inner, 0, 1, 30, "Range");
  for (int row = 0; row <= 1; ++row) {
    const ControlTemplate f = Field(inner, row, 40 + row);
    const ControlTemplate l = Label(inner, row, "x");
    EXPECT_GT(f.y, g.y);
    EXPECT_LT(f.y + f.height, g.y + g.height);
    EXPECT_GT(l.x, g.x);
    EXPECT_LT(f.x + f.width, g.x + g.width);
  }
}

TEST(LayoutTest, TheRowAfterAGroupIsFreeAlsoInPixels) {
  // A check box right under a group box must not cover the group's frame.
  for (int last : {0, 1, 2, 5}) {
    const ControlTemplate g = Group(kForm, 0, last, 30, "Range");
    const ControlTemplate next = Choice(kForm, last + 1, ControlKind::CheckBox, 31, "Next");
    EXPECT_LE(g.y + g.height, next.y) << last;
    // Top and height are converted separately, so rounding can move the frame's lower edge in a
    // way the check in dialog units does not show.
    EXPECT_LE(plat::DialogUnitsY(g.y) + plat::DialogUnitsY(g.height), plat::DialogUnitsY(next.y)) << last;
    const ControlTemplate f = Field(kForm, last, 40);
    // Leaves at least 3 pixels between the last field and the lower edge of the group.
    EXPECT_LE(plat::DialogUnitsY(f.y) + plat::DialogUnitsY(f.height) + 3,
              plat::DialogUnitsY(g.y) + plat::DialogUnitsY(g.height)) << last;
  }
}

// The low 16 bits of wp hold the command; 1 and 2 end the dialog with that number as its result.
// Other commands count as handled but leave it open.
plat::MsgParam EndOnCommand(plat::WinId dlg, std::uint32_t msg, plat::MsgParam wp, plat::MsgParam) {
  if (msg == plat::kMsgCommand && ((wp & 0xFFFF) == 1 || (wp & 0xFFFF) == 2)) plat::EndDialog(dlg, wp & 0xFFFF);
  return msg == plat::kMsgDialogInit || msg == plat::kMsgCommand;
}

TEST(LayoutTest, LaidOutTemplateRunsAndItsLabelsLeadToTheirFields) {
  plat::testing::Harness h;
  h.OnModal(600, [](plat::testing::DialogDriver& d) {
    d.Key('I', plat::kModAlt);
    EXPECT_TRUE(d.HasFocus(11));
    d.TypeKeys("12");
    EXPECT_EQ(d.Text(11), "12");
    d.Key(plat::kVkReturn);
  });
  EXPECT_EQ(plat::RunDialogBox(&kDialog, plat::kNoWindow, EndOnCommand, nullptr), 1);
}

}  // namespace
