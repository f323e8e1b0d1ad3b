/*
 * Covers a topic folder's way from a typed name to a selected tree node. The dialog checks the
 * name against the client's folder tree and only keeps it; the sending functions then wrap it in a
 * folder record under a request id from TNewFolderRequests. When the server's creation reply
 * comes, CreatedFolder matches that id and reads the new folder's id from the text.
 * TFolderSelectWhenPlaced takes the folder id and holds it until the tree has a node for it.
 */
#include "workspace/FCreateFolder.h"

#include <QAbstractItemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <fmt/printf.h>

#include "core/ErrorRec.h"
#include "core/HookIds.h"
#include "core/TextUtils.h"
#include "core/VersionedRecord.h"
#include "core/records/EnumFolders.h"
#include "core/records/Permissions.h"
#include "rpc/BrowserClient.h"
#include "ui/adapters/FolderTVProxy.h"
#include "ui/controls/EllipsisLabel.h"
#include "ui/forms/DialogButtons.h"

namespace {

// The creation reply's change part: event 40 with sub-code 0x80.
constexpr int32_t kFolderCreatedChange = 0x8000;

void ShowFolderNameError(const std::string& text) { MessageDlg(text, TMsgDlgType::Error, QMessageBox::Ok); }

}  // namespace

TCreateFolderForm::TCreateFolderForm(TBrowserClient& client, QWidget* owner) : TBaseForm(owner), fClient(client) {
  setObjectName("CreateFolderForm");
  setWindowTitle(QStringLiteral("Create Topic Folder"));
  setToolTip(QStringLiteral("Organize your projects in Topic Folders e.g. Finance, News etc."));
  SetHelpContext(kCreateFolderHelp);
  auto* grid = new QGridLayout(this);
  lblName = new QLabel(QStringLiteral("Folder Name"), this);
  lblName->setObjectName("lblName");
  editName = new QLineEdit(this);
  editName->setObjectName("editName");
  editName->setToolTip(QStringLiteral("Specify a name for this folder"));
  // The limit counts QString characters, so a name with non-ASCII letters can take more than 25
  // bytes once it is UTF-8 in the record.
  editName->setMaxLength(kFolderNameMax);
  lblName->setBuddy(editName);
  lblParentPath = new TEllipsisLabel(this);
  lblParentPath->setObjectName("lblParentPath");
  lblParentPath->SetCaption(QStringLiteral("Parent Path"));
  lblParentPath->AutoTextHint = true;
  grid->addWidget(lblName, 0, 0);
  grid->addWidget(editName, 0, 1);
  grid->addWidget(lblParentPath, 1, 0, 1, 2);
  grid->addLayout(NewOkCancelRow(this, btnOk, btnCancel), 2, 0, 1, 2);
  grid->setColumnStretch(1, 1);
  resize(330, 110);
}

// The id is kept even when the folder is unknown, because CheckName looks for duplicates under it
// whatever the label shows.
void TCreateFolderForm::SetParentFolder(int32_t parentId) {
  fParentId = parentId;
  if (!fClient.Folders.FindById(parentId)) return;
  // The label shows "&" as an accelerator mark: a folder's own "&" is doubled.
  lblParentPath->SetCaption(QString::fromStdString(fClient.Folders.GetPath(parentId)).replace('&', QStringLiteral("&&")));
}

void TCreateFolderForm::SetFolder(int32_t folderId) {
  fFolderId = folderId;
  if (const TEnumFolder* folder = fClient.Folders.FindById(folderId))
    editName->setText(QString::fromStdString(folder->Name));
}

// Returning without the base call keeps the modal loop running. Cancel skips the check, so it
// closes with any text in the box and leaves fFolderName as it was.
void TCreateFolderForm::done(int result) {
  if (result == QDialog::Accepted && !CheckName()) {
    editName->setFocus();
    return;
  }
  TBaseForm::done(result);
}

bool TCreateFolderForm::CheckName() {
  // Trimming comes first, so a name of blanks alone counts as empty and the duplicate search sees
  // the same text that is stored.
  const std::string name = Trim(editName->text().toStdString());
  if (name.empty()) {
    ShowFolderNameError("Enter a folder name");
    return false;
  }
  if (name.find('\\') != std::string::npos) {
    ShowFolderNameError("Folder name cannot contain the '\\' character");
    return false;
  }
  const TEnumFolder* same = fClient.Folders.FindChildByName(fParentId, name);
  // When renaming, the folder finds itself under its old name and must pass. For a new folder
  // fFolderId stays 0, so a match with any other id is refused.
  if (same && same->Id != fFolderId) {
    // The search covers projects as well as folders: the two share one set of names under a
    // parent, and the message tells which kind is in the way.
    const char* format = same->Kind == fkFolder ? "A folder titled '%s' already exists under the parent folder '%s'"
                                                : "A project titled '%s' already exists under the parent folder '%s'";
    ShowFolderNameError(fmt::sprintf(format, name, fClient.Folders.GetName(fParentId)));
    return false;
  }
  fFolderName = name;
  return true;
}

bool TCreateFolderForm::AskNewFolderName(TBrowserClient& client, QWidget* owner, int32_t parentId,
                                         std::string& name) {
  TCreateFolderForm form(client, owner);
  form.SetParentFolder(parentId);
  // On Cancel the caller's name is left untouched.
  if (RunModal(&form) != QDialog::Accepted) return false;
  name = form.FolderName();
  return true;
}

TNewFolderParent CheckNewFolderParent(const TBrowserClient& client, const TEnumFolder* parent) {
  // The null test must stay ahead of the reads of parent. The kind is tested before the right, so
  // a project node gives NotAFolder whatever the user's rights are.
  if (!parent || IsProjectKind(parent->Kind)) return TNewFolderParent::NotAFolder;
  if (!client.Permissions.CanAdd(client.GetUserId(), parent->Id, pcProjectAccess)) return TNewFolderParent::NoAddRight;
  return TNewFolderParent::Fits;
}

// ---- sending -----------------------------------------------------------------------

bool SendFolderRecord(TBrowserClient& client, const TEnumFolder& folder, uint32_t requestId) {
  std::string record;
  if (!SaveBlockToStr(kRecordVersion, TEnumFolder::Tag, [&folder](TStream& s, uint16_t v) { folder.WriteToStream(s, v); },
                      record)) {
    ReportError(LastErr());
    return false;
  }
  // True means only that the record was written and handed to FolderUpdate. Whether the server
  // made the folder shows later, in the reply.
  client.FolderUpdate(record, 0, requestId);
  return true;
}

// No Id is set here; the new folder's id is learned from the creation reply.
bool SendNewTopicFolder(TBrowserClient& client, int32_t parentId, const std::string& name, uint32_t requestId) {
  TEnumFolder folder;
  folder.Name = name;
  folder.ParentId = parentId;
  folder.Kind = fkFolder;
  folder.OwnerId = client.GetUserId();
  return SendFolderRecord(client, folder, requestId);
}

// ---- the requests of one dialog ----------------------------------------------------

namespace {

// Each dialog's new folders take ids from a block of their own.
uint32_t NextNewFolderBlock() {
  static uint32_t dialogs = 0;
  // The first dialog gets 0x5C000000, the second 0x5C001000. After 0x4000 dialogs the blocks start
  // over, so the ids stay below 0x60000000.
  return kNewFolderIdBase + (dialogs++ % 0x4000) * kNewFolderIdBlock;
}

}  // namespace

TNewFolderRequests::TNewFolderRequests() : fBlock(NextNewFolderBlock()) {}

uint32_t TNewFolderRequests::Next() {
  fLast = fLast == 0 ? fBlock : fLast + 1;
  // Wrapping inside the block keeps a long-lived dialog from running into the ids of the next one.
  if (fLast >= fBlock + kNewFolderIdBlock) fLast = fBlock;
  return fLast;
}

int32_t TNewFolderRequests::CreatedFolder(int32_t code, intptr_t data, const std::string& text) const {
  if (HookChange(code) != kFolderCreatedChange || fLast == 0) return 0;
  const uint32_t request = static_cast<uint32_t>(data);
  // Ids from fBlock up to the last one given out are accepted, so a late reply to an earlier
  // request still counts.
  if (request < fBlock || request > fLast || text.size() < 4) return 0;
  // The new node's id, 32 bits little-endian.
  uint32_t id = 0;
  // Goes from the highest byte down: 2A 01 00 00 gives 0x12A, folder 298. The cast to uint8_t
  // keeps a byte above 0x7F from being sign-extended over the others.
  for (int i = 3; i >= 0; --i) id = (id << 8) | static_cast<uint8_t>(text[i]);
  return static_cast<int32_t>(id);
}

// ---- selecting a new folder ----------------------------------------------------------

TFolderSelectWhenPlaced::TFolderSelectWhenPlaced(TFolderTVProxy& proxy, QTreeWidget* tree)
    : QObject(tree), fProxy(proxy) {
  // Queued, so TryNow runs from the event loop after the insertion is over and not in the middle
  // of it. As a child of the tree this object goes with it; the proxy must live as long.
  connect(tree->model(), &QAbstractItemModel::rowsInserted, this, &TFolderSelectWhenPlaced::TryNow,
          Qt::QueuedConnection);
}

void TFolderSelectWhenPlaced::Select(int32_t folderId) {
  // A newer folder replaces one still waiting.
  fPending = folderId;
  TryNow();
}

void TFolderSelectWhenPlaced::TryNow() {
  if (fPending == 0 || !fProxy.FindNode(fPending)) return;
  fProxy.SelectFolder(fPending);
  // Cleared once selected, so that later insertions do not pull the selection back from where the
  // user has moved it.
  fPending = 0;
}
