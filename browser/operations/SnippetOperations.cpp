// The panes' commands on the open project's snippets: opening one shows it
// in the snippet tab, its properties are its caption and note.
#include "browser/operations/WindowPaneOperations.h"
#include "browser/services/MainWindow.h"
#include "browser/services/MainWindow.h"
#include "core/ErrorRec.h"
#include "core/records/EnumSnippets.h"
#include "core/records/Permissions.h"
#include "snippets/SnippetPageCommands.h"
#include "snippets/SnippetPageDriver.h"
#include "workspace/PrivilegeText.h"

namespace {

constexpr uint16_t kSnippetDeleteRefused = 6029, kSnippetPropertiesRefused = 6013;
constexpr const char* kSelectSnippetFirst = "A snippet must be selected first";

}  // namespace

// Cuts each snippet down to its id and creator, the two things the shared delete needs. The null
// project, the empty list, the right, the question and the author lock are all dealt with in
// DeleteOwnedItems.
void TPaneOperations::DeleteSnippets(const TEnumProject* project, const TSnippetList& list) {
  std::vector<TOwnedItem> items;
  for (const TEnumSnippet* snippet : list) items.push_back({snippet->Id, snippet->CreatorId});
  DeleteOwnedItems(project, items, {"Snippet", "snippet", pcSnippets, kSnippetDeleteRefused});
}

void TPaneOperations::TransferSnippetsToCategory(int32_t categoryId, int32_t projectId, const TSnippetList& list,
                                                 const TProjectCategories* categories) {
  if (list.empty()) return Information(kSelectSnippetFirst);
  std::vector<TCategorisedItem> items;
  // The current category goes with the id so that snippets already in the target need not be
  // moved.
  for (const TEnumSnippet* snippet : list) items.push_back({snippet->Id, snippet->CategoryId});
  ChangeCategory(TCategorisedKind::Snippets, categoryId, projectId, items, categories);
}

void TPaneOperations::AddSnippetTask(int32_t projectId, const TEnumSnippet* snippet) {
  if (!snippet) return Information(kSelectSnippetFirst);
  // The task is linked to the address the snippet came from. AddUrlTask drops the call silently
  // when projectId is not positive or there is no client.
  AddUrlTask(projectId, snippet->SourceUrl);
}

// With nothing selected it shows the open project's categories instead. Otherwise the author lock
// is judged before the modify right, so a user stopped by both is told of the lock alone.
void TPaneOperations::EditSnippetProperties(const TEnumProject* project, const TEnumSnippet* snippet) {
  if (!snippet) return ShowProjectCategories(OpenProjectId());
  if (project && LockedAgainst(*project, snippet->CreatorId))
    return ErrorBox("This item is author locked against changes by the project creator");
  if (!RightOrError(pcSnippets, prModify, kSnippetPropertiesRefused, "Snippet", "modify")) return;
  fWindow.SnippetCommands().EditSnippetProperties(*snippet);
}

void TPaneOperations::TransferSnippetsToProject(const TEnumProject* project, const TSnippetList& list) {
  // A missing project ends the command without a word, while an empty selection is told to the
  // user.
  if (!project) return;
  if (list.empty()) return Information("Select snippets to transfer");
  std::vector<int32_t> ids;
  for (const TEnumSnippet* snippet : list) ids.push_back(snippet->Id);
  // The dialog starts from the first snippet's category, whatever the others have; the list was
  // found not empty above, so front() is valid.
  TransferToProject({"Snippets", pcSnippets, 1, list.front()->CategoryId, project->Id}, ids,
                    TCategorisedKind::Snippets);
}

void TPaneOperations::OpenSnippet(const TEnumSnippet* snippet) {
  if (!snippet) return Information(kSelectSnippetFirst);
  fWindow.ShowSnippetInBox(*snippet);
}

void TPaneOperations::AddNoteSnippet() { fWindow.AddNoteSnippet(); }
