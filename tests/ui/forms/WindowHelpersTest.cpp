/*
 * Tries the window helpers on real top-level widgets, with a main form registered by the fixture
 * for each test. Activation arrives through the event loop, so the tests pump messages and wait up
 * to two seconds before they look at the active window. The main form, alert beep, override cursor
 * and URL handler are application-wide state, which the fixture or the test itself puts back. The
 * class with a slot is why the moc file is included at the end.
 */
#include "ui/forms/WindowHelpers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QMainWindow>
#include <QUrl>
#include <memory>

#include "DecliningForm.h"
#include "platform/Messages.h"

namespace {

// A timeout passes silently here, so a test that depends on the activation has to check the active
// window itself.
void Activate(QWidget* w) {
  w->show();
  w->activateWindow();
  ProcessMessagesUntil([w] { return QApplication::activeWindow() == w; }, 2000);
}

class WindowHelpersForms : public ::testing::Test {
 protected:
  void SetUp() override {
    main_ = std::make_unique<QMainWindow>();
    SetMainForm(main_.get());
    main_->show();
  }
  // The main form is unregistered while main_ still exists, as the member goes only with the
  // fixture. The beep is dropped because it may refer to locals of the finished test.
  void TearDown() override {
    SetMainForm(nullptr);
    SetAlertBeep(nullptr);
  }
  std::unique_ptr<QMainWindow> main_;
};

}  // namespace

// Mailto links reach whatever the desktop opens them with.
class TMailtoCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> Urls;
 public Q_SLOTS:
  // The URL handler finds this slot by the string "Open", so the two names must change together.
  void Open(const QUrl& url) { Urls.append(url); }
};

TEST_F(WindowHelpersForms, DialogOwnerWalksUpFromDecliningForms) {
  auto* tool = new TDecliningForm(main_.get());
  auto* inner = new TDecliningForm(tool);
  auto* plain = new QWidget(main_.get(), Qt::Tool);
  auto* orphan = new TDecliningForm(nullptr);
  // This form has no parent to delete it, unlike the others, so the pointer frees it.
  std::unique_ptr<QWidget> orphanOwner(orphan);
  struct Case {
    const char* Name;
    QWidget* Active;
    QWidget* Owner;
  };
  // A declining form passes the dialog to its owner, step by step: inner to tool to the main form.
  // With no owner left, the main form is the fallback.
  const Case cases[] = {
      {"main form", main_.get(), main_.get()},
      {"declining tool", tool, main_.get()},
      {"declining chain", inner, main_.get()},
      {"plain tool", plain, plain},
      {"declining without owner", orphan, main_.get()},
  };
  for (const Case& c : cases) {
    Activate(c.Active);
    ASSERT_EQ(QApplication::activeWindow(), c.Active) << c.Name;
    EXPECT_EQ(DialogOwner(), c.Owner) << c.Name;
  }
  EXPECT_TRUE(DeclinesDialogs(tool));
  EXPECT_FALSE(DeclinesDialogs(plain));

  // A modal dialog owns the next dialog, even on a declining owner.
  auto* dialog = new QDialog(tool);
  dialog->setWindowModality(Qt::ApplicationModal);
  Activate(dialog);
  EXPECT_EQ(DialogOwner(), dialog);
}

TEST_F(WindowHelpersForms, TempHideRemembersVisibility) {
  QWidget form;
  form.show();
  bool wasVisible = false;
  // With true the helper stores the visibility and hides the form. With false it shows the form
  // only if the stored value is true, then resets that value.
  TempHideForm(true, &form, wasVisible);
  EXPECT_TRUE(wasVisible);
  EXPECT_FALSE(form.isVisible());
  TempHideForm(false, &form, wasVisible);
  EXPECT_TRUE(form.isVisible());
  EXPECT_FALSE(wasVisible);

  QWidget hidden;
  TempHideFindDialog(true, &hidden, wasVisible);
  EXPECT_FALSE(wasVisible);
  TempHideFindDialog(false, &hidden, wasVisible);
  EXPECT_FALSE(hidden.isVisible());
  // Set to true first, so that a write by the call with a null dialog would show.
  wasVisible = true;
  TempHideFindDialog(true, nullptr, wasVisible);  // no dialog: nothing happens
  EXPECT_TRUE(wasVisible);
}

TEST_F(WindowHelpersForms, ModalStateDisablesAndRestores) {
  QWidget other;
  other.show();
  QWidget hidden;
  QWidget alreadyOff;
  alreadyOff.setEnabled(false);
  alreadyOff.show();
  Activate(main_.get());
  QApplication::setOverrideCursor(Qt::WaitCursor);

  TModalState state;
  EnterModalState(state);
  EXPECT_EQ(state.Active, main_.get());
  ASSERT_TRUE(state.Cursor.has_value());
  EXPECT_EQ(*state.Cursor, Qt::WaitCursor);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::ArrowCursor);
  EXPECT_FALSE(main_->isEnabled());
  EXPECT_FALSE(other.isEnabled());
  EXPECT_TRUE(hidden.isEnabled());
  // Only main_ and other count: hidden is not visible and alreadyOff was disabled before.
  EXPECT_EQ(state.Disabled.size(), 2u);

  LeaveModalState(state);
  EXPECT_TRUE(main_->isEnabled());
  EXPECT_TRUE(other.isEnabled());
  EXPECT_FALSE(alreadyOff.isEnabled());  // it was not ours to enable
  // Undoes the test's own setOverrideCursor, which would otherwise last into later tests.
  QApplication::restoreOverrideCursor();
}

TEST_F(WindowHelpersForms, AlertUserBeepsAndRaisesTheMainForm) {
  int beeps = 0;
  SetAlertBeep([&] { ++beeps; });
  QWidget other;
  Activate(&other);
  AlertUser(false);  // one of our windows is active: no beep
  EXPECT_EQ(beeps, 0);
  AlertUser(true);
  EXPECT_EQ(beeps, 1);
  ProcessMessagesUntil([&] { return QApplication::activeWindow() == main_.get(); }, 2000);
  EXPECT_EQ(QApplication::activeWindow(), main_.get());

  other.hide();
  main_->hide();
  ProcessMessagesUntil([] { return QApplication::activeWindow() == nullptr; }, 2000);
  ASSERT_EQ(QApplication::activeWindow(), nullptr);
  AlertUser(false);  // none of ours is in front: beep
  EXPECT_EQ(beeps, 2);
}

TEST_F(WindowHelpersForms, OpenMailtoHandsTheAddressToTheDesktop) {
  TMailtoCatcher catcher;
  QDesktopServices::setUrlHandler("mailto", &catcher, "Open");
  EXPECT_TRUE(OpenMailto("ann@example.test"));
  // The handler is removed before the ASSERT, which may leave the test while catcher is about to
  // be destroyed.
  QDesktopServices::unsetUrlHandler("mailto");
  ASSERT_EQ(catcher.Urls.size(), 1);
  EXPECT_EQ(catcher.Urls[0].toString(), "mailto:ann@example.test");
}

#include "WindowHelpersTest.moc"
