// The projects window's rules that need no window: which tree menu items
// are enabled, what deleting a tree node asks or refuses, how an item is
// copied into the open project, which items the author lock keeps, the
// export flags and the checks before an export. Kept apart so that tables
// of cases can test them.
#pragma once

#include <cstdint>
#include <string>

#include "core/records/EnumBookmarks.h"
#include "core/records/EnumResources.h"
#include "core/records/EnumSnippets.h"

struct TExportAnswers;

// ---- the tree's menu
struct TTreeMenuState {
  bool Open = false, New = false, Folder = false, Project = false, Move = true, Delete = true, Properties = true;
};
// For the selected node (none: `hasNode` false), whether its branch is a
// briefcase, and whether the window's Open button is enabled.
TTreeMenuState TreeMenuState(bool hasNode, uint8_t nodeType, bool inBriefcase, bool openEnabled);

// ---- deleting a node of the tree
struct TTreeDeleteFacts {
  std::string Name;
  uint8_t Type = 0;
  int LiveChildren = 0;     // children not marked deleted
  bool IsOpenProject = false;
  int BranchKind = 0;       // 0 work, 1 personal, 2 briefcase
  bool MayDelete = false;   // the delete right on the node for project access
};
struct TTreeDeleteVerdict {
  enum TKind { Refused, Ask } Kind = Refused;
  uint16_t ErrorCode = 0;  // a refusal by error record; 0: a message box
  std::string Text;        // the refusal or the question
  uint8_t Mode = 0;        // what the question's OK deletes with: 1 mark, 2 for good
};
TTreeDeleteVerdict TreeDeleteVerdict(const TTreeDeleteFacts& node);

// ---- copies for the open project (the chosen category; -1 for a new one)
TEnumBookmark BookmarkCopyForAdd(const TEnumBookmark& source, int32_t categoryId);
TEnumSnippet SnippetCopyForAdd(const TEnumSnippet& source, int32_t categoryId);
// A copy without a source project takes the project its list shows.
TEnumResource ResourceCopyForAdd(const TEnumResource& source, int32_t categoryId, int32_t listProjectId);

// The project the record of a search result was found in (0: not known).
int32_t SourceProjectOf(const TEnumBookmark& bookmark);
int32_t SourceProjectOf(const TEnumSnippet& snippet);
int32_t SourceProjectOf(const TEnumResource& resource);

// ---- deleting items of the open project
// Under the project's author lock only an item's creator and the
// project's author may delete it.
bool AuthorLockKeeps(uint8_t projectFlags, int32_t author, int32_t user, int32_t creator);

// ---- export
uint32_t ExportFlags(const TExportAnswers& answers);
