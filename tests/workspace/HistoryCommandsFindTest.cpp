// The history window's find over filled views: the dialog from Ctrl+F,
// the match, the question at the end of each kind of view and "not found".
#include <QLineEdit>
#include <QPushButton>

#include "HistoryCommandsFixture.h"
#include "ui/forms/FindDialog.h"

namespace historycommands {
namespace {

using bookmarklive::AnswerBox;
using bookmarklive::TErrorCatcher;

class HistoryCommandsFind : public THistoryCommandsLive {
 protected:
  // "Find..." of the view's menu, the text typed, Find Next clicked.
  void Find(const char* text) {
    THistoryCommands& c = Commands();
    const bool contents = Form->TabIndex() == THistoryForm::tabContents;
    QAbstractScrollArea* view = contents ? static_cast<QAbstractScrollArea*>(Form->tvBookmarks)
                                : Form->TabIndex() == THistoryForm::tabNavHistory
                                    ? static_cast<QAbstractScrollArea*>(Form->vlbNavHistory)
                                    : Form->tvNavTrail;
    QMenu* menu = contents ? c.menuBookmarks : c.menuUrls;
    RightClick(view, menu);
    ClickItem(menu, contents ? c.miBookmarkSearch : c.miUrlsSearch);
    ASSERT_TRUE(Pump([&] { return Form->FindDialog() && Form->FindDialog()->isVisible(); }));
    TFindDialog* dialog = Form->FindDialog();
    dialog->editFind->clear();
    QTest::keyClicks(dialog->editFind, text);
    QTest::mouseClick(dialog->btnFindNext, Qt::LeftButton);
  }
};

TEST_F(HistoryCommandsFind, FindsAndSaysWhenNothingMatches) {
  OpenWindow("admin", "secret", Data().Survey);
  struct TCase {
    int Tab;
    const char* Question;  // nullptr: none asked
    bool NotFound;
  };
  const TCase cases[] = {
      {THistoryForm::tabContents, "Finished searching project contents - reset?", false},
      {THistoryForm::tabNavHistory, "Finished searching navigation history - reset?", true},
      {THistoryForm::tabNavTrail, "Finished searching navigation trail - reset?", false},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Tab);
    ClickTab(k.Tab);
    std::vector<std::string> boxes;
    AnswerBox(boxes, QMessageBox::No);
    TErrorCatcher errors;
    Find("zzzqx");
    EXPECT_EQ(boxes, std::vector<std::string>{k.Question});
    ClearModalAnswers();
    std::vector<std::string> infos;
    for (const TDoErrorRec& e : errors.Reported) infos.push_back(e.Text);
    EXPECT_EQ(infos,
              k.NotFound ? std::vector<std::string>{"Search string 'zzzqx' not found"} : std::vector<std::string>{});
    Form->FindDialog()->Close();
  }
}

// Ctrl+F anywhere in the window opens the dialog.
TEST_F(HistoryCommandsFind, CtrlFOpensTheDialog) {
  OpenWindow("admin", "secret", Data().Survey);
  Form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
  QTest::keyClick(Form->tvBookmarks, Qt::Key_F, Qt::ControlModifier);
  EXPECT_TRUE(Pump([&] { return Form->FindDialog() && Form->FindDialog()->isVisible(); }, 5000));
}

// A tour search that ends asks about the tours and says nothing more.
TEST_F(HistoryCommandsFind, ToursSearchEndsWithoutNotFound) {
  OpenWindow("admin", "secret", Data().Survey);
  ClickTab(THistoryForm::tabTours);
  Form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
  QTest::keyClick(Form->tvTours, Qt::Key_F, Qt::ControlModifier);
  ASSERT_TRUE(Pump([&] { return Form->FindDialog() && Form->FindDialog()->isVisible(); }, 5000));
  std::vector<std::string> boxes;
  AnswerBox(boxes, QMessageBox::No);
  TErrorCatcher errors;
  QTest::keyClicks(Form->FindDialog()->editFind, "zzzqx");
  QTest::mouseClick(Form->FindDialog()->btnFindNext, Qt::LeftButton);
  ClearModalAnswers();
  EXPECT_EQ(boxes, std::vector<std::string>{"Finished searching tours - reset?"});
  EXPECT_TRUE(errors.Reported.empty());
}

TEST_F(HistoryCommandsFind, FindSelectsTheMatchingItem) {
  OpenWindow("admin", "secret", Data().Survey);
  struct TCase {
    int Tab;
    const char* Text;
    const char* Url;
  };
  const TCase cases[] = {
      {THistoryForm::tabContents, "laser", "http://127.0.0.1/lasers"},
      // A snippet by its title (the find goes on from the selected item).
      {THistoryForm::tabContents, "quote", "http://localhost/optics"},
      {THistoryForm::tabNavHistory, "pulsed", "http://127.0.0.1/lasers/pulsed"},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Text);
    ClickTab(k.Tab);
    TErrorCatcher errors;
    // Past the end the find may start over from the top.
    std::vector<std::string> boxes;
    AnswerBox(boxes, QMessageBox::Yes);
    Find(k.Text);
    ClearModalAnswers();
    EXPECT_LE(boxes.size(), 1u);
    EXPECT_TRUE(errors.Reported.empty());
    ASSERT_NE(Form->CurrentView(), nullptr);
    EXPECT_EQ(Form->CurrentView()->GetSelectedUrl(), k.Url);
    Form->FindDialog()->Close();
  }
}

}  // namespace
}  // namespace historycommands
