/*
 * Drives the column settings window on column lists held in memory and compares the list, the rows
 * and buttons of the form, and the change events the list sends. The form works straight on the
 * list it is given: an edit reaches the view at once through OnChange, so Cancel has to restore
 * the columns while OK just keeps them. Later tests go through ChooseColumns, which finds the list
 * through a live reference that may come to name another list while the dialog is open. The last
 * one fills a list from report fields.
 */
#include "ui/forms/FColumnEditor.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <string>
#include <tuple>
#include <vector>

namespace {

using TChangeSeen = std::tuple<int, int, int>;  // reason, value, index

// Four columns A..D, B hidden, and every change the view would hear.
class ColumnSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* caption : {"A", "B", "C", "D"}) list_.Add(caption, 50, std::string(caption) != "B", caption[0] - 'A' + 10);
    // Hooked up after the columns are added, so that filling the list cannot appear in Changes.
    list_.OnChange = [this](const TColumnChange& change) {
      Changes.push_back({change.Reason, change.Value, change.Index});
    };
  }
  void TearDown() override { EXPECT_EQ(ClearModalAnswers(), 0u) << "an answer was left unused"; }

  // Answers the next message box, keeping its text.
  void ExpectMessage() {
    // To be called before the action that shows the box, since the answer has to be waiting when
    // it opens. The cast is unchecked, so the next dialog must be a message box.
    AnswerNextModal([this](QDialog& form) {
      Messages.push_back(static_cast<QMessageBox&>(form).text().toStdString());
      return static_cast<int>(QMessageBox::Ok);
    });
  }
  std::vector<std::string> Captions() const {
    std::vector<std::string> captions;
    for (int i = 0; i < list_.Count(); ++i) captions.push_back(list_.Items(i)->Caption);
    return captions;
  }
  // The row texts as the form shows them; comparing them with Captions() shows that form and list
  // moved together.
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    for (int i = 0; i < form_.cbColumns->count(); ++i) rows.push_back(form_.cbColumns->item(i)->text().toStdString());
    return rows;
  }
  std::string Buttons() const {  // enabled: U(p) D(own) S(how) H(ide)
    std::string state;
    if (form_.btnMoveUp->isEnabled()) state += 'U';
    if (form_.btnMoveDown->isEnabled()) state += 'D';
    if (form_.btnShow->isEnabled()) state += 'S';
    if (form_.btnHide->isEnabled()) state += 'H';
    return state;
  }

  TColumnListProps list_;
  TColumnEditorForm form_;
  std::vector<TChangeSeen> Changes;
  std::vector<std::string> Messages;
};

TEST_F(ColumnSettings, TextsAndHelp) {
  EXPECT_EQ(form_.windowTitle(), "Column Settings");
  EXPECT_EQ(form_.toolTip(), "Review or edit column settings");
  EXPECT_EQ(form_.HelpContext(), 30900);
  EXPECT_EQ(form_.btnMoveUp->text(), "Move &Up");
  EXPECT_EQ(form_.btnMoveDown->toolTip(), "Move the selected table column right");
  EXPECT_EQ(form_.btnShow->text(), "&Show");
  EXPECT_EQ(form_.btnHide->toolTip(), "Disable display of the selected column");
  EXPECT_EQ(form_.editColumnWidth->inputMask(), QString("999"));
  EXPECT_EQ(form_.editColumnWidth->maxLength(), 3);
}

TEST_F(ColumnSettings, FillsTheChecksAndSelectsTheFirst) {
  form_.SetColumnListProps(&list_);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"A", "B", "C", "D"}));
  EXPECT_EQ(form_.cbColumns->item(1)->checkState(), Qt::Unchecked);
  EXPECT_EQ(form_.cbColumns->item(2)->checkState(), Qt::Checked);
  EXPECT_EQ(form_.cbColumns->currentRow(), 0);
  EXPECT_EQ(form_.editColumnWidth->text(), "50");
  EXPECT_TRUE(Changes.empty()) << "starting is no change";
}

TEST_F(ColumnSettings, ButtonStatesFollowThePosition) {
  form_.SetColumnListProps(&list_);
  // Up is off in the first row and Down in the last, while the column's state decides between Show
  // and Hide. Row 1 is the hidden column B, hence "UDS" where row 2 gives "UDH".
  const struct {
    int row;
    const char* buttons;
  } cases[] = {{0, "DH"}, {1, "UDS"}, {2, "UDH"}, {3, "UH"}};
  for (const auto& c : cases) {
    form_.cbColumns->setCurrentRow(c.row);
    EXPECT_EQ(Buttons(), c.buttons) << "row " << c.row;
  }
  TColumnListProps single;
  single.Add("Only", 40, true, 0);
  form_.SetColumnListProps(&single);
  EXPECT_EQ(Buttons(), "H") << "one column does not move";
  TColumnListProps none;
  form_.SetColumnListProps(&none);
  // With no columns nothing can be selected, so all four buttons are off.
  EXPECT_EQ(Buttons(), "");
  EXPECT_EQ(form_.cbColumns->currentRow(), -1);
}

TEST_F(ColumnSettings, WithoutSelectionEveryButtonAsksForOne) {
  form_.SetColumnListProps(&list_);
  form_.cbColumns->setCurrentRow(-1);
  for (int i = 0; i < 4; ++i) ExpectMessage();
  form_.btnMoveUpClick();
  form_.btnMoveDownClick();
  form_.btnShowClick();
  form_.btnHideClick();
  EXPECT_EQ(Messages, std::vector<std::string>(4, "Select a column"));
  EXPECT_TRUE(Changes.empty());
}

TEST_F(ColumnSettings, MovesExchangeRowsAndStopAtTheEnds) {
  form_.SetColumnListProps(&list_);
  // No message is expected here: a move past the end is ignored silently, unlike a click with no
  // selection.
  form_.btnMoveUpClick();  // the first does not move up
  form_.cbColumns->setCurrentRow(3);
  form_.btnMoveDownClick();  // nor the last down
  EXPECT_TRUE(Changes.empty());
  form_.cbColumns->setCurrentRow(0);
  form_.btnMoveDownClick();
  EXPECT_EQ(Captions(), (std::vector<std::string>{"B", "A", "C", "D"}));
  EXPECT_EQ(Rows(), Captions());
  // The selection follows the moved column, which is why the buttons are those of a visible middle
  // row.
  EXPECT_EQ(form_.cbColumns->currentRow(), 1);
  EXPECT_EQ(Buttons(), "UDH");
  form_.cbColumns->setCurrentRow(3);
  form_.btnMoveUpClick();
  EXPECT_EQ(Captions(), (std::vector<std::string>{"B", "A", "D", "C"}));
  EXPECT_EQ(Rows(), Captions());
  // The value is the new position and the index the old one: A went from 0 to 1, then D from 3 to
  // 2.
  EXPECT_EQ(Changes, (std::vector<TChangeSeen>{{ccrMoved, 1, 0}, {ccrMoved, 2, 3}}));
}

TEST_F(ColumnSettings, ChecksAndButtonsShowAndHide) {
  form_.SetColumnListProps(&list_);
  form_.cbColumns->item(1)->setCheckState(Qt::Checked);  // the user ticks B
  EXPECT_TRUE(list_.Items(1)->Visible);
  form_.cbColumns->setCurrentRow(2);
  form_.btnHideClick();
  EXPECT_FALSE(list_.Items(2)->Visible);
  EXPECT_EQ(form_.cbColumns->item(2)->checkState(), Qt::Unchecked);
  EXPECT_EQ(Buttons(), "UDS");
  form_.btnShowClick();
  EXPECT_TRUE(list_.Items(2)->Visible);
  // The value is 1 for shown and 0 for hidden. The buttons also change the check box of the row,
  // and that must not be reported as a second change.
  EXPECT_EQ(Changes, (std::vector<TChangeSeen>{{ccrVisible, 1, 1}, {ccrVisible, 0, 2}, {ccrVisible, 1, 2}}))
      << "one change per action";
}

TEST_F(ColumnSettings, WidthEditTakesOnlyPositiveNumbers) {
  form_.SetColumnListProps(&list_);
  form_.cbColumns->setCurrentRow(2);
  // The refused entries come first, while the column still has its original width of 50. "000"
  // shows that the number is judged, not the text.
  const struct {
    const char* typed;
    const char* message;  // none: accepted
    int width;
  } cases[] = {{"", "Invalid column width specified", 50},
               {"0", "Column width must be greater than 0", 50},
               {"000", "Column width must be greater than 0", 50},
               {"120", nullptr, 120},
               {"7", nullptr, 7}};
  for (const auto& c : cases) {
    Messages.clear();
    Changes.clear();
    // The focus starts elsewhere, so that finding it in the edit later proves that the refusal
    // moved it there.
    form_.cbColumns->setFocus();
    form_.editColumnWidth->setText(c.typed);
    if (c.message) ExpectMessage();
    form_.ValidateColumnWidth();
    EXPECT_EQ(list_.Items(2)->Width, c.width) << c.typed;
    if (c.message) {
      EXPECT_EQ(Messages, std::vector<std::string>{c.message}) << c.typed;
      EXPECT_EQ(form_.focusWidget(), form_.editColumnWidth) << "the focus goes back for " << c.typed;
      EXPECT_TRUE(Changes.empty());
    } else {
      EXPECT_EQ(Changes, (std::vector<TChangeSeen>{{ccrWidth, c.width, 2}}));
    }
  }
  form_.editColumnWidth->setText("12345");
  EXPECT_EQ(form_.editColumnWidth->text(), "123") << "three digits at most";
}

TEST_F(ColumnSettings, CancelPutsTheListBackThenSaysSo) {
  form_.SetColumnListProps(&list_);
  AnswerNextModal([this](QDialog&) {
    form_.cbColumns->setCurrentRow(0);
    form_.btnHideClick();
    form_.cbColumns->setCurrentRow(2);
    form_.btnHideClick();
    form_.btnCancel->click();
    return static_cast<int>(QDialog::Accepted);  // ignored: the form is closed already
  });
  EXPECT_EQ(RunModal(&form_), QDialog::Rejected);
  EXPECT_TRUE(list_.Items(0)->Visible);
  EXPECT_TRUE(list_.Items(2)->Visible);
  // Two hides, then the restored list as ccrAssigned and last ccrCancelled. A listener thus hears
  // of the cancel with the old columns already in place.
  ASSERT_EQ(Changes.size(), 4u);
  EXPECT_EQ(std::get<0>(Changes[2]), ccrAssigned);
  EXPECT_EQ(Changes[3], (TChangeSeen{ccrCancelled, 0, 0}));
}

TEST_F(ColumnSettings, CancelWithoutEditsOnlySaysCancelledAndEscapeIsCancel) {
  form_.SetColumnListProps(&list_);
  AnswerNextModal([this](QDialog&) {
    form_.btnCancel->click();
    return 0;
  });
  RunModal(&form_);
  // With nothing to restore there is no ccrAssigned.
  EXPECT_EQ(Changes, (std::vector<TChangeSeen>{{ccrCancelled, 0, 0}}));

  Changes.clear();
  // The first run has closed the form; handing it the list again starts a fresh edit.
  form_.SetColumnListProps(&list_);
  AnswerNextModal([this](QDialog&) {
    form_.btnHideClick();
    form_.reject();  // Escape or the window's close box
    return 0;
  });
  RunModal(&form_);
  EXPECT_TRUE(list_.Items(0)->Visible);
}

TEST_F(ColumnSettings, OkKeepsTheEdits) {
  form_.SetColumnListProps(&list_);
  AnswerNextModal([this](QDialog&) {
    form_.btnHideClick();
    form_.btnMoveDownClick();
    form_.btnOK->click();
    return 0;
  });
  EXPECT_EQ(RunModal(&form_), QDialog::Accepted);
  EXPECT_EQ(Captions(), (std::vector<std::string>{"B", "A", "C", "D"}));
  // The hidden state travels with the column: A was hidden in row 0 and is now in row 1.
  EXPECT_FALSE(list_.Items(1)->Visible);
  // One hide and one move; OK adds no event of its own.
  EXPECT_EQ(Changes.size(), 2u);
}

// The list a view draws its columns from, as the window finds it through a
// live reference while the dialog is open.
class ChooseColumnsLive : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* caption : {"A", "B", "C"}) View.Add(caption, 50, true, caption[0] - 'A' + 10);
    // Notes the visible columns at the moment of each change, as a view drawing itself then would.
    View.OnChange = [this](const TColumnChange&) { Drawn.push_back(Shown(View)); };
  }
  void TearDown() override { EXPECT_EQ(ClearModalAnswers(), 0u) << "an answer was left unused"; }

  static std::string Shown(const TColumnListProps& list) {
    std::string shown;
    for (int i = 0; i < list.Count(); ++i)
      if (list.Items(i)->Visible) shown += list.Items(i)->Caption;
    return shown;
  }
  // Hides column A by its check box and column C by the Hide button.
  static void HideAAndC(TColumnEditorForm& form) {
    // The space key goes to the focused list and toggles the check box of its current row, so
    // focus and row are set first. Key and mouse events take the same path as a user's input.
    form.cbColumns->setFocus();
    form.cbColumns->setCurrentRow(0);
    QTest::keyClick(form.cbColumns, Qt::Key_Space);
    form.cbColumns->setCurrentRow(2);
    QTest::mouseClick(form.btnHide, Qt::LeftButton);
  }

  TColumnListProps View;
  TColumnListProps* Found = &View;  // what the window finds now
  std::vector<std::string> Drawn;   // the view's columns at each change it heard
};

// The view shows each edit while the dialog is open; Cancel puts it back and
// OK keeps it.
TEST_F(ChooseColumnsLive, TheViewFollowsEveryEditAndCancelPutsItBack) {
  const struct {
    bool ok;
    const char* after;
  } cases[] = {{false, "ABC"}, {true, "B"}};
  for (const auto& c : cases) {
    // Both columns are shown again for the next round. Drawn is emptied after that, so nothing
    // from the reset can count as an edit.
    View.Items(0)->Visible = View.Items(2)->Visible = true;
    Drawn.clear();
    std::string duringDialog;
    AnswerNextModal([&](QDialog& dialog) {
      auto& form = static_cast<TColumnEditorForm&>(dialog);
      HideAAndC(form);
      duringDialog = Shown(View);
      QTest::mouseClick(c.ok ? form.btnOK : form.btnCancel, Qt::LeftButton);
      return 0;
    });
    TColumnListProps edited;
    const bool took = ChooseColumns(nullptr, TLiveRef<TColumnListProps>([this] { return Found; }), edited);
    EXPECT_EQ(took, c.ok);
    EXPECT_EQ(duringDialog, "B") << c.ok;
    ASSERT_GE(Drawn.size(), 2u) << c.ok;
    // A goes first and leaves "BC", then C goes and leaves "B".
    EXPECT_EQ(Drawn[0], "BC") << "the view drew the first edit at once";
    EXPECT_EQ(Drawn[1], "B");
    EXPECT_EQ(Shown(View), c.after) << c.ok;
    EXPECT_EQ(Drawn.back(), c.after) << c.ok;
  }
}

// A view made anew while the dialog is open keeps its own columns until OK.
TEST_F(ChooseColumnsLive, AListMadeAnewDuringTheDialogIsNotFollowed) {
  TColumnListProps remade;
  for (const char* caption : {"X", "Y"}) remade.Add(caption, 40, true, caption[0] - 'X' + 20);
  AnswerNextModal([&](QDialog& dialog) {
    auto& form = static_cast<TColumnEditorForm&>(dialog);
    // The reference changes lists before the first edit, so the edits may reach neither the old
    // list nor the new one.
    Found = &remade;
    HideAAndC(form);
    QTest::mouseClick(form.btnCancel, Qt::LeftButton);
    return 0;
  });
  TColumnListProps edited;
  EXPECT_FALSE(ChooseColumns(nullptr, TLiveRef<TColumnListProps>([this] { return Found; }), edited));
  EXPECT_EQ(Shown(remade), "XY");
  EXPECT_EQ(Shown(View), "ABC");
  EXPECT_TRUE(Drawn.empty());
}

class TFields : public IReportFieldView {
 public:
  int FieldCount() const override { return 4; }
  // The position in the view is not the field's index: position 1 holds field 7 and position 2
  // field 103.
  TReportField Field(int position) const override {
    const TReportField fields[] = {{0, "Title", 200}, {7, "URL", 300}, {103, "Date", 80}, {50, "Size", 60}};
    return fields[position];
  }
  // Goes by field index, not position. Only URL and Date have a width here; -1 stands for a field
  // the view does not show.
  int ShownWidth(int32_t fieldIndex) const override { return fieldIndex == 7 ? 250 : fieldIndex == 103 ? 90 : -1; }
};

TEST(InitColumnListProps, TakesTheFieldsInTheSetWithTheViewsWidths) {
  TColumnListProps list;
  TReportFieldSet fields;
  // Field 50 is left out of the set, so Size must not appear in the list.
  fields.set(0).set(7).set(103);
  InitColumnListProps(list, TFields(), fields);
  ASSERT_EQ(list.Count(), 3);
  // A shown field takes the view's width, URL 250 rather than its own 300 and Date 90 rather than
  // 80. Title is not shown, so it keeps its own 200 and starts hidden.
  const struct {
    const char* caption;
    int field, width;
    bool visible;
  } expected[] = {{"Title", 0, 200, false}, {"URL", 7, 250, true}, {"Date", 103, 90, true}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(list.Items(i)->Caption, expected[i].caption);
    EXPECT_EQ(list.Items(i)->FieldIndex, expected[i].field);
    EXPECT_EQ(list.Items(i)->Width, expected[i].width);
    EXPECT_EQ(list.Items(i)->Visible, expected[i].visible);
  }
}

}  // namespace
