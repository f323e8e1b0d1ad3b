// The whole main window logged on as "admin" to its own server, with what
// the chat tests do in its collaboration window by real input, and the
// administrator's live client "Admin" that sets the server up (projects,
// named accounts, rights) and "Carol", a user of another project.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

#include "LoggedOnWindowTest.h"
#include "browser/ports/CollabWindowPort.h"
#include "collab/FUserCollab.h"
#include "core/HookIds.h"
#include "core/records/EnumUser.h"
#include "core/records/UserCommand.h"
#include "server/RecordBlobs.h"
#include "testsupport/LiveClient.h"
#include "ui/controls/CURLRichEdit.h"

class TCollabChatWindowTest : public TLoggedOnWindowTest {
 protected:
  using TLoggedOnWindowTest::TLoggedOnWindowTest;

  void TearDown() override {
    Carol.Disconnect();
    Admin.Disconnect();
    if (THooks* hub = MainHub(); hub && fHooked) hub->RemoveHook(fCommandHook);
    TLoggedOnWindowTest::TearDown();
  }

  TUserCollabForm* Form() { return Window->CollabWindow().Form(); }
  QString GlobalChat() { return Form()->memoGlobalChat->toPlainText(); }
  QString ProjectChat() { return Form()->memoOpenProjectChat->toPlainText(); }
  int Count(const std::string& sound) const {
    return static_cast<int>(std::count(Sounds.begin(), Sounds.end(), sound));
  }
  // The window's sounds go to Sounds ("beep" for the exclamation beep).
  void RecordSounds() {
    Form()->PlaySound = [this](const char* event) { Sounds.push_back(event ? event : "beep"); };
  }
  // Every user command the window's client receives counts in CommandsSeen.
  void CountCommands() {
    fCommandHook = MakeHookFn(this, &fCommandHook, [this](int32_t, intptr_t, const std::string&) { ++CommandsSeen; });
    MainHub()->AddHook(chUserCommand, fCommandHook);
    fHooked = true;
  }
  // An account with a full name, password "pw", made by Admin.
  bool NamedAccount(const std::string& login, const std::string& fullName) {
    TEnumUser user;
    user.UserName = login;
    user.FullName = fullName;
    Admin.Api.UserUpdate(RecordText(user), "pw", {});
    return Admin.Sync();
  }
  // The window logged on and shown, its sounds and commands counted; Admin
  // makes the work projects Optics and Other and the accounts of bob and carol.
  void OpenWindowWithOpticsAndOther(int32_t& optics, int32_t& other) {
    ASSERT_NO_FATAL_FAILURE(OpenLoggedOnWindow());
    ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());
    RecordSounds();
    CountCommands();
    ASSERT_TRUE(Admin.ConnectAndLogon(Address(), "admin", "secret"));
    optics = Admin.NewProject("Optics");
    other = Admin.NewProject("Other");
    ASSERT_GT(optics, 0);
    ASSERT_GT(other, 0);
    ASSERT_TRUE(NamedAccount("bob", "Bob Baker"));
    ASSERT_TRUE(NamedAccount("carol", "Carol Cole"));
  }
  // "Col&laboration..." from the Tools menu.
  void OpenFromMenu() {
    ASSERT_TRUE(ChooseFromMenuBar("miTools", "miProjectCollab"));
    ASSERT_TRUE(RunUntil([&] { return Form()->isVisible(); }));
    QApplication::setActiveWindow(Form());
  }
  static int RowOf(QListWidget* list, const std::string& text) {
    for (int i = 0; i < list->count(); ++i)
      if (list->item(i)->text().toStdString().find(text) != std::string::npos) return i;
    return -1;
  }
  // A click into the message box, then the keys.
  void Type(const QString& text) {
    QPlainTextEdit* memo = Form()->memoMessage;
    QTest::mouseClick(memo->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClicks(memo, text);
  }
  // The chat lines a live client received, their texts.
  static std::vector<std::string> ChatsOf(testsupport::TLiveClient& client) {
    std::vector<std::string> out;
    for (const auto& m : client.Api.Messages) {
      if (m.Code != chUserCommand) continue;
      TUserCommandBlob command;
      TUserChat chat;
      if (LoadRecordText(m.Text, command) && command.Kind == 1 && LoadRecordText(command.Payload, chat))
        out.push_back(chat.ChatText);
    }
    return out;
  }

  testsupport::TLiveClient Admin, Carol;
  std::vector<std::string> Sounds;
  int CommandsSeen = 0;

 private:
  THookEvent fCommandHook;
  bool fHooked = false;
};
