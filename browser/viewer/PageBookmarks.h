// Bookmarking the page of the current browser tab: the "Add bookmark to
// Project" and "Add bookmark to Scrapbook/Other Project" commands build a
// bookmark from the page (URL, title, selection, META texts, the page's
// keyword findings) and hand it to the bookmark properties dialog. A dialog
// not confirmed sets CancelNavigation, which the tight-focus link menu reads.
//
// The scrapbook command remembers the project last chosen in the dialog,
// also after Cancel, until logoff.
//
// GUI thread only. The window owns it; the port, client and hub outlive it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/records/EnumBookmarks.h"
#include "core/records/EnumURLs.h"

class IPageBookmarkPort;
class TBrowserClient;
class THooks;

constexpr const char* kFrameUrlQuestion = "You are bookmarking a frame URL - bookmark the entire page URL instead?";
constexpr const char* kPageMarkerQuestion =
    "You are bookmarking a page marker - bookmark the entire page URL instead?";

class TPageBookmarks {
 public:
  // The dialog: (project, bookmark, lookup, project selectable, caption
  // name, the chosen project or null); true on OK.
  using TEditor = std::function<bool(int32_t, const TEnumBookmark&, bool, bool, const std::string&, int32_t*)>;

  struct TDeps {
    IPageBookmarkPort& Page;
    TBrowserClient& Client;
    THooks& Hub;
    // The settings value "MetaTagList": META names copied into the comment.
    std::function<std::string()> MetaTagList;
    // The window's modal bracket around the scrapbook command.
    std::function<void()> BeginModal, EndModal;
    // Null: the bookmark properties dialog.
    TEditor Editor;
  };

  explicit TPageBookmarks(TDeps deps);

  // The page menu's "Add bookmark to Scrapbook/Other Projects...": the link
  // or page under the click, to the Scrapbook or a project chosen in the dialog.
  void AddUrlToOtherProject(const std::string& url, const std::string& title);
  void AddBookmarkForPage(bool toCurrentProject);
  std::unique_ptr<TEnumBookmark> BookmarkFromPage(const TEnumUrl& entry, int frame, const std::string& selected) const;
  void AddPageToProject(const TEnumUrl& entry, int frame, const std::string& selected);
  void AddPageToOtherProject(const TEnumUrl& entry, int frame, const std::string& selected);

  bool CancelNavigation() const { return fCancelNavigation; }
  void SetCancelNavigation(bool cancel) { fCancelNavigation = cancel; }
  int32_t OtherProject() const { return fOtherProject; }
  void SetOtherProject(int32_t projectId) { fOtherProject = projectId; }
  // Logoff forgets the project last chosen.
  void Logoff() { fOtherProject = 0; }

 private:
  bool Edit(int32_t project, const TEnumBookmark& bookmark, bool selectable, const std::string& caption,
            int32_t* chosen);

  TDeps fDeps;
  bool fCancelNavigation = false;
  int32_t fOtherProject = 0;
};

// The URL up to its first "#".
std::string UrlWithoutMarker(const std::string& url);
