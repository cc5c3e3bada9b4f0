// A small layout helper for dialog templates whose coordinates are not given:
// rows of a label and a field, group boxes around rows, and OK and Cancel at
// the bottom right. Everything is in dialog units and constexpr, so templates
// stay constant tables.
#pragma once

#include "platform/res/dialog_template.h"

namespace plat::res::layout {

struct Form {
  std::int16_t left = 7;          // margin of the labels
  std::int16_t top = 7;           // first row
  std::int16_t labelWidth = 80;
  std::int16_t fieldWidth = 50;
  std::int16_t rowHeight = 16;    // distance between rows
  std::int16_t fieldHeight = 12;
  std::int16_t gap = 4;           // between label and field
  std::int16_t indent = 0;        // extra left margin (rows inside a group box)
};

constexpr std::int16_t RowY(const Form& f, int row) { return static_cast<std::int16_t>(f.top + row * f.rowHeight); }
constexpr std::int16_t FieldX(const Form& f) { return static_cast<std::int16_t>(f.left + f.indent + f.labelWidth + f.gap); }

// The label of a row, vertically centred on its field.
constexpr ControlTemplate Label(const Form& f, int row, const char* text) {
  return {ControlKind::StaticText, -1, text, static_cast<std::int16_t>(f.left + f.indent),
          static_cast<std::int16_t>(RowY(f, row) + 2), f.labelWidth, 8, 0, 0};
}
// The field of a row: an edit by default (a tab stop that starts a group).
constexpr ControlTemplate Field(const Form& f, int row, std::int32_t id, std::int32_t textLimit = 0,
                                ControlKind kind = ControlKind::Edit) {
  return {kind, id, "", FieldX(f), RowY(f, row), f.fieldWidth, f.fieldHeight, kCtlTabStop | kCtlGroup, textLimit};
}
// A check box or radio button on a row, in the label column.
constexpr ControlTemplate Choice(const Form& f, int row, ControlKind kind, std::int32_t id, const char* text,
                                 std::uint32_t flags = kCtlTabStop) {
  return {kind, id, text, static_cast<std::int16_t>(f.left + f.indent), RowY(f, row),
          static_cast<std::int16_t>(f.labelWidth + f.gap + f.fieldWidth), 10, flags, 0};
}
// A group box around rows first..last (inclusive) of a form, with its title
// on the row above; it ends before row last + 1, which stays free for a
// control of its own.
constexpr ControlTemplate Group(const Form& f, int first, int last, std::int32_t id, const char* title) {
  return {ControlKind::GroupBox, id, title, static_cast<std::int16_t>(f.left + f.indent - 4),
          static_cast<std::int16_t>(RowY(f, first) - 11),
          static_cast<std::int16_t>(f.labelWidth + f.gap + f.fieldWidth + 8),
          static_cast<std::int16_t>((last - first) * f.rowHeight + f.fieldHeight + 14), 0, 0};
}

inline constexpr std::int16_t kButtonWidth = 50;
inline constexpr std::int16_t kButtonHeight = 14;
inline constexpr std::int16_t kMargin = 7;

// OK (control 1, default) and Cancel (control 2) at the bottom right of a
// dialog of the given size, with the texts the dialog gives them.
constexpr ControlTemplate OkButton(std::int16_t dialogWidth, std::int16_t dialogHeight, const char* text = "OK") {
  return {ControlKind::PushButton, 1, text,
          static_cast<std::int16_t>(dialogWidth - kMargin - 2 * kButtonWidth - 4),
          static_cast<std::int16_t>(dialogHeight - kMargin - kButtonHeight), kButtonWidth, kButtonHeight,
          kCtlDefault | kCtlTabStop | kCtlGroup, 0};
}
constexpr ControlTemplate CancelButton(std::int16_t dialogWidth, std::int16_t dialogHeight,
                                       const char* text = "Cancel") {
  return {ControlKind::PushButton, 2, text, static_cast<std::int16_t>(dialogWidth - kMargin - kButtonWidth),
          static_cast<std::int16_t>(dialogHeight - kMargin - kButtonHeight), kButtonWidth, kButtonHeight,
          kCtlCancel | kCtlTabStop, 0};
}
// Height a dialog needs for `rows` form rows and the button row.
constexpr std::int16_t HeightFor(const Form& f, int rows) {
  return static_cast<std::int16_t>(RowY(f, rows) + 6 + kButtonHeight + kMargin);
}
constexpr std::int16_t WidthFor(const Form& f) {
  return static_cast<std::int16_t>(FieldX(f) + f.fieldWidth + kMargin);
}

}  // namespace plat::res::layout
