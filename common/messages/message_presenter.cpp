/*
 * Routes messages through one program-wide function pointer, which starts at the framework's
 * message box and can be exchanged while the program runs.
 */
#include "common/messages/message_presenter.h"

namespace {

// Every message is a framework message box with an empty caption.
int PresentInMessageBox(const MessageBoxRequest& request) {
  return ShowMessageBox(request.owner, request.alertNumber, request.text.c_str(), request.buttons, request.icon,
                        request.defaultButton);
}

MessageBoxPresenter gPresenter = PresentInMessageBox;

}  // namespace

MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter) {
  MessageBoxPresenter previous = gPresenter;
  // Null is replaced here, so PresentMessage can call the pointer without testing it.
  gPresenter = presenter != nullptr ? presenter : PresentInMessageBox;
  return previous;
}

int PresentMessage(const MessageBoxRequest& request) { return gPresenter(request); }
