/*
 * Exercises the main window with its server switched off and a plain logic object in place of a
 * connection, so that the boxes seen come from the tests themselves. Errors enter through DoError,
 * pass through the window's hub and end in LastShownBox and LastBoxWidget, which the tests read.
 * On the GUI thread a box opens within the call, while a worker's error waits until the message
 * loop turns. Other tests destroy or rebuild the window to check start-up, the saving of settings
 * and errors reported after its end.
 */
#include "browser/window/FBrowser.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QThread>
#include <memory>
#include <thread>

#include "browser/chrome/FSplash.h"
#include "browser/services/WindowLogic.h"
#include "core/ErrorRec.h"
#include "core/HookIds.h"
#include "core/OSettings.h"
#include "core/SingleInstance.h"
#include "core/ohooks.h"
#include "platform/Messages.h"

namespace {

class BrowserForm : public testing::Test {
 protected:
  void SetUp() override { form = std::make_unique<TBrowserForm>(Options()); }
  // The window's own server is not what these tests look at.
  static TBrowserForm::TOptions Options() {
    TBrowserForm::TOptions options;
    options.StartServer = false;
    // Nor its connection: the boxes these tests count are their own.
    options.Logic = std::make_unique<TWindowLogic>();
    return options;
  }
  // The loop is turned after the window has gone, so that messages still queued are handled before
  // the next test builds its own.
  void TearDown() override {
    form.reset();
    ProcessMessages();
  }
  void CloseBox() {
    // With no box open there is nothing to close, and the loop still turns.
    if (QMessageBox* box = form->LastBoxWidget()) box->close();
    ProcessMessages();
  }
  std::unique_ptr<TBrowserForm> form;
};

}  // namespace

TEST_F(BrowserForm, OwnsTheMainHubWithTheErrorHandler) {
  // The hub takes event numbers 1 to 225, and one handler for shown errors is present as soon as
  // the window is built.
  EXPECT_EQ(form->Hooks().First(), 1);
  EXPECT_EQ(form->Hooks().Last(), 225);
  EXPECT_EQ(form->Hooks().HookCount(hkShowError), 1u);
  EXPECT_TRUE(form->Hooks().IsOwnerThread());
}

// The code and flags decide the box: erfInformation drops the "Error 5001: " prefix, while 2202
// and 2257 become questions with Yes and No. Other errors get a single OK.
TEST_F(BrowserForm, ShowsReportedErrorsByKind) {
  using K = TBrowserForm::TBoxKind;
  struct {
    uint16_t Code, Flags;
    const char* Text;
    K Kind;
    const char* Shown;
    QMessageBox::StandardButtons Buttons;
  } cases[] = {
      {5000, 0, "Tom & Jerry <b>not bold</b>", K::Error, "Error 5000: Tom & Jerry <b>not bold</b>", QMessageBox::Ok},
      {5001, erfInformation, "Just so you know", K::Information, "Just so you know", QMessageBox::Ok},
      {2202, 0, "Project limit reached", K::Question, "Error 2202: Project limit reached",
       QMessageBox::Yes | QMessageBox::No},
      {2257, 0, "Entry limit reached", K::Question, "Error 2257: Entry limit reached",
       QMessageBox::Yes | QMessageBox::No},
  };
  form->SetCurrentProjectId(7);  // the limit questions need an open project
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    DoError(c.Code, c.Flags, c.Text);  // on the GUI thread the box opens at once
    EXPECT_EQ(form->LastShownBox().Kind, c.Kind);
    EXPECT_EQ(form->LastShownBox().Caption, "Corvallumen Browser");
    EXPECT_EQ(form->LastShownBox().Text, c.Shown);
    QMessageBox* box = form->LastBoxWidget();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text().toStdString(), c.Shown);
    // Plain text keeps markup in a message literal; as rich text, the first case would show bold
    // type instead of its tags.
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->standardButtons(), c.Buttons);
    EXPECT_TRUE(box->isVisible());
    // A box modal to its own window passes here; one that blocks the whole application does not.
    EXPECT_FALSE(box->isModal() && box->windowModality() == Qt::ApplicationModal);
    // A question left open would hold back the next one, so 2257 could not follow 2202.
    CloseBox();
  }
}

TEST_F(BrowserForm, LogOnlyErrorsShowNothing) {
  DoError(5002, erfLogOnly, "quiet");
  // Gives a box that was posted rather than opened at once the chance to appear before the check.
  ProcessMessages();
  EXPECT_EQ(form->LastShownBox().Kind, TBrowserForm::TBoxKind::None);
}

TEST_F(BrowserForm, WorkerErrorShowsOnGuiThreadAfterWorkerMovedOn) {
  std::thread worker([] { DoError(6001, 0, "from a worker"); });
  // The join returning before the loop has turned proves that DoError does not wait for the GUI
  // thread.
  worker.join();
  // The worker is gone; the box waits for the GUI thread's loop.
  EXPECT_EQ(form->LastShownBox().Kind, TBrowserForm::TBoxKind::None);
  ASSERT_TRUE(ProcessMessagesUntil([&] { return form->LastShownBox().Kind != TBrowserForm::TBoxKind::None; }, 5000));
  EXPECT_EQ(form->LastShownBox().Text, "Error 6001: from a worker");
  ASSERT_NE(form->LastBoxWidget(), nullptr);
  // Widgets may live on the GUI thread alone, so the box has to be created there although a worker
  // reported the error.
  EXPECT_EQ(form->LastBoxWidget()->thread(), QApplication::instance()->thread());
  CloseBox();
}

TEST_F(BrowserForm, StartupContinuesInTheLoopAndClosesTheSplash) {
  // Removes the window made by SetUp, because the splash has to be there first.
  form.reset();
  auto* splash = new TSplashForm;  // shown before the main window exists, as at start-up
  splash->ShowNow();
  QPointer<TSplashForm> watch(splash);
  form = std::make_unique<TBrowserForm>(Options());
  form->TakeSplash(splash);
  // The constructor leaves the rest of the start-up to the message loop, so it is not finished
  // yet.
  EXPECT_FALSE(form->StartupContinued());
  ASSERT_TRUE(ProcessMessagesUntil([&] { return form->StartupContinued(); }, 5000));
  // Widgets released with deleteLater go when their deferred-delete event is handled; sending
  // those events here makes the check below independent of the loop level.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(watch.isNull());
}

TEST_F(BrowserForm, AnotherCopyBringsAMinimisedWindowForward) {
  form->showMinimized();
  ProcessMessages();
  ASSERT_TRUE(form->isMinimized());
  const std::string name = "browser-form-test";
  // The first guard to open the name owns it. The second attempt fails and makes the owner's
  // OnComeForward run, which restores the window.
  TSingleInstanceGuard owner, later;
  owner.OnComeForward = [this] { form->ComeForward(); };
  ASSERT_TRUE(OpenSingleInstance(name, owner));
  EXPECT_FALSE(OpenSingleInstance(name, later));
  EXPECT_TRUE(ProcessMessagesUntil([&] { return !form->isMinimized(); }, 5000));
  EXPECT_TRUE(form->isVisible());
  CloseSingleInstance(later);
  CloseSingleInstance(owner);
}

TEST_F(BrowserForm, DestroySavesSettingsAndStopsShowingErrors) {
  form->Settings().Username = "alice";
  form.reset();
  DoError(5003, 0, "nobody shows this");  // logged only; must not reach a freed hub
  // A worker's error takes the posted route instead of the direct one, so both have to cope with
  // the missing window.
  std::thread worker([] { DoError(5004, 0, "nor this"); });
  worker.join();
  ProcessMessages();
  // A fresh object reads the stored settings, so the name can come only from what the destructor
  // saved.
  TSettings reloaded;
  reloaded.Load();
  EXPECT_EQ(reloaded.Username, "alice");
}

TEST_F(BrowserForm, ErrorBoxesBelongToTheDialogOwner) {
  form->show();
  auto* tool = new QWidget(form.get(), Qt::Tool);  // a secondary window that owns dialogs
  // The main window and its tool window take turns at being active, and the box must get the
  // active one as its parent.
  for (QWidget* active : {static_cast<QWidget*>(form.get()), tool}) {
    active->show();
    active->activateWindow();
    // Activation arrives from the window system later than the call, so reporting the error
    // without this wait could give the box the wrong parent.
    ASSERT_TRUE(ProcessMessagesUntil([active] { return QApplication::activeWindow() == active; }, 2000));
    DoError(5005, 0, "Disk full");
    QMessageBox* box = form->LastBoxWidget();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->parentWidget(), active);
    EXPECT_FALSE(box->isModal() && box->windowModality() == Qt::ApplicationModal);
    CloseBox();
  }
}
