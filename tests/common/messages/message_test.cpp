// The shared message builder: pieces in order, the first text identifies the
// message, a missing piece shows nothing, and each kind of box asks for its
// buttons, icon, default and alert.
#include "common/messages/message.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Knows strings 1 and 2 only. Any other number gives an empty text and length 0, which is how the
// tests produce a missing piece. strncpy adds a closing NUL only if the text is shorter than
// `size`, and strlen needs one.
int LoadPiece(int stringId, char* buffer, int size) {
  const char* text = stringId == 1 ? "Cannot open " : stringId == 2 ? ". Error code " : "";
  std::strncpy(buffer, text, static_cast<std::size_t>(size));
  return static_cast<int>(std::strlen(buffer));
}

// Requests in the order shown. Both globals outlive a test, so SetUp resets them.
std::vector<MessageBoxRequest> gSeen;
int gAnswer = MessageBoxAnswerOk;
int Record(const MessageBoxRequest& request) {
  gSeen.push_back(request);
  return gAnswer;
}

// Swaps the process-wide presenter for Record during each test and restores the previous one
// afterwards, so no box opens and no later test sees the recorder.
class MessageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gSeen.clear();
    gAnswer = MessageBoxAnswerOk;
    previous_ = SetMessageBoxPresenter(Record);
  }
  void TearDown() override { SetMessageBoxPresenter(previous_); }
  MessageBoxPresenter previous_ = nullptr;
};

TEST_F(MessageTest, PiecesJoinInOrderAndTheFirstTextIdentifiesTheMessage) {
  struct Case {
    Message message;
    // The number of the first piece taken from the string table, not of the first piece overall:
    // Text("a.abf").Add(2) is identified by 2, and a message of the caller's own text by 0.
    int stringId;
    std::string text;
  };
  // The wording of strerror depends on the system, so it is asked for here and not written out.
  const std::string reason = std::strerror(ENOSPC);
  // The rows also fix the edge cases: a null text adds nothing, a reason starts on a new line and
  // gets a full stop, and error 0 adds neither.
  for (const Case& c : {Case{Message(LoadPiece).Add(1).Text("a.abf").Add(2).Number(-7).Text("."), 1,
                             "Cannot open a.abf. Error code -7."},
                        Case{Message(LoadPiece).Text("a.abf").Add(2).Number(3), 2, "a.abf. Error code 3"},
                        Case{Message(LoadPiece).Text("caller's own").Text(nullptr), 0, "caller's own"},
                        Case{Message(LoadPiece).Add(1).Reason(ENOSPC), 1, "Cannot open \n" + reason + "."},
                        Case{Message(LoadPiece).Add(1).Reason(0), 1, "Cannot open "}}) {
    // SetUp runs once for the whole test, so each row has to empty the record itself.
    gSeen.clear();
    EXPECT_EQ(c.message.Stop(nullptr), MessageBoxAnswerOk) << c.text;
    // Fatal, because the lines below index the first request.
    ASSERT_EQ(gSeen.size(), 1u) << c.text;
    EXPECT_EQ(gSeen[0].stringId, c.stringId) << c.text;
    EXPECT_EQ(gSeen[0].text, c.text);
  }
}

// A path shows every control character escaped, so that a file's name can
// write no line or terminal command of its own into a message; every other
// character, in any language, shows as it is.
TEST_F(MessageTest, APathShowsItsControlCharactersEscaped) {
  struct Case {
    const char* path;
    std::string shown;
  };
  const Case cases[] = {
      {"/d/a.abf", "/d/a.abf"},
      {"/d/a\nOK.abf", "/d/a\\nOK.abf"},
      {"a\tb\rc", "a\\tb\\rc"},
      {"a\x1b[2Jb\x01\x7f", "a\\x1b[2Jb\\x01\\x7f"},
      {"a\xc2\x85" "b\xc2\x9f", "a\\u0085b\\u009f"},
      {"caf\xc3\xa9 \xc2\xa0\xe2\x80\x94.evt", "caf\xc3\xa9 \xc2\xa0\xe2\x80\x94.evt"},
      {"cut\xc2", "cut\xc2"},
  };
  for (const Case& c : cases) {
    gSeen.clear();
    Message(LoadPiece).Add(1).Path(c.path).Stop(nullptr);
    ASSERT_EQ(gSeen.size(), 1u);
    EXPECT_EQ(gSeen[0].text, "Cannot open " + c.shown);
  }
}

TEST_F(MessageTest, AMissingPieceShowsNothingAndAnswersTheFailure) {
  // String 9 does not exist. Whether it comes first or last, the whole message is withheld, not
  // shown with a gap.
  const Message first = Message(LoadPiece).Add(9).Text("x");
  const Message later = Message(LoadPiece).Add(1).Text("x").Add(9);
  EXPECT_EQ(first.Stop(nullptr), 0);
  EXPECT_EQ(later.Inform(nullptr, MessageAlertGreeting), 0);
  // Show takes its failure answer as the last argument, so -1 comes back here where Stop and
  // Inform give 0.
  EXPECT_EQ(later.Show(nullptr, MessageAlertYesNoCancel, MessageBoxYesNoCancel, MessageBoxIconExclamation,
                       MessageBoxDefaultFirst, -1),
            -1);
  // With the presenter set to answer yes, a false result can come only from the missing piece.
  gAnswer = MessageBoxAnswerYes;
  EXPECT_FALSE(later.AskYesNo(nullptr));
  EXPECT_FALSE(later.AskOkCancel(nullptr));
  EXPECT_TRUE(gSeen.empty());
}

TEST_F(MessageTest, EachKindOfBoxAsksForItsButtonsIconDefaultAndAlert) {
  // One message serves all five calls, as showing it does not use it up.
  const Message m = Message(LoadPiece).Add(1);
  m.Stop(nullptr);
  m.Stop(nullptr, MessageAlertGreeting);
  m.Inform(nullptr, MessageAlertDefault);
  m.AskYesNo(nullptr);
  m.AskOkCancel(nullptr);
  struct Expected {
    MessageAlert alert;
    MessageBoxButtons buttons;
    MessageBoxIcon icon;
    MessageBoxDefault defaultButton;
  };
  // In the order of the five calls above, since they are compared by index. A yes/no question
  // defaults to its second button, the others to the first.
  const std::vector<Expected> expected = {
      {MessageAlertDefault, MessageBoxOk, MessageBoxIconStop, MessageBoxDefaultFirst},
      {MessageAlertGreeting, MessageBoxOk, MessageBoxIconStop, MessageBoxDefaultFirst},
      {MessageAlertDefault, MessageBoxOk, MessageBoxIconInformation, MessageBoxDefaultFirst},
      {MessageAlertYesNo, MessageBoxYesNo, MessageBoxIconExclamation, MessageBoxDefaultSecond},
      {MessageAlertOkCancel, MessageBoxOkCancel, MessageBoxIconExclamation, MessageBoxDefaultFirst},
  };
  ASSERT_EQ(gSeen.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(gSeen[i].alertNumber, expected[i].alert) << i;
    EXPECT_EQ(gSeen[i].buttons, expected[i].buttons) << i;
    EXPECT_EQ(gSeen[i].icon, expected[i].icon) << i;
    EXPECT_EQ(gSeen[i].defaultButton, expected[i].defaultButton) << i;
  }
}

TEST_F(MessageTest, QuestionsAreTrueOnlyForTheirAffirmativeAnswer) {
  const Message m = Message(LoadPiece).Add(1);
  // The enumerators are cast because a braced list needs one common type with the plain 0, the
  // answer of a message that could not be shown.
  for (int answer : {int(MessageBoxAnswerYes), int(MessageBoxAnswerNo), int(MessageBoxAnswerCancel), 0}) {
    gAnswer = answer;
    EXPECT_EQ(m.AskYesNo(nullptr), answer == MessageBoxAnswerYes) << answer;
    EXPECT_EQ(m.AskOkCancel(nullptr), answer == MessageBoxAnswerOk) << answer;
  }
}

}  // namespace
