// The mail composer driven by keys, clicks and drops, sending to the SMTP
// peer on 127.0.0.1.
#include "collab/FEmailMsgWnd.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <unistd.h>

#include <fstream>

#include "collab/MailText.h"
#include "core/ErrorRec.h"
#include "core/HookIds.h"
#include "core/MailPeers.h"
#include "core/OSettings.h"
#include "core/RegistryLists.h"
#include "core/ohooks.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "testsupport/Loopback.h"
#include "testsupport/PythonPeers.h"
#include "ui/forms/FBase.h"

using testsupport::TSmtpPeer;

namespace {

// One minute in milliseconds: the limit for waits made through WaitComposer, after which the test
// fails instead of hanging.
constexpr int kComposerWaitMs = 60000;

// Tests wrap the result in ASSERT_TRUE, so a condition that has not come true in time ends the
// test before later lines use a window in the wrong state.
bool WaitComposer(const std::function<bool()>& condition) { return ProcessMessagesUntil(condition, kComposerWaitMs); }

// Binary mode keeps "\r\n" and the 0x1A mark byte for byte. The unnamed stream is destroyed at the
// end of its statement, so the bytes are flushed and the file closed before the path is handed
// back. An existing file of that name is overwritten.
std::string WriteComposerFile(const std::string& name, const std::string& bytes) {
  const std::string folder = JoinPath(TempDir(), "composer");
  ForceDirectories(folder);
  const std::string path = JoinPath(folder, name);
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// Opens composers wired to the fixture's own hub, settings, users and contacts file, and records
// what they send back: registrations, busy codes, errors and box texts. The windows hold raw
// pointers and callbacks into the fixture, so TearDown must destroy them while the members still
// exist. Answers to modal dialogs are queued before the action that opens the dialog, because that
// action does not return until the dialog is answered.
class EmailComposer : public ::testing::Test {
 protected:
  void SetUp() override {
    // A placeholder address for tests that never send. A test that presses Send puts its own
    // server here before opening the window.
    Settings.SMTPServer = "127.0.0.1:1";
    SetGlobalErrorHandler([this](const TDoErrorRec& rec) { Reported.push_back(rec); });
    // Keeps bits 8 to 15 of the hook code and drops the rest: 0x8100 is stored as 0x81. The tests
    // expect 0x80 when a send starts and 0x81 when it ends, whether it was completed, stopped or
    // aborted.
    Hub.AddHook(hkUserBusy, MakeHookFn(this, &kBusyTag, [this](int32_t code, intptr_t, const std::string&) {
                  Busy.push_back((code >> 8) & 0xFF);
                }));
  }
  void TearDown() override {
    // Queued answers capture the fixture, so leftovers must be dropped before it goes away, or a
    // later test's dialog would run one of them.
    ClearModalAnswers();
    // A window that closed itself or was deleted by the test has already turned its QPointer null,
    // and deleting null does nothing. Windows still open are freed here, since QPointer does not
    // own them.
    for (QPointer<TEmailMessageWindow>& window : Windows) delete window.data();
    // Comes after the windows are deleted, so an error raised while one is being destroyed still
    // lands in Reported. The handler captures the fixture and must not outlive it.
    SetGlobalErrorHandler(nullptr);
  }

  // Shows a composer for `job`, which is moved from, and returns once the window is active, so
  // that simulated keys find their focus. The reference is valid only while the window lives: a
  // test that expects the window to free itself watches it through a QPointer. An empty
  // `historyKey` is what tests pass when they are not about the To history.
  TEmailMessageWindow& Open(TSendFileParams&& job, const std::string& historyKey = {}) {
    TComposerLinks links;
    links.Hub = &Hub;
    links.Settings = &Settings;
    links.HistoryKey = historyKey;
    links.Users = [this] { return Users; };
    links.ContactsFile = ContactsFile;
    links.Register = [this](bool add, QWidget* window) { Registered.push_back({add, window}); };
    TEmailMessageWindow* window = ShowComposer(std::move(links), std::move(job));
    Windows.emplace_back(window);
    window->activateWindow();
    // EXPECT, not ASSERT: the fatal form returns without a value and cannot be used in a function
    // that returns one.
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    return *window;
  }
  // An empty `to` adds no recipient at all, which makes the composer show its prompt in the To
  // field instead of an address.
  static TSendFileParams Job(const std::string& to = "bob@x.test") {
    TSendFileParams job;
    job.SetFrom("Ann Smith", "ann@x.test");
    if (!to.empty()) job.AddTo("", to);
    job.Subject = "Hello";
    job.Text = "Body";
    return job;
  }
  // Searches the whole widget tree for the object name and for T or a class derived from it, so
  // asking for QAbstractButton finds push buttons and tool buttons alike. A wrong name or type is
  // recorded as a failure here, and null is returned.
  template <class T>
  static T* Child(QWidget& window, const char* name) {
    T* child = window.findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name;
    return child;
  }
  // Goes through real key events so that the field's own handlers run, unlike setText. With
  // `replace`, Ctrl+A and Delete empty the field first; without it the keys are typed at the
  // caret.
  static void Type(QWidget* field, const QString& text, bool replace = true) {
    field->setFocus();
    if (replace) QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    if (replace) QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
  }
  static void Click(QWidget& window, const char* button) {
    QTest::mouseClick(Child<QAbstractButton>(window, button), Qt::LeftButton);
  }
  // The next message box's text, answered with `result`.
  void AnswerBox(int result) {
    // Queue this before the click or close that opens the box. A dialog that is not a message box
    // still gets `result` but leaves no entry in Boxes, so a check on the size or contents of
    // Boxes notices it.
    AnswerNextModal([this, result](QDialog& box) {
      if (auto* message = qobject_cast<QMessageBox*>(&box)) Boxes.push_back(message->text().toStdString());
      return result;
    });
  }

  // Its address, not its value, goes to MakeHookFn together with the fixture pointer, which is why
  // it has to be an object with storage and not a plain constant.
  static inline const char kBusyTag = 0;
  THooks Hub{MainHubFirst, MainHubLast};
  TSettings Settings;
  std::vector<TSendFilePerson> Users;
  // The path is the same for all tests of the fixture, so those that look at the address book
  // remove the file first and do not depend on what an earlier test left.
  std::string ContactsFile = JoinPath(TempDir(), "composer-contacts.vcf");
  std::vector<std::pair<bool, QWidget*>> Registered;
  // Holds every window made by Open, including those already gone, whose entries read as null.
  std::vector<QPointer<TEmailMessageWindow>> Windows;
  std::vector<TDoErrorRec> Reported;
  std::vector<int> Busy;
  std::vector<std::string> Boxes;
};

// Returns the lines of the first text/plain part without a file name, or an empty list if there is
// none. The file name test matters because a text attachment can carry the same type as the body.
// Blank lines at the end are dropped, so "a\r\nb\r\n" splits into "a", "b", "" and comes back as
// two lines; blank lines in the middle stay.
std::vector<std::string> MailBodyLines(const QJsonObject& data) {
  for (const QJsonValue& part : data["parts"].toArray())
    if (part.toObject()["type"].toString() == "text/plain" && part.toObject()["filename"].toString().isEmpty()) {
      std::vector<std::string> lines;
      for (const QString& line : part.toObject()["text"].toString().split("\r\n")) lines.push_back(line.toStdString());
      while (!lines.empty() && lines.back().empty()) lines.pop_back();
      return lines;
    }
  return {};
}

}  // namespace

// The whole path: typed recipients, wrapped text, a signature ending in the
// end-of-file mark, one attachment; STARTTLS before AUTH; the window frees
// itself once sent and leaves the main window's list.
TEST_F(EmailComposer, SendsThroughTlsAndAuthenticationThenCloses) {
  std::string cert, key;
  ASSERT_TRUE(mailpeers::MakeTestCertificate(cert, key));
  TSmtpPeer peer({"--tls", QString::fromStdString(cert), QString::fromStdString(key), "--user", "ann", "--password",
                  "secret", "--mechs", "LOGIN"});
  ASSERT_TRUE(peer.Started()) << peer.Error();
  Settings.SMTPServer = peer.Server();
  // Stored under the same text as Settings.SMTPServer, so the login is found for that server. No
  // answer is queued for a login dialog, so the send has to manage with these details.
  Settings.MailAuth.SetDetails(peer.Server(), "ann", true, "secret");
  const std::string signature = WriteComposerFile("work.sig", "Regards\r\nAnn\x1A");
  // A second signature in the same folder, so that "work" in the combo box below is a choice and
  // not just the sole file there.
  WriteComposerFile("home.sig", "Other");
  const std::string attached = WriteComposerFile("notes.txt", "attached bytes");
  TSendFileParams job = Job("");
  job.SignatureFile = signature;
  job.AddAttachment(attached, "notes.txt", false);
  TEmailMessageWindow& window = Open(std::move(job));
  QPointer<TEmailMessageWindow> alive(&window);
  ASSERT_EQ(Registered.size(), 1u);
  EXPECT_EQ(Child<QComboBox>(window, "cbTo")->currentText().toStdString(), kEmailToPrompt);
  EXPECT_EQ(Child<QComboBox>(window, "cbSignature")->currentText(), "work");
  // Sizes are shown in whole kilobytes: the 14 bytes of this file come out as 0Kb.
  EXPECT_EQ(Child<QListWidget>(window, "lvAttachments")->item(0)->text(), "notes.txt (0Kb)");

  // Entering To clears the prompt.
  QComboBox* to = Child<QComboBox>(window, "cbTo");
  // The keys that follow do not select or delete anything first. If focus left the prompt in
  // place, the typed addresses would be mixed with it and the next check would fail.
  to->lineEdit()->setFocus();
  QTest::keyClicks(to->lineEdit(), "Bob Baker <bob@x.test>; c@y.test");
  EXPECT_EQ(to->currentText(), "Bob Baker <bob@x.test>; c@y.test");
  QPlainTextEdit* memo = Child<QPlainTextEdit>(window, "memoMessage");
  // Two lines of 80 characters for the two ways of wrapping. The 80 x's have no space and are cut
  // at 72, leaving 8. The second line has its space as character 60, so it breaks after that
  // space, which stays at the end of the first piece, and the 20 b's move down.
  Type(memo, QString(80, 'x'));
  QTest::keyClick(memo, Qt::Key_Return);
  QTest::keyClicks(memo, QString(59, 'a') + " " + QString(20, 'b'));
  Click(window, "btnSend");
  // Checked straight after the click, with no messages processed in between by the test: the
  // switch from composing to sending has to happen within the click itself.
  EXPECT_FALSE(Child<QPushButton>(window, "btnSend")->isVisible());
  EXPECT_TRUE(Child<QPushButton>(window, "btnCancel")->isVisible());
  EXPECT_FALSE(memo->isEnabled());

  const auto data = peer.WaitEvents("DATA");
  // On failure the first reported error is printed, which usually tells more than a missing DATA
  // event.
  ASSERT_EQ(data.size(), 1u) << (Reported.empty() ? std::string() : Reported[0].Text);
  EXPECT_TRUE(data[0]["tls"].toBool());
  EXPECT_TRUE(data[0]["auth"].toBool());
  const auto events = peer.Events();
  // The list size stands for "not found", and each index is set only at its first match. Without a
  // STARTTLS event its index stays at the size, which cannot be less than the index of AUTH, so
  // the comparison below fails.
  size_t starttls = events.size(), auth = events.size();
  for (size_t i = 0; i < events.size(); ++i) {
    if (events[i]["ev"] == "STARTTLS" && starttls == events.size()) starttls = i;
    if (events[i]["ev"] == "AUTH" && auth == events.size()) auth = i;
  }
  EXPECT_LT(starttls, auth);
  EXPECT_EQ(testsupport::Strings(data[0]["rcpt"].toArray()), (std::vector<std::string>{"bob@x.test", "c@y.test"}));
  EXPECT_EQ(data[0]["mail_from"].toString(), "ann@x.test");
  // An empty line separates the typed text from the signature, and the 0x1A that ends the
  // signature file must not reach the mail: the last line is "Ann" alone.
  EXPECT_EQ(MailBodyLines(data[0]), (std::vector<std::string>{std::string(72, 'x'), "xxxxxxxx", std::string(59, 'a') + " ",
                                                          std::string(20, 'b'), "", "Regards", "Ann"}));
  int files = 0;
  for (const QJsonValue& part : data[0]["parts"].toArray())
    if (part.toObject()["filename"].toString() == "notes.txt") {
      ++files;
      EXPECT_EQ(part.toObject()["text"].toString(), "attached bytes");
    }
  EXPECT_EQ(files, 1);

  // From here on `window`, `memo` and `to` refer to freed objects; only the fixture's records may
  // be read.
  ASSERT_TRUE(WaitComposer([&] { return alive.isNull(); })) << "a sent message closes its window";
  EXPECT_EQ(Busy, (std::vector<int>{0x80, 0x81}));
  ASSERT_EQ(Registered.size(), 2u);
  EXPECT_FALSE(Registered[1].first);
  EXPECT_TRUE(Reported.empty());
}

// What is refused before anything is sent, each with its box; the message
// stays as it was.
TEST_F(EmailComposer, ValidationRefusesBeforeSending) {
  TSmtpPeer peer;
  ASSERT_TRUE(peer.Started()) << peer.Error();
  const std::string vanishing = WriteComposerFile("vanishing.txt", "soon gone");
  const struct {
    const char* What;
    std::string Server, To, From;
    bool DeleteAttachment;
    std::string Box;
  } cases[] = {
      {"no server", "  ", "a@b", "ann@x.test", false, "Your SMTP email server is not configured in Corehall Options"},
      {"no recipient", peer.Server(), "", "ann@x.test", false, "The recipient email address is missing"},
      {"@ first", peer.Server(), "@ab", "ann@x.test", false,
       "\"@ab\" is an invalid email address - correct format is \"username@hostserver\""},
      {"@ last", peer.Server(), "ab@", "ann@x.test", false,
       "\"ab@\" is an invalid email address - correct format is \"username@hostserver\""},
      {"no @", peer.Server(), "ab", "ann@x.test", false,
       "\"ab\" is an invalid email address - correct format is \"username@hostserver\""},
      {"no sender", peer.Server(), "a@b", "  ", false, "The sender email address is missing"},
      {"bad sender", peer.Server(), "a@b", "Ann <ann>", false,
       "\"Ann <ann>\" is an invalid email address - correct format is \"username@hostserver\""},
      {"attachment gone", peer.Server(), "a@b", "ann@x.test", true,
       "Attachment \"" + vanishing + "\" does not exist or is currently inaccessible"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    Settings.SMTPServer = c.Server;
    // Written again for each case, so the attachment exists when the composer opens, whatever the
    // case before did to it.
    std::ofstream(vanishing) << "soon gone";
    TSendFileParams job = Job(c.To);
    job.AddAttachment(vanishing, "vanishing.txt", false);
    TEmailMessageWindow& window = Open(std::move(job));
    Type(Child<QLineEdit>(window, "edtFrom"), QString::fromStdString(c.From));
    // Has to come after Open: the file is there when it is attached and missing when Send checks
    // it, which is the situation under test.
    if (c.DeleteAttachment) std::remove(vanishing.c_str());
    Boxes.clear();
    AnswerBox(QMessageBox::Ok);
    Click(window, "btnSend");
    // Exactly one box: the checks stop at the first one that fails. A second box would also find
    // no queued answer.
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0], c.Box);
    EXPECT_FALSE(window.Sending());
    EXPECT_TRUE(Child<QPushButton>(window, "btnSend")->isVisible());
    EXPECT_EQ(Child<QPlainTextEdit>(window, "memoMessage")->toPlainText(), "Body");
    // Deleting directly skips the question that close() asks. The entry in Windows turns null, so
    // TearDown does not delete it again.
    delete &window;
  }
  EXPECT_TRUE(peer.Events("DATA").empty());
  // No greeting either: the refusals come before any SMTP conversation starts, not merely before
  // the message data.
  EXPECT_TRUE(peer.Events("EHLO").empty());
}

// Stop while sending gives the composing window back; closing with Yes
// while sending frees the window and its client, ending the transfer.
// A second address after a good one is not examined.
TEST_F(EmailComposer, StopAndCloseWhileSending) {
  // The test relies on this listener to keep a transfer unfinished, so that Stop and the close
  // question meet a send still in progress.
  loopback::TSilentListener silent;
  Settings.SMTPServer = loopback::Address(silent.Port());
  TEmailMessageWindow& window = Open(Job("a@b; bad@"));
  Click(window, "btnSend");
  ASSERT_TRUE(window.Sending()) << "only the first @ is checked";
  Click(window, "btnCancel");
  // The stop takes effect through processed messages, so the test waits for Sending() to drop
  // before it looks at the buttons.
  ASSERT_TRUE(WaitComposer([&] { return !window.Sending(); }));
  EXPECT_TRUE(Child<QPushButton>(window, "btnSend")->isVisible());
  EXPECT_FALSE(Child<QPushButton>(window, "btnCancel")->isVisible());
  EXPECT_TRUE(Child<QPlainTextEdit>(window, "memoMessage")->isEnabled());
  EXPECT_TRUE(Reported.empty()) << "a cancel is no error";

  QPointer<TEmailMessageWindow> alive(&window);
  // The same window is sent from again, which shows that a stopped send leaves it fully usable.
  Click(window, "btnSend");
  ASSERT_TRUE(window.Sending());
  AnswerBox(QMessageBox::No);
  window.close();
  // `alive` is tested first, so that Sending() is not called on a window that No had wrongly let
  // go.
  EXPECT_TRUE(alive && window.Sending()) << "No keeps it sending";
  AnswerBox(QMessageBox::Yes);
  window.close();
  EXPECT_EQ(Boxes, (std::vector<std::string>{"Abort sending message?", "Abort sending message?"}));
  ASSERT_TRUE(WaitComposer([&] { return alive.isNull(); }));
  // Two full pairs: the stopped send and the aborted one each report their end, so the busy state
  // is not left on.
  EXPECT_EQ(Busy, (std::vector<int>{0x80, 0x81, 0x80, 0x81}));
}

// A send that completes while the close question is open closes the window
// once the question is answered, whatever the answer.
TEST_F(EmailComposer, SendFinishingDuringTheCloseQuestionCloses) {
  TSmtpPeer peer;
  ASSERT_TRUE(peer.Started()) << peer.Error();
  Settings.SMTPServer = peer.Server();
  TEmailMessageWindow& window = Open(Job());
  QPointer<TEmailMessageWindow> alive(&window);
  Click(window, "btnSend");
  ASSERT_TRUE(window.Sending());
  bool sentWhileOpen = false;
  // Runs while the close question is open and processes messages until the send is over. The
  // window must survive that long, as this lambda and the pending close() still use it. Answering
  // No makes sure that the later closing comes from the finished send and not from the answer.
  AnswerNextModal([&](QDialog& box) {
    Boxes.push_back(qobject_cast<QMessageBox*>(&box)->text().toStdString());
    sentWhileOpen = WaitComposer([&] { return !window.Sending(); });
    return int(QMessageBox::No);
  });
  window.close();
  EXPECT_TRUE(sentWhileOpen);
  EXPECT_EQ(peer.WaitEvents("DATA").size(), 1u);
  ASSERT_TRUE(WaitComposer([&] { return alive.isNull(); }));
}

// A refused recipient is reported with the client's text; the message
// stays to be sent again.
TEST_F(EmailComposer, RefusedRecipientIsReportedAndTheMessageStays) {
  TSmtpPeer peer({"--reject-rcpt", "nobody"});
  ASSERT_TRUE(peer.Started()) << peer.Error();
  Settings.SMTPServer = peer.Server();
  TEmailMessageWindow& window = Open(Job("No Body <nobody@x.test>"));
  Click(window, "btnSend");
  ASSERT_TRUE(WaitComposer([&] { return !window.Sending(); }));
  ASSERT_EQ(Reported.size(), 1u);
  EXPECT_EQ(Reported[0].Code, 5068);
  // rfind with position 0 finds a match only at the start, so this is a prefix test; whatever
  // follows the 550 code may vary.
  EXPECT_EQ(Reported[0].Text.rfind("Error occurred sending message to nobody@x.test, No Body (550)", 0), 0u)
      << Reported[0].Text;
  EXPECT_EQ(Child<QComboBox>(window, "cbTo")->currentText(), "No Body <nobody@x.test>");
  EXPECT_EQ(Child<QPlainTextEdit>(window, "memoMessage")->toPlainText(), "Body");
  EXPECT_TRUE(Child<QPushButton>(window, "btnSend")->isVisible());
  EXPECT_TRUE(window.isVisible());
  // The sole recipient was refused, so the conversation must end before the message data is sent.
  EXPECT_TRUE(peer.Events("DATA").empty());
}

// Two composers at once: each follows only its own client.
TEST_F(EmailComposer, TwoComposersFollowTheirOwnClients) {
  loopback::TSilentListener silent;
  TSmtpPeer peer;
  ASSERT_TRUE(peer.Started()) << peer.Error();
  Settings.SMTPServer = loopback::Address(silent.Port());
  TEmailMessageWindow& waiting = Open(Job());
  Click(waiting, "btnSend");
  ASSERT_TRUE(waiting.Sending());
  // Both composers share one Settings object. The first must already be sending before the server
  // is changed, or it could connect to the second one's peer.
  Settings.SMTPServer = peer.Server();
  TEmailMessageWindow& quick = Open(Job());
  QPointer<TEmailMessageWindow> quickAlive(&quick);
  Click(quick, "btnSend");
  ASSERT_TRUE(WaitComposer([&] { return quickAlive.isNull(); }));
  EXPECT_EQ(peer.Events("DATA").size(), 1u);
  EXPECT_TRUE(waiting.Sending()) << "the other's reports left this one alone";
  EXPECT_TRUE(waiting.isVisible());
  Click(waiting, "btnCancel");
  ASSERT_TRUE(WaitComposer([&] { return !waiting.Sending(); }));
}

// The To history: the prompt is never kept, reuse moves an entry up,
// spellings differing in case are two entries, a 17th drops the oldest.
TEST_F(EmailComposer, ToHistoryIsKeptExactly) {
  const std::string historyKey = EmailToHistoryKey(TGuid{}, 7);
  std::vector<std::string> old;
  // Fills the history to its limit of 16, old0 to old15, so that one new entry is enough to push
  // one out.
  for (int i = 0; i < kEmailToHistorySize; ++i) old.push_back("old" + std::to_string(i) + "@x.test");
  ASSERT_TRUE(SaveMRUList(HKEY_CURRENT_USER, historyKey, old));
  // Opens a composer with the given recipient, destroys it and reads the stored list back, so it
  // is the window's destruction that has to save the history. The count check holds on each call
  // because the list stays at its full 16 entries.
  const auto closeWith = [&](const std::string& to) {
    TEmailMessageWindow& window = Open(Job(to), historyKey);
    EXPECT_EQ(Child<QComboBox>(window, "cbTo")->count(), kEmailToHistorySize);
    delete &window;
    std::vector<std::string> list;
    LoadMRUList(HKEY_CURRENT_USER, historyKey, list);
    return list;
  };
  EXPECT_EQ(closeWith(""), old) << "the prompt is not stored";
  auto list = closeWith("Bob@x");
  ASSERT_EQ(list.size(), 16u);
  EXPECT_EQ(list.front(), "Bob@x");
  // "Bob@x" takes the front and old15, the oldest, falls out, which leaves old14 last.
  EXPECT_EQ(list.back(), "old14@x.test");
  list = closeWith("bob@x");
  EXPECT_EQ((std::vector<std::string>{list[0], list[1]}), (std::vector<std::string>{"bob@x", "Bob@x"}));
  // After two additions the list holds both spellings and old0 to old13, so old3 is still in it.
  // Reusing it moves it to the front; nothing is added and nothing drops out.
  list = closeWith("old3@x.test");
  EXPECT_EQ(list.front(), "old3@x.test");
  EXPECT_EQ(std::count(list.begin(), list.end(), "old3@x.test"), 1);
  EXPECT_EQ(list.size(), 16u);
}

// Files dropped on the attachment list are attached; text dropped on the
// message is appended; text on the list is refused.
TEST_F(EmailComposer, DropsOnTheListAndTheMessage) {
  TEmailMessageWindow& window = Open(Job());
  QListWidget* list = Child<QListWidget>(window, "lvAttachments");
  QPlainTextEdit* memo = Child<QPlainTextEdit>(window, "memoMessage");
  const std::string file = WriteComposerFile("dropped.pdf", std::string(2048, 'p'));
  // Sends the enter and the drop event directly, without a real drag, and reports true only if
  // both were accepted. The targets are viewports because that is where Qt's scroll areas receive
  // drag events.
  const auto drop = [](QWidget* target, QMimeData& data) {
    const QPoint at(5, 5);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
    return enter.isAccepted() && dropped.isAccepted();
  };
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile(QString::fromStdString(file))});
  EXPECT_TRUE(drop(list->viewport(), files));
  ASSERT_EQ(list->count(), 1);
  EXPECT_EQ(list->item(0)->text(), "dropped.pdf (2Kb)");
  QMimeData text;
  text.setText("dropped words");
  EXPECT_FALSE(drop(list->viewport(), text));
  EXPECT_EQ(list->count(), 1);
  EXPECT_TRUE(drop(memo->viewport(), text));
  // The dropped text starts on a line of its own, with a line break put between it and the
  // existing body.
  EXPECT_EQ(memo->toPlainText(), "Body\ndropped words");
  EXPECT_FALSE(drop(memo->viewport(), files)) << "files are not text";
  // Delete removes the selected attachment.
  list->setFocus();
  list->setCurrentRow(0);
  QTest::keyClick(list, Qt::Key_Delete);
  EXPECT_EQ(list->count(), 0);
  // With no send in progress, closing asks about discarding the message, not about aborting it;
  // Yes lets the window go.
  AnswerBox(QMessageBox::Yes);
  window.close();
  EXPECT_EQ(Boxes, std::vector<std::string>{"Discard email message?"});
}

// The address book popup: users then contacts; choosing appends after
// "; "; nothing to offer shows a disabled item; an unreadable contacts
// file is an error without a popup.
TEST_F(EmailComposer, AddressBookPopup) {
  std::remove(ContactsFile.c_str());
  std::ofstream(ContactsFile) << "BEGIN:VCARD\nFN:Zed Zulu\nEMAIL:zed@x.test\nEND:VCARD\n";
  // The user without an address must not appear in the popup: the expected list goes from Bob
  // Baker straight to the contact.
  Users = {{"Bob Baker", "bob@x.test"}, {"No Mail", ""}};
  TEmailMessageWindow& window = Open(Job());
  QToolButton* button = Child<QToolButton>(window, "btnAddressBook");
  QMenu* menu = Child<QMenu>(window, "menuAddressBook");
  // Disabled items are marked "(off) ", and a separator shows up as an empty string because it has
  // no text.
  const auto texts = [menu] {
    std::vector<std::string> out;
    for (QAction* action : menu->actions()) out.push_back((action->isEnabled() ? "" : "(off) ") + action->text().toStdString());
    return out;
  };
  QTest::mouseClick(button, Qt::LeftButton);
  ASSERT_TRUE(WaitComposer([&] { return menu->isVisible(); }));
  EXPECT_EQ(texts(), (std::vector<std::string>{"Bob Baker <bob@x.test>", "Zed Zulu <zed@x.test>", "",
                                               "&New contact...", "&Find Contact..."}));
  // Nothing is highlighted when the popup opens, so the first Down reaches Bob Baker and the
  // second Zed Zulu.
  QTest::keyClick(menu, Qt::Key_Down);
  QTest::keyClick(menu, Qt::Key_Down);
  QTest::keyClick(menu, Qt::Key_Return);
  EXPECT_EQ(Child<QComboBox>(window, "cbTo")->currentText(), "bob@x.test; Zed Zulu <zed@x.test>");

  // The users and the file change while the window stays open; the next popup must show it, so
  // both sources are read again at each press.
  std::remove(ContactsFile.c_str());
  Users.clear();
  QTest::mouseClick(button, Qt::LeftButton);
  ASSERT_TRUE(WaitComposer([&] { return menu->isVisible(); }));
  EXPECT_EQ(texts(), (std::vector<std::string>{"(off) <no addresses available>", "", "&New contact...",
                                               "&Find Contact..."}));
  menu->hide();

  std::remove(ContactsFile.c_str());
  // A folder at the path makes it exist but impossible to read as a file. A missing file is a
  // different case, shown above as an empty address book. The folder is removed at the end so that
  // other tests can write a file there.
  ForceDirectories(ContactsFile);
  AnswerBox(QMessageBox::Ok);
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(Boxes, std::vector<std::string>{"Error reading address book"});
  EXPECT_FALSE(menu->isVisible());
  rmdir(ContactsFile.c_str());
}

// Names as other programs write them: the popup shows an "&" as it is,
// and choosing an entry whose name the To field could not carry (none of
// its own, or one holding "@" or angle brackets) adds its bare address, so
// each chosen contact is one recipient with its own address.
TEST_F(EmailComposer, AddressBookEntriesWithAwkwardNamesAreOneRecipientEach) {
  std::remove(ContactsFile.c_str());
  std::ofstream(ContactsFile) << "BEGIN:VCARD\nEMAIL:nameless@x.test\nEND:VCARD\n"
                                 "BEGIN:VCARD\nFN:Tom & Jerry\nEMAIL:tj@x.test\nEND:VCARD\n"
                                 "BEGIN:VCARD\nFN:Sam <Boss>\nEMAIL:sam@x.test\nEND:VCARD\n"
                                 "BEGIN:VCARD\nFN:ann@home\nEMAIL:ann@x.test\nEND:VCARD\n";
  Users.clear();
  TEmailMessageWindow& window = Open(Job());
  QToolButton* button = Child<QToolButton>(window, "btnAddressBook");
  QMenu* menu = Child<QMenu>(window, "menuAddressBook");
  std::vector<std::string> shown;
  for (int item = 1; item <= 4; ++item) {
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(WaitComposer([&] { return menu->isVisible(); }));
    // The contacts' items as the menu draws them (its mnemonic marks taken out).
    if (shown.empty())
      for (int row = 0; row < 4; ++row) shown.push_back(menu->actions().value(row)->iconText().toStdString());
    // `item` counts from 1, so that many Down presses land on the contact in that position.
    // Choosing closes the popup, hence a new one on each round.
    for (int down = 0; down < item; ++down) QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"nameless@x.test <nameless@x.test>", "Tom & Jerry <tj@x.test>",
                                             "Sam <Boss> <sam@x.test>", "ann@home <ann@x.test>"}));
  const std::string to = Child<QComboBox>(window, "cbTo")->currentText().toStdString();
  EXPECT_EQ(ToSmtpAddresses(SplitAddresses(to)),
            (std::vector<std::string>{"bob@x.test|", "nameless@x.test|", "tj@x.test|Tom & Jerry", "sam@x.test|",
                                      "ann@x.test|"}))
      << to;
}

// "New contact..." from the composer's address book: a refused address and
// a contacts file that cannot be written are each told, the dialog staying
// open with what was typed; once the file can be written OK stores the
// contact, which the next popup offers.
TEST_F(EmailComposer, NewContactFailuresAreToldAndTheDialogStays) {
  std::remove(ContactsFile.c_str());
  Users.clear();
  TEmailMessageWindow& window = Open(Job());
  QToolButton* button = Child<QToolButton>(window, "btnAddressBook");
  QMenu* menu = Child<QMenu>(window, "menuAddressBook");
  QTest::mouseClick(button, Qt::LeftButton);
  ASSERT_TRUE(WaitComposer([&] { return menu->isVisible(); }));
  bool stayed[2] = {false, false};
  // Three answers are queued before the menu item is chosen: this one for the contact dialog, then
  // two for the boxes that open on top of it while this lambda is still running. Their order must
  // match the order in which the dialogs appear.
  AnswerNextModal([&](QDialog& form) {
    auto* buttons = form.findChild<QDialogButtonBox*>();
    QAbstractButton* ok = buttons ? buttons->button(QDialogButtonBox::Ok) : nullptr;
    if (!ok) return int(QDialog::Rejected);
    Type(Child<QLineEdit>(form, "edtName"), "Una Lane");
    Type(Child<QLineEdit>(form, "edtAddress"), "una.lane");
    QTest::mouseClick(ok, Qt::LeftButton);  // refused: told below
    stayed[0] = form.isVisible();
    // If the dialog closed too early there is nothing left to type into. Leaving here keeps
    // stayed[1] false, so the checks after the menu choice report it.
    if (!form.isVisible()) return int(QDialog::Rejected);
    Type(Child<QLineEdit>(form, "edtAddress"), "una@x.test");
    ForceDirectories(ContactsFile);  // a folder where the file should be
    if (!form.isVisible()) return int(QDialog::Rejected);
    QTest::mouseClick(ok, Qt::LeftButton);  // cannot be written: told below
    stayed[1] = form.isVisible();
    // With the folder gone the path can be written again, and the next OK should store the
    // contact. It is that click that counts, not the returned Rejected: the last popup must offer
    // the contact.
    rmdir(ContactsFile.c_str());
    if (form.isVisible()) QTest::mouseClick(ok, Qt::LeftButton);
    return int(QDialog::Rejected);
  });
  AnswerBox(QMessageBox::Ok);
  AnswerBox(QMessageBox::Ok);
  QAction* newContact = nullptr;
  for (QAction* action : menu->actions())
    if (action->text() == "&New contact...") newContact = action;
  ASSERT_TRUE(newContact);
  // Found by its text and made active directly, so the test does not depend on how many rows stand
  // above it.
  menu->setActiveAction(newContact);
  QTest::keyClick(menu, Qt::Key_Return);
  ASSERT_TRUE(WaitComposer([&] { return Boxes.size() == 2; }));
  EXPECT_TRUE(stayed[0]);
  EXPECT_TRUE(stayed[1]);
  ASSERT_EQ(Boxes.size(), 2u);
  EXPECT_EQ(Boxes[0], "\"una.lane\" is an invalid email address - correct format is \"username@hostserver\"");
  // Prefix test again: the reason after the colon is left open.
  EXPECT_EQ(Boxes[1].rfind("The contact could not be saved in \"" + ContactsFile + "\": ", 0), 0u) << Boxes[1];

  QTest::mouseClick(button, Qt::LeftButton);
  ASSERT_TRUE(WaitComposer([&] { return menu->isVisible(); }));
  EXPECT_EQ(menu->actions().value(0)->text().toStdString(), "Una Lane <una@x.test>");
  menu->hide();
}
