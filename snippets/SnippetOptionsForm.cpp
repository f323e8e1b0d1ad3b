/*
 * Shows the snippet settings in a modal dialog and sends them to the server when OK changed
 * something. EditSnippetOptions copies the client's settings into the form with SetConfig,
 * showEvent writes them into the controls, and accept checks the input and reads the controls back
 * into fConfig. SetConfig must therefore come before the dialog is shown. Until accept succeeds
 * fConfig holds the old settings, so a cancelled dialog leaves nothing to send.
 */
#include "snippets/SnippetOptionsForm.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/VersionedRecord.h"
#include "rpc/BrowserClient.h"
#include "ui/controls/CTipBox.h"

TSnippetsConfigForm::TSnippetsConfigForm(QWidget* owner) : TBaseForm(owner) {
  setObjectName("SnippetsConfigForm");
  setWindowTitle(QStringLiteral("Snippet Options"));
  setToolTip(QStringLiteral("Configure your Snippets options"));
  SetHelpContext(kSnippetOptionsHelp);

  auto* sizeLabel = new QLabel(QStringLiteral("&Warn me when snippet exceeds "), this);
  sizeLabel->setObjectName("lblSizeWarning1");
  // The 100 is a placeholder: showEvent replaces it with the configured size when the dialog is
  // shown. Three characters are enough for the largest accepted value, 100.
  fWarningSize = new QLineEdit(QStringLiteral("100"), this);
  fWarningSize->setObjectName("editWarningSize");
  fWarningSize->setMaxLength(3);
  fWarningSize->setToolTip(QStringLiteral(
      "Set copyright warning level (percentage of document copied) e.g. >10% depending on country copyright laws"));
  sizeLabel->setBuddy(fWarningSize);
  auto* sizeUnit = new QLabel(QStringLiteral("% of document size"), this);
  sizeUnit->setObjectName("lblSizeWarning2");

  fAnnotate = new QCheckBox(QStringLiteral("Prompt for annotation when adding snippets"), this);
  fAnnotate->setObjectName("chkbAnnotate");
  fAnnotate->setToolTip(QStringLiteral("Tick to prompt for annotation notes when adding a new snippet"));
  fImageLinks = new QCheckBox(QStringLiteral("Deactivate image links when adding snippets"), this);
  fImageLinks->setObjectName("chkbImageLinks");
  fImageLinks->setToolTip(
      QStringLiteral("If unticked, any images in saved snippets will be downloaded when snippets are viewed"));

  auto* tips = new TTipBox(this);
  tips->setObjectName("tipBoxSnippets");
  tips->SetTitle(QStringLiteral("Use this dialog to..."));
  tips->SetText(QStringLiteral("1. Specify a snippet copyright warning size (100% = no warning)\\n"
                               "2. Choose if annotate prompt is required when adding new snippets\\n"
                               "3. Prevent image links from being preserved in snippets"));
  tips->setMinimumHeight(90);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName("btnOK");
  buttons->button(QDialogButtonBox::Cancel)->setObjectName("btnCancel");
  // accept is virtual, so this connection through QDialog reaches the form's own accept and its
  // check of the size.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* sizeRow = new QHBoxLayout;
  sizeRow->addWidget(sizeLabel);
  sizeRow->addWidget(fWarningSize);
  sizeRow->addWidget(sizeUnit);
  sizeRow->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tips);
  layout->addLayout(sizeRow);
  layout->addWidget(fAnnotate);
  layout->addWidget(fImageLinks);
  layout->addWidget(buttons);
}

void TSnippetsConfigForm::SetConfig(const TSnippetConfig& config) { fConfig.Assign(config); }

// Filled from fConfig at each show event, so controls edited in a cancelled run start again from
// the kept settings.
void TSnippetsConfigForm::showEvent(QShowEvent* event) {
  fWarningSize->setText(QString::number(fConfig.WarningSize));
  fAnnotate->setChecked(fConfig.AnnotatePrompt != 0);
  fImageLinks->setChecked(fConfig.DeactivateImageLinks != 0);
  TBaseForm::showEvent(event);
}

void TSnippetsConfigForm::accept() {
  const QString text = fWarningSize->text().trimmed();
  if (text.isEmpty()) {
    MessageDlg("Enter a warning size", TMsgDlgType::Information, QMessageBox::Ok);
    return;
  }
  // toInt reports failure through whole: "12a" gives false, while "0" and "101" convert but miss
  // the range. fConfig is still untouched here, so the last kept size can go back into the field,
  // selected for retyping.
  bool whole = false;
  const int size = text.toInt(&whole);
  if (!whole || size < 1 || size > 100) {
    MessageDlg("Snippet size must be between 1 and 100", TMsgDlgType::Error, QMessageBox::Ok);
    fWarningSize->setFocus();
    fWarningSize->setText(QString::number(fConfig.WarningSize));
    fWarningSize->selectAll();
    return;
  }
  fConfig.WarningSize = size;
  fConfig.AnnotatePrompt = fAnnotate->isChecked() ? 1 : 0;
  fConfig.DeactivateImageLinks = fImageLinks->isChecked() ? 1 : 0;
  TBaseForm::accept();
}

bool EditSnippetOptions(TBrowserClient& client, QWidget* owner, TSnippetConfig* sent) {
  // The settings are copied before the dialog runs, so the comparison after OK is with what the
  // user was shown, even if the client's own record changes meanwhile.
  TSnippetConfig before;
  before.Assign(client.User.SnippetConfig);
  TSnippetsConfigForm form(owner);
  form.SetConfig(before);
  if (RunModal(&form) != QDialog::Accepted || form.Config() == before) return false;
  std::string text;
  SaveBlockToStr(kRecordVersion, TSnippetConfig::Tag,
                 [&](TStream& s, uint16_t v) { form.Config().SaveToStream(s, v); }, text);
  client.UserSnippetSettings(text);
  if (sent) sent->Assign(form.Config());
  return true;
}
