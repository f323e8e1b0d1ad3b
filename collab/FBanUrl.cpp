/*
 * Edits one URL pattern with an optional file suffix in a modal dialog and sends the outcome to
 * the server as a record. BlockUrlInProject runs the whole path: it puts the URL in a fresh entry,
 * ChooseBlockedUrl fills the dialog and reads it back after OK, and SendBlockedUrl writes the
 * entry out for the client's current project. OK passes through done(), where FormCloseQuery can
 * hold the dialog open, so ChooseBlockedUrl reads the getters only after the check has passed. The
 * tick box decides whether a suffix counts: text left beside an unticked box is dropped.
 */
#include "collab/FBanUrl.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "collab/BlockedUrlText.h"
#include "core/TextUtils.h"
#include "core/VersionedRecord.h"
#include "core/records/BannedUrls.h"
#include "rpc/BrowserClient.h"
#include "ui/forms/WindowHelpers.h"

namespace {
constexpr THelpContext kBanUrlHelp = kHelpBlockedUrls;
}

TBanUrlForm::TBanUrlForm(QWidget* owner) : TBaseForm(owner) {
  setObjectName(QStringLiteral("BanUrlForm"));
  setWindowTitle(QStringLiteral("Block URL or Content"));
  setToolTip(QStringLiteral("Block access to this URL or content (will apply to all projects)"));
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint & ~Qt::WindowMinMaxButtonsHint);
  SetHelpContext(kBanUrlHelp);

  auto* tip = new QLabel(QStringLiteral(
      "Tip:  You can block a specific URL or domain or site folder.  If no protocol is specified, all URLs "
      "containing your text are blocked (e.g. games.example.com)"));
  tip->setWordWrap(true);
  edtUrl = new QLineEdit;
  edtUrl->setObjectName(QStringLiteral("edtUrl"));
  auto* urlLabel = new QLabel(QStringLiteral("Block access to any URL containing this:"));
  urlLabel->setBuddy(edtUrl);
  chkContent = new QCheckBox(QStringLiteral("Block content with this file suffix"));
  chkContent->setObjectName(QStringLiteral("chkContent"));
  chkContent->setToolTip(QStringLiteral("Tick to specify site content to be blocked"));
  edtContent = new QLineEdit;
  edtContent->setObjectName(QStringLiteral("edtContent"));
  edtContent->setToolTip(QStringLiteral("Specify a file suffix (e.g. .mp3) to be blocked at the selected URL"));
  // The toggled signal comes only when the box changes, so the disabled state at the start has to
  // be set by hand.
  EnableControl(edtContent, false);
  connect(chkContent, &QCheckBox::toggled, this, [this](bool on) { EnableControl(edtContent, on); });

  QPushButton *ok = nullptr, *cancel = nullptr, *help = nullptr;
  MakeOkCancelHelp(ok, cancel, help);

  auto* content = new QHBoxLayout;
  content->addWidget(chkContent);
  content->addWidget(edtContent);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  for (QPushButton* button : {ok, cancel, help}) buttons->addWidget(button);
  auto* layout = new QVBoxLayout(this);
  for (QWidget* w : {static_cast<QWidget*>(tip), static_cast<QWidget*>(urlLabel), static_cast<QWidget*>(edtUrl)})
    layout->addWidget(w);
  layout->addLayout(content);
  layout->addLayout(buttons);
}

std::string TBanUrlForm::GetUrl() const { return Trim(edtUrl->text().toStdString()); }

void TBanUrlForm::SetUrl(const std::string& text) { edtUrl->setText(QString::fromStdString(text)); }

std::string TBanUrlForm::GetContentSuffix() const {
  return chkContent->isChecked() ? BlockedContentSuffix(edtContent->text().toStdString()) : std::string();
}

void TBanUrlForm::SetContentSuffix(const std::string& text) {
  const std::string suffix = Trim(text);
  edtContent->setText(QString::fromStdString(suffix));
  chkContent->setChecked(!suffix.empty());
  // setChecked sends no signal when the box already has the wanted state, so the field is set here
  // as well. For " .mp3 " the field shows ".mp3" and the box is ticked; blanks alone leave it
  // empty and unticked.
  EnableControl(edtContent, chkContent->isChecked());
}

bool TBanUrlForm::FormCloseQuery() {
  const TBlockedUrlRefusal refusal =
      CheckBlockedUrlFields(edtUrl->text().toStdString(), chkContent->isChecked(), edtContent->text().toStdString());
  if (refusal == TBlockedUrlRefusal::None) return true;
  // The focus moves after the message box has closed: to the suffix field for NoContent, to the
  // URL field for every other refusal.
  MessageDlg(BlockedUrlRefusalText(refusal), TMsgDlgType::Error, QMessageBox::Ok);
  (refusal == TBlockedUrlRefusal::NoContent ? edtContent : edtUrl)->setFocus();
  return false;
}

void TBanUrlForm::done(int result) {
  // Returning without the base call is what keeps the dialog open. Cancel comes with another
  // result and skips the check, so wrong fields can still be abandoned.
  if (result == QDialog::Accepted && !FormCloseQuery()) return;
  TBaseForm::done(result);
}

bool ChooseBlockedUrl(QWidget* owner, std::string& url, std::string& content, const char* caption) {
  TBanUrlForm form(owner);
  if (caption) form.setWindowTitle(QString::fromUtf8(caption));
  form.SetUrl(url);
  form.SetContentSuffix(content);
  // Without OK both strings keep the caller's values.
  if (RunModal(&form) != QDialog::Accepted) return false;
  url = form.GetUrl();
  content = form.GetContentSuffix();
  return true;
}

void SendBlockedUrl(TBrowserClient& client, const TBannedURL& entry) {
  std::string record;
  // Nothing is sent when the entry cannot be written as a versioned block.
  if (SaveBlockToStr(kRecordVersion, TBannedURL::Tag,
                     [&entry](TStream& s, uint16_t v) { entry.WriteToStream(s, v); }, record))
    client.BanUrlUpdate(client.CurrentProjectId, record);
}

void BlockUrlInProject(QWidget* owner, TBrowserClient& client, const std::string& url) {
  if (client.CurrentProjectId == 0) return;
  TBannedURL entry;
  entry.UrlPattern = url;
  if (ChooseBlockedUrl(owner, entry.UrlPattern, entry.ContentPattern)) SendBlockedUrl(client, entry);
}
