// The tours tree on the client's tour list, with the bookmarks, resources
// and snippets its entries name, all announcing on the hub: captions,
// entry moves, item changes, walking a tour, opening, hints, tips, search
// and what a deleted tour leaves behind.
#include <gtest/gtest.h>

#include <memory>

#include "HistoryTreeFixture.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumResources.h"
#include "core/records/EnumSnippets.h"
#include "core/records/EnumTours.h"
#include "workspace/ToursTVProxy.h"

namespace {

using historytest::DumpTree;

// Builds the tours tree from a small tour list and checks that it follows later changes. The
// ToursTree fixture fills three item lists and gives them to the tours, whose entries name items
// by kind and id; Make then creates the proxy and starts logging its callbacks. Tests add tours,
// call Make, change a list or fire an event on the hub, and compare the dumped tree, the log or a
// hint. Entry nodes refer to tours and sites owned by the list, so a node must go before its tour
// does. Entries appear in the log by their SiteId.
std::string TourEntryName(const TProxyRecord& r) {
  if (const TTourSiteRef* ref = r.TourSite()) return "entry " + std::to_string(ref->Site->SiteId);
  return historytest::RecordName(r);
}

// Client comes from the base fixture, while the item lists its tours look into are members here.
// That difference in lifetime is what the destructor deals with.
class ToursTree : public historytest::THistoryTreeFixture {
 protected:
  ToursTree() {
    Client.CurrentProjectId = 5;
    Bookmarks.HookId = hidBookmarks;
    Resources.HookId = hidResources;
    Snippets.HookId = hidSnippets;
    Client.Tours.Bookmarks = &Bookmarks;
    Client.Tours.Resources = &Resources;
    Client.Tours.Snippets = &Snippets;
    // The blanks are deliberate: the tree shows this caption trimmed as "Beam", while the
    // navigation hint keeps them.
    AddBookmark(11, "  Beam  ");
    AddBookmark(12, "Lens");
    auto r = std::make_unique<TEnumResource>();
    r->Id = 21;
    // The texts differ so that a test can tell which one is shown: the caption and the tip use
    // "Spectrum", the hint uses "spectrum.csv".
    r->Description = "Spectrum";
    r->FileName = "res21.dat";
    r->Text3 = "spectrum.csv";
    Resources.Merge(std::move(r));
    auto s = std::make_unique<TEnumSnippet>();
    s->Id = 31;
    s->Caption = "Quote";
    s->SourceUrl = "http://127.0.0.1/q";
    Snippets.Merge(std::move(s));
  }
  // The proxy goes first because its nodes refer to the tours. The tours are cleared next, while
  // the three item lists they point to still exist; Client itself is destroyed only after this
  // class's members.
  ~ToursTree() override {
    Proxy.reset();
    Client.Tours.Clear();
  }
  // Call this after adding the first tours. The handlers are attached before SetTours, so they are
  // in place when the tree is filled.
  void Make() {
    Proxy = std::make_unique<TToursTVProxy>(&Tree, nullptr);
    LogEvents(*Proxy, TourEntryName);
    Proxy->OnOpen = [this](const TProxySender&, const TProxyRecord& r, void* mode) {
      // The mode is a small integer carried in a pointer: reinterpret_cast<void*>(3) is logged as
      // "mode 3", a null pointer as "mode 0".
      Log.push_back("open " + TourEntryName(r) + " mode " + std::to_string(reinterpret_cast<intptr_t>(mode)));
    };
    Proxy->SetTours(&Client.Tours);
  }
  // Merging an id the list already holds changes that bookmark, which is how later tests announce
  // a new description for 11 or 12.
  void AddBookmark(int32_t id, const std::string& description) {
    auto b = std::make_unique<TEnumBookmark>();
    b->Id = id;
    b->Description = description;
    b->Url = "http://127.0.0.1/" + std::to_string(id);
    Bookmarks.Merge(std::move(b));
  }
  // A tour with entries {kind, item id}, entry ids from 1.
  TEnumTour* AddTour(int32_t id, const std::string& name, const std::vector<std::pair<uint8_t, uint32_t>>& entries) {
    auto tour = std::make_unique<TEnumTour>();
    tour->Id = id;
    tour->Name = name;
    uint16_t siteId = 0;
    for (const auto& [kind, item] : entries) {
      auto site = std::make_unique<TEnumTourSite>();
      site->SiteId = ++siteId;
      site->ItemKind = kind;
      site->ItemId = item;
      tour->Sites.push_back(std::move(site));
    }
    return Client.Tours.Merge(std::move(tour));
  }
  TEnumTour* Tour(int32_t id) { return Client.Tours.ItemById(id); }
  // Finds the node by its folder key at the time of the call and answers null when the tour is not
  // shown.
  QTreeWidgetItem* TourNode(int32_t tourId) {
    for (int i = 0; i < Tree.topLevelItemCount(); ++i)
      if (TItemTree::RecordOf(Tree.topLevelItem(i)).Folder()->Key == tourId) return Tree.topLevelItem(i);
    return nullptr;
  }
  // Announces an entry event in the list's name without changing the list, so a test can send what
  // the list itself would not. The ref lives on this stack frame and is valid only during the
  // call.
  void FireEntries(int32_t code, TEnumTour* tour, TEnumTourSite* site, const std::string& text = {}) {
    TTourSiteRef ref{tour, site};
    Hub.FireFrom(static_cast<TEnumTours*>(&Client.Tours), hidTourSites | code, reinterpret_cast<intptr_t>(&ref), text);
  }

  TEnumBookmarks Bookmarks;
  TEnumResources Resources;
  TEnumSnippets Snippets;
  std::unique_ptr<TToursTVProxy> Proxy;
};

// Kinds 1, 2 and 3 resolve to a bookmark, a resource and a snippet. Bookmark 99 does not exist and
// kind 9 is unknown; both entries stay in the tree as "(unavailable)".
TEST_F(ToursTree, ToursAndTheirEntriesWithCaptionsAndImages) {
  AddTour(7, "Patents", {{1, 11}, {2, 21}, {3, 31}, {1, 99}, {9, 11}});
  AddTour(3, "Basics", {{1, 12}});
  Make();
  EXPECT_EQ(DumpTree(Tree),
            "Tour : Patents [0] key=7\n"
            "  Beam [8]\n"
            "  Spectrum [16]\n"
            "  Quote [36]\n"
            "  (unavailable) [2]\n"
            "  (unavailable) [2]\n"
            "Tour : Basics [0] key=3\n"
            "  Lens [8]\n");
  // GetCount counts entries and not tour nodes: 5 + 1 = 6. It falls to 5 once the flagged tour is
  // gone.
  EXPECT_EQ(Proxy->GetCount(), 6);
  // A renamed tour keeps its place and entries; a deleted-flagged one goes.
  auto renamed = std::make_unique<TEnumTour>();
  renamed->Id = 7;
  renamed->Name = "Claims";
  // The merged record has no entries of its own, yet the node must keep its five.
  Client.Tours.Merge(std::move(renamed));
  EXPECT_EQ(Tree.topLevelItem(0)->text(0).toStdString(), "Tour : Claims");
  EXPECT_EQ(Tree.topLevelItem(0)->childCount(), 5);
  auto flagged = std::make_unique<TEnumTour>();
  flagged->Id = 3;
  flagged->Name = "Basics";
  flagged->Flags = tfDeleted;
  Client.Tours.Merge(std::move(flagged));
  EXPECT_EQ(Tree.topLevelItemCount(), 1);
  EXPECT_EQ(Proxy->GetCount(), 5);
}

TEST_F(ToursTree, EntryEventsAddMoveAndRefreshWithoutRebuildingOtherTours) {
  AddTour(7, "Patents", {{1, 11}, {1, 12}, {3, 31}});
  AddTour(8, "Other", {{1, 12}});
  Make();
  // These pointers are kept to prove identity: a rebuild could give the same dump with other
  // nodes.
  QTreeWidgetItem* first = TourNode(7)->child(0);
  QTreeWidgetItem* other = TourNode(8)->child(0);
  // Moving entry 1 to the end: the same node, another place.
  const uint16_t ids[] = {1};
  const int32_t indexes[] = {0};
  // Entry 1 moves from index 0 to index 2, so the order 1, 2, 3 becomes 2, 3, 1.
  Client.Tours.MoveSites(7, ids, indexes, 2);
  EXPECT_EQ(DumpTree(Tree),
            "Tour : Patents [0] key=7\n"
            "  Lens [8]\n"
            "  Quote [36]\n"
            "  Beam [8]\n"
            "Tour : Other [0] key=8\n"
            "  Lens [8]\n");
  EXPECT_EQ(TourNode(7)->child(2), first);
  EXPECT_EQ(Proxy->EntryIndex(Tour(7)->Sites[2].get()), 2);
  // An index text of another length names no place.
  FireEntries(ccUpdate, Tour(7), Tour(7)->Sites[2].get(), std::string("\0\0\0", 3));
  EXPECT_EQ(TourNode(7)->child(2), first);
  // A new entry is appended.
  auto site = std::make_unique<TEnumTourSite>();
  site->SiteId = 9;
  site->ItemKind = 2;
  site->ItemId = 21;
  Client.Tours.MergeSite(7, site);
  EXPECT_EQ(TourNode(7)->child(3)->text(0).toStdString(), "Spectrum");
  // Loaded for one tour: its entries are made again, the other tour's stay.
  // A new node may be given a deleted one's address: a mark tells them.
  constexpr int kOldNodeRole = Qt::UserRole + 40;
  // The marked node sits at index 2 after the move, so an unmarked node there after the load must
  // be a new one.
  first->setData(0, kOldNodeRole, true);
  FireEntries(ccLoaded, Tour(7), nullptr);
  EXPECT_FALSE(TourNode(7)->child(2)->data(0, kOldNodeRole).isValid());
  EXPECT_EQ(TourNode(8)->child(0), other);
  EXPECT_EQ(TourNode(7)->childCount(), 4);
  EXPECT_EQ(Proxy->GetCount(), 5);
  // A deleted entry goes.
  const uint16_t gone[] = {9};
  const int32_t at[] = {3};
  Client.Tours.DeleteSites(7, gone, at);
  EXPECT_EQ(TourNode(7)->childCount(), 3);
}

// Id 9 is not in the list, and id 7 is there as a different object. Matching by id alone would let
// the second stranger in.
TEST_F(ToursTree, EntryEventsOfATourTheListDoesNotHoldShowNothing) {
  AddTour(7, "Patents", {{1, 11}});
  Make();
  const std::string before = DumpTree(Tree);
  {
    // Another user's events may name a tour this client never got, or a
    // copy of one it holds: no node may keep pointing at it.
    for (int32_t id : {9, 7}) {
      TEnumTour stranger;
      stranger.Id = id;
      stranger.Name = "Stranger";
      stranger.Sites.push_back(std::make_unique<TEnumTourSite>());
      stranger.Sites[0]->ItemKind = 1;
      stranger.Sites[0]->ItemId = 12;
      TEnumTourSite* site = stranger.Sites[0].get();
      FireEntries(ccAdd, &stranger, site);
      FireEntries(ccUpdate, &stranger, site);
      FireEntries(ccLoaded, &stranger, nullptr);
      EXPECT_EQ(DumpTree(Tree), before) << id;
      EXPECT_EQ(Proxy->EntryIndex(site), -1) << id;
    }
  }
  // Both strangers are destroyed by now. A node still tied to one of their entries would be
  // recaptioned here and show in the dump.
  AddBookmark(12, "Lens 2");  // the item the strangers' entries named
  EXPECT_EQ(DumpTree(Tree), before);
  EXPECT_EQ(Proxy->GetCount(), 1);
}

// The deleted bookmark's entry keeps its caption "Beam", but the deleted snippet's turns
// "(unavailable)". For bookmark 12 the new address changes the image too, from 8 for http to 27
// for ftp.
TEST_F(ToursTree, ItemChangesRecaptionOnlyTheirEntries) {
  AddTour(7, "Patents", {{1, 11}, {3, 31}, {1, 12}});
  Make();
  Snippets.DeleteId(31);
  Bookmarks.DeleteId(11);
  auto lens = std::make_unique<TEnumBookmark>();
  lens->Id = 12;
  lens->Description = "Lens 2";
  lens->Url = "ftp://127.0.0.1/lens";
  Bookmarks.Merge(std::move(lens));
  EXPECT_EQ(DumpTree(Tree),
            "Tour : Patents [0] key=7\n"
            "  Beam [8]\n"
            "  (unavailable) [2]\n"
            "  Lens 2 [27]\n");
}

TEST_F(ToursTree, WalkingATourAndItsEnds) {
  AddTour(7, "Patents", {{1, 11}, {1, 12}});
  Make();
  Proxy->GoNext();
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"info 0/1 Select a tour to start", "end 203 0 ''"}));
  std::string hint;
  Proxy->GetNextHint(hint);
  EXPECT_EQ(hint, "Select a tour to start");
  Tree.setCurrentItem(TourNode(7));
  EXPECT_EQ(TakeLog(), std::vector<std::string>{"folder 2"});
  Proxy->GoNext();  // a collapsed tour: expanded, its first entry opened
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"select entry 1", "open entry 1 mode 0"}));
  EXPECT_TRUE(TourNode(7)->isExpanded());
  Proxy->GetNextHint(hint);
  EXPECT_EQ(hint, "Visit Lens (tour: 'Patents')");
  // Steps on to entry 2, the last one; its log lines are dropped because the hint after it is what
  // counts.
  Proxy->GoNext();
  TakeLog();
  Proxy->GetNextHint(hint);
  EXPECT_EQ(hint, "You have reached the end of tour 'Patents'");
  Proxy->GoNext();
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"info 0/1 You have reached the end of tour 'Patents'", "end 203 0 ''"}));
  // With AutoCycle the same step that just reported the end goes round to entry 1.
  Proxy->AutoCycle = true;
  Proxy->GoNext();
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"select entry 1", "open entry 1 mode 0"}));
  Proxy->GetPreviousHint(hint);
  EXPECT_EQ(hint, "You have reached the start of tour 'Patents'");
  // Previous on a tour node only says where the tour starts.
  Tree.setCurrentItem(TourNode(7));
  TakeLog();
  Proxy->GoPrevious();
  EXPECT_EQ(TakeLog(), (std::vector<std::string>{"info 0/1 You have reached the start of tour 'Patents'",
                                                 "end 203 0 ''"}));
}

TEST_F(ToursTree, OpeningHintsAndTipsByEntryKind) {
  AddTour(7, "Patents", {{2, 21}, {3, 31}, {1, 11}});
  AddUser(2, "cy", "Cy Example");
  Make();
  Proxy->Users = &Client.Users;
  Tree.setCurrentItem(TourNode(7));
  TakeLog();
  EXPECT_FALSE(Proxy->OpenSelected(reinterpret_cast<void*>(3)));  // collapsed: expands
  EXPECT_TRUE(TourNode(7)->isExpanded());
  // The first call merely expanded the tour and logged nothing. Now that it is open, the tour node
  // itself cannot be opened, and the message says so.
  EXPECT_FALSE(Proxy->OpenSelected(reinterpret_cast<void*>(3)));
  EXPECT_EQ(TakeLog(), std::vector<std::string>{"info 0/1 A tour must be selected first"});
  Tree.setCurrentItem(TourNode(7)->child(0));
  TakeLog();
  EXPECT_TRUE(Proxy->OpenSelected(reinterpret_cast<void*>(3)));
  EXPECT_EQ(TakeLog(), std::vector<std::string>{"open entry 1 mode 3"});
  struct THint {
    int Selected;
    std::string Next;
  };
  const std::vector<THint> hints = {
      {0, "View snippet Quote (tour: 'Patents')"},
      {1, "Visit   Beam   (tour: 'Patents')"},
  };
  for (const THint& h : hints) {
    Tree.setCurrentItem(TourNode(7)->child(h.Selected));
    std::string text;
    Proxy->GetNextHint(text);
    EXPECT_EQ(text, h.Next);
  }
  std::string text;
  // The loop ended on the snippet at index 1, so the previous entry is the resource at index 0.
  Proxy->GetPreviousHint(text);  // from the snippet entry
  EXPECT_EQ(text, "View resource spectrum.csv (tour: 'Patents')");
  EXPECT_EQ(Proxy->GetSelectedUrl(), "http://127.0.0.1/q");
  Tree.show();
  EXPECT_EQ(TipOver(*Proxy, TourNode(7)), "Tour: Patents (3 entries)");
  EXPECT_EQ(TipOver(*Proxy, TourNode(7)->child(0)), "Description: Spectrum\x0A\x0DUser: ??");
  EXPECT_EQ(TipOver(*Proxy, TourNode(7)->child(1)), "Title: Quote\x0A\x0DUser: ??");
}

TEST_F(ToursTree, SearchingReportsSuccessAtTheEndAndPassesEmptyTours) {
  AddTour(7, "Patents", {{1, 11}});
  AddTour(8, "Empty", {});
  AddTour(9, "Last", {{3, 31}});
  Make();
  // Tour nodes are offered as records too; their TourSite is null, so it is tested before use.
  Proxy->OnFindMatch = [](const TProxySender&, const TProxyRecord& r, bool& found) {
    found = r.TourSite() && r.TourSite()->Site->ItemKind == 3;
  };
  // The search passes tour 7, whose entry is a bookmark, and the empty tour 8 before it matches in
  // tour 9.
  EXPECT_TRUE(Proxy->FindNext());
  EXPECT_TRUE(TourNode(9)->child(0)->isSelected());
  TakeLog();
  EXPECT_TRUE(Proxy->FindNext());  // the end: no "not found" for tours
  EXPECT_EQ(TakeLog(), std::vector<std::string>{"info 0/1 Finished searching tours"});
  Proxy->OnFindMatch = [](const TProxySender&, const TProxyRecord& r, bool& found) {
    found = r.TourSite() && r.TourSite()->Site->ItemKind == 1;
  };
  Tree.setCurrentItem(TourNode(9)->child(0));
  EXPECT_TRUE(Proxy->FindPrevious());  // back over the empty tour
  EXPECT_TRUE(TourNode(7)->child(0)->isSelected());
}

TEST_F(ToursTree, ADeletedTourLeavesNoEntryBehind) {
  AddTour(7, "Patents", {{1, 11}, {1, 12}});
  AddTour(8, "Other", {{1, 11}});
  Make();
  // After DeleteId this pointer serves as a lookup key alone and must not be dereferenced.
  TEnumTourSite* site = Tour(7)->Sites[0].get();
  Tree.setCurrentItem(TourNode(7)->child(1));
  TakeLog();
  Client.Tours.DeleteId(7);
  EXPECT_EQ(TakeLog(), std::vector<std::string>{"select nil"});
  EXPECT_EQ(Proxy->EntryIndex(site), -1);
  EXPECT_EQ(Proxy->GetCount(), 1);
  // The bookmarks its entries named change: only the other tour's entry follows.
  auto beam = std::make_unique<TEnumBookmark>();
  beam->Id = 11;
  beam->Description = "Beam 2";
  beam->Url = "http://127.0.0.1/11";
  // Bookmark 11 was named by both tours and 12 by the deleted one alone, so the two merges may
  // touch just one remaining node.
  Bookmarks.Merge(std::move(beam));
  AddBookmark(12, "Lens 2");
  EXPECT_EQ(DumpTree(Tree), "Tour : Other [0] key=8\n  Beam 2 [8]\n");
  // Pre-clear empties the tree before the list frees its tours.
  Client.Tours.Clear();
  EXPECT_EQ(DumpTree(Tree), "");
  AddBookmark(11, "Beam 3");
  EXPECT_EQ(Proxy->GetCount(), 0);
}

}  // namespace
