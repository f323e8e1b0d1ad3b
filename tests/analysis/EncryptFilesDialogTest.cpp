// The file encryption dialog and its jobs, offscreen: controls driven by
// QTest input, boxes answered by the scripted answerer, real files in a
// temporary folder, the written files opened by the page reader.
#include "analysis/FEncryptFiles.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "TestFiles.h"
#include "analysis/OEncryptFiles.h"
#include "core/ErrorRec.h"
#include "core/HookIds.h"
#include "core/ohooks.h"
#include "platform/HandleTable.h"
#include "platform/Paths.h"
#include "ui/forms/FileDialogs.h"
#include "ui/forms/HtmlHelp.h"

namespace fs = std::filesystem;

namespace {

// One id stands in for both the project and the server key, because the circles test compares only
// whether a key is present. The page written at the end of that test is opened again with the same
// id.
constexpr TGuid kDialogProject{0x2B3C4D5E, 0x6F70, 0x4182, {0x93, 0xA4, 0xB5, 0xC6, 0xD7, 0xE8, 0xF9, 0x0A}};

// The product is reduced before the seed is added: with seed 'a' (97) byte 1 is 97 + 13 = 110, and
// byte 20 is 97 + 260 % 251 = 106. The pattern repeats after 251 bytes, which is no multiple of
// the cipher's 8-byte block, so a swapped or lost block shows in the comparison.
std::string DialogSource(size_t size, char seed) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i * 13 % 251);
  return bytes;
}

class EncryptFilesDialogTest : public testing::Test {
 protected:
  // Each test gets a folder under its own name. It is emptied first, so that files left by an
  // earlier run cannot satisfy or upset the checks for existing files. Only "src" is made here;
  // destination folders are left for the dialog to make.
  void SetUp() override {
    fRoot = fs::path(TempDir()) / testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(fRoot);
    fs::create_directories(fRoot / "src");
    SetGlobalErrorHandler([this](const TDoErrorRec& e) { Errors.push_back(e); });
  }
  void TearDown() override {
    // The handler set in SetUp captures this fixture, so it has to be taken away before the
    // fixture is destroyed.
    SetGlobalErrorHandler(nullptr);
    EXPECT_EQ(ClearModalAnswers(), 0u) << "a box expected by the test never came";
  }

  // The name may hold a subfolder, as in "a/p.htm", whose folder is made first. The stream is a
  // temporary closed at the end of its statement, so the bytes are in the file before the path is
  // returned.
  std::string Source(const std::string& name, const std::string& bytes) {
    const fs::path path = fRoot / "src" / name;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
  // Only builds the path and makes nothing on disk, so a test can name a folder that does not
  // exist yet.
  std::string Folder(const std::string& name) const { return (fRoot / name).string(); }

  // Replaces the form's status callbacks with ones that write to StatusLog, so the order of open,
  // texts and close can be compared as one list. With the default keys there is neither a project
  // nor a server key. The raw pointer captured by SetText stays good when the unique_ptr is
  // returned, since the form itself does not move.
  std::unique_ptr<TEncryptFilesForm> Open(TPageKeys keys = {}) {
    auto form = std::make_unique<TEncryptFilesForm>(fHub, std::move(keys));
    form->Status.Open = [this](const std::string& text) { StatusLog.push_back("open " + text); };
    form->Status.SetText = [this, f = form.get()](const std::string& text) {
      StatusLog.push_back(text);
      // One text shown while the form is enabled turns the flag false for the rest of the test. It
      // starts true, so it proves something only together with a check that texts were logged.
      DisabledWhileShown = DisabledWhileShown && !f->isEnabled();
    };
    form->Status.Close = [this] { StatusLog.push_back("close"); };
    form->show();
    return form;
  }

  // The next box: its text noted, closed with `result`.
  void AnswerBox(int result) {
    // The answer must be queued before the click that raises the box, since the click does not
    // return while a modal box is open. A dialog of another kind is noted as "(not a box)", which
    // makes the text comparison fail instead of reading through a null pointer.
    AnswerNextModal([this, result](QDialog& dialog) {
      auto* box = qobject_cast<QMessageBox*>(&dialog);
      Boxes.push_back(box ? box->text().toStdString() : "(not a box)");
      return result;
    });
  }

  // Goes through key events rather than setText, so the edit reacts as it does to a user. The old
  // text is selected and deleted first; an empty text therefore leaves the edit empty.
  static void Type(QLineEdit* edit, const std::string& text) {
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, QString::fromStdString(text));
  }
  // A click on the round box itself: a radio's label covers only its text.
  static void Choose(QRadioButton* circle) { QTest::mouseClick(circle, Qt::LeftButton, {}, QPoint(6, circle->height() / 2)); }
  static void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

  // The path is queued first because the click opens the file dialog and returns only after it has
  // been answered.
  void AddThroughDialog(TEncryptFilesForm& form, const std::string& path) {
    AnswerNextFileDialog(path);
    Click(form.lbSourceAdd);
  }
  static std::vector<std::string> Listed(const TEncryptFilesForm& form) {
    std::vector<std::string> names;
    for (int i = 0; i < form.lbSourceFiles->count(); ++i) names.push_back(form.lbSourceFiles->item(i)->text().toStdString());
    return names;
  }
  // Clicks Encrypt and waits for the run's end (its summary box answered).
  void RunToEnd(TEncryptFilesForm& form) {
    // Answers are used in the order they were queued, so a test that expects another box during
    // the run queues that answer before calling this.
    AnswerBox(QMessageBox::Ok);
    Click(form.btnEcrypt);
    // The wait keeps the event loop turning, which the job's reports need to reach the form. A
    // timeout fails the test but leaves only this helper, so the caller's next lines still run.
    ASSERT_TRUE(QTest::qWaitFor([&form] { return !form.Running(); }, 60000));
  }
  // A wrong password gives "(refused)", a text of the helper's own. A page refused for its key
  // gives whatever the reader itself put into the output, so the two refusals can be told apart.
  static std::string OpenPage(const std::string& path, const std::string& password, TPageKeys keys = {}) {
    TEncryptedPageReader reader(std::move(keys));
    std::string out;
    reader.Feed(ReadFile(path), out);
    // The password is tried only when the reader asks for one; for pages written with a project or
    // program key the argument has no effect.
    if (reader.State() == TEncryptedPageReader::TState::NeedPassword && !reader.TryPassword(password, out))
      return "(refused)";
    reader.Finish(out);
    return out;
  }

  fs::path fRoot;
  // The hub belongs to the fixture and so outlives the forms, which are locals of the test bodies
  // and hold on to it.
  THooks fHub{MainHubFirst, MainHubLast};
  std::vector<TDoErrorRec> Errors;
  std::vector<std::string> Boxes;
  std::vector<std::string> StatusLog;
  bool DisabledWhileShown = true;
};

}  // namespace

// One form is used for all the cases, and each case mends what stopped the one before. The first
// case is also without a circle and has a short password, yet only the message about the list may
// come, which is what proves the order.
TEST_F(EncryptFilesDialogTest, EncryptRefusesInTheOrderOfItsChecks) {
  auto form = Open();
  const std::string source = Source("a.htm", "<p>a</p>");
  // A plain file standing where a parent folder would be needed, so that "plainfile/sub" cannot be
  // created.
  const std::string blocked = Source("plainfile", "x");
  const struct {
    const char* What;
    bool AddSource;
    std::string Dest;
    // Null leaves the circles untouched. Only the last case chooses one, because the case before
    // it needs none chosen.
    QRadioButton* Circle;
    std::string Password;
    std::string Expected;
  } cases[] = {
      {"empty list", false, Folder("out"), nullptr, "abc", "Select one or more source files to encrypt"},
      {"no destination", true, "   ", nullptr, "abc", "Select a Destination Folder for your encrypted files"},
      {"a folder that cannot be made", true, blocked + "/sub", nullptr, "abc", "Destination Folder does not exist"},
      {"no circle", true, Folder("out"), nullptr, "abc", "Select who is allowed to decrypt these files"},
      {"password \"abc\"", true, Folder("out"), form->rdoPassword, "abc", "Password must be 4 characters or more"},
  };
  for (const auto& c : cases) {
    // The source is added in the second case and stays listed for the later ones, so the count
    // keeps it from being added again.
    if (c.AddSource && form->lbSourceFiles->count() == 0) AddThroughDialog(*form, source);
    Type(form->editDest, c.Dest);
    Type(form->editPassword, c.Password);
    if (c.Circle) Choose(c.Circle);
    AnswerBox(QMessageBox::Ok);
    Click(form->btnEcrypt);
    // Stops the test here if no box came, since back() on an empty vector is undefined.
    ASSERT_FALSE(Boxes.empty()) << c.What;
    EXPECT_EQ(Boxes.back(), c.Expected) << c.What;
    EXPECT_FALSE(form->Running()) << c.What;
  }
  // Exactly one box for each of the five cases: a refusal ends the attempt and no later check adds
  // a message of its own.
  EXPECT_EQ(Boxes.size(), std::size(cases));
  EXPECT_TRUE(StatusLog.empty());
  EXPECT_FALSE(fs::exists(Folder("out") + "/a.htm"));
}

TEST_F(EncryptFilesDialogTest, AFourCharacterPasswordWritesIntoAFolderMadeForIt) {
  // Heard before the dialog hears them: each event carries the live handle of its job.
  std::vector<std::pair<int32_t, bool>> heard;
  // The address of this local, paired with that of `heard`, identifies the hook when it is removed
  // at the end.
  const char tag = 0;
  fHub.AddHook(hkEncryptProgress, MakeHookFn(&heard, &tag, [&heard](int32_t code, intptr_t data, const std::string&) {
                 // The event number is in the second byte of the code, so 0x0102 would give 1. The
                 // handle is looked up during the event, because afterwards the job may have given
                 // it up.
                 heard.push_back({(code >> 8) & 0xFF, THandleTable::Global().Contains(static_cast<uint32_t>(data))});
               }));
  auto form = Open();
  const std::string bytes = DialogSource(20000, 'a');
  const std::string source = Source("page.htm", bytes);
  AddThroughDialog(*form, source);
  Type(form->editDest, Folder("new/deeper"));
  Choose(form->rdoPassword);
  Type(form->editPassword, "abcd");
  RunToEnd(*form);
  const std::string written = Folder("new/deeper") + "/page.htm";
  ASSERT_TRUE(fs::exists(written));
  // 20000 is 2500 whole cipher blocks, so no padding is added and the file grows by just the 56
  // bytes of the head.
  EXPECT_EQ(fs::file_size(written), 56u + 20000u);
  // Compared inside EXPECT_TRUE so that a failure does not print 20000 bytes of binary.
  EXPECT_TRUE(OpenPage(written, "abcd") == bytes);
  EXPECT_EQ(OpenPage(written, "abce"), "(refused)");
  EXPECT_TRUE(Listed(*form).empty());
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], "File encryption completed...\r\n\r\n1 encrypted file(s) stored in the \"" + Folder("new/deeper") +
                          "\" folder.\r\nUpload these files to your website and use the qdlhttp: protocol to view them.");
  EXPECT_EQ(StatusLog, (std::vector<std::string>{"open Encrypting files",
                                                 "Encrypting \"" + source + "\" to \"" + written + "\"", "close"}));
  EXPECT_TRUE(DisabledWhileShown);
  EXPECT_TRUE(form->isEnabled());
  EXPECT_TRUE(Errors.empty());
  EXPECT_EQ(heard, (std::vector<std::pair<int32_t, bool>>{{kEncryptStarted, true}, {kEncryptDone, true}}));
  // The hub outlives this test body while `heard` does not, so the hook that refers to it must go
  // first.
  fHub.RemoveHook(MakeHookFn(&heard, &tag, nullptr));
}

TEST_F(EncryptFilesDialogTest, FailedAndDeclinedFilesStayListedAndTheRunGoesOn) {
  auto form = Open();
  const std::string one = Source("one.htm", DialogSource(9000, '1'));
  const std::string gone = Source("gone.htm", "soon missing");
  const std::string three = Source("three.txt", DialogSource(100, '3'));
  for (const std::string& path : {one, gone, three}) AddThroughDialog(*form, path);
  AddThroughDialog(*form, one);  // listed already: not twice
  EXPECT_EQ(Listed(*form), (std::vector<std::string>{one, gone, three}));
  // Removed only after it was listed, so the dialog accepts it and the failure comes from the job.
  fs::remove(gone);
  Type(form->editDest, Folder("out"));
  Choose(form->rdoProgramUsers);
  RunToEnd(*form);
  EXPECT_EQ(Listed(*form), (std::vector<std::string>{gone}));
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0].Code, kEncryptOpenFailed);
  EXPECT_EQ(Errors[0].Text, "Could not open source file \"" + gone + "\" for encrypting (No such file or directory)");
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], "File encryption completed...\r\n\r\n2 encrypted file(s) stored in the \"" + Folder("out") +
                          "\" folder.\r\nUpload these files to your website and use the qdlhttp: protocol to view them."
                          "\r\n\r\n1 file(s) not encrypted.");
  EXPECT_TRUE(OpenPage(Folder("out") + "/three.txt", "") == DialogSource(100, '3'));
  EXPECT_FALSE(fs::exists(Folder("out") + "/gone.htm"));

  // Asked before overwriting: No leaves the file as it was and in the list.
  const std::string before = ReadFile(Folder("out") + "/one.htm");
  // The destination and the new source get different contents, so an overwrite despite the answer
  // No would show.
  std::ofstream(Folder("out") + "/gone.htm") << "kept";
  std::ofstream(gone) << "back again";
  // The left edge is clicked because the widget can be wider than its box and text; the next line
  // confirms that the click took effect.
  QTest::mouseClick(form->chkOverwritePrompt, Qt::LeftButton, {}, QPoint(6, form->chkOverwritePrompt->height() / 2));
  ASSERT_TRUE(form->chkOverwritePrompt->isChecked());
  Boxes.clear();
  Errors.clear();
  // The first of two answers: this No goes to the overwrite question, and the Ok queued by
  // RunToEnd goes to the summary.
  AnswerBox(QMessageBox::No);
  RunToEnd(*form);
  ASSERT_EQ(Boxes.size(), 2u);
  EXPECT_EQ(Boxes[0], "Destination file \"" + Folder("out") + "/gone.htm\" already exists - Overwrite?");
  EXPECT_EQ(Boxes[1], "File encryption completed...\r\n\r\n1 file(s) not encrypted.");
  EXPECT_EQ(ReadFile(Folder("out") + "/gone.htm"), "kept");
  EXPECT_EQ(Listed(*form), (std::vector<std::string>{gone}));
  // Declining counts as "not encrypted" in the summary but is not reported as an error.
  EXPECT_TRUE(Errors.empty());
  EXPECT_EQ(ReadFile(Folder("out") + "/one.htm"), before);
}

// Both sources map to "out/p.htm". The first one written keeps the name; the second is reported
// and stays listed instead of replacing a page made moments earlier.
TEST_F(EncryptFilesDialogTest, ASecondSourceOfAWrittenNameIsNotEncrypted) {
  auto form = Open();
  const std::string first = Source("a/p.htm", "first");
  const std::string second = Source("b/p.htm", "second");
  AddThroughDialog(*form, first);
  AddThroughDialog(*form, second);
  Type(form->editDest, Folder("out"));
  Choose(form->rdoProgramUsers);
  RunToEnd(*form);
  EXPECT_EQ(OpenPage(Folder("out") + "/p.htm", ""), "first");
  EXPECT_EQ(Listed(*form), (std::vector<std::string>{second}));
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_EQ(Errors[0].Code, kEncryptOpenFailed);
  EXPECT_NE(Errors[0].Text.find("already written in this run"), std::string::npos) << Errors[0].Text;
}

TEST_F(EncryptFilesDialogTest, ClosingDuringARunStopsTheJobAndLeavesNoPartialFile) {
  auto form = Open();
  const std::string source = Source("big.htm", DialogSource(200000, 'b'));
  AddThroughDialog(*form, source);
  Type(form->editDest, Folder("out"));
  Choose(form->rdoProgramUsers);
  // Atomic because the job sets it on its own thread while the test polls it. It is destroyed
  // before the form, so the job must have ended by the time the test does.
  std::atomic<bool> held{false};
  // The job stays after its first piece until it is told to stop.
  form->JobAfterPiece = [&held](const std::atomic<bool>& stop) {
    held = true;
    // The count limits the hold to about a minute, so a stop request that does not arrive fails
    // the test instead of hanging it.
    for (int i = 0; i < 60000 && !stop; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  Click(form->btnEcrypt);
  // Both conditions are needed: `held` comes straight from the job, while the two status entries,
  // the opening and the file's text, arrive through the event loop.
  ASSERT_TRUE(QTest::qWaitFor([&] { return held && StatusLog.size() >= 2; }, 30000));
  EXPECT_FALSE(form->isEnabled());
  std::vector<fs::path> partial;
  for (const auto& entry : fs::directory_iterator(Folder("out"))) partial.push_back(entry.path());
  ASSERT_EQ(partial.size(), 1u);  // the file being written, beside the destination
  EXPECT_NE(partial[0].filename().string(), "big.htm");
  form->close();  // as the window's close button does
  // Checked with no waiting in between, so close() itself has to see the job ended and its partial
  // file removed before it returns.
  EXPECT_FALSE(form->Running());
  EXPECT_TRUE(fs::is_empty(Folder("out")));
  EXPECT_EQ(Listed(*form), (std::vector<std::string>{source}));
  EXPECT_EQ(StatusLog.back(), "close");
  QTest::qWait(50);  // nothing arrives from the stopped job
  EXPECT_TRUE(Boxes.empty());
  EXPECT_TRUE(Errors.empty());
}

TEST_F(EncryptFilesDialogTest, CirclesWithoutTheirKeyCannotBeChosen) {
  const struct {
    const char* What;
    bool Project, Server;
  } cases[] = {{"no project, not connected", false, false}, {"a project open", true, true}, {"connected only", false, true}};
  for (const auto& c : cases) {
    TPageKeys keys;
    if (c.Project) keys.Project = kDialogProject;
    if (c.Server) keys.Server = kDialogProject;
    // A fresh form for each case, since the keys are handed over when the form is made.
    auto form = Open(keys);
    EXPECT_EQ(form->rdoProjectUsers->isEnabled(), c.Project) << c.What;
    EXPECT_EQ(form->rdoServerUsers->isEnabled(), c.Server) << c.What;
    EXPECT_TRUE(form->rdoProgramUsers->isEnabled());
    EXPECT_EQ(form->rdoProgramUsers->text(), "All Corvallumen Browser Users");
    EXPECT_TRUE(form->rdoPassword->isEnabled());
  }
  // A mode-1 file written with the open project's key opens for that project only.
  TPageKeys keys;
  keys.Project = kDialogProject;
  auto form = Open(keys);
  AddThroughDialog(*form, Source("p.htm", "project page"));
  Type(form->editDest, Folder("out"));
  Choose(form->rdoProjectUsers);
  RunToEnd(*form);
  EXPECT_EQ(OpenPage(Folder("out") + "/p.htm", "", keys), "project page");
  // Without the project key the reader puts its own refusal text in place of the page.
  EXPECT_EQ(OpenPage(Folder("out") + "/p.htm", ""), kEncryptedPageRefused);
}

TEST_F(EncryptFilesDialogTest, RemovingAsksAndNeedsASelection) {
  auto form = Open();
  const std::string a = Source("a.htm", "a"), b = Source("b.htm", "b");
  AddThroughDialog(*form, a);
  AddThroughDialog(*form, b);
  // Adding files may leave a row selected or current, so both are cleared to make sure that the
  // first click on the button has nothing to act on.
  form->lbSourceFiles->clearSelection();
  form->lbSourceFiles->setCurrentItem(nullptr);
  AnswerBox(QMessageBox::Ok);
  Click(form->btnSourceDelete);
  QListWidget* list = form->lbSourceFiles;
  // Item rectangles are in the viewport's coordinates, so the click goes to the viewport. Row 1 is
  // b, and the No that follows leaves it selected for the second question.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
  AnswerBox(QMessageBox::No);
  Click(form->btnSourceDelete);
  AnswerBox(QMessageBox::Yes);
  Click(form->btnSourceDelete);
  EXPECT_EQ(Boxes, (std::vector<std::string>{"Select a file to remove from the source list",
                                             "Remove file \"" + b + "\" from the source list?",
                                             "Remove file \"" + b + "\" from the source list?"}));
  EXPECT_EQ(Listed(*form), (std::vector<std::string>{a}));
}

// F1 in the destination's folder dialog opens the page about the
// destination; the choice made there lands in the destination box.
TEST_F(EncryptFilesDialogTest, F1InTheDestinationFolderDialogOpensItsHelpPage) {
  struct TRecordingHelp : IHelpHost {
    // Keeps only the file name, so the check does not depend on where the help pages are.
    void OpenHelpPage(const QString& url) override { Opened << QUrl(url).fileName(); }
    void CloseHelpPages() override {}
    void ShowHelpPopup(const QString&) override {}
    QStringList Opened;
  } help;
  SetHtmlHelpHost(&help);
  auto form = Open();
  const std::string folder = Folder("out");
  fs::create_directories(folder);
  std::string title;
  AnswerNextModal([&](QDialog& dialog) {
    title = dialog.windowTitle().toStdString();
    // A focus widget exists only in an active window, so the dialog is activated and waited for
    // before the key is sent.
    dialog.activateWindow();
    QApplication::setActiveWindow(&dialog);
    QTest::qWaitFor([&] { return QApplication::activeWindow() == &dialog; });
    QWidget* focus = QApplication::focusWidget();
    // The key goes to the focused control as a real key press would, or to the dialog itself if
    // nothing inside it has the focus.
    QTest::keyClick(focus && dialog.isAncestorOf(focus) ? focus : &dialog, Qt::Key_F1);
    return int(QDialog::Rejected);
  });
  Click(form->btnDest);
  // The host is a local of this test, so it is unregistered before it goes out of scope.
  SetHtmlHelpHost(nullptr);
  EXPECT_EQ(title, "Destination folder");
  EXPECT_EQ(help.Opened.join(" ").toStdString(), "17100.html");
  EXPECT_TRUE(form->editDest->text().isEmpty()) << "cancelled";

  AnswerNextFileDialog(folder);
  Click(form->btnDest);
  EXPECT_EQ(form->editDest->text().toStdString(), folder);
}
