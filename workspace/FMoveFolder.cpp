#include "workspace/FMoveFolder.h"

#include <QAbstractItemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

#include "core/ErrorRec.h"
#include "core/HookIds.h"
#include "core/VersionedRecord.h"
#include "core/ohooks.h"
#include "core/records/EnumFolders.h"
#include "core/records/Permissions.h"
#include "rpc/BrowserClient.h"
#include "ui/adapters/FolderTVProxy.h"
#include "ui/controls/EllipsisLabel.h"
#include "ui/forms/DialogButtons.h"

namespace {

// The creation reply's change part: event 40 with sub-code 0x80.
constexpr int32_t kFolderCreatedChange = 0x8000;

// Each dialog's new folders take ids from a block of their own.
uint32_t NextRequestBlock() {
  static uint32_t dialogs = 0;
  return kNewFolderIdBase + (dialogs++ % 0x4000) * kNewFolderIdBlock;
}

bool SendFolder(TBrowserClient& client, const TEnumFolder& folder, uint32_t requestId) {
  std::string record;
  if (!SaveBlockToStr(kRecordVersion, TEnumFolder::Tag, [&folder](TStream& s, uint16_t v) { folder.WriteToStream(s, v); },
                      record)) {
    ReportError(LastErr());
    return false;
  }
  client.FolderUpdate(record, 0, requestId);
  return true;
}

void ShowError(const std::string& text) { MessageDlg(text, TMsgDlgType::Error, QMessageBox::Ok); }

}  // namespace

TMoveFolderForm::TMoveFolderForm(TBrowserClient& client, THooks& hub, QWidget* owner)
    : TBaseForm(owner), fClient(client), fHub(hub), fIdBlock(NextRequestBlock()) {
  setObjectName("MoveFolderForm");
  setWindowTitle(QStringLiteral("Move Folder/Project"));
  SetHelpContext(kMoveFolderHelp);
  BuildControls();
  fProxy = std::make_unique<TFolderTVProxy>(tvFolders, &fClient);
  fProxy->SetFolderFilter([this](const TEnumFolder& node, int32_t& state) { NodeFilter(node, state); });
  fHub.AddHook(chFolders, this, &TMoveFolderForm::FolderEvent);
  // A new folder reported before the tree held it is selected once it is placed.
  connect(tvFolders->model(), &QAbstractItemModel::rowsInserted, this, &TMoveFolderForm::SelectWhenPlaced,
          Qt::QueuedConnection);
}

TMoveFolderForm::~TMoveFolderForm() {
  fHub.RemoveHook(this, &TMoveFolderForm::FolderEvent);
  fProxy.reset();
}

void TMoveFolderForm::BuildControls() {
  auto* grid = new QGridLayout(this);
  auto* header = new QLabel(QStringLiteral("Folder/Project to move:"), this);
  header->setObjectName("lblSelectedHeader");
  lblToMove = new TEllipsisLabel(this);
  lblToMove->setObjectName("lblToMove");
  lblToMove->AutoTextHint = true;
  QPalette look = lblToMove->palette();
  look.setColor(QPalette::WindowText, look.color(QPalette::Highlight));
  lblToMove->setPalette(look);
  grid->addWidget(header, 0, 0, 1, 2);
  grid->addWidget(lblToMove, 1, 0, 1, 2);

  auto* select = new QLabel(QStringLiteral("Select Destination:"), this);
  select->setObjectName("Label1");
  btnNewFolder = new QToolButton(this);
  btnNewFolder->setObjectName("btnNewFolder");
  btnNewFolder->setText(QStringLiteral("+"));
  btnNewFolder->setToolTip(QStringLiteral("Create New Folder"));
  btnNewFolder->setStatusTip(QStringLiteral("Create a new folder here"));
  btnNewFolder->setAutoRaise(true);
  btnNewFolder->setEnabled(false);  // until the caller gives the create-folder dialog
  connect(btnNewFolder, &QToolButton::clicked, this, &TMoveFolderForm::NewFolderClicked);
  grid->addWidget(select, 2, 0);
  grid->addWidget(btnNewFolder, 2, 1, Qt::AlignRight);

  tvFolders = new QTreeWidget(this);
  tvFolders->setObjectName("tvFolders");
  tvFolders->setIndentation(19);
  tvFolders->setEditTriggers(QAbstractItemView::NoEditTriggers);
  select->setBuddy(tvFolders);
  grid->addWidget(tvFolders, 3, 0, 1, 2);
  grid->setRowStretch(3, 1);

  QHBoxLayout* buttons = NewOkCancelRow(this, btnOk, btnCancel);
  grid->addLayout(buttons, 4, 0, 1, 2);
  resize(334, 284);
}

void TMoveFolderForm::SetCreateFolderDialog(TCreateFolderDialog dialog) {
  fCreateFolderDialog = std::move(dialog);
  btnNewFolder->setEnabled(static_cast<bool>(fCreateFolderDialog));
}

void TMoveFolderForm::SetFolder(int32_t id) {
  lblToMove->SetCaption(QString::fromStdString(fClient.Folders.GetPath(id)));
  const TEnumFolder* node = fClient.Folders.FindById(id);
  fMovingTopic = node && node->Kind == fkFolder;
  fFolderId = id;
  fProxy->SetData(&fClient.Folders);
}

bool TMoveFolderForm::Execute() { return RunModal(this) == QDialog::Accepted; }

// ---- where the node may go ------------------------------------------------------

void TMoveFolderForm::NodeFilter(const TEnumFolder& node, int32_t& state) const { state = StateOf(node, 0); }

int32_t TMoveFolderForm::StateOf(const TEnumFolder& node, int depth) const {
  const int32_t user = fClient.GetUserId();
  const TPermissions& rights = fClient.Permissions;
  switch (node.Kind) {
    case fkTop0:
      return rights.CanAdd(user, node.Id, pcProjectAccess) ? fsSelectable : fsGrey;
    case fkTop1:
      return fsGrey;
    case fkBriefcase:
      return fsHidden;
    case fkProject:
    case fkScrapbook: {
      // A project goes where its parent lets it; a damaged tree whose
      // parents loop stops after as many steps as there are nodes.
      const TEnumFolder* parent = fClient.Folders.FindById(node.ParentId);
      const int32_t state = parent && depth < fClient.Folders.Count() ? StateOf(*parent, depth + 1) : fsCarrier;
      if (state != fsSelectable) return state;
      return rights.CanModify(user, node.Id, pcProjectAccess) ? fsGrey : fsHidden;
    }
    case fkPersonal:
    case fkFolder: {
      if (fClient.Folders.IsAncestorOf(fFolderId, node.Id)) return fsHidden;
      switch (fClient.Folders.FolderKind(node.Id)) {
        case fkTop0:
          return rights.CanAdd(user, node.Id, pcProjectAccess) ? fsSelectable : fsCarrier;
        case fkTop1:
          return fClient.Folders.GetHomeUserId(node.ParentId) == user && rights.CanAdd(user, node.Id, pcProjectAccess)
                     ? fsSelectable
                     : fsCarrier;
        default:
          return fsCarrier;
      }
    }
    default:
      return fsCarrier;
  }
}

// ---- OK ----------------------------------------------------------------------------

void TMoveFolderForm::done(int result) {
  if (result == QDialog::Accepted) {
    if (!CheckTarget()) return;
    SendMove();
  }
  TBaseForm::done(result);
}

bool TMoveFolderForm::CheckTarget() {
  const TEnumFolder* moved = fClient.Folders.FindById(fFolderId);
  if (!moved || moved->IsDeleted()) {
    ShowError("Folder/project being moved no longer exists");
    return false;
  }
  const TEnumFolder* target = fProxy->GetSelected();
  // A node the tree shows greyed or only as a carrier is no place to go.
  const bool valid = target && fProxy->IsSelectedEnabled() &&
                     (target->Kind == fkFolder || (target->Kind == fkTop0 && fMovingTopic));
  if (!valid) {
    ShowError("Select a folder to use as the new parent folder");
    tvFolders->setFocus();
    return false;
  }
  if (target->Id == fFolderId) {
    ShowError("The selected folder is the folder to be moved");
    tvFolders->setFocus();
    return false;
  }
  if (target->Id == moved->ParentId) {
    ShowError("Selected folder is already the folders/projects parent");
    tvFolders->setFocus();
    return false;
  }
  if (fClient.Folders.IsAncestorOf(fFolderId, target->Id)) {
    ShowError("Folder selected as new parent folder is a child folder of folder to be moved");
    tvFolders->setFocus();
    return false;
  }
  fNewParentId = target->Id;
  return true;
}

void TMoveFolderForm::SendMove() {
  TEnumFolder moved;
  moved.Assign(*fClient.Folders.FindById(fFolderId));
  moved.ParentId = fNewParentId;
  SendFolder(fClient, moved, 0);
}

// ---- a new folder on the way ----------------------------------------------------------

void TMoveFolderForm::NewFolderClicked() {
  if (!fCreateFolderDialog) return;
  const TEnumFolder* parent = fProxy->GetSelected();
  const bool project = parent && (parent->Kind == fkProject || parent->Kind == fkSearchResults ||
                                  parent->Kind == fkScrapbook || parent->Kind == fkCommunity);
  if (!parent || project) {
    ShowError("Select a parent project folder to contain your new folder");
    tvFolders->setFocus();
    return;
  }
  if (!fClient.Permissions.CanAdd(fClient.GetUserId(), parent->Id, pcProjectAccess)) {
    ShowError(
        "Use of the selected parent folder requires additional access rights\n\nIf required, contact your "
        "Administrator with above details.");
    tvFolders->setFocus();
    return;
  }
  const int32_t parentId = parent->Id;
  std::string name;
  if (!fCreateFolderDialog(parentId, name)) return;
  TEnumFolder folder;
  folder.Name = name;
  folder.ParentId = parentId;
  folder.Kind = fkFolder;
  folder.OwnerId = fClient.GetUserId();
  // Every request of this dialog has an id of its own: a late reply to an
  // earlier one selects that earlier folder, never a stranger's.
  fRequestId = fRequestId == 0 ? fIdBlock : fRequestId + 1;
  if (fRequestId >= fIdBlock + kNewFolderIdBlock) fRequestId = fIdBlock;
  SendFolder(fClient, folder, fRequestId);
}

void TMoveFolderForm::FolderEvent(int32_t code, intptr_t data, const std::string& text) {
  if (HookChange(code) != kFolderCreatedChange || fRequestId == 0) return;
  const uint32_t request = static_cast<uint32_t>(data);
  if (request < fIdBlock || request > fRequestId || text.size() < 4) return;
  // The new node's id, 32 bits little-endian.
  uint32_t id = 0;
  for (int i = 3; i >= 0; --i) id = (id << 8) | static_cast<uint8_t>(text[i]);
  fPendingSelect = static_cast<int32_t>(id);
  SelectWhenPlaced();
}

void TMoveFolderForm::SelectWhenPlaced() {
  if (fPendingSelect == 0 || !fProxy->FindNode(fPendingSelect)) return;
  fProxy->SelectFolder(fPendingSelect);
  fPendingSelect = 0;
}
