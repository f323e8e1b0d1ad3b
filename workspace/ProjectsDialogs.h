// The dialogs the projects window's commands open that are built beside
// the window: the create-folder dialog (new topic folder, and its
// "Topic Folder Properties" form for renaming), the project properties
// dialog, the "Transfer to Category" choice and the save dialog. The
// window asks through these functions, so that each is bound in one place;
// an unbound one answers as a cancelled dialog. Tests may replace them.
// GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class QWidget;
class TBrowserClient;
class THooks;

struct TProjectsDialogs {
  // A folder name: a new folder under `parentId` (`folderId` 0) or the new
  // name of `folderId`, under the caption. True on OK with the name.
  std::function<bool(QWidget* owner, int32_t parentId, int32_t folderId, const std::string& caption,
                     std::string& name)>
      FolderName;
  // The properties dialog of the project; on OK the edited record is sent
  // and its keywords announced. True on OK.
  std::function<bool(QWidget* owner, int32_t projectId)> ProjectProperties;
  // The category of the project that added items go into: the chosen id,
  // or -1 with the typed name of a new one. True on OK.
  std::function<bool(QWidget* owner, int32_t projectId, int32_t& categoryId, std::string& categoryName)>
      TransferCategory;
  // A file to save to: the dialog's title, the folder it starts in, the
  // proposed name. True on OK with the chosen path.
  std::function<bool(QWidget* owner, const std::string& title, const std::string& folder,
                     const std::string& proposedName, std::string& path)>
      SaveFileName;
};

// The dialogs of a window on this client and hub (ProjectsDialogs.cpp binds
// the program's own). With `onlyChangedKeywords` the project properties
// announce the keywords only when they changed (the import wizard's tree).
TProjectsDialogs DefaultProjectsDialogs(TBrowserClient& client, THooks& hub, bool onlyChangedKeywords = false);
