/*
 * Shows snippet pages in a browser tab whose frameset has a list frame and a contents frame, and
 * keeps them in step with the snippet collection. A request notes its target in fPendingCategory
 * and fPendingSnippet, where -1 means none, and the page change is posted through the hub to
 * PageEvent, which navigates the contents frame. When that document completes, ContentsComplete
 * asks it for its category and carries out what is still pending. SnippetEvent patches or reloads
 * the shown page when snippets change. Frame calls answer later, so callbacks that touch the
 * driver first check that it still exists.
 */
#include "snippets/SnippetPageDriver.h"

#include <QGuiApplication>
#include <algorithm>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/HookIds.h"
#include "core/TextCase.h"
#include "core/ohooks.h"
#include "core/records/EnumSnippets.h"
#include "core/records/ProjectCategories.h"
#include "snippets/SnippetLinks.h"
#include "snippets/SnippetManager.h"
#include "snippets/SnippetPageNames.h"
#include "snippets/SnippetPages.h"
#include "ui/forms/FBase.h"

namespace {

constexpr const char* kListFrame = "list";
constexpr const char* kContentsFrame = "contents";
constexpr const char* kRefreshQuestion = "Snippets have changed - refresh page?";

// The frame's document is still the one a call was made for.
bool SameDocument(IBrowserHost& host, int frameId, uint32_t serial) {
  TFrameSnapshot now;
  return host.Frame(frameId, now) && now.DocumentSerial == serial;
}

}  // namespace

TSnippetPageDriver::TSnippetPageDriver(std::function<TSnippetManager*()> manager) : fManager(std::move(manager)) {}

TSnippetPageDriver::~TSnippetPageDriver() { SetHub(nullptr); }

// The hooks on the old hub go first, so a change of hub leaves no handler behind. Null only
// detaches, which the destructor relies on.
void TSnippetPageDriver::SetHub(THooks* hub) {
  if (fHub) {
    fHub->RemoveHook2(this, &TSnippetPageDriver::PageEvent);
    fHub->RemoveHook2(this, &TSnippetPageDriver::SnippetEvent);
  }
  fHub = hub;
  if (!fHub) return;
  fHub->AddHook2(hkSnippetPage, this, &TSnippetPageDriver::PageEvent);
  fHub->AddHook2(hidSnippets, this, &TSnippetPageDriver::SnippetEvent);
}

std::string TSnippetPageDriver::SnippetsFile() { return snippet_names::FileUrl(snippet_names::kFramesetFile); }

// The fixed pages are recognised without a manager. Other category pages count only when a
// category now in the manager's list gives the same file name.
bool TSnippetPageDriver::IsSnippetPageUrl(const std::string& url) const {
  const std::string file = snippet_names::FileOfUrl(url);
  if (file.empty()) return false;
  auto same = [&file](const std::string& name) { return SameText(file, name); };
  if (same(snippet_names::kFramesetFile) || same(snippet_names::kInfoFile) || same(snippet_names::kListFile) ||
      same(snippet_names::CategoryPageFile(TProjectCategories::kUnknownName, 0)) ||
      same(snippet_names::CategoryPageFile(TProjectCategories::kUnbookmarkedName, 0)))
    return true;
  TSnippetManager* manager = Manager();
  if (!manager || !manager->Categories()) return false;
  for (const auto& category : manager->Categories()->Items())
    if (same(snippet_names::CategoryPageFile(category->Name, category->Id))) return true;
  return false;
}

// ---- frames ------------------------------------------------------------------

TSnippetPageDriver::TFrames TSnippetPageDriver::Frames() const {
  // Both ids stay 0 unless the first frame is the snippet frameset itself. Only its direct
  // children count, and the first of each name wins, so frames nested in a shown page cannot be
  // taken for them.
  TFrames frames;
  IBrowserHost* browser = Browser();
  if (!browser) return frames;
  const std::vector<TFrameSnapshot> all = browser->Frames();
  if (all.empty() || !all.front().Frameset || !SameText(all.front().URL, SnippetsFile())) return frames;
  const int top = all.front().Id;
  for (const TFrameSnapshot& frame : all) {
    if (frame.ParentId != top) continue;
    if (frame.Name == kListFrame && !frames.List) frames.List = frame.Id;
    if (frame.Name == kContentsFrame && !frames.Contents) frames.Contents = frame.Id;
  }
  return frames;
}

// After ReloadFrameset the old contents frame may still be listed. With fReloadedContents 7, a
// contents frame 7 counts as not shown and one with id 9 as shown, which keeps pages from being
// sent into the frame about to go.
bool TSnippetPageDriver::FramesetShown() const {
  const int contents = Frames().Contents;
  return contents != 0 && contents != fReloadedContents;
}

bool TSnippetPageDriver::FrontShowsPages() const {
  return ShowsSnippetPages ? ShowsSnippetPages() : FramesetShown();
}

// The category remembered by ContentsComplete is valid only for the frame and document it was read
// from. Once the contents frame holds another document this gives -1, until that document has
// answered too.
int32_t TSnippetPageDriver::ActiveCategory() const {
  IBrowserHost* browser = Browser();
  const int contents = Frames().Contents;
  if (!browser || !contents || contents != fActiveFrame || !SameDocument(*browser, contents, fActiveSerial)) return -1;
  return fActiveCategory;
}

std::string TSnippetPageDriver::SnippetUrl() const { return snippet_links::SnippetUrlOf(ActiveCategory()); }

// ---- showing pages -------------------------------------------------------------------

void TSnippetPageDriver::ShowSnippets() {
  if (OnSnippetsClick) OnSnippetsClick();
}

// True means the page change was handed on, not that the page is loaded. Only the part after the
// last slash is used: "a/b/x.htm" gives "x.htm", and without a slash npos + 1 wraps to 0 and keeps
// the whole name.
bool TSnippetPageDriver::ShowCategoryPage(int32_t categoryId) {
  TSnippetManager* manager = Manager();
  const std::string file = manager ? manager->CategoryFileName(categoryId) : std::string();
  if (file.empty() || !FramesetShown()) return false;
  PostShowPage(snippet_names::FileUrl(file.substr(file.find_last_of('/') + 1)), categoryId);
  return true;
}

void TSnippetPageDriver::OpenCategory(int32_t categoryId) {
  // ActiveCategory also gives -1 when no category page is shown, so -1 must not count as already
  // open.
  if (categoryId == ActiveCategory() && categoryId != -1) {
    ShowSnippets();
    return;
  }
  // Set before ShowSnippets, so a frameset loaded by that call finds the category waiting when its
  // contents frame completes.
  fPendingCategory = categoryId;
  ShowSnippets();
  // Until the frameset is shown the category waits for its contents frame.
  if (ShowCategoryPage(categoryId)) fPendingCategory = -1;
}

// name is filled once the category is found, so the caller has it for an empty category too. A
// link without a category returns kCategoryOpened with no name.
int TSnippetPageDriver::OpenCategoryUrl(const std::string& link, std::string& name) {
  name.clear();
  int32_t id = 0;
  switch (snippet_links::CategoryOfLink(link, id)) {
    case snippet_links::TLinkCategory::NoCategory:
      ShowSnippets();
      return kCategoryOpened;
    case snippet_links::TLinkCategory::Invalid:
      return kCategoryInvalid;
    case snippet_links::TLinkCategory::Id:
      break;
  }
  TSnippetManager* manager = Manager();
  // Without a manager no category can be found: the link cannot be opened.
  if (!manager || !manager->Categories()) return kCategoryInvalid;
  const TProjectCategoryRec* category = manager->Categories()->ItemOrDefault(id);
  // ItemOrDefault falls back to category 1: only an exact id is this category.
  if (!category || category->Id != id) return kCategoryDeleted;
  name = category->Name;
  // Counted from the replica's live snippets: the category record's own
  // counter is only as fresh as its last category list.
  if (manager->GetCategorySnippets(id).empty()) return kCategoryEmpty;
  OpenCategory(id);
  return kCategoryOpened;
}

void TSnippetPageDriver::SetSnippetUrl(const std::string& url) {
  int32_t id = 0;
  TSnippetManager* manager = Manager();
  if (!snippet_links::CategoryOfSnippetUrl(url, id) || !manager || manager->CategoryFileName(id).empty()) {
    MessageDlg("Snippet category does not exist", TMsgDlgType::Error, QMessageBox::Ok);
    return;
  }
  fPendingCategory = id;
  ShowSnippets();
  if (ShowCategoryPage(id)) fPendingCategory = -1;
}

void TSnippetPageDriver::ShowSnippet(const TEnumSnippet& snippet) {
  TSnippetManager* manager = Manager();
  const TProjectCategoryRec* category =
      manager && manager->Categories() ? manager->Categories()->ItemOrDefault(snippet.CategoryId) : nullptr;
  if (!category) return;
  // Both targets are noted before ShowSnippets. Without a frameset they stay pending, and
  // ContentsComplete later opens the category and scrolls. The category is the resolved one, which
  // differs from snippet.CategoryId when ItemOrDefault falls back.
  fPendingSnippet = snippet.Id;
  fPendingCategory = category->Id;
  ShowSnippets();
  if (!FramesetShown()) return;
  fPendingCategory = -1;
  if (ActiveCategory() != category->Id) {
    // Scrolled to once the category's page is complete.
    if (!ShowCategoryPage(category->Id)) fPendingCategory = category->Id;
    return;
  }
  ScrollToPendingSnippet();
}

void TSnippetPageDriver::ShowWelcomePage() {
  if (FramesetShown()) PostShowPage(snippet_names::FileUrl(snippet_names::kInfoFile), -1);
}

void TSnippetPageDriver::PostShowPage(const std::string& url, int32_t category) {
  IBrowserHost* browser = Browser();
  TFrameSnapshot contents;
  const int frame = Frames().Contents;
  // Remembers the page change under way with the serial of the document being left. If that is 5,
  // a late completion of document 5 leaves OnTheWay set, and document 6 clears it. ReloadFrameset
  // takes the category from here while OnTheWay is set.
  fSent = {true, category, frame, browser && browser->Frame(frame, contents) ? contents.DocumentSerial : 0u};
  if (!fHub) {
    NavigateContents(url);
    return;
  }
  // The page code sits in bits 8 to 15, above the hook id, where PageEvent reads it back. Passing
  // this as the sender lets PageEvent tell its own posts from those of others on the hub.
  fHub->PostFrom(this, hkSnippetPage | (kShowPageCode << 8), 0, url);
}

void TSnippetPageDriver::PageEvent(void* sender, int32_t code, intptr_t, const std::string& text) {
  if (sender != this || ((code >> 8) & 0xFF) != kShowPageCode) return;
  NavigateContents(text);
}

void TSnippetPageDriver::NavigateContents(const std::string& url) {
  IBrowserHost* browser = Browser();
  const int contents = Frames().Contents;
  // A frameset being loaded again takes its page from fPendingCategory.
  if (!browser || !contents || contents == fReloadedContents) return;
  browser->CallFrame(contents, "snipgo", url, [](bool, const std::string&) {});
}

// ---- the tab's events -------------------------------------------------------------------

void TSnippetPageDriver::DocumentComplete(const TFrameSnapshot& frame) {
  const TFrames frames = Frames();
  if (frame.Id == frames.Contents && frames.Contents)
    ContentsComplete(frame);
  else if (frame.Id == frames.List && frames.List)
    HighlightActiveCategory();
  // The frames report in any order, the top document too: whichever
  // completes last finds both.
  if (fListPageChanged && frames.List && frames.Contents) {
    bool moved = true;
    ListPageReady(moved);
  }
}

// The page itself tells its category through its body id. The answer comes later, so it is dropped
// if the driver is gone or the frame holds another document by then.
void TSnippetPageDriver::ContentsComplete(const TFrameSnapshot& frame) {
  IBrowserHost* browser = Browser();
  if (!browser) return;
  std::weak_ptr<bool> alive = fAlive;
  const int id = frame.Id;
  const uint32_t serial = frame.DocumentSerial;
  browser->CallFrame(id, "snipcategory", [this, alive, id, serial](bool ok, const std::string& bodyId) {
    IBrowserHost* browser = alive.expired() ? nullptr : Browser();
    if (!browser || !SameDocument(*browser, id, serial)) return;
    fActiveFrame = id;
    fActiveSerial = serial;
    fActiveCategory = ok ? snippet_links::CategoryOfBodyId(bodyId) : -1;
    // The document the frame held when it was sent on may complete late.
    if (fSent.OnTheWay && (id != fSent.Frame || serial > fSent.Serial)) fSent.OnTheWay = false;
    HighlightActiveCategory();
    // A page other than the wanted one is sent on, and scrolling waits for the next completion. If
    // the page cannot be sent, fPendingCategory stays for a later attempt.
    if (fPendingCategory != -1 && fPendingCategory != fActiveCategory) {
      if (ShowCategoryPage(fPendingCategory)) fPendingCategory = -1;
      return;
    }
    fPendingCategory = -1;
    ScrollToPendingSnippet();
  });
}

void TSnippetPageDriver::ScrollToPendingSnippet() {
  TSnippetManager* manager = Manager();
  IBrowserHost* browser = Browser();
  const int contents = Frames().Contents;
  if (fPendingSnippet == -1 || !manager || !manager->Snippets() || !browser || !contents) return;
  const TEnumSnippet* snippet = manager->Snippets()->FindById(fPendingSnippet);
  const TProjectCategoryRec* category =
      snippet && manager->Categories() ? manager->Categories()->ItemOrDefault(snippet->CategoryId) : nullptr;
  if (!category || category->Id != ActiveCategory()) return;
  std::weak_ptr<bool> alive = fAlive;
  const int32_t wanted = fPendingSnippet;
  browser->CallFrame(contents, "snipscroll", std::to_string(wanted), [this, alive, wanted](bool ok, const std::string&) {
    // Cleared only when the page reported success and no other snippet was asked for meanwhile.
    if (!alive.expired() && ok && fPendingSnippet == wanted) fPendingSnippet = -1;
  });
}

// A picture counts only in the list or contents frame, and only while that frame's address names a
// snippet file, so a frame that has moved on to another page runs no commands.
void TSnippetPageDriver::PictureClicked(int frameId, const std::string& pictureId) {
  const TFrames frames = Frames();
  IBrowserHost* browser = Browser();
  TFrameSnapshot frame;
  if (!browser || !frameId || (frameId != frames.Contents && frameId != frames.List)) return;
  if (!browser->Frame(frameId, frame) || snippet_names::FileOfUrl(frame.URL).empty()) return;
  if (OnPageCommand) OnPageCommand(pictureId);
}

// Forgets what is tied to the tab's frames. fActiveSerial can stay, because an fActiveFrame of 0
// already makes ActiveCategory give -1.
void TSnippetPageDriver::ReleaseWebBrowser() {
  fPendingCategory = -1;
  fPendingSnippet = -1;
  fActiveFrame = 0;
  fActiveCategory = -1;
  fSent.OnTheWay = false;
  fReloadedContents = 0;
  fListPageChanged = false;
}

// Run when either frame completes, since the list may load before or after the contents. Category
// 5 is marked as "C5".
void TSnippetPageDriver::HighlightActiveCategory() {
  IBrowserHost* browser = Browser();
  const int list = Frames().List;
  const int32_t active = ActiveCategory();
  if (!browser || !list || active == -1) return;
  browser->CallFrame(list, "snipmark", "C" + std::to_string(active), [](bool, const std::string&) {});
}

// ---- changes of the shown pages -------------------------------------------------------------

void TSnippetPageDriver::RefreshCategoryView(int32_t categoryId, bool ask) {
  TSnippetManager* manager = Manager();
  if (!manager || !manager->Categories()) return;
  // A category that is gone is shown with category 1.
  const TProjectCategoryRec* category = manager->Categories()->ItemOrDefault(categoryId);
  const int32_t id = category ? category->Id : 1;
  if (id != ActiveCategory()) return;
  if (manager->GetCategorySnippets(id).empty()) {
    ShowWelcomePage();
    return;
  }
  // The question is put only when the pages are in front; otherwise they reload without it. An
  // emptied category has already gone to the welcome page above, without asking.
  if (ask && FrontShowsPages() &&
      MessageDlg(kRefreshQuestion, TMsgDlgType::Confirmation, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return;
  ShowCategoryPage(id);
}

// Replaces one snippet's cells in the shown page without loading it again. done(false) reports
// that nothing was patched, also when there is no contents frame, and SnippetEvent answers it with
// a full refresh.
void TSnippetPageDriver::UpdateSnippetInPage(const TEnumSnippet& snippet, std::function<void(bool done)> done) {
  TSnippetManager* manager = Manager();
  IBrowserHost* browser = Browser();
  const int contents = Frames().Contents;
  if (!manager || !browser || !contents) {
    if (done) done(false);
    return;
  }
  const snippet_pages::TSnippetCells cells = snippet_pages::SnippetCells(manager->PageContext(), snippet);
  const QJsonObject payload{{"id", QString::number(snippet.Id)},
                            {"title", QString::fromStdString(cells.Title)},
                            {"link", QString::fromStdString(cells.Link)},
                            {"info", QString::fromStdString(cells.Info)},
                            {"note", QString::fromStdString(cells.Note)}};
  std::weak_ptr<bool> alive = fAlive;
  browser->CallFrame(contents, "snipupdate", QJsonDocument(payload).toJson(QJsonDocument::Compact).toStdString(),
                     [alive, done](bool ok, const std::string&) {
                       // done may hold a pointer to the driver, as SnippetEvent's does, so it is
                       // not called once the driver is gone.
                       if (!alive.expired() && done) done(ok);
                     });
}

void TSnippetPageDriver::RemoveSnippetFromPage(int32_t snippetId, std::function<void(bool done)> done) {
  IBrowserHost* browser = Browser();
  const int contents = Frames().Contents;
  if (!browser || !contents) {
    if (done) done(false);
    return;
  }
  std::weak_ptr<bool> alive = fAlive;
  browser->CallFrame(contents, "snipremove", std::to_string(snippetId), [alive, done](bool ok, const std::string&) {
    if (!alive.expired() && done) done(ok);
  });
}

void TSnippetPageDriver::CategoryRenamed(int32_t oldId, int32_t newId) {
  if (oldId == ActiveCategory()) ShowCategoryPage(newId);
}

void TSnippetPageDriver::CategoryDeleted(int32_t id) {
  if (id == ActiveCategory()) ShowWelcomePage();
}

void TSnippetPageDriver::CategoryEmptied(int32_t id) { CategoryDeleted(id); }

// ok is true also when the move is only noted in fListPageChanged; DocumentComplete then calls
// this again once both frames exist. FramesetShown vouches for the contents frame only, so the
// list frame is tested separately.
void TSnippetPageDriver::ListPageReady(bool& ok) {
  ok = true;
  if (!FramesetShown()) {
    // Without a snippet tab nothing is loading the page of before.
    fListPageChanged = Browser() != nullptr;
    return;
  }
  fListPageChanged = false;
  IBrowserHost* browser = Browser();
  const int list = Frames().List;
  ok = browser && list;
  if (!ok) return;
  // The frame script moves only a snippet page. A frameset shown while the
  // list page was missing (being put in place) holds the engine's error
  // page in its list frame: the frameset is loaded again instead, also when
  // the frame turns out to refuse.
  TFrameSnapshot shown;
  if (!browser->Frame(list, shown) || !IsSnippetPageUrl(shown.URL)) {
    ReloadFrameset();
    return;
  }
  std::weak_ptr<bool> alive = fAlive;
  browser->CallFrame(list, "snipgo", snippet_names::FileUrl(snippet_names::kListFile),
                     [this, alive](bool moved, const std::string&) {
                       if (!alive.expired() && !moved) ReloadFrameset();
                     });
}

void TSnippetPageDriver::ReloadFrameset() {
  IBrowserHost* browser = Browser();
  if (!browser || !FramesetShown()) return;
  // The contents frame starts again at the welcome page; the category it
  // showed, or was on its way to, comes back once that is complete.
  if (fPendingCategory == -1) fPendingCategory = fSent.OnTheWay ? fSent.Category : ActiveCategory();
  fSent.OnTheWay = false;
  // Must be read before the reload: this id marks the frame about to go, and FramesetShown stays
  // false until the contents frame has another one. That also keeps a second request from starting
  // another reload.
  fReloadedContents = Frames().Contents;
  browser->Reload(TReloadKind::Normal);
}

// ---- the collection's changes ---------------------------------------------------------------

void TSnippetPageDriver::SnippetEvent(void* sender, int32_t code, intptr_t data, const std::string& text) {
  TSnippetManager* manager = Manager();
  if (!manager || !sender || sender != manager->Snippets() || !manager->Categories()) return;
  const int kind = (code >> 8) & 0xFF;
  const auto* snippet = reinterpret_cast<const TEnumSnippet*>(data);
  auto resolved = [manager](int32_t id) {
    const TProjectCategoryRec* category = manager->Categories()->ItemOrDefault(id);
    return category ? category->Id : -1;
  };
  switch (kind) {
    case 0x00:  // added
    case 0x01:  // changed; the text holds the previous category when it moved
    case 0x02: {  // deleted
      if (!snippet) return;
      const int32_t category = resolved(snippet->CategoryId);
      int32_t previous = -1;
      if (kind != 0x02 && text.size() >= 4) {
        uint32_t raw = 0;
        // The four bytes are the id with the lowest byte first: 05 01 00 00 gives 5 + 256 = 261.
        // The cast to uint8_t keeps bytes of 128 and more from being sign-extended into the higher
        // ones.
        for (int i = 0; i < 4; ++i) raw |= static_cast<uint32_t>(static_cast<uint8_t>(text[i])) << (8 * i);
        previous = resolved(static_cast<int32_t>(raw));
      }
      // Inside a batch the category ids are only collected, each once, and refreshed when the
      // outermost batch ends.
      if (fUpdateDepth > 0) {
        for (int32_t id : {category, previous})
          if (id != -1 && std::find(fQueuedCategories.begin(), fQueuedCategories.end(), id) == fQueuedCategories.end())
            fQueuedCategories.push_back(id);
        return;
      }
      // Without a UserId function a change counts as someone else's, so the user may be asked
      // before a reload.
      const bool mine = UserId && snippet->ModifierId == UserId();
      if (previous != -1) {
        RefreshCategoryView(previous, !mine);
        return;
      }
      if (category != ActiveCategory()) return;
      std::weak_ptr<bool> alive = fAlive;
      // Patching the page is tried first; when it fails the whole page is refreshed. category and
      // mine are kept by value because the snippet record may be gone when the answer comes.
      auto refreshUnlessDone = [this, alive, category, mine](bool done) {
        if (!alive.expired() && !done) RefreshCategoryView(category, !mine);
      };
      if (kind == 0x02)
        RemoveSnippetFromPage(snippet->Id, refreshUnlessDone);
      else
        UpdateSnippetInPage(*snippet, refreshUnlessDone);
      return;
    }
    case 0x03:  // emptied
      ShowWelcomePage();
      return;
    case 0x04:
      ++fUpdateDepth;
      return;
    case 0x05: {
      // Batches nest: at depth 2 the first end only counts down, and the second runs the queue. An
      // end without a start leaves the depth at 0.
      if (fUpdateDepth > 0 && --fUpdateDepth > 0) return;
      // The queue is emptied before the refreshes, so ids collected from now on are not mixed with
      // these. A batch's reloads come without a question.
      const std::vector<int32_t> queued = std::move(fQueuedCategories);
      fQueuedCategories.clear();
      for (int32_t id : queued) RefreshCategoryView(id, false);
      return;
    }
    default:
      return;
  }
}
