// The report model under the bookmark adapter, fed by a real bookmark list
// and category list announcing on a real hub: batching, filtering,
// regrouping, selection, clipboard text, drop positions and captions.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/HookIds.h"
#include "core/ohooks.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/ProjectCategories.h"
#include "ui/adapters/BookmarkRVProxy.h"

namespace {

// A change made in either list is announced on the hub under the list's hook id; the adapter hears
// it there and updates the model that the view draws. SetUp leaves the adapter without data, so a
// test can fill the lists first and call SetData when it wants to start listening. The hub is
// declared before the lists and so outlives them.
struct BookmarkRVProxyTest : ::testing::Test {
  THooks hub{MainHubFirst, MainHubLast};
  TEnumBookmarks bookmarks;
  TProjectCategories categories;
  std::unique_ptr<TReportView> view;
  std::unique_ptr<TBookmarkRVProxy> proxy;
  // Counts the adapter's change notices. Tests that check it set it back to 0 after SetData, so
  // the first fill does not count.
  int changes = 0;

  void SetUp() override {
    SetMainHub(&hub);
    // The adapter hooks these same ids, so a list without its id would not be heard.
    bookmarks.HookId = hidBookmarks;
    categories.HookId = hidCategories;
    categories.AddWithId("Unbookmarked navigation list", 0);
    // The ids run against the alphabet (General is 1, Alpha 2), so an order by caption can be told
    // from an order by id.
    categories.AddWithId("General", 1);
    categories.AddWithId("Alpha", 2);
    categories.AddWithId("Beta", 3);
    view = std::make_unique<TReportView>("rvBookmarks");
    view->resize(800, 400);
    proxy = std::make_unique<TBookmarkRVProxy>(view.get());
    proxy->OnChange = [this](THubAdapter&, const void*) { ++changes; };
  }
  void TearDown() override {
    // The adapter holds a plain pointer to the view and must go first; the hub stays the main one
    // until both are gone.
    proxy.reset();
    view.reset();
    SetMainHub(nullptr);
  }
  // Hands the record to the list through Merge and returns the list's record, which tests then
  // edit in place. With the adapter already attached this is a live change, and the model is laid
  // out again.
  TEnumBookmark* Add(int32_t id, const std::string& description, int32_t category, uint8_t status = kBookmarked) {
    auto b = std::make_unique<TEnumBookmark>();
    b->Id = id;
    b->Description = description;
    b->Url = "http://127.0.0.1/" + std::to_string(id);
    b->CategoryId = category;
    b->Status = status;
    return bookmarks.Merge(std::move(b));
  }
  TEnumBookmark* Find(int32_t id) { return bookmarks.FindById(id); }
  // Editing a record's fields announces nothing, so a test must call this afterwards. The record's
  // address travels as the hook's integer argument, and the sender is the list itself.
  void Update(TEnumBookmark* b) { hub.FireFrom(&bookmarks, hidBookmarks | ccUpdate, reinterpret_cast<intptr_t>(b)); }
  TReportModel& model() { return proxy->Model(); }
  // Group captions in display order.
  std::vector<std::string> Groups() {
    std::vector<std::string> out;
    for (int r = 0; r < model().rowCount(); ++r) out.push_back(model().index(r, 0).data().toString().toStdString());
    return out;
  }
  // Ids in the order the model enumerates them, which is what the sorting tests compare.
  std::vector<int32_t> Ids() {
    std::vector<int32_t> out;
    for (const void* rec : model().Enumerate()) out.push_back(static_cast<const TEnumBookmark*>(rec)->Id);
    return out;
  }
  // A set, so comparisons say which records are selected and not in what order.
  std::set<int32_t> SelectedIds() {
    std::set<int32_t> out;
    for (const TEnumBookmark* b : proxy->GetSelectedList()) out.insert(b->Id);
    return out;
  }
  void Select(std::vector<int32_t> ids) {
    std::vector<const void*> recs;
    for (int32_t id : ids) recs.push_back(Find(id));
    view->SelectRecords(recs);
  }
};

TEST_F(BookmarkRVProxyTest, ABracketOf500UpdatesIsOneLayoutChangeAndOneNotice) {
  // 1 + i % 3 spreads the records over General, Alpha and Beta, so the updates below really move
  // rows between groups.
  for (int i = 1; i <= 500; ++i) Add(i, "d" + std::to_string(i), 1 + i % 3);
  proxy->SetData(&bookmarks, &categories);
  ASSERT_EQ(model().ItemCount(), 500);
  // Set up after SetData, so the signals of the first fill are not counted.
  QSignalSpy layouts(&model(), &QAbstractItemModel::layoutChanged);
  QSignalSpy inserted(&model(), &QAbstractItemModel::rowsInserted);
  QSignalSpy removed(&model(), &QAbstractItemModel::rowsRemoved);
  QSignalSpy resets(&model(), &QAbstractItemModel::modelReset);
  changes = 0;
  // Starts at a value no count can have, so the 0 expected below must come from the copy taken
  // between the two ends.
  int changesBeforeEnd = -1;
  hub.FireFrom(&bookmarks, hidBookmarks | ccBeginUpdate);
  hub.FireFrom(&bookmarks, hidBookmarks | ccBeginUpdate);  // nested
  for (int i = 1; i <= 500; ++i) {
    TEnumBookmark* b = Find(i);
    b->CategoryId = 2;
    // The 250 odd ids are marked and drop out; the 250 even ones stay, all now in Alpha.
    if (i % 2) b->Status |= kBookmarkMarked;
    Update(b);
  }
  hub.FireFrom(&bookmarks, hidBookmarks | ccEndUpdate);
  EXPECT_EQ(layouts.count(), 0);  // the inner end applies nothing
  changesBeforeEnd = changes;
  hub.FireFrom(&bookmarks, hidBookmarks | ccEndUpdate);
  EXPECT_EQ(changesBeforeEnd, 0);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(layouts.count(), 1);
  // The rows must move by a layout change alone, since a model reset would make Qt drop the
  // selection.
  EXPECT_EQ(inserted.count() + removed.count() + resets.count(), 0);
  EXPECT_EQ(Groups(), (std::vector<std::string>{"Alpha (Bookmarks: 250)"}));
}

TEST_F(BookmarkRVProxyTest, AMarkedBookmarkLeavesAtOnceInBothModesAndTakesItsEmptyGroupLine) {
  // Both column sets run on the same adapter, so the second pass also covers switching sets and
  // refilling a cleared list.
  for (bool research : {false, true}) {
    SCOPED_TRACE(research ? "research" : "bookmarks");
    bookmarks.Clear();
    if (research)
      proxy->SetResearchColumns();
    else
      proxy->SetDefaultColumns();
    Add(1, "one", 2);
    Add(2, "two", 3);
    Add(3, "three", 3);
    // Status 0 is hidden with the default columns and shown with the research ones, so Beta counts
    // 2 or 3.
    Add(4, "visited only", 3, 0);
    proxy->SetData(&bookmarks, &categories);
    // ItemCount covers the filtered record too, so it is 4 in both modes although the captions
    // differ.
    EXPECT_EQ(model().ItemCount(), 4);
    EXPECT_EQ(Groups(), (std::vector<std::string>{"Alpha (Bookmarks: 1)",
                                                  research ? "Beta (Bookmarks: 3)" : "Beta (Bookmarks: 2)"}));
    // Marking hides a record in either mode: Beta falls from 3 to 2, or from 2 to 1.
    Find(2)->Status |= kBookmarkMarked;
    Update(Find(2));
    EXPECT_EQ(Groups()[1], research ? "Beta (Bookmarks: 2)" : "Beta (Bookmarks: 1)");
    // This was Alpha's last visible row, so its group line must go as well and Beta becomes the
    // first group.
    Find(1)->Status |= kBookmarkMarked;
    Update(Find(1));
    EXPECT_EQ(Groups().size(), 1u);
    // rfind from position 0 is a test for the prefix.
    EXPECT_EQ(Groups()[0].rfind("Beta", 0), 0u);
  }
}

TEST_F(BookmarkRVProxyTest, ACategoryChangeMovesTheRowAndKeepsTheSelection) {
  Add(1, "one", 2);
  Add(2, "two", 2);
  Add(3, "three", 3);
  proxy->SetData(&bookmarks, &categories);
  Select({1, 3});
  // NoUpdate sets the current row without touching the selection, so the two can be checked
  // separately after the move.
  view->selectionModel()->setCurrentIndex(model().IndexOf(Find(1)), QItemSelectionModel::NoUpdate);
  Find(1)->CategoryId = 3;
  Update(Find(1));
  EXPECT_EQ(Groups(), (std::vector<std::string>{"Alpha (Bookmarks: 1)", "Beta (Bookmarks: 2)"}));
  // Parent row 1 is Beta: the record now hangs under the second group line.
  EXPECT_EQ(model().IndexOf(Find(1)).parent().row(), 1);
  EXPECT_EQ(SelectedIds(), (std::set<int32_t>{1, 3}));
  EXPECT_EQ(proxy->GetSelected(), Find(1));
}

// Record 2 is deleted and record 4 added before the loaded notice. The selection must come back by
// record, without the deleted one and without picking up the new one.
TEST_F(BookmarkRVProxyTest, LoadedSelectsAgainWhatStillExists) {
  Add(1, "one", 2);
  Add(2, "two", 2);
  Add(3, "three", 3);
  proxy->SetData(&bookmarks, &categories);
  Select({1, 2, 3});
  bookmarks.DeleteId(2);
  Add(4, "four", 3);
  hub.FireFrom(&bookmarks, hidBookmarks | ccLoaded);
  EXPECT_EQ(SelectedIds(), (std::set<int32_t>{1, 3}));
  // Three records are left: 1, 3 and 4.
  EXPECT_EQ(model().ItemCount(), 3);
}

// Hook ids are shared between lists of the same kind, so the adapter has to compare the sender as
// well and ignore lists it was not given.
TEST_F(BookmarkRVProxyTest, AnotherProjectsListOnTheSameHookIdChangesNothing) {
  TEnumBookmarks other;
  other.HookId = hidBookmarks;
  Add(1, "one", 2);
  proxy->SetData(&bookmarks, &categories);
  QSignalSpy layouts(&model(), &QAbstractItemModel::layoutChanged);
  changes = 0;
  auto b = std::make_unique<TEnumBookmark>();
  b->Id = 9;
  // Bookmarked, so the record would pass the filter and show up if the adapter took it in.
  b->Status = kBookmarked;
  other.Merge(std::move(b));
  other.BeginUpdate();
  other.EndUpdate();
  hub.FireFrom(&other, hidBookmarks | ccLoaded);
  TProjectCategories otherCategories;
  otherCategories.HookId = hidCategories;
  // Id 2 is also the category of the adapter's own bookmark, so acting on this foreign delete
  // would move a row and fail the checks below.
  hub.FireFrom(&otherCategories, hidCategories | ccDelete, 2);
  EXPECT_EQ(model().ItemCount(), 1);
  EXPECT_EQ(layouts.count(), 0);
  EXPECT_EQ(changes, 0);
}

TEST_F(BookmarkRVProxyTest, SetDataTwiceRegistersOnceWithOneRowPerRecord) {
  Add(1, "one", 2);
  Add(2, "two", 3);
  proxy->SetData(&bookmarks, &categories);
  // The second call with the same lists must neither hook again, which would handle each change
  // twice, nor add the records again.
  proxy->SetData(&bookmarks, &categories);
  EXPECT_EQ(hub.HookCount2(hidBookmarks), 1u);
  EXPECT_EQ(hub.HookCount2(hidCategories), 1u);
  EXPECT_EQ(Ids().size(), 2u);
  // Null lists detach the adapter: its bookmark hook is gone and the model is empty.
  proxy->SetData(nullptr, nullptr);
  EXPECT_EQ(hub.HookCount2(hidBookmarks), 0u);
  EXPECT_EQ(model().rowCount(), 0);
}

// Rows of a deleted category go to General, id 1, where record 3 already is. Two rows move, yet
// there is one layout change and one notice.
TEST_F(BookmarkRVProxyTest, DeletingACategoryMovesItsRowsToTheFallbackGroupInOneBracket) {
  Add(1, "one", 2);
  Add(2, "two", 2);
  Add(3, "three", 1);
  proxy->SetData(&bookmarks, &categories);
  QSignalSpy layouts(&model(), &QAbstractItemModel::layoutChanged);
  changes = 0;
  categories.DeleteId(2);
  EXPECT_EQ(layouts.count(), 1);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(Groups(), (std::vector<std::string>{"General (Bookmarks: 3)"}));
}

// The header puts a tab after each caption, the last one included, while data lines have tabs only
// between cells. Lines end with CR LF, as clipboard text on Windows does.
TEST_F(BookmarkRVProxyTest, SelectionTextHasAHeaderEndingWithATabAndCrLfLines) {
  Add(1, "one", 2)->Visits = 7;
  Add(2, "two", 2);
  proxy->SetData(&bookmarks, &categories);
  proxy->Columns.Clear();
  proxy->Columns.Add("Description", 180, true, 1);
  proxy->Columns.Add("Visits", 45, true, 4);
  // Hidden, so URL must be missing from both the header and the line.
  proxy->Columns.Add("URL", 150, false, 3);
  proxy->Columns.Changed(ccrAssigned, 0, 0);
  // Record 2 is not selected and must not be in the text.
  Select({1});
  EXPECT_EQ(proxy->GetSelectionText(), "Description\tVisits\t\r\none\t7\r\n");
}

TEST_F(BookmarkRVProxyTest, ColumnChangesBuildANewlyNamedView) {
  // A copy of the name, because the column change replaces the view it belongs to.
  const std::string before = model().ActiveViewDef()->Name;
  EXPECT_EQ(before.rfind("rvBookmarksView", 0), 0u);
  // No column is altered here; the notice alone must build a new view. The old one is dropped, so
  // Views still holds one.
  proxy->Columns.Changed(ccrVisible, 0, 1);
  ASSERT_EQ(model().Views.size(), 1u);
  const TReportViewDef& v = *model().ActiveViewDef();
  EXPECT_NE(v.Name, before);
  EXPECT_EQ(model().Fields[3].Name, "rvBookmarksField3");
  ASSERT_GE(v.ViewFields.size(), 3u);
  // A view's fields start with the grouping field, index 8, then the owner-drawn field 0; the
  // columns the user can arrange follow from position 2.
  EXPECT_TRUE(v.ViewFields[0].GroupBy);
  EXPECT_EQ(v.ViewFields[0].FieldIndex, 8);
  EXPECT_EQ(v.ViewFields[1].FieldIndex, 0);
  EXPECT_TRUE(v.ViewFields[1].OwnerDraw);
  // Field names are built from the view's name and the position, so they change along with the
  // view.
  EXPECT_EQ(v.ViewFields[2].Name, v.Name + "Field2");
  EXPECT_EQ(v.ViewFields[2].FieldName, "rvBookmarksField1");
  // The ten arrangeable columns; the grouping field and the owner-drawn one have no caption here.
  EXPECT_EQ(proxy->GetHeaderText(),
            "Description\tKeywords\tRating\tURL\tVisits\tUser\tTime (min)\tSite Type\tLast Modified\tComments\t");
}

// The view shows four lines of equal height: the Alpha group, its row, the Beta group, its row.
// The middle of line n is at n * row + row / 2, so the Beta row is hit at 3.5 heights.
TEST_F(BookmarkRVProxyTest, CategoryAtPosAnswersHeaderBelowGroupLineAndRow) {
  Add(1, "one", 2);
  Add(2, "two", 3);
  proxy->SetData(&bookmarks, &categories);
  view->show();
  // CategoryAtPos takes screen coordinates, so viewport positions are mapped first.
  auto screen = [&](int y) { return view->viewport()->mapToGlobal(QPoint(30, y)); };
  // 16 stands in when the view gives no size hint.
  const int row = view->sizeHintForRow(0) > 0 ? view->sizeHintForRow(0) : 16;
  // The header answers -1, which keeps it apart from the 0 for the empty space below the last
  // line.
  EXPECT_EQ(proxy->CategoryAtPos(view->header()->mapToGlobal(QPoint(30, 2))), -1);
  EXPECT_EQ(proxy->CategoryAtPos(screen(row / 2)), 2);           // "Alpha" group line
  EXPECT_EQ(proxy->CategoryAtPos(screen(row + row / 2)), 2);     // its row
  EXPECT_EQ(proxy->CategoryAtPos(screen(3 * row + row / 2)), 3); // the "Beta" row
  EXPECT_EQ(proxy->CategoryAtPos(screen(20 * row)), 0);
}

TEST_F(BookmarkRVProxyTest, CaptionsOfTheOpenProjectCountTheProjectsTotals) {
  // Totals kept on the category itself; they show in a caption only while OpenProject is set.
  categories.ItemById(2)->SnippetCount = 4;
  categories.ItemById(2)->ResourceCount = 5;
  Add(1, "one", 2);
  Add(2, "visit", 0);
  proxy->SetResearchColumns();
  proxy->SetData(&bookmarks, &categories);
  EXPECT_EQ(Groups(), (std::vector<std::string>{"Alpha (Bookmarks: 1)", "Unbookmarked navigation list (Bookmarks: 1)"}));
  TOpenProjectLists open{&bookmarks, nullptr, nullptr, &categories};
  proxy->OpenProject = &open;
  // Nothing is announced after OpenProject is set, so the captions must be worked out when they
  // are read. The group of category 0 changes its wording as well, to Unbookmarked.
  EXPECT_EQ(Groups(), (std::vector<std::string>{"Alpha (Bookmarks: 1,  Snippets: 4,  Resources: 5)",
                                                "Unbookmarked navigation list (Unbookmarked: 1)"}));
  // The lists struct is local to the test, and the adapter lives on until TearDown, so the pointer
  // is taken back here.
  proxy->OpenProject = nullptr;
}

TEST_F(BookmarkRVProxyTest, UserRelevanceShowsUnknownAndSortsItAsZero) {
  TEnumBookmark* a = Add(1, "a", 2);
  a->Rating = 40;
  TEnumBookmark* b = Add(2, "b", 2);
  b->Rating = 90;
  // The flag wins over the rating of 90: the cell reads Unknown and the row sorts as 0.
  b->RatingUnknown = 1;
  TEnumBookmark* c = Add(3, "c", 2);
  c->Rating = 10;
  c->Measures[1] = -1;
  proxy->SetData(&bookmarks, &categories);
  proxy->SetRatingMode(255);
  EXPECT_EQ(proxy->FieldText(b, 9), "Unknown");
  EXPECT_EQ(proxy->FieldText(a, 9), "40%");
  // Columns do not match field indexes, since the grouping field takes no column, so the column is
  // looked up by its field.
  int ratingColumn = -1;
  for (int col = 0; col < model().columnCount(); ++col)
    if (model().FieldOfColumn(col) == 9) ratingColumn = col;
  ASSERT_GE(ratingColumn, 0);
  model().sort(ratingColumn, Qt::AscendingOrder);
  // Ascending by 0 for record 2, 10 for record 3 and 40 for record 1.
  EXPECT_EQ(Ids(), (std::vector<int32_t>{2, 3, 1}));
  // Mode 1 shows Measures[1] in place of Rating: the -1 set on c reads as a dash, and the
  // untouched value of a as 0%.
  proxy->SetRatingMode(1);
  EXPECT_EQ(proxy->FieldText(c, 9), "-");
  EXPECT_EQ(proxy->FieldText(a, 9), "0%");
}

TEST_F(BookmarkRVProxyTest, ModeChangesRepaintOnlyAndKeepTheSelection) {
  TEnumBookmark* a = Add(1, "a", 2);
  a->Keywords = "page";
  a->AutoKeywords = "auto";
  a->CreatorId = 5;
  proxy->SetData(&bookmarks, &categories);
  Select({1});
  QSignalSpy layouts(&model(), &QAbstractItemModel::layoutChanged);
  QSignalSpy resets(&model(), &QAbstractItemModel::modelReset);
  QSignalSpy repaints(&model(), &TReportModel::Invalidated);
  // Before any mode is set, both keyword texts are joined with a plus sign.
  EXPECT_EQ(proxy->FieldText(a, 2), "page+auto");
  proxy->SetKeywordMode(0);
  EXPECT_EQ(proxy->FieldText(a, 2), "auto");
  proxy->SetKeywordMode(1);
  proxy->SetKeywordMode(1);  // unchanged: nothing
  proxy->SetUserMode(1);
  // Two keyword changes and one user change; the repeated SetKeywordMode(1) must not repaint.
  EXPECT_EQ(repaints.count(), 3);
  // No layout change and no reset, so the selection is never at risk.
  EXPECT_EQ(layouts.count() + resets.count(), 0);
  EXPECT_EQ(SelectedIds(), (std::set<int32_t>{1}));
}

// Descriptions compare without regard to case, so records 1, 2 and 4 are equal. Descending is not
// the ascending list reversed, which would give 4, 2, 1, 3: equal rows keep the order they were
// added in.
TEST_F(BookmarkRVProxyTest, SortingIsStableAndDescendingKeepsEqualRowsInOrder) {
  Add(1, "same", 2);
  Add(2, "Same", 2);
  Add(3, "other", 2);
  Add(4, "SAME", 2);
  proxy->SetData(&bookmarks, &categories);
  int description = -1;
  for (int col = 0; col < model().columnCount(); ++col)
    if (model().FieldOfColumn(col) == 1) description = col;
  model().sort(description, Qt::AscendingOrder);
  EXPECT_EQ(Ids(), (std::vector<int32_t>{3, 1, 2, 4}));
  model().sort(description, Qt::DescendingOrder);
  EXPECT_EQ(Ids(), (std::vector<int32_t>{1, 2, 4, 3}));
}

TEST_F(BookmarkRVProxyTest, AClickOnAGroupLineClosesItAndTheGroupStaysClosedThroughChanges) {
  Add(1, "one", 2);
  Add(2, "two", 3);
  proxy->SetData(&bookmarks, &categories);
  view->show();
  const QModelIndex alpha = model().index(0, 0);
  ASSERT_TRUE(view->isExpanded(alpha));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(alpha).center());
  // The index is fetched anew here and below, because a plain QModelIndex must not be kept across
  // layout changes.
  EXPECT_FALSE(view->isExpanded(model().index(0, 0)));
  // The new record lands in the closed Alpha group; the relayout must neither open that group nor
  // close Beta.
  Add(3, "three", 2);  // a relayout
  EXPECT_FALSE(view->isExpanded(model().index(0, 0)));
  EXPECT_TRUE(view->isExpanded(model().index(1, 0)));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(model().index(0, 0)).center());
  EXPECT_TRUE(view->isExpanded(model().index(0, 0)));
}

TEST_F(BookmarkRVProxyTest, ResetColumnsBringsBackTheDefaultsOfTheCurrentSet) {
  proxy->SetResearchColumns();
  proxy->Columns.Clear();
  // A single column that differs from the research defaults, so the reset has something to undo.
  proxy->Columns.Add("URL", 10, true, 3);
  proxy->Columns.Changed(ccrAssigned, 0, 0);
  EXPECT_EQ(proxy->GetHeaderText(), "URL\t");
  proxy->ResetColumns();
  // The reset keeps the research set and its filter, index 1, instead of falling back to the
  // bookmark set.
  EXPECT_TRUE(proxy->Research());
  EXPECT_EQ(model().ActiveViewDef()->FilterIndex, 1);
  EXPECT_EQ(proxy->Columns.Count(), 10);
}

}  // namespace

// The tree view lays a large list out through index() and flags() of every
// row: data rows are told from group lines and columns from the active
// view's fields, grouped or not, and a view that shows nothing but its
// group field has no column at all.
TEST_F(BookmarkRVProxyTest, IndexesAndFlagsFollowTheActiveViewsFields) {
  Add(1, "one", 2);
  Add(2, "two", 2);
  proxy->SetData(&bookmarks, &categories);
  // A copy, because the loop below adds to Views and switches the active view.
  const TReportViewDef shown = *model().ActiveViewDef();
  auto onlyGroup = shown;
  onlyGroup.Name = "onlyGroup";
  // Keeps the grouping field alone, which leaves a view without columns.
  onlyGroup.ViewFields.erase(std::remove_if(onlyGroup.ViewFields.begin(), onlyGroup.ViewFields.end(),
                                            [](const TReportViewField& f) { return !f.GroupBy; }),
                             onlyGroup.ViewFields.end());
  auto flat = shown;
  flat.Name = "flat";
  for (auto& f : flat.ViewFields) f.GroupBy = false;
  struct TCase {
    const TReportViewDef* View;
    int Columns;
    bool Grouped;
  };
  // The grouping field takes no column. In the flat view it is an ordinary field and does, hence
  // the one column more there.
  const int shownColumns = static_cast<int>(shown.ViewFields.size()) - 1;
  ASSERT_GT(shownColumns, 1);
  const std::vector<TCase> cases = {{&shown, shownColumns, true}, {&onlyGroup, 0, true},
                                    {&flat, shownColumns + 1, false}};
  constexpr auto kDataRow = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.View->Name);
    model().Views.push_back(*c.View);
    ASSERT_TRUE(model().SetActiveView(c.View->Name));
    ASSERT_EQ(model().columnCount(), c.Columns);
    const QModelIndex top = model().index(0, 0);
    const QModelIndex parent = c.Grouped ? top : QModelIndex();
    // Without columns index(0, 0) is not a valid index, so there is no group line to check in that
    // case.
    if (c.Grouped && c.Columns > 0) {
      ASSERT_TRUE(model().IsGroupRow(top));
      // Group lines are enabled but not selectable, so a selection holds data rows only.
      EXPECT_EQ(model().flags(top), Qt::ItemIsEnabled);
    }
    // Goes one past the last column on purpose, to see that index() refuses it. With no columns at
    // all this is the single step, and it must yield an invalid index.
    for (int column = 0; column <= c.Columns; ++column) {
      SCOPED_TRACE(column);
      // Row 1 is the second record, id 2, both under the Alpha group line and at the top level of
      // the flat view.
      const QModelIndex row = model().index(1, column, parent);
      EXPECT_EQ(row.isValid(), column < c.Columns);
      if (!row.isValid()) continue;
      EXPECT_EQ(model().flags(row), kDataRow);
      EXPECT_EQ(static_cast<const TEnumBookmark*>(model().RecordAt(row))->Id, 2);
    }
  }
}
