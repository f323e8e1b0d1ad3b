// Dragging tour entries on the Tours tree (started by a real mouse press
// and move; the drag itself is played as Qt drag events on the tree), the
// move that waits for its copy while another user deletes the target, the
// auto-cycle on a hand-moved clock, and the shared "Add to Tour" submenu.
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <mutex>

#include "HistoryToursFixture.h"
#include "core/ErrorRec.h"
#include "core/HookIds.h"
#include "core/ohooks.h"
#include "core/records/EnumURLs.h"
#include "workspace/FTourProps.h"

namespace {

using namespace tourstest;
using TEntryList = std::vector<std::pair<int, int32_t>>;

// A drag played over the tree: it enters where it started, moves to the
// target and is dropped there when the move was taken.
struct TPlayedDrag {
  // Set when the window calls RunDrag. If the press and move start no drag, it stays false, and so
  // do the two fields below.
  bool Started = false;
  bool MoveAccepted = false;
  bool Dropped = false;
};

// Plays drags without QDrag::exec, which would block in its own loop waiting for a real mouse. The
// window calls RunDrag instead, and the test sends the tree's viewport the enter, move and leave
// or drop events that Qt would have sent.
class HistoryTourDrags : public THistoryToursTest {
 protected:
  // Presses the left button on `from`, moves past the drag distance and
  // plays the drag to `to` (null: stays over `from`).
  TPlayedDrag DragNode(QTreeWidgetItem* from, QTreeWidgetItem* to) {
    TPlayedDrag played;
    const QPoint start = PointOf(from);
    const QPoint target = to ? PointOf(to) : start;
    // Stands in for running the drag, so it must return the resulting drop action.
    // Qt::IgnoreAction tells the window that nothing was taken.
    Tours().RunDrag = [&](QDrag& drag) {
      played.Started = true;
      const Qt::DropActions actions = Qt::MoveAction | Qt::CopyAction;
      QDragEnterEvent enter(start, actions, drag.mimeData(), Qt::LeftButton, {});
      QApplication::sendEvent(Viewport(), &enter);
      if (!enter.isAccepted()) return Qt::IgnoreAction;
      QDragMoveEvent move(target, actions, drag.mimeData(), Qt::LeftButton, {});
      QApplication::sendEvent(Viewport(), &move);
      played.MoveAccepted = move.isAccepted();
      // As in Qt, a refused move ends in a leave and never in a drop, so a test can read a false
      // Dropped as "no drop event was sent".
      if (!played.MoveAccepted) {
        QDragLeaveEvent leave;
        QApplication::sendEvent(Viewport(), &leave);
        return Qt::IgnoreAction;
      }
      QDropEvent drop(QPointF(target), actions, drag.mimeData(), Qt::LeftButton, {});
      QApplication::sendEvent(Viewport(), &drop);
      played.Dropped = drop.isAccepted();
      return drop.dropAction();
    };
    QTest::mousePress(Viewport(), Qt::LeftButton, {}, start);
    // Two pixels past the threshold, so the move counts as a drag and not as a shaky click: with
    // Qt's default distance of 10 it is 12 pixels to the right.
    QTest::mouseMove(Viewport(), start + QPoint(QApplication::startDragDistance() + 2, 0));
    QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, start + QPoint(QApplication::startDragDistance() + 2, 0));
    // The lambda refers to locals of this call, so it must not stay installed after the return.
    Tours().RunDrag = nullptr;
    return played;
  }
  // Polls instead of looking once, because the menu may open after the drop has returned. Tests
  // that expect no menu rely on the same wait to give a late one time to show.
  bool MoveCopyMenuShown() {
    return Pump([&] { return Tours().menuTourMoveCopy->isVisible(); }, 3000);
  }
};

TEST_F(HistoryTourDrags, RefusedDragsChangeNothing) {
  struct TCase {
    const char* What;
    int FromIndex;  // -1: the tour node
    bool ToOwnTour;
    bool Started, Accepted;
  };
  const TCase cases[] = {
      {"a tour node is never dragged", -1, false, false, false},
      {"an entry onto its own tour's node", 0, true, true, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    QTreeWidgetItem* from = c.FromIndex < 0 ? TourNode(patents) : EntryNode(patents, c.FromIndex);
    const TPlayedDrag played = DragNode(from, c.ToOwnTour ? TourNode(patents) : TourNode(suppliers));
    EXPECT_EQ(played.Started, c.Started);
    EXPECT_EQ(played.MoveAccepted, c.Accepted);
    EXPECT_FALSE(played.Dropped);
    EXPECT_FALSE(MoveCopyMenuShown());
  }
  // Reading the server at once could miss a request still on its way. After Settle, an unwanted
  // change would be visible in both lists.
  ASSERT_TRUE(Settle());
  EXPECT_EQ(ServerEntries(patents), (TEntryList{{1, laser}, {1, optics}, {3, quote}}));
  EXPECT_EQ(ServerEntries(suppliers), (TEntryList{{1, optics}}));
}

// The dragged entry takes the place of the one it is dropped on: with laser, optics, quote,
// dropping index 0 on index 2 gives optics, quote, laser.
TEST_F(HistoryTourDrags, OntoAnotherEntryOfItsTourItMovesThereWithoutAsking) {
  const TPlayedDrag played = DragNode(EntryNode(patents, 0), EntryNode(patents, 2));
  EXPECT_TRUE(played.Started && played.MoveAccepted && played.Dropped);
  EXPECT_FALSE(MoveCopyMenuShown());
  ASSERT_TRUE(Settle());
  EXPECT_EQ(ServerEntries(patents), (TEntryList{{1, optics}, {3, quote}, {1, laser}}));
  // The tree is polled because it follows the server's echo, which may be shown a little later
  // than the record changes.
  ASSERT_TRUE(Pump([&] { return EntryCaptions(patents) == std::vector<std::string>{"Optics overview", "Quote", "Laser patents"}; }));
}

TEST_F(HistoryTourDrags, OntoAnotherTourItAsksMoveCopyOrCancel) {
  struct TStep {
    const char* What;
    int FromIndex;
    bool OntoEntry;  // else onto the tour node
    int Choice;      // 0 Move, 1 Copy, 2 Cancel
    // Both lists are the state after the step, and the steps build on each other. The copy makes
    // Suppliers optics, laser; the move then takes the quote out of Patents and puts it at the end
    // of Suppliers, although it was dropped on the first entry.
    TEntryList Patents, Suppliers;
  };
  const TStep steps[] = {
      {"cancel", 0, false, 2, {{1, laser}, {1, optics}, {3, quote}}, {{1, optics}}},
      {"copy onto the tour", 0, false, 1, {{1, laser}, {1, optics}, {3, quote}}, {{1, optics}, {1, laser}}},
      {"move onto an entry", 2, true, 0, {{1, laser}, {1, optics}}, {{1, optics}, {1, laser}, {3, quote}}},
  };
  for (const TStep& s : steps) {
    SCOPED_TRACE(s.What);
    const TPlayedDrag played =
        DragNode(EntryNode(patents, s.FromIndex), s.OntoEntry ? EntryNode(suppliers, 0) : TourNode(suppliers));
    EXPECT_TRUE(played.Started && played.MoveAccepted && played.Dropped);
    ASSERT_TRUE(MoveCopyMenuShown());
    THistoryTours& t = Tours();
    ClickItem(t.menuTourMoveCopy, s.Choice == 0 ? t.miDragSiteMove : s.Choice == 1 ? t.miDragSiteCopy : t.miDragSiteCancel);
    // For "cancel" these counts hold from the start, so here the wait proves nothing; the Settle
    // below is what gives an unwanted request time to arrive.
    ASSERT_TRUE(Pump([&] { return SiteCount("Patents") == static_cast<int>(s.Patents.size()) &&
                                  SiteCount("Suppliers") == static_cast<int>(s.Suppliers.size()); }));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(ServerEntries(patents), s.Patents);
    EXPECT_EQ(ServerEntries(suppliers), s.Suppliers) << "the copy arrives once";
    // The next step needs its entries on screen: visualItemRect gives no usable rectangle for a
    // child of a collapsed tour, and PointOf would then miss it.
    Tree().FullExpand();
  }
}

// The target tour goes on the server after the copy was sent and before it
// was taken: the server is held while the move starts and the other user's
// deletion is made, so the deletion always comes first.
TEST_F(HistoryTourDrags, AMoveToATourDeletedMeanwhileLeavesTheEntry) {
  struct TCase {
    const char* What;
    int Mode;  // the deletion: 1 marked deleted, 2 removed
  };
  for (const TCase& c : {TCase{"marked deleted", 1}, TCase{"removed", 2}}) {
    SCOPED_TRACE(c.What);
    // A fresh, empty target for each case, since the case before has deleted its own.
    MakeTour(b, std::string("Target ") + c.What, {});
    const std::string name = std::string("Target ") + c.What;
    ASSERT_TRUE(Pump([&] { return TourId(name) > 0 && TourNode(TourId(name)); }));
    const int32_t target = TourId(name);
    const TPlayedDrag played = DragNode(EntryNode(patents, 0), TourNode(target));
    ASSERT_TRUE(played.Dropped);
    ASSERT_TRUE(MoveCopyMenuShown());
    {
      // While this thread holds the lock, the copy sent by the click has to wait at the server.
      // The mutex is recursive, so the server calls below may take it again on this thread without
      // a deadlock.
      std::lock_guard<std::recursive_mutex> hold(fServer->ServerLock());
      ClickItem(Tours().menuTourMoveCopy, Tours().miDragSiteMove);
      TEnumTour stored;
      ASSERT_TRUE(fServer->FindTour(project, target, stored));
      // Made directly on the server in bob's name. A request from client B would have to wait for
      // the lock like the copy, and could be handled after it.
      ASSERT_TRUE(fServer->SetTourDeleted(b.UserId, project, c.Mode, stored));
    }
    ASSERT_TRUE(Pump([&] { return !TourNode(target); }));
    ASSERT_TRUE(Settle());
    // A second round, because the first may bring A the answer to its copy. Had A then sent the
    // removal of the source entry, this round would carry it to the server, where the check below
    // would show it.
    ASSERT_TRUE(Settle());
    EXPECT_EQ(ServerEntries(patents), (TEntryList{{1, laser}, {1, optics}, {3, quote}}));
    EXPECT_EQ(EntryCaptions(patents).size(), 3u);
  }
}

// The other user deletes the target while the menu is open: Move then sends nothing.
TEST_F(HistoryTourDrags, AMoveToATourDeletedBeforeTheChoiceSendsNothing) {
  const TPlayedDrag played = DragNode(EntryNode(patents, 0), TourNode(suppliers));
  ASSERT_TRUE(played.Dropped);
  ASSERT_TRUE(MoveCopyMenuShown());
  b.Api.ToursDelete(project, historylive::PackedIds({suppliers}), 1);
  ASSERT_TRUE(b.Sync());
  ASSERT_TRUE(Pump([&] { return !TourNode(suppliers); }));
  ClickItem(Tours().menuTourMoveCopy, Tours().miDragSiteMove);
  ASSERT_TRUE(Settle());
  EXPECT_EQ(ServerEntries(patents), (TEntryList{{1, laser}, {1, optics}, {3, quote}}));
  // A tour marked deleted keeps its record and entries on the server, so the unchanged list shows
  // that nothing was copied into it.
  EXPECT_EQ(ServerEntries(suppliers), (TEntryList{{1, optics}}));
}

// ---- auto-cycle ---------------------------------------------------------------------

class HistoryTourCycle : public THistoryToursTest {
 protected:
  // Right-clicks the node already selected, so opening the menu does not change which tour is
  // chosen. With no selection, RightClick gets null and uses the empty part of the tree.
  void ClickAutoCycle() {
    QMenu* menu = RightClick(Tree().Nodes().Selected());
    ClickItem(menu, Tours().miToursAutoCycle);
  }
  // The window is handed a pointer to this clock. TearDown destroys the form before the members of
  // this class go, so the clock outlives its user.
  TManualTimerClock clock;
};

// Positive settings are seconds times 1000, so 10 gives 10000; zero and negative ones fall back to
// 15000.
TEST_F(HistoryTourCycle, IntervalComesFromTheSetting) {
  Tours().SetCycleClock(&clock);
  const std::pair<int32_t, int> cases[] = {{0, 15000}, {-3, 15000}, {1, 1000}, {10, 10000}};
  for (const auto& [seconds, interval] : cases) {
    port.CycleSeconds = seconds;
    form->SetToursAutoCycle(true);
    EXPECT_TRUE(form->IsToursAutoCycle());
    EXPECT_EQ(Tours().CycleIntervalMs(), interval) << seconds;
    form->SetToursAutoCycle(false);
    EXPECT_FALSE(form->IsToursAutoCycle());
  }
}

TEST_F(HistoryTourCycle, OpensEachEntryInTurnClosingFirstAndSurvivesHiding) {
  Tours().SetCycleClock(&clock);
  port.CycleSeconds = 0;
  a.Api.User.Flags |= 0x1000;
  TOpenRecorder opens(a.Hub());
  TCloseCounter closes;
  // The counter's filter returns false, so a close request is counted and still carried out.
  form->installEventFilter(&closes);
  Click(TourNode(patents));
  ClickAutoCycle();
  EXPECT_TRUE(form->IsToursAutoCycle());
  EXPECT_TRUE(Tours().miToursAutoCycle->isChecked());

  // One millisecond short of the 15000 fallback nothing may open; the next one makes the first
  // tick, which opens the tour's first entry.
  clock.Advance(14999);
  EXPECT_TRUE(opens.Opens.empty());
  clock.Advance(1);
  ASSERT_EQ(opens.Urls(), std::vector<std::string>{"http://127.0.0.1/lasers"});
  ASSERT_TRUE(Pump([&] { return closes.Closes == 1; }));
  EXPECT_FALSE(form->isVisible()) << "the close request closed the window";

  // Hidden and on another tab, it goes on: to the end and round again. (The
  // window is shown again after each tick, before the posted close arrives.)
  form->SelectTab(THistoryForm::tabContents);
  // Three ticks open the second and third entries and then the first again. One close was counted
  // before the loop, so the rounds wait for 2, 3 and 4.
  for (int i = 0; i < 3; ++i) {
    ASSERT_FALSE(form->isVisible());
    clock.Advance(15000);
    form->show();
    ASSERT_TRUE(Pump([&] { return closes.Closes == 2 + i; })) << i;
  }
  ASSERT_EQ(opens.Opens.size(), 4u);
  EXPECT_EQ(opens.Opens[1].Text, "http://localhost/optics");
  // The third entry is the snippet, recognised by its event code and by its id in Data, where the
  // other entries are told by their URL.
  EXPECT_EQ(opens.Opens[2].Code, 0x80C0);
  EXPECT_EQ(opens.Opens[2].Data, quote);
  EXPECT_EQ(opens.Opens[3].Text, "http://127.0.0.1/lasers");

  a.Api.User.Flags &= ~0x1000;
  form->show();
  // The loop ran on the Contents tab, and the right click needs the tours tree on screen again.
  form->SelectTab(THistoryForm::tabTours);
  form->pnlTours->show();
  ClickAutoCycle();
  EXPECT_FALSE(form->IsToursAutoCycle());
  EXPECT_FALSE(Tours().miToursAutoCycle->isChecked());
  // Long enough for four more ticks at 15000, yet the number of opens must stay at 4.
  clock.Advance(60000);
  EXPECT_EQ(opens.Opens.size(), 4u);
  form->removeEventFilter(&closes);
}

// Switched on with no tour chosen, the cycle waits quietly: its ticks show
// no message and announce no end.
TEST_F(HistoryTourCycle, WithoutATourTheTicksSayNothing) {
  Tours().SetCycleClock(&clock);
  port.CycleSeconds = 0;
  ASSERT_EQ(Tree().Nodes().Selected(), nullptr);
  std::vector<std::string> said;
  // The handler is global and refers to a local vector, so it is taken off at the end of the test.
  SetGlobalErrorHandler([&said](const TDoErrorRec& e) { said.push_back(e.Text); });
  int ends = 0;
  // Its address, together with the test object, forms the hook's key. RemoveHook below builds the
  // same key again with a null function, since just the key is needed.
  const int kTag = 0;
  a.Hub().AddHook(hkListEnd, MakeHookFn(this, &kTag, [&ends](int32_t, intptr_t, const std::string&) { ++ends; }));
  ClickAutoCycle();
  ASSERT_TRUE(form->IsToursAutoCycle());
  for (int tick = 0; tick < 3; ++tick) clock.Advance(15000);
  ProcessMessages();
  // front() on an empty vector would be undefined, but gtest evaluates the streamed message just
  // when the check fails, and then there is a first text.
  EXPECT_TRUE(said.empty()) << said.front();
  EXPECT_EQ(ends, 0);
  ClickAutoCycle();
  EXPECT_FALSE(form->IsToursAutoCycle());
  a.Hub().RemoveHook(MakeHookFn(this, &kTag, nullptr).Key);
  SetGlobalErrorHandler(nullptr);
}

// The main window's Explorer bar has a tours tree of its own: the window's
// operations act on it when given, and the cycle walks the same tour in
// the window's tree.
TEST_F(HistoryTourCycle, TheExplorerBarsTreeIsActedOnWhenGiven) {
  QTreeWidget explorerTree;
  TToursTVProxy explorer(&explorerTree, nullptr);
  explorer.SetTours(&Lists->Tours);
  ASSERT_TRUE(Pump([&] { return explorer.Nodes().ItemCount() == 4; }));
  explorer.SelectTour(*Lists->Tours.ItemById(suppliers));
  // The two trees now have different tours selected, so each result below shows which tree was
  // acted on.
  Click(TourNode(patents));

  std::vector<std::string> texts;
  // The answer is set up before the call because the box is modal and would hold the test. "No"
  // must leave the tour in place, as the end of the test confirms on the server.
  tourstest::AnswerBox(texts, QMessageBox::No);
  form->DeleteTourItem(&explorer);
  EXPECT_EQ(texts, std::vector<std::string>{"Permanently delete tour 'Suppliers'"});
  std::string shownName;
  AnswerNextModal([&](QDialog& dialog) {
    shownName = static_cast<TTourPropsForm&>(dialog).editName->text().toStdString();
    return int(QDialog::Rejected);
  });
  form->EditTourItemProperties(&explorer);
  EXPECT_EQ(shownName, "Suppliers");
  EXPECT_EQ(form->GetSelectedTour(&explorer)->Id, suppliers);
  EXPECT_EQ(form->GetSelectedTour()->Id, patents);

  Tours().SetCycleClock(&clock);
  TOpenRecorder opens(a.Hub());
  // Starting from the explorer's tree moves the window's own selection from Patents to Suppliers.
  form->SetToursAutoCycle(true, &explorer);
  EXPECT_EQ(form->GetSelectedTour()->Id, suppliers);
  clock.Advance(15000);
  clock.Advance(15000);
  // Suppliers has a single entry, so the second tick comes round to the same page.
  EXPECT_EQ(opens.Urls(), (std::vector<std::string>{"http://localhost/optics", "http://localhost/optics"}));
  form->SetToursAutoCycle(false);
  ASSERT_TRUE(Settle());
  TEnumTour stored;
  EXPECT_TRUE(ServerTour(suppliers, stored));
}

// A tour the window's list does not hold has no properties to show.
TEST_F(HistoryTourCycle, ATourUnknownToTheWindowHasNoProperties) {
  TEnumTours2 otherList(a.Api.ReplicaContext());
  TEnumTour* ghost = otherList.AddNew();
  // An id that the window's own list lacks, so the tour can be selected in the explorer's tree but
  // not found by the window.
  ghost->Id = 999999;
  ghost->Name = "Ghost";
  QTreeWidget explorerTree;
  TToursTVProxy explorer(&explorerTree, nullptr);
  explorer.SetTours(&otherList);
  ASSERT_TRUE(Pump([&] { return explorerTree.topLevelItemCount() == 1; }, 5000));
  explorer.SelectTour(*ghost);
  std::vector<std::string> texts;
  tourstest::AnswerBox(texts, QMessageBox::Ok);
  form->EditTourItemProperties(&explorer);
  EXPECT_EQ(texts, std::vector<std::string>{"Tour properties are not available"});
  explorer.SetTours(nullptr);
}

// ---- add to tour ----------------------------------------------------------------------

class AddToTourMenu : public THistoryToursTest {
 protected:
  TAddToTour Context(const TProxyRecord& item) {
    TAddToTour context;
    context.Client = &a.Api;
    context.ProjectId = project;
    context.Tours = &Lists->Tours;
    context.Bookmarks = &Lists->Bookmarks;
    // Captured by value: the argument may be a temporary, as in Context({}), while the callback
    // lives on in the returned context.
    context.SelectedItem = [item] { return item; };
    context.DialogOwner = form.get();
    return context;
  }
  // Opens the submenu filled for the item and clicks its item with the caption.
  void Choose(const TProxyRecord& item, const char* caption) {
    FillAddToTourMenu(menu, Context(item));
    menu.popup(form->mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(Pump([&] { return menu.isVisible(); }, 3000));
    for (QAction* action : menu.actions())
      if (action->text() == caption) return ClickItem(&menu, action);
    // Reached when no caption matched. FAIL leaves just this helper, so the calling test runs on
    // to its own checks.
    FAIL() << "no item " << caption;
  }
  QMenu menu;
};

// The order ignores case: by character codes "archive" would follow "Patents", as 'a' is 97 and
// 'P' is 80. It is not the order of creation either, since "archive" is made last.
TEST_F(AddToTourMenu, ListsTheToursByNameThenNewTour) {
  MakeTour(b, "archive", {});
  ASSERT_TRUE(Pump([&] { return TourId("archive") > 0; }));
  FillAddToTourMenu(menu, Context({}));
  std::vector<std::string> captions;
  for (QAction* action : menu.actions()) captions.push_back(action->isSeparator() ? "-" : action->text().toStdString());
  EXPECT_EQ(captions, (std::vector<std::string>{"archive", "Patents", "Suppliers", "-", "New Tour..."}));
}

TEST_F(AddToTourMenu, AnItemIsAddedByWhatItStandsFor) {
  TEnumUrl bookmarkedVisit;
  bookmarkedVisit.Url = "http://localhost/optics";
  TEnumUrl plainVisit;
  plainVisit.Url = "http://127.0.0.1/never-visited";
  TEnumUrl otherCase;
  otherCase.Url = "HTTP://LOCALHOST/optics";
  struct TCase {
    const char* What;
    TProxyRecord Item;
    // The list grows from case to case. A visit is added as the bookmark with the same URL, even
    // if the tour already holds it, so optics appears twice. URLs are compared with case, so the
    // upper-case one matches no bookmark and adds nothing.
    TEntryList Suppliers;  // afterwards
  };
  const TCase cases[] = {
      {"a bookmark", TProxyRecord(Lists->Bookmarks.FindById(laser)), {{1, optics}, {1, laser}}},
      {"a visit of a bookmarked page", TProxyRecord(&bookmarkedVisit), {{1, optics}, {1, laser}, {1, optics}}},
      {"a visit of a page the project has no row of", TProxyRecord(&plainVisit), {{1, optics}, {1, laser}, {1, optics}}},
      {"a visit whose URL differs in case", TProxyRecord(&otherCase), {{1, optics}, {1, laser}, {1, optics}}},
      {"a snippet", TProxyRecord(Lists->Snippets.FindById(quote)),
       {{1, optics}, {1, laser}, {1, optics}, {3, quote}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    Choose(c.Item, "Suppliers");
    // Where nothing is to be added the count is right already, and Settle gives a stray request
    // time to reach the server.
    ASSERT_TRUE(Pump([&] { return SiteCount("Suppliers") == static_cast<int>(c.Suppliers.size()); }));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(ServerEntries(suppliers), c.Suppliers);
  }
}

TEST_F(AddToTourMenu, NewTourMakesTheTourWithTheItemFirst) {
  // Queued before the menu click that opens the dialog. The click on OK decides: the Rejected
  // returned after it must not undo it, as the test goes on to expect the tour.
  AnswerNextModal([](QDialog& dialog) {
    auto& props = static_cast<TTourPropsForm&>(dialog);
    QTest::keyClicks(props.editName, "Lenses");
    QTest::keyClicks(props.memoDesc, "Glass");
    QTest::mouseClick(props.btnOk, Qt::LeftButton);
    return int(QDialog::Rejected);
  });
  Choose(TProxyRecord(Lists->Bookmarks.FindById(laser)), "New Tour...");
  // SiteCount is -1 while the tour is unknown, so this waits for both the tour and its entry.
  ASSERT_TRUE(Pump([&] { return SiteCount("Lenses") == 1; }));
  EXPECT_EQ(ServerEntries(TourId("Lenses")), (TEntryList{{1, laser}}));

  // A visit of no bookmark asks nothing and makes nothing.
  TEnumUrl plainVisit;
  plainVisit.Url = "http://127.0.0.1/never-visited";
  // No dialog answer is queued this time, and the unchanged count shows that no tour was made.
  const int tours = Lists->Tours.Count();
  Choose(TProxyRecord(&plainVisit), "New Tour...");
  ASSERT_TRUE(Settle());
  EXPECT_EQ(Lists->Tours.Count(), tours);
}

}  // namespace
