/*
 * Lets the user edit paragraph frame settings held in fValues. Showing the dialog turns those
 * values into check marks and point texts and clears the record of clicks; each click then adds
 * its box's bit to fClicked. On OK, done() rebuilds the style from the clicked boxes alone and
 * reads width and distance from their texts. The style therefore goes in as a state and comes out
 * as a set of changes, so a caller that shows the dialog again sets the values anew.
 */
#include "documents/wp/FFrames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "documents/wp/Measurements.h"

namespace {


// What a box writes for its state: its bit when checked; when unchecked the
// four parts and tab lines write their bit moved up, double lines write
// single lines, and connected frames write nothing.
int StyleOf(int checkedValue, bool checked) {
  // With the shift of 8, a part whose bit is 2 gives 2 when checked and 2 << 8 = 512 when
  // unchecked.
  if (checked) return checkedValue;
  if (checkedValue == kWpFrameDoubleLines) return kWpFrameSingleLines;
  if (checkedValue == kWpFrameConnected) return 0;
  return checkedValue << kFrameOffShift;
}

// The whole number the text starts with (0 when it starts with no digit),
// within least..most.
int LeadingNumber(const QString& text, int least, int most) {
  // "6 pt" gives 6 and "2.5 pt" gives 2, as reading stops at the first character that is no digit.
  // "abc" gives 0, which the clamp raises to least.
  long long n = 0;
  for (QChar c : text) {
    if (c < u'0' || c > u'9') break;
    // The cap keeps a long row of digits from overflowing; it lies far above the limits the
    // callers pass, so the clamp below still ends at most.
    n = std::min<long long>(n * 10 + (c.unicode() - u'0'), 1000000);
  }
  return int(std::clamp<long long>(n, least, most));
}

// The list runs from first to 12 points, the same limits done() puts on typed text. NoInsert keeps
// typed text from becoming a new entry.
QComboBox* PointList(QWidget* parent, const char* name, int first) {
  auto* list = new QComboBox(parent);
  list->setObjectName(name);
  list->setEditable(true);
  list->setInsertPolicy(QComboBox::NoInsert);
  for (int n = first; n <= 12; ++n) list->addItem(QString("%1 pt").arg(n));
  return list;
}

void ShowPoints(QComboBox* list, int twips) {
  // A mixed value shows as an empty text, which done() takes as "leave it as it is".
  if (twips == -1) {
    list->setCurrentIndex(-1);
    list->setEditText(QString());
  } else {
    list->setEditText(QString("%1 pt").arg(twips / kTwipsPerPoint));
  }
}

}  // namespace

TFramesForm::TFramesForm(QWidget* owner) : TBaseForm(owner) {
  setObjectName("FramesForm");
  setWindowTitle(QStringLiteral("Paragraph Frames"));

  cboLineWidth = PointList(this, "cboLineWidth", 1);
  cboTextDistance = PointList(this, "cboTextDistance", 0);
  auto* widthLabel = new QLabel(QStringLiteral("Line &Width:"), this);
  widthLabel->setBuddy(cboLineWidth);
  auto* distanceLabel = new QLabel(QStringLiteral("Text D&istance:"), this);
  distanceLabel->setBuddy(cboTextDistance);

  auto* parts = new QGroupBox(QStringLiteral(" Parts: "), this);
  auto* partsLayout = new QVBoxLayout(parts);
  auto* styles = new QGroupBox(QStringLiteral(" Styles: "), this);
  auto* stylesLayout = new QVBoxLayout(styles);
  auto box = [this](QGroupBox* group, QVBoxLayout* layout, const char* name, const char* caption, int value) {
    auto* check = new QCheckBox(QString::fromUtf8(caption), group);
    check->setObjectName(name);
    layout->addWidget(check);
    // clicked is raised by the user's clicks but not by setChecked(), so filling the boxes in
    // showEvent() records nothing. The bit stays set after a second click, so a box clicked twice
    // still writes its final state.
    connect(check, &QCheckBox::clicked, this, [this, value] { fClicked |= value; });
    return check;
  };
  chkLeft = box(parts, partsLayout, "chkLeft", "&Left", kWpFrameLeft);
  chkRight = box(parts, partsLayout, "chkRight", "&Right", kWpFrameRight);
  chkTop = box(parts, partsLayout, "chkTop", "&Top", kWpFrameTop);
  chkBottom = box(parts, partsLayout, "chkBottom", "&Bottom", kWpFrameBottom);
  chkTabLines = box(parts, partsLayout, "chkTabLines", "Tab &Lines", kWpFrameTabLines);
  chkConnected = box(styles, stylesLayout, "chkConnected", "&Connected Frames", kWpFrameConnected);
  chkDoubleLines = box(styles, stylesLayout, "chkDoubleLines", "&Double Lines", kWpFrameDoubleLines);

  cmdOK = new QPushButton(QStringLiteral("OK"), this);
  cmdOK->setObjectName("cmdOK");
  cmdOK->setDefault(true);
  cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
  cmdCancel->setObjectName("cmdCancel");
  connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* lists = new QGridLayout;
  lists->addWidget(widthLabel, 0, 0);
  lists->addWidget(cboLineWidth, 0, 1);
  lists->addWidget(distanceLabel, 1, 0);
  lists->addWidget(cboTextDistance, 1, 1);
  auto* groups = new QHBoxLayout;
  groups->addWidget(parts);
  groups->addWidget(styles);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cmdOK);
  buttons->addWidget(cmdCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(lists);
  layout->addLayout(groups);
  layout->addLayout(buttons);
}

// Pairs each box with the same value its click handler records, so showEvent() and done() can
// treat all seven alike. A new box must be added both here and in the constructor.
std::array<TFramesForm::TBox, 7> TFramesForm::Boxes() const {
  return {{{chkLeft, kWpFrameLeft},
           {chkRight, kWpFrameRight},
           {chkTop, kWpFrameTop},
           {chkBottom, kWpFrameBottom},
           {chkTabLines, kWpFrameTabLines},
           {chkDoubleLines, kWpFrameDoubleLines},
           {chkConnected, kWpFrameConnected}}};
}

void TFramesForm::showEvent(QShowEvent* event) {
  // -1 has every bit set, so without the first test an unknown style would show all boxes checked.
  for (const TBox& b : Boxes()) b.Box->setChecked(fValues.Style != -1 && (fValues.Style & b.Value) != 0);
  fClicked = 0;
  ShowPoints(cboLineWidth, fValues.LineWidth);
  ShowPoints(cboTextDistance, fValues.Distance);
  TBaseForm::showEvent(event);
}

void TFramesForm::done(int result) {
  if (result == QDialog::Accepted) {
    int style = 0;
    for (const TBox& b : Boxes())
      if (fClicked & b.Value) style += StyleOf(b.Value, b.Box->isChecked());
    fValues.Style = style;
    // An empty text keeps the old value, so a width of -1 stays -1. Otherwise "20 pt" is cut to 12
    // points and "0 pt" raised to 1, then turned into twips.
    if (!cboLineWidth->currentText().isEmpty())
      fValues.LineWidth = LeadingNumber(cboLineWidth->currentText(), 1, 12) * kTwipsPerPoint;
    if (!cboTextDistance->currentText().isEmpty())
      fValues.Distance = LeadingNumber(cboTextDistance->currentText(), 0, 12) * kTwipsPerPoint;
  }
  TBaseForm::done(result);
}
