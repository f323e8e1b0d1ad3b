/*
 * Works out what a bookmark dialog may allow and what it says, from records and typed texts alone,
 * with no state kept between calls. The view, add and modify questions share one permission lookup
 * for the client's own user. Node states come first in the flow: the state of the chosen node is
 * what the caller passes to CheckBookmarkFields as `selectable`, next to the typed fields.
 */
#include "workspace/BookmarkPropsRules.h"

#include <fmt/format.h>

#include "core/FileUtils.h"
#include "core/OKeywordStat.h"
#include "core/TextUtils.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumFolders.h"
#include "core/records/Permissions.h"
#include "rpc/BrowserClient.h"
#include "rpc/CollectionDisplay.h"
#include "ui/adapters/FolderAccess.h"
#include "ui/adapters/ProjectCategoryProxies.h"
#include "ui/adapters/SnippetRVProxy.h"
#include "workspace/PrivilegeText.h"

namespace {

bool HasBookmarkRight(const TBrowserClient& client, int32_t projectId, uint8_t right) {
  return client.Permissions.HasRight(client.GetUserId(), projectId, pcBookmarks, right);
}

}  // namespace

std::string BookmarkPrivilegeText(const std::string& right, const std::string& project) {
  return PrivilegeText("Bookmark", right, project);
}

bool CanViewBookmarks(const TBrowserClient& client, int32_t projectId) {
  return HasBookmarkRight(client, projectId, prView);
}
bool CanAddBookmarks(const TBrowserClient& client, int32_t projectId) {
  return HasBookmarkRight(client, projectId, prAdd);
}
bool CanModifyBookmarks(const TBrowserClient& client, int32_t projectId) {
  return HasBookmarkRight(client, projectId, prModify);
}

int32_t ItemProjectState(const TBrowserClient& client, const TEnumFolder& node, uint8_t category, uint8_t right,
                         bool communityTakes) {
  switch (node.Kind) {
    case fkTop0:
    case fkTop1:
      return fsGrey;
    case fkProject:
    case fkScrapbook: {
      // A home id of 0 or the user's own id goes on to the permission question; another user's id
      // ends here as a carrier, whatever rights the user holds.
      const int32_t home = client.Folders.GetHomeUserId(node.Id);
      if (home != 0 && home != client.GetUserId()) return fsCarrier;
      return client.Permissions.HasRight(client.GetUserId(), node.Id, category, right) ? fsSelectable : fsCarrier;
    }
    case fkCommunity:
      return communityTakes ? fsSelectable : fsCarrier;
    default:
      return fsCarrier;
  }
}

int32_t BookmarkProjectState(const TBrowserClient& client, const TEnumFolder& node, bool storedBookmark) {
  // The community flag keeps its default of false, so a community folder comes out as a carrier
  // for bookmarks.
  return ItemProjectState(client, node, pcBookmarks, storedBookmark ? prModify : prAdd);
}

TBookmarkFieldCheck CheckBookmarkFields(const TEnumFolder* project, bool selectable, const std::string& description,
                                        const std::string& category) {
  // Tests the kind as well as null, so a node of another kind is refused here even when
  // `selectable` is true. The later tests can then rely on a project or scrapbook.
  if (!project || (project->Kind != fkProject && project->Kind != fkScrapbook))
    return {TBookmarkField::Project, "Select a destination project"};
  if (!selectable)
    return {TBookmarkField::Project,
            "Use of the selected project requires additional access permissions\r\n\r\n"
            "If required, contact your Administrator with above details."};
  // Trimmed before the comparison, so blanks alone, or the prompt with blanks around it, count as
  // no name.
  const std::string name = Trim(description);
  if (name.empty() || name == kDescriptionPrompt)
    return {TBookmarkField::Description, "Type a descriptive name for this bookmark"};
  const std::string trimmedCategory = Trim(category);
  if (trimmedCategory.empty() || trimmedCategory == kCategoryPrompt)
    return {TBookmarkField::Category, "Choose an existing category, or type a new category name"};
  if (!IsValidFileName(category))
    return {TBookmarkField::Category, "Category cannot include the following characters: / \\ | < > * ? \" :"};
  // Measures the category as typed, not the trimmed copy: blanks at either end use up part of the
  // 20 characters.
  if (Utf8Length(category) > kBookmarkCategoryMax)
    return {TBookmarkField::Category, "Category name exceeds 20 characters"};
  return {};
}

bool KeywordLimitExceeded(const std::string& library, const std::string& added) {
  if (added.empty()) return false;
  // With 200 characters in the library, 53 more give 200 + 53 + 2 = 255 and still fit; 54 give 256
  // and exceed the limit.
  return Utf8Length(library + added) + 2 > kKeywordLibraryLimit;
}

std::string KeywordLimitText() {
  return fmt::format(
      "Addition of new keywords to project keyword library would exceed keyword limit of {} characters.\r\n\r\n"
      "Reduce 'Add to Library' keywords entered.",
      kKeywordLibraryLimit);
}

std::string CommentTabHint(const TBrowserClient& client, const TBookmarkCommentRec& comment) {
  const std::string when = FormatLocalDateTime("dddd ddmmmyyyy hh:nn", comment.Time);
  // The record's user id is cast to the signed type of GetUserId, so both sides compare as the
  // same type.
  if (static_cast<int32_t>(comment.UserId) == client.GetUserId())
    return fmt::format("Click to edit your previous comment on {}", when);
  return fmt::format("Click to view comment by {} on {}", client.Users.FullNameOf(static_cast<int32_t>(comment.UserId)),
                     when);
}

std::string PastedDescription(const std::string& text) { return CrLfToBlanks(text); }

std::string TidyKeywords(const std::string& text) {
  // A fresh collector for each call, so keywords of an earlier text cannot mix in.
  TKeywordStats stats;
  stats.AddKeywordsText(text);
  return stats.GetKeywordsText();
}
