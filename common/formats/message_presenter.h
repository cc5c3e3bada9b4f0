// How both programs' message catalogues show a message: a catalogue builds a
// request, and the installed presenter shows it and returns the answer. The
// framework's message box presents by default; tests install their own to
// observe and answer messages.
#pragma once

#include <string>

struct WindowRecord;

// What one message shows.
struct MessageBoxRequest {
  WindowRecord* owner;
  int alertNumber;    // identification passed to the message box, not shown
  int stringId;       // the first string-table text, 0 for a caller's text
  std::string text;
  int buttons;        // 0 OK, 1 OK/Cancel, 2 Yes/No, 3 Yes/No/Cancel
  int icon;           // 1 stop, 2 exclamation, 3 information
  int defaultButton;  // 1, 2 or 3
};
enum MessageAnswer : int { MessageAnswerOk = 1, MessageAnswerYes = 1, MessageAnswerCancel = 2, MessageAnswerNo = 3 };

using MessageBoxPresenter = int (*)(const MessageBoxRequest& request);
// Installs a presenter (null: the framework's message box) and returns the
// previous one.
MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter);
// Shows the request through the installed presenter; returns its answer.
int PresentMessage(const MessageBoxRequest& request);
