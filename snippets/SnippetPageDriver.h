// The browser's side of the snippet pages: which page the snippet tab shows,
// the categories that links and addresses name, and the changes made to the
// pages as they are shown.
//
// The window owns one driver. Showing the pages is the window's job (it
// opens or activates its snippet tab: OnSnippetsClick); the driver reaches
// the tab's browser through WebBrowser and works in its "list" and
// "contents" frames only through the frame script's snippet commands
// (web/host/BrowserHost.h); a list frame that holds no snippet page is
// mended by loading the whole frameset again. A category asked for while
// the frameset is not shown stays pending until the contents frame's next
// document is complete; the contents frame is always navigated through hub
// event 215, posted, so that a page being written in the calling chain is
// done first.
//
// The frames' documents answer asynchronously: the shown category is read
// when the contents frame completes and kept with that document's serial;
// in-place changes report their outcome to a callback.
//
// GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "web/host/BrowserHost.h"

class TSnippetManager;
class THooks;
struct TEnumSnippet;

class TSnippetPageDriver {
 public:
  // Answers of OpenCategoryUrl.
  enum : int { kCategoryOpened = 0, kCategoryInvalid = 1, kCategoryEmpty = 2, kCategoryDeleted = 3 };
  // Sub-code of hub event 215 that navigates the contents frame.
  static constexpr int32_t kShowPageCode = 0x80;

  // `manager` answers the window's snippet manager, null while there is none.
  explicit TSnippetPageDriver(std::function<TSnippetManager*()> manager);
  ~TSnippetPageDriver();
  TSnippetPageDriver(const TSnippetPageDriver&) = delete;
  TSnippetPageDriver& operator=(const TSnippetPageDriver&) = delete;

  // The window opens or activates its snippet tab.
  std::function<void()> OnSnippetsClick;
  // The snippet tab's browser; unset or null while there is none.
  std::function<IBrowserHost*()> WebBrowser;
  // The tab in front shows the snippet frameset.
  std::function<bool()> ShowsSnippetPages;
  // The hub of hub event 215 (the deferred navigation) and of the snippet
  // collections' changes (SnippetEvent); without one the contents frame is
  // navigated at once.
  void SetHub(THooks* hub);

  // The address the snippet tab shows: the frameset under "corvallumen://snippets/".
  static std::string SnippetsFile();
  // The address is one of the snippet pages: the frameset, welcome or list
  // page, or the page of a category of the bound project (or of the
  // "Unknown" and "Unbookmarked navigation list" categories, id 0).
  bool IsSnippetPageUrl(const std::string& url) const;

  void ShowSnippets();
  // Shows the category's page in the contents frame: at once when the
  // frameset is shown, else once it is.
  void OpenCategory(int32_t categoryId);
  // The category named in a link ("...[12]"): opens it when it holds live
  // snippets; `name` gets its name when it exists.
  int OpenCategoryUrl(const std::string& link, std::string& name);
  // Opens the category of a "snippet://<id>" address; "Snippet category does
  // not exist" when the address names none.
  void SetSnippetUrl(const std::string& url);
  // "snippet://<id>" of the active category.
  std::string SnippetUrl() const;
  // Shows the snippet's category and scrolls the snippet into view.
  void ShowSnippet(const TEnumSnippet& snippet);

  // The category shown in the contents frame: the number after the "S" of
  // its BODY's id, -1 for the welcome page or while unknown.
  int32_t ActiveCategory() const;
  // -1 when none.
  int32_t PendingCategory() const { return fPendingCategory; }
  int32_t PendingSnippet() const { return fPendingSnippet; }

  // The snippet tab's events (the view frame passes them on).
  void DocumentComplete(const TFrameSnapshot& frame);
  // A command picture was clicked: the command it names, when it lies in
  // one of the frames of the snippet tab's frameset.
  void PictureClicked(int frameId, const std::string& pictureId);
  // Carries out a command picture's command (the picture's id).
  std::function<void(const std::string& pictureId)> OnPageCommand;
  // The snippet tab went: nothing stays pending for it.
  void ReleaseWebBrowser();

  // Changes of the project's snippets as they reach the shown pages.
  // The view of the category, when it is the active one: the welcome page
  // when it holds no live snippets, else its page, after asking "Snippets
  // have changed - refresh page?" when `ask` is set and the frameset is in
  // front.
  void RefreshCategoryView(int32_t categoryId, bool ask);
  // The snippet's cells in the shown page; `done` gets whether all three
  // were found (when not, the view is to be refreshed).
  void UpdateSnippetInPage(const TEnumSnippet& snippet, std::function<void(bool done)> done);
  // Takes the snippet's section out of the shown page.
  void RemoveSnippetFromPage(int32_t snippetId, std::function<void(bool done)> done);
  // The welcome page in the contents frame.
  void ShowWelcomePage();
  // The manager's reactions: a renamed or deleted category, the list page
  // put in place (`ok` false makes the manager try again): the list frame
  // shows it, or the whole frameset is loaded again when that frame holds
  // no snippet page (its page was missing as it loaded).
  void CategoryRenamed(int32_t oldId, int32_t newId);
  void CategoryDeleted(int32_t id);
  // The category holds no snippet any more: the welcome page when it is shown.
  void CategoryEmptied(int32_t id);
  void ListPageReady(bool& ok);

  // Marks the active category's cell in the list frame.
  void HighlightActiveCategory();

  // The shown pages' half of a change of the manager's snippets (observer
  // of the collection's hub id; other senders are ignored): a changed
  // snippet's section is updated, a deleted one's removed, in place; when
  // that cannot be done (a new snippet, one moved from another category, a
  // page not shown) the shown category's page is shown anew, asking first
  // when another user made the change. Changes inside a bulk update refresh
  // the shown category once, when the update ends. The pages themselves are
  // written by the snippet box as the collection changes.
  void SnippetEvent(void* sender, int32_t code, intptr_t data, const std::string& text);
  // The logged-on user: a change of someone else's is asked about.
  std::function<int32_t()> UserId;

 private:
  struct TFrames {
    int List = 0, Contents = 0;  // 0: not there
  };
  TSnippetManager* Manager() const { return fManager ? fManager() : nullptr; }
  IBrowserHost* Browser() const { return WebBrowser ? WebBrowser() : nullptr; }
  // The frames of the snippet tab's frameset; both 0 while it is not shown.
  TFrames Frames() const;
  // The frameset has its contents frame, and is not being loaded again.
  bool FramesetShown() const;
  bool FrontShowsPages() const;
  // Navigates the contents frame to the category's page (deferred); false
  // when there is no contents frame or no page.
  bool ShowCategoryPage(int32_t categoryId);
  // Sends the contents frame to the page of `category` (-1: the welcome page).
  void PostShowPage(const std::string& url, int32_t category);
  void PageEvent(void* sender, int32_t code, intptr_t data, const std::string& text);
  void NavigateContents(const std::string& url);
  // The frameset anew, keeping the category the contents frame showed.
  void ReloadFrameset();
  void ContentsComplete(const TFrameSnapshot& frame);
  void ScrollToPendingSnippet();

  std::function<TSnippetManager*()> fManager;
  THooks* fHub = nullptr;
  int32_t fPendingCategory = -1;
  // The list page changed while no frameset (or only part of one) was
  // shown; one may be loading the page of before. Its list frame is moved on
  // by the first of its documents to complete with both frames there: the
  // list frame may have completed before the contents frame was known.
  bool fListPageChanged = false;
  int32_t fPendingSnippet = -1;
  // The contents frame's category, read for its document of this serial.
  int32_t fActiveCategory = -1;
  int fActiveFrame = 0;
  uint32_t fActiveSerial = 0;
  // The page the contents frame was last sent to, and its document then:
  // the frame is on its way there until the category of a later document
  // is read. A frameset loaded again meanwhile shows that category, not
  // the one the frame showed before.
  struct TSentPage {
    bool OnTheWay = false;
    int32_t Category = -1;
    int Frame = 0;
    uint32_t Serial = 0;
  };
  TSentPage fSent;
  // The contents frame of a frameset loaded again: until the new one is
  // there, a page sent to it would be lost with it, so the frameset counts
  // as not shown and a category asked for waits in fPendingCategory. Frame
  // ids are not used again within a tab.
  int fReloadedContents = 0;
  int fUpdateDepth = 0;
  std::vector<int32_t> fQueuedCategories;
  std::shared_ptr<bool> fAlive = std::make_shared<bool>(true);
};
