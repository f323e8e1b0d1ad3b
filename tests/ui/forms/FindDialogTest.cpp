// The find dialog offscreen, driven by key presses and clicks: what a find
// request carries, Enter and Escape, and that its owner keeps taking input
// while it shows.
#include "ui/forms/FindDialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QVBoxLayout>
#include <memory>
#include <vector>

namespace {

struct TFindRequest {
  QString Text;
  TFindOptions Options;
};

// An owner window with a text box of its own, and the dialog it owns.
class FindDialogTest : public testing::Test {
 protected:
  // The dialog is created hidden, and each test shows it with Execute(). Both callbacks write to
  // members of the fixture.
  void SetUp() override {
    Owner = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(Owner.get());
    OwnerEdit = new QLineEdit(Owner.get());
    layout->addWidget(OwnerEdit);
    Owner->setGeometry(100, 100, 400, 300);
    Owner->show();
    Dialog = new TFindDialog(Owner.get(), foDown);
    Dialog->OnFind = [this](const QString& text, TFindOptions options) { Requests.push_back({text, options}); };
    QObject::connect(Dialog, &TFindDialog::Closed, [this] { ++ClosedCount; });
  }
  // Deletes the dialog along with its owner, while the members its callbacks write to still exist.
  // OwnerEdit and Dialog must not be used afterwards.
  void TearDown() override { Owner.reset(); }

  // A click on a check or radio button's box.
  static void ClickBox(QAbstractButton* button) {
    // Aims near the left edge, where the indicator is drawn. A button stretched by its layout can
    // be wider than its clickable part, and a click in the middle might miss.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
  }

  std::unique_ptr<QWidget> Owner;
  QLineEdit* OwnerEdit = nullptr;
  TFindDialog* Dialog = nullptr;  // owned by Owner
  std::vector<TFindRequest> Requests;
  int ClosedCount = 0;
};

TEST_F(FindDialogTest, EnterFindsNextWithTheOptionsTheUserSet) {
  struct TCase {
    const char* Name;
    bool MatchCase, WholeWord, Up;
    // Up has no flag of its own: it is the absence of foDown. foFindNext is added by the find
    // itself, so it is expected in every case.
    TFindOptions Expected;
  } const cases[] = {
      {"as created", false, false, false, foDown | foFindNext},
      {"match case", true, false, false, foDown | foFindNext | foMatchCase},
      {"whole word", false, true, false, foDown | foFindNext | foWholeWord},
      {"up", false, false, true, foFindNext},
      {"all three", true, true, true, foFindNext | foMatchCase | foWholeWord},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Requests.clear();
    // A click toggles a box, so each case needs a new dialog with both boxes off. The fixture's
    // own dialog stays hidden meanwhile.
    auto* dialog = new TFindDialog(Owner.get(), foDown);
    dialog->OnFind = [this](const QString& text, TFindOptions options) { Requests.push_back({text, options}); };
    ASSERT_TRUE(dialog->Execute());
    QTest::keyClicks(dialog->editFind, "laser");
    if (c.MatchCase) ClickBox(dialog->chkMatchCase);
    if (c.WholeWord) ClickBox(dialog->chkWholeWord);
    if (c.Up) ClickBox(dialog->rbUp);
    QTest::keyClick(dialog->editFind, Qt::Key_Return);
    // Stops here on failure, because the next lines read Requests[0]. The dialog is then left for
    // Owner to delete.
    ASSERT_EQ(Requests.size(), 1u);
    EXPECT_EQ(Requests[0].Text, "laser");
    EXPECT_EQ(Requests[0].Options, c.Expected);
    EXPECT_TRUE(dialog->IsVisible()) << "a find leaves the dialog open";
    // Deleting a child also takes it off its parent's list, so Owner won't delete it a second
    // time.
    delete dialog;
  }
}

TEST_F(FindDialogTest, FindNextClickAndSignalCarryTheSameRequest) {
  std::vector<TFindRequest> signalled;
  // The signal and the OnFind callback are separate routes out of the dialog, and one find must
  // use both.
  QObject::connect(Dialog, &TFindDialog::Find,
                   [&](const QString& text, TFindOptions options) { signalled.push_back({text, options}); });
  Dialog->Execute();
  // The empty text has to be refused twice over, since Enter in the edit doesn't depend on a click
  // on the disabled button.
  EXPECT_FALSE(Dialog->btnFindNext->isEnabled()) << "nothing to find yet";
  QTest::keyClick(Dialog->editFind, Qt::Key_Return);
  EXPECT_TRUE(Requests.empty()) << "Enter in an empty box finds nothing";

  QTest::keyClicks(Dialog->editFind, "Optics");
  QTest::mouseClick(Dialog->btnFindNext, Qt::LeftButton);
  QTest::mouseClick(Dialog->btnFindNext, Qt::LeftButton);
  ASSERT_EQ(Requests.size(), 2u) << "each click finds again";
  ASSERT_EQ(signalled.size(), 2u);
  EXPECT_EQ(signalled[1].Text, "Optics");
  EXPECT_EQ(signalled[1].Options, Requests[1].Options);
  // After a find, Options() keeps foFindNext; before the first one it holds just the starting
  // options.
  EXPECT_EQ(Dialog->Options() & foFindNext, foFindNext);
}

TEST_F(FindDialogTest, EscapeCancelAndCloseHideItAndTheTextStays) {
  struct TCase {
    const char* Name;
    std::function<void(TFindDialog&)> Closing;
  } const cases[] = {
      {"Escape", [](TFindDialog& d) { QTest::keyClick(d.editFind, Qt::Key_Escape); }},
      {"Cancel", [](TFindDialog& d) { QTest::mouseClick(d.btnCancel, Qt::LeftButton); }},
      {"Close", [](TFindDialog& d) { d.Close(); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ClosedCount = 0;
    Dialog->Execute();
    // The text of the case before is still there, so clear it rather than rely on the typing
    // replacing a selection.
    Dialog->editFind->clear();
    QTest::keyClicks(Dialog->editFind, "patents");
    c.Closing(*Dialog);
    EXPECT_FALSE(Dialog->IsVisible());
    EXPECT_EQ(ClosedCount, 1);
    EXPECT_TRUE(Requests.empty()) << "closing finds nothing";
    // Shown again without typing, so the text found here can only be what was kept while the
    // dialog was hidden.
    Dialog->Execute();
    EXPECT_EQ(Dialog->FindText(), "patents");
    EXPECT_EQ(Dialog->editFind->selectedText(), "patents") << "ready to be typed over";
  }
  // The loop's last Execute() left the dialog showing, so the first Close() counts and the second
  // finds it already hidden.
  ClosedCount = 0;
  Dialog->Close();
  Dialog->Close();
  EXPECT_EQ(ClosedCount, 1) << "a hidden dialog closes no more";
}

TEST_F(FindDialogTest, TheOwnerKeepsTakingInputWhileItShows) {
  Dialog->Execute();
  QTest::keyClicks(Dialog->editFind, "laser");
  EXPECT_FALSE(Dialog->isModal());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_TRUE(Owner->isEnabled());
  QTest::keyClicks(OwnerEdit, "typed in the owner");
  EXPECT_EQ(OwnerEdit->text(), "typed in the owner");
  EXPECT_TRUE(Dialog->IsVisible());
  // The dialog must still find after the owner took input. One request in all also shows that
  // typing in the owner made none.
  QTest::keyClick(Dialog->editFind, Qt::Key_Return);
  EXPECT_EQ(Requests.size(), 1u);
}

TEST_F(FindDialogTest, ItFirstAppearsNearItsOwnerAndThenStaysWhereItWasLeft) {
  Dialog->Execute();
  // Frame rectangles are compared, title bars included. The dialog's corner must lie inside the
  // owner's frame, right of its left edge and below its top edge, so that it doesn't sit exactly
  // on the owner's corner.
  const QRect owner = Owner->frameGeometry();
  const QPoint at = Dialog->frameGeometry().topLeft();
  EXPECT_TRUE(owner.contains(at)) << "at " << at.x() << "," << at.y();
  EXPECT_GT(at.x(), owner.left());
  EXPECT_GT(at.y(), owner.top());

  Dialog->move(300, 250);
  Dialog->Close();
  Dialog->Execute();
  // For a window, move() and pos() both refer to the corner of the frame, so the two points can be
  // compared directly.
  EXPECT_EQ(Dialog->pos(), QPoint(300, 250));
}

TEST_F(FindDialogTest, StartingOptionsShowInTheControls) {
  // Lives on the stack although it has a parent: it is destroyed at the end of the test, before
  // TearDown deletes Owner. Without foDown it starts upward.
  TFindDialog upward(Owner.get(), foMatchCase | foWholeWord);
  EXPECT_TRUE(upward.rbUp->isChecked());
  EXPECT_TRUE(upward.chkMatchCase->isChecked());
  EXPECT_TRUE(upward.chkWholeWord->isChecked());
  EXPECT_EQ(upward.Options(), foMatchCase | foWholeWord) << "no find made yet";
  // Replaces the whole set and adds nothing to it: foDown alone also turns match case off.
  upward.SetOptions(foDown);
  EXPECT_TRUE(upward.rbDown->isChecked());
  EXPECT_FALSE(upward.chkMatchCase->isChecked());
}

}  // namespace
