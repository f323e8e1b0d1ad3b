// The QuickShare page beside the assembled main window: the window's user
// (the administrator "admin") has the page of his window's client on the
// open work project P; "bob" (a second client in this process, with a
// page of his own) shares P; "carl" has no rights on P.
#pragma once

#include <gtest/gtest.h>

#include <QLabel>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "LoggedOnWindowTest.h"
#include "collab/CollabQuickShare.h"
#include "core/records/EnumResources.h"
#include "core/records/Permissions.h"
#include "core/records/ResourceFields.h"
#include "documents/exchange/OEditResource.h"
#include "platform/Paths.h"
#include "rpc/ReplicasProject.h"
#include "testsupport/LiveClient.h"
#include "ui/controls/CQuickShareSlot.h"
#include "ui/controls/EllipsisLabel.h"

class TQuickShareLive : public TLoggedOnWindowTest {
 protected:
  TQuickShareLive() : TLoggedOnWindowTest("quickshare") {}

  void SetUp() override {
    TLoggedOnWindowTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(OpenLoggedOnWindow());
    // The clients are made after the window installed the resource manager.
    Admin = std::make_unique<testsupport::TLiveClient>();
    ASSERT_TRUE(Admin->ConnectAndLogon(Address(), "admin", "secret"));
    ASSERT_TRUE(Admin->NewAccount("bob", "bobpw"));
    ASSERT_TRUE(Admin->NewAccount("carl", "carlpw"));
    Project = Admin->NewProject("Optics");
    ASSERT_GT(Project, 0);
    Bob = std::make_unique<testsupport::TLiveClient>();
    ASSERT_TRUE(Bob->ConnectAndLogon(Address(), "bob", "bobpw"));
    ASSERT_TRUE(Admin->Grant(Bob->UserId, Project, pcProjectAccess, prView));
    ASSERT_TRUE(Admin->Grant(Bob->UserId, Project, pcResources, prView | prAdd));
    Carl = std::make_unique<testsupport::TLiveClient>();
    ASSERT_TRUE(Carl->ConnectAndLogon(Address(), "carl", "carlpw"));
    ASSERT_TRUE(Bob->Sync());

    ASSERT_TRUE(OpenProject(Project));
    ASSERT_TRUE(RunUntil([&] {
      const TEnumResources2* list = Lists().Resources;
      return list && list->IsComplete();
    }));
    Page = std::make_unique<TCollabQuickShare>(*Window->Client(), &Window->Hooks(), Project, Lists().Resources);
    Page->setWindowTitle("admin");
    Page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Page.get()));
  }
  void TearDown() override {
    if (QMessageBox* box = Window ? Window->LastBoxWidget() : nullptr) box->close();
    BobPage.reset();
    if (BobList) Bob->Api.Resources.Release(BobList);
    Page.reset();
    Carl.reset();
    Bob.reset();
    Admin.reset();
    EXPECT_EQ(ClearModalAnswers(), 0u) << "every scripted answer was taken";
    TLoggedOnWindowTest::TearDown();
  }

  const TProjectLists& Lists() { return Session().Projects()->Switch.Lists(); }
  TQuickShareSlot& Slot(int index) { return *Page->ProjectSlots()[static_cast<size_t>(index)]; }
  TQuickShareSlot& BobSlot(int index) { return *BobPage->ProjectSlots()[static_cast<size_t>(index)]; }

  // Bob's page on his own client, following his copy of P's resources.
  void OpenBobsPage() {
    Bob->Api.OpenProject(Project, 0x02);
    Bob->Api.Resources.Acquire(Project, BobList);
    ASSERT_NE(BobList, nullptr);
    ASSERT_TRUE(RunUntil([&] { return BobList->IsComplete(); }));
    BobPage = std::make_unique<TCollabQuickShare>(Bob->Api, nullptr, Project, BobList);
    BobPage->setWindowTitle("bob");
    BobPage->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(BobPage.get()));
  }

  // The slot, focused in its active page, gets Ctrl+V.
  void PressPaste(TQuickShareSlot& slot) {
    QWidget* page = slot.window();
    page->activateWindow();
    QApplication::setActiveWindow(page);
    slot.setFocus();
    QTest::keyClick(&slot, Qt::Key_V, Qt::ControlModifier);
  }
  // A right click on the slot opens its menu; the arrow keys reach the item and Return chooses it.
  bool ChooseFromSlotMenu(TQuickShareSlot& slot, const QString& caption) {
    QTest::mouseClick(&slot, Qt::RightButton, {}, QPoint(4, 4));
    QMenu* menu = slot.menuQuickShare;
    if (!RunUntil([&] { return QApplication::activePopupWidget() == menu; })) return false;
    for (int steps = 0; steps < 12 && (!menu->activeAction() || menu->activeAction()->text() != caption); ++steps)
      QTest::keyClick(menu, Qt::Key_Down);
    if (!menu->activeAction() || menu->activeAction()->text() != caption) return false;
    QTest::keyClick(menu, Qt::Key_Return);
    return true;
  }
  void ClickLink(QLabel* link) { QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(5, 5)); }

  // The next modal box is answered with the button; its text is kept in BoxTexts.
  void AnswerBox(int button) {
    AnswerNextModal([this, button](QDialog& dialog) {
      if (auto* box = qobject_cast<QMessageBox*>(&dialog)) BoxTexts.push_back(box->text().toStdString());
      return button;
    });
  }
  // The resource properties dialog: OK (its caption kept) or Cancel.
  void AnswerProperties(bool ok) {
    AnswerNextModal([this, ok](QDialog& dialog) {
      BoxTexts.push_back(dialog.windowTitle().toStdString());
      return static_cast<int>(ok ? QDialog::Accepted : QDialog::Rejected);
    });
  }
  // The error box the window shows last, closed.
  std::string TakeErrorBox() {
    const std::string text = Window->LastShownBox().Text;
    if (QMessageBox* box = Window->LastBoxWidget()) box->close();
    return text;
  }

  static void SetClipboard(QMimeData* mime) { QApplication::clipboard()->setMimeData(mime); }
  static void SetClipboardText(const QString& text) {
    auto* mime = new QMimeData;
    mime->setText(text);
    SetClipboard(mime);
  }
  // The window's copy of P's resource in that slot (null when it holds none).
  const TEnumResource* Shown(TQuickShareSlot& slot) { return Page->QuickShareResource(slot); }
  bool WaitFilled(TQuickShareSlot& slot, int32_t other = 0) {
    return RunUntil([&] { return slot.ResourceId() != 0 && slot.ResourceId() != other; });
  }
  // Files named like `prefix` left in the private temporary folder.
  static int TempFilesLike(const std::string& prefix) {
    int count = 0;
    for (const QString& name : QDir(QString::fromStdString(TempDir())).entryList(QDir::Files))
      if (name.startsWith(QString::fromStdString(prefix))) ++count;
    return count;
  }

  std::unique_ptr<testsupport::TLiveClient> Admin, Bob, Carl;
  int32_t Project = 0;
  std::unique_ptr<TCollabQuickShare> Page, BobPage;
  TEnumResources2* BobList = nullptr;
  std::vector<std::string> BoxTexts;
};
