// The folder adapters against a folder tree filled and changed by hand, the
// permission events scripted on the hub.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QTreeWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rpc/CollectionDisplay.h"
#include "ui/adapters/AdapterFixture.h"
#include "ui/adapters/FolderCBProxy.h"
#include "ui/adapters/FolderLBProxy.h"
#include "ui/adapters/FolderTVProxy.h"
#include "ui/adapters/TurnQueue.h"
#include "ui/pictures/images.h"

namespace {

// Checks that a tree, a combo box and a list box mirror one folder tree as nodes arrive, move, are
// renamed or vanish. Put merges a node into the fixture's Folders, whose events reach whichever
// adapter was attached with SetData, and the tests then read ids, texts and states back. A filter
// gives each node a state, and a carrier stays only while something selectable hangs below it.
// Permission events on the hub make the filter run again. Large trees are filled in turns of the
// event loop, so those tests must pump events before they read the result.
class FolderProxies : public adaptertest::TAdapterFixture {
 protected:
  FolderProxies() { Folders.HookId = hidFolders; }

  // Adds a node, or replaces the one with the same id; the rising Modified stamp makes every later
  // Put newer than the one before. The list owns the node, and the returned pointer is the one
  // Merge reports.
  const TEnumFolder* Put(int32_t id, int32_t parent, uint8_t kind, const std::string& name, uint8_t flags = 0) {
    auto node = std::make_unique<TEnumFolder>();
    node->Id = id;
    node->ParentId = parent;
    node->Kind = kind;
    node->Name = name;
    node->Flags = flags;
    node->Modified = ++fModified;
    TEnumFolder* kept = nullptr;
    Folders.Merge(std::move(node), &kept);
    return kept;
  }
  // Fired as the list announces: from its shared base.
  void Permissions(int32_t change) {
    // The hub compares senders by address, and a base subobject may have another address than the
    // whole object, hence the cast.
    Hub.FireFrom(static_cast<TPermissionListBase*>(&Client.Permissions), hidPermissions | change);
  }

  // Top folder 1 (work), folder 2 under it, project 3 in folder 2.
  void SmallTree() {
    // Parent 0 marks a top folder. The order matters to tests that attach first: each parent is
    // put before its child.
    Put(1, 0, fkTop0, "Work");
    Put(2, 1, fkFolder, "Clients");
    Put(3, 2, fkProject, "Acme");
  }
  // Only project 3 may be chosen; everything else only carries it.
  static void OnlyProject3(const TEnumFolder& node, int32_t& state) { state = node.Id == 3 ? fsSelectable : fsCarrier; }

  TEnumFolders2 Folders;

 private:
  double fModified = 0;
};

std::vector<std::string> TopTexts(const QTreeWidget& tree) {
  std::vector<std::string> out;
  for (int i = 0; i < tree.topLevelItemCount(); ++i) out.push_back(tree.topLevelItem(i)->text(0).toStdString());
  return out;
}
TEST_F(FolderProxies, TreeHoldsAChildUntilItsParentArrives) {
  QTreeWidget tree;
  TFolderTVProxy proxy(&tree, &Client);
  proxy.SetData(&Folders);
  Put(1, 0, fkTop0, "Work");
  // Folder 4 does not exist yet, so node 5 gets no tree item and is only counted as pending.
  Put(5, 4, fkProject, "Early");
  EXPECT_EQ(proxy.FindNode(5), nullptr);
  EXPECT_EQ(proxy.PendingCount(), 1);
  // One arrival places two nodes: 4 under 1, then the waiting 5 under 4.
  Put(4, 1, fkFolder, "Late parent");
  ASSERT_NE(proxy.FindNode(5), nullptr);
  EXPECT_EQ(proxy.FindNode(5)->parent(), proxy.FindNode(4));
  EXPECT_EQ(proxy.FindNode(4)->parent(), proxy.FindNode(1));
  EXPECT_EQ(proxy.PendingCount(), 0);
  // The tree captions a top folder by its kind: the node's own name is just "Work".
  EXPECT_EQ(TopTexts(tree), std::vector<std::string>{"Work Projects"});
}

TEST_F(FolderProxies, TreeCarrierParentIsShownNotChosenAndGoesWithItsLastChild) {
  QTreeWidget tree;
  TFolderTVProxy proxy(&tree, &Client);
  SmallTree();
  proxy.SetData(&Folders);
  // Setting a filter on an attached adapter evaluates the nodes again at once; no new SetData is
  // needed.
  proxy.SetFolderFilter(&OnlyProject3);
  ASSERT_NE(proxy.FindNode(2), nullptr);
  EXPECT_EQ(proxy.StateOf(2), fsCarrier);
  // A carrier can be made current, but it does not count as a valid choice, so callers must ask
  // IsSelectedEnabled and not only for the id.
  proxy.SelectFolder(2);
  EXPECT_EQ(proxy.GetSelectedId(), 2);
  EXPECT_FALSE(proxy.IsSelectedEnabled());
  proxy.SelectFolder(3);
  EXPECT_TRUE(proxy.IsSelectedEnabled());

  // Removing the only selectable node leaves 2 with nothing to carry, and then 1, so the removal
  // climbs to the root.
  Folders.DeleteId(3);
  EXPECT_EQ(proxy.FindNode(3), nullptr);
  EXPECT_EQ(proxy.FindNode(2), nullptr);
  EXPECT_EQ(proxy.FindNode(1), nullptr);
  EXPECT_EQ(tree.topLevelItemCount(), 0);
}

TEST_F(FolderProxies, TreeFilterStatesShowGreyOrHide) {
  QTreeWidget tree;
  TFolderTVProxy proxy(&tree, &Client);
  SmallTree();
  Put(4, 2, fkProject, "Locked");
  Put(5, 2, fkProject, "Secret");
  proxy.SetData(&Folders);
  // The state arrives preset to selectable, so a filter need only write the exceptions; node 3 is
  // left untouched and stays selectable.
  proxy.SetFolderFilter([](const TEnumFolder& node, int32_t& state) {
    if (node.Id == 4) state = fsGrey;
    if (node.Id == 5) state = fsHidden;
  });
  // A hidden node has no tree item, so StateOf answers -1 for it and not fsHidden.
  const struct {
    int32_t Id;
    int32_t State;
    bool Enabled;
  } cases[] = {{3, fsSelectable, true}, {4, fsGrey, false}, {5, -1, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(proxy.StateOf(c.Id), c.State) << c.Id;
    proxy.SelectFolder(c.Id);
    // The hidden node cannot be selected, so its Enabled value is not checked.
    if (c.State >= 0) {
      EXPECT_EQ(proxy.IsSelectedEnabled(), c.Enabled) << c.Id;
    }
  }
  EXPECT_EQ(proxy.FindNode(4)->foreground(0).color(), tree.palette().color(QPalette::Disabled, QPalette::Text));
  // An ordinary node sets no foreground at all, so it keeps following the widget's palette.
  EXPECT_EQ(proxy.FindNode(3)->data(0, Qt::ForegroundRole), QVariant());
}

TEST_F(FolderProxies, TreeShowsDeletedNodesOnlyWhenAsked) {
  QTreeWidget tree;
  TFolderTVProxy proxy(&tree, &Client);
  SmallTree();
  // A node flagged as deleted is still in the list, unlike one removed with DeleteId, and can
  // therefore be shown on request.
  Put(6, 1, fkProject, "Gone", ffDeleted);
  proxy.SetData(&Folders);
  EXPECT_EQ(proxy.FindNode(6), nullptr);
  proxy.SetShowDeleted(true);
  ASSERT_NE(proxy.FindNode(6), nullptr);
  EXPECT_EQ(proxy.StateOf(6), fsSelectable);
  // Drawn with the deleted overlay (image 24 over the project's icon).
  const TEnumFolder* gone = Folders.FindById(6);
  EXPECT_EQ(proxy.FindNode(6)->icon(0).pixmap(16).toImage(),
            ProjectImages().Icon(FolderImageIndex(*gone, false), 2).pixmap(16).toImage());
  // The same overlay argument on a live project must give another picture, or the check above
  // would prove nothing.
  EXPECT_NE(proxy.FindNode(3)->icon(0).pixmap(16).toImage(),
            ProjectImages().Icon(FolderImageIndex(*Folders.FindById(3), false), 2).pixmap(16).toImage());
}

TEST_F(FolderProxies, APermissionBracketReevaluatesOnceAtItsEnd) {
  QTreeWidget tree;
  TFolderTVProxy proxy(&tree, &Client);
  SmallTree();
  proxy.SetData(&Folders);
  bool project3Allowed = true;
  // The filter reads the flag by reference, so flipping the flag changes nothing on screen until a
  // pass runs the filter again.
  proxy.SetFolderFilter([&](const TEnumFolder& node, int32_t& state) {
    if (node.Id == 3 && !project3Allowed) state = fsHidden;
  });
  // Setting up may already have run passes, so the counts below are relative to this one.
  const int before = proxy.AccessWatch().Passes();
  Permissions(ccBeginUpdate);
  for (int i = 0; i < 50; ++i) Permissions(ccUpdate);
  project3Allowed = false;
  // Fifty updates inside the bracket ran no pass, and node 3 still stands although the filter
  // would now hide it.
  EXPECT_EQ(proxy.AccessWatch().Passes(), before);
  EXPECT_NE(proxy.FindNode(3), nullptr);
  Permissions(ccEndUpdate);
  // The end of the bracket runs a single pass for all fifty updates, and that pass removes node 3.
  EXPECT_EQ(proxy.AccessWatch().Passes(), before + 1);
  EXPECT_EQ(proxy.FindNode(3), nullptr);

  // Another list's events, and deletes, re-evaluate nothing.
  TPermissions other;
  Hub.FireFrom(&other, hidPermissions | ccUpdate);
  Permissions(ccDelete);
  EXPECT_EQ(proxy.AccessWatch().Passes(), before + 1);
  // Membership changes affect access too. Outside a bracket one event runs its pass immediately.
  Hub.FireFrom(static_cast<TPermissionListBase*>(&Client.Memberships), hidMemberships | ccLoaded);
  EXPECT_EQ(proxy.AccessWatch().Passes(), before + 2);
  // A real change of the client's list, announced by the list itself.
  project3Allowed = true;
  // Merge must report a change here; an unchanged entry would give the adapter no reason for the
  // pass expected next.
  ASSERT_TRUE(Client.Permissions.Merge({5, 3, 0, prView}));
  EXPECT_EQ(proxy.AccessWatch().Passes(), before + 3);
  EXPECT_NE(proxy.FindNode(3), nullptr);
}

TEST_F(FolderProxies, TreeSortModeTwoReversesProjectsAndKeepsTheTopFolders) {
  QTreeWidget tree;
  TFolderTVProxy proxy(&tree, &Client);
  // The second top folder is put first to show that their order does not come from arrival. Its
  // name "Mine" is not shown either.
  Put(2, 0, fkTop1, "Mine");
  Put(1, 0, fkTop0, "Work");
  Put(10, 1, fkProject, "alpha");
  Put(11, 1, fkProject, "Gamma");
  Put(12, 1, fkProject, "beta");
  proxy.SetData(&Folders);
  EXPECT_EQ(TopTexts(tree), (std::vector<std::string>{"Work Projects", "Personal Projects"}));
  // The order ignores case; comparing raw characters would put "Gamma" ahead of "alpha".
  EXPECT_EQ(adaptertest::ChildTexts(proxy.FindNode(1)), (std::vector<std::string>{"alpha", "beta", "Gamma"}));
  proxy.SetSortMode(2);
  EXPECT_EQ(TopTexts(tree), (std::vector<std::string>{"Work Projects", "Personal Projects"}));
  // Mode 2 turns the projects round but leaves the top folders above in their fixed order.
  EXPECT_EQ(adaptertest::ChildTexts(proxy.FindNode(1)), (std::vector<std::string>{"Gamma", "beta", "alpha"}));
}

TEST_F(FolderProxies, TreeIgnoresAnotherTreeAndRegistersOnce) {
  QTreeWidget tree;
  TFolderTVProxy proxy(&tree, &Client);
  SmallTree();
  // Counted after the adapter is built, so that only hooks added by SetData make a difference.
  const size_t before = Hub.HookCount2(hidFolders);
  proxy.SetData(&Folders);
  // Attaching the same list twice must not hook twice, or each event would be handled two times.
  proxy.SetData(&Folders);
  EXPECT_EQ(Hub.HookCount2(hidFolders), before + 1);
  TEnumFolders2 other;
  // The foreign tree uses the same hook id, so its events do reach the adapter and must be refused
  // by their sender.
  other.HookId = hidFolders;
  auto node = std::make_unique<TEnumFolder>();
  node->Id = 50;
  node->Kind = fkProject;
  node->Name = "Elsewhere";
  other.Merge(std::move(node));
  EXPECT_EQ(proxy.FindNode(50), nullptr);
  EXPECT_EQ(proxy.FindNode(3)->parent(), proxy.FindNode(2));
  // A null list lets go: the hook is removed and the tree emptied.
  proxy.SetData(nullptr);
  EXPECT_EQ(Hub.HookCount2(hidFolders), before);
  EXPECT_EQ(tree.topLevelItemCount(), 0);
}

// A large tree fills in turns of the event loop; what it shows at the end
// is what a fill at once shows, whatever arrived meanwhile.
class FolderTreeSlicedFill : public FolderProxies {
 protected:
  // Ten top folders of thirty projects each, named out of order.
  void LargeTree() {
    Put(1, 0, fkTop0, "Work");
    for (int f = 0; f < 10; ++f) {
      // 7 and 10 share no factor, so the names are all different but out of order: f = 1, 2, 3
      // gives 7, 4, 1.
      Put(100 + f, 1, fkFolder, "Folder " + std::to_string((f * 7) % 10));
      // Likewise 13 and 30: p = 1, 2, 3 gives 13, 26, 9. Ids run from 1000 to 1929 and never meet
      // the folder ids 100 to 109.
      for (int p = 0; p < 30; ++p) Put(1000 + f * 100 + p, 100 + f, fkProject, "Project " + std::to_string((p * 13) % 30));
    }
  }
  // Every node in order, indented by its depth, with its id.
  static std::vector<std::string> Outline(const QTreeWidget& tree) {
    std::vector<std::string> out;
    // A std::function captured by reference lets the lambda call itself.
    std::function<void(const QTreeWidgetItem*, int)> walk = [&](const QTreeWidgetItem* item, int depth) {
      out.push_back(std::string(static_cast<size_t>(depth), ' ') + item->text(0).toStdString() + " #" +
                    std::to_string(item->data(0, Qt::UserRole).toInt()));
      for (int i = 0; i < item->childCount(); ++i) walk(item->child(i), depth + 1);
    };
    for (int i = 0; i < tree.topLevelItemCount(); ++i) walk(tree.topLevelItem(i), 0);
    return out;
  }
  // What a fill at once of the folders as they stand shows.
  std::vector<std::string> FilledAtOnce() {
    // Uses the default slicing and reads the tree without pumping events, so it holds only while
    // 311 folders fit into a fill at once.
    QTreeWidget tree;
    TFolderTVProxy proxy(&tree, &Client);
    proxy.SetData(&Folders);
    return Outline(tree);
  }
  // A proxy whose fill takes a turn for every 64 folders.
  static void SliceSmall(TFolderTVProxy& proxy) {
    // Must be called before SetData, since that starts the fill. More than 20 folders are then
    // sliced, and a budget of 0 ms ends a turn at its first look at the clock.
    proxy.Slicing.AtOnce = 20;
    proxy.Slicing.BudgetMs = 0;
  }
  // The number of passes is bounded, so a fill that never ends fails the test instead of hanging
  // it.
  static bool PumpUntil(const std::function<bool()>& done) {
    for (int pass = 0; pass < 100000 && !done(); ++pass) QCoreApplication::processEvents();
    return done();
  }
};

TEST_F(FolderTreeSlicedFill, ShowsTheTreeInOrderOnceAndSelectsWhatWasAskedMeanwhile) {
  LargeTree();
  const std::vector<std::string> expected = FilledAtOnce();
  // One top folder, ten folders and 300 projects.
  ASSERT_EQ(expected.size(), 311u);
  QTreeWidget tree;
  TFolderTVProxy proxy(&tree, &Client);
  SliceSmall(proxy);
  int insertions = 0;
  // Counts insertions reported by the view's model: nodes added one by one to the visible tree
  // would give many.
  QObject::connect(tree.model(), &QAbstractItemModel::rowsInserted, [&] { ++insertions; });
  proxy.SetData(&Folders);
  EXPECT_TRUE(proxy.Filling());
  // Nothing is shown before the whole tree is ready.
  EXPECT_EQ(tree.topLevelItemCount(), 0);
  // Project 5 of folder 102 (1000 + 2 * 100 + 5) has no item yet; the request is remembered and
  // carried out when the fill ends.
  proxy.SelectFolder(1205);
  QCoreApplication::processEvents();
  EXPECT_TRUE(proxy.Filling()) << "one turn placed the whole tree";
  ASSERT_TRUE(PumpUntil([&] { return !proxy.Filling(); }));
  EXPECT_EQ(Outline(tree), expected);
  EXPECT_EQ(insertions, 1);
  EXPECT_EQ(proxy.GetSelectedId(), 1205);
}

TEST_F(FolderTreeSlicedFill, ChangesArrivingMidFillJoinTheTree) {
  LargeTree();
  QTreeWidget tree;
  TFolderTVProxy proxy(&tree, &Client);
  SliceSmall(proxy);
  proxy.SetData(&Folders);
  // A single turn leaves some nodes placed and others waiting, which is the state the changes
  // below need.
  QCoreApplication::processEvents();
  ASSERT_TRUE(proxy.Filling());
  // A node placed already renamed, one still to come renamed, one still to
  // come deleted, a new one under a folder still to come, and a child
  // before its parent.
  Put(100, 1, fkFolder, "Renamed folder");
  Put(1001, 100, fkProject, "Zeta");
  Put(1902, 109, fkProject, "Alpha");
  Folders.DeleteId(1903);
  ASSERT_EQ(Folders.FindById(1903), nullptr);
  // Id 1950 lies beyond the generated ones (up to 1929), so this is a new node and not an update.
  Put(1950, 109, fkProject, "Project 7b");
  Put(2001, 2000, fkProject, "Orphan's child");
  Put(2000, 1, fkFolder, "Late folder");
  ASSERT_TRUE(PumpUntil([&] { return !proxy.Filling(); }));
  // The reference is filled from the list as it stands now, so equality covers the renames, the
  // deletion, the additions and their order together.
  EXPECT_EQ(Outline(tree), FilledAtOnce());
  EXPECT_EQ(proxy.FindNode(1903), nullptr);
  EXPECT_EQ(proxy.PendingCount(), 0);
}

TEST_F(FolderTreeSlicedFill, LettingGoOfTheListMidFillStopsIt) {
  LargeTree();
  QTreeWidget tree;
  // Held by pointer so that the test can destroy the adapter while the tree lives on.
  auto proxy = std::make_unique<TFolderTVProxy>(&tree, &Client);
  SliceSmall(*proxy);
  proxy->SetData(&Folders);
  QCoreApplication::processEvents();
  ASSERT_TRUE(proxy->Filling());
  proxy->SetData(nullptr);
  EXPECT_FALSE(proxy->Filling());
  EXPECT_EQ(tree.topLevelItemCount(), 0);
  // Turns are queued under the adapter's address, so none may wait for it after it has let go.
  EXPECT_FALSE(TTurnQueue::Gui().Waiting(proxy.get()));
  // Filled again, then gone while filling: no turn is left to run on it.
  proxy->SetData(&Folders);
  ASSERT_TRUE(proxy->Filling());
  // The address serves only as a key for the queue and is not followed after the reset.
  const void* gone = proxy.get();
  proxy.reset();
  EXPECT_FALSE(TTurnQueue::Gui().Waiting(gone));
  // A turn left in the queue would run here on the destroyed adapter.
  QCoreApplication::processEvents();
}

TEST_F(FolderProxies, ComboPlacesByNameAndMovesASubtreeWhenRenamed) {
  QComboBox combo;
  TFolderCBProxy proxy(&combo, &Client);
  Put(1, 0, fkTop0, "Work");
  Put(2, 1, fkFolder, "a");
  Put(3, 1, fkFolder, "c");
  proxy.SetData(&Folders);
  Put(4, 1, fkFolder, "B");
  Put(5, 4, fkProject, "inside b");
  // "B" sorts between "a" and "c" without regard to case, and its child follows it directly.
  EXPECT_EQ(proxy.RowIds(), (std::vector<int32_t>{1, 2, 4, 5, 3}));
  proxy.SelectFolder(5);
  // The same id with a new name: 4 moves behind 3 and takes 5 along, while the selection stays on
  // 5 although its row changes.
  Put(4, 1, fkFolder, "d");
  EXPECT_EQ(proxy.RowIds(), (std::vector<int32_t>{1, 2, 3, 4, 5}));
  ASSERT_NE(proxy.GetSelected(), nullptr);
  EXPECT_EQ(proxy.GetSelected()->Id, 5);
  EXPECT_EQ(combo.currentText().toStdString(), "Work\\d\\inside b");
  // NodeAt takes a row, not an id: row 4 holds node 5, which lies two levels below "Work".
  EXPECT_EQ(proxy.Depth(proxy.NodeAt(4)), 2);
}

TEST_F(FolderProxies, ComboListDrawsTreeLinesToAChild) {
  QComboBox combo;
  TFolderCBProxy proxy(&combo, &Client);
  SmallTree();
  proxy.SetData(&Folders);
  combo.resize(300, 24);
  combo.show();
  combo.showPopup();
  // Lets the popup be laid out, so that the row rectangles and the grabbed picture are valid.
  QApplication::processEvents();
  QAbstractItemView* view = combo.view();
  QPalette palette = view->palette();
  // Fixed black on white makes the lightness test below independent of the platform's theme.
  palette.setColor(QPalette::Base, Qt::white);
  palette.setColor(QPalette::Text, Qt::black);
  view->setPalette(palette);
  // The viewport is grabbed, not the whole view, because visualRect gives viewport coordinates.
  const QImage image = view->viewport()->grab().toImage();
  ASSERT_GT(image.width(), 100);
  ASSERT_GT(image.height(), 40);
  const QRect child = view->visualRect(combo.model()->index(1, 0));  // "Clients", depth 1
  const int mid = child.top() + child.height() / 2;
  const auto dark = [&](int x, int y) { return image.pixelColor(x, y).lightness() < 64; };
  bool horizontal = false, vertical = false;
  // One dark pixel in the span is enough, so the line need not be solid.
  for (int x = child.left() + 10; x < child.left() + 18; ++x) horizontal |= dark(x, mid);
  // The vertical line comes down from the parent, so it is looked for between the row's top and
  // its middle.
  for (int y = child.top(); y < mid; ++y) vertical |= dark(child.left() + 10, y);
  EXPECT_TRUE(horizontal);
  EXPECT_TRUE(vertical);
  // The top folder's row has no lines left of its icon.
  const QRect top = view->visualRect(combo.model()->index(0, 0));
  bool any = false;
  for (int x = top.left(); x < top.left() + 2; ++x)
    for (int y = top.top(); y <= top.bottom(); ++y) any |= dark(x, y);
  EXPECT_FALSE(any);
  combo.hidePopup();
}

TEST_F(FolderProxies, ComboCarrierAndUnlistedSelection) {
  QComboBox combo;
  TFolderCBProxy proxy(&combo, &Client);
  SmallTree();
  proxy.SetData(&Folders);
  proxy.SetFolderFilter(&OnlyProject3);
  // Unlike the list box, the combo gives carriers a row, which keeps the path to a selectable node
  // visible.
  EXPECT_EQ(proxy.RowIds(), (std::vector<int32_t>{1, 2, 3}));
  proxy.SelectFolder(2);
  EXPECT_FALSE(proxy.IsSelectedEnabled());
  // An id without a row clears the choice instead of leaving the former one standing.
  proxy.SelectFolder(99);
  EXPECT_EQ(combo.currentIndex(), -1);
  Folders.DeleteId(3);
  EXPECT_TRUE(proxy.RowIds().empty());
}

TEST_F(FolderProxies, ComboKeepsTheSelectionAcrossAReload) {
  QComboBox combo;
  TFolderCBProxy proxy(&combo, &Client);
  SmallTree();
  proxy.SetData(&Folders);
  proxy.SelectFolder(3);
  Hub.FireFrom(&Folders, hidFolders | ccLoaded);
  ASSERT_NE(proxy.GetSelected(), nullptr);
  EXPECT_EQ(proxy.GetSelected()->Id, 3);
  // Children that come before their parents in one bracket.
  Folders.BeginUpdate();
  // Node 8 arrives before its parent 7; by the end of the bracket both have rows, the parent
  // first.
  Put(8, 7, fkProject, "child first");
  Put(7, 1, fkFolder, "parent later");
  Folders.EndUpdate();
  EXPECT_EQ(proxy.RowIds(), (std::vector<int32_t>{1, 2, 3, 7, 8}));
}

TEST_F(FolderProxies, ListBoxOrdersByTheWindowsCompareAndRefreshesDescendantPaths) {
  QListWidget list;
  TFolderLBProxy proxy(&list, &Client);
  SmallTree();
  Put(4, 2, fkProject, "Zeta");
  // A negative result puts a first, so higher ids lead: for a = 4 and b = 3 it is -1, and the
  // order is 4, 3, 2, 1.
  proxy.SetCompare([](const TEnumFolder& a, const TEnumFolder& b, int& result) { result = b.Id - a.Id; });
  proxy.SetFolderFilter(&OnlyProject3);
  proxy.SetData(&Folders);
  // Carriers are never listed in the list box.
  ASSERT_EQ(list.count(), 1);
  // An empty filter lets every node in, so the two folders that were carriers now get rows as
  // well.
  proxy.SetFolderFilter({});
  ASSERT_EQ(list.count(), 4);
  EXPECT_EQ(list.item(0)->text().toStdString(), "Work\\Clients\\Zeta");
  EXPECT_EQ(list.item(3)->text().toStdString(), "Work");
  list.setCurrentRow(1);
  // setCurrentRow does not raise the click signal, so the test sends it as a user's click would.
  Q_EMIT list.itemClicked(list.item(1));
  EXPECT_EQ(proxy.GetSelectedId(), 3);

  // Only folder 2 changes, yet the rows below it show full paths and must be rewritten too.
  Put(2, 1, fkFolder, "Customers");
  EXPECT_EQ(list.item(0)->text().toStdString(), "Work\\Customers\\Zeta");
  EXPECT_EQ(list.item(1)->text().toStdString(), "Work\\Customers\\Acme");
  EXPECT_EQ(proxy.GetSelectedId(), 3);
  // Deleting row 0 shifts the rest up; the selection has to follow node 3 and not its old row
  // number.
  Folders.DeleteId(4);
  EXPECT_EQ(list.count(), 3);
  EXPECT_EQ(proxy.GetSelectedId(), 3);
}

}  // namespace
