// TMoveFolderForm: the modal dialog that chooses a new parent for a project
// or topic folder of the project tree, and sends the move. The tree shows
// only where the node may go (NodeFilter); OK checks the choice and sends a
// copy of the node with the new parent (FolderUpdate, no request id). Any
// other close sends nothing.
//
// "New folder" makes a topic folder under the selected one on the way: the
// name comes from the create-folder dialog (TCreateFolderForm unless the
// caller gives another; none greys the button), the record goes with
// FolderUpdate under a request id of the dialog's own range, and when the
// server's creation reply (hub event 0x8028) brings that id, the new folder
// is selected, at once or as soon as it arrives in the tree.
//
// GUI thread only. The client and the hub outlive the dialog.
#pragma once

#include <QtGlobal>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ui/forms/FBase.h"
#include "workspace/FCreateFolder.h"
#include "ui/forms/HelpContexts.h"

class QLabel;
class QPushButton;
class QToolButton;
class QTreeWidget;
class TBrowserClient;
class TEllipsisLabel;
class TEnumFolder;
class TFolderTVProxy;
class THooks;

constexpr THelpContext kMoveFolderHelp = kHelpMoveFolder;

class TMoveFolderForm : public TBaseForm {
  Q_OBJECT

 public:
  TMoveFolderForm(TBrowserClient& client, THooks& hub, QWidget* owner = nullptr);
  ~TMoveFolderForm() override;

  // The node to move (a project or a topic folder): its path shows at the
  // top and the tree fills.
  void SetFolder(int32_t id);
  // Runs the dialog; true on OK (the move is sent).
  bool Execute();

  int32_t FolderId() const { return fFolderId; }
  // The new parent chosen (after OK).
  int32_t NewParentId() const { return fNewParentId; }
  // The id of the last new-folder request (0: none yet).
  uint32_t RequestId() const { return fRequests.Last(); }
  TFolderTVProxy& Tree() const { return *fProxy; }

  // The state of a node in the tree (ui/adapters/FolderAccess.h), by its
  // kind, the user's rights and where the moved node lies.
  void NodeFilter(const TEnumFolder& node, int32_t& state) const;

  // The create-folder dialog: the name of a new folder under the parent;
  // false when the user cancelled. TCreateFolderForm (owned by this dialog)
  // until another is given.
  using TCreateFolderDialog = std::function<bool(int32_t parentId, std::string& name)>;
  void SetCreateFolderDialog(TCreateFolderDialog dialog);

  // OK runs the checks and sends; the dialog stays open when one fails.
  void done(int result) override;

  // The controls, named as the dialog names them.
  TEllipsisLabel* lblToMove = nullptr;
  QTreeWidget* tvFolders = nullptr;
  QToolButton* btnNewFolder = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;

 private:
  void BuildControls();
  int32_t StateOf(const TEnumFolder& node, int depth) const;
  bool CheckTarget();
  void SendMove();
  void NewFolderClicked();
  void FolderEvent(int32_t code, intptr_t data, const std::string& text);

  TBrowserClient& fClient;
  THooks& fHub;
  std::unique_ptr<TFolderTVProxy> fProxy;
  TCreateFolderDialog fCreateFolderDialog;
  int32_t fFolderId = 0;
  bool fMovingTopic = false;
  int32_t fNewParentId = 0;
  TNewFolderRequests fRequests;
  TFolderSelectWhenPlaced* fSelectNew = nullptr;
};
