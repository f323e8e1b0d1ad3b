// The Access Rights page: its tree of topic folders and projects (with the
// two default-rights nodes), the principals of the selected node, and the
// folder commands.
#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <fmt/printf.h>

#include "collab/FAdmin.h"
#include "collab/FSelectUserOrGroup.h"
#include "collab/PermissionUsersLBProxy.h"
#include "collab/ProjectAccessProxy.h"
#include "rpc/BrowserClient.h"
#include "ui/adapters/FolderTVProxy.h"
#include "ui/adapters/PermissionInfo.h"
#include "workspace/FCreateFolder.h"
#include "workspace/FolderNodeCommands.h"

namespace {

// The rights an administrator holds on any node.
constexpr uint8_t FullAccessRights() { return prView | prAdd | prDelete | prModify; }

// Judged by the node's own id through the client's folder list, so it covers the briefcase node
// itself.
bool InBriefcase(const TBrowserClient& client, const TEnumFolder& node) {
  return client.Folders.FolderKind(node.Id) == fkBriefcase;
}

void AdminError(const std::string& text) { MessageDlg(text, TMsgDlgType::Error, QMessageBox::Ok); }

}  // namespace

// Answers through `state` how the tree treats one node. The two default-rights nodes arrive under
// the kinds fkTop1 and fkUserHome, so in those cases the id separates them from the real nodes of
// the same kind, which are hidden. Kinds not named here fall to fsCarrier.
void TAdministrationForm::AccessFolderFilter(const TEnumFolder& node, int32_t& state) {
  switch (node.Kind) {
    case fkTop0:
      state = fsGrey;
      break;
    case fkTop1:
      if (node.Id == kWorkgroupDefaultsNode) {
        state = fsSelectable;
      } else {
        // The users' tree is never shown: the default rights stand in its place.
        state = fsHidden;
        // Meeting the real fkTop1 node is what brings in the two nodes that replace it. They are
        // the form's own records, so they have to be handed to the tree explicitly.
        PlaceDefaultsNodes();
      }
      break;
    case fkUserHome:
      state = node.Id == kUserDefaultsNode ? fsSelectable : fsHidden;
      break;
    case fkProject:
    case fkFolder:
      // A non-zero home user means the project or folder lies in some user's home, and those are
      // kept off this page.
      state = fClient.Folders.GetHomeUserId(node.Id) != 0 ? fsHidden : fsSelectable;
      break;
    case fkSearchResults:
    case fkScrapbook:
    case fkPersonal:
      state = fsHidden;
      break;
    default:
      state = fsCarrier;
      break;
  }
}

// The filter can call this before fAccessTree is set, in which case nothing is placed.
void TAdministrationForm::PlaceDefaultsNodes() {
  if (!fAccessTree) return;
  fAccessTree->UpdateRow(fUserDefaults, false);
  fAccessTree->UpdateRow(fWorkgroupDefaults, false);
}

// Turns the stored id back into a record. The default-rights ids are tested first because their
// records live in the form and not in the client's folder list. Only the id is kept between calls,
// so each call looks a folder up afresh; callers must expect null, for no selection or for an id
// the lookup does not find.
const TEnumFolder* TAdministrationForm::AccessNode() const {
  if (fAccessNodeId == kWorkgroupDefaultsNode) return &fWorkgroupDefaults;
  if (fAccessNodeId == kUserDefaultsNode) return &fUserDefaults;
  return fAccessNodeId < 0 ? nullptr : fClient.Folders.FindById(fAccessNodeId);
}

// Follows the tree's selection: a node that may be chosen sets fAccessNodeId and refreshes the
// page, while a disabled one is undone and leaves both as they were.
void TAdministrationForm::tvProjectsChange() {
  if (!fAccessTree) return;
  QTreeWidgetItem* current = tvProjects->currentItem();
  if (current && !fAccessTree->IsSelectedEnabled()) {
    // A grey node cannot be chosen: the selection stays where it was.
    const TEnumFolder* before = AccessNode();
    // fAccessNodeId still holds the previous choice at this point, so AccessNode() gives the node
    // to return to. It may have no row, and then the tree ends with nothing selected.
    QTreeWidgetItem* back = before ? fAccessTree->FindNode(before->Id) : nullptr;
    // Moving the current item back would otherwise signal the change and run this handler again.
    const QSignalBlocker quiet(tvProjects);
    tvProjects->setCurrentItem(back);
    if (!back) tvProjects->clearSelection();
    return;
  }
  // Stays -1 when nothing is selected, which AccessNode() reads as no node. The default-rights
  // rows are recognised by their tree items before GetSelected() is asked.
  int32_t id = -1;
  if (current && current == fAccessTree->FindNode(kWorkgroupDefaultsNode))
    id = kWorkgroupDefaultsNode;
  else if (current && current == fAccessTree->FindNode(kUserDefaultsNode))
    id = kUserDefaultsNode;
  else if (const TEnumFolder* node = fAccessTree->GetSelected())
    id = node->Id;
  fAccessNodeId = id;
  UpdateAccessPage();
}

// Brings the buttons, the caption and the list of principals in line with AccessNode(). The rights
// are set to the full set for every node, because this page belongs to an administrator.
void TAdministrationForm::UpdateAccessPage() {
  if (!fPrincipals) return;
  const TEnumFolder* node = AccessNode();
  fAccessRights = FullAccessRights();
  fAccessRightsList->AllowedRights = fAccessRights;
  const bool defaults = node && (node->Id == kWorkgroupDefaultsNode || node->Id == kUserDefaultsNode);
  // The default-rights nodes list a fixed kind of principal, so adding and removing entries is not
  // offered there.
  btnAdd->setVisible(!defaults);
  btnDelete->setVisible(!defaults);
  if (!node) {
    btnAdd->setEnabled(false);
    btnDelete->setEnabled(false);
    // An object id of -1 stands for no object; btnAddClick tests for it before opening its dialog.
    fPrincipals->SetObject(-1, 0, TPermissionUsersLBProxy::kEveryPrincipal);
    lblUsersAndGroups->setText("Users && Workgroups");
  } else if (node->Id == kWorkgroupDefaultsNode) {
    // Both default nodes show the same object, kNewProjectTemplate. Only the last argument
    // differs, splitting its principals into workgroups here and users in the next branch.
    fPrincipals->SetObject(kNewProjectTemplate, 0, TPermissionUsersLBProxy::kWorkgroupsOnly);
    lblUsersAndGroups->setText("Workgroup Defaults");
  } else if (node->Id == kUserDefaultsNode) {
    fPrincipals->SetObject(kNewProjectTemplate, 0, TPermissionUsersLBProxy::kUsersOnly);
    lblUsersAndGroups->setText("User Defaults");
  } else {
    btnAdd->setEnabled((fAccessRights & prAdd) != 0);
    btnDelete->setEnabled((fAccessRights & prDelete) != 0);
    fPrincipals->SetObject(node->Id, node->Kind, TPermissionUsersLBProxy::kEveryPrincipal);
    lblUsersAndGroups->setText("Users && Workgroups");
  }
}

void TAdministrationForm::btnAddClick() {
  if (fPrincipals->ObjectId() < 0) return;
  TSelectUserOrGroupForm form(this, fClient, fPrincipals->ObjectId());
  form.ShowModal();
}

void TAdministrationForm::btnDeleteClick() {
  const TPermissionInfo* row = fPrincipals->GetSelected();
  QListWidgetItem* item = lbUsersAndGroups->currentItem();
  // Both are needed: the row holds the entries to revoke, and the list item holds the caption
  // quoted in the question.
  if (!row || !item) return;
  const TPermissionInfo entries = *row;  // the answer's wait may change the list
  if (MessageDlg(fmt::sprintf("Remove access permissions for \"%s\"?", item->text().toStdString()),
                 TMsgDlgType::Confirmation, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
    RevokeAccess(fClient, entries);
}

void TAdministrationForm::menuFoldersPopup() {
  const TEnumFolder* node = AccessNode();
  // False for no selection as well, so the two items below need no null test of their own: &&
  // stops before node->Kind is read.
  const bool outsideBriefcase = node && !InBriefcase(fClient, *node);
  miFoldersNewFolder->setEnabled(outsideBriefcase &&
                                 (node->Kind == fkTop0 || node->Kind == fkPersonal || node->Kind == fkFolder));
  miFoldersProperties->setEnabled(outsideBriefcase && node->Kind == fkFolder);
  miFoldersDelete->setEnabled(true);
}

void TAdministrationForm::miFoldersNewFolderClick() {
  const TEnumFolder* node = AccessNode();
  // The default-rights nodes are not the server's: nothing goes under them.
  const bool windowOwn = node && (node->Id == kWorkgroupDefaultsNode || node->Id == kUserDefaultsNode);
  // CheckNewFolderParent is also given a null node, when nothing is selected. Fits must therefore
  // come back only for a real node, since node->Id is read straight after the switch.
  switch (windowOwn ? TNewFolderParent::NotAFolder : CheckNewFolderParent(fClient, node)) {
    case TNewFolderParent::NotAFolder:
      AdminError("Select a parent folder to contain your new folder");
      tvProjects->setFocus();
      return;
    case TNewFolderParent::NoAddRight:
      AdminError(std::string("Use of the selected parent folder requires additional access rights") +
                 kAskYourAdministrator);
      tvProjects->setFocus();
      return;
    case TNewFolderParent::Fits:
      break;
  }
  // Copied out before the name dialog opens: events run while it waits, and the folder record may
  // not stay where it was.
  const int32_t parentId = node->Id;
  std::string name;
  if (!TCreateFolderForm::AskNewFolderName(fClient, this, parentId, name)) return;
  // Made on the first new folder; each request then takes its own value from Next().
  if (!fNewFolders) fNewFolders = std::make_unique<TNewFolderRequests>();
  SendNewTopicFolder(fClient, parentId, name, fNewFolders->Next());
}

void TAdministrationForm::miFoldersDeleteClick() {
  if (const TEnumFolder* node = AccessNode()) DeleteFolderNode(fClient, *node);
}

// Projects and the scrapbook are passed over silently, other kinds except fkFolder get an error
// message, and only a topic folder opens the dialog.
void TAdministrationForm::miFoldersPropertiesClick() {
  const TEnumFolder* node = AccessNode();
  if (!node || node->Kind == fkProject || node->Kind == fkScrapbook) return;
  if (node->Kind != fkFolder) {
    AdminError(fmt::sprintf("Cannot change properties for \"%s\"", node->Name));
    return;
  }
  const int32_t id = node->Id;
  TCreateFolderForm form(fClient, this);
  form.setWindowTitle("Topic Folder Properties");
  form.SetParentFolder(node->ParentId);
  form.SetFolder(id);
  if (RunModal(&form) != QDialog::Accepted) return;
  // Only the server renames: the tree shows the new name when its change arrives.
  const TEnumFolder* edited = fClient.Folders.FindById(id);
  // The folder may have gone while the dialog was open; then there is nothing to rename.
  if (!edited) return;
  // Working on a copy leaves the client's own record untouched, and every field but the name is
  // sent as it now stands, not as it was before the dialog.
  TEnumFolder renamed = *edited;
  renamed.Name = form.FolderName();
  SendFolderRecord(fClient, renamed, 0);
}
