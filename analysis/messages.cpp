#include "analysis/messages.h"

#include <cstring>

#include "framework/base/text.h"
#include "framework/dialogs.h"
#include "numerics/hmm/hmm_types.h"
#include "platform/sys/sys.h"
#include "resources/vyr/vyr_resources.h"

namespace {

enum Buttons { kOk = 0, kOkCancel = 1, kYesNo = 2, kYesNoCancel = 3 };
enum Icon { kStop = 1, kExclamation = 2, kInformation = 3 };

constexpr int kAlertYesNoCancel = 262;
constexpr int kAlertGreeting = 263;
constexpr int kAlertDefault = 264;
constexpr int kAlertOkCancel = 265;
constexpr int kAlertYesNo = 266;

MessageStringLoader gLoader = LoadMessageString;

// Builds one message from its string-table pieces and the caller's values;
// a piece that cannot be loaded suppresses the whole message.
class Message {
 public:
  explicit Message(int firstId) : firstId_(firstId) { Add(firstId); }
  Message() = default;

  Message& Add(int stringId) {
    char buffer[1024];
    int length = gLoader(stringId, buffer, sizeof buffer);
    if (length <= 0) {
      ok_ = false;
    } else {
      text_.append(buffer, static_cast<std::size_t>(length));
    }
    return *this;
  }
  Message& Identify(int stringId) {
    firstId_ = stringId;
    return *this;
  }
  Message& Text(const char* text) {
    if (text != nullptr) text_ += text;
    return *this;
  }
  Message& Number(int value) {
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
  bool ok() const { return ok_; }

  // Returns the answer, or failure when a piece was missing.
  int Show(WindowRecord* owner, int alert, int buttons, int icon, int defaultButton, int failure) const {
    if (!ok_) return failure;
    MessageBoxRequest request{owner, alert, firstId_, text_, buttons, icon, defaultButton};
    return PresentMessage(request);
  }

 private:
  int firstId_ = 0;
  std::string text_;
  bool ok_ = true;
};

int Stop(WindowRecord* owner, const Message& message) {
  return message.Show(owner, kAlertDefault, kOk, kStop, 1, 0);
}
int Stop(WindowRecord* owner, int stringId) { return Stop(owner, Message(stringId)); }
int Information(WindowRecord* owner, const Message& message, int alert) {
  return message.Show(owner, alert, kOk, kInformation, 1, 0);
}
bool AskYesNo(WindowRecord* owner, int stringId) {
  return Message(stringId).Show(owner, kAlertYesNo, kYesNo, kExclamation, 2, MessageAnswerNo) ==
         MessageAnswerYes;
}
bool AskOkCancel(WindowRecord* owner, const Message& message) {
  return message.Show(owner, kAlertOkCancel, kOkCancel, kExclamation, 1, MessageAnswerCancel) ==
         MessageAnswerOk;
}

}  // namespace

MessageStringLoader SetMessageStringLoader(MessageStringLoader loader) {
  MessageStringLoader previous = gLoader;
  gLoader = loader != nullptr ? loader : LoadMessageString;
  return previous;
}

int LoadMessageString(int stringId, char* buffer, int size) {
  if (size <= 0) return 0;
  buffer[0] = '\0';
  return LoadResourceString(&VyrResources(), stringId, buffer, size);
}

// ---------------------------------------------------------------- information and stop

int ShowWelcomeMessage(WindowRecord* owner) { return Information(owner, Message(401), kAlertGreeting); }
int ShowPreferencesVersionMessage(WindowRecord* owner) {
  return Message(402).Show(owner, kAlertGreeting, kOk, kStop, 1, 0);
}
int ShowFileReadError(WindowRecord* owner, int errorCode) {
  return Stop(owner, Message(445).Number(errorCode).Add(446));
}
int ShowStringMessage(WindowRecord* owner, int stringId) { return Stop(owner, stringId); }
int ShowPrintError(WindowRecord* owner, int errorCode) {
  return Stop(owner, Message(447).Number(errorCode).Text("."));
}
int ShowFileWriteError(WindowRecord* owner, int errorCode) {
  return Stop(owner, Message(404).Reason(errorCode));
}
int ShowOutOfMemoryFor(WindowRecord* owner, const char* bufferName) {
  return Stop(owner, Message(409).Text(bufferName).Add(410));
}
int ShowEventPositionError(WindowRecord* owner) { return Stop(owner, 414); }
int ShowRemoveEventsError(WindowRecord* owner) { return Stop(owner, 415); }
int ShowFileMemoryError(WindowRecord* owner) { return Stop(owner, 416); }
int ShowSweepTooLongMessage(WindowRecord* owner) { return Stop(owner, 418); }
int ShowWrongFileTypeMessage(WindowRecord* owner) { return Stop(owner, 419); }
int ShowCannotOpenFile(WindowRecord* owner, const char* fileName, int errorCode) {
  return Stop(owner, Message(441).Text(fileName).Add(442).Number(errorCode).Text("."));
}
int ShowNoChannelDataMessage(WindowRecord* owner) { return Stop(owner, 420); }
int ShowPreferencesCorrupted(WindowRecord* owner, const char* fileName) {
  return Stop(owner, Message(448).Text(fileName).Add(449));
}
int ShowPreferencesSaveError(WindowRecord* owner, int errorCode) {
  return Information(owner, Message(450).Number(errorCode).Text(".").Reason(errorCode), kAlertDefault);
}
int ShowWindowMemoryError(WindowRecord* owner) { return Stop(owner, 422); }
int ShowClipboardError(WindowRecord* owner, const char* windowName, int errorCode) {
  return Stop(owner, Message(451).Text(windowName).Add(452).Number(errorCode).Text("."));
}
int ShowIgorWaveCorrupted(WindowRecord* owner) { return Stop(owner, 433); }
int ShowIgorVersionUnsupported(WindowRecord* owner, int version) {
  return Stop(owner, Message(461).Number(version).Add(462));
}
int ShowEventImportError(WindowRecord* owner, const char* detail) {
  return Stop(owner, Message(463).Text(detail));
}
int ShowNoAnalysisSelection(WindowRecord* owner) { return Stop(owner, 436); }
int ShowEventImportRecordError(WindowRecord* owner, const char* tableName, int recordNumber,
                               const char* recordKind) {
  return Stop(owner, Message(463).Text(tableName).Add(464).Number(recordNumber).Add(465).Text(recordKind).Add(466));
}
int ShowAboutBox(WindowRecord* owner) { return Information(owner, Message(469), kAlertGreeting); }
int ShowIgorDataTypeUnsupported(WindowRecord* owner) { return Stop(owner, 473); }
int ShowPulseFileCorrupted(WindowRecord* owner) { return Stop(owner, 474); }
int ShowFitNotConverged(WindowRecord* owner) { return Information(owner, Message(476), kAlertDefault); }
int ShowFitErrorText(WindowRecord* owner, const char* text) { return Stop(owner, Message().Text(text)); }
int ShowTermsOutsideRange(WindowRecord* owner) { return Stop(owner, 467); }
int ShowLeakTemplateCorrupted(WindowRecord* owner) { return Stop(owner, 423); }
int ShowNoExportData(WindowRecord* owner) { return Stop(owner, 406); }
int ShowCalculationAborted(WindowRecord* owner) { return Stop(owner, 411); }
int ShowDetectionTermsInsufficient(WindowRecord* owner) { return Stop(owner, 479); }
int ShowImproperFitTemplate(WindowRecord* owner) { return Stop(owner, 429); }
int ShowUnknownFileType(WindowRecord* owner) { return Stop(owner, 484); }
int ShowOldEventTableVersion(WindowRecord* owner) { return Stop(owner, 487); }
int ShowMultipleFilesOpen(WindowRecord* owner) {
  return Message(488).Show(owner, kAlertGreeting, kOk, kStop, 1, 0);
}
int ShowKineticModelError(WindowRecord* owner, const char* operation) {
  return Stop(owner, Message(434).Text(operation).Add(435));
}
int ShowOperationMemoryError(WindowRecord* owner) { return Stop(owner, 453); }
int ShowInvalidKineticModel(WindowRecord* owner, const char* detail) {
  return Stop(owner, Message(405).Text(detail));
}
int ShowSweepIntervalsDiffer(WindowRecord* owner) { return Stop(owner, 454); }
int ShowStepResponseRequired(WindowRecord* owner) { return Stop(owner, 458); }
int ShowStepResponseTooCoarse(WindowRecord* owner) { return Stop(owner, 459); }
int ShowHmmMemoryError(WindowRecord* owner) { return Stop(owner, 468); }
int ShowIoError(WindowRecord* owner) { return Stop(owner, 475); }
int ShowOpenSelectionHint(WindowRecord* owner) { return Stop(owner, 489); }
int ShowInvalidFilterCoefficients(WindowRecord* owner) { return Stop(owner, 490); }
int ShowCalculationError(WindowRecord* owner, const char* text) {
  return Stop(owner, Message(493).Text(text));
}

const char* GetHmmStatusText(int status) {
  switch (status) {
    case kHmmLikelihoodVanished: return "log likelihood vanished!";
    case kHmmUnderflow: return "underflow in reestimation!";
    case kHmmNoMemory: return "not enough memory!";
    case kHmmSingular: return "please report to vendor.";
    case kHmmWriteFailed: return "failed to write data to file!";
    case kHmmInverseFilter: return "problems in inverse filter!";
    case kHmmBadInitialEstimates: return "problems in initial parameter estimates!";
    case kHmmNegativeRate: return "transition rate matrix parameters became negative:";
    case kHmmPoorRates: return "poor transition rate matrix parameters!";
    case kHmmPoorNoise: return "poor sigma value!";
    case kHmmInterrupted: return "user interrupted!";
    case kHmmNoClosedState: return "no closed state specified. In the model, you should specify at least one state with current zero.";
    case kHmmBadModelSize: return "the number of states or the AR order is out of range!";
    case kHmmPreparedOtherwise: return "the estimator was prepared twice or for a model of another size!";
    case kHmmArOrderUnsupported: return "an AR order above 15 cannot be used with excess noise or the continuous time model!";
    case kHmmBadPointsPerVertex: return "the points per vertex must be at least 1!";
    default: return "undefined.";
  }
}

int ShowHmmResultError(WindowRecord* owner, int status) {
  return ShowCalculationError(owner, GetHmmStatusText(status));
}
int ShowSegmentArrayError(WindowRecord* owner) { return Stop(owner, 494); }
int ShowSelectEventFirst(WindowRecord* owner) { return Stop(owner, 495); }
int ShowSegmentTooShort(WindowRecord* owner, int minimum) {
  return Stop(owner, Message(497).Number(minimum).Text("."));
}
int ShowDwtExtensionRequired(WindowRecord* owner) { return Stop(owner, 498); }
int ShowImportFileCorrupted(WindowRecord* owner, const char* fileName) {
  // The file name leads; the message is still known by its text's id.
  return Stop(owner, Message().Identify(499).Text(fileName).Add(499));
}
int ShowTblDwtMismatch(WindowRecord* owner) { return Stop(owner, 500); }
int ShowImportMismatch(WindowRecord* owner) { return Stop(owner, 501); }
int ShowFileErrorText(WindowRecord* owner, const char* text) { return Stop(owner, Message().Text(text)); }
int ShowNoPreviousSelection(WindowRecord* owner) { return Stop(owner, 413); }
int ShowNoSweepSelection(WindowRecord* owner) { return Stop(owner, 424); }
int ShowPathNotWritable(WindowRecord* owner, const char* path) {
  return Stop(owner, Message(502).Text(path));
}

// ---------------------------------------------------------------- questions

bool AskDetectionChange(WindowRecord* owner) { return AskOkCancel(owner, Message(440)); }
bool AskEraseAllEvents(WindowRecord* owner) { return AskYesNo(owner, 439); }
int AskSaveEventTable(WindowRecord* owner) {
  return Message(400).Show(owner, kAlertYesNoCancel, kYesNoCancel, kExclamation, 1, MessageAnswerNo);
}
bool AskImportLeak(WindowRecord* owner) { return AskYesNo(owner, 403); }
bool AskChangeSelection(WindowRecord* owner) { return AskYesNo(owner, 430); }
int AskSkipEventTable(WindowRecord* owner, const char* fileName) {
  return Message(482).Text(fileName).Add(483).Show(owner, kAlertYesNoCancel, kYesNoCancel, kExclamation, 1, -1);
}
bool AskAdjustPointsPerVertex(WindowRecord* owner, const char* valueText) {
  return AskOkCancel(owner, Message(492).Text(valueText).Add(485));
}
bool AskRemoveCurrentFile(WindowRecord* owner) { return AskYesNo(owner, 496); }
bool AskProceedNextSegment(WindowRecord* owner) { return AskYesNo(owner, 425); }

void InitEmptyModule() {
  static bool done = false;
  if (done) return;
  done = true;
}

void InitMessageModule() {
  static bool done = false;
  if (done) return;
  done = true;
  InitEmptyModule();
}
