// Measuring every control text of an open dialog with the dialog font.
#include "tests/support/dialog_texts/dialog_texts.h"

#include <sstream>
#include <string_view>

#include "platform/core/menu.h"
#include "platform/dialogs/dialogs.h"
#include "platform/dialogs/text_layout.h"

namespace {

using plat::res::ControlKind;

// The template id and control id together point at one control; the quoted text is the whole
// label, or a single word when only that word is too wide.
std::string Describe(plat::WinId dialog, std::int32_t id, const std::string& text, const std::string& problem) {
  std::ostringstream out;
  out << "dialog " << plat::GetDialogTemplateId(dialog) << " control " << id << " \"" << text << "\": " << problem;
  return out.str();
}

std::string Needs(std::int32_t needed, std::int32_t room) {
  return "needs " + std::to_string(needed) + " pixels, has " + std::to_string(room);
}

// A static text taller than two lines is wrapped at blanks; a word wider
// than the control would be cut between its characters.
void CheckWrapped(plat::WinId dialog, std::int32_t id, const std::string& text, const plat::Rect& client,
                  std::vector<std::string>* cut) {
  // The breaker gets DialogTextWidth as its measure, so lines break by the same widths that the
  // word check below compares.
  const auto lines = plat::BreakTextIntoLines(text, client.width(), plat::DialogTextWidth);
  const std::int32_t height = static_cast<std::int32_t>(lines.size()) * plat::DialogLineHeight();
  // A text that fills the height exactly fits. With a line height of 16, three lines need 48
  // pixels: a control 48 high passes, one 40 high is reported.
  if (height > client.height())
    cut->push_back(Describe(dialog, id, text, "its lines need " + std::to_string(height) + " pixels of height, has " +
                                                  std::to_string(client.height())));
  // Extraction splits at line breaks as well as blanks. Each word that is too wide gets its own
  // entry, besides the one for height, so one control can add several.
  std::istringstream words(text);
  for (std::string word; words >> word;) {
    const std::int32_t width = plat::DialogTextWidth(word);
    if (width > client.width()) cut->push_back(Describe(dialog, id, word, Needs(width, client.width())));
  }
}

// The room depends on the control's kind and comes from ControlTextRoom, where CheckWrapped
// compares with the full client width.
void CheckLine(plat::WinId dialog, std::int32_t id, ControlKind kind, const std::string& text, const plat::Rect& client,
               std::vector<std::string>* cut) {
  if (text.empty()) return;
  const std::int32_t room = plat::ControlTextRoom(kind, client.width());
  const std::int32_t width = plat::DialogTextWidth(text);
  if (width > room) cut->push_back(Describe(dialog, id, text, Needs(width, room)));
}

}  // namespace

std::vector<std::string> CutDialogTexts(plat::WinId dialog) {
  std::vector<std::string> cut;
  for (plat::WinId control : plat::GetChildren(dialog)) {
    const std::int32_t id = plat::GetControlId(control);
    const ControlKind kind = plat::GetControlKind(control);
    const plat::Rect client = plat::GetClientRect(control);
    const std::string text = plat::GetWindowText(control);
    switch (kind) {
      case ControlKind::StaticText: {
        const std::string shown = plat::MnemonicLabel(text);
        // With a line height of 16, a control 31 high is checked as one line and one 32 high as
        // wrapped text. A line break in the text sends it to the wrapped check even in a low
        // control, since its width as a single line would mean nothing.
        const bool oneLine = client.height() < 2 * plat::DialogLineHeight() &&
                             shown.find_first_of("\r\n") == std::string::npos;
        if (oneLine) {
          CheckLine(dialog, id, kind, shown, client, &cut);
        } else {
          CheckWrapped(dialog, id, shown, client, &cut);
        }
        break;
      }
      case ControlKind::Edit:
        // The content is measured as it stands, without MnemonicLabel.
        CheckLine(dialog, id, kind, text, client, &cut);
        break;
      case ControlKind::DropDownList:
      case ControlKind::ListBox:
        // Entries are measured one by one against the same client width, so an empty list adds
        // nothing.
        for (int i = 0; i < plat::ListCount(dialog, id); ++i)
          CheckLine(dialog, id, kind, plat::ListItemText(dialog, id, i), client, &cut);
        break;
      default:
        CheckLine(dialog, id, kind, plat::MnemonicLabel(text), client, &cut);
        break;
    }
  }
  return cut;
}
