/*
 * Collects the text and target of a link and hands them back only once they pass the checks for
 * the link's kind. SetLinkKind has to come before SetTargetId and before the dialog is shown,
 * because fMode decides which control is filled, where the focus goes and which check runs. OK
 * runs through done and AcceptInput to AcceptProject or AcceptUrl, and a refusal anywhere on that
 * path leaves the dialog open.
 */
#include "documents/FInsertLink.h"

#include <fmt/printf.h>

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPalette>
#include <QPushButton>

#include "core/OSettings.h"
#include "core/TextUtils.h"
#include "core/records/EnumFolders.h"
#include "core/records/Permissions.h"
#include "documents/EditForm.h"
#include "rpc/BrowserClient.h"
#include "ui/adapters/FolderAccess.h"
#include "ui/adapters/FolderCBProxy.h"
#include "ui/forms/ComboHistory.h"

namespace {

constexpr const char* kUrlPrompt = "http://";

QString WindowTargetCaption(int mode) {
  switch (mode) {
    case lkTours: return "Project Tours";
    case lkContents: return "Project Contents";
    case lkSnippets: return "Project Snippets";
    case lkResources: return "Project Resources";
    default: return {};
  }
}

bool UsesChooser(int mode) { return mode == lkProject || mode == lkHyperlink; }

}  // namespace

// The user id follows the server's GUID with no separator, so for user 42 the key ends in the
// GUID, then "42\DocHyperlinks". A changed pattern would leave addresses stored under the old key
// unread.
std::string DocHyperlinksKey(const TGuid& server, int32_t userId) {
  return fmt::sprintf("%s\\MRU%s%d\\DocHyperlinks", kSettingsKey, GuidToString(server), userId);
}

int32_t ProjectLinkState(const TBrowserClient& client, const TEnumFolder& node) {
  const int32_t user = client.GetUserId();
  // Outside the briefcase and outside every user's home folder, with the right.
  const auto reachable = [&](uint8_t right) {
    // The home test looks at the parent, so a node directly under any user's home folder is out,
    // the current user's own included. The right is asked for last, only when both tests of place
    // have passed.
    return client.Folders.FolderKind(node.Id) != fkBriefcase && client.Folders.GetHomeUserId(node.ParentId) == 0 &&
           client.Permissions.HasRight(user, node.Id, pcProjectAccess, right);
  };
  switch (node.Kind) {
    case fkTop0:
    case fkTop1:
      return fsGrey;
    case fkBriefcase:
    case fkPersonal:
    case fkFolder:
      return reachable(prView) ? fsSelectable : fsCarrier;
    case fkProject:
    case fkScrapbook:
      return reachable(prModify) ? fsSelectable : fsCarrier;
    case fkSearchResults:
      return client.Folders.GetHomeUserId(node.ParentId) == user ? fsGrey : fsCarrier;
    default:
      return fsCarrier;
  }
}

void ProjectLinkFilter(const TBrowserClient& client, const TEnumFolder& node, int32_t& state) {
  state = ProjectLinkState(client, node);
}

TInsertLinkForm::TInsertLinkForm(TBrowserClient* client, QWidget* owner) : TBaseForm(owner), fClient(client) {
  setObjectName("InsertLinkForm");
  setWindowTitle("Hyperlink");
  auto* grid = new QGridLayout(this);
  auto* textLabel = new QLabel("Linked Text", this);
  editText = new QLineEdit("<link text>", this);
  editText->setObjectName("editText");
  textLabel->setBuddy(editText);
  auto* linkLabel = new QLabel("Link To", this);
  cboLink = new QComboBox(this);
  cboLink->setObjectName("cboLink");
  cboLink->setMinimumWidth(320);
  linkLabel->setBuddy(cboLink);
  lblLink = new QLabel("<link here>", this);
  lblLink->setObjectName("lblLink");
  lblLink->setTextFormat(Qt::PlainText);
  QPalette caption = lblLink->palette();
  caption.setColor(QPalette::WindowText, palette().color(QPalette::Highlight));
  lblLink->setPalette(caption);
  lblLink->hide();
  grid->addWidget(textLabel, 0, 0);
  grid->addWidget(editText, 0, 1);
  grid->addWidget(linkLabel, 1, 0);
  grid->addWidget(cboLink, 1, 1);
  grid->addWidget(lblLink, 2, 1);
  btnOK = new QPushButton("OK", this);
  btnOK->setObjectName("btnOK");
  btnOK->setDefault(true);
  btnCancel = new QPushButton("Cancel", this);
  btnCancel->setObjectName("btnCancel");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  grid->addLayout(buttons, 3, 0, 1, 2);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TInsertLinkForm::~TInsertLinkForm() = default;

void TInsertLinkForm::SetLinkKind(int mode) {
  fMode = mode;
  cboLink->show();
  lblLink->hide();
  if (mode == lkProject) {
    cboLink->clear();
    cboLink->setEditable(false);
    if (fClient) {
      fProjects = std::make_unique<TFolderCBProxy>(cboLink, fClient);
      // Set before SetData, so the filter is in place when the folders arrive. It captures the
      // client pointer by value and does not depend on the dialog, but the client has to outlive
      // the proxy.
      fProjects->SetFolderFilter(
          [client = fClient](const TEnumFolder& node, int32_t& state) { ProjectLinkFilter(*client, node, state); });
      fProjects->SetData(&fClient->Folders);
    }
  } else if (mode == lkHyperlink) {
    cboLink->setEditable(true);
    cboLink->setInsertPolicy(QComboBox::NoInsert);
    if (fClient) {
      fHistory = std::make_unique<TComboHistory>(DocHyperlinksKey(fClient->ServerConfig.ServerId, fClient->GetUserId()));
      fHistory->Load();
      fHistory->ShowIn(cboLink);
    }
  } else if (!WindowTargetCaption(mode).isEmpty()) {
    cboLink->hide();
    lblLink->setText(WindowTargetCaption(mode));
    lblLink->show();
  }
}

// Even an empty text replaces the "<link text>" placeholder, and the field then stays editable. A
// text such as "  Home " is shown as "Home" and locked, with the window's colour behind it.
void TInsertLinkForm::SetLinkText(const QString& text) {
  const QString trimmed = text.trimmed();
  editText->setText(trimmed);
  if (trimmed.isEmpty()) return;
  editText->setReadOnly(true);
  QPalette look = editText->palette();
  look.setColor(QPalette::Base, palette().color(QPalette::Window));
  editText->setPalette(look);
}

void TInsertLinkForm::SetLinkUrl(const QString& url) { cboLink->setEditText(url); }

// For a kind other than lkProject the id is only stored. Success is judged by the box's current
// index, so a dialog without a client, whose box is empty, also ends in the question.
void TInsertLinkForm::SetTargetId(int32_t id) {
  fTargetId = id;
  if (fMode != lkProject) return;
  if (fProjects) fProjects->SelectFolder(id);
  if (cboLink->currentIndex() >= 0) return;
  const int answer = MessageDlg(
      "Unable to locate linked project - project may have been deleted or is located on another server",
      TMsgDlgType::Confirmation, QMessageBox::Ok | QMessageBox::Cancel);
  // The target is set before the dialog runs, so there is nothing to close yet. The choice is
  // noted, and showEvent queues the reject to run once showing is finished.
  if (answer == QMessageBox::Cancel) fCloseWhenShown = true;
}

void TInsertLinkForm::showEvent(QShowEvent* event) {
  TBaseForm::showEvent(event);
  if (UsesChooser(fMode) && cboLink->currentText().isEmpty() && cboLink->isEditable())
    cboLink->setEditText(kUrlPrompt);
  if (UsesChooser(fMode) && editText->isReadOnly())
    cboLink->setFocus();
  else
    editText->setFocus();
  // The linked project is gone and the user chose not to go on.
  if (fCloseWhenShown) QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
}

void TInsertLinkForm::Refuse(const std::string& text, QWidget* field, bool error) {
  MessageDlg(text, error ? TMsgDlgType::Error : TMsgDlgType::Information, QMessageBox::Ok);
  field->setFocus();
}

bool TInsertLinkForm::AcceptProject() {
  const TEnumFolder* node = fProjects ? fProjects->GetSelected() : nullptr;
  // The chooser may also stand on a folder, which ProjectLinkState can mark selectable; OK takes
  // just a project or a scrapbook.
  if (!node || (node->Kind != fkProject && node->Kind != fkScrapbook)) {
    Refuse("Select a project to link to", cboLink);
    return false;
  }
  if (!fProjects->IsSelectedEnabled()) {
    Refuse("Use of the selected project requires additional access permissions\r\n\r\n"
           "If required, contact your Administrator with above details.",
           cboLink, true);
    return false;
  }
  fTargetId = node->Id;
  return true;
}

bool TInsertLinkForm::AcceptUrl() {
  fUrl = cboLink->currentText().trimmed();
  if (fUrl.isEmpty()) {
    Refuse("Enter link url", cboLink);
    return false;
  }
  // The prompt alone is no address: the dialog closes and nothing is linked.
  if (fUrl.compare(kUrlPrompt, Qt::CaseInsensitive) == 0) {
    fUrl.clear();
    return true;
  }
  // The trimmed address goes back into the box first, because the history is given the box and not
  // the string.
  cboLink->setEditText(fUrl);
  if (fHistory) fHistory->Remember(cboLink);
  return true;
}

bool TInsertLinkForm::AcceptInput() {
  fLinkText = editText->text().trimmed();
  if (fLinkText.isEmpty()) {
    Refuse("Enter hyperlink text", editText);
    return false;
  }
  if (fMode == lkProject) return AcceptProject();
  if (fMode == lkHyperlink) return AcceptUrl();
  return true;
}

void TInsertLinkForm::done(int result) {
  // Leaving without the base call is what keeps the dialog open. Cancel skips the checks, so the
  // results may still hold values from an earlier refused OK and count only after acceptance.
  if (result == QDialog::Accepted && !AcceptInput()) return;
  TBaseForm::done(result);
}
