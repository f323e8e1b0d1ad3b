/*
 * Runs a modal dialog that edits a copy of a tour's name and description. The project and the tour
 * are set through SetProject and SetTour, then Execute shows the dialog and tells whether it ended
 * with OK. OK passes through done to CheckFields, which moves the trimmed fields into fTour and
 * keeps the dialog open if one is empty or the name belongs to another tour. The existing tours
 * are only searched here; storing the result is left to the caller.
 */
#include "workspace/FTourProps.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <fmt/format.h>

#include "core/TextUtils.h"
#include "rpc/ReplicasCached.h"
#include "ui/controls/EllipsisLabel.h"
#include "ui/forms/DialogButtons.h"

namespace {

QLabel* NewLabel(QWidget* parent, const char* name, const char* caption) {
  auto* label = new QLabel(QString::fromUtf8(caption), parent);
  label->setObjectName(name);
  return label;
}

// The record keeps CR LF line breaks, the memo LF.
QString ToMemo(const std::string& text) { return QString::fromStdString(text).replace("\r\n", "\n"); }
// The copy is needed because replace changes the string in place. The memo's text has bare LF
// breaks, so none is doubled: "a\nb" becomes "a\r\nb".
std::string FromMemo(const QString& text) { return QString(text).replace("\n", "\r\n").toStdString(); }

}  // namespace

TTourPropsForm::TTourPropsForm(const TEnumTours& tours, const TEnumFolders2& folders, QWidget* owner)
    : TBaseForm(owner), fTours(tours), fFolders(folders) {
  setObjectName("TourPropsForm");
  setWindowTitle(QStringLiteral("Tour Properties"));
  SetHelpContext(kTourPropsHelp);
  BuildControls();
}

void TTourPropsForm::BuildControls() {
  auto* grid = new QGridLayout(this);
  lblProject = new TEllipsisLabel(this);
  lblProject->setObjectName("lblProject");
  lblProject->AutoTextHint = true;
  grid->addWidget(NewLabel(this, "lblProjectName", "Project"), 0, 0);
  grid->addWidget(lblProject, 0, 1);

  editName = new QLineEdit(this);
  editName->setObjectName("editName");
  editName->setToolTip(QStringLiteral("Specify a name for this tour"));
  editName->setMaxLength(kTourNameMax);
  grid->addWidget(NewLabel(this, "lblName", "Name"), 1, 0);
  grid->addWidget(editName, 1, 1);

  memoDesc = new QPlainTextEdit(this);
  memoDesc->setObjectName("memoDesc");
  memoDesc->setToolTip(QStringLiteral("Specify a description for this tour"));
  memoDesc->setTabChangesFocus(true);
  // A memo has no length limit of its own: what goes past it is cut off.
  connect(memoDesc, &QPlainTextEdit::textChanged, this, [this] {
    const QString text = memoDesc->toPlainText();
    // setPlainText below raises textChanged again. That second pass finds the text at the limit
    // and returns here, which ends the recursion.
    if (text.size() <= kTourDescriptionMax) return;
    memoDesc->setPlainText(text.left(kTourDescriptionMax));
    // Setting the text puts the cursor at the start; without this, further typing would land
    // before the first character.
    memoDesc->moveCursor(QTextCursor::End);
  });
  grid->addWidget(NewLabel(this, "lblDesc", "Description"), 2, 0, Qt::AlignTop);
  grid->addWidget(memoDesc, 2, 1);
  grid->setRowStretch(2, 1);

  QHBoxLayout* buttons = NewOkCancelRow(this, btnOk, btnCancel);
  grid->addLayout(buttons, 3, 0, 1, 2);
  resize(308, 168);
}

void TTourPropsForm::SetProject(int32_t projectId) {
  fProjectId = projectId;
  // The label shows "&" as an accelerator mark: a doubled one stays visible.
  lblProject->SetCaption(QString::fromStdString(fFolders.GetPath(projectId)).replace("&", "&&"));
}

void TTourPropsForm::SetTour(const TEnumTour& tour) {
  // The whole tour is copied, including its Id, which CheckFields needs to tell this tour from
  // others of the same name.
  fTour.Assign(tour);
  editName->setText(QString::fromStdString(fTour.Name));
  memoDesc->setPlainText(ToMemo(fTour.Description));
}

bool TTourPropsForm::Execute() { return RunModal(this) == QDialog::Accepted; }

void TTourPropsForm::done(int result) {
  // Returning without calling the base keeps the dialog open for a correction. Cancel skips the
  // checks, so an unfinished form can always be left.
  if (result == QDialog::Accepted && !CheckFields()) return;
  TBaseForm::done(result);
}

// Checks run in the order of the fields and stop at the first failure, with the focus put where
// the correction is due. fTour is written along the way, so its contents count only after Execute
// has returned true.
bool TTourPropsForm::CheckFields() {
  fTour.Name = Trim(editName->text().toStdString());
  if (fTour.Name.empty()) {
    MessageDlg("Enter a tour name", TMsgDlgType::Information, QMessageBox::Ok);
    editName->setFocus();
    return false;
  }
  const TEnumTour* same = fTours.FindByName(fTour.Name);
  // A tour may keep its own name: editing tour 4 and finding tour 4 passes, finding tour 9 is
  // refused.
  if (same && same->Id != fTour.Id) {
    MessageDlg(fmt::format("Tour '{}' already exists", fTour.Name), TMsgDlgType::Information, QMessageBox::Ok);
    editName->setFocus();
    return false;
  }
  fTour.Description = Trim(FromMemo(memoDesc->toPlainText()));
  if (fTour.Description.empty()) {
    MessageDlg("Enter a tour description", TMsgDlgType::Information, QMessageBox::Ok);
    memoDesc->setFocus();
    return false;
  }
  return true;
}
