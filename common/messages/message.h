// One message of a program's catalogue, built from string-table pieces and
// the caller's values in the order the message reads, then shown through the
// installed presenter.
#pragma once

#include <cstdint>
#include <string>

#include "common/messages/message_presenter.h"

struct WindowRecord;

// Loads a string-table text into buffer; returns its length (0: no text).
using MessageStringLoader = int (*)(int stringId, char* buffer, int size);

// A piece that cannot be loaded suppresses the whole message: a box that
// would show half a sentence says nothing true.
class Message {
 public:
  explicit Message(MessageStringLoader loader) : loader_(loader) {}

  // The first text added also identifies the message.
  Message& Add(int stringId);
  Message& Text(const char* text);
  Message& Number(std::int32_t value);
  // Several numbers as a sentence lists them: "1 and 4", "1, 2 and 4".
  Message& Numbers(const std::int32_t* values, std::int32_t count);
  // The system's text for an error code on a line of its own, as the file
  // dialogs show theirs; nothing for a code the system has no text for.
  Message& Reason(int errorCode);

  // The presenter's answer, or failure (nothing shown) when a piece was
  // missing.
  int Show(WindowRecord* owner, MessageAlert alert, MessageBoxButtons buttons, MessageBoxIcon icon,
           MessageBoxDefault defaultButton, int failure) const;
  // A stop alert: OK and the stop icon; its answer, or 0.
  int Stop(WindowRecord* owner, MessageAlert alert = MessageAlertDefault) const;
  // An information box: OK and the information icon; its answer, or 0.
  int Inform(WindowRecord* owner, MessageAlert alert) const;
  // Yes/No, No the default: true only for Yes.
  bool AskYesNo(WindowRecord* owner) const;
  // OK/Cancel, OK the default: true only for OK.
  bool AskOkCancel(WindowRecord* owner) const;

 private:
  MessageStringLoader loader_;
  int firstId_ = 0;
  std::string text_;
  bool complete_ = true;
};
