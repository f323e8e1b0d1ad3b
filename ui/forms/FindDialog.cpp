/*
 * Lays out a non-modal find form and turns its state into a text and a set of option bits for
 * whoever listens. The controls hold the options themselves, except foFindNext, which has no
 * control and lives in fFindNextPressed; so BuildControls must run before SetOptions. Find Next
 * hands one snapshot of text and options first to OnFind, then to the signal Find. Cancel and
 * Close() both end in done(), which hides the dialog without destroying its contents, and the
 * position is computed only on the first show.
 */
#include "ui/forms/FindDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Where the dialog first appears, from the owner's top-left corner: clear
// of the owner's title bar and tool bar, as the desktop's own find dialog sits.
constexpr int kOwnerOffsetX = 40;
constexpr int kOwnerOffsetY = 80;

}  // namespace

TFindDialog::TFindDialog(QWidget* owner, TFindOptions options) : TBaseForm(owner) {
  setObjectName("FindDialog");
  setWindowTitle(QStringLiteral("Find"));
  setModal(false);
  BuildControls();
  SetOptions(options);
}

void TFindDialog::BuildControls() {
  auto* grid = new QGridLayout(this);
  auto* label = new QLabel(QStringLiteral("Fi&nd what:"), this);
  editFind = new QLineEdit(this);
  editFind->setObjectName("editFind");
  label->setBuddy(editFind);
  grid->addWidget(label, 0, 0);
  grid->addWidget(editFind, 0, 1, 1, 2);

  chkWholeWord = new QCheckBox(QStringLiteral("Match &whole word only"), this);
  chkWholeWord->setObjectName("chkWholeWord");
  chkMatchCase = new QCheckBox(QStringLiteral("Match &case"), this);
  chkMatchCase->setObjectName("chkMatchCase");
  auto* checks = new QVBoxLayout;
  checks->addStretch();
  checks->addWidget(chkWholeWord);
  checks->addWidget(chkMatchCase);
  grid->addLayout(checks, 1, 0, 1, 2);

  grpDirection = new QGroupBox(QStringLiteral("Direction"), this);
  grpDirection->setObjectName("grpDirection");
  // Both buttons have the group box as parent, so Qt makes them exclusive: checking one unchecks
  // the other, which SetOptions relies on.
  rbUp = new QRadioButton(QStringLiteral("&Up"), grpDirection);
  rbUp->setObjectName("rbUp");
  rbDown = new QRadioButton(QStringLiteral("&Down"), grpDirection);
  rbDown->setObjectName("rbDown");
  auto* direction = new QHBoxLayout(grpDirection);
  direction->addWidget(rbUp);
  direction->addWidget(rbDown);
  grid->addWidget(grpDirection, 1, 2);

  btnFindNext = new QPushButton(QStringLiteral("&Find Next"), this);
  btnFindNext->setObjectName("btnFindNext");
  // The default button is what Enter in the text box presses. Cancel gives up autoDefault below so
  // that it does not take over that role when it gets the focus.
  btnFindNext->setDefault(true);
  // The box starts empty and textChanged has not fired yet, so the disabled state must be set by
  // hand.
  btnFindNext->setEnabled(false);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnCancel->setObjectName("btnCancel");
  btnCancel->setAutoDefault(false);
  auto* buttons = new QVBoxLayout;
  buttons->addWidget(btnFindNext);
  buttons->addWidget(btnCancel);
  buttons->addStretch();
  grid->addLayout(buttons, 0, 3, 2, 1);

  // Nothing to find in an empty box.
  connect(editFind, &QLineEdit::textChanged, this,
          [this](const QString& text) { btnFindNext->setEnabled(!text.isEmpty()); });
  connect(btnFindNext, &QPushButton::clicked, this, &TFindDialog::FindNextClicked);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString TFindDialog::FindText() const { return editFind->text(); }

void TFindDialog::SetFindText(const QString& text) { editFind->setText(text); }

// Built afresh from the controls on each call: Down and "Match case" after a press of Find Next
// give 0x01 | 0x02 | 0x04 = 0x07.
TFindOptions TFindDialog::Options() const {
  TFindOptions options = 0;
  if (rbDown->isChecked()) options |= foDown;
  if (fFindNextPressed) options |= foFindNext;
  if (chkMatchCase->isChecked()) options |= foMatchCase;
  if (chkWholeWord->isChecked()) options |= foWholeWord;
  return options;
}

void TFindDialog::SetOptions(TFindOptions options) {
  (options & foDown ? rbDown : rbUp)->setChecked(true);
  chkMatchCase->setChecked((options & foMatchCase) != 0);
  chkWholeWord->setChecked((options & foWholeWord) != 0);
  // Options without foFindNext also forget an earlier press, until Find Next is clicked again.
  fFindNextPressed = (options & foFindNext) != 0;
}

// Returns at once, without waiting for the user. Selecting the old text lets the next typing
// replace it.
bool TFindDialog::Execute() {
  show();
  raise();
  activateWindow();
  editFind->setFocus();
  editFind->selectAll();
  return true;
}

void TFindDialog::Close() {
  if (isVisible()) done(QDialog::Rejected);
}

void TFindDialog::FindNextClicked() {
  if (editFind->text().isEmpty()) return;
  // Must be set before Options() is read, or the first request would lack foFindNext.
  fFindNextPressed = true;
  // Text and options are copied before the callback, so an OnFind that changes the dialog does not
  // alter what the signal reports.
  const QString text = editFind->text();
  const TFindOptions options = Options();
  if (OnFind) OnFind(text, options);
  Q_EMIT Find(text, options);
}

void TFindDialog::showEvent(QShowEvent* event) {
  TBaseForm::showEvent(event);
  // Later shows skip the placement, which would undo a move by the user.
  if (!fPlaced) PlaceNearOwner();
  fPlaced = true;
}

void TFindDialog::PlaceNearOwner() {
  QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
  if (!owner) return;
  // An owner whose frame starts at (100, 50) puts the dialog at (140, 130), before the screen
  // limits apply.
  QPoint at = owner->frameGeometry().topLeft() + QPoint(kOwnerOffsetX, kOwnerOffsetY);
  // Whole on the owner's screen, whatever the owner's own position.
  if (const QScreen* screen = owner->screen()) {
    const QRect room = screen->availableGeometry();
    // On a screen from 0 to 1919, a dialog 400 wide gets a left edge of at most 1519. The inner
    // max keeps the upper bound from falling below the lower one, which std::clamp does not allow;
    // a dialog larger than the screen then starts at its left or top edge.
    at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - frameGeometry().width())));
    at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() - frameGeometry().height())));
  }
  move(at);
}

void TFindDialog::done(int result) {
  // Read before the base call, which hides the dialog; ending one that is already hidden emits no
  // Closed.
  const bool wasVisible = isVisible();
  TBaseForm::done(result);
  if (wasVisible) Q_EMIT Closed();
}
