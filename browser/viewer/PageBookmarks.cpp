/*
 * Turns the current page, or a given URL and title, into a bookmark and passes it to the
 * properties dialog. AddBookmarkForPage first settles which URL is meant by asking about frames
 * and page markers, then takes one of two routes: the current project, or another project,
 * starting with the Scrapbook. Both routes build the bookmark through BookmarkFromPage, open the
 * dialog through Edit, and set fCancelNavigation when it is not confirmed. Nothing on these routes
 * clears that flag; SetCancelNavigation does.
 */
#include "browser/viewer/PageBookmarks.h"

#include <fmt/format.h>

#include "browser/viewer/PageBookmarkPort.h"
#include "core/TextUtils.h"
#include "rpc/BrowserClient.h"
#include "ui/forms/FBase.h"
#include "workspace/FBookmarkProps.h"

std::string UrlWithoutMarker(const std::string& url) { return url.substr(0, url.find('#')); }

TPageBookmarks::TPageBookmarks(TDeps deps) : fDeps(std::move(deps)) {}

void TPageBookmarks::AddBookmarkForPage(bool toCurrentProject) {
  IPageBookmarkPort& page = fDeps.Page;
  if (!page.HasCurrentTab()) return;
  const std::string selected = page.SelectedText();
  TEnumUrl entry = page.CurrentEntry();
  int frame = page.CurrentFrame();

  if (page.FrameCount() > 1 && page.FrameHasSubFrames(0)) {
    const std::string topUrl = page.FrameEntry(0).Url;
    bool inFrame = false;
    // The question is asked only when the current entry's URL is among the tab's frames and
    // differs from the top document's; otherwise the current entry is used as it stands.
    for (int i = 0; i < page.FrameCount() && !inFrame; ++i) inFrame = page.FrameEntry(i).Url == entry.Url;
    if (inFrame && entry.Url != topUrl) {
      const int answer = MessageDlg(kFrameUrlQuestion, TMsgDlgType::Confirmation,
                                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      if (answer != QMessageBox::Yes && answer != QMessageBox::No) return;
      if (answer == QMessageBox::Yes) {
        // Frame and entry change together, because BookmarkFromPage takes META texts only from a
        // frame whose URL matches the entry's.
        frame = 0;
        entry = page.FrameEntry(0);
      }
    }
  }
  if (entry.Url.find('#') != std::string::npos &&
      MessageDlg(kPageMarkerQuestion, TMsgDlgType::Confirmation, QMessageBox::Yes | QMessageBox::No) ==
          QMessageBox::Yes)
    entry.Url = UrlWithoutMarker(entry.Url);

  if (toCurrentProject)
    AddPageToProject(entry, frame, selected);
  else
    AddPageToOtherProject(entry, frame, selected);
}

void TPageBookmarks::AddUrlToOtherProject(const std::string& url, const std::string& title) {
  if (url.empty()) return;
  TEnumUrl entry;
  entry.Url = url;
  entry.Title = title;
  // Frame -1 stands for no frame, so the bookmark gets no META texts or keywords from the page; a
  // selection in the current tab still goes into its comment.
  AddPageToOtherProject(entry, -1, fDeps.Page.SelectedText());
}

std::unique_ptr<TEnumBookmark> TPageBookmarks::BookmarkFromPage(const TEnumUrl& entry, int frame,
                                                                const std::string& selected) const {
  auto bookmark = std::make_unique<TEnumBookmark>();
  bookmark->Url = entry.Url;
  bookmark->Description = CrLfToBlanks(entry.Title);
  bookmark->RatingUnknown = 1;

  std::string comment = selected.empty() ? std::string() : selected + "\r\n";
  const IPageBookmarkPort& page = fDeps.Page;
  // Only a frame showing the bookmarked document itself lends its META texts
  // and the page's keyword findings.
  if (frame >= 0 && UrlWithoutMarker(page.FrameEntry(frame).Url) == UrlWithoutMarker(entry.Url)) {
    bookmark->Keywords = page.MetaText(frame, "Keywords");
    const std::string description = page.MetaText(frame, "description");
    if (!description.empty()) comment += description + "\r\n";
    const std::string names = fDeps.MetaTagList ? fDeps.MetaTagList() : std::string();
    size_t at = 0;
    while (at <= names.size()) {
      // The last name has no comma after it, so the end of the list stands in for one. With
      // "author,robots" the names end at 6 and 13, then at becomes 14, past the size of 13, and
      // the loop ends.
      const size_t comma = std::min(names.find(',', at), names.size());
      const std::string name = Trim(std::string_view(names).substr(at, comma - at));
      at = comma + 1;
      if (name.empty()) continue;
      const std::string text = page.MetaText(frame, name);
      if (!text.empty()) comment += fmt::format("{}: {}\r\n", name, text);
    }
    bookmark->AutoKeywords = entry.AutoKeywords;
    bookmark->Measures = entry.Measures;
  }
  if (!comment.empty()) bookmark->EditComment(0, comment, static_cast<uint32_t>(fDeps.Client.GetUserId()));
  return bookmark;
}

bool TPageBookmarks::Edit(int32_t project, const TEnumBookmark& bookmark, bool selectable, const std::string& caption,
                          int32_t* chosen) {
  if (fDeps.Editor) return fDeps.Editor(project, bookmark, true, selectable, caption, chosen);
  return EditBookmark(fDeps.Client, fDeps.Hub, project, bookmark, true, selectable, caption, chosen);
}

void TPageBookmarks::AddPageToProject(const TEnumUrl& entry, int frame, const std::string& selected) {
  const std::unique_ptr<TEnumBookmark> bookmark = BookmarkFromPage(entry, frame, selected);
  if (!Edit(fDeps.Client.CurrentProjectId, *bookmark, false, "Current Project", nullptr)) fCancelNavigation = true;
}

void TPageBookmarks::AddPageToOtherProject(const TEnumUrl& entry, int frame, const std::string& selected) {
  // The destructor closes the modal bracket on every way out, including an exception from the
  // dialog.
  struct TModalGuard {
    const TDeps& Deps;
    explicit TModalGuard(const TDeps& deps) : Deps(deps) {
      if (Deps.BeginModal) Deps.BeginModal();
    }
    ~TModalGuard() {
      if (Deps.EndModal) Deps.EndModal();
    }
  } guard(fDeps);
  const std::unique_ptr<TEnumBookmark> bookmark = BookmarkFromPage(entry, frame, selected);
  if (fOtherProject == 0) fOtherProject = fDeps.Client.User.ScrapbookFolderId;
  // The page's keyword findings go only with bookmarks for the current project; the META keywords
  // in Keywords stay.
  bookmark->AutoKeywords.clear();
  bookmark->Measures = {};
  if (!Edit(fOtherProject, *bookmark, true, "Scrapbook/Other Project", &fOtherProject)) fCancelNavigation = true;
}
