/*
 * Installs a function as the presenter of message boxes, sends a request through PresentMessage,
 * and checks that the request arrives unchanged and the function's answer comes back.
 */
#include "common/messages/message_presenter.h"

#include <gtest/gtest.h>

namespace {

MessageBoxRequest gSeen{};
int AnswerNo(const MessageBoxRequest& request) {
  // Keeps a copy, so the test can inspect the fields after the call.
  gSeen = request;
  return MessageBoxAnswerNo;
}
int AnswerCancel(const MessageBoxRequest&) { return MessageBoxAnswerCancel; }

TEST(MessagePresenter, TheInstalledPresenterShowsAndAnswers) {
  MessageBoxPresenter original = SetMessageBoxPresenter(AnswerNo);
  MessageBoxRequest request{nullptr,           MessageAlertYesNo,         431, "Erase all events?",
                            MessageBoxYesNo,   MessageBoxIconExclamation, MessageBoxDefaultSecond};
  EXPECT_EQ(PresentMessage(request), MessageBoxAnswerNo);
  EXPECT_EQ(gSeen.text, "Erase all events?");
  // Plain numbers pin the values behind the enumerators used in the request.
  EXPECT_EQ(gSeen.alertNumber, 266);
  EXPECT_EQ(gSeen.stringId, 431);
  EXPECT_EQ(gSeen.buttons, 2);
  EXPECT_EQ(gSeen.defaultButton, 2);
  // Installing returns what was there, so a test can put it back.
  EXPECT_EQ(SetMessageBoxPresenter(AnswerCancel), AnswerNo);
  EXPECT_EQ(PresentMessage(request), MessageBoxAnswerCancel);
  // The presenter is shared by the whole process, so it must be put back for later tests.
  SetMessageBoxPresenter(original);
}

}  // namespace
