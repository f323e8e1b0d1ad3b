/*
 * Makes the projects window's decisions from plain arguments, with no dialog, client or shared
 * state, and returns values for the caller to act on. A tree delete becomes a verdict, a refusal
 * or a question with its delete mode; nothing is deleted here. The copy functions assign a whole
 * record and then reset what should not go along into the open project.
 */
#include "workspace/ProjectsRules.h"

#include <fmt/printf.h>

#include "core/records/EnumFolders.h"
#include "core/records/EnumProject.h"
#include "workspace/ProjectsSeams.h"

namespace projects_rules {

// Error codes of the refusals of a tree delete.
constexpr uint16_t kFolderDeleteRight = 6037;

constexpr uint8_t kNodeMarkDeleted = 1, kNodeDeleteForGood = 2;

// Export flags.
constexpr uint32_t kExportAlways = 0x02, kExportResources = 0x01, kExportSnippets = 0x04, kExportEncrypted = 0x08,
                   kExportLogonProtected = 0x10, kExportBriefcaseOnly = 0x40;

// Kind and Mode keep their defaults, Refused and 0, so a refusal can never carry a delete mode.
TTreeDeleteVerdict Refusal(uint16_t code, std::string text) {
  TTreeDeleteVerdict verdict;
  verdict.ErrorCode = code;
  verdict.Text = std::move(text);
  return verdict;
}

TTreeDeleteVerdict Question(std::string text, uint8_t mode) {
  TTreeDeleteVerdict verdict;
  verdict.Kind = TTreeDeleteVerdict::Ask;
  verdict.Text = std::move(text);
  verdict.Mode = mode;
  return verdict;
}

}  // namespace projects_rules

using namespace projects_rules;

TTreeMenuState TreeMenuState(bool hasNode, uint8_t nodeType, bool inBriefcase, bool openEnabled) {
  TTreeMenuState state;
  state.Open = openEnabled;
  if (hasNode) {
    // The top node takes new folders but no projects, while personal branches and folders take
    // both. Without a node Folder, Project and New stay false.
    state.Folder = nodeType == fkTop0 || nodeType == fkPersonal || nodeType == fkFolder;
    state.Project = nodeType == fkPersonal || nodeType == fkFolder;
    state.New = !inBriefcase && (state.Folder || state.Project);
  }
  // Move and Properties go off only when a node is selected inside a briefcase; with no node they
  // stay on. Delete keeps its default, true.
  state.Move = state.Properties = !(hasNode && inBriefcase);
  return state;
}

// The first check that fails decides, so the order matters: a personal folder with 2 live children
// is refused for its children and never reaches the question about deleting for good.
TTreeDeleteVerdict TreeDeleteVerdict(const TTreeDeleteFacts& node) {
  const char* name = node.Name.c_str();
  if (node.Type != fkProject && node.Type != fkFolder)
    return Refusal(0, fmt::sprintf("Cannot delete \"%s\" - this item cannot be deleted", name));
  if (node.LiveChildren > 0)
    return Refusal(0, fmt::sprintf(
                          "Cannot delete \"%s\" - either delete or move children folders and projects before trying again",
                          name));
  if (node.IsOpenProject)
    return Refusal(0, fmt::sprintf("Cannot delete project \"%s\", it is the currently opened project", name));
  const bool folder = node.Type == fkFolder;
  // Personal and briefcase branches are the user's own: deletion is for good and needs no right.
  if (node.BranchKind == 1 || node.BranchKind == 2)
    return Question(fmt::sprintf(folder ? "Permanently delete folder \"%s\" ?" : "Permanently delete project \"%s\" ?",
                                 name),
                    kNodeDeleteForGood);
  // Only nodes outside personal and briefcase branches get this far, so the right is not asked of
  // the user's own items.
  if (!node.MayDelete)
    return Refusal(kFolderDeleteRight,
                   fmt::sprintf("Project Access [delete] privilege required for '%s'.\r\n\r\n"
                                "If required, contact your Administrator with above details.",
                                name));
  return Question(fmt::sprintf(folder ? "Delete folder \"%s\"?" : "Delete project \"%s\"?", name), kNodeMarkDeleted);
}

// The source stays untouched. Id 0 drops its identity, and RatingUnknown goes with Rating 0 to
// tell "not rated" from a rating of zero.
TEnumBookmark BookmarkCopyForAdd(const TEnumBookmark& source, int32_t categoryId) {
  TEnumBookmark copy;
  copy.Assign(source);
  copy.Id = 0;
  copy.CategoryId = categoryId;
  copy.Status = kBookmarked;
  copy.Keywords.clear();
  copy.AutoKeywords.clear();
  copy.Text2.clear();
  copy.Rating = 0;
  copy.RatingUnknown = 1;
  copy.Measures = {};
  return copy;
}

TEnumSnippet SnippetCopyForAdd(const TEnumSnippet& source, int32_t categoryId) {
  TEnumSnippet copy;
  copy.Assign(source);
  copy.Id = 0;
  copy.CategoryId = categoryId;
  copy.AutoKeywords.clear();
  copy.Text6.clear();
  copy.Measures = {};
  return copy;
}

TEnumResource ResourceCopyForAdd(const TEnumResource& source, int32_t categoryId, int32_t listProjectId) {
  TEnumResource copy;
  copy.Assign(source);
  copy.CategoryId = categoryId;
  copy.Text6.clear();
  copy.Text5.clear();
  // Value6 is the field SourceProjectOf reads for resources. With list project 12, a copy holding
  // 0 gets 12, while one holding 7 keeps 7.
  if (copy.Value6 == 0) copy.Value6 = static_cast<uint32_t>(listProjectId);
  return copy;
}

int32_t SourceProjectOf(const TEnumBookmark& bookmark) { return static_cast<int32_t>(bookmark.FlagValue); }
int32_t SourceProjectOf(const TEnumSnippet& snippet) { return snippet.ProjectId; }
int32_t SourceProjectOf(const TEnumResource& resource) { return static_cast<int32_t>(resource.Value6); }

// True means the user may delete the item. With the lock set, author 5 and creator 9, users 5 and
// 9 get true and user 7 false; without the lock everybody gets true.
bool AuthorLockKeeps(uint8_t projectFlags, int32_t author, int32_t user, int32_t creator) {
  return (projectFlags & pfAuthorLock) == 0 || user == creator || user == author;
}

// Resources and Encrypted together give 0x02 | 0x01 | 0x08 = 0x0B; no answer ticked gives 0x02.
// The destination, file name and password are not part of the flags.
uint32_t ExportFlags(const TExportAnswers& answers) {
  uint32_t flags = kExportAlways;
  if (answers.Resources) flags |= kExportResources;
  if (answers.Snippets) flags |= kExportSnippets;
  if (answers.Encrypted) flags |= kExportEncrypted;
  if (answers.LogonProtected) flags |= kExportLogonProtected;
  if (answers.BriefcaseOnly) flags |= kExportBriefcaseOnly;
  return flags;
}

