/*
 * Builds a small modal-style form with one title field and holds back OK until the trimmed title
 * has text. The title goes in and out through SetTitle and GetTitle, and the check on OK uses the
 * same trimmed text the caller reads.
 */
#include "browser/viewer/FNewSnapshot.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "ui/forms/FBase.h"

TNewSnapshotForm::TNewSnapshotForm(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName("NewSnapshotForm");
  setWindowTitle(QStringLiteral("New Snapshot"));
  auto* label = new QLabel(QStringLiteral("Enter title for snapshot:"), this);
  fTitle = new QLineEdit(this);
  fTitle->setObjectName("edtTitle");
  fTitle->setMaxLength(kSnapshotTitleMax);
  fTitle->setToolTip(QStringLiteral(
      "Use the title to describe your current browser tab contents (e.g. News Sites, Reference Sites etc.)"));
  label->setBuddy(fTitle);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // QDialog::accept is virtual, so OK lands in the override below and its title check.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(fTitle);
  layout->addWidget(buttons);
  resize(247, 80);
}

std::string TNewSnapshotForm::GetTitle() const { return fTitle->text().trimmed().toStdString(); }

void TNewSnapshotForm::SetTitle(const std::string& title) { fTitle->setText(QString::fromStdString(title)); }

// A title such as three blanks trims to nothing: the error is shown, the focus returns to the
// field, and the base accept is not reached.
void TNewSnapshotForm::accept() {
  if (GetTitle().empty()) {
    MessageDlg("Enter a title for the new snapshot", TMsgDlgType::Error, QMessageBox::Ok);
    fTitle->setFocus();
    return;
  }
  QDialog::accept();
}
