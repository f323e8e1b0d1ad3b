// The rules of the bookmark properties dialog that need no window: which
// projects may take the bookmark, the field checks on OK in their order, the
// keyword-library limit, and the texts built from records.
//
// Rights are those for bookmarks (permission category 2) of the project.
#pragma once

#include <cstdint>
#include <string>

class TBrowserClient;
class TEnumFolder;
struct TBookmarkCommentRec;

// The description box's prompt, which is no description.
constexpr const char* kDescriptionPrompt = "< type a description >";

// Field limits, in characters.
constexpr int kBookmarkDescriptionMax = 64;
constexpr int kBookmarkCategoryMax = 20;
constexpr int kBookmarkCommentsMax = 10240;
constexpr int kAddToLibraryMax = 255;
// The project's keyword library may not grow beyond this.
constexpr int kKeywordLibraryLimit = 255;

// Error codes of missing rights.
constexpr uint16_t kBookmarkAddRightMissing = 6033;
constexpr uint16_t kBookmarkViewRightMissing = 6035;
constexpr uint16_t kBookmarkModifyRightMissing = 6036;
constexpr uint16_t kBookmarkModifyAtOpenMissing = 6047;

// The missing right's text for bookmarks (workspace/PrivilegeText.h).
std::string BookmarkPrivilegeText(const std::string& right, const std::string& project);

// The state of a folder-tree node in a project box for an item of the
// permission category (ui/adapters/FolderAccess.h): the two roots grey; a
// project inside another user's home folder a carrier; else selectable with
// `right`, a carrier without it; the community folder selectable only when
// it takes the item; every other node a carrier.
int32_t ItemProjectState(const TBrowserClient& client, const TEnumFolder& node, uint8_t category, uint8_t right,
                         bool communityTakes = false);
// The same for bookmarks:
// the two roots shown but not selectable; a project inside another user's
// home folder only as a carrier; else selectable with the add right (new
// bookmark) or the modify right (stored one), a carrier without it; every
// other node a carrier.
int32_t BookmarkProjectState(const TBrowserClient& client, const TEnumFolder& node, bool storedBookmark);

bool CanViewBookmarks(const TBrowserClient& client, int32_t projectId);
bool CanAddBookmarks(const TBrowserClient& client, int32_t projectId);
bool CanModifyBookmarks(const TBrowserClient& client, int32_t projectId);

// The control a failed check sends the focus to.
enum class TBookmarkField { None, Project, Description, Category };

struct TBookmarkFieldCheck {
  TBookmarkField Field = TBookmarkField::None;
  std::string Text;  // the error box's text
};

// The checks of OK in order; the first failure, or Field None. `project` is
// the selected node (null for none), `selectable` its state in the box.
TBookmarkFieldCheck CheckBookmarkFields(const TEnumFolder* project, bool selectable, const std::string& description,
                                        const std::string& category);

// Whether adding `added` to the library text would pass the limit
// (library + added + 2 > 255); nothing to add never does.
bool KeywordLimitExceeded(const std::string& library, const std::string& added);
std::string KeywordLimitText();

// The comment tab's hint: the user's own comment or another's (full name),
// with the comment's time in local time.
std::string CommentTabHint(const TBrowserClient& client, const TBookmarkCommentRec& comment);
constexpr const char* kNewCommentHint = "Click symbol to add a new comment for this bookmark";

// Every CR LF of a pasted text becomes a blank.
std::string PastedDescription(const std::string& text);
// The "This page" keywords: split at commas, trimmed, without duplicates,
// joined again with ", ".
std::string TidyKeywords(const std::string& text);
