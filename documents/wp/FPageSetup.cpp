/*
 * Edits paper size, margins and orientation as centimetre texts while keeping the exact twips
 * behind them. showEvent() loads fValues into the fields, and the user's actions go through
 * PaperChosen(), PaperTyped() or Turn(), which keep size, list entry and orientation in step and
 * set fChanged. On OK, done() runs the range checks first and copies the fields to fValues only
 * when all pass. Fields are written through Show() and Exchange() and read through Twips(),
 * because a plain setText() would lose the link between a text and its twips.
 */
#include "documents/wp/FPageSetup.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QVariant>
#include <fmt/format.h>

#include "documents/wp/DialogButtons.h"
#include "documents/wp/Measurements.h"

namespace {

struct TPaper {
  const char* Name;
  int Width, Height;  // portrait twips
};
// The position in this table is the index in the combo box and in PaperIndex. The custom entry
// follows directly, so adding a paper here means raising kPaperCustom as well.
constexpr TPaper kPapers[] = {
    {"A4", 11906, 16837}, {"A5", 8418, 11906}, {"B5", 9978, 14174}, {"Letter", 12240, 15840}, {"Legal", 12240, 20160},
};

constexpr int kLeast = kTwipsPerCentimetre;
constexpr int kMostPaper = 32767;

QLineEdit* NewEdit(QWidget* parent, const char* name) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  return edit;
}

// The twips a field was given with the text it shows for them: while the
// text stays as shown, the field stands for those exact twips. Two decimals
// of a centimetre lose up to 3 twips, and an OK without changes must not
// move an A4 or Letter page off its size.
const char* const kShownText = "shownText";
// Both names are dynamic properties on the edit itself, so the remembered pair can be moved
// together with the text.
const char* const kShownTwips = "shownTwips";

void Show(QLineEdit* edit, int twips) {
  const QString text = QString::fromStdString(Twips2DlgString(twips));
  edit->setText(text);
  edit->setProperty(kShownText, text);
  edit->setProperty(kShownTwips, twips);
}

int Twips(const QLineEdit* edit) {
  // An A4 width loaded as 11906 comes back as 11906 while its text stands. Typing something else
  // and then the same text again also gives the exact value; any other text is converted from
  // centimetres.
  if (edit->text() == edit->property(kShownText).toString()) return edit->property(kShownTwips).toInt();
  return DlgString2Twips(edit->text().toStdString());
}

// Exchanges what two fields show, with the twips they stand for.
void Exchange(QLineEdit* a, QLineEdit* b) {
  // Moving the properties along with the texts keeps an untouched field exact after a swap, and a
  // typed one still differs from its remembered text and is converted. setText() does not raise
  // textEdited, so a swap does not switch the paper list to custom.
  for (const char* name : {kShownText, kShownTwips}) {
    const QVariant value = a->property(name);
    a->setProperty(name, b->property(name));
    b->setProperty(name, value);
  }
  const QString text = a->text();
  a->setText(b->text());
  b->setText(text);
}

// Adds "caption" with its edit as one row of the grid.
void AddRow(QGridLayout* grid, int row, const char* caption, QWidget* field) {
  // The label belongs to the field's own parent, and as its buddy takes the "&" shortcut in the
  // caption to that field.
  auto* label = new QLabel(QString::fromUtf8(caption), field->parentWidget());
  label->setBuddy(field);
  grid->addWidget(label, row, 0);
  grid->addWidget(field, row, 1);
}

}  // namespace

TPageSetupForm::TPageSetupForm(QWidget* owner) : TBaseForm(owner) {
  setObjectName("PageSetupForm");
  setWindowTitle(QStringLiteral("Page Setup"));
  setToolTip(QStringLiteral("Review or edit paper size, orientation and margin settings for printouts"));

  auto* paperBox = new QGroupBox(QStringLiteral(" &Paper"), this);
  cboPaperSize = new QComboBox(paperBox);
  cboPaperSize->setObjectName("cboPaperSize");
  for (const TPaper& paper : kPapers) cboPaperSize->addItem(QString::fromUtf8(paper.Name));
  cboPaperSize->addItem(QStringLiteral("Custom size"));
  editPaperWidth = NewEdit(paperBox, "editPaperWidth");
  editPaperWidth->setToolTip(QStringLiteral("Paper width (in centimeters)"));
  editPaperHeight = NewEdit(paperBox, "editPaperHeight");
  editPaperHeight->setToolTip(QStringLiteral("Paper height (in centimeters)"));
  auto* paperGrid = new QGridLayout(paperBox);
  AddRow(paperGrid, 0, "Si&ze", cboPaperSize);
  AddRow(paperGrid, 1, "&Width (cm)", editPaperWidth);
  AddRow(paperGrid, 2, "&Height (cm)", editPaperHeight);

  auto* marginBox = new QGroupBox(QStringLiteral("Page &Margins (cm)"), this);
  editTopMargin = NewEdit(marginBox, "editTopMargin");
  editLeftMargin = NewEdit(marginBox, "editLeftMargin");
  editRightMargin = NewEdit(marginBox, "editRightMargin");
  editBottomMargin = NewEdit(marginBox, "editBottomMargin");
  auto* marginGrid = new QGridLayout(marginBox);
  AddRow(marginGrid, 0, "&Top", editTopMargin);
  AddRow(marginGrid, 1, "&Left", editLeftMargin);
  AddRow(marginGrid, 2, "&Right", editRightMargin);
  AddRow(marginGrid, 3, "&Bottom", editBottomMargin);

  auto* orientationBox = new QGroupBox(QStringLiteral("&Orientation"), this);
  rdoPortrait = new QRadioButton(QStringLiteral("P&ortrait"), orientationBox);
  rdoPortrait->setObjectName("rdoPortrait");
  rdoLandscape = new QRadioButton(QStringLiteral("L&andscape"), orientationBox);
  rdoLandscape->setObjectName("rdoLandscape");
  auto* orientationRow = new QHBoxLayout(orientationBox);
  orientationRow->addWidget(rdoPortrait);
  orientationRow->addWidget(rdoLandscape);

  QDialogButtonBox* buttons = NewOkCancelButtons(this, btnOK, btnCancel);

  auto* boxes = new QHBoxLayout;
  boxes->addWidget(paperBox);
  boxes->addWidget(marginBox);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(boxes);
  layout->addWidget(orientationBox);
  layout->addWidget(buttons);

  // Only what the user does counts as a change: the dialog's own writes
  // into the edits and the list do not raise these signals.
  connect(cboPaperSize, &QComboBox::activated, this, &TPageSetupForm::PaperChosen);
  connect(editPaperWidth, &QLineEdit::textEdited, this, &TPageSetupForm::PaperTyped);
  connect(editPaperHeight, &QLineEdit::textEdited, this, &TPageSetupForm::PaperTyped);
  for (QLineEdit* margin : {editTopMargin, editLeftMargin, editRightMargin, editBottomMargin})
    connect(margin, &QLineEdit::textEdited, this, [this] { fChanged = true; });
  connect(rdoPortrait, &QRadioButton::clicked, this, [this] { Turn(false); });
  connect(rdoLandscape, &QRadioButton::clicked, this, [this] { Turn(true); });
}

void TPageSetupForm::showEvent(QShowEvent* event) {
  Show(editLeftMargin, fValues.MarginL);
  Show(editTopMargin, fValues.MarginT);
  Show(editRightMargin, fValues.MarginR);
  Show(editBottomMargin, fValues.MarginB);
  Show(editPaperWidth, fValues.Width);
  Show(editPaperHeight, fValues.Height);
  // An index outside 0 to kPaperCustom is shown as the custom entry.
  cboPaperSize->setCurrentIndex(fValues.PaperIndex >= 0 && fValues.PaperIndex <= kPaperCustom ? fValues.PaperIndex
                                                                                              : kPaperCustom);
  // A page as wide as it is high counts as landscape.
  fLandscape = !(fValues.Width < fValues.Height);
  (fLandscape ? rdoLandscape : rdoPortrait)->setChecked(true);
  // This is the only place the flag is cleared, so after Cancel it can be true although fValues is
  // unchanged.
  fChanged = false;
  TBaseForm::showEvent(event);
}

void TPageSetupForm::PaperChosen(int index) {
  fChanged = true;
  // The custom entry leaves the present width and height in the fields.
  if (index < 0 || index >= kPaperCustom) return;
  const TPaper& paper = kPapers[index];
  // The table holds portrait sizes, so landscape swaps them: A4 becomes 16837 wide and 11906 high.
  Show(editPaperWidth, fLandscape ? paper.Height : paper.Width);
  Show(editPaperHeight, fLandscape ? paper.Width : paper.Height);
}

void TPageSetupForm::PaperTyped() {
  fChanged = true;
  // Setting the index from code does not raise activated, so PaperChosen() does not run and
  // overwrite what is being typed.
  cboPaperSize->setCurrentIndex(kPaperCustom);
}

void TPageSetupForm::Turn(bool toLandscape) {
  // Clicking the button that is already selected also raises clicked; without this test the sides
  // and margins would be turned again.
  if (toLandscape == fLandscape) return;
  fChanged = true;
  Exchange(editPaperWidth, editPaperHeight);
  // The page turns a quarter: to landscape the bottom margin becomes the
  // left one, back to portrait the top one does; three exchanges rotate the
  // four margins either way.
  if (toLandscape) {
    // With left 1, top 2, right 3 and bottom 4, the three exchanges give left 4, top 1, right 2
    // and bottom 3. The other branch brings these back to 1, 2, 3, 4. The order matters, since
    // each exchange passes on a value the one before has moved.
    Exchange(editLeftMargin, editBottomMargin);   // left := bottom
    Exchange(editBottomMargin, editRightMargin);  // bottom := right
    Exchange(editRightMargin, editTopMargin);     // right := top, top := left
  } else {
    Exchange(editLeftMargin, editTopMargin);      // left := top
    Exchange(editTopMargin, editRightMargin);     // top := right
    Exchange(editRightMargin, editBottomMargin);  // right := bottom, bottom := left
  }
  fLandscape = toLandscape;
}

QLineEdit* TPageSetupForm::FailedCheck() {
  // Margins are measured against the paper size now in the fields, not the one in fValues.
  const int width = Twips(editPaperWidth), height = Twips(editPaperHeight);
  const std::string most = Twips2DlgString(kMostPaper);
  const struct {
    QLineEdit* edit;
    int least, most;
    std::string message;
  } checks[] = {
      {editLeftMargin, kLeast, width, "Invalid left margin value - must be between 1cm and paper width"},
      {editRightMargin, kLeast, width, "Invalid right margin value - must be between 1cm and paper width"},
      {editTopMargin, kLeast, height, "Invalid top margin value - must be between 1cm and paper height"},
      {editBottomMargin, kLeast, height, "Invalid bottom margin value - must be between 1cm and paper height"},
      {editPaperWidth, kLeast, kMostPaper,
       fmt::format("Invalid paper width value - must be between 1cm and {}cm", most)},
      {editPaperHeight, kLeast, kMostPaper,
       fmt::format("Invalid paper height value - must be between 1cm and {}cm", most)},
  };
  // The order of the table decides which message appears: with a paper width of 0.5 cm and a left
  // margin of 2 cm, the left margin is reported first. Both limits are allowed values.
  for (const auto& check : checks) {
    const int value = Twips(check.edit);
    if (value >= check.least && value <= check.most) continue;
    MessageDlg(check.message, TMsgDlgType::Information, QMessageBox::Ok);
    check.edit->setFocus();
    return check.edit;
  }
  return nullptr;
}

void TPageSetupForm::done(int result) {
  if (result == QDialog::Accepted) {
    // Returning without the base call keeps the dialog open with the focus on the failing field.
    // fValues has not been touched yet, so it never holds half of a rejected input.
    if (FailedCheck()) return;
    fValues.MarginL = Twips(editLeftMargin);
    fValues.MarginT = Twips(editTopMargin);
    fValues.MarginR = Twips(editRightMargin);
    fValues.MarginB = Twips(editBottomMargin);
    fValues.Width = Twips(editPaperWidth);
    fValues.Height = Twips(editPaperHeight);
    fValues.PaperIndex = cboPaperSize->currentIndex();
  }
  TBaseForm::done(result);
}
