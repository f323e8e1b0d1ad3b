/*
 * Builds message boxes with CreateTabMessageDialog, mostly without showing them, and checks
 * captions, button order, results and geometry by looking up child widgets by object name.
 * Expected positions are worked out from DialogUnitsOf for the form's own font, so they hold for
 * whatever font the platform gives. Where a modal box does open, its answer is queued with
 * AnswerNextModal before the call that opens it, since that call returns only once the box is
 * answered. ClearModalAnswers then tells how many queued answers were left unused.
 */
#include "ui/forms/FMsgBox.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <string>

#include "ui/forms/FBase.h"

namespace {

// Sorts by x because findChildren follows the object tree and not the screen, so index 0 is the
// leftmost button. The pointers still belong to the form and are good only while it lives.
std::vector<QPushButton*> ButtonsLeftToRight(const QWidget& form) {
  std::vector<QPushButton*> buttons;
  for (QPushButton* button : form.findChildren<QPushButton*>()) buttons.push_back(button);
  std::sort(buttons.begin(), buttons.end(), [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
  return buttons;
}

// Sets one bit for each button: with eleven, 1 << 11 is 2048, and 2047 has bits 0 to 10 set. The
// mask type has room for sixteen.
constexpr uint16_t kAllTabButtons = (1u << kTabButtonCount) - 1;

}  // namespace

TEST(TabMessageBox, KindsGiveTheirCaptionsAndIcons) {
  const struct {
    TMsgDlgType Kind;
    const char* Caption;
    bool Icon;
  } cases[] = {{TMsgDlgType::Warning, "Warning", true},
               {TMsgDlgType::Error, "Error", true},
               {TMsgDlgType::Information, "Information", true},
               {TMsgDlgType::Confirmation, "Confirm", true},
               {TMsgDlgType::Custom, "Corvallumen Browser", false}};
  for (const auto& c : cases) {
    auto form = CreateTabMessageDialog(nullptr, "Text", c.Kind, kTabButtonOK);
    EXPECT_EQ(form->windowTitle(), c.Caption);
    // A kind without an icon has no "Image" label at all, not an empty one.
    EXPECT_EQ(form->findChild<QLabel*>("Image") != nullptr, c.Icon) << c.Caption;
    ASSERT_NE(form->findChild<QLabel*>("Message"), nullptr);
    EXPECT_EQ(form->findChild<QLabel*>("Message")->text(), "Text");
  }
}

// The row index is both the button's bit number and its place from the left, so the table must
// stay in bit order.
TEST(TabMessageBox, ElevenButtonsInBitOrderWithTheirNamesCaptionsAndResults) {
  const struct {
    const char* Name;
    const char* Caption;
    int Result;
  } expected[kTabButtonCount] = {{"Yes", "&Yes", 6},         {"No", "&No", 7},          {"OK", "OK", 1},
                                 {"Cancel", "Cancel", 2},    {"Abort", "&Abort", 3},    {"Retry", "&Retry", 4},
                                 {"Ignore", "&Ignore", 5},   {"All", "&All", 8},        {"NoToAll", "N&o to All", 9},
                                 {"YesToAll", "Yes to &All", 10}, {"Help", "&Help", 0}};
  auto all = CreateTabMessageDialog(nullptr, "Text", TMsgDlgType::Custom, kAllTabButtons);
  const auto buttons = ButtonsLeftToRight(*all);
  ASSERT_EQ(buttons.size(), 11u);
  for (int i = 0; i < kTabButtonCount; ++i) {
    EXPECT_EQ(buttons[i]->objectName(), expected[i].Name);
    EXPECT_EQ(buttons[i]->text(), expected[i].Caption);
  }
  // Stops before Help, the last entry, because Help does not close the form; its 0 in the table is
  // not compared. Each button gets a new form, so a result can't carry over from the click before.
  for (int i = 0; i < kTabButtonCount - 1; ++i) {
    auto form = CreateTabMessageDialog(nullptr, "Text", TMsgDlgType::Custom, kAllTabButtons);
    form->findChild<QPushButton*>(expected[i].Name)->click();
    EXPECT_EQ(form->result(), expected[i].Result) << expected[i].Name;
  }
  auto help = CreateTabMessageDialog(nullptr, "Text", TMsgDlgType::Custom, kTabButtonHelp | kTabButtonOK);
  // No button gives -7, so finding it unchanged after the click shows that Help set no result.
  help->setResult(-7);
  // Without help pages installed the user is told so.
  std::string told;
  // The box runs inside click(), so the answer must be waiting beforehand, and `told` is filled by
  // the time click() returns.
  AnswerNextModal([&](QDialog& shown) {
    for (QLabel* label : shown.findChildren<QLabel*>()) told += label->text().toStdString();
    return static_cast<int>(QDialog::Accepted);
  });
  help->findChild<QPushButton*>("Help")->click();
  EXPECT_EQ(help->result(), -7) << "help leaves the form open";
  EXPECT_EQ(ClearModalAnswers(), 0u) << "help shown";
  EXPECT_NE(told.find("The help pages are not installed"), std::string::npos) << told;
}

TEST(TabMessageBox, DefaultAndCancelButtonsByPreference) {
  const struct {
    uint16_t Buttons;
    const char* Default;  // "" for none
    // OK is preferred to Yes as the default, and Retry serves when neither is there. Escape gives
    // Cancel's 2 if there is a Cancel button, else No's 7, else 1 for a lone OK. With none of
    // these it still gives 2, as for Abort, Retry and Ignore.
    int EscResult;
  } cases[] = {
      {kTabButtonOK | kTabButtonCancel, "OK", 2},
      {kTabButtonYes | kTabButtonNo, "Yes", 7},
      {kTabButtonYes | kTabButtonNo | kTabButtonCancel, "Yes", 2},
      {kTabButtonYes | kTabButtonNo | kTabButtonOK, "OK", 7},
      {kTabButtonOK, "OK", 1},
      {kTabButtonAbort | kTabButtonRetry | kTabButtonIgnore, "Retry", 2},
      {kTabButtonRetry | kTabButtonCancel, "Retry", 2},
      {kTabButtonAll | kTabButtonNoToAll, "", 2},
  };
  for (const auto& c : cases) {
    auto form = CreateTabMessageDialog(nullptr, "Question?", TMsgDlgType::Confirmation, c.Buttons);
    EXPECT_EQ(form->DefaultButton() ? form->DefaultButton()->objectName() : QString(), c.Default) << c.Buttons;
    if (form->DefaultButton()) EXPECT_TRUE(form->DefaultButton()->isDefault());
    // QDialog turns Escape into reject(). The form must then report a button's result and not
    // QDialog's own Rejected, which is 0.
    form->reject();
    EXPECT_EQ(form->result(), c.EscResult) << c.Buttons;
  }
}

TEST(TabMessageBox, LongTextWrapsWithinHalfTheScreenAndTheLayoutFollowsDialogUnits) {
  QString text;
  // Words 0, 7, 14 and so on are followed by a tab, so wrapping meets tabs as well as spaces.
  for (int i = 0; i < 120; ++i) text += QString("word%1%2").arg(i).arg(i % 7 == 0 ? "\t" : " ");
  auto form = CreateTabMessageDialog(nullptr, text, TMsgDlgType::Warning, kTabButtonOK | kTabButtonCancel);
  const int half = QGuiApplication::primaryScreen()->geometry().width() / 2;
  const TDialogUnits units = DialogUnitsOf(form->font());
  ASSERT_GT(units.AverageWidth, 0);
  const QLabel* message = form->findChild<QLabel*>("Message");
  const QLabel* image = form->findChild<QLabel*>("Image");
  EXPECT_LE(message->width(), half);
  EXPECT_GT(message->height(), 3 * QFontMetrics(form->font()).height()) << "wrapped onto several lines";
  EXPECT_EQ(image->geometry(), QRect(units.HorzMargin, units.VertMargin, 32, 32));
  EXPECT_EQ(message->y(), units.VertMargin);
  // QRect::right() is the last column inside the rectangle, so 1 is added to reach its outer edge:
  // an image at x 10 and 32 wide has right() 41, and the spacing starts at 42. The bottom() sums
  // below work the same way.
  EXPECT_EQ(message->x(), image->geometry().right() + 1 + units.HorzSpacing);
  EXPECT_EQ(form->width(), message->geometry().right() + 1 + units.HorzMargin);

  const auto buttons = ButtonsLeftToRight(*form);
  ASSERT_EQ(buttons.size(), 2u);
  for (QPushButton* button : buttons) {
    EXPECT_EQ(button->size(), QSize(units.ButtonWidth, units.ButtonHeight));
    EXPECT_EQ(button->y(), message->geometry().bottom() + 1 + units.VertSpacing);
  }
  EXPECT_EQ(buttons[1]->x(), buttons[0]->geometry().right() + 1 + units.ButtonSpacing);
  // Both gaps count free columns: in a form 300 wide, a last button with right() 199 leaves 299 -
  // 199 = 100. An odd remainder can't be halved evenly, hence the tolerance of one pixel.
  const int leftGap = buttons[0]->x(), rightGap = form->width() - 1 - buttons[1]->geometry().right();
  EXPECT_LE(std::abs(leftGap - rightGap), 1) << "the row is centred";
  EXPECT_EQ(form->height(), buttons[0]->geometry().bottom() + 1 + units.VertMargin);
}

TEST(TabMessageBox, NarrowTextTakesTheButtonRowsWidth) {
  auto form = CreateTabMessageDialog(nullptr, "Hi", TMsgDlgType::Custom, kTabButtonYes | kTabButtonNo | kTabButtonCancel);
  const TDialogUnits units = DialogUnitsOf(form->font());
  // Three buttons have two gaps between them, plus a margin at each side. "Hi" is narrower than
  // that, so the row sets the width and its first button starts right at the margin.
  EXPECT_EQ(form->width(), 3 * units.ButtonWidth + 2 * units.ButtonSpacing + 2 * units.HorzMargin);
  EXPECT_EQ(ButtonsLeftToRight(*form).front()->x(), units.HorzMargin);
}

TEST(TabMessageBox, RunsThroughTheModalLoopAndGivesThePressedButtonsResult) {
  // The queue is shared by all tests in the program, and an answer left in it could be taken by
  // this box.
  ClearModalAnswers();
  AnswerNextModal([](QDialog& form) {
    EXPECT_EQ(static_cast<TTabMessageForm&>(form).HelpContext(), 30400);
    form.findChild<QPushButton*>("No")->click();
    // Not the outcome: the click has already set No's result, and the caller below must get that 7
    // and not this 0.
    return 0;
  });
  EXPECT_EQ(TabMessageDlg(nullptr, "Close tab \"News\"?", TMsgDlgType::Confirmation, kHelpSecuritySettings, kTabButtonYes | kTabButtonNo), 7);
}
