// TContentStore: snippets, tours, blocked URLs and forum posts.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "server/ForumTopicSizes.h"
#include "server/ServerCore.h"

class TContentStore : public virtual TServerCore {
 public:
  // ---- ContentStore.cpp: resources, snippets, tours, blocked URLs, forum posts ----
  // (ContentStore.cpp: readers, finders, writers; TourSites.cpp: tours;
  // ForumThreads.cpp: forum posts; BlockedUrls.cpp: blocked URLs.)
  // Every blocked URL of the server lives in the table of this object.
  static constexpr int32_t kBannedUrlObject = 1;
  // Row readers: the table stands on the row. Id and last-change time come
  // from their columns, the rest from the blob; false when the blob is broken.
  bool ReadSnippetRow(TDWDataSet* table, struct TEnumSnippet& snippet);
  bool ReadTourRow(TDWDataSet* table, class TEnumTour& tour);
  bool ReadBannedUrlRow(TDWDataSet* table, class TBannedURL& entry);
  bool ReadForumPostRow(TDWDataSet* table, class TForumPost& post);
  // Finders by id in the project's table; false when absent (resources: 2125).
  bool FindSnippet(int32_t projectId, int32_t id, struct TEnumSnippet& snippet);
  bool FindTour(int32_t projectId, int32_t id, class TEnumTour& tour);
  bool FindForumPost(int32_t projectId, int32_t id, class TForumPost& post);
  // Writers: the given table (or the project's own when null); a record with
  // a known id is edited, any other appended and given its new id (noted in
  // the journal). False when the row could not be written; then nothing is
  // broadcast. With broadcast: the record under its key, 0x000 new, 0x100 changed.
  bool SaveSnippet(TDWDataSet* table, int32_t projectId, bool broadcast, struct TEnumSnippet& snippet);
  bool SaveTour(TDWDataSet* table, int32_t projectId, bool broadcast, class TEnumTour& tour);
  bool SaveBannedUrl(TDWDataSet* table, int32_t projectId, bool broadcast, class TBannedURL& entry);
  bool SaveForumPost(TDWDataSet* table, int32_t projectId, bool broadcast, class TForumPost& post);
  bool SaveTourRow(int32_t projectId, class TEnumTour& tour);            // with broadcast
  bool SaveForumPostRow(int32_t projectId, class TForumPost& post);      // with broadcast
  // (Rows are deleted by id with DeleteTourRow, DeleteBannedUrlRow and
  // DeleteForumRow of the ProjectFiling.cpp section.)
  // Tours. Modes: 0 restore, 1 mark deleted, 2 delete the row.
  bool SetTourDeleted(int32_t userId, int32_t projectId, int mode, class TEnumTour& tour);
  bool TouchTour(int32_t userId, int32_t projectId, class TEnumTour& tour);
  // Sites with SiteId 0 get new ids (written back); false for an unknown tour.
  bool UpdateTourSites(int32_t userId, int32_t projectId, std::vector<std::unique_ptr<struct TEnumTourSite>>& sites,
                       int32_t tourId);
  // The number of sites removed or moved; a pair whose index no longer holds
  // its id is skipped.
  int DeleteTourSites(int32_t userId, int32_t projectId, const std::vector<int32_t>& indexes,
                      const std::vector<uint16_t>& ids, int32_t tourId);
  int MoveTourSites(int32_t userId, int32_t projectId, int32_t target, const std::vector<int32_t>& indexes,
                    const std::vector<uint16_t>& ids, int32_t tourId);
  // Removes the sites whose bookmark, resource or snippet is gone; the number removed.
  int RemoveDanglingTourSites(class TEnumTour& tour, int32_t projectId);
  // Both clean every tour of the project and store the changed ones.
  void CheckProjectTours(int32_t projectId);
  void CleanProjectTours(int32_t projectId);
  // Forum posts. Modes as for tours; mode 2 removes the whole thread below.
  // A new post that takes its topic past the settings' ForumPostsPerTopic
  // makes room (BoundForumTopic), and so does a new thread that takes the
  // forum past as many threads (BoundForumThreads).
  bool UpdateForumPost(int32_t userId, int32_t projectId, const std::string& noteText, class TForumPost& post);
  bool DeleteForumPost(int32_t userId, int32_t projectId, int mode, class TForumPost& post);
  bool DeleteForumReplies(int32_t userId, int32_t projectId, class TForumPost& post);
  // Blocked URLs (projectId: the table's object, kBannedUrlObject).
  bool UpdateBannedUrl(int32_t userId, int32_t projectId, class TBannedURL& entry);
  bool SetBannedUrlsDeleted(int32_t userId, int32_t projectId, const std::vector<int32_t>& ids, int mode);

  // The ids of the post and of every post below it, parents before their
  // replies; `posts`, when given, counts those that are not notes.
  std::vector<int32_t> ForumThreadIds(int32_t projectId, const class TForumPost& top, int32_t* posts = nullptr);

  // ---- ForumTopicBounds.cpp: topics kept within their size ----
  // The rows of the project's forum table (-1 when it cannot be opened).
  int32_t ForumRows(int32_t projectId);
  // After the new post `post` was stored (with its note): while its topic
  // holds more posts than the settings allow, the oldest message below the
  // topic goes with everything below it - the oldest reply of the message
  // the new post is in when that message is all there is - each row's
  // removal broadcast. Nothing for a new topic.
  void BoundForumTopic(int32_t projectId, const class TForumPost& post);
  // After the new post `headId` was stored heading a thread of its own (a
  // topic, or a post no parent lists: a reply without the reply flag, or to
  // a parent that is gone): while the forum holds more such threads than
  // ForumPostsPerTopic, the oldest goes with everything below it, each
  // row's removal broadcast.
  void BoundForumThreads(int32_t projectId, int32_t headId);
  // The ids of the posts of the project's forum that head a thread, ascending.
  std::deque<int32_t> ForumThreadHeads(int32_t projectId);

  // ---- RowDeletes.cpp: rows by id ----
  // One row by id, its id broadcast with 0x200; an unknown id does nothing.
  bool DeleteTourRow(int32_t projectId, int32_t tourId);
  bool DeleteSnippetRow(int32_t projectId, int32_t snippetId);
  bool DeleteBannedUrlRow(int32_t projectId, int32_t id);
  bool DeleteTaskRow(int32_t objectId, int32_t taskId);
  bool DeleteForumRow(int32_t projectId, int32_t postId);

  // ---- ForumMail.cpp: forum reply mail ----
  // Mails the new reply `reply` to every recipient (user ids) with a quote of
  // the post it answers, `parent`: one mail each, addressed to that user
  // alone. A recipient, author, project or topic that is gone skips the
  // mail silently. Under the server lock.
  void SendForumReplyMails(const std::vector<int32_t>& recipients, int32_t projectId, const class TForumPost& parent,
                           const class TForumPost& reply);
  // The body lines of one such mail; parentBody is the text the parent's
  // note holds, parentAuthor the full name shown for the quote.
  std::vector<std::string> BuildForumReplyBody(const TEnumUser& author, const class TForumPost& reply,
                                               const class TForumPost& parent, const std::string& parentBody,
                                               const std::string& parentAuthor, const std::string& projectName,
                                               const std::string& topicText);
 protected:
  TForumTopicSizes fForumTopicSizes;
};
