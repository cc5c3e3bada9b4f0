// How both programs' message catalogues show a message: a catalogue builds a
// request, and the installed presenter shows it and returns the answer. The
// framework's message box presents by default; tests install their own to
// observe and answer messages.
#pragma once

#include <string>

#include "framework/dialogs.h"

struct WindowRecord;

// The identification each kind of message hands the message box, which does
// not use it; both programs give the same kind the same number.
enum MessageAlert : int {
  MessageAlertYesNoCancel = 262,
  MessageAlertGreeting = 263,  // the welcome and about boxes, and the few stops a catalogue names so
  MessageAlertDefault = 264,   // every stop and information message not named otherwise
  MessageAlertOkCancel = 265,
  MessageAlertYesNo = 266,
};

// What one message shows.
struct MessageBoxRequest {
  WindowRecord* owner;
  MessageAlert alertNumber;
  int stringId;  // the first string-table text, 0 for a caller's text
  std::string text;
  MessageBoxButtons buttons;
  MessageBoxIcon icon;
  MessageBoxDefault defaultButton;
};

// A presenter returns a MessageBoxAnswer, or 0 when nothing could be shown.
using MessageBoxPresenter = int (*)(const MessageBoxRequest& request);
// Installs a presenter (null: the framework's message box) and returns the
// previous one.
MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter);
// Shows the request through the installed presenter; returns its answer.
int PresentMessage(const MessageBoxRequest& request);
