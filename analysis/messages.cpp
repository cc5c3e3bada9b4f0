/*
 * Builds the program's alerts and questions as chains: Compose starts a Message, further calls
 * append string-table texts, caller texts, paths and numbers in display order, and a last call
 * such as Stop, Inform, AskYesNo or Show picks the kind of box and returns the answer. The table
 * texts come through one shared loader, which SetMessageStringLoader can replace for messages
 * composed afterwards. The order of the pieces is fixed in the code, so a text that surrounds a
 * value must keep its words on the right side of it.
 */
#include "analysis/messages.h"

#include <cstring>

#include "framework/dialogs.h"
#include "numerics/hmm/hmm_types.h"
#include "readers/pulse/pulse_reader.h"
#include "resources/vyr/vyr_resources.h"

namespace {

// Never null: it starts as the program's own loader, and SetMessageStringLoader puts that back in
// place of a null.
MessageStringLoader gLoader = LoadMessageString;

// A message whose first piece is a string-table text.
Message Compose(int firstId) { return Message(gLoader).Add(firstId); }
// A message that starts with the caller's text.
Message Compose() { return Message(gLoader); }

// For messages that consist of one table text. The call at the end of the chain is Message's own
// Stop, not this function again.
int Stop(WindowRecord* owner, int stringId) { return Compose(stringId).Stop(owner); }
bool AskYesNo(WindowRecord* owner, int stringId) { return Compose(stringId).AskYesNo(owner); }

// The words around the error code of each message built from one.
constexpr ErrorCodeWords kOpenCode{442, 0};
constexpr ErrorCodeWords kReadCode{445, 446, 514};
// Shares 442 with kOpenCode and 520 with kPreferencesSaveCode, so rewording either text changes
// more than the save message.
constexpr ErrorCodeWords kSaveCode{442, 0, 0, 520};
constexpr ErrorCodeWords kPreferencesSaveCode{450, 0, 515, 520};

}  // namespace

// The previous loader is returned so that a caller can install its own for a while and then hand
// the old one back.
MessageStringLoader SetMessageStringLoader(MessageStringLoader loader) {
  MessageStringLoader previous = gLoader;
  gLoader = loader != nullptr ? loader : LoadMessageString;
  return previous;
}

int LoadMessageString(int stringId, char* buffer, int size) {
  // Without room for even the terminator the buffer is left untouched.
  if (size <= 0) return 0;
  // Terminated before the load, so that the buffer holds a valid empty string even if nothing is
  // written to it.
  buffer[0] = '\0';
  return LoadResourceString(&VyrResources(), stringId, buffer, size);
}

// ---------------------------------------------------------------- information and stop

int ShowWelcomeMessage(WindowRecord* owner) { return Compose(401).Inform(owner, MessageAlertGreeting); }
int ShowPreferencesVersionMessage(WindowRecord* owner) {
  return Compose(402).Stop(owner, MessageAlertGreeting);
}
int ShowFileReadError(WindowRecord* owner, const char* fileName, int errorCode, const char* interruptedCopy) {
  // No table text leads here: the words of kReadCode around the code form the start of the
  // message. The message is held in a variable because the next piece is optional.
  Message message = Compose().ErrorCode(errorCode, kReadCode, fileName);
  // The pointer is tested before its first character, so null and an empty string both leave the
  // copy out.
  if (interruptedCopy != nullptr && *interruptedCopy != '\0') message.Add(524).Path(interruptedCopy).Text(".");
  return message.Stop(owner);
}
// The text id is the caller's, so a search of this catalogue alone does not show every id in use.
int ShowStringMessage(WindowRecord* owner, int stringId) { return Stop(owner, stringId); }
// The code is appended as a plain number: 5 gives text 447 followed by "5.".
int ShowPrintError(WindowRecord* owner, int errorCode) {
  return Compose(447).Number(errorCode).Text(".").Stop(owner);
}
int ShowFileWriteError(WindowRecord* owner, int errorCode) {
  return Compose(404).Reason(errorCode).Stop(owner);
}
int ShowFileSaveError(WindowRecord* owner, const char* path, int errorCode) {
  // Errors that are not refusals go to the general write message, which does not name the path.
  if (!IsSaveRefusal(errorCode)) return ShowFileWriteError(owner, errorCode);
  return Compose(519).Path(path).ErrorCode(errorCode, kSaveCode, path).Stop(owner);
}
// The buffer name is the caller's literal text, such as "event table", set between texts 409 and
// 410. It does not pass through the loader, so replacing the loader leaves it as it is.
int ShowOutOfMemoryFor(WindowRecord* owner, const char* bufferName) {
  return Compose(409).Text(bufferName).Add(410).Stop(owner);
}
int ShowEventPositionError(WindowRecord* owner) { return Stop(owner, 414); }
int ShowRemoveEventsError(WindowRecord* owner) { return Stop(owner, 415); }
int ShowFileMemoryError(WindowRecord* owner) { return Stop(owner, 416); }
int ShowSweepTooLongMessage(WindowRecord* owner) { return Stop(owner, 418); }
int ShowWrongFileTypeMessage(WindowRecord* owner) { return Stop(owner, 419); }
int ShowCannotOpenFile(WindowRecord* owner, const char* fileName, int errorCode) {
  return Compose(441).Path(fileName).ErrorCode(errorCode, kOpenCode).Stop(owner);
}
int ShowCannotOpenPulseMember(WindowRecord* owner, const char* fileName, std::int32_t member, int errorCode) {
  // Chooses the text that says which file of the set failed; 0 marks a member that is none of the
  // three.
  const int what = member == kPulseTreeFile       ? 521
                   : member == kPulseDataFile     ? 522
                   : member == kPulseStimulusFile ? 523
                                                  : 0;
  // For an unknown member the plain message is shown, so 0 is never looked up as a text id.
  if (what == 0) return ShowCannotOpenFile(owner, fileName, errorCode);
  return Compose(441).Path(fileName).Add(what).ErrorCode(errorCode, kOpenCode).Stop(owner);
}
int ShowNoChannelDataMessage(WindowRecord* owner) { return Stop(owner, 420); }
int ShowPreferencesCorrupted(WindowRecord* owner, const char* fileName) {
  return Compose(448).Path(fileName).Add(449).Stop(owner);
}
// Shown with Inform rather than Stop, unlike the messages for preferences that cannot be read.
int ShowPreferencesSaveError(WindowRecord* owner, const char* path, int errorCode) {
  return Compose().ErrorCode(errorCode, kPreferencesSaveCode, path).Inform(owner, MessageAlertDefault);
}
int ShowPreferencesUnreadable(WindowRecord* owner, const char* fileName, int errorCode) {
  return Compose(448).Path(fileName).Add(516).ErrorCode(errorCode, kOpenCode).Stop(owner);
}
// Differs from ShowPreferencesUnreadable only by the added text 517, so a change to the shared
// pieces belongs in both.
int ShowStartupPreferencesUnreadable(WindowRecord* owner, const char* path, int errorCode) {
  return Compose(448).Path(path).Add(516).Add(517).ErrorCode(errorCode, kOpenCode).Stop(owner);
}
int ShowWindowMemoryError(WindowRecord* owner) { return Stop(owner, 422); }
int ShowClipboardError(WindowRecord* owner, const char* windowName, int errorCode) {
  return Compose(451).Text(windowName).Add(452).Number(errorCode).Text(".").Stop(owner);
}
int ShowIgorWaveCorrupted(WindowRecord* owner) { return Stop(owner, 433); }
int ShowIgorVersionUnsupported(WindowRecord* owner, int version) {
  return Compose(461).Number(version).Add(462).Stop(owner);
}
int ShowEventImportError(WindowRecord* owner, const char* detail) {
  return Compose(463).Text(detail).Stop(owner);
}
int ShowNoAnalysisSelection(WindowRecord* owner) { return Stop(owner, 436); }
// Table texts and values alternate. For table "a.txt", record 12 and kind "event" the pieces run
// 463, a.txt, 464, 12, 465, event, 466. The number is shown as passed, so the caller decides
// whether counting starts at 0 or 1.
int ShowEventImportRecordError(WindowRecord* owner, const char* tableName, int recordNumber,
                               const char* recordKind) {
  return Compose(463).Text(tableName).Add(464).Number(recordNumber).Add(465).Text(recordKind).Add(466).Stop(owner);
}
int ShowAboutBox(WindowRecord* owner) { return Compose(469).Inform(owner, MessageAlertGreeting); }
int ShowIgorDataTypeUnsupported(WindowRecord* owner) { return Stop(owner, 473); }
int ShowPulseFileCorrupted(WindowRecord* owner) { return Stop(owner, 474); }
int ShowFitNotConverged(WindowRecord* owner) { return Compose(476).Inform(owner, MessageAlertDefault); }
// The caller's text is the whole message; nothing from the string table is added.
int ShowFitErrorText(WindowRecord* owner, const char* text) { return Compose().Text(text).Stop(owner); }
int ShowTermsOutsideRange(WindowRecord* owner) { return Stop(owner, 467); }
int ShowTermsCollapsed(WindowRecord* owner, const std::int32_t* terms, std::int32_t count) {
  // A single term has its own pair of texts: {3} gives 510, 3, 511, while {2, 5} is listed between
  // 512 and 513. A count of 0 takes the list form too, so terms[0] is read only when there is one.
  if (count == 1) return Compose(510).Number(terms[0]).Add(511).Stop(owner);
  return Compose(512).Numbers(terms, count).Add(513).Stop(owner);
}
int ShowAllTermsCollapsed(WindowRecord* owner) { return Stop(owner, 518); }
int ShowLeakTemplateCorrupted(WindowRecord* owner) { return Stop(owner, 423); }
int ShowNoExportData(WindowRecord* owner) { return Stop(owner, 406); }
int ShowCalculationAborted(WindowRecord* owner) { return Stop(owner, 411); }
int ShowDetectionTermsInsufficient(WindowRecord* owner) { return Stop(owner, 479); }
int ShowImproperFitTemplate(WindowRecord* owner) { return Stop(owner, 429); }
int ShowUnknownFileType(WindowRecord* owner) { return Stop(owner, 484); }
int ShowOldEventTableVersion(WindowRecord* owner) { return Stop(owner, 487); }
int ShowMultipleFilesOpen(WindowRecord* owner) {
  return Compose(488).Stop(owner, MessageAlertGreeting);
}
int ShowKineticModelError(WindowRecord* owner, const char* operation) {
  return Compose(434).Text(operation).Add(435).Stop(owner);
}
int ShowOperationMemoryError(WindowRecord* owner) { return Stop(owner, 453); }
int ShowInvalidKineticModel(WindowRecord* owner, const char* detail) {
  return Compose(405).Text(detail).Stop(owner);
}
int ShowSweepIntervalsDiffer(WindowRecord* owner) { return Stop(owner, 454); }
int ShowStepResponseRequired(WindowRecord* owner) { return Stop(owner, 458); }
int ShowStepResponseTooCoarse(WindowRecord* owner) { return Stop(owner, 459); }
int ShowHmmMemoryError(WindowRecord* owner) { return Stop(owner, 468); }
int ShowIoError(WindowRecord* owner) { return Stop(owner, 475); }
int ShowOpenSelectionHint(WindowRecord* owner) { return Stop(owner, 489); }
int ShowInvalidFilterCoefficients(WindowRecord* owner) { return Stop(owner, 490); }
int ShowCalculationError(WindowRecord* owner, const char* text) {
  return Compose(493).Text(text).Stop(owner);
}

// These texts are literals, not string-table entries, so an installed loader does not affect them.
// The pointers stay valid for the whole run and must not be freed.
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
    // Any status without a case ends up here, so the result is never null; a new engine status
    // needs its own case to be told apart.
    default: return "undefined.";
  }
}

// For kHmmUnderflow, for example, this shows text 493 followed by "underflow in reestimation!".
int ShowHmmResultError(WindowRecord* owner, int status) {
  return ShowCalculationError(owner, GetHmmStatusText(status));
}
int ShowSegmentArrayError(WindowRecord* owner) { return Stop(owner, 494); }
int ShowSelectEventFirst(WindowRecord* owner) { return Stop(owner, 495); }
// The limit is passed in rather than fixed in the text: a minimum of 10 gives text 497 and then
// "10.".
int ShowSegmentTooShort(WindowRecord* owner, int minimum) {
  return Compose(497).Number(minimum).Text(".").Stop(owner);
}
int ShowDwtExtensionRequired(WindowRecord* owner) { return Stop(owner, 498); }
int ShowImportFileCorrupted(WindowRecord* owner, const char* fileName) {
  // The file name leads; the message is still known by its text's id.
  return Compose().Path(fileName).Add(499).Stop(owner);
}
int ShowTblDwtMismatch(WindowRecord* owner) { return Stop(owner, 500); }
int ShowImportMismatch(WindowRecord* owner) { return Stop(owner, 501); }
int ShowFileErrorText(WindowRecord* owner, const char* text) { return Compose().Text(text).Stop(owner); }
int ShowNoPreviousSelection(WindowRecord* owner) { return Stop(owner, 413); }
int ShowNoSweepSelection(WindowRecord* owner) { return Stop(owner, 424); }
int ShowPathNotWritable(WindowRecord* owner, const char* path) {
  return Compose(502).Path(path).Stop(owner);
}
// The two paths are compared byte by byte, so a difference in letter case alone counts as another
// spelling and adds the open path. That optional part has to come between texts 504 and 506, which
// is why the chain is split over a variable.
int ShowDataFileOpenAlready(WindowRecord* owner, const char* tablePath, const char* openPath) {
  Message message = Compose(503).Path(tablePath).Add(504);
  // The open file is named only where the table spells its path otherwise.
  if (std::strcmp(tablePath, openPath) != 0) message.Add(505).Path(openPath).Text("\"");
  return message.Add(506).Stop(owner);
}

// ---------------------------------------------------------------- questions

bool AskDetectionChange(WindowRecord* owner) { return Compose(440).AskOkCancel(owner); }
bool AskEraseAllEvents(WindowRecord* owner) { return AskYesNo(owner, 439); }
// The last argument of Show is the answer used when the text cannot be loaded. Here it is No, so a
// caller cannot tell that case from a user who chose No.
int AskSaveEventTable(WindowRecord* owner) {
  return Compose(400).Show(owner, MessageAlertYesNoCancel, MessageBoxYesNoCancel, MessageBoxIconExclamation,
                               MessageBoxDefaultFirst, MessageBoxAnswerNo);
}
bool AskImportLeak(WindowRecord* owner) { return AskYesNo(owner, 403); }
bool AskChangeSelection(WindowRecord* owner) { return AskYesNo(owner, 430); }
// Here the fallback is -1, outside the answers 1 to 3, so a caller can tell a question that was
// never shown from a choice of the user. Callers must handle it as a fourth result.
int AskSkipEventTable(WindowRecord* owner, const char* fileName) {
  return Compose(482).Path(fileName).Add(483).Show(owner, MessageAlertYesNoCancel, MessageBoxYesNoCancel,
                                                      MessageBoxIconExclamation, MessageBoxDefaultFirst, -1);
}
// The value arrives already formatted, so the caller settles its digits; it stands between texts
// 492 and 485.
bool AskAdjustPointsPerVertex(WindowRecord* owner, const char* valueText) {
  return Compose(492).Text(valueText).Add(485).AskOkCancel(owner);
}
bool AskRemoveCurrentFile(WindowRecord* owner) { return AskYesNo(owner, 496); }
bool AskProceedNextSegment(WindowRecord* owner) { return AskYesNo(owner, 425); }

// Has no work beyond its own flag; repeated calls return at once.
void InitEmptyModule() {
  static bool done = false;
  if (done) return;
  done = true;
}

void InitMessageModule() {
  static bool done = false;
  if (done) return;
  // Set before the nested call, so that InitEmptyModule is reached from here only on the first
  // call.
  done = true;
  InitEmptyModule();
}

// ---------------------------------------------------------------- fits

int ShowNoHistogramData(WindowRecord* owner) { return Stop(owner, 525); }
