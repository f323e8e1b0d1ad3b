// The open project's documents (its "project page"): shown read-only in
// document tabs, made from the shipped template when the project has none,
// opened on their own when a project flagged for it opens, and the current
// document tab's resource handed to the editor with its lock once the
// author lock and the user's rights allow it. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class IResourceDialogs;
class IResourceManager;
class TBrowserClient;
class TDocTabSheet;
class TEnumProject;
class THtmlViewerFrame;

constexpr uint16_t kProjectPageAddRightMissing = 6004;
constexpr uint16_t kProjectPageModifyRightMissing = 6005;
constexpr uint16_t kProjectPageViewRightMissing = 6048;
constexpr const char* kNoProjectDocumentQuestion = "Project '%s' has no project document - create one?";
constexpr const char* kNoDocumentTabQuestion =
    "A document tab has not been selected for editing - create a new document instead?";
constexpr const char* kProjectAuthorOnly = "You must be the project author to edit this resource";
constexpr const char* kResourceAuthorOnly = "You must be the author of this resource to edit";
// The resource manager's modes and flags for project documents.
constexpr int32_t kProjectDocumentViewFlags = 136;
constexpr int32_t kProjectDocumentEditFlags = 385;
constexpr uint32_t kProjectDocumentUploadFlags = 32;

class TProjectDocuments {
 public:
  struct TDeps {
    std::function<TBrowserClient*()> Client;
    std::function<THtmlViewerFrame*()> Viewer;
    IResourceDialogs& Dialogs;
    IResourceManager& Manager;
    // The new-resource command of the view frame.
    std::function<void()> NewDocument;
  };

  explicit TProjectDocuments(TDeps deps);

  // "Proje&ct Page": closes the open project-document tabs, or shows the
  // project's documents (creating the first one when there is none).
  void ToggleProjectPage();
  // Shows the open project's documents, or offers to create one.
  void GoProjectPage();
  // "&Document Editor": the current document tab's resource for editing.
  void EditCurrentDocument();
  // Every project document without a job opened read-only, the first in
  // `mode`, the others in mode 2. A document whose text a tab kept after a
  // lost connection is that tab's: it opens no second tab (the first in
  // mode 1 brings the kept tab to the front).
  void ShowProjectDocuments(int mode);
  // A project has been opened: its documents shown when it asks for that.
  void AutoShowProjectDocument(const TEnumProject& project);
  // The open project-document tabs.
  std::vector<TDocTabSheet*> ProjectDocumentTabs() const;

 private:
  const TEnumProject* OpenProject() const;
  // Asks the question about the open project; the project found again after
  // the answer (its record may go in the question's loop), else null: No,
  // or the user told that it went.
  const TEnumProject* AskedOfOpenProject(const TEnumProject& project, const std::string& question);
  void CreateProjectDocument(const TEnumProject& project);
  std::vector<TDocTabSheet*> DocumentTabsWhere(const std::function<bool(const TDocTabSheet&)>& wanted) const;
  // The tab kept after a lost connection that holds the project's resource; null when none.
  TDocTabSheet* KeptTabOf(int32_t projectId, int32_t resourceId) const;
  bool EditorUsable();

  TDeps fDeps;
};

// The resource ids of a project's document list (32-bit ids, 4 bytes each).
std::vector<int32_t> ProjectDocumentIds(const TEnumProject& project);
// The template a new project document is made from: "projkvr.txw" in the
// data folder, else in the program's folder; empty when neither exists.
std::string ProjectDocumentTemplate();
