// The options dialog's WebSearch page: the engine table edited through the
// page's own controls with clicks and keys, its questions answered through
// the scripted answerer, and its OK check.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include "analysis/OEditSearchProxy.h"
#include "collab/FConfig.h"
#include "core/OSettings.h"
#include "core/records/SearchSettings.h"

namespace {

class WebSearchEditor : public testing::Test {
 protected:
  void SetUp() override {
    Form.SetSettings(&Settings);
    Table.LoadDefaults();
    TSearchSettingsItem& peer = Table.AddTab();
    peer.Caption = "Peers";
    peer.List1Caption = "Local";
    peer.List2Caption = "Other";
    peer.AddEngine1("One", "http://127.0.0.1/1?q=<SEARCHTEXT>", "tip 1", false);
    peer.AddEngine1("Two", "http://127.0.0.1/2?q=<SEARCHTEXT>", "tip 2", true);
    peer.AddEngine1("Three", "http://127.0.0.1/3?q=<SEARCHTEXT>", "tip 3", false);
    Form.SetSearchSettings(Table);
    Form.pcConfig->setCurrentWidget(Form.tsWebSearch);
    Form.show();
    Form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Form));
  }
  void TearDown() override { EXPECT_EQ(ClearModalAnswers(), 0u) << "an answer was left unused"; }

  const TSearchSettings& Edited() const { return Form.SearchEditor()->Settings(); }
  void ShowTab(int index) {
    Form.cboWSTabs->setFocus();
    while (Form.cboWSTabs->currentIndex() < index) QTest::keyClick(Form.cboWSTabs, Qt::Key_Down);
    while (Form.cboWSTabs->currentIndex() > index) QTest::keyClick(Form.cboWSTabs, Qt::Key_Up);
  }
  // The cell editor open in the grid, or null.
  static QWidget* Editor(QTableWidget* grid) {
    for (QLineEdit* editor : grid->viewport()->findChildren<QLineEdit*>())
      if (editor->isVisible()) return editor;
    return nullptr;
  }
  void ClickCell(QTableWidget* grid, int row, int column) {
    // A box that was answered may have taken the activation with it.
    if (!Form.isActiveWindow()) {
      Form.activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(&Form));
    }
    grid->setFocus();
    const QRect cell = grid->visualRect(grid->model()->index(row, column));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
  }
  // F2 on the cell, the text typed over the editor's, Enter.
  void EditCell(QTableWidget* grid, int row, int column, const QString& text) {
    ClickCell(grid, row, column);
    QTest::keyClick(grid, Qt::Key_F2);
    QWidget* editor = Editor(grid);
    ASSERT_NE(editor, nullptr) << "F2 opened no editor";
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, text);
    CloseEditor(grid, Qt::Key_Return);
  }
  // Return or Escape in the open editor; the view closes it on its next turn.
  void CloseEditor(QTableWidget* grid, Qt::Key key) {
    ASSERT_NE(Editor(grid), nullptr);
    QTest::keyClick(Editor(grid), key);
    QCoreApplication::processEvents();
    ASSERT_EQ(Editor(grid), nullptr);
  }
  // The next box: its text noted, closed with `result`.
  void AnswerBox(int result) {
    AnswerNextModal([this, result](QDialog& dialog) {
      auto* box = qobject_cast<QMessageBox*>(&dialog);
      Boxes.push_back(box ? box->text().toStdString() : "(not a box)");
      return result;
    });
  }
  QStringList Column(QTableWidget* grid, int column) {
    QStringList cells;
    for (int row = 0; row < grid->rowCount(); ++row) cells << grid->item(row, column)->text();
    return cells;
  }
  void PressOk() {
    auto* buttons = Form.findChild<QDialogButtonBox*>();
    QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
  }

  TSettings Settings;
  TConfigForm Form;
  TSearchSettings Table;
  std::vector<std::string> Boxes;
};

// A dialog opened on its first page: a click on the WebSearch tab shows the
// table, and Tab walks the page's controls in the dialog's order.
TEST_F(WebSearchEditor, ItsTabShowsTheTableAndTabWalksItsControls) {
  TConfigForm form;
  form.SetSettings(&Settings);
  form.SetSearchSettings(Table);
  form.show();
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  QTabBar* tabs = form.pcConfig->tabBar();
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(form.pcConfig->indexOf(form.tsWebSearch)).center());
  ASSERT_EQ(form.pcConfig->currentWidget(), form.tsWebSearch);
  auto* selector = form.tsWebSearch->findChild<QComboBox*>("cboWSTabs");
  ASSERT_TRUE(selector && selector->isVisible());
  EXPECT_EQ(selector->count(), 4);
  EXPECT_TRUE(form.btnResetWebSearchSettings->isVisible());

  // The order Tab follows: the page's controls between the tabs and the buttons.
  std::string chain;
  for (QWidget* w = form.nextInFocusChain(); w != &form; w = w->nextInFocusChain())
    if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && !w->objectName().isEmpty())
      chain += w->objectName().toStdString() + " ";
  EXPECT_EQ(chain,
            "pcConfig qt_tabwidget_tabbar cboWSTabs btnWSNewTab btnWSDeleteTab edtWSCat1Name edtWSCat2Name sgEngines1 "
            "sgEngines2 btnWSNewEng1 btnWSDelEng1 btnWSDefEng1 btnWSNewEng2 btnWSDelEng2 btnWSDefEng2 "
            "chkPromptForNewWindow btnResetWebSearchSettings ");
}

TEST_F(WebSearchEditor, PageShowsTheTableAndResetsIt) {
  EXPECT_TRUE(Form.pcConfig->isTabVisible(Form.pcConfig->indexOf(Form.tsWebSearch)));
  EXPECT_TRUE(Form.btnResetWebSearchSettings->isVisible());
  EXPECT_EQ(Form.cboWSTabs->count(), 4);
  EXPECT_EQ(Form.edtWSCat1Name->text(), "Main");
  EXPECT_TRUE(Form.chkPromptForNewWindow->isChecked());
  ShowTab(3);
  EXPECT_EQ(Column(Form.sgEngines1, 1), (QStringList{"One", "Two", "Three"}));
  EXPECT_EQ(Column(Form.sgEngines1, 0), (QStringList{"", "*", ""}));
  EXPECT_EQ(Form.sgEngines2->rowCount(), 1) << "an empty list keeps one empty row";

  // Typing in the selector renames the tab; the caption edits rename the lists.
  QLineEdit* selector = Form.cboWSTabs->lineEdit();
  selector->setFocus();
  QTest::keyClick(selector, Qt::Key_End);
  QTest::keyClicks(selector, " 2 ");
  EXPECT_EQ(Edited().GetItem(3)->Caption, "Peers 2");
  EXPECT_EQ(Form.cboWSTabs->itemText(3), "Peers 2 ");
  EXPECT_EQ(Form.cboWSTabs->currentIndex(), 3);
  Form.edtWSCat2Name->setFocus();
  QTest::keyClicks(Form.edtWSCat2Name, " More");
  EXPECT_EQ(Edited().GetItem(3)->List2Caption, "Other More");
  QTest::mouseClick(Form.chkPromptForNewWindow, Qt::LeftButton);
  EXPECT_FALSE(Edited().PromptForTab);

  Form.pcConfig->setCurrentWidget(Form.tsUser);
  EXPECT_FALSE(Form.btnResetWebSearchSettings->isVisible());
  Form.pcConfig->setCurrentWidget(Form.tsWebSearch);
  AnswerBox(QMessageBox::No);
  QTest::mouseClick(Form.btnResetWebSearchSettings, Qt::LeftButton);
  EXPECT_EQ(Edited().Count(), 4);
  AnswerBox(QMessageBox::Yes);
  QTest::mouseClick(Form.btnResetWebSearchSettings, Qt::LeftButton);
  EXPECT_EQ(Boxes, std::vector<std::string>(2, "Reset personal search settings to installation defaults?"));
  EXPECT_EQ(Edited().Count(), 3);
  EXPECT_TRUE(Edited().PromptForTab);
  EXPECT_EQ(Form.cboWSTabs->currentText(), "Search Engines");
}

TEST_F(WebSearchEditor, TabsAreAddedAndDeletedButOneStays) {
  QTest::mouseClick(Form.btnWSNewTab, Qt::LeftButton);
  ASSERT_EQ(Edited().Count(), 5);
  EXPECT_EQ(Form.cboWSTabs->currentText(), "Tab6");
  EXPECT_EQ(Form.edtWSCat1Name->text(), "Engine list 1");
  EXPECT_EQ(Form.edtWSCat2Name->text(), "Engine list 2");

  AnswerBox(QMessageBox::No);
  QTest::mouseClick(Form.btnWSDeleteTab, Qt::LeftButton);
  EXPECT_EQ(Edited().Count(), 5);
  AnswerBox(QMessageBox::Yes);
  QTest::mouseClick(Form.btnWSDeleteTab, Qt::LeftButton);
  EXPECT_EQ(Edited().Count(), 4);
  EXPECT_EQ(Form.cboWSTabs->currentText(), "Peers") << "the new last tab";
  EXPECT_EQ(Form.edtWSCat1Name->text(), "Local");
  EXPECT_EQ(Boxes, std::vector<std::string>(2, "Delete tab \"Tab6\"?"));

  TSearchSettings one;
  one.AddTab().Caption = "Only";
  Form.SetSearchSettings(one);
  Boxes.clear();
  AnswerBox(QMessageBox::Ok);
  QTest::mouseClick(Form.btnWSDeleteTab, Qt::LeftButton);
  EXPECT_EQ(Boxes, std::vector<std::string>{"You must have at least one tab"});
  EXPECT_EQ(Edited().Count(), 1);
}

TEST_F(WebSearchEditor, DeletingEnginesAsksByWhatTheRowHoldsAndKeepsTheDefault) {
  ShowTab(3);
  QTableWidget* grid = Form.sgEngines1;
  // An engine before the default: the default follows its engine.
  ClickCell(grid, 0, 1);
  AnswerBox(QMessageBox::Yes);
  QTest::keyClick(grid, Qt::Key_Delete);
  EXPECT_EQ(Column(grid, 1), (QStringList{"Two", "Three"}));
  EXPECT_EQ(Column(grid, 0), (QStringList{"*", ""}));
  // The default itself: the mark goes.
  ClickCell(grid, 0, 2);
  AnswerBox(QMessageBox::Yes);
  QTest::mouseClick(Form.btnWSDelEng1, Qt::LeftButton);
  EXPECT_EQ(Column(grid, 1), (QStringList{"Three"}));
  EXPECT_EQ(Column(grid, 0), (QStringList{""}));
  EXPECT_EQ(Edited().GetItem(3)->List1Default, -1);
  EXPECT_EQ(Boxes, (std::vector<std::string>{"Delete \"One\" search engine?", "Delete \"Two\" search engine?"}));

  // An unnamed engine with a tip is asked about; a fully empty one is not; No keeps it.
  Boxes.clear();
  QTest::mouseClick(Form.btnWSNewEng1, Qt::LeftButton);
  CloseEditor(grid, Qt::Key_Escape);  // a new engine opens its editor
  EditCell(grid, 1, 3, "only a tip");
  AnswerBox(QMessageBox::No);
  QTest::keyClick(grid, Qt::Key_Delete);
  EXPECT_EQ(grid->rowCount(), 2);
  QTest::mouseClick(Form.btnWSNewEng1, Qt::LeftButton);
  CloseEditor(grid, Qt::Key_Escape);
  ClickCell(grid, 2, 1);
  QTest::keyClick(grid, Qt::Key_Delete);
  EXPECT_EQ(grid->rowCount(), 2);
  EXPECT_EQ(Boxes, std::vector<std::string>{"Delete this search engine?"});

  // The "*" button makes the current row the default.
  ClickCell(grid, 1, 3);
  QTest::mouseClick(Form.btnWSDefEng1, Qt::LeftButton);
  EXPECT_EQ(Column(grid, 0), (QStringList{"", "*"}));
}

TEST_F(WebSearchEditor, KeysEditCopyAndPasteCells) {
  ShowTab(3);
  QTableWidget* grid = Form.sgEngines1;
  EditCell(grid, 1, 1, "Second");
  EXPECT_EQ(Edited().GetItem(3)->List1Names[1], "Second");
  EXPECT_EQ(Editor(grid), nullptr) << "editing ends with the cell";

  // The Delete key inside an open editor edits text, it deletes no engine.
  ClickCell(grid, 0, 3);
  QTest::keyClick(grid, Qt::Key_F2);
  ASSERT_NE(Editor(grid), nullptr);
  QTest::keyClick(Editor(grid), Qt::Key_Delete);
  CloseEditor(grid, Qt::Key_Escape);
  EXPECT_EQ(grid->rowCount(), 3);

  // A block copied: TAB between cells, CR LF after each row.
  ClickCell(grid, 0, 1);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                    grid->visualRect(grid->model()->index(1, 2)).center());
  QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(),
            "One\thttp://127.0.0.1/1?q=<SEARCHTEXT>\r\nSecond\thttp://127.0.0.1/2?q=<SEARCHTEXT>\r\n");

  // Pasting from the last engine on: the line past the list makes a new
  // engine; "|" splits a line without TAB; from column 2 on, the last
  // column takes the rest of the line.
  struct TCase {
    int Row, Column;
    const char* Clip;
    int Key, Modifiers;
    QStringList Last;  // the last row's name, command and tip afterwards
  };
  const TCase cases[] = {
      {2, 1, "Three\thttp://127.0.0.1/3?q=<SEARCHTEXT>\ttip 3\r\nFour\thttp://127.0.0.1/4?q=<SEARCHTEXT>\tfour tip\r\n",
       Qt::Key_V, Qt::ControlModifier, {"Four", "http://127.0.0.1/4?q=<SEARCHTEXT>", "four tip"}},
      {3, 1, "a|b|c", Qt::Key_Insert, Qt::ShiftModifier, {"a", "b", "c"}},
      {3, 2, "x\ty\tz", Qt::Key_V, Qt::ControlModifier, {"a", "x", "y\tz"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Clip);
    ClickCell(grid, c.Row, c.Column);
    QApplication::clipboard()->setText(c.Clip);
    // A key event of its own: QTest cannot spell Insert.
    QKeyEvent press(QEvent::KeyPress, c.Key, Qt::KeyboardModifiers(c.Modifiers));
    QApplication::sendEvent(grid, &press);
    ASSERT_EQ(grid->rowCount(), 4);
    EXPECT_EQ((QStringList{grid->item(3, 1)->text(), grid->item(3, 2)->text(), grid->item(3, 3)->text()}), c.Last);
  }
  EXPECT_EQ(Edited().GetItem(3)->List1Names.size(), 4u);
  EXPECT_EQ(Edited().GetItem(3)->List1Tips[3], "y\tz");
}

TEST_F(WebSearchEditor, OkChecksTheTableAndNamesTheFirstProblem) {
  struct TCase {
    const char* Why;
    void (*Break)(TSearchSettings&);
    const char* Message;
    const char* Focused;
  };
  const TCase cases[] = {
      {"empty tab caption", [](TSearchSettings& t) { t.GetItem(1)->Caption = " "; },
       "Type a description for Tab 2 e.g. News/Weather", "cboWSTabs"},
      {"empty list 2 caption", [](TSearchSettings& t) { t.GetItem(3)->List2Caption.clear(); },
       "Tab \"Peers\" is missing search list 2 name", "edtWSCat2Name"},
      {"unnamed 21st engine",
       [](TSearchSettings& t) {
         for (int i = 0; i < 18; ++i) t.GetItem(3)->AddEngine1("e", "http://h/?q=<SEARCHTEXT>", "", false);
         t.GetItem(3)->List1Names[20].clear();
       },
       "Specify a name for the 21st \"Local\" search engine on the \"Peers\" tab", "sgEngines1"},
      {"unnamed 12th engine",
       [](TSearchSettings& t) {
         for (int i = 0; i < 12; ++i) t.GetItem(3)->AddEngine2("e", "http://h/?q=<SEARCHTEXT>", "", false);
         t.GetItem(3)->List2Names[11].clear();
       },
       "Specify a name for the 12th \"Other\" search engine on the \"Peers\" tab", "sgEngines2"},
      {"engine without URL", [](TSearchSettings& t) { t.GetItem(3)->List1Commands[2] = "  "; },
       "Specify a URL for the \"Three\" search engine on the \"Peers\" tab", "sgEngines1"},
      {"engine without placeholder", [](TSearchSettings& t) { t.GetItem(3)->List1Commands[1] = "http://h/?q="; },
       "Specify keywords placeholder <SEARCHTEXT> for search engine \"Two\" on the \"Peers\" tab", "sgEngines1"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Why);
    TSearchSettings broken(Table);
    c.Break(broken);
    Form.SetSearchSettings(broken);
    Form.pcConfig->setCurrentWidget(Form.tsUser);
    const std::string problem = Form.CheckWebSearch();
    EXPECT_EQ(problem, c.Message);
    EXPECT_EQ(Form.pcConfig->currentWidget(), Form.tsWebSearch);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString().substr(0, strlen(c.Focused)), c.Focused);
  }
  // The 21st unnamed engine's cell is the one focused: row 20, column 1.
  TSearchSettings many(Table);
  for (int i = 0; i < 18; ++i) many.GetItem(3)->AddEngine1("e", "http://h/?q=<SEARCHTEXT>", "", false);
  many.GetItem(3)->List1Names[20].clear();
  Form.SetSearchSettings(many);
  Form.CheckWebSearch();
  EXPECT_EQ(Form.sgEngines1->currentRow(), 20);
  EXPECT_EQ(Form.sgEngines1->currentColumn(), 1);

  // A lower-case placeholder passes; OK with a fault shows the box and stays.
  TSearchSettings lower(Table);
  lower.GetItem(3)->List1Commands[0] = "http://h/?a=<param1>&b=<param2>";
  lower.GetItem(3)->List1Commands[1] = "http://h/?q=<searchtext>";
  Form.SetSearchSettings(lower);
  EXPECT_EQ(Form.CheckWebSearch(), "");
  TSearchSettings broken(Table);
  broken.GetItem(0)->List1Names[0].clear();
  Form.SetSearchSettings(broken);
  // The account fields pass their own checks first.
  Form.pcConfig->setCurrentWidget(Form.tsUser);
  for (auto [field, text] : {std::pair{Form.edtName, "Ada Fairweather"}, std::pair{Form.edtUserName, "ada"},
                             std::pair{Form.edtDesc, "Research"}, std::pair{Form.edtEmail, "a@b"}}) {
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
  }
  // So do the Setup page's: without a logged-on user the dialog is an
  // administrator's, who must name a mail server.
  Form.pcConfig->setCurrentWidget(Form.tsSetup);
  Form.edtSMTPServer->setFocus();
  QTest::keyClicks(Form.edtSMTPServer, "127.0.0.1");
  AnswerBox(QMessageBox::Ok);
  PressOk();
  EXPECT_TRUE(Form.isVisible());
  EXPECT_EQ(Boxes, std::vector<std::string>{
                       "Specify a name for the 1st \"Main\" search engine on the \"Search Engines\" tab"});
  EXPECT_EQ(Form.pcConfig->currentWidget(), Form.tsWebSearch);
}

TEST(WebSearchOrdinals, EndingsFollowTheLastDigitExceptElevenToThirteen) {
  const std::pair<int, const char*> cases[] = {{1, "1st"},    {2, "2nd"},     {3, "3rd"},     {4, "4th"},
                                               {11, "11th"},  {12, "12th"},   {13, "13th"},   {21, "21st"},
                                               {22, "22nd"},  {111, "111st"}, {112, "112nd"}, {100, "100th"}};
  for (const auto& [n, text] : cases) EXPECT_EQ(Ordinal(n), text);
}

}  // namespace
