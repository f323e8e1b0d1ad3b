/*
 * Lets the user edit the address template used for WHOIS lookups, with the default shown beside it
 * for copying. The constructor fills the field from the shared settings object, which must outlive
 * the dialog. Closing goes through done, which checks the text on acceptance, stores it in the
 * settings and saves them; any other result leaves the settings alone.
 */
#include "analysis/FWhoIs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/ErrorRec.h"
#include "core/OSettings.h"
#include "core/TextCase.h"
#include "core/TextUtils.h"

TWhoIsForm::TWhoIsForm(TSettings& settings, QWidget* owner) : TBaseForm(owner), fSettings(settings) {
  setWindowTitle("Website WHOIS Lookup URL");
  setToolTip("Specify a web provider to perform website WHOIS lookups");
  lblMessage = new QLabel(
      "You can specify your own URL to perform website WHOIS lookups (use the <DOMAIN> keyword to pass the "
      "domain name). To use the default, type:",
      this);
  // Plain text keeps Qt from taking <DOMAIN> for a markup tag and hiding it.
  lblMessage->setTextFormat(Qt::PlainText);
  lblMessage->setWordWrap(true);
  lblExampleURL = new QLabel(kDefaultWhoIsURL, this);
  lblExampleURL->setTextFormat(Qt::PlainText);
  lblExampleURL->setTextInteractionFlags(Qt::TextSelectableByMouse);
  edtSearchUrl = new QLineEdit(QString::fromStdString(fSettings.WhoIsURL), this);
  edtSearchUrl->setObjectName("edtSearchUrl");
  MakeOkCancelHelp(btnOk, btnCancel, btnHelp);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  buttons->addWidget(btnHelp);
  auto* column = new QVBoxLayout(this);
  column->addWidget(lblMessage);
  column->addWidget(lblExampleURL);
  column->addWidget(edtSearchUrl);
  column->addLayout(buttons);
  // The zero height is raised by the layout to the least its contents need.
  resize(460, 0);
  edtSearchUrl->setFocus();
}

void TWhoIsForm::done(int result) {
  if (result == QDialog::Accepted) {
    const std::string url = Trim(edtSearchUrl->text().toStdString());
    const char* problem = nullptr;
    if (url.empty())
      problem = "Specify a WHOIS lookup URL containing the <DOMAIN> keyword";
    else if (UpperCase(url).find("<DOMAIN>") == std::string::npos)
      problem = "Your WHOIS URL must contain the <DOMAIN> keyword";
    if (problem) {
      MessageDlg(problem, TMsgDlgType::Information, QMessageBox::Ok);
      edtSearchUrl->setFocus();
      // Returning without calling the base method keeps the dialog open for correction.
      return;
    }
    fSettings.WhoIsURL = url;
    // The address serves this run either way; a save that failed is told,
    // or the user would find the old address at the next start.
    if (!fSettings.Save()) ReportError(LastErr());
  }
  TBaseForm::done(result);
}
