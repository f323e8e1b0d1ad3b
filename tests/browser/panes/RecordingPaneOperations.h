// A stand-in for the window's pane operations that notes each call with
// what it was given: the operation's name, then the ids of the records
// (0 for a null record), e.g. "DeleteBookmarks 12 14" or "OpenBookmark 1 12"
// (mode first). The menus under test call it as they would the window's.
#pragma once

#include <string>
#include <vector>

#include "browser/panes/PaneOperations.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumProject.h"
#include "core/records/EnumResources.h"
#include "core/records/EnumSnippets.h"
#include "core/records/EnumURLs.h"

// Turns calls on the pane-operations interface into lines of text that a test can compare. The
// operations do no real work: each puts its name and plain arguments into a string and hands it to
// a private Note overload, which adds the record ids and appends the line to Calls. The four query
// methods record nothing; they answer from the public pointers or with a fixed id, so a test sets
// those pointers before the menu asks for them.
class TRecordingPaneOperations : public IPaneOperations {
 public:
  // Lines stand in call order and pile up, since nothing here clears them; a test that checks one
  // step at a time empties the vector itself. The text is built during the call, so it stays
  // readable after the records are freed.
  std::vector<std::string> Calls;
  // The three pointers are borrowed, not owned: what a test puts here has to outlive the calls
  // that read it.
  const TEnumProject* Current = nullptr;
  const TEnumProject* Scrapbook = nullptr;
  const TProjectCategories* Categories = nullptr;

  const TEnumProject* CurrentProject() const override { return Current; }
  const TEnumProject* ScrapbookProject() const override { return Scrapbook; }
  const TProjectCategories* CurrentCategories() const override { return Categories; }
  int32_t CommunityProjectId() const override { return 77; }

  void OpenUrlInMode(int mode, const std::string& url, uint8_t siteType) override {
    // std::to_string promotes the 8-bit siteType to int, so it is written as digits, not as a
    // character.
    Note("OpenUrlInMode " + std::to_string(mode) + " " + url + " " + std::to_string(siteType));
  }
  void OpenBookmark(int mode, const TEnumBookmark* b) override { Note("OpenBookmark " + std::to_string(mode), b); }
  void DeleteBookmarks(const TEnumProject* p, const TBookmarkList& list) override { Note("DeleteBookmarks", p, list); }
  // Only a project id arrives here, so it goes into the text ahead of the list and nullptr fills
  // the project's place: project 5 with bookmarks 12 and 14 gives "DeleteScrapbookBookmarks 5 12
  // 14".
  void DeleteScrapbookBookmarks(int32_t projectId, const TBookmarkList& list) override {
    Note("DeleteScrapbookBookmarks " + std::to_string(projectId), nullptr, list);
  }
  void DeleteOldBookmarks() override { Note("DeleteOldBookmarks"); }
  // projectId comes by reference, but it is only read here, so the caller's variable keeps its
  // value.
  void EditBookmarkProperties(int32_t& projectId, const std::string& caption, const TEnumBookmark* b) override {
    Note("EditBookmarkProperties " + std::to_string(projectId) + " " + caption, b);
  }
  void AddBookmarkTask(int32_t projectId, const TEnumBookmark* b) override {
    Note("AddBookmarkTask " + std::to_string(projectId), b);
  }
  // The category list is left unnamed and out of the line, so Calls can't tell a test which list
  // was passed.
  void TransferBookmarksToCategory(int32_t categoryId, int32_t projectId, const TBookmarkList& list,
                                   const TProjectCategories*) override {
    Note("TransferBookmarksToCategory " + std::to_string(categoryId) + " " + std::to_string(projectId), nullptr,
         list);
  }
  void TransferBookmarksToProject(const TEnumProject* p, const TBookmarkList& list) override {
    Note("TransferBookmarksToProject", p, list);
  }
  void AddLinkToProject(const TEnumBookmark* e) override { Note("AddLinkToProject", e); }
  void AddLinkToOtherProject(const TEnumBookmark* e) override { Note("AddLinkToOtherProject", e); }
  void SendLinkToNewWindow(const TEnumBookmark* e) override { Note("SendLinkToNewWindow", e); }
  void AddLinkTask(int32_t projectId, const TEnumBookmark* e) override {
    Note("AddLinkTask " + std::to_string(projectId), e);
  }
  void BlockLink(const TEnumBookmark* e) override { Note("BlockLink", e); }
  void ViewResource(const TEnumResource* r) override { Note("ViewResource", r); }
  void EditResource(const TEnumResource* r) override { Note("EditResource", r); }
  void DeleteResources(const TResourceList& list) override { Note("DeleteResources", nullptr, list); }
  void EditResourceProperties(const TEnumResource* r) override { Note("EditResourceProperties", r); }
  void TransferResourcesToCategory(int32_t categoryId, const TResourceList& list) override {
    Note("TransferResourcesToCategory " + std::to_string(categoryId), nullptr, list);
  }
  void LockResource(const TEnumResource* r) override { Note("LockResource", r); }
  void UnlockResource(const TEnumResource* r) override { Note("UnlockResource", r); }
  void SaveResourceAs(const TEnumResource* r) override { Note("SaveResourceAs", r); }
  void OpenResourceWith(const TEnumResource* r) override { Note("OpenResourceWith", r); }
  void EmailResource(const TEnumResource* r) override { Note("EmailResource", r); }
  void TransferResourcesToProject(const TEnumProject* p, const TResourceList& list) override {
    Note("TransferResourcesToProject", p, list);
  }
  void DeleteSnippets(const TEnumProject* p, const TSnippetList& list) override { Note("DeleteSnippets", p, list); }
  void TransferSnippetsToCategory(int32_t categoryId, int32_t projectId, const TSnippetList& list,
                                  const TProjectCategories*) override {
    Note("TransferSnippetsToCategory " + std::to_string(categoryId) + " " + std::to_string(projectId), nullptr, list);
  }
  void AddSnippetTask(int32_t projectId, const TEnumSnippet* s) override {
    Note("AddSnippetTask " + std::to_string(projectId), s);
  }
  void EditSnippetProperties(const TEnumProject* p, const TEnumSnippet* s) override {
    // The overload for a single record takes no project, so its name is joined on here: project
    // "Trips" and snippet 7 give "EditSnippetProperties Trips 7", a null project
    // "EditSnippetProperties 7".
    Note("EditSnippetProperties" + ProjectText(p), s);
  }
  void TransferSnippetsToProject(const TEnumProject* p, const TSnippetList& list) override {
    Note("TransferSnippetsToProject", p, list);
  }
  void OpenSnippet(const TEnumSnippet* s) override { Note("OpenSnippet", s); }
  void AddNoteSnippet() override { Note("AddNoteSnippet"); }
  void BookmarkUrlToProject(const TEnumUrl* e) override { Note("BookmarkUrlToProject", e); }
  void BookmarkUrlToOtherProject(const TEnumUrl* e) override { Note("BookmarkUrlToOtherProject", e); }
  void OpenNavigationEntry(int mode, const TEnumUrl* e) override {
    Note("OpenNavigationEntry " + std::to_string(mode), e);
  }
  void AddNavigationTask(int32_t projectId, const TEnumUrl* e) override {
    Note("AddNavigationTask " + std::to_string(projectId), e);
  }
  void BlockNavigationUrl(const TEnumUrl* e) override { Note("BlockNavigationUrl", e); }
  void SavePageAsResource(const TEnumUrl* e) override { Note("SavePageAsResource", e); }
  void DeleteSelectedUrls(const TUrlList& list) override { Note("DeleteSelectedUrls", nullptr, list); }
  void DeleteOldUrls() override { Note("DeleteOldUrls"); }
  void OpenNewSinceItem(const TProjectRecord& line) override { Note("OpenNewSinceItem " + LineText(line)); }
  void OpenNewSinceInNewWindow(int mode, const TProjectRecord& line) override {
    Note("OpenNewSinceInNewWindow " + std::to_string(mode) + " " + LineText(line));
  }
  void RecalculateStatistics() override { Note("RecalculateStatistics"); }
  void RefreshStatistics() override { Note("RefreshStatistics"); }

 private:
  // Brings its own leading space, so a null project adds nothing, not even a gap.
  static std::string ProjectText(const TEnumProject* p) { return p ? " " + p->Name : std::string(); }
  template <class R>
  static std::string Id(const R* record) {
    return std::to_string(record ? record->Id : 0);
  }
  static std::string LineText(const TProjectRecord& line) {
    // get_if gives null unless the line holds that very type. Its result points at the pointer
    // stored in the variant, hence the *b; a stored null bookmark reads "bookmark 0", while a line
    // with none of the three types reads "none".
    if (auto* b = std::get_if<const TEnumBookmark*>(&line)) return "bookmark " + Id(*b);
    if (auto* s = std::get_if<const TEnumSnippet*>(&line)) return "snippet " + Id(*s);
    if (auto* r = std::get_if<const TEnumResource*>(&line)) return "resource " + Id(*r);
    return "none";
  }
  void Note(const std::string& call) { Calls.push_back(call); }
  template <class R>
  void Note(const std::string& call, const R* record) {
    Calls.push_back(call + " " + Id(record));
  }
  template <class R>
  void Note(const std::string& call, const TEnumProject* project, const std::vector<const R*>& list) {
    // Project name first, then the ids in list order, as in "DeleteBookmarks Trips 12 14". An
    // empty list adds no ids, but the call is still recorded.
    std::string text = call + ProjectText(project);
    for (const R* r : list) text += " " + Id(r);
    Calls.push_back(text);
  }
  template <class R>
  void Note(const std::string& call, std::nullptr_t, const std::vector<const R*>& list) {
    // The cast gives the null a pointer type, which selects the overload above. A bare nullptr
    // would match this overload exactly and call itself without end.
    Note(call, static_cast<const TEnumProject*>(nullptr), list);
  }
};
