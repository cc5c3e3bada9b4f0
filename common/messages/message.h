// One message of a program's catalogue, built from string-table pieces and
// the caller's values in the order the message reads, then shown through the
// installed presenter.
#pragma once

#include <cstdint>
#include <string>

#include "common/messages/message_presenter.h"

struct WindowRecord;

// The words around the error code of a failed open, read or save in one
// message of a catalogue (string-table ids).
struct ErrorCodeWords {
  int beforeNumber;  // the text before a number: ". Error code "
  int afterNumber;   // the text behind it; 0: a full stop
  // Where the message names the file only when the code has no number: the
  // text before the file's name ("Cannot read file "); 0 where the message
  // named the file before its error code.
  int beforeName = 0;
  // Where a save's message names the folder that refused the save's new
  // file: the text before the folder's name, after the file's (" in the
  // folder "); 0 where the message does not.
  int inFolder = 0;
};

// Whether a failed save's error says why the file or its folder refused it
// (the user may not write it, it is no regular file, the folder cannot be
// written, another save holds it) rather than that writing it failed (a
// full disk, an I/O error): a refusal is stated with the file's name.
bool IsSaveRefusal(int errorCode);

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
  // A file's path or name, as the user gave it or a file named it: a
  // control character in it (a newline, an escape) is shown escaped ("\n",
  // "\x1b"), so that a name cannot write lines or commands of its own
  // making into a message; the platform's dialogs show names by the same
  // rule (plat::EscapeControlCharacters).
  Message& Path(const char* path);
  Message& Number(std::int32_t value);
  // Several numbers as a sentence lists them: "1 and 4", "1, 2 and 4".
  Message& Numbers(const std::int32_t* values, std::int32_t count);
  // The system's text for an error code on a line of its own, as the file
  // dialogs show theirs; nothing for a code the system has no text for.
  Message& Reason(int errorCode);
  // The error code of a failed open, read or save, as every message states
  // it. A code of the system's is given by its number, which a user can look
  // up, between the words around it. A code of the platform layer's own has
  // no such number: it and its words are left out, and a full stop ends the
  // sentence, behind `words.beforeName` and fileName where the message names
  // the file only then, and, for a folder that refused a save's new file,
  // behind `words.inFolder` and the folder of fileName. Either way the
  // code's text follows on a line of its own.
  Message& ErrorCode(int errorCode, const ErrorCodeWords& words, const char* fileName = nullptr);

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
