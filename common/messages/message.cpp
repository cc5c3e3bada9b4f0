/*
 * Builds a message by appending pieces to one text, each call returning the message so that calls
 * chain in reading order, and hands the result to PresentMessage. One failed load in Add marks the
 * message incomplete for good; Show then presents nothing and returns the failure answer it was
 * given. ErrorCode composes its sentence from the other pieces, and the Ask functions compare the
 * answer with the positive one, so a suppressed question counts as refused.
 */
#include "common/messages/message.h"

#include <cerrno>
#include <string>

#include "framework/base/decimal.h"
#include "framework/base/files.h"
#include "platform/sys/sys.h"

namespace {

// The folder of a path as the user gave it: all before its last separator
// ("/" for a file at the root, "." for a bare name).
std::string FolderOf(const char* path) {
  // The offset of the file's name: 5 in /tmp/a, so the first 4 characters remain, without the
  // separator.
  const std::size_t name = FileNamePartOffset(path);
  if (name == 0) return ".";
  return std::string(path, name == 1 ? 1 : name - 1);
}

}  // namespace

bool IsSaveRefusal(int errorCode) {
  switch (errorCode) {
    case EACCES:
    case EPERM:
    case EROFS:
    case ENOENT:
    case ENOTDIR:
    case EISDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case ETXTBSY:
    case EAGAIN:
      return true;
    default:
      // The platform layer's own codes count as refusals too.
      return plat::IsPlatformErrorCode(errorCode);
  }
}

Message& Message::Add(int stringId) {
  if (firstId_ == 0) firstId_ = stringId;
  char buffer[1024];
  const int length = loader_(stringId, buffer, sizeof buffer);
  if (length <= 0) {
    complete_ = false;
  } else {
    text_.append(buffer, static_cast<std::size_t>(length));
  }
  return *this;
}

Message& Message::Text(const char* text) {
  if (text != nullptr) text_ += text;
  return *this;
}

Message& Message::Path(const char* path) {
  if (path != nullptr) text_ += plat::EscapeControlCharacters(path);
  return *this;
}

Message& Message::Number(std::int32_t value) {
  char buffer[16];
  FormatInteger(value, buffer);
  text_ += buffer;
  return *this;
}

Message& Message::Numbers(const std::int32_t* values, std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i) {
    // For 1, 2 and 4 the test is false before 2, giving a comma, and true before 4. A count of 0
    // adds nothing.
    if (i > 0) Text(i + 1 == count ? " and " : ", ");
    Number(values[i]);
  }
  return *this;
}

Message& Message::Reason(int errorCode) {
  std::string reason;
  if (plat::GetErrorText(errorCode, &reason)) text_ += "\n" + reason + ".";
  return *this;
}

Message& Message::ErrorCode(int errorCode, const ErrorCodeWords& words, const char* fileName) {
  if (plat::IsPlatformErrorCode(errorCode)) {
    // An id of 0 stands for no words and must not reach Add, where a failed load would suppress
    // the whole message.
    if (words.beforeName != 0) Add(words.beforeName).Path(fileName);
    if (errorCode == plat::kErrorFolderNotWritable && words.inFolder != 0 && fileName != nullptr) {
      Add(words.inFolder).Path(FolderOf(fileName).c_str());
    }
    Text(".");
  } else {
    Add(words.beforeNumber).Number(errorCode);
    if (words.afterNumber != 0) {
      Add(words.afterNumber);
    } else {
      Text(".");
    }
  }
  return Reason(errorCode);
}

int Message::Show(WindowRecord* owner, MessageAlert alert, MessageBoxButtons buttons, MessageBoxIcon icon,
                  MessageBoxDefault defaultButton, int failure) const {
  if (!complete_) return failure;
  return PresentMessage(MessageBoxRequest{owner, alert, firstId_, text_, buttons, icon, defaultButton});
}

int Message::Stop(WindowRecord* owner, MessageAlert alert) const {
  return Show(owner, alert, MessageBoxOk, MessageBoxIconStop, MessageBoxDefaultFirst, 0);
}

int Message::Inform(WindowRecord* owner, MessageAlert alert) const {
  return Show(owner, alert, MessageBoxOk, MessageBoxIconInformation, MessageBoxDefaultFirst, 0);
}

// No is both the default button and the answer of an incomplete message, so neither a hasty Enter
// nor a missing text agrees to anything.
bool Message::AskYesNo(WindowRecord* owner) const {
  return Show(owner, MessageAlertYesNo, MessageBoxYesNo, MessageBoxIconExclamation, MessageBoxDefaultSecond,
              MessageBoxAnswerNo) == MessageBoxAnswerYes;
}

// OK is the default button, yet an incomplete message still answers Cancel and gives false.
bool Message::AskOkCancel(WindowRecord* owner) const {
  return Show(owner, MessageAlertOkCancel, MessageBoxOkCancel, MessageBoxIconExclamation, MessageBoxDefaultFirst,
              MessageBoxAnswerCancel) == MessageBoxAnswerOk;
}
