/*
 * Both commands take a node of the folder tree, settle what may be done with it, and leave the
 * change itself to the client or to a dialog. Deleting gathers facts about the node, lets
 * TreeDeleteVerdict judge them, then either shows the refusal or asks before it sends. Editing
 * goes by the node's kind. Message boxes and dialogs run in the middle of both, so the id is
 * copied beforehand and is what the work afterwards relies on.
 */
#include "workspace/FolderNodeCommands.h"

#include <fmt/printf.h>

#include "core/ErrorRec.h"
#include "core/VersionedRecord.h"
#include "core/records/EnumFolders.h"
#include "core/records/Permissions.h"
#include "rpc/BrowserClient.h"
#include "ui/forms/FBase.h"
#include "workspace/ProjectsDialogs.h"
#include "workspace/ProjectsRules.h"

namespace {

void FolderNodeError(const std::string& text) { MessageDlg(text, TMsgDlgType::Error, QMessageBox::Ok); }

}  // namespace

void DeleteFolderNode(TBrowserClient& client, const TEnumFolder& node) {
  TTreeDeleteFacts facts;
  facts.Name = node.Name;
  facts.Type = node.Kind;
  facts.LiveChildren = client.Folders.CountChildren(node.Id);
  facts.IsOpenProject = node.Id == client.CurrentProjectId;
  facts.BranchKind = client.Folders.FolderKind(node.Id);
  facts.MayDelete = client.Permissions.HasRight(client.GetUserId(), node.Id, pcProjectAccess, prDelete);
  // Copied before the question: the tree can change while the message box is open, and `node` is
  // only a reference.
  const int32_t id = node.Id;
  const TTreeDeleteVerdict verdict = TreeDeleteVerdict(facts);
  if (verdict.Kind == TTreeDeleteVerdict::Refused) {
    // A refusal with a code goes through DoError; one with code 0 has only its text to show.
    if (verdict.ErrorCode != 0)
      DoError(verdict.ErrorCode, 0, verdict.Text);
    else
      FolderNodeError(verdict.Text);
    return;
  }
  if (MessageDlg(verdict.Text, TMsgDlgType::Confirmation, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok)
    client.FolderDelete(id, verdict.Mode);
}

void EditFolderNodeProperties(QWidget* owner, TBrowserClient& client, const TProjectsDialogs& dialogs,
                              const TEnumFolder& node) {
  if (node.Kind == fkProject || node.Kind == fkScrapbook) {
    // The dialog sends the edited record and announces its keywords on OK.
    if (dialogs.ProjectProperties) dialogs.ProjectProperties(owner, node.Id);
  } else if (node.Kind == fkFolder) {
    const int32_t id = node.Id;
    std::string name;
    if (!dialogs.FolderName || !dialogs.FolderName(owner, node.ParentId, id, "Topic Folder Properties", name)) return;
    // The dialog may have let the tree change: the node is looked up again.
    TEnumFolder* renamed = client.Folders.FindById(id);
    // Gone from the tree while the dialog was open: there is nothing left to rename, and nothing
    // is sent.
    if (!renamed) return;
    renamed->Name = name;
    std::string block;
    if (SaveBlockToStr(kRecordVersion, TEnumFolder::Tag,
                       [renamed](TStream& s, uint16_t v) { renamed->WriteToStream(s, v); }, block))
      client.FolderUpdate(block, 0, 0);
    else
      ReportError(LastErr());
  } else {
    FolderNodeError(fmt::sprintf("Cannot change properties for \"%s\"", node.Name));
  }
}
