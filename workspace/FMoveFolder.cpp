/*
 * Lets the user pick a new parent for a folder or project and sends the move as a changed folder
 * record. SetFolder has to run before Execute, because the tree filter and the checks on OK both
 * work from the id it stores. The filter grades each node by kind, position and rights. On OK,
 * CheckTarget tests the selection again against the client's folder list, and SendMove then sends
 * a copy of the record with the new ParentId. A folder created from within the dialog comes back
 * as a hub event, which leads to its selection in the tree.
 */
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

void ShowError(const std::string& text) { MessageDlg(text, TMsgDlgType::Error, QMessageBox::Ok); }

}  // namespace

// The controls come first: the proxy is built on tvFolders, and SetCreateFolderDialog enables or
// disables btnNewFolder.
TMoveFolderForm::TMoveFolderForm(TBrowserClient& client, THooks& hub, QWidget* owner)
    : TBaseForm(owner), fClient(client), fHub(hub) {
  setObjectName("MoveFolderForm");
  setWindowTitle(QStringLiteral("Move Folder/Project"));
  SetHelpContext(kMoveFolderHelp);
  BuildControls();
  fProxy = std::make_unique<TFolderTVProxy>(tvFolders, &fClient);
  fProxy->SetFolderFilter([this](const TEnumFolder& node, int32_t& state) { NodeFilter(node, state); });
  fSelectNew = new TFolderSelectWhenPlaced(*fProxy, tvFolders);
  fHub.AddHook(chFolders, this, &TMoveFolderForm::FolderEvent);
  SetCreateFolderDialog([this](int32_t parentId, std::string& name) {
    return TCreateFolderForm::AskNewFolderName(fClient, this, parentId, name);
  });
}

// The hook goes first so that no folder event reaches a form whose proxy is already gone. The
// proxy is released while tvFolders still exists, since Qt deletes child widgets later, in the
// base destructor.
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

// Replaces the dialog set by the constructor. An empty function turns the button off.
void TMoveFolderForm::SetCreateFolderDialog(TCreateFolderDialog dialog) {
  fCreateFolderDialog = std::move(dialog);
  btnNewFolder->setEnabled(static_cast<bool>(fCreateFolderDialog));
}

// The id and fMovingTopic are set before the proxy gets its data, because the filter depends on
// fFolderId. An unknown id leaves fMovingTopic false and is refused later by CheckTarget.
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

// Grades one node for the tree. Rights are asked for the current user, and depth counts the steps
// taken up through parents.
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
      // With three nodes in a loop, depths 0, 1 and 2 still climb and depth 3 yields fsCarrier. A
      // missing parent gives the same result.
      const int32_t state = parent && depth < fClient.Folders.Count() ? StateOf(*parent, depth + 1) : fsCarrier;
      // Below a parent that can't be chosen, the project takes over the parent's state. Otherwise
      // it is grey if the user may modify it and hidden if not, so a project is never selectable
      // itself.
      if (state != fsSelectable) return state;
      return rights.CanModify(user, node.Id, pcProjectAccess) ? fsGrey : fsHidden;
    }
    case fkPersonal:
    case fkFolder: {
      // Moving a folder below itself would cut the branch off in a loop, so its descendants are
      // not offered.
      if (fClient.Folders.IsAncestorOf(fFolderId, node.Id)) return fsHidden;
      // FolderKind tells which top branch the node sits in, as opposed to the node's own kind
      // tested above.
      switch (fClient.Folders.FolderKind(node.Id)) {
        case fkTop0:
          return rights.CanAdd(user, node.Id, pcProjectAccess) ? fsSelectable : fsCarrier;
        case fkTop1:
          // In this branch the add right alone is not enough: the home user found through the
          // parent must also be the current user.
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
  // A failed check returns without calling the base, which keeps the dialog open for another
  // choice. Cancelling skips both the checks and the send.
  if (result == QDialog::Accepted) {
    if (!CheckTarget()) return;
    SendMove();
  }
  TBaseForm::done(result);
}

// Looks everything up afresh, since folders can change while the dialog is open. fNewParentId is
// set only when all checks pass.
bool TMoveFolderForm::CheckTarget() {
  const TEnumFolder* moved = fClient.Folders.FindById(fFolderId);
  if (!moved || moved->IsDeleted()) {
    ShowError("Folder/project being moved no longer exists");
    return false;
  }
  // Selectable in the tree is not sufficient: an fkTop0 node is accepted for a folder but refused
  // for a project, and an fkPersonal node is refused for both.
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
  // The filter already hides these nodes, but the test here uses the folder list as it is now and
  // keeps a loop from being sent.
  if (fClient.Folders.IsAncestorOf(fFolderId, target->Id)) {
    ShowError("Folder selected as new parent folder is a child folder of folder to be moved");
    tvFolders->setFocus();
    return false;
  }
  fNewParentId = target->Id;
  return true;
}

// Call only after CheckTarget has succeeded, because the lookup is dereferenced directly. The
// change is made on a copy, so the client's own record keeps its old parent here.
void TMoveFolderForm::SendMove() {
  TEnumFolder moved;
  moved.Assign(*fClient.Folders.FindById(fFolderId));
  moved.ParentId = fNewParentId;
  SendFolderRecord(fClient, moved, 0);
}

// ---- a new folder on the way ----------------------------------------------------------

void TMoveFolderForm::NewFolderClicked() {
  if (!fCreateFolderDialog) return;
  const TEnumFolder* parent = fProxy->GetSelected();
  // The selection may be null at this point; only the Fits case goes on to use it.
  switch (CheckNewFolderParent(fClient, parent)) {
    case TNewFolderParent::NotAFolder:
      ShowError("Select a parent project folder to contain your new folder");
      tvFolders->setFocus();
      return;
    case TNewFolderParent::NoAddRight:
      ShowError(std::string("Use of the selected parent folder requires additional access rights") +
                kAskYourAdministrator);
      tvFolders->setFocus();
      return;
    case TNewFolderParent::Fits:
      break;
  }
  // The id is taken before the name dialog runs, so the node pointer isn't needed after a wait in
  // which the folder list may change.
  const int32_t parentId = parent->Id;
  std::string name;
  if (!fCreateFolderDialog(parentId, name)) return;
  // The number from fRequests ties this request to the event that FolderEvent later receives.
  SendNewTopicFolder(fClient, parentId, name, fRequests.Next());
}

// Folder events also arrive for other changes; fRequests yields a nonzero id only for a folder to
// be selected, and zero is ignored.
void TMoveFolderForm::FolderEvent(int32_t code, intptr_t data, const std::string& text) {
  if (const int32_t made = fRequests.CreatedFolder(code, data, text)) fSelectNew->Select(made);
}
