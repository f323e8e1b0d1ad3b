// The Tours tab's popup and its commands, worked by right clicks, menu
// clicks and keys on the real tree; the outcome is read on the server (its
// tour records) and in the tree.
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "HistoryToursFixture.h"
#include "rpc/CollectionDisplay.h"
#include "ui/controls/EllipsisLabel.h"
#include "workspace/FTourProps.h"

namespace {

using namespace tourstest;

// Puts the tours tab through its commands from the click to the stored result. A test right clicks
// a node, or selects it and presses a key, and a dialog or question box gets its answer from a
// handler set up beforehand, since the click does not return while the box is open. The command
// then goes to the server, and the tests wait for the outcome before they compare the server's
// record and the tree. They share the fixture's two tours: Patents holds the bookmarks laser and
// optics and the snippet quote, Suppliers holds optics alone.
class HistoryToursMenu : public THistoryToursTest {};

// The states of menuTours' items, one letter each: "-" hidden, "e" shown
// and enabled, "d" shown and greyed.
std::string ItemStates(THistoryTours& t) {
  // A letter's place in the result is its item's place in this list, and the expected strings in
  // the test below rely on that order. Visibility is asked first, so a hidden item gives "-"
  // whether it is enabled or not.
  std::string out;
  for (QAction* item : {t.miToursOpen, t.miToursOpeninNewWindow, t.miToursSendtoNewWindow, t.miToursNew,
                        t.miToursDelete, t.miToursShiftUp, t.miToursShiftDown, t.miToursCopyLink, t.miToursProps})
    out += !item->isVisible() ? '-' : item->isEnabled() ? 'e' : 'd';
  return out;
}

// For the only entry of Suppliers, eeeeeddee means that Up and Down are shown but greyed, as there
// is nowhere to move, and the rest can be used. The snippet at the end of Patents gives e--eeed-e:
// the two window items and Copy Link are hidden for it, and only Down is greyed.
TEST_F(HistoryToursMenu, ItemsFollowTheNodeRightClicked) {
  struct TCase {
    const char* What;
    int Tour;   // 0 none, 1 Patents, 2 Suppliers
    int Entry;  // -1: the tour node itself
    const char* States;  // Open, New Window, Send, Add Tour, Delete, Up, Down, Copy Link, Properties
    bool Separator;      // the one before Shift Up
  };
  const TCase cases[] = {
      {"no node", 0, -1, "d--ed---d", false},
      {"a tour", 1, -1, "e--ee---e", false},
      {"first bookmark entry", 1, 0, "eeeeedeee", true},
      {"middle bookmark entry", 1, 1, "eeeeeeeee", true},
      {"last entry, a snippet", 1, 2, "e--eeed-e", true},
      {"only entry of a tour", 2, 0, "eeeeeddee", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    // Drops the selection the case before left, so that the popup's state comes from this right
    // click alone.
    Tree().Nodes().Select(nullptr);
    QTreeWidgetItem* node = nullptr;
    if (c.Tour) {
      const int32_t id = c.Tour == 1 ? patents : suppliers;
      node = c.Entry < 0 ? TourNode(id) : EntryNode(id, c.Entry);
      ASSERT_NE(node, nullptr);
    }
    // A null node stands for a right click that hits no node, the first case.
    QMenu* menu = RightClick(node);
    ASSERT_TRUE(menu->isVisible());
    EXPECT_EQ(ItemStates(Tours()), c.States);
    EXPECT_EQ(Tours().miToursSep1->isVisible(), c.Separator);
    // Auto Cycle does not depend on the node, so it must look the same in all the cases.
    EXPECT_TRUE(Tours().miToursAutoCycle->isEnabled());
    EXPECT_FALSE(Tours().miToursAutoCycle->isChecked());
    menu->hide();
  }
}

TEST_F(HistoryToursMenu, CaptionsHintsAndKeys) {
  THistoryTours& t = Tours();
  struct TItem {
    QAction* Item;
    const char* Caption;
    const char* Key;
  };
  const TItem items[] = {
      {t.miToursOpen, "Open", ""},
      {t.miToursNew, "Add Tour...", ""},
      {t.miToursDelete, "Delete...", "Del"},
      {t.miToursShiftUp, "Shift &Up", "Ctrl+U"},
      {t.miToursShiftDown, "Shift &Down", "Ctrl+D"},
      {t.miToursSearch, "&Find...", "Ctrl+F"},
      {t.miToursCopyLink, "Copy &Link", ""},
      {t.miToursAutoCycle, "Auto &Cycle", ""},
      {t.miToursProps, "Properties...", ""},
  };
  for (const TItem& i : items) {
    EXPECT_EQ(i.Item->text().toStdString(), i.Caption);
    // An action without a shortcut gives an empty string, which the blank keys above match.
    EXPECT_EQ(i.Item->shortcut().toString().toStdString(), i.Key) << i.Caption;
    EXPECT_FALSE(i.Item->statusTip().isEmpty()) << i.Caption;
  }
  EXPECT_EQ(t.menuTours->defaultAction(), t.miToursOpen);
  std::vector<std::string> moveCopy;
  for (QAction* item : t.menuTourMoveCopy->actions())
    moveCopy.push_back(item->isSeparator() ? "-" : item->text().toStdString());
  EXPECT_EQ(moveCopy, (std::vector<std::string>{"Move", "Copy", "-", "Cancel"}));
  EXPECT_EQ(t.menuTourMoveCopy->defaultAction(), t.miDragSiteMove);
}

TEST_F(HistoryToursMenu, ANewTourGoesToTheServerWithoutEntries) {
  QMenu* menu = RightClick(nullptr);
  std::string shownProject;
  // Set before the click that opens the dialog, because ClickItem comes back only once the dialog
  // is closed. The handler runs while the dialog is up and copies what it shows into a local, to
  // be checked afterwards.
  AnswerNextModal([&](QDialog& dialog) {
    auto& props = static_cast<TTourPropsForm&>(dialog);
    shownProject = props.lblProject->Caption().toStdString();
    QTest::keyClicks(props.editName, "Lenses");
    QTest::keyClicks(props.memoDesc, "Glass makers");
    QTest::mouseClick(props.btnOk, Qt::LeftButton);
    return int(QDialog::Rejected);  // only when a check kept it open
  });
  ClickItem(menu, Tours().miToursNew);
  // The new id is not known beforehand, so the tour is looked up by name until both its record and
  // its node exist. The id is tested first, so no node is sought before there is an id.
  ASSERT_TRUE(Pump([&] { return TourId("Lenses") > 0 && TourNode(TourId("Lenses")); }));
  EXPECT_NE(shownProject.find("Tours"), std::string::npos) << shownProject;
  TEnumTour stored;
  ASSERT_TRUE(ServerTour(TourId("Lenses"), stored));
  EXPECT_EQ(stored.Description, "Glass makers");
  EXPECT_EQ(stored.CreatorId, a.UserId);
  EXPECT_TRUE(stored.Sites.empty());
  EXPECT_EQ(TourNode(TourId("Lenses"))->text(0).toStdString(), "Tour : Lenses");
}

TEST_F(HistoryToursMenu, TourPropertiesEditTheHeaderOnly) {
  QMenu* menu = RightClick(TourNode(suppliers));
  std::string shownName;
  AnswerNextModal([&](QDialog& dialog) {
    auto& props = static_cast<TTourPropsForm&>(dialog);
    shownName = props.editName->text().toStdString();
    // Selects the old name so that the typing replaces it; without this the new text would be
    // added to Suppliers.
    QTest::keyClick(props.editName, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(props.editName, "Vendors");
    QTest::mouseClick(props.btnOk, Qt::LeftButton);
    return int(QDialog::Rejected);
  });
  ClickItem(menu, Tours().miToursProps);
  EXPECT_EQ(shownName, "Suppliers");
  // The node is looked up afresh at each poll, so the wait holds no pointer to an item that the
  // update might replace.
  ASSERT_TRUE(Pump([&] { return TourNode(suppliers) && TourNode(suppliers)->text(0) == "Tour : Vendors"; }));
  TEnumTour stored;
  ASSERT_TRUE(ServerTour(suppliers, stored));
  EXPECT_EQ(stored.Name, "Vendors");
  // Only the name was typed over, so the description and the entry list must come through the edit
  // unchanged.
  EXPECT_EQ(stored.Description, "Suppliers to see");
  EXPECT_EQ(ServerEntries(suppliers), (std::vector<std::pair<int, int32_t>>{{1, optics}}));
}

TEST_F(HistoryToursMenu, EntryPropertiesOpenTheItemsOwnDialog) {
  struct TCase {
    int Index;
    const char* Call;
  };
  for (const TCase& c : {TCase{0, "bookmark Laser patents"}, TCase{2, "snippet Quote"}}) {
    // Emptied for each case, so that the comparison also proves that one dialog was asked for and
    // not two.
    port.Calls.clear();
    QMenu* menu = RightClick(EntryNode(patents, c.Index));
    ClickItem(menu, Tours().miToursProps);
    EXPECT_EQ(port.Calls, std::vector<std::string>{c.Call});
  }
}

TEST_F(HistoryToursMenu, DeletingATourAsksAndSendsByTheUsersRights) {
  // The administrator deletes for good; the server keeps no record.
  Click(TourNode(suppliers));
  std::vector<std::string> texts;
  tourstest::AnswerBox(texts, QMessageBox::No);
  QTest::keyClick(form->tvTours, Qt::Key_Delete);
  EXPECT_EQ(texts, std::vector<std::string>{"Permanently delete tour 'Suppliers'"});
  // Gives a delete sent in spite of the No time to arrive; without the wait the record might be
  // found only because the request was still under way.
  ASSERT_TRUE(Settle());
  TEnumTour stored;
  EXPECT_TRUE(ServerTour(suppliers, stored)) << "No keeps the tour";

  texts.clear();
  tourstest::AnswerBox(texts, QMessageBox::Yes);
  QMenu* menu = RightClick(TourNode(suppliers));
  ClickItem(menu, Tours().miToursDelete);
  EXPECT_EQ(texts, std::vector<std::string>{"Permanently delete tour 'Suppliers'"});
  ASSERT_TRUE(Pump([&] { return !TourNode(suppliers); }));
  ASSERT_TRUE(Settle());
  EXPECT_FALSE(ServerTour(suppliers, stored));
  EXPECT_NE(TourNode(patents), nullptr);
}

// Without the client counting A as an administrator (its membership list
// switched off) in a shared project, the tour is only marked deleted.
TEST_F(HistoryToursMenu, DeletingATourAsNoAdministratorMarksItDeleted) {
  a.Api.Memberships.SetActive(false);
  // Guards the setup: if A still counted as an administrator, the test would go down the path of
  // the permanent deletion.
  ASSERT_FALSE(a.Api.IsAdministrator());
  Click(TourNode(suppliers));
  std::vector<std::string> texts;
  tourstest::AnswerBox(texts, QMessageBox::Yes);
  QTest::keyClick(form->tvTours, Qt::Key_Delete);
  EXPECT_EQ(texts, std::vector<std::string>{"Delete tour 'Suppliers'"});
  ASSERT_TRUE(Pump([&] { return !TourNode(suppliers); }));
  ASSERT_TRUE(Settle());
  TEnumTour stored;
  // Here the record must still be found after its node has gone, unlike after the administrator's
  // deletion.
  ASSERT_TRUE(ServerTour(suppliers, stored));
  EXPECT_TRUE(stored.IsDeleted());
}

TEST_F(HistoryToursMenu, DeletingAnEntryRemovesItFromItsTourOnly) {
  // Entry 1 of Patents is optics, the same bookmark that is the only entry of Suppliers. Suppliers
  // keeping it shows that the entry was deleted by its place in the tour and not by the item it
  // names.
  Click(EntryNode(patents, 1));
  std::vector<std::string> texts;
  tourstest::AnswerBox(texts, QMessageBox::Yes);
  QTest::keyClick(form->tvTours, Qt::Key_Delete);
  EXPECT_EQ(texts, std::vector<std::string>{"Delete selected entry from tour 'Patents'"});
  ASSERT_TRUE(Pump([&] { return EntryCaptions(patents).size() == 2; }));
  EXPECT_EQ(ServerEntries(patents), (std::vector<std::pair<int, int32_t>>{{1, laser}, {3, quote}}));
  EXPECT_EQ(ServerEntries(suppliers), (std::vector<std::pair<int, int32_t>>{{1, optics}}));
}

TEST_F(HistoryToursMenu, ShiftKeysMoveTheEntryAndStopAtTheEnds) {
  using TEntries = std::vector<std::pair<int, int32_t>>;
  // The steps build on each other: each Index counts in the order the step before left. Laser
  // starts at 0, goes down to 1 and then to 2, stays there on the third key, and comes back up to
  // 1 in the last step.
  struct TStep {
    int Index;  // the entry selected
    Qt::Key Key;
    TEntries After;
  };
  const TStep steps[] = {
      {0, Qt::Key_D, {{1, optics}, {1, laser}, {3, quote}}},
      {1, Qt::Key_D, {{1, optics}, {3, quote}, {1, laser}}},
      {2, Qt::Key_D, {{1, optics}, {3, quote}, {1, laser}}},  // the last stays
      {0, Qt::Key_U, {{1, optics}, {3, quote}, {1, laser}}},  // the first stays
      {2, Qt::Key_U, {{1, optics}, {1, laser}, {3, quote}}},
  };
  for (const TStep& s : steps) {
    SCOPED_TRACE(testing::Message() << "entry " << s.Index << (s.Key == Qt::Key_D ? " down" : " up"));
    Click(EntryNode(patents, s.Index));
    QTest::keyClick(form->tvTours, s.Key, Qt::ControlModifier);
    // Two of the steps change nothing, so there is no change to poll for; settling lets whatever
    // was sent arrive before the server is read.
    ASSERT_TRUE(Settle());
    EXPECT_EQ(ServerEntries(patents), s.After);
    // The tree follows the server's echo.
    ASSERT_TRUE(Pump([&] { return EntryNode(patents, 0) && Lists->Tours.ItemById(patents)->Sites.size() == 3; }));
    std::vector<std::string> captions = EntryCaptions(patents);
    std::vector<std::string> expected;
    // Kind 3 is the snippet, and among the bookmarks the id decides, so {1, optics}, {3, quote},
    // {1, laser} becomes Optics overview, Quote, Laser patents.
    for (const auto& [kind, id] : s.After)
      expected.push_back(kind == 3 ? "Quote" : id == laser ? "Laser patents" : "Optics overview");
    EXPECT_EQ(captions, expected);
  }
}

TEST_F(HistoryToursMenu, OpeningEntriesByKeyMenuAndDoubleClick) {
  TOpenRecorder opens(a.Hub());
  Click(EntryNode(patents, 0));
  QTest::keyClick(form->tvTours, Qt::Key_Return);
  QMenu* menu = RightClick(EntryNode(patents, 1));
  ClickItem(menu, Tours().miToursOpeninNewWindow);
  menu = RightClick(EntryNode(patents, 1));
  ClickItem(menu, Tours().miToursSendtoNewWindow);
  int doubles = 0;
  // Counted so that the test knows the window's mouse event became exactly one double click in the
  // tree.
  QObject::connect(form->tvTours, &QTreeWidget::itemDoubleClicked, [&] { ++doubles; });
  // Through the window, as the platform delivers a double click.
  QTest::mouseDClick(form->windowHandle(), Qt::LeftButton, {},
                     Viewport()->mapTo(form.get(), PointOf(EntryNode(patents, 2))));
  EXPECT_EQ(doubles, 1);
  EXPECT_EQ(Tree().Nodes().Selected(), EntryNode(patents, 2));
  ASSERT_EQ(opens.Opens.size(), 4u) << testing::PrintToString(opens.Urls());
  const TEnumBookmark* laserMark = Lists->Bookmarks.FindById(laser);
  // In order: Return on laser, New Window and Send on optics, the double click on the snippet. The
  // first carries the bookmark's page flags above the low 16 bits of the code. Data tells the
  // three ways of opening a URL apart as 0, 1 and 2, while the snippet goes out under another code
  // with its id as data and no text.
  const struct {
    int32_t Code;
    intptr_t Data;
    std::string Text;
  } expected[] = {{hkOpenURL + (laserMark->PageFlags << 16), 0, "http://127.0.0.1/lasers"},
                  {hkOpenURL, 1, "http://localhost/optics"},
                  {hkOpenURL, 2, "http://localhost/optics"},
                  {0x80C0, quote, ""}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(opens.Opens[i].Code, expected[i].Code) << i;
    EXPECT_EQ(opens.Opens[i].Data, expected[i].Data) << i;
    EXPECT_EQ(opens.Opens[i].Text, expected[i].Text) << i;
  }
  EXPECT_TRUE(form->isVisible()) << "without the option the window stays";
  // A tour node only folds on a double click: nothing opens, nothing is said.
  TourNode(suppliers)->setExpanded(true);
  std::vector<TDoErrorRec> errors;
  SetThreadErrorHandler([&errors](const TDoErrorRec& rec) { errors.push_back(rec); });
  QTest::mouseDClick(form->windowHandle(), Qt::LeftButton, {},
                     Viewport()->mapTo(form.get(), PointOf(TourNode(suppliers))));
  // The handler writes to the local errors, so it is taken off before that goes out of scope.
  SetThreadErrorHandler(nullptr);
  EXPECT_EQ(opens.Opens.size(), 4u);
  EXPECT_TRUE(errors.empty());
}

TEST_F(HistoryToursMenu, CloseOnDoubleClickClosesForEveryOpenedEntry) {
  // With this bit set in the user's flags, opening an entry also closes the window, and Return
  // counts as well as a double click.
  a.Api.User.Flags |= 0x1000;
  TOpenRecorder opens(a.Hub());
  TCloseCounter closes;
  form->installEventFilter(&closes);
  Click(EntryNode(patents, 0));
  QTest::keyClick(form->tvTours, Qt::Key_Return);
  EXPECT_EQ(closes.Closes, 0) << "the close is posted, not sent";
  // The posted close is delivered only when events are pumped, hence the count of 0 just before
  // and 1 here.
  ASSERT_TRUE(Pump([&] { return closes.Closes == 1; }));
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(opens.Urls(), std::vector<std::string>{"http://127.0.0.1/lasers"});
  form->removeEventFilter(&closes);
  a.Api.User.Flags &= ~0x1000;
}

TEST_F(HistoryToursMenu, ATourNodeShowsItsDetailsAndCount) {
  Click(TourNode(patents));
  // The two info panels take turns: a tour node shows this one, an entry the other.
  EXPECT_TRUE(form->pnlTourInfo->isVisible());
  EXPECT_FALSE(form->pnlSiteInfo->isVisible());
  EXPECT_EQ(form->StatusText(0), "Tour entries: 3");
  const TEnumTour* tour = Lists->Tours.ItemById(patents);
  // The time is taken from the client's own record, so the check does not depend on when the
  // fixture made the tour.
  EXPECT_EQ(form->lblTourCreated->Caption().toStdString(),
            FormatLocalDateTime("ddMMMyyyy hh:nn:ss", tour->Created) + " by bob");
  EXPECT_EQ(form->lblTourDesc->Caption().toStdString(), "Patents to see");
  EXPECT_EQ(form->lblTourname->Caption().toStdString(), "Patents");
  Click(EntryNode(patents, 0));
  EXPECT_FALSE(form->pnlTourInfo->isVisible());
  EXPECT_TRUE(form->pnlSiteInfo->isVisible());
}

TEST_F(HistoryToursMenu, CopyLinkReplacesTheClipboard) {
  // Known text goes in first, so that a link left on the clipboard from before cannot pass for a
  // copy.
  QApplication::clipboard()->setText("old");
  QMenu* menu = RightClick(EntryNode(patents, 1));
  ClickItem(menu, Tours().miToursCopyLink);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "http://localhost/optics");
}

}  // namespace
