// The fitting program's message catalogue: each message joins its string-
// table texts with the caller's values in a fixed order and shows one box.
#include "fitting/messages.h"

#include <string>

#include "common/formats/message_presenter.h"
#include "framework/base/text.h"
#include "framework/dialogs.h"
#include "platform/sys/sys.h"
#include "resources/pirnel/pirnel_resources.h"

namespace {

enum Buttons { kOk = 0, kYesNo = 2 };
enum Icon { kStop = 1, kExclamation = 2, kInformation = 3 };

// The identification each kind of box passes to the message box.
constexpr int kAlertStop = 264;
constexpr int kAlertInformation = 263;
constexpr int kAlertQuestion = 266;

// Builds one message from its texts and the caller's values. A text that
// cannot be loaded suppresses the whole message, and its length becomes the
// answer.
class Message {
 public:
  Message& Add(int stringId) {
    if (firstId_ == 0) firstId_ = stringId;
    char buffer[1024];
    int length = LoadResourceString(&PirnelResources(), stringId, buffer, sizeof buffer);
    if (length < 1) {
      if (loaded_) missingLength_ = length;
      loaded_ = false;
    } else {
      text_.append(buffer, static_cast<std::size_t>(length));
    }
    return *this;
  }
  Message& Text(const char* text) {
    if (text != nullptr) text_ += text;
    return *this;
  }
  Message& Number(std::int32_t value) {
    char buffer[16];
    FormatInteger(value, buffer);
    text_ += buffer;
    return *this;
  }
  // The system's text for an error code on a line of its own, as the file
  // dialogs show theirs; nothing for a code the system has no text for.
  Message& Reason(int errorCode) {
    std::string reason;
    if (plat::GetErrorText(errorCode, &reason)) text_ += "\n" + reason + ".";
    return *this;
  }

  int Show(WindowRecord* frame, int alert, int buttons, int icon, int defaultButton) const {
    if (!loaded_) return missingLength_;
    return PresentMessage(MessageBoxRequest{frame, alert, firstId_, text_, buttons, icon, defaultButton});
  }

 private:
  int firstId_ = 0;
  std::string text_;
  bool loaded_ = true;
  int missingLength_ = 0;
};

Message Compose(int stringId) { return Message().Add(stringId); }

int Stop(WindowRecord* frame, const Message& message) { return message.Show(frame, kAlertStop, kOk, kStop, 1); }
int Information(WindowRecord* frame, const Message& message) {
  return message.Show(frame, kAlertInformation, kOk, kInformation, 1);
}
bool Ask(WindowRecord* frame, const Message& message) {
  return message.Show(frame, kAlertQuestion, kYesNo, kExclamation, 2) == MessageAnswerYes;
}

}  // namespace

int ShowFitOpenError(WindowRecord* frame, const char* name, int code) {
  return Stop(frame, Compose(300).Text(name).Add(301).Number(code).Text("."));
}
int ShowFitReadError(WindowRecord* frame, int code) { return Stop(frame, Compose(302).Number(code).Add(303)); }
int ShowFitWriteError(WindowRecord* frame, int code) { return Stop(frame, Compose(304).Reason(code)); }
int ShowFitNoMemory(WindowRecord* frame, const char* what) { return Stop(frame, Compose(305).Text(what).Add(306)); }
int ShowFitTableFull(WindowRecord* frame, const char* table) {
  return Stop(frame, Message().Text(table).Add(307).Text(table).Add(308));
}
int ShowFitVersionError(WindowRecord* frame, const char* name) {
  return Stop(frame, Message().Text(name).Add(309));
}
int ShowFitLayoutError(WindowRecord* frame, const char* name) { return Stop(frame, Compose(310).Text(name).Add(311)); }
int ShowFitPreferencesSaveError(WindowRecord* frame, int code) {
  return Stop(frame, Compose(312).Number(code).Text(".").Reason(code));
}
int ShowFitWelcome(WindowRecord* frame) { return Information(frame, Compose(314)); }
int ShowFitClipboardError(WindowRecord* frame, const char* window, int code) {
  return Stop(frame, Compose(315).Text(window).Add(316).Number(code).Text("."));
}
int ShowFitPrintError(WindowRecord* frame, int code) { return Stop(frame, Compose(318).Number(code).Text(".")); }
int ShowFitCorruptPreferences(WindowRecord* frame) { return Stop(frame, Compose(319)); }
int ShowFitDataFileRecordError(WindowRecord* frame, const char* name, std::int32_t number, const char* kind) {
  return Stop(frame, Compose(320).Text(name).Add(321).Number(number).Text(" of ").Text(kind).Text(" record."));
}
int ShowFitTooManyDataFiles(WindowRecord* frame) { return Stop(frame, Compose(322)); }
int ShowFitInconsistentFile(WindowRecord* frame, const char* what) {
  return Stop(frame, Compose(323).Text(what).Text("."));
}
int ShowFitTableNoMemory(WindowRecord* frame, const char* what) {
  return Stop(frame, Compose(305).Text(what).Add(324));
}
int ShowFitNoConvergence(WindowRecord* frame) { return Stop(frame, Compose(325)); }
int ShowFitAbout(WindowRecord* frame) { return Information(frame, Compose(326)); }
int ShowFitEstimateOutOfRange(WindowRecord* frame) { return Stop(frame, Compose(329)); }
int ShowFitAborted(WindowRecord* frame) { return Stop(frame, Compose(330)); }
bool AskFitImportErasesEvents(WindowRecord* frame) { return Ask(frame, Compose(331)); }
int ShowFitImportMismatch(WindowRecord* frame) { return Stop(frame, Compose(332)); }
bool AskFitSkipUnsupportedFile(WindowRecord* frame, const char* name) {
  return Ask(frame, Compose(333).Text(name).Add(334));
}
int ShowFitQubLevelJump(WindowRecord* frame) { return Stop(frame, Compose(335)); }

void InitFitMessagesUnit() {
  static bool done = false;
  if (done) return;
  done = true;
}
