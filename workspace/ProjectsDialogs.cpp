/*
 * Binds the questions the commands ask to the program's own dialogs and returns them as one set of
 * functions. The functions keep the client and hub by reference, so both must outlive the returned
 * set and its copies. A false answer means the user cancelled, and callers then drop the command;
 * answers come back through the reference parameters.
 */
#include "workspace/ProjectsDialogs.h"

#include "rpc/BrowserClient.h"
#include "ui/forms/FBase.h"
#include "ui/forms/FileDialogs.h"
#include "workspace/EditProjectProperties.h"
#include "workspace/FCreateFolder.h"
#include "workspace/FProjectCategories.h"

namespace projects_dialogs {

// A new folder's name, or a folder's new name under the caption.
bool AskFolderName(TBrowserClient& client, QWidget* owner, int32_t parentId, int32_t folderId,
                   const std::string& caption, std::string& name) {
  // Folder id 0 means a new folder, and the caption is then not used: (parent 12, folder 0) asks
  // for a new name under 12, (12, 40) edits the name of 40.
  if (folderId == 0) return TCreateFolderForm::AskNewFolderName(client, owner, parentId, name);
  TCreateFolderForm form(client, owner);
  if (!caption.empty()) form.setWindowTitle(QString::fromStdString(caption));
  form.SetParentFolder(parentId);
  form.SetFolder(folderId);
  // The caller's name is written only on OK.
  if (RunModal(&form) != QDialog::Accepted) return false;
  name = form.FolderName();
  return true;
}

bool AskSaveFileName(QWidget* owner, const std::string& title, const std::string& folder,
                     const std::string& proposedName, std::string& path) {
  TFileDialogOptions options;
  options.Title = title;
  options.Filter = "All Files (*.*)|*.*";
  options.Folder = folder;
  options.FileName = proposedName;
  // The dialog itself asks about replacing an existing file, so the caller passes the path on
  // without asking again.
  options.ConfirmOverwrite = true;
  return ChooseSaveFile(options, path, owner);
}

}  // namespace projects_dialogs

using namespace projects_dialogs;

TProjectsDialogs DefaultProjectsDialogs(TBrowserClient& client, THooks& hub, bool onlyChangedKeywords) {
  TProjectsDialogs dialogs;
  dialogs.FolderName = [&client](QWidget* owner, int32_t parentId, int32_t folderId, const std::string& caption,
                                 std::string& name) {
    return AskFolderName(client, owner, parentId, folderId, caption, name);
  };
  dialogs.ProjectProperties = [&client, &hub, onlyChangedKeywords](QWidget* owner, int32_t projectId) {
    TProjectPropertiesOptions options;
    options.OnlyChangedKeywords = onlyChangedKeywords;
    // Uses the owner it is called with, so the categories window belongs to the dialog that opened
    // it.
    options.CategoriesDialog = [&client](int32_t id, QWidget* dialogOwner) {
      TProjectCategoriesForm::ShowForProject(client, dialogOwner, id);
    };
    return EditProjectProperties(client, hub, projectId, options, owner);
  };
  dialogs.TransferCategory = [&client](QWidget* owner, int32_t projectId, int32_t& categoryId,
                                       std::string& categoryName) {
    return SelectProjectTransferCategory(owner, client, projectId, categoryId, categoryName);
  };
  dialogs.SaveFileName = AskSaveFileName;
  return dialogs;
}
