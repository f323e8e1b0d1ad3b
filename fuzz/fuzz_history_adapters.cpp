// Random event sequences into every history view adapter at once: records
// added, updated and deleted in the navigation, bookmark, snippet and
// resource lists (texts of any bytes and length, unknown users and
// categories, frame depth 255), update brackets, pre-clear without a clear,
// clears, reloads, download-complete events, category renames and
// deletions, tours and their entries (added, moved, deleted, marked, entry
// events of a tour the list does not hold, index texts of any length),
// another list's events on the same hook id, detaching and attaching again,
// the trees switched between a tree of their own and a host's root node,
// and setting changes (user filters with lines that are no numbers).
//
// After every step each row and node must point at a record its list
// holds, a tree's folders hold exactly their node's children, and the tours
// tree mirror its tours' entries in order.
//
// Input: one operation byte after another, each followed by the bytes it
// reads (a byte past the end reads as 0).
#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QListView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/ErrorRec.h"
#include "core/HookIds.h"
#include "core/ohooks.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumResources.h"
#include "core/records/EnumSnippets.h"
#include "core/records/EnumTours.h"
#include "core/records/EnumURLs.h"
#include "core/records/ProjectCategories.h"
#include "rpc/BrowserClient.h"
#include "tests/workspace/HistoryViewChecks.h"
#include "ui/adapters/TurnQueue.h"
#include "workspace/BookmarkTVProxy.h"
#include "workspace/BookmarkVLBProxy.h"
#include "workspace/ItemTreeProxies.h"
#include "workspace/ItemsTVProxy.h"
#include "workspace/ToursTVProxy.h"
#include "workspace/UrlTVProxy.h"
#include "workspace/UrlVLBProxy.h"

// The font libraries and Qt's font database keep their caches for the
// life of the process; what the adapters leak is still reported.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libfreetype.so\nleak:libharfbuzz.so\nleak:libQt6Gui.so\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication app(*argc, *argv);
  // The ends of a view report through an information box: not here.
  SetGlobalErrorHandler([](const TDoErrorRec&) {});
  // The font caches fill once, here, so the leak check of each input does
  // not count them: every size the views take.
  for (int points : {0, 8, 10, 12}) {
    QFont font;
    if (points) font.setPointSize(points);
    const QFontMetrics metrics(font);
    (void)metrics.horizontalAdvance(QStringLiteral("Warm up the fonts"));
    (void)metrics.elidedText(QString(300, QChar('W')), Qt::ElideRight, 40);
  }
  return 0;
}

namespace {

struct TReader {
  const uint8_t* Data;
  size_t Size;
  bool More() const { return Size > 0; }
  uint8_t Byte() {
    if (!Size) return 0;
    --Size;
    return *Data++;
  }
  int32_t Small(int32_t n) { return Byte() % n; }
  // A text of any bytes: up to 31 of the input's, or 300 of one byte.
  std::string Text() {
    const uint8_t length = Byte();
    if (length == 255) return std::string(300, static_cast<char>(Byte()));
    std::string out;
    for (int i = length % 32; i > 0 && More(); --i) out.push_back(static_cast<char>(Byte()));
    return out;
  }
};

// Reads what an event's record holds, so a record freed before its event
// is seen by the address checker.
size_t Touch(const TProxyRecord& r) {
  if (const TNodeFolder* f = r.Folder()) return f->Name.size() + f->Children.size();
  if (const TEnumBookmark* b = r.Bookmark()) return b->Description.size();
  if (const TEnumUrl* u = r.Url()) return u->Url.size();
  if (const TEnumResource* res = r.Resource()) return res->Description.size();
  if (const TEnumSnippet* s = r.Snippet()) return s->Caption.size();
  if (const TTourSiteRef* ref = r.TourSite()) return ref->Tour->Name.size() + ref->Site->ItemId;
  return 0;
}
volatile size_t gTouched = 0;

template <class P>
void FollowEvents(P& proxy) {
  proxy.OnSelect = [](const TProxySender&, const TProxyRecord& r, void*) { gTouched = gTouched + Touch(r); };
  proxy.OnOpen = [](const TProxySender&, const TProxyRecord& r, void*) { gTouched = gTouched + Touch(r); };
}

[[noreturn]] void Fail(const char* view, const std::string& problem, int step) {
  std::fprintf(stderr, "%s after step %d: %s\n", view, step, problem.c_str());
  std::abort();
}

// The lists, the views and every adapter on them. Members go in reverse
// order: the adapters let their lists go first.
struct TWorld {
  TWorld() {
    SetMainHub(&Hub);
    Client.CurrentProjectId = 5;
    Client.Tours.Bookmarks = &Bookmarks;
    Client.Tours.Snippets = &Snippets;
    Client.Tours.Resources = &Resources;
    Urls.HookId = hidURLs;
    Bookmarks.HookId = hidBookmarks;
    Snippets.HookId = hidSnippets;
    Resources.HookId = hidResources;
    Categories.HookId = hidCategories;
    Stranger.HookId = hidBookmarks;
    for (int32_t id = 2; id <= 4; ++id) Categories.AddWithId("Category " + std::to_string(id), id);
    ResourceRoot = new QTreeWidgetItem(QStringList{"Resource Files"});
    SnippetRoot = new QTreeWidgetItem(QStringList{"Snippets"});
    Explorer.addTopLevelItem(ResourceRoot);
    Explorer.addTopLevelItem(SnippetRoot);
    MakeTrees(false);
    UrlList = std::make_unique<TUrlVLBProxy>(&UrlListView);
    BookmarkList = std::make_unique<TBookmarkVLBProxy>(&BookmarkListView);
    BookmarkList->OnFilter = [](const TEnumBookmark& b, bool& accept) { accept = b.Visits != 3; };
    FollowEvents(*UrlList);
    FollowEvents(*BookmarkList);
    Attach();
  }
  ~TWorld() {
    Tours.reset();
    Contents.reset();
    SnippetTree.reset();
    ResourceTree.reset();
    UrlTree.reset();
    BookmarkTree.reset();
    BookmarkList.reset();
    UrlList.reset();
    SetMainHub(nullptr);
  }

  std::string CategoryFolder(int32_t id, int32_t& key) const {
    const TProjectCategoryRec* category = Categories.ItemById(id);
    key = category ? id : 1;
    return category ? category->Name : "Unknown";
  }

  // The trees, in a tree of their own or under the Explorer's root nodes
  // (the bookmark and navigation trees under a root of their own).
  void MakeTrees(bool underRoots) {
    Tours.reset();
    Contents.reset();
    BookmarkTree.reset();
    UrlTree.reset();
    BookmarkRoot = UrlRoot = nullptr;
    if (underRoots) {
      BookmarkRoot = new QTreeWidgetItem(QStringList{"Bookmarks"});
      UrlRoot = new QTreeWidgetItem(QStringList{"History"});
      RootTree.clear();
      RootTree.addTopLevelItem(BookmarkRoot);
      RootTree.addTopLevelItem(UrlRoot);
    }
    BookmarkTree = std::make_unique<TBookmarkTVProxy>(underRoots ? &RootTree : &BookmarkTreeView, BookmarkRoot);
    BookmarkTree->OnGetFolder = [this](const TEnumBookmark& b, std::string& name, int32_t&, int32_t& key) {
      name = CategoryFolder(b.CategoryId, key);
    };
    BookmarkTree->OnCompare = [](const TEnumBookmark& existing, const TEnumBookmark& placed, int32_t& result) {
      result = existing.Description.compare(placed.Description);
    };
    BookmarkTree->OnFilter = [](const TEnumBookmark& b, bool& accept) { accept = b.Visits != 3; };
    UrlTree = std::make_unique<TUrlTVProxy>(underRoots ? &RootTree : &UrlTreeView, UrlRoot);
    UrlTree->OnFilter = [](const TEnumUrl& e, bool& accept) { accept = e.Spare != 2; };
    UrlTree->SetOnGetFolder([](const TEnumUrl& e, std::string& name, int32_t& key) {
      name = e.Url.empty() ? std::string() : "site " + e.Url.substr(0, 1);
      key = e.UserId;
    });
    if (!ResourceTree) {
      ResourceTree = std::make_unique<TResourceTVProxy>(&Explorer, ResourceRoot);
      ResourceTree->SetOnGetFolder([this](const TEnumResource& r, std::string& name, int32_t& key) {
        name = CategoryFolder(r.CategoryId, key);
      });
      SnippetTree = std::make_unique<TSnippetTVProxy>(&Explorer, SnippetRoot);
      SnippetTree->SetOnGetFolder([this](const TEnumSnippet& s, std::string& name, int32_t& key) {
        name = CategoryFolder(s.CategoryId, key);
      });
      SnippetTree->OnCompare = [](const TEnumSnippet& placed, const TEnumSnippet& existing, int32_t& result) {
        result = placed.Caption.compare(existing.Caption);
      };
    }
    Contents = std::make_unique<TItemsTVProxy>(&ContentsView, nullptr);
    Contents->OnGetFolder = [this](const TProxyRecord& r, std::string& name, int32_t&, int32_t& key) {
      if (const TEnumBookmark* b = r.Bookmark()) name = CategoryFolder(b->CategoryId, key);
      if (const TEnumSnippet* s = r.Snippet()) name = CategoryFolder(s->CategoryId, key);
      if (const TEnumResource* res = r.Resource()) name = res->Flags & 1 ? std::string() : CategoryFolder(res->CategoryId, key);
    };
    Contents->OnFilter = [](const TProxyRecord& r, bool& accept) {
      if (const TEnumSnippet* s = r.Snippet()) accept = (s->Flags & 0x80) == 0;
    };
    Tours = std::make_unique<TToursTVProxy>(&ToursView, nullptr);
    FollowEvents(*BookmarkTree);
    FollowEvents(*UrlTree);
    FollowEvents(*Contents);
    FollowEvents(*Tours);
  }
  void Attach() {
    UrlList->SetUrls(&Urls);
    BookmarkList->SetBookmarks(&Bookmarks);
    BookmarkTree->SetBookmarks(&Bookmarks, &Categories);
    UrlTree->SetUrls(&Urls);
    ResourceTree->SetResources(&Resources, &Categories);
    SnippetTree->SetSnippets(&Snippets, &Categories);
    Contents->SetData(&Bookmarks, &Snippets, &Categories, &Resources);
    Tours->SetTours(&Client.Tours);
  }
  void Detach(int which) {
    switch (which) {
      case 0: UrlList->SetUrls(static_cast<const TEnumURLs*>(nullptr)); break;
      case 1: BookmarkList->SetBookmarks(static_cast<const TEnumBookmarks*>(nullptr)); break;
      case 2: BookmarkTree->SetBookmarks(nullptr, nullptr); break;
      case 3: UrlTree->SetUrls(nullptr); break;
      case 4: ResourceTree->SetResources(nullptr, nullptr); break;
      case 5: SnippetTree->SetSnippets(nullptr, nullptr); break;
      case 6: Contents->SetData(nullptr, nullptr, nullptr, nullptr); break;
      default: Tours->SetTours(nullptr); break;
    }
  }

  bool HoldsItem(const TProxyRecord& r) const {
    if (const TEnumBookmark* b = r.Bookmark()) return historycheck::ListHolds(Bookmarks, b);
    if (const TEnumSnippet* s = r.Snippet()) return historycheck::ListHolds(Snippets, s);
    if (const TEnumResource* res = r.Resource()) return historycheck::ListHolds(Resources, res);
    if (const TEnumUrl* u = r.Url()) return historycheck::ListHolds(Urls, u);
    return false;
  }
  template <class P>
  void CheckTree(const char* name, const QTreeWidget& tree, const QTreeWidgetItem* root, P& proxy, int step) {
    std::vector<TProxyRecord> items;
    const std::string problem = historycheck::FolderProblem(tree, root, proxy.Nodes(), &proxy, items);
    if (!problem.empty()) Fail(name, problem, step);
    for (const TProxyRecord& r : items)
      if (!HoldsItem(r)) Fail(name, "a node of a record its list does not hold", step);
  }
  void Check(int step) {
    std::string problem = historycheck::ListProblem(*UrlList, UrlListView, false, [this](const void* row) {
      return historycheck::ListHolds(Urls, row);
    });
    if (!problem.empty()) Fail("navigation list", problem, step);
    problem = historycheck::ListProblem(*BookmarkList, BookmarkListView, false, [this](const void* row) {
      return historycheck::ListHolds(Bookmarks, row);
    });
    if (!problem.empty()) Fail("bookmark list", problem, step);
    CheckTree("bookmark tree", *BookmarkTree->Tree(), BookmarkRoot, *BookmarkTree, step);
    CheckTree("navigation tree", *UrlTree->Tree(), UrlRoot, *UrlTree, step);
    CheckTree("resource tree", Explorer, ResourceRoot, *ResourceTree, step);
    CheckTree("snippet tree", Explorer, SnippetRoot, *SnippetTree, step);
    CheckTree("contents tree", ContentsView, nullptr, *Contents, step);
    int entries = 0;
    if (ToursAttached) {
      problem = historycheck::TourProblem(ToursView, Client.Tours, *Tours, entries);
      if (!problem.empty()) Fail("tours tree", problem, step);
    } else if (ToursView.topLevelItemCount() != 0 || Tours->GetCount() != 0) {
      Fail("tours tree", "nodes shown without a tour list", step);
    }
  }

  THooks Hub{MainHubFirst, MainHubLast};
  TBrowserClient Client;
  TEnumURLs Urls;
  TEnumBookmarks Bookmarks;
  TEnumSnippets Snippets;
  TEnumResources Resources;
  TProjectCategories Categories;
  TEnumBookmarks Stranger;  // another list announcing on the bookmarks' hook id
  TEnumTour StrangeTour;    // a tour the tour list does not hold
  bool ToursAttached = true;

  QListView UrlListView, BookmarkListView;
  QTreeWidget BookmarkTreeView, UrlTreeView, RootTree, Explorer, ContentsView, ToursView;
  QTreeWidgetItem* ResourceRoot = nullptr;
  QTreeWidgetItem* SnippetRoot = nullptr;
  QTreeWidgetItem* BookmarkRoot = nullptr;
  QTreeWidgetItem* UrlRoot = nullptr;

  std::unique_ptr<TUrlVLBProxy> UrlList;
  std::unique_ptr<TBookmarkVLBProxy> BookmarkList;
  std::unique_ptr<TBookmarkTVProxy> BookmarkTree;
  std::unique_ptr<TUrlTVProxy> UrlTree;
  std::unique_ptr<TResourceTVProxy> ResourceTree;
  std::unique_ptr<TSnippetTVProxy> SnippetTree;
  std::unique_ptr<TItemsTVProxy> Contents;
  std::unique_ptr<TToursTVProxy> Tours;
};

int32_t SomeId(TReader& in) { return 1 + in.Small(12); }
int32_t SomeCategory(TReader& in) { return in.Small(7) - 1; }  // -1 .. 5: known and unknown

void AddOrUpdateUrl(TWorld& w, TReader& in) {
  auto e = std::make_unique<TEnumUrl>();
  e->Id = SomeId(in);
  e->Url = in.Small(4) ? std::string(1, static_cast<char>('a' + in.Small(4))) + "/" + in.Text() : in.Text();
  e->Title = in.Text();
  e->Time = in.Small(9);
  e->UserId = static_cast<uint16_t>(in.Small(4));
  e->Spare = static_cast<uint16_t>(in.Small(3));
  e->FrameLevel = in.Small(8) == 0 ? 255 : static_cast<uint8_t>(in.Small(3));
  w.Urls.Merge(std::move(e));
}
void AddOrUpdateBookmark(TEnumBookmarks& list, TReader& in) {
  auto b = std::make_unique<TEnumBookmark>();
  b->Id = SomeId(in);
  b->Description = in.Text();
  b->Url = in.Small(6) ? "http://127.0.0.1/" + std::to_string(b->Id) : in.Text();
  b->CategoryId = SomeCategory(in);
  b->CreatorId = in.Small(4) - 1;
  b->Visits = in.Small(4);
  b->Status = static_cast<uint8_t>(in.Byte());
  b->LastModified = in.Small(5);
  list.Merge(std::move(b));
}
void AddOrUpdateSnippet(TWorld& w, TReader& in) {
  auto s = std::make_unique<TEnumSnippet>();
  s->Id = SomeId(in);
  s->Caption = in.Text();
  s->SourceUrl = in.Small(3) ? "http://localhost/" + in.Text() : std::string();
  s->CategoryId = SomeCategory(in);
  s->CreatorId = in.Small(4);
  s->Flags = in.Small(4) == 0 ? 0x80 : 0;
  w.Snippets.Merge(std::move(s));
}
void AddOrUpdateResource(TWorld& w, TReader& in) {
  auto r = std::make_unique<TEnumResource>();
  r->Id = SomeId(in);
  r->Description = in.Text();
  r->FileName = in.Small(5) ? "res" + std::to_string(r->Id) + ".dat" : (in.Small(2) ? " " : "");
  r->Text3 = in.Small(2) ? in.Text() : std::string();
  r->CategoryId = SomeCategory(in);
  r->CreatorId = in.Small(4);
  r->Flags = static_cast<uint8_t>(in.Byte() & 0x83);
  w.Resources.Merge(std::move(r));
}

TEnumTour* SomeTour(TWorld& w, TReader& in) {
  TEnumTours& tours = w.Client.Tours;
  return tours.Count() ? tours.GetItem(in.Small(tours.Count())) : nullptr;
}

void TourStep(TWorld& w, TReader& in) {
  TEnumTours2& tours = w.Client.Tours;
  TEnumTour* some = SomeTour(w, in);
  switch (in.Small(8)) {
    case 0: {  // a tour with entries (a new id, or the header of one held)
      auto tour = std::make_unique<TEnumTour>();
      tour->Id = 1 + in.Small(6);
      tour->Name = in.Text();
      tour->Flags = in.Small(5) == 0 ? tfDeleted : 0;
      for (int n = in.Small(3); n > 0; --n) {
        auto site = std::make_unique<TEnumTourSite>();
        site->SiteId = static_cast<uint16_t>(1 + in.Small(200));
        site->ItemKind = static_cast<uint8_t>(in.Small(5));  // 0 and 4: unknown kinds
        site->ItemId = static_cast<uint32_t>(SomeId(in));
        tour->Sites.push_back(std::move(site));
      }
      tours.Merge(std::move(tour));
      break;
    }
    case 1: {
      if (!some) break;
      auto site = std::make_unique<TEnumTourSite>();
      site->SiteId = static_cast<uint16_t>(1 + in.Small(200));
      site->ItemKind = static_cast<uint8_t>(in.Small(5));
      site->ItemId = static_cast<uint32_t>(SomeId(in));
      tours.MergeSite(some->Id, site);
      break;
    }
    case 2: {
      if (!some || some->Sites.empty()) break;
      const int32_t index = in.Small(static_cast<int32_t>(some->Sites.size()));
      const uint16_t ids[] = {some->Sites[index]->SiteId};
      const int32_t indexes[] = {index};
      tours.MoveSites(some->Id, ids, indexes, in.Small(static_cast<int32_t>(some->Sites.size()) + 2) - 1);
      break;
    }
    case 3: {
      if (!some || some->Sites.empty()) break;
      const int32_t index = in.Small(static_cast<int32_t>(some->Sites.size()));
      const uint16_t ids[] = {some->Sites[index]->SiteId};
      const int32_t indexes[] = {index};
      tours.DeleteSites(some->Id, ids, indexes);
      break;
    }
    case 4:
      if (some) tours.DeleteId(some->Id);
      break;
    case 5: {  // an entry event naming a tour (and entry) the list does not hold
      if (w.StrangeTour.Sites.empty()) {
        w.StrangeTour.Id = 99;
        w.StrangeTour.Name = "Stranger";
        w.StrangeTour.Sites.push_back(std::make_unique<TEnumTourSite>());
        w.StrangeTour.Sites.back()->ItemKind = 1;
        w.StrangeTour.Sites.back()->ItemId = 1;
      }
      TTourSiteRef ref{&w.StrangeTour, w.StrangeTour.Sites[0].get()};
      static const int32_t codes[] = {ccAdd, ccUpdate, ccDelete, ccLoaded};
      w.Hub.FireFrom(static_cast<TEnumTours*>(&tours), hidTourSites | codes[in.Small(4)],
                     reinterpret_cast<intptr_t>(&ref), in.Text());
      break;
    }
    case 6: {  // an index text of another length than four bytes: no move
      if (!some || some->Sites.empty()) break;
      TTourSiteRef ref{some, some->Sites[in.Small(static_cast<int32_t>(some->Sites.size()))].get()};
      std::string text = in.Text();
      if (text.size() == 4) text.push_back('x');
      if (text.empty()) break;  // an empty text re-adds the entry: a real update
      w.Hub.FireFrom(static_cast<TEnumTours*>(&tours), hidTourSites | ccUpdate, reinterpret_cast<intptr_t>(&ref), text);
      break;
    }
    default:
      if (in.Small(2))
        tours.Clear();
      else
        w.Hub.FireFrom(static_cast<TEnumTours*>(&tours), hidTours | ccLoaded);
      break;
  }
}

template <class C>
void ListStep(TWorld& w, C& list, int32_t hookId, TReader& in) {
  switch (in.Small(6)) {
    case 0: list.BeginUpdate(); break;
    case 1: list.EndUpdate(); break;
    case 2: w.Hub.FireFrom(&list, hookId | ccPreClear); break;  // a pre-clear alone
    case 3: list.Clear(); break;
    case 4: w.Hub.FireFrom(&list, hookId | ccLoaded); break;
    default: w.Hub.FireFrom(&list, hookId | ccDownloadComplete); break;
  }
}

template <class C>
void DeleteSome(C& list, TReader& in) {
  if (list.Count()) list.Remove(list.GetItem(in.Small(list.Count())));
}

// The user's side: a node or row selected, a step to the next or previous
// item, a find step, opening the selection, a tip.
void UserStep(TWorld& w, TReader& in) {
  IHistoryProxy* proxies[] = {w.UrlList.get(), w.BookmarkList.get(), w.BookmarkTree.get(), w.UrlTree.get(),
                              w.Contents.get(), w.Tours.get()};
  IHistoryProxy* proxy = proxies[in.Small(6)];
  switch (in.Small(8)) {
    case 0: {
      QTreeWidget* trees[] = {w.BookmarkTree->Tree(), w.UrlTree->Tree(), &w.Explorer, &w.ContentsView, &w.ToursView};
      QTreeWidget* tree = trees[in.Small(5)];
      std::vector<QTreeWidgetItem*> nodes;
      for (QTreeWidgetItemIterator it(tree); *it; ++it) nodes.push_back(*it);
      if (!nodes.empty()) tree->setCurrentItem(nodes[in.Small(static_cast<int32_t>(nodes.size()))]);
      break;
    }
    case 1: proxy->SetSelection({SomeId(in), 0, static_cast<double>(in.Small(5))}); break;
    case 2: proxy->GoNext(); break;
    case 3: proxy->GoPrevious(); break;
    case 4: proxy->FindNext(); break;
    case 5: proxy->FindPrevious(); break;
    case 6: proxy->OpenSelected(nullptr); break;
    default: {
      QRect rect;
      std::string text;
      proxy->GetItemTip(QPoint(in.Small(300), in.Small(300)), rect, text);
      int32_t kind = 0;
      proxy->GetSelectedItem(kind);
      std::string hint;
      proxy->GetNextHint(hint);
      proxy->GetPreviousHint(hint);
      break;
    }
  }
}

void SettingStep(TWorld& w, TReader& in) {
  IHistoryProxy* proxies[] = {w.UrlList.get(), w.BookmarkList.get(), w.BookmarkTree.get(), w.UrlTree.get(),
                              w.Contents.get(), w.Tours.get()};
  IHistoryProxy* proxy = proxies[in.Small(6)];
  switch (in.Small(6)) {
    case 0: proxy->SetViewMode(in.Small(5)); break;
    case 1: proxy->SetSortMode(in.Small(6)); break;
    case 2: proxy->SetRatingMode(in.Small(2) ? in.Small(6) : 255); break;
    case 3: proxy->SetUserFilterOn(in.Small(2)); break;
    case 4: proxy->SetUserFilter({std::to_string(in.Small(4)), in.Text()}); break;
    default: proxy->AssignSettings(proxies[in.Small(6)]); break;
  }
}

}  // namespace

static void RunInput(const uint8_t* data, size_t size) {
  TReader in{data, size};
  TWorld w;
  bool underRoots = false;
  for (int step = 0; in.More() && step < 400; ++step) {
    switch (in.Small(20)) {
      case 0: case 1: AddOrUpdateUrl(w, in); break;
      case 2: DeleteSome(w.Urls, in); break;
      case 3: case 4: AddOrUpdateBookmark(w.Bookmarks, in); break;
      case 5: DeleteSome(w.Bookmarks, in); break;
      case 6: AddOrUpdateSnippet(w, in); break;
      case 7: DeleteSome(w.Snippets, in); break;
      case 8: AddOrUpdateResource(w, in); break;
      case 9: DeleteSome(w.Resources, in); break;
      case 10:
        switch (in.Small(4)) {
          case 0: ListStep(w, w.Urls, hidURLs, in); break;
          case 1: ListStep(w, w.Bookmarks, hidBookmarks, in); break;
          case 2: ListStep(w, w.Snippets, hidSnippets, in); break;
          default: ListStep(w, w.Resources, hidResources, in); break;
        }
        break;
      case 11: {  // category events
        const int32_t id = 1 + in.Small(5);
        switch (in.Small(3)) {
          case 0: if (!w.Categories.Rename(id, in.Text())) w.Categories.AddWithId(in.Text(), id); break;
          case 1: w.Categories.DeleteId(id); break;
          default: w.Hub.FireFrom(&w.Categories, hidCategories | ccLoaded); break;
        }
        break;
      }
      case 12: case 13: TourStep(w, in); break;
      case 14: AddOrUpdateBookmark(w.Stranger, in); break;  // another list, same hook id
      case 15: {  // detach one view, then maybe attach all again
        const int which = in.Small(8);
        w.Detach(which);
        if (which == 7) w.ToursAttached = false;
        if (in.Small(2)) {
          w.Attach();
          w.ToursAttached = true;
        }
        break;
      }
      case 16:  // the trees into the Explorer's root nodes, or back into their own
        underRoots = !underRoots;
        w.MakeTrees(underRoots);
        w.Attach();
        w.ToursAttached = true;
        break;
      case 17: SettingStep(w, in); break;
      case 18: UserStep(w, in); break;
      default: {  // an update of an item a tour entry names
        if (w.Bookmarks.Count()) {
          TEnumBookmark* b = w.Bookmarks.GetItem(in.Small(w.Bookmarks.Count()));
          b->Description = in.Text();
          w.Hub.FireFrom(&w.Bookmarks, hidBookmarks | ccUpdate, reinterpret_cast<intptr_t>(b));
        }
        break;
      }
    }
    w.Check(step);
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RunInput(data, size);
  // What the views let go of is freed on the loop's spare turns: the loop
  // runs them, as the program's does, before the next input.
  while (!TTurnQueue::Gui().Idle()) QCoreApplication::processEvents();
  return 0;
}
