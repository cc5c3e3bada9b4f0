// The fitting program's message catalogue: each message joins its string-
// table texts with the caller's values in a fixed order and shows one box.
#include "fitting/messages.h"

#include "common/messages/message.h"
#include "framework/dialogs.h"
#include "resources/pirnel/pirnel_resources.h"

namespace {

// The loader given to each Message, which ties its text numbers to this program's own string
// table.
int LoadFitString(int stringId, char* buffer, int size) {
  return LoadResourceString(&PirnelResources(), stringId, buffer, size);
}

// A message whose first piece is a string-table text.
Message Compose(int firstId) { return Message(LoadFitString).Add(firstId); }
// A message that starts with the caller's text.
Message Compose() { return Message(LoadFitString); }

// The words around the error code of each message built from one.
constexpr ErrorCodeWords kOpenCode{301, 0};
constexpr ErrorCodeWords kReadCode{302, 303, 344};
constexpr ErrorCodeWords kSaveCode{301, 0, 0, 351};
constexpr ErrorCodeWords kPreferencesSaveCode{312, 0, 345, 351};

}  // namespace

int ShowFitOpenError(WindowRecord* frame, const char* name, int code) {
  return Compose(300).Path(name).ErrorCode(code, kOpenCode).Stop(frame);
}
// The message opens with the words for the error code, and name goes along into that step instead
// of standing in front. The sentence about the interrupted copy is added last, and both null and
// an empty string leave it out.
int ShowFitReadError(WindowRecord* frame, const char* name, int code, const char* interruptedCopy) {
  Message message = Compose().ErrorCode(code, kReadCode, name);
  if (interruptedCopy != nullptr && *interruptedCopy != '\0') message.Add(352).Path(interruptedCopy).Text(".");
  return message.Stop(frame);
}
int ShowFitWriteError(WindowRecord* frame, int code) { return Compose(304).Reason(code).Stop(frame); }
// The refusal test comes first because the two outcomes have different texts: any code that is not
// a refusal is handed to ShowFitWriteError, which does not name the file. In the refusal message
// path is used twice, once as the file named after text 350 and once for the words around the
// code.
int ShowFitSaveError(WindowRecord* frame, const char* path, int code) {
  if (!IsSaveRefusal(code)) return ShowFitWriteError(frame, code);
  return Compose(350).Path(path).ErrorCode(code, kSaveCode, path).Stop(frame);
}
int ShowFitNoMemory(WindowRecord* frame, const char* what) { return Compose(305).Text(what).Add(306).Stop(frame); }
// The table name appears twice, before text 307 and again before 308, so the caller's word has to
// read well in both places.
int ShowFitTableFull(WindowRecord* frame, const char* table) {
  return Compose().Text(table).Add(307).Text(table).Add(308).Stop(frame);
}
int ShowFitVersionError(WindowRecord* frame, const char* name) {
  return Compose().Path(name).Add(309).Stop(frame);
}
int ShowFitLayoutError(WindowRecord* frame, const char* name) { return Compose(310).Path(name).Add(311).Stop(frame); }
int ShowFitPreferencesSaveError(WindowRecord* frame, const char* path, int code) {
  return Compose().ErrorCode(code, kPreferencesSaveCode, path).Stop(frame);
}
int ShowFitPreferencesUnreadable(WindowRecord* frame, const char* name, int code) {
  return Compose(346).Path(name).Add(347).ErrorCode(code, kOpenCode).Stop(frame);
}
// Differs from ShowFitPreferencesUnreadable only by the extra text 348 before the error code; a
// change to the shared texts 346 and 347 shows in both.
int ShowFitStartupPreferencesUnreadable(WindowRecord* frame, const char* path, int code) {
  return Compose(346).Path(path).Add(347).Add(348).ErrorCode(code, kOpenCode).Stop(frame);
}
int ShowFitWelcome(WindowRecord* frame) { return Compose(314).Inform(frame, MessageAlertGreeting); }
// The code is printed as a plain number here, as in ShowFitPrintError, and not turned into words
// as ErrorCode does for the file messages.
int ShowFitClipboardError(WindowRecord* frame, const char* window, int code) {
  return Compose(315).Text(window).Add(316).Number(code).Text(".").Stop(frame);
}
int ShowFitPrintError(WindowRecord* frame, int code) { return Compose(318).Number(code).Text(".").Stop(frame); }
int ShowFitCorruptPreferences(WindowRecord* frame) { return Compose(319).Stop(frame); }
// Number and kind form the tail of the sentence: number 12 with kFitKindSweep ends it with "12 of
// Sweep record." The pieces between are literals in the code, not string-table texts.
int ShowFitDataFileRecordError(WindowRecord* frame, const char* name, std::int32_t number, const char* kind) {
  return Compose(320).Text(name).Add(321).Number(number).Text(" of ").Text(kind).Text(" record.").Stop(frame);
}
int ShowFitTooManyDataFiles(WindowRecord* frame) { return Compose(322).Stop(frame); }
int ShowFitInconsistentFile(WindowRecord* frame, const char* what) {
  return Compose(323).Text(what).Text(".").Stop(frame);
}
// Opens with the same text 305 as ShowFitNoMemory but closes with 324 instead of 306. The caller's
// word lands in the middle of the sentence, as "level table" does from AllocateLevelTable.
int ShowFitTableNoMemory(WindowRecord* frame, const char* what) {
  return Compose(305).Text(what).Add(324).Stop(frame);
}
int ShowFitNoConvergence(WindowRecord* frame) { return Compose(325).Stop(frame); }
int ShowFitAbout(WindowRecord* frame) { return Compose(326).Inform(frame, MessageAlertGreeting); }
int ShowFitEstimateOutOfRange(WindowRecord* frame) { return Compose(329).Stop(frame); }
int ShowFitAborted(WindowRecord* frame) { return Compose(330).Stop(frame); }
// One component gets its own pair of texts around a single number; any other count takes the list
// form. A count of 0 would also take the list form, with no numbers in it, so callers pass at
// least one component.
int ShowFitComponentsCollapsed(WindowRecord* frame, const std::int32_t* components, std::int32_t count) {
  if (count == 1) return Compose(340).Number(components[0]).Add(341).Stop(frame);
  return Compose(342).Numbers(components, count).Add(343).Stop(frame);
}
int ShowFitAllComponentsCollapsed(WindowRecord* frame) { return Compose(349).Stop(frame); }
bool AskFitImportErasesEvents(WindowRecord* frame) { return Compose(331).AskYesNo(frame); }
int ShowFitImportMismatch(WindowRecord* frame) { return Compose(332).Stop(frame); }
bool AskFitSkipUnsupportedFile(WindowRecord* frame, const char* name) {
  return Compose(333).Path(name).Add(334).AskYesNo(frame);
}
int ShowFitQubLevelJump(WindowRecord* frame) { return Compose(335).Stop(frame); }

// There is nothing to set up; the function gives units that depend on the messages, such as the
// level table, a call to make in their own initialisation.
void InitFitMessagesUnit() {
  static bool done = false;
  if (done) return;
  done = true;
}

int ShowFitNoHistogramData(WindowRecord* frame) { return Compose(353).Stop(frame); }
