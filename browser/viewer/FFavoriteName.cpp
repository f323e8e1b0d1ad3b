/*
 * Asks for a favourite's name in a modal dialog that starts with an offered name, and hands the
 * trimmed text back to the caller.
 */
#include "browser/viewer/FFavoriteName.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/forms/WindowHelpers.h"

TFavoriteNameForm::TFavoriteNameForm(QWidget* owner) : TBaseForm(owner) {
  setObjectName("FavoriteNameForm");
  setWindowTitle(QStringLiteral("Add Favorite"));
  auto* label = new QLabel(QStringLiteral("&Name:"), this);
  fName = new QLineEdit(this);
  fName->setObjectName("edtName");
  fName->setToolTip(QStringLiteral("The name of the favourite in the Favorites menu"));
  label->setBuddy(fName);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  fOk = buttons->button(QDialogButtonBox::Ok);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // The test goes through Name(), which trims, so a text of three spaces leaves OK disabled.
  connect(fName, &QLineEdit::textChanged, this, [this] { fOk->setEnabled(!Name().empty()); });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(fName);
  layout->addWidget(buttons);
  // The box is still empty and textChanged has not fired yet, so OK is disabled by hand; SetName
  // enables it through the signal.
  fOk->setEnabled(false);
  // Wide enough for a usual page title.
  setMinimumWidth(fontMetrics().averageCharWidth() * 50);
}

std::string TFavoriteNameForm::Name() const { return fName->text().trimmed().toStdString(); }

void TFavoriteNameForm::SetName(const std::string& name) {
  fName->setText(QString::fromStdString(name));
  // With the whole offer selected, the first key typed replaces it.
  fName->selectAll();
}

bool AskFavoriteName(const std::string& offered, std::string& name, QWidget* owner) {
  TFavoriteNameForm form(owner ? owner : DialogOwner());
  form.SetName(offered);
  // On false the caller's name is left untouched.
  if (RunModal(&form) != QDialog::Accepted || form.Name().empty()) return false;
  name = form.Name();
  return true;
}
