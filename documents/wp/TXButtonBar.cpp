/*
 * Builds a row of formatting widgets and keeps them in step with the text control attached to it.
 * What the user picks goes through Apply, which changes the control, reads its formats back and
 * returns the focus to the text. The control's signals lead to Refresh, which copies the
 * selection's formats into the widgets. While that runs, refreshing_ and the signal blockers keep
 * the widgets' own changes from being applied as if the user had made them.
 */
#include "documents/wp/TXButtonBar.h"

#include <QComboBox>
#include <QFontComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>

#include "documents/wp/TXTextControl.h"

namespace {
// Only suggestions: the size box is editable, so other whole sizes can be typed.
const int kSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
}

TTXButtonBar::TTXButtonBar(QWidget* parent) : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(2);
  font_ = new QFontComboBox(this);
  font_->setToolTip(QStringLiteral("Font"));
  layout->addWidget(font_);
  size_ = new QComboBox(this);
  size_->setEditable(true);
  size_->setToolTip(QStringLiteral("Font size"));
  for (int size : kSizes) size_->addItem(QString::number(size));
  layout->addWidget(size_);

  bold_ = AddButton(QStringLiteral("B"), QStringLiteral("Bold"));
  italic_ = AddButton(QStringLiteral("I"), QStringLiteral("Italic"));
  underline_ = AddButton(QStringLiteral("U"), QStringLiteral("Underline"));
  QFont font = bold_->font();
  font.setBold(true);
  bold_->setFont(font);
  font = italic_->font();
  font.setItalic(true);
  italic_->setFont(font);
  font = underline_->font();
  font.setUnderline(true);
  underline_->setFont(font);
  // The index is the control's alignment value, not the place on the bar: Centre is 2 and Right is
  // 1, though Centre stands before Right.
  align_[0] = AddButton(QStringLiteral("Left"), QStringLiteral("Align left"));
  align_[2] = AddButton(QStringLiteral("Centre"), QStringLiteral("Centre"));
  align_[1] = AddButton(QStringLiteral("Right"), QStringLiteral("Align right"));
  align_[3] = AddButton(QStringLiteral("Justify"), QStringLiteral("Justify"));
  bullets_ = AddButton(QStringLiteral("\u2022"), QStringLiteral("Bullets"));
  numbers_ = AddButton(QStringLiteral("1."), QStringLiteral("Numbering"));
  layout->addStretch(1);

  connect(font_, &QFontComboBox::currentFontChanged, this,
          [this](const QFont& f) { Apply([&](TTXTextControl& c) { c.SetFontName(f.family()); }); });
  // Serves both a pick from the list and Enter in the edit field. Text that is no whole number,
  // such as "10.5", leaves ok false and the selection untouched.
  auto applySize = [this] {
    bool ok = false;
    int points = size_->currentText().trimmed().toInt(&ok);
    if (ok) Apply([points](TTXTextControl& c) { c.SetFontSize(points); });
  };
  connect(size_, &QComboBox::activated, this, applySize);
  connect(size_->lineEdit(), &QLineEdit::returnPressed, this, applySize);
  // The clicked signal carries the state after the click, and setChecked does not send it, so
  // Refresh can set the buttons without starting another change.
  connect(bold_, &QToolButton::clicked, this,
          [this](bool on) { Apply([on](TTXTextControl& c) { c.SetFontBold(on ? 1 : 0); }); });
  connect(italic_, &QToolButton::clicked, this,
          [this](bool on) { Apply([on](TTXTextControl& c) { c.SetFontItalic(on ? 1 : 0); }); });
  connect(underline_, &QToolButton::clicked, this,
          [this](bool on) { Apply([on](TTXTextControl& c) { c.SetFontUnderline(on ? 1 : 0); }); });
  for (int alignment = 0; alignment < 4; ++alignment)
    connect(align_[alignment], &QToolButton::clicked, this,
            [this, alignment] { Apply([alignment](TTXTextControl& c) { c.SetAlignment(alignment); }); });
  // Bullets and numbering share one list type, so switching one on replaces the other, and
  // switching the shown one off leaves no list.
  connect(bullets_, &QToolButton::clicked, this, [this](bool on) {
    Apply([on](TTXTextControl& c) { c.SetListType(on ? kWpListBullet : kWpListNone); });
  });
  connect(numbers_, &QToolButton::clicked, this, [this](bool on) {
    Apply([on](TTXTextControl& c) { c.SetListType(on ? kWpListNumbered : kWpListNone); });
  });
  setEnabled(false);
}

// The control is told to let go only if it still names this bar; one that has since been given
// another bar keeps it.
TTXButtonBar::~TTXButtonBar() {
  if (control_ && control_->ButtonBar() == this) control_->SetButtonBar(nullptr);
}

// Buttons stand on the bar in the order of these calls. The layout must already be installed, as
// layout() is used to add them.
QToolButton* TTXButtonBar::AddButton(const QString& text, const QString& tip) {
  auto* button = new QToolButton(this);
  button->setText(text);
  button->setToolTip(tip);
  button->setCheckable(true);
  button->setAutoRaise(true);
  layout()->addWidget(button);
  return button;
}

QToolButton* TTXButtonBar::AlignButton(int alignment) const {
  return alignment >= 0 && alignment < 4 ? align_[alignment] : nullptr;
}

// Dropping the old connections first keeps the bar from following two controls, or one control
// twice. With null the bar is disabled and Refresh returns at once, so the widgets keep what they
// last showed.
void TTXButtonBar::Attach(TTXTextControl* control) {
  if (control_) disconnect(control_, nullptr, this, nullptr);
  control_ = control;
  setEnabled(control != nullptr);
  if (control) {
    connect(control, &TTXTextControl::StateChanged, this, &TTXButtonBar::Refresh);
    connect(control, &TTXTextControl::Change, this, &TTXButtonBar::Refresh);
  }
  Refresh();
}

void TTXButtonBar::Apply(const std::function<void(TTXTextControl&)>& change) {
  // Edit mode 1 is read-only, so nothing is changed then.
  if (refreshing_ || !control_ || control_->EditMode() == 1) return;
  change(*control_);
  // A click toggles the button by itself, so the bar must be set from the control again: clicking
  // Left on left-aligned text unchecks it, and this checks it once more.
  Refresh();
  control_->setFocus();  // typing goes on in the text
}

void TTXButtonBar::Refresh() {
  if (!control_) return;
  refreshing_ = true;
  const QSignalBlocker blockFont(font_);
  const QSignalBlocker blockSize(size_);
  QString family = control_->FontName();
  // An empty family or a size of 0 or less is shown as a blank box instead of a made-up value.
  if (family.isEmpty())
    font_->setEditText(QString());
  else
    font_->setCurrentFont(QFont(family));
  int size = control_->FontSize();
  size_->setEditText(size > 0 ? QString::number(size) : QString());
  bold_->setChecked(control_->FontBold() == 1);
  italic_->setChecked(control_->FontItalic() == 1);
  underline_->setChecked(control_->FontUnderline() == 1);
  int alignment = control_->Alignment();
  // An alignment outside 0 to 3 leaves all four buttons unchecked.
  for (int i = 0; i < 4; ++i) align_[i]->setChecked(i == alignment);
  int list = control_->ListType();
  bullets_->setChecked(list == kWpListBullet);
  numbers_->setChecked(list == kWpListNumbered);
  refreshing_ = false;
}
