// TBrowserSClient: a project's bookmarks (listing, adding, editing,
// commenting, recategorising, deleting, copying and moving them) and two
// settings records of the user.
//
// Every operation needs a logged-on user and answers nothing without one.
// The changing ones are journaled and need the Bookmark right the operation
// names on the project; a refusal goes out on the error channel and changes
// nothing. BookmarkProps, BookmarkAdd, BookmarkAddBlock and BookmarkTransfer
// take the editor and the statistics from the open project visit and are
// refused (7800) without one. A request for an unknown project changes
// nothing and says nothing (a listing of one ends at once, empty).
//
// Saved bookmarks reach the other sessions' bookmark streams through the
// server's broadcasts; the category counters they move are told only to this
// session's category streams (others see them with their next category
// download).
//
// Deleting and restoring (BookmarkDeletePend) leave the bookmarks the
// project's author lock keeps from the caller as they are and tell how many
// (7803); the others are done.
#include <fmt/printf.h>

#include <mutex>
#include <vector>

#include "core/OKeywordStat.h"
#include "core/TextUtils.h"
#include "core/TimeUtils.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/Permissions.h"
#include "core/records/ProjectRecords.h"
#include "core/records/UserSettings.h"
#include "server/AsyncStreams.h"
#include "server/AuthorLock.h"
#include "server/BookmarkRowEdit.h"
#include "server/BookmarkStore.h"
#include "server/CategoryTransfers.h"
#include "server/JournalEntry.h"
#include "server/KeylessList.h"
#include "server/NavigationStats.h"
#include "server/OAsync.h"
#include "server/OBrowserSClient.h"
#include "server/PackedIds.h"
#include "server/ProjectProperties.h"
#include "server/RecordBlobs.h"
#include "server/ServerCore.h"
#include "server/ServerErrors.h"

namespace {

// The fallback for a submitted category id below zero: BookmarkAdd uses it directly, while
// BookmarkProps and BookmarkAddBlock try the category name of the request first.
constexpr int32_t kDefaultCategory = 1;    // "Unknown"
// Told to the project streams: the project's keyword text changed.
constexpr int32_t kProjectKeywordsChanged = 0x8600;
// Flags of the operations.
constexpr int32_t kUpdateComment = 1, kUpdateDescription = 2;
// Lets BookmarkAddBlock skip a bookmark whose URL is already active in the project. Without this
// bit the existing bookmark is moved to the submitted category but keeps its own texts and rating.
constexpr int32_t kAddBlockKeepActive = 1;
// Bits of the transfer's mode, of which exactly one must be set: 1 copies and 2 moves, while 0 and
// 3 end the request without an answer.
constexpr int32_t kTransferCopy = 1, kTransferMove = 2;

// A bookmark list as a client submits it: its bookmarks have no id yet.

bool IsActive(const TEnumBookmark& b) { return (b.Status & kBookmarked) && !(b.Status & kBookmarkMarked); }

// The right on the project's bookmarks, else `code` with the project's name.
bool Allowed(TBrowserSClient& session, const TEnumProject& project, uint8_t right, uint16_t code, const char* text) {
  // A server without a permissions object grants nothing, so the request is refused like one that
  // lacks the right. Callers must have checked User first, because its id is read here without a
  // test.
  const TServerCore& server = session.Server();
  if (server.Permissions && server.Permissions->HasRight(session.User->Id, project.Id, pcBookmarks, right))
    return true;
  session.SendError(code, 0, fmt::sprintf(text, project.Name));
  return false;
}

// Comment authors of a replayed request are the sending server's users.
void MapCommentUsers(TJournalEntry& journal, TEnumBookmark& bookmark) {
  // The comment holds its author as an unsigned number while the journal maps signed ids in place,
  // so each id passes through a signed copy and is written back.
  for (TBookmarkCommentRec& comment : bookmark.Comments) {
    auto id = static_cast<int32_t>(comment.UserId);
    journal.MapId(jkUser, id);
    comment.UserId = static_cast<uint32_t>(id);
  }
}

// The project's keyword text with `added` merged in, duplicates dropped.
std::string MergedKeywords(const std::string& current, const std::string& added) {
  // Both texts are read as one comma-separated list. With "a,b" held and "b,c" added, the parser
  // gets "a,b,b,c"; a blank current text is left out, so the list never starts with a lone comma.
  TKeywordStats keywords;
  const std::string trimmed = Trim(current);
  keywords.AddKeywordsText(trimmed.empty() ? added : trimmed + "," + added);
  return keywords.GetKeywordsText();
}

}  // namespace

// An open visit is a non-null UserSession. The operations that hand it on as the visit to count in
// call this before they take the server lock or read the request, so a refusal here leaves the
// project untouched.
bool TBrowserSClient::BookmarkVisitOpen() {
  if (UserSession) return true;
  SendError(srverr::kBookmarkNeedsOpenProject, 0, srverr::kBookmarkNeedsOpenProjectText);
  return false;
}

// Moves one bookmark between two category counters and tells the category streams. It works on the
// project held by the caller and does not save it: a true result means the caller has to. For an
// active bookmark moved from category 3 (count 7) to category 5 (count 2), the counters become 6
// and 3. Call it only when the row is stored, with the activity and category the row had before
// the edit.
bool TBrowserSClient::CountBookmarkCategory(TEnumProject& project, bool wasActive, int32_t oldCategory,
                                            bool isActive, int32_t newCategory) {
  // A side that is not active stays null. A new bookmark therefore only adds to its category, one
  // that becomes inactive only takes away, and an inactive one that stays inactive ends at the
  // comparison below.
  TProjectCategoryRec* from = wasActive ? project.Categories.ItemOrDefault(oldCategory) : nullptr;
  TProjectCategoryRec* to = isActive ? project.Categories.ItemOrDefault(newCategory) : nullptr;
  if (from == to) return false;  // the same counter, or neither
  // A counter that already stands at 0 stays there instead of being taken below it.
  if (from && from->BookmarkCount > 0) --from->BookmarkCount;
  if (to) ++to->BookmarkCount;
  // Every client that lists the project's categories shows the counters.
  for (TProjectCategoryRec* changed : {from, to})
    if (changed) fServer.Broadcast(bkCategories, project.Id, CategoryToStr(*changed), ccUpdate);
  // Also true when the old counter was already 0 and did not move, so the caller saves in that
  // case too.
  return true;
}

// ---------------------------------------------------------------------------
// Listing

void TBrowserSClient::BookmarkEnum(uint32_t requestId, int32_t projectId, double lastModified, uint8_t deleted,
                                   int32_t firstId, int32_t lastId) {
  // Checks the request under the server lock, then leaves the listing itself to an asynchronous
  // stream. An unknown project and a missing view right both end the download with an empty chunk,
  // so the client is not left waiting for one.
  if (!User) return;
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  {
    // The held project is needed only for the checks. It goes out of scope before the stream
    // starts, and the stream is given the project's id rather than this object.
    THeldProject project(fServer, projectId);
    if (!project) return EndStreamEmpty(*this, chBookmarks, requestId);
    if (!Allowed(*this, *project, prView, srverr::kBookmarkViewRefused, srverr::kBookmarkViewRefusedText))
      return EndStreamEmpty(*this, chBookmarks, requestId);
  }
  // The client's own description of what it has cached: a time, the deleted flag and a range of
  // ids. The values are passed to the stream as they came.
  TCacheWindow cache;
  cache.Since = lastModified;
  cache.OnlyFlagged = deleted;
  cache.CacheLow = firstId;
  cache.CacheHigh = lastId;
  StartStream(*this, std::make_unique<TAsyncEnumBookmarks>(this, requestId, projectId, cache));
}

void TBrowserSClient::BookmarkGetByUrl(uint32_t requestId, int32_t projectId, const std::string& url) {
  if (!User) return;
  // Once a user is known, each way out of this method goes through here exactly once, so the
  // client gets one reply under its request id. An empty text stands for an unknown project, a
  // refusal or a URL without a bookmark.
  const auto answer = [&](const std::string& text) {
    SendMessage(chBookmarkProps, static_cast<int32_t>(requestId), text);
  };
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  THeldProject project(fServer, projectId);
  if (!project) return answer({});
  // The answer is the bookmark itself: only for those who may see the project's bookmarks.
  if (!Allowed(*this, *project, prView, srverr::kBookmarkViewRefused, srverr::kBookmarkViewRefusedText))
    return answer({});
  TEnumBookmark bookmark;
  if (!fServer.BookmarkStore().GetBookmarkByUrl(projectId, url, bookmark)) return answer({});
  answer(RecordText(bookmark));
}

// ---------------------------------------------------------------------------
// Single bookmarks

void TBrowserSClient::BookmarkProps(int32_t projectid, const std::string& blob, const std::string& category,
                                    const std::string& addkeywords) {
  // Saves one bookmark with all its properties, and optionally merges keywords into the project.
  // The steps build on each other: translate ids, settle the category, find the stored row,
  // remember its old state, overwrite it, store it, then move the counters. The project is saved
  // at most once, at the end.
  if (!User) return;
  TJournalEntry journal(fServer, projectid);
  if (!BookmarkVisitOpen()) return;
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  // Locals are destroyed in reverse order: the held project is let go before this method's guard
  // on the server lock, and the journal entry, declared first, goes last. Keep the declarations in
  // this order when adding to them.
  THeldProject project(fServer, projectid);
  if (!project) return;
  TEnumBookmark submitted;
  if (!LoadRecordText(blob, submitted, NowUTC())) return SendErrorRec(LastErr());
  // Id 0 means a new bookmark and a positive id an existing one; a negative id is neither and is
  // sent back to the client.
  if (submitted.Id < 0)
    return SendError(srverr::kBookmarkIdInvalid, 0, fmt::sprintf(srverr::kBookmarkIdInvalidText, submitted.Id));
  // The submitted id picks the right: id 12 needs prModify, id 0 needs prAdd. Each case has its
  // own error code.
  const bool ok = submitted.Id > 0 ? Allowed(*this, *project, prModify, srverr::kBookmarkPropsModifyRefused,
                                             srverr::kBookmarkModifyRefusedText)
                                   : Allowed(*this, *project, prAdd, srverr::kBookmarkPropsAddRefused,
                                             srverr::kBookmarkAddRefusedText);
  if (!ok) return;
  // In a replayed request the ids belong to the sending server. They have to be translated before
  // the category and the stored row are looked up with them.
  journal.MapId(jkBookmark, submitted.Id);
  journal.MapId(jkCategory, submitted.CategoryId);
  MapCommentUsers(journal, submitted);
  const int32_t userId = User->Id;
  const double now = fServer.Clock.Utc();

  bool projectChanged = false;
  // Blank keywords skip the merge altogether, so the project's text is not even rewritten in its
  // normalised form.
  if (!Trim(addkeywords).empty()) {
    std::string merged = MergedKeywords(project->Keywords, addkeywords);
    // Keywords the project holds already change nothing: its clients are not
    // told, so none of them rates its open pages again for the same list.
    if (merged != project->Keywords) {
      project->Keywords = std::move(merged);
      // Remembered apart from the bookmark's fate: if storing the row fails further down, the new
      // keywords are still saved with the project.
      projectChanged = true;
      TProjectKeywords record;
      record.ProjectId = static_cast<uint32_t>(projectid);
      record.Keywords = project->Keywords;
      fServer.Broadcast(bkProjects, projectid, RecordText(record), kProjectKeywordsChanged);
    }
  }
  // A category id of 0 or more is used as it is. For -1 the category name decides, and a category
  // of that name is added if there is none; if that gives no valid id either, the bookmark goes to
  // category 1.
  int32_t categoryId = submitted.CategoryId;
  if (categoryId < 0 && (!fServer.BookmarkStore().FindOrAddCategory(projectid, category, categoryId) || categoryId < 0))
    categoryId = kDefaultCategory;

  TEnumBookmark row;
  TBookmarkRowEdit edit(fServer.BookmarkStore(), projectid);
  const bool found = edit.Find(submitted.Id, submitted.Url, row);
  // Starts from a blank row, so nothing left over from the search gets into a new bookmark.
  if (!found) row = TEnumBookmark();
  // Activity and category must be read here, before the row is overwritten, since the counters are
  // moved from this old state. For a row not found, wasActive is false and its old category is
  // ignored.
  const bool wasActive = found && IsActive(row);
  const int32_t oldCategory = row.CategoryId;

  // Saving makes the bookmark active whatever status was submitted, and leaves its other status
  // bits alone. This is why the counter call below passes true for the new state.
  row.Status = static_cast<uint8_t>((row.Status & ~kBookmarkMarked) | kBookmarked);
  row.Url = submitted.Url;
  row.Keywords = submitted.Keywords;
  row.AutoKeywords = submitted.AutoKeywords;
  row.Rating = submitted.Rating;
  row.RatingUnknown = submitted.RatingUnknown;
  row.Measures = submitted.Measures;
  row.CategoryId = categoryId;
  row.ModifierId = userId;
  // The creator of an existing bookmark is kept, also when it comes back from being inactive. The
  // creation time and BookmarkedBy are renewed in that case, as if it had been bookmarked again.
  if (row.CreatorId == 0) row.CreatorId = userId;
  if (!wasActive || row.CreatedTime == 0) row.CreatedTime = now;
  if (!wasActive || row.BookmarkedBy == 0) row.BookmarkedBy = userId;
  row.LastModified = found ? fServer.Clock.UtcAfter(row.LastModified) : now;
  // The author lock matters only for an active bookmark whose description would really change. The
  // refusal covers the description alone: the old text stays and the other properties are still
  // stored.
  if (wasActive && row.Description != submitted.Description && AuthorLockKeeps(*project, userId, row.CreatorId))
    SendError(srverr::kBookmarkPropsDescriptionLocked, 0, srverr::kBookmarkAuthorLockText);
  else
    row.Description = submitted.Description;
  // A failed merge is reported but does not stop the save; the row is stored with the other
  // changes.
  if (!fServer.BookmarkStore().MergeBookmarkComments(*project, userId, row, submitted)) SendErrorRec(LastErr());

  // Counted only once the row is stored: a failed write changes no counter.
  bool appended = false;
  if (!edit.Store(row, true, appended)) {
    SendErrorRec(LastErr());
  } else {
    // The operator |= calls the function even when projectChanged is already true. A short-circuit
    // || would leave the counters unmoved whenever the keywords had changed.
    projectChanged |= CountBookmarkCategory(*project, wasActive, oldCategory, true, categoryId);
    fServer.BookmarkStore().CountSavedBookmark(*project, userId, UserSession, wasActive, row, true);
  }
  if (projectChanged) fServer.SaveProject(*project, false);
}

void TBrowserSClient::BookmarkAdd(int32_t projectid, const std::string& blob) {
  // Adds a bookmark found by its URL alone, or updates the one already stored for that URL. Unlike
  // BookmarkProps it takes the submitted status over, so the stored row may end up inactive and
  // the counters have to look at the result.
  if (!User) return;
  TJournalEntry journal(fServer, projectid);
  if (!BookmarkVisitOpen()) return;
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  THeldProject project(fServer, projectid);
  if (!project) return;
  TEnumBookmark submitted;
  if (!LoadRecordText(blob, submitted, NowUTC())) return SendErrorRec(LastErr());
  if (!Allowed(*this, *project, prAdd, srverr::kBookmarkAddRefused, srverr::kBookmarkAddRefusedText)) return;
  journal.MapId(jkCategory, submitted.CategoryId);
  MapCommentUsers(journal, submitted);
  const int32_t userId = User->Id;
  const double now = fServer.Clock.Utc();
  // Id and creator are not taken from the client: a new bookmark gets the caller as its creator.
  // The creation time set here reaches new rows only, as an existing row keeps its own.
  submitted.Id = 0;
  submitted.CreatorId = 0;
  submitted.CreatedTime = now;
  // This request carries no category name to look up, so a negative id goes straight to category
  // 1.
  if (submitted.CategoryId < 0) submitted.CategoryId = kDefaultCategory;

  TEnumBookmark row;
  TBookmarkRowEdit edit(fServer.BookmarkStore(), projectid);
  const bool found = edit.Find(0, submitted.Url, row);
  const bool wasActive = found && IsActive(row);
  const int32_t oldCategory = row.CategoryId;
  if (found) {
    // Only these fields are taken over. Id, creator, creation time and BookmarkedBy remain those
    // of the stored row.
    row.Status = submitted.Status;
    row.Keywords = submitted.Keywords;
    row.AutoKeywords = submitted.AutoKeywords;
    row.Rating = submitted.Rating;
    row.RatingUnknown = submitted.RatingUnknown;
    row.Measures = submitted.Measures;
    row.CategoryId = submitted.CategoryId;
    if (wasActive && row.Description != submitted.Description && AuthorLockKeeps(*project, userId, row.CreatorId))
      SendError(srverr::kBookmarkAddDescriptionLocked, 0, srverr::kBookmarkAuthorLockText);
    else
      row.Description = submitted.Description;
  } else {
    row = submitted;
    row.ClearComments();  // the submitted ones are merged in below, numbered from 1
  }
  if (!fServer.BookmarkStore().MergeBookmarkComments(*project, userId, row, submitted)) SendErrorRec(LastErr());
  row.ModifierId = userId;
  if (row.CreatorId == 0) row.CreatorId = userId;
  if (row.BookmarkedBy == 0) row.BookmarkedBy = userId;
  row.LastModified = found ? fServer.Clock.UtcAfter(row.LastModified) : now;

  bool appended = false;
  // Returning here keeps the counters and the statistics below in step with the stored rows.
  if (!edit.Store(row, true, appended)) return SendErrorRec(LastErr());
  // The new state is read from the row because the client chose it. An active bookmark of category
  // 4 that is saved with its mark set takes one from category 4 and adds to none.
  if (CountBookmarkCategory(*project, wasActive, oldCategory, IsActive(row), row.CategoryId))
    fServer.SaveProject(*project, false);
  fServer.BookmarkStore().CountSavedBookmark(*project, userId, UserSession, wasActive, row, false);
}

void TBrowserSClient::BookmarkUpdate(int32_t projectId, int32_t bookmarkId, const std::string& description,
                                     const std::string& comments, int32_t flags) {
  // Changes the description, adds a comment, or both, as the flags say: 1 is the comment, 2 the
  // description, 3 both. With 0 the row still gets a new modifier and time and loses its mark. No
  // open visit is required here.
  if (!User) return;
  TJournalEntry journal(fServer, projectId);
  journal.MapId(jkBookmark, bookmarkId);
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  THeldProject project(fServer, projectId);
  if (!project) return;
  if (!Allowed(*this, *project, prModify, srverr::kBookmarkUpdateRefused, srverr::kBookmarkModifyRefusedText))
    return;
  // MapCommentUsers and MergeBookmarkComments take a whole bookmark, so the single comment travels
  // in an otherwise empty one. Without the comment flag its list stays empty and the submitted
  // comment text is not read at all.
  TEnumBookmark submitted;
  if (flags & kUpdateComment) {
    TBookmarkCommentRec comment;
    if (!LoadRecordText(comments, comment)) return SendErrorRec(LastErr());
    submitted.Comments.push_back(comment);
    MapCommentUsers(journal, submitted);
  }
  TEnumBookmark row;
  TBookmarkRowEdit edit(fServer.BookmarkStore(), projectId);
  // An id that is not found ends the request without an error.
  if (!edit.FindById(bookmarkId, row)) return;
  const int32_t userId = User->Id;
  // Has to be read before the mark is cleared below, or a bookmark coming back could not be told
  // from one that was active all along.
  const bool wasActive = IsActive(row);
  // With the lock in force, an unchanged description passes silently; only a different one is
  // answered with an error. The remaining changes are stored in both cases.
  if (flags & kUpdateDescription) {
    if (!AuthorLockKeeps(*project, userId, row.CreatorId))
      row.Description = description;
    else if (row.Description != description)
      SendError(srverr::kBookmarkDescriptionLocked, 0, srverr::kBookmarkDescriptionLockedText);
  }
  fServer.BookmarkStore().MergeBookmarkComments(*project, userId, row, submitted);  // a refused comment is left as it was
  row.ModifierId = userId;
  row.LastModified = fServer.Clock.UtcAfter(row.LastModified);
  // Only the mark is cleared. A row without kBookmarked does not become a bookmark by this and is
  // not counted below.
  row.Status &= static_cast<uint8_t>(~kBookmarkMarked);
  bool appended = false;
  if (!edit.Store(row, true, appended)) return SendErrorRec(LastErr());
  // Clearing the mark brings a deleted-pending bookmark back: it counts again.
  if (!wasActive && IsActive(row)) {
    // The old state is passed as inactive, so the category only gains one. With true on both sides
    // the two counters would be the same and nothing would be counted.
    if (CountBookmarkCategory(*project, false, row.CategoryId, true, row.CategoryId))
      fServer.SaveProject(*project, false);
    // The returning bookmark is credited to the user who bookmarked it, or to its creator if none
    // is recorded, and not to the one who edited it.
    fServer.BookmarkStore().CountSavedBookmark(*project, row.BookmarkedBy != 0 ? row.BookmarkedBy : row.CreatorId, UserSession,
                               false, row, false);
  }
}

// ---------------------------------------------------------------------------
// Lists of bookmarks

void TBrowserSClient::BookmarkAddBlock(int32_t projectId, const std::string& bookmarks, const std::string& category,
                                       int32_t flags) {
  // Stores a list of bookmarks, each matched by its URL. It serves client requests and also takes
  // the copies made by BookmarkTransfer, which sets InBookmarkTransfer around its call.
  if (!User) return;
  // A transfer's copies come with this server's ids, inside the transfer's journal entry.
  const bool ownIds = InBookmarkTransfer;
  // Stays null inside a transfer. Each use below tests it, which also keeps ids that are already
  // this server's from being translated a second time.
  std::unique_ptr<TJournalEntry> journal;
  if (!ownIds) journal = std::make_unique<TJournalEntry>(fServer, projectId);
  if (!BookmarkVisitOpen()) return;
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  THeldProject project(fServer, projectId);
  if (!project) return;
  if (!Allowed(*this, *project, prAdd, srverr::kBookmarkAddBlockRefused, srverr::kBookmarkAddRefusedText)) return;
  TSubmittedBookmarks list;
  list.Clock = NowUTC;  // the time older layouts of a submitted bookmark lack
  {
    TMemoryStream s(bookmarks);
    // The list must fill the text exactly. Bytes left over refuse the whole block before any of
    // its bookmarks is stored.
    if (!list.LoadFromStream(s) || s.Remaining() != 0)
      return RefuseInvalidRecord("the bookmarks are not a readable list");
  }
  // Looked up once for the whole list, and added if it is new; -1 means that there is no usable
  // name.
  int32_t named = -1;
  if (!Trim(category).empty() && (!fServer.BookmarkStore().FindOrAddCategory(projectId, category, named) || named < 0)) named = -1;
  const int32_t userId = User->Id;
  const double now = fServer.Clock.Utc();
  bool projectChanged = false;
  // Each bookmark is stored on its own: if one fails, its error is sent and the loop goes on, with
  // those stored earlier left in place.
  for (const auto& submitted : list.Items()) {
    submitted->Id = 0;
    submitted->Visits = 0;
    submitted->Seconds = 0;
    // An id in the bookmark wins over the category name, and the name over the default. With a
    // name that resolved to 9, submitted ids 5 and -1 give 5 and 9; without a name they give 5 and
    // 1. Only an id from the bookmark is translated, as the other two are already this server's.
    if (submitted->CategoryId < 0)
      submitted->CategoryId = named >= 0 ? named : kDefaultCategory;
    else if (journal)
      journal->MapId(jkCategory, submitted->CategoryId);
    if (journal) MapCommentUsers(*journal, *submitted);

    TEnumBookmark row;
    TBookmarkRowEdit edit(fServer.BookmarkStore(), projectId);
    const bool found = edit.Find(0, submitted->Url, row);
    const bool wasActive = found && IsActive(row);
    if (wasActive && (flags & kAddBlockKeepActive)) continue;  // an existing bookmark is kept as it is
    const int32_t oldCategory = row.CategoryId;
    if (found) {
      // An active bookmark is just moved to the submitted category. An inactive one counts as
      // bookmarked anew, so it takes the submitted content as well.
      row.CategoryId = submitted->CategoryId;
      if (!wasActive) {
        row.PageFlags = submitted->PageFlags;
        row.Keywords = submitted->Keywords;
        row.Rating = submitted->Rating;
        row.RatingUnknown = submitted->RatingUnknown;
        row.Measures = submitted->Measures;
        row.Description = submitted->Description;
        fServer.BookmarkStore().MergeBookmarkComments(*project, userId, row, *submitted);
      }
    } else {
      row = *submitted;
      row.ClearComments();
      fServer.BookmarkStore().MergeBookmarkComments(*project, userId, row, *submitted);
    }
    // A block of bookmarks: every row stored is one.
    row.Status = static_cast<uint8_t>((row.Status & ~kBookmarkMarked) | kBookmarked);
    row.ModifierId = userId;
    row.LastModified = found ? fServer.Clock.UtcAfter(row.LastModified) : now;
    if (row.CreatedTime == 0 || !wasActive) row.CreatedTime = now;
    if (row.CreatorId == 0) row.CreatorId = userId;
    if (row.BookmarkedBy == 0 || !wasActive) row.BookmarkedBy = userId;
    bool appended = false;
    if (!edit.Store(row, true, appended)) {
      SendErrorRec(LastErr());
      continue;
    }
    // As in BookmarkProps, |= makes sure that the counters move for each stored row and not just
    // for the first one that changes the project.
    projectChanged |= CountBookmarkCategory(*project, wasActive, oldCategory, true, row.CategoryId);
    fServer.BookmarkStore().CountSavedBookmark(*project, userId, UserSession, wasActive, row, false);
  }
  // One save after the loop covers the counter changes of the whole list.
  if (projectChanged) fServer.SaveProject(*project, false);
}

void TBrowserSClient::BookmarkChangeCategory(int32_t projectid, int32_t catId, const std::string& bookmarkIds,
                                             const std::string& category) {
  // Moves the listed bookmarks to one category, given by id or, if the id is negative, by name. It
  // needs the modify right but no open visit.
  if (!User) return;
  TJournalEntry journal(fServer, projectid);
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  THeldProject project(fServer, projectid);
  if (!project) return;
  if (!Allowed(*this, *project, prModify, srverr::kBookmarkChangeCategoryRefused,
               srverr::kBookmarkModifyRefusedText))
    return;
  std::vector<int32_t> ids;
  if (!UnpackIds(bookmarkIds, ids)) return RefuseInvalidRecord("the id list is not made of whole ids");
  journal.MapId(jkCategory, catId);
  journal.MapIds(jkBookmark, ids);
  // There is no fallback to the default category here: if the name gives no id, the bookmarks stay
  // where they are.
  if (catId < 0 && (!fServer.BookmarkStore().FindOrAddCategory(projectid, category, catId) || catId < 0)) return;
  fServer.CategoryTransfers().ChangeBookmarkCategory(projectid, catId, User->Id, ids);
}

void TBrowserSClient::BookmarkTransfer(int32_t sourceProjectId, int32_t destProjectId, int32_t mode,
                                       const std::string& category, const std::string& ids, int32_t categoryId) {
  if (!User) return;
  // The entry belongs to the source project, so the target's id is translated separately, before
  // that project is looked up.
  TJournalEntry journal(fServer, sourceProjectId);
  journal.MapId(jkProject, destProjectId);
  const bool copy = (mode & kTransferCopy) != 0, move = (mode & kTransferMove) != 0;
  if (copy == move) return;  // exactly one of the two
  // The copies are added as this session's block of bookmarks, counted in its visit.
  if (!BookmarkVisitOpen()) return;
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  THeldProject source(fServer, sourceProjectId);
  THeldProject target(fServer, destProjectId);
  if (!source || !target) return;
  // Whoever copies bookmarks out of a project must be allowed to see them.
  if (!Allowed(*this, *source, prView, srverr::kBookmarkTransferViewRefused,
               srverr::kBookmarkTransferViewRefusedText))
    return;
  // Copying needs the view right on the source and the add right on the target; moving also needs
  // the delete right on the source. All of them are checked before anything changes.
  if (move && !Allowed(*this, *source, prDelete, srverr::kBookmarkTransferDeleteRefused,
                       srverr::kBookmarkDeleteRefusedText))
    return;
  if (!Allowed(*this, *target, prAdd, srverr::kBookmarkTransferAddRefused, srverr::kBookmarkAddRefusedText)) return;
  std::vector<int32_t> list;
  if (!UnpackIds(ids, list)) return RefuseInvalidRecord("the id list is not made of whole ids");
  journal.MapIds(jkBookmark, list);
  journal.MapId(jkCategory, categoryId);
  // Tells BookmarkAddBlock that the copies are part of this entry. It must be cleared as soon as
  // the call returns: left set, the session's next ordinary block would get no journal entry and
  // no id translation. The server lock is held meanwhile, and BookmarkAddBlock can take it again
  // because the mutex is recursive.
  InBookmarkTransfer = true;
  const bool done = fServer.CategoryTransfers().TransferBookmarks(*this, User->Id, UserSession, move, category, list, categoryId,
                                              destProjectId, sourceProjectId);
  InBookmarkTransfer = false;
  if (!done) SendErrorRec(LastErr());
}

void TBrowserSClient::BookmarkDeletePend(int32_t projectid, const std::string& bookmarkIds, uint8_t flags) {
  if (!User) return;
  TJournalEntry journal(fServer, projectid);
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  THeldProject project(fServer, projectid);
  if (!project) return;
  if (!Allowed(*this, *project, prDelete, srverr::kBookmarkDeleteRefused, srverr::kBookmarkDeleteRefusedText))
    return;
  // Mode 2 on a work project asks for membership of Administration on top of the delete right; on
  // other projects the delete right is enough.
  if (flags == 2 && IsWorkProject(*project) && !fServer.IsAdministrator(User->Id))
    return SendError(srverr::kBookmarkPurgeRefused, 0, srverr::kBookmarkPurgeRefusedText);
  std::vector<int32_t> ids;
  if (!UnpackIds(bookmarkIds, ids)) return RefuseInvalidRecord("the id list is not made of whole ids");
  // Must come before the author lock check, which loads each bookmark by this server's id.
  journal.MapIds(jkBookmark, ids);
  // Removes the locked ids from the list and returns how many there were. Of five ids with two
  // locked, three go on to the store and the error names two. The callback supplies a bookmark's
  // creator, or false if it cannot be loaded.
  const int locked = TakeOutAuthorLocked(*project, User->Id, ids, [&](int32_t id, int32_t& creatorId) {
    TEnumBookmark bookmark;
    if (!fServer.BookmarkStore().GetBookmark(projectid, id, bookmark)) return false;
    creatorId = bookmark.CreatorId;
    return true;
  });
  // The list can be empty by now if the author lock kept all of it.
  if (!ids.empty()) fServer.BookmarkStore().SetBookmarksDeletePending(User->Id, projectid, UserSession, flags, ids);
  // Sent last, when the remaining bookmarks have been dealt with, as it reports a partial result
  // and not a refusal of the request.
  if (locked > 0)
    SendErrorRec(AuthorLockedDeleteError(srverr::kBookmarksDeleteAuthorLocked,
                                         srverr::kBookmarksDeleteAuthorLockedText, locked, flags));
}

// ---------------------------------------------------------------------------
// The user's settings records

void TBrowserSClient::UserAlarmSettings(const std::string& blob) {
  // The record is read into a local first, so an unreadable one leaves the user's present settings
  // as they were. The lock is taken only for the assignment and the save.
  if (!User) return;
  TAlarmSettingsDB settings;
  if (!LoadRecordText(blob, settings)) return SendErrorRec(LastErr());
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  // The settings are assigned first because SaveUser is given the whole user record.
  User->AlarmSettings = settings;
  if (!fServer.SaveUser(*User, true)) SendErrorRec(LastErr());
}

void TBrowserSClient::UserSnippetSettings(const std::string& blob) {
  if (!User) return;
  TSnippetConfig settings;
  // Works like UserAlarmSettings, except that the block is opened by its tag and the version found
  // in it is handed to the record's own reader.
  if (!LoadBlockFromStr(blob, TSnippetConfig::Tag,
                        [&settings](TStream& s, uint16_t v) { settings.LoadFromStream(s, v); }))
    return SendErrorRec(LastErr());
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  User->SnippetConfig = settings;
  if (!fServer.SaveUser(*User, true)) SendErrorRec(LastErr());
}
