#include "browser/window/FDownloadStatus.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>

#include "core/HookIds.h"
#include "core/ohooks.h"
#include "core/records/DownloadStatus.h"
#include "core/records/RecordCollection.h"
#include "platform/Messages.h"
#include "ui/forms/BackgroundWork.h"
#include "ui/forms/WindowHelpers.h"

namespace {

struct TTransferWindowFixture : ::testing::Test {
  TTransferWindowFixture() {
    SetMainHub(&Hub);
    Transfers.HookId = hidTransfers;
  }
  ~TTransferWindowFixture() override {
    ClearModalAnswers();
    SetMainHub(nullptr);
  }
  THooks Hub{MainHubFirst, MainHubLast};
  TDownloadStatus Transfers;
  int Upload = 0, Note = 0;
};

}  // namespace

// Run modally in wait mode, the window ends with OK by itself once the last
// active transfer is gone, and is shown with its wait caption and Cancel.
TEST_F(TTransferWindowFixture, WaitModeEndsWhenNoTransferIsActive) {
  Transfers.Add(&Upload, 1, nullptr, nullptr, "Upload of notes");
  Transfers.Add(&Note, 3, nullptr, nullptr, "not moving data");
  TDownloadStatusForm form(&Transfers);
  form.SetDoModal(true);
  std::string caption;
  bool cancelShown = false, closeShown = true, takesKeyboard = false;
  AnswerNextModal([&](QDialog& shown) {
    auto& window = static_cast<TDownloadStatusForm&>(shown);
    takesKeyboard = !(window.windowFlags() & Qt::WindowDoesNotAcceptFocus);
    caption = window.windowTitle().toStdString();
    cancelShown = window.CancelButton()->isVisible();
    closeShown = window.CloseButton()->isVisible();
    Transfers.Remove(&Upload);  // the one left moves no data
    return static_cast<int>(QDialog::Rejected);
  });
  EXPECT_EQ(RunModal(&form), QDialog::Accepted);
  EXPECT_EQ(caption, "Pending - closing project");
  EXPECT_TRUE(cancelShown);
  EXPECT_FALSE(closeShown);
  EXPECT_TRUE(takesKeyboard) << "waiting, it is the window the user answers";
  form.SetDoModal(false);
  EXPECT_TRUE(form.windowFlags() & Qt::WindowDoesNotAcceptFocus);

  // Nothing active from the start: the wait does not hang.
  form.SetDoModal(true);
  EXPECT_EQ(RunModal(&form), QDialog::Accepted);
}

// The last transfer of all ending ends the wait with OK as well: the list
// empties before the entry has gone, and that is no refusal.
TEST_F(TTransferWindowFixture, WaitModeEndsWithOkWhenTheOnlyTransferEnds) {
  Transfers.Add(&Upload, 2, nullptr, nullptr, "Uploading resource notes");
  TDownloadStatusForm form(&Transfers);
  form.SetDoModal(true);
  bool waited = false;
  AnswerNextModal([&](QDialog& shown) {
    Transfers.Remove(&Upload);
    waited = !shown.isVisible();
    return static_cast<int>(QDialog::Rejected);
  });
  EXPECT_EQ(RunModal(&form), QDialog::Accepted);
  EXPECT_TRUE(waited);
}

TEST_F(TTransferWindowFixture, FollowsTheListAndAsksBeforeStopping) {
  TDownloadStatusForm form(&Transfers);
  EXPECT_TRUE(DeclinesDialogs(&form));
  bool cancelled = false;
  Transfers.Add(&Upload, 2, nullptr, [&](const void*) { cancelled = true; }, "Tom & Jerry");
  EXPECT_TRUE(form.isVisible());
  EXPECT_TRUE(form.isMinimized());
  EXPECT_EQ(form.windowTitle().toStdString(), "Pending");
  form.Items()->setCurrentRow(0);
  ASSERT_TRUE(form.StopButton()->isEnabled());

  std::string question;
  AnswerNextModal([&](QDialog& box) {
    question = static_cast<QMessageBox&>(box).text().toStdString();
    return static_cast<int>(QMessageBox::No);
  });
  form.StopButton()->click();
  EXPECT_EQ(question, "Stop Tom & Jerry?");
  EXPECT_FALSE(cancelled);
  AnswerNextModal(QMessageBox::Yes);
  form.StopButton()->click();
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(Transfers.Count(), 0);
  EXPECT_FALSE(form.isVisible());
}

// Listed transfers are background work: the busy pointer shows while any is
// listed, once per window, and goes with the last one or with the window.
TEST_F(TTransferWindowFixture, ListedTransfersShowTheBusyPointer) {
  const int before = BackgroundWorkCount();
  {
    TDownloadStatusForm form(&Transfers);
    Transfers.Add(&Upload, 1, nullptr, nullptr, "Upload of notes");
    Transfers.Add(&Note, 1, nullptr, nullptr, "Upload of maps");
    EXPECT_EQ(BackgroundWorkCount(), before + 1);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
    Transfers.Remove(&Upload);
    EXPECT_EQ(BackgroundWorkCount(), before + 1);
    Transfers.Remove(&Note);
    EXPECT_EQ(BackgroundWorkCount(), before);
    Transfers.Add(&Upload, 1, nullptr, nullptr, "Upload again");
    EXPECT_TRUE(form.RaisedBackgroundWork());
  }
  EXPECT_EQ(BackgroundWorkCount(), before) << "the window lowers what it raised when it goes";
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  Transfers.Remove(&Upload);
}

// Coming up by itself for a transfer, the window does not keep the
// keyboard: it asks the window manager never to give it the focus, and once
// the transfer ended and it went, the user types on where he typed (the
// offscreen platform activates it all the same). A list the project loads
// brings it up only once data moves as well.
TEST_F(TTransferWindowFixture, ComingUpForATransferLeavesTheKeyboardInTheMainWindow) {
  QWidget main;
  auto* edit = new QLineEdit(&main);
  main.show();
  SetMainForm(&main);
  QApplication::setActiveWindow(&main);
  edit->setFocus();
  ASSERT_TRUE(ProcessMessagesUntil([&] { return QApplication::focusWidget() == edit; }, 5000));
  TDownloadStatusForm form(&Transfers);
  EXPECT_TRUE(form.windowFlags() & Qt::WindowDoesNotAcceptFocus);
  Transfers.Add(&Note, 4, nullptr, nullptr, "Loading the bookmarks");
  EXPECT_FALSE(form.isVisible()) << "a list loading moves no data the user waits for";
  EXPECT_EQ(form.Items()->count(), 1);
  Transfers.Add(&Upload, 2, nullptr, nullptr, "Downloading resource notes");
  EXPECT_TRUE(form.isVisible());
  EXPECT_TRUE(form.isMinimized());
  EXPECT_TRUE(form.windowFlags() & Qt::WindowDoesNotAcceptFocus);
  Transfers.Remove(&Note);
  EXPECT_TRUE(form.isVisible());
  ProcessMessagesUntil([] { return false; }, 100);
  Transfers.Remove(&Upload);
  EXPECT_FALSE(form.isVisible());
  ProcessMessagesUntil([] { return false; }, 100);
  EXPECT_EQ(QApplication::focusWidget(), edit);
  SetMainForm(nullptr);
}
