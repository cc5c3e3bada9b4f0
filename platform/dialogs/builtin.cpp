// Dialogs the layer makes itself: the message box, the colour chooser and
// the file open and save dialogs, all from the same parts as template dialogs.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/dialogs/internal.h"
#include "platform/core/backend.h"
#include "platform/dialogs/paint.h"
#include "platform/dialogs/text_layout.h"
#include "platform/sys/sys.h"

namespace plat {
namespace dlgdetail {
namespace {

using K = res::ControlKind;

struct BuiltTemplate {
  std::vector<std::string> texts;  // owns the control texts
  std::vector<res::ControlTemplate> controls;
  std::string title;
  res::DialogTemplate tmpl;
  void Add(K kind, std::int32_t id, const std::string& text, int x, int y, int w, int h, std::uint32_t flags = 0,
           std::int32_t limit = 0) {
    texts.push_back(text);
    res::ControlTemplate c;
    c.kind = kind;
    c.id = id;
    c.x = static_cast<std::int16_t>(x);
    c.y = static_cast<std::int16_t>(y);
    c.width = static_cast<std::int16_t>(w);
    c.height = static_cast<std::int16_t>(h);
    c.flags = flags;
    c.textLimit = limit;
    controls.push_back(c);
  }
  const res::DialogTemplate* Finish(const std::string& t, int w, int h) {
    title = t;
    // Texts are stable now: point the controls at them.
    for (std::size_t i = 0; i < controls.size(); ++i) controls[i].text = texts[i].c_str();
    tmpl.id = 0;
    tmpl.title = title.c_str();
    tmpl.width = static_cast<std::int16_t>(w);
    tmpl.height = static_cast<std::int16_t>(h);
    tmpl.controls = controls;
    return &tmpl;
  }
};

// ---------------------------------------------------------------- message box
struct MessageBoxState {
  int buttons = 0;
  int icon = 0;
  Rect iconRect;
};

MsgParam MessageBoxProc(WinId dlg, std::uint32_t msg, MsgParam wp, MsgParam lp) {
  auto* st = static_cast<MessageBoxState*>(GetProperty(dlg, "MSGBOX"));
  if (msg == kMsgDialogInit) {
    SetProperty(dlg, "MSGBOX", reinterpret_cast<void*>(lp));
    return 1;
  }
  if (msg == kMsgEraseBackground && st) {
    EraseDialog(dlg, reinterpret_cast<DrawContext>(wp));
    DrawMessageIcon(reinterpret_cast<DrawContext>(wp), st->iconRect.left, st->iconRect.top, st->icon);
    return 1;
  }
  if (msg != kMsgCommand || !st) return 0;
  const int id = static_cast<int>(wp & 0xFFFF);
  int answer = 0;
  switch (id) {
    case kAnswerOk: case kAnswerYes: case kAnswerNo: answer = id; break;
    case kAnswerCancel:
      // Escape and the close box: Cancel where there is one; a Yes/No
      // question answers No, a lone OK answers OK.
      answer = st->buttons == 2 ? kAnswerNo : st->buttons == 0 ? kAnswerOk : kAnswerCancel;
      break;
    default: return 1;
  }
  EndDialog(dlg, answer);
  return 1;
}

std::vector<MessageBoxRecord>& Log() {
  static std::vector<MessageBoxRecord> log;
  return log;
}

}  // namespace
}  // namespace dlgdetail

using namespace dlgdetail;

namespace {

// One button of a message box: its answer, its label and its dialog flags.
struct BoxButton {
  int id;
  const char* label;
  std::uint32_t flags;
};

// What a message box shows and how it answers, decided from the caller's
// arguments before anything is made.
struct MessageBoxPlan {
  std::string body;
  std::string title;
  int buttons = 0;
  int icon = 0;
  bool hasIcon = false;
  int defaultIndex = 0;  // 0-based, into buttonList
  std::vector<BoxButton> buttonList;
};

// The buttons of each kind of box, the default one, and which of them Escape
// and the close box press: Cancel where there is one, No on a Yes/No
// question, OK on a lone OK. False for a kind of box that does not exist.
bool PlanMessageBox(const char* text, const char* caption, int buttons, int icon, int defaultButton,
                    MessageBoxPlan* plan) {
  switch (buttons) {
    case 0: plan->buttonList = {{kAnswerOk, "OK", res::kCtlCancel}}; break;
    case 1: plan->buttonList = {{kAnswerOk, "OK", 0}, {kAnswerCancel, "Cancel", res::kCtlCancel}}; break;
    case 2: plan->buttonList = {{kAnswerYes, "&Yes", 0}, {kAnswerNo, "&No", res::kCtlCancel}}; break;
    case 3:
      plan->buttonList = {{kAnswerYes, "&Yes", 0}, {kAnswerNo, "&No", 0}, {kAnswerCancel, "Cancel", res::kCtlCancel}};
      break;
    default: return false;
  }
  plan->body = text ? text : "";
  plan->title = caption ? caption : "";
  plan->buttons = buttons;
  plan->icon = icon;
  plan->hasIcon = icon >= kIconStop && icon <= kIconInformation;
  const bool namedDefault = (defaultButton == 2 || defaultButton == 3) &&
                            defaultButton <= static_cast<int>(plan->buttonList.size());
  plan->defaultIndex = namedDefault ? defaultButton - 1 : 0;
  for (std::size_t i = 0; i < plan->buttonList.size(); ++i) {
    BoxButton& b = plan->buttonList[i];
    b.flags |= res::kCtlTabStop | (i == 0 ? res::kCtlGroup : 0u);
    if (static_cast<int>(i) == plan->defaultIndex) b.flags |= res::kCtlDefault;
  }
  return true;
}

// The words the box shows: its text and its buttons' labels.
std::string WordsOf(const MessageBoxPlan& plan) {
  std::string words = plan.body;
  for (const BoxButton& b : plan.buttonList) words += b.label;
  return words;
}

// Whether the box and every control in it kept their images through being
// placed: a control without them would stand blank in the box.
bool WholeBox(WinId dlg) {
  if (!IsDrawable(dlg)) return false;
  for (WinId c : GetChildren(dlg))
    if (!IsDrawable(c)) return false;
  return true;
}

// Puts the box's text and buttons where the layout has them.
void PlaceMessageBoxControls(WinId dlg, const MessageBoxPlan& plan, const MessageBoxLayout& layout) {
  auto place = [dlg](std::int32_t id, const Rect& r) {
    if (WinId c = GetDialogItem(dlg, id)) SetWindowPos(c, r.left, r.top, r.width(), r.height(), kPosNoZOrder);
  };
  // The text control is as wide as the widest line and as tall as all lines,
  // and it wraps at its own width, so it shows the same lines.
  place(kMessageBoxTextId, {layout.text.left, layout.text.top, layout.text.right + 1, layout.text.bottom});
  for (std::size_t i = 0; i < plan.buttonList.size(); ++i) place(plan.buttonList[i].id, layout.buttons[i]);
}

// The box's window, laid out in pixels for its text (wrapped and broken at
// its line ends, as large as the text needs and the screen allows), with
// its words and every control's image had, not yet shown; kNoWindow when
// any of that cannot be had for lack of memory, with nothing left of it.
WinId MakeMessageBox(WinId owner, const MessageBoxPlan& plan, MessageBoxState* state) {
  if (!DialogFontCanShow(WordsOf(plan))) return kNoWindow;
  const Backend* backend = GetBackend();
  const MessageBoxLayout layout = LayoutMessageBox(
      plan.body, static_cast<int>(plan.buttonList.size()), plan.hasIcon,
      MeasureText(plan.title.data(), plan.title.size()) + CaptionHeight() * 2,
      backend ? backend->screenWidth : 1280, backend ? backend->screenHeight : 1024);
  BuiltTemplate t;
  // The text is the caller's words, often with a path in them.
  t.Add(K::StaticText, kMessageBoxTextId, plan.body, 0, 0, 1, 1, res::kCtlAsGiven);
  for (const BoxButton& b : plan.buttonList) t.Add(K::PushButton, b.id, b.label, 0, 0, 1, 1, b.flags);
  state->iconRect = layout.icon;
  const WinId dlg = CreateDialogOfClientSize(*t.Finish(plan.title, 1, 1), owner, MessageBoxProc, state,
                                             layout.clientWidth, layout.clientHeight);
  if (dlg == kNoWindow) return kNoWindow;
  PlaceMessageBoxControls(dlg, plan, layout);
  if (!WholeBox(dlg)) {
    DestroyWindow(dlg);
    return kNoWindow;
  }
  return dlg;
}

// Runs the made box to its answer, logged for the tests.
int RunMessageBox(WinId dlg, WinId owner, const MessageBoxPlan& plan) {
  if (WinId b = GetDialogItem(dlg, plan.buttonList[static_cast<std::size_t>(plan.defaultIndex)].id)) {
    SetFocus(b);
    if (auto* d = FindDialog(dlg)) d->savedFocus = b;
  }
  Log().push_back({plan.body, plan.title, plan.buttons, plan.icon, plan.defaultIndex + 1, 0});
  const std::size_t entry = Log().size() - 1;
  const int answer = static_cast<int>(RunModalLoop(dlg, owner, DialogKind::MessageBox));
  if (entry < Log().size()) Log()[entry].answer = answer;
  return answer;
}

// A box that no window can show: its text, on one line under the program's
// name, on standard error.
int SayOnStandardError(const std::string& text) {
  const std::string& name = GetProgramName();
  std::string line = text;
  std::replace(line.begin(), line.end(), '\n', ' ');
  std::fprintf(stderr, "%s%s%s\n", name.c_str(), name.empty() ? "" : ": ", line.c_str());
  return 0;
}

}  // namespace

// A message box shows its words or is not made. One that cannot be made for
// lack of memory answers nothing, and the program's memory message stands in
// for it, told at once by the frame with the memory reserve let go. Where no
// frame can tell it (there is none, or the box is that memory message
// itself), the box gets the reserve's last part and one more try: only a box
// that cannot be made even then goes to standard error.
int ShowMessageBoxWindow(WinId owner, const char* text, const char* caption, int buttons, int icon,
                         int defaultButton) {
  MessageBoxPlan plan;
  if (!PlanMessageBox(text, caption, buttons, icon, defaultButton, &plan)) return 0;
  MessageBoxState state{plan.buttons, plan.icon, {}};
  WinId box = MakeMessageBox(owner, plan, &state);
  if (box == kNoWindow) {
    if (TellMemoryShortage(owner, ShortageKind::Dialog)) return 0;
    LetGoOfMessageReserve();
    box = MakeMessageBox(owner, plan, &state);
    if (box == kNoWindow) return SayOnStandardError(plan.body);
  }
  return RunMessageBox(box, owner, plan);
}

const std::vector<MessageBoxRecord>& MessageBoxLog() { return Log(); }
void ClearMessageBoxLog() { Log().clear(); }

std::string ShownName(std::string_view text) { return EscapeControlCharacters(text); }

// ---------------------------------------------------------------- colour chooser
namespace {

struct ColorState {
  ColorChoice initial;
  ColorChoice result;
  ColorChoice custom[16];
};

// The basic colours offered as swatches.
constexpr std::uint32_t kBasicColors[16] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0x808080,
    0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};
constexpr std::int32_t kBasicSwatchId = kColorBasicFirstId, kCustomSwatchId = kColorCustomFirstId,
                       kPreviewId = kColorPreviewId;

std::uint32_t Packed(ColorChoice c) {
  return (std::uint32_t{c.red} << 16) | (std::uint32_t{c.green} << 8) | c.blue;
}

bool ReadComponent(WinId dlg, std::int32_t id, std::uint8_t* out) {
  std::string s;
  GetItemText(dlg, id, &s);
  if (s.empty() || s.size() > 3) return false;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v > 255) return false;
  *out = static_cast<std::uint8_t>(v);
  return true;
}

void MakeSwatch(WinId dlg, std::int32_t id, std::uint32_t color) {
  const WinId w = GetDialogItem(dlg, id);
  if (ControlData* d = FindControl(w)) {
    d->swatch = true;
    d->swatchColor = color;
    InvalidateRect(w, nullptr, true);
  }
}

void ShowComponents(WinId dlg, ColorChoice c) {
  SetItemText(dlg, kColorRedId, std::to_string(c.red).c_str());
  SetItemText(dlg, kColorGreenId, std::to_string(c.green).c_str());
  SetItemText(dlg, kColorBlueId, std::to_string(c.blue).c_str());
}

MsgParam ColorProc(WinId dlg, std::uint32_t msg, MsgParam wp, MsgParam lp) {
  if (msg == kMsgDialogInit) {
    auto* st = reinterpret_cast<ColorState*>(lp);
    SetProperty(dlg, "COLOR", st);
    for (int i = 0; i < 16; ++i) {
      MakeSwatch(dlg, kBasicSwatchId + i, kBasicColors[i]);
      MakeSwatch(dlg, kCustomSwatchId + i, Packed(st->custom[i]));
    }
    MakeSwatch(dlg, kPreviewId, Packed(st->initial));
    ShowComponents(dlg, st->initial);
    // Typing starts in Red, so Enter right away keeps the initial colour.
    SetFocus(GetDialogItem(dlg, kColorRedId));
    SetEditSelection(dlg, kColorRedId, 0, -1);
    return 0;
  }
  auto* st = static_cast<ColorState*>(GetProperty(dlg, "COLOR"));
  if (msg != kMsgCommand || !st) return 0;
  const int id = static_cast<int>(wp & 0xFFFF);
  ColorChoice c;
  const bool valid = ReadComponent(dlg, kColorRedId, &c.red) && ReadComponent(dlg, kColorGreenId, &c.green) &&
                     ReadComponent(dlg, kColorBlueId, &c.blue);
  if (id == kColorRedId || id == kColorGreenId || id == kColorBlueId) {
    EnableItem(dlg, 1, valid);
    if (valid) MakeSwatch(dlg, kPreviewId, Packed(c));
  } else if (id >= kBasicSwatchId && id < kBasicSwatchId + 16) {
    const std::uint32_t v = kBasicColors[id - kBasicSwatchId];
    ShowComponents(dlg, {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                         static_cast<std::uint8_t>(v)});
  } else if (id >= kCustomSwatchId && id < kCustomSwatchId + 16) {
    ShowComponents(dlg, st->custom[id - kCustomSwatchId]);
  } else if (id == 1 && valid) {
    st->result = c;
    EndDialog(dlg, 1);
  } else if (id == 2) {
    EndDialog(dlg, 2);
  }
  return 1;
}

}  // namespace

bool RunColorChooser(WinId owner, ColorChoice initial, ColorChoice* chosen, ColorChoice* customColors) {
  BuiltTemplate t;
  auto swatches = [&](std::int32_t firstId, int top) {
    for (int i = 0; i < 16; ++i)
      t.Add(K::PushButton, firstId + i, "", 8 + (i % 8) * 26, top + (i / 8) * 16, 22, 13,
            i == 0 ? res::kCtlTabStop | res::kCtlGroup : 0u);
  };
  t.Add(K::StaticText, -1, "Basic c&olors:", 8, 6, 120, 8);
  swatches(kBasicSwatchId, 16);
  t.Add(K::StaticText, -1, "C&ustom colors:", 8, 52, 120, 8);
  swatches(kCustomSwatchId, 62);
  t.Add(K::StaticText, -1, "&Red:", 8, 100, 30, 8);
  t.Add(K::Edit, kColorRedId, "", 40, 98, 30, 12, res::kCtlTabStop | res::kCtlGroup, 3);
  t.Add(K::StaticText, -1, "&Green:", 76, 100, 30, 8);
  t.Add(K::Edit, kColorGreenId, "", 108, 98, 30, 12, res::kCtlTabStop | res::kCtlGroup, 3);
  t.Add(K::StaticText, -1, "&Blue:", 144, 100, 30, 8);
  t.Add(K::Edit, kColorBlueId, "", 176, 98, 30, 12, res::kCtlTabStop | res::kCtlGroup, 3);
  t.Add(K::StaticText, -1, "Color:", 8, 122, 30, 8);
  t.Add(K::StaticText, kPreviewId, "", 40, 118, 50, 16);
  t.Add(K::PushButton, 1, "OK", 100, 120, 50, 14, res::kCtlTabStop | res::kCtlGroup | res::kCtlDefault);
  t.Add(K::PushButton, 2, "Cancel", 156, 120, 50, 14, res::kCtlTabStop | res::kCtlCancel);
  ColorState st{initial, initial, {}};
  for (int i = 0; i < 16; ++i) st.custom[i] = customColors ? customColors[i] : ColorChoice{255, 255, 255};
  const WinId dlg = CreateDialogFromTemplate(t.Finish("Color", 214, 142), owner, ColorProc, &st);
  if (dlg == kNoWindow) {
    ReportMemoryShortage(owner, ShortageKind::Dialog);
    return false;
  }
  const MsgParam r = RunModalLoop(dlg, owner, DialogKind::ColorChooser);
  if (r != 1) return false;
  if (chosen) *chosen = st.result;
  return true;
}

// ---------------------------------------------------------------- file dialogs
namespace {

namespace fs = std::filesystem;

struct FileState {
  FileDialogRequest request;
  std::string folder;
  std::string chosen;
  std::vector<std::pair<std::string, bool>> entries;  // name, is folder
};

std::size_t LastSeparator(const std::string& p) {
  const std::size_t a = p.rfind('/'), b = p.rfind('\\');
  if (a == std::string::npos) return b;
  if (b == std::string::npos) return a;
  return std::max(a, b);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (name.empty()) return folder;
  if (name[0] == '/') return name;
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

void FillFolder(WinId dlg, FileState* st) {
  std::error_code ec;
  fs::path canon = fs::weakly_canonical(fs::path(st->folder.empty() ? "." : st->folder), ec);
  if (!ec) st->folder = canon.string();
  SetItemText(dlg, kFileFolderTextId, ShownName(st->folder).c_str());
  ListClear(dlg, kFileListId);
  st->entries.clear();
  std::vector<std::pair<std::string, bool>> folders, files;
  for (fs::directory_iterator it(st->folder, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    std::error_code e2;
    const bool dir = it->is_directory(e2);
    (dir ? folders : files).emplace_back(it->path().filename().string(), dir);
  }
  std::sort(folders.begin(), folders.end());
  std::sort(files.begin(), files.end());
  if (st->folder != "/") st->entries.emplace_back("..", true);
  for (auto& f : folders) st->entries.push_back(f);
  for (auto& f : files) st->entries.push_back(f);
  // The list shows names as the questions about them do; choosing one puts
  // the name itself into the name field.
  for (auto& [name, dir] : st->entries) {
    const std::string shown = ShownName(name);
    ListAddItem(dlg, kFileListId, (dir ? "[" + shown + "]" : shown).c_str());
  }
}

void Navigate(WinId dlg, FileState* st, const std::string& to) {
  st->folder = to;
  FillFolder(dlg, st);
}

// What the dialog says or asks about a path, which it names first.
int Ask(WinId dlg, const FileState& st, const std::string& path, const char* words, int buttons,
        int defaultButton) {
  return ShowMessageBoxWindow(dlg, (ShownName(path) + words).c_str(), st.request.title.c_str(), buttons,
                              kIconExclamation, defaultButton);
}

void Accept(WinId dlg, FileState* st) {
  std::string name;
  GetItemText(dlg, kFileNameId, &name);
  if (name.empty()) return;
  const std::string path = JoinPath(st->folder, name);
  std::error_code ec;
  if (fs::is_directory(path, ec)) {
    SetItemText(dlg, kFileNameId, "");
    Navigate(dlg, st, path);
    return;
  }
  if (st->request.kind == FileDialogKind::Open) {
    if (!fs::exists(path, ec)) {
      Ask(dlg, *st, path, "\nFile not found.\nCheck the file name and try again.", 0, 1);
      return;
    }
  } else {
    const std::size_t sep = LastSeparator(path);
    const std::string folder = sep == std::string::npos ? "." : (sep == 0 ? "/" : path.substr(0, sep));
    if (!fs::is_directory(folder, ec)) {
      Ask(dlg, *st, path, "\nThe folder does not exist.\nCheck the path and try again.", 0, 1);
      return;
    }
    if (fs::exists(path, ec)) {
      if (Ask(dlg, *st, path, " already exists.\nDo you want to replace it?", 2, 2) != kAnswerYes) return;
    }
  }
  st->chosen = path;
  EndDialog(dlg, 1);
}

MsgParam FileProc(WinId dlg, std::uint32_t msg, MsgParam wp, MsgParam lp) {
  if (msg == kMsgDialogInit) {
    auto* st = reinterpret_cast<FileState*>(lp);
    SetProperty(dlg, "FILEDLG", st);
    const std::string& p = st->request.initialPath;
    const std::size_t sep = LastSeparator(p);
    const std::string folder = sep == std::string::npos ? "." : (sep == 0 ? "/" : p.substr(0, sep));
    const std::string name = sep == std::string::npos ? p : p.substr(sep + 1);
    std::error_code ec;
    st->folder = fs::is_directory(folder, ec) ? folder : std::string(".");
    FillFolder(dlg, st);
    SetItemText(dlg, kFileNameId, name.c_str());
    SetFocus(GetDialogItem(dlg, kFileNameId));
    SetEditSelection(dlg, kFileNameId, 0, -1);
    return 0;
  }
  auto* st = static_cast<FileState*>(GetProperty(dlg, "FILEDLG"));
  if (msg != kMsgCommand || !st) return 0;
  const int id = static_cast<int>(wp & 0xFFFF);
  const int code = static_cast<int>((wp >> 16) & 0xFFFF);
  if (id == kFileListId) {
    const int sel = ListGetSelection(dlg, kFileListId);
    if (sel < 0 || sel >= static_cast<int>(st->entries.size())) return 1;
    const auto& [name, dir] = st->entries[static_cast<std::size_t>(sel)];
    if (code == kNotifySelChange && !dir) SetItemText(dlg, kFileNameId, name.c_str());
    if (code == kNotifyDoubleClick) {
      if (dir) Navigate(dlg, st, JoinPath(st->folder, name));
      else Accept(dlg, st);
    }
    return 1;
  }
  if (id == 1) Accept(dlg, st);
  else if (id == 2) EndDialog(dlg, 2);
  return 1;
}

}  // namespace

bool RunFileChooser(WinId owner, const FileDialogRequest& request, std::string* chosen) {
  BuiltTemplate t;
  t.Add(K::StaticText, -1, "Folder:", 8, 8, 30, 8);
  t.Add(K::StaticText, kFileFolderTextId, "", 40, 8, 252, 8, res::kCtlAsGiven);
  t.Add(K::ListBox, kFileListId, "", 8, 20, 284, 110, res::kCtlTabStop | res::kCtlGroup);
  t.Add(K::StaticText, -1, "File &name:", 8, 138, 40, 8);
  t.Add(K::Edit, kFileNameId, "", 50, 136, 242, 12, res::kCtlTabStop | res::kCtlGroup, 259);
  t.Add(K::StaticText, -1, ("Files of type: " + request.filterName).c_str(), 8, 154, 180, 8);
  t.Add(K::PushButton, 1, request.kind == FileDialogKind::Save ? "&Save" : "&Open", 186, 168, 50, 14,
        res::kCtlTabStop | res::kCtlGroup | res::kCtlDefault);
  t.Add(K::PushButton, 2, "Cancel", 242, 168, 50, 14, res::kCtlTabStop | res::kCtlCancel);
  FileState st;
  st.request = request;
  const std::string title = request.title.empty() ? (request.kind == FileDialogKind::Save ? "Save As" : "Open")
                                                  : request.title;
  const WinId dlg = CreateDialogFromTemplate(t.Finish(title, 300, 188), owner, FileProc, &st);
  if (dlg == kNoWindow) {
    ReportMemoryShortage(owner, ShortageKind::Dialog);
    return false;
  }
  const MsgParam r = RunModalLoop(dlg, owner, DialogKind::FileChooser);
  if (r != 1) return false;
  if (chosen) *chosen = st.chosen;
  return true;
}

}  // namespace plat
