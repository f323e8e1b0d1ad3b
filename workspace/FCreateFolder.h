// TCreateFolderForm: the modal dialog that asks for the name of a new topic
// folder under a parent, or for the new name of an existing folder. It
// sends nothing: its caller reads FolderName after OK and sends the folder
// record (SendNewTopicFolder for a new one).
//
// Beside it, what the dialogs that make folders on the way share: the
// request ids of their new folders (a block of their own per dialog), the
// reading of the server's creation reply, and selecting the new folder in a
// tree once it is placed there.
//
// GUI thread only. The client outlives the dialog.
#pragma once

#include <QObject>
#include <cstdint>
#include <string>

#include "ui/forms/FBase.h"
#include "ui/forms/HelpContexts.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class TBrowserClient;
class TEllipsisLabel;
class TEnumFolder;
class TFolderTVProxy;

constexpr THelpContext kCreateFolderHelp = kHelpCreateFolder;
constexpr int kFolderNameMax = 25;

class TCreateFolderForm : public TBaseForm {
  Q_OBJECT

 public:
  explicit TCreateFolderForm(TBrowserClient& client, QWidget* owner = nullptr);

  // The parent's path shows in the path label; an unknown parent leaves
  // the label as it is.
  void SetParentFolder(int32_t parentId);
  // The folder whose name is edited (after the parent): its name fills the
  // name box, and it does not count as a duplicate of itself.
  void SetFolder(int32_t folderId);
  // The trimmed name accepted by OK.
  const std::string& FolderName() const { return fFolderName; }

  // OK runs the checks; the dialog stays open when one fails.
  void done(int result) override;

  // Asks for a new folder's name under the parent (owner: `owner`); false
  // when the user cancelled. The move-folder dialog's create-folder dialog.
  static bool AskNewFolderName(TBrowserClient& client, QWidget* owner, int32_t parentId, std::string& name);

  // The controls, named as the dialog names them.
  QLabel* lblName = nullptr;
  QLineEdit* editName = nullptr;
  TEllipsisLabel* lblParentPath = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;

 private:
  bool CheckName();

  TBrowserClient& fClient;
  int32_t fParentId = 0;
  int32_t fFolderId = 0;
  std::string fFolderName;
};

// Whether the user may make a topic folder under a node (null: none
// selected): a node of a project kind cannot hold one, and the user needs
// the add right on it.
enum class TNewFolderParent { Fits, NotAFolder, NoAddRight };
TNewFolderParent CheckNewFolderParent(const TBrowserClient& client, const TEnumFolder* parent);
// The line that tells an administrator's help is needed, after a message.
constexpr const char* kAskYourAdministrator = "\n\nIf required, contact your Administrator with above details.";

// Sends the folder record (block type 13) with FolderUpdate under the
// request id; false (reported) when it cannot be written.
bool SendFolderRecord(TBrowserClient& client, const TEnumFolder& folder, uint32_t requestId);
// A new topic folder named `name` under the parent, owned by the user.
bool SendNewTopicFolder(TBrowserClient& client, int32_t parentId, const std::string& name, uint32_t requestId);

// The first request id of the dialogs' new folders: far above the client's
// own request ids, which count up from 1, and apart from the other dialogs'.
constexpr uint32_t kNewFolderIdBase = 0x5C000000;
constexpr uint32_t kNewFolderIdBlock = 0x1000;

// The request ids of one dialog's new folders, from a block of its own, so
// that a late reply to an earlier request selects that earlier folder and
// never a folder another dialog asked for.
class TNewFolderRequests {
 public:
  TNewFolderRequests();
  // The id of the next request.
  uint32_t Next();
  // The id of the last request (0: none yet).
  uint32_t Last() const { return fLast; }
  // The server's creation reply (hub event 40, change 0x80) to one of these
  // requests: the new folder's id; 0 for any other event.
  int32_t CreatedFolder(int32_t code, intptr_t data, const std::string& text) const;

 private:
  uint32_t fBlock;
  uint32_t fLast = 0;
};

// Selects a folder in a tree now, or as soon as the tree places it (a reply
// can come before the folder arrives in the client's folder tree).
class TFolderSelectWhenPlaced : public QObject {
 public:
  TFolderSelectWhenPlaced(TFolderTVProxy& proxy, QTreeWidget* tree);
  void Select(int32_t folderId);

 private:
  void TryNow();

  TFolderTVProxy& fProxy;
  int32_t fPending = 0;
};
