// The history window over a live project (see HistoryWindowFixture.h):
// filling on first use, the current view, rating modes, the selection
// announcements, the item information, the status bar, the view hints, the
// arrows, the browser-tab filter, "show the history window" with an item,
// and the configuration round trip, all through the real widgets.
#include <QComboBox>
#include <QDir>
#include <QHelpEvent>
#include <QLabel>
#include <QListView>
#include <QProgressBar>
#include <QToolButton>
#include <QToolTip>

#include "HistoryWindowFixture.h"
#include "core/records/UserGUI.h"
#include "rpc/CollectionDisplay.h"
#include "server/RecordBlobs.h"
#include "ui/controls/EllipsisLabel.h"
#include "workspace/BookmarkVLBProxy.h"
#include "workspace/ToursTVProxy.h"
#include "workspace/UrlTVProxy.h"
#include "workspace/UrlVLBProxy.h"

namespace historywindow {
namespace {

class HistoryWindowLive : public THistoryWindowLive {};

// A window never shown keeps its views empty until one of these asks. The
// view it acts on (the Contents tree of the shown tab) fills at once, the
// hidden tabs' views on later turns of the event loop.
TEST_F(HistoryWindowLive, ViewsFillOnFirstUse) {
  const std::pair<const char*, std::function<void(THistoryForm&)>> triggers[] = {
      {"show", [](THistoryForm& f) { f.show(); }},
      {"next", [](THistoryForm& f) { f.GoNext(); }},
      {"previous", [](THistoryForm& f) { f.GoPrevious(); }},
      {"next hint", [](THistoryForm& f) { std::string t; f.GetNextHint(t); }},
      {"previous hint", [](THistoryForm& f) { std::string t; f.GetPreviousHint(t); }},
  };
  for (const auto& [name, trigger] : triggers) {
    SCOPED_TRACE(name);
    auto form = NewWindow();
    Pump([] { return false; }, 100);
    EXPECT_EQ(form->ContentsTree()->GetCount(), 0);
    EXPECT_EQ(form->ContentsList()->GetCount(), 0);
    EXPECT_EQ(form->HistoryList()->GetCount(), 0);
    EXPECT_EQ(form->TrailTree()->GetCount(), 0);
    trigger(*form);
    EXPECT_EQ(form->ContentsTree()->GetCount(), 4) << "filled before the request acts";
    EXPECT_EQ(form->ContentsList()->GetCount(), 2) << "the same tab's other view";
    EXPECT_EQ(form->HistoryList()->GetCount(), 0) << "a hidden tab waits for a turn";
    EXPECT_EQ(form->TrailTree()->GetCount(), 0);
    EXPECT_TRUE(Pump([&] {
      return form->HistoryList()->GetCount() == 3 && form->TrailTree()->GetCount() == 3 &&
             form->TrailList()->GetCount() == 3;
    }));
  }
  // A tab whose views still wait fills when it is chosen, before the next turn.
  auto waiting = NewWindow();
  waiting->GoNext();
  ASSERT_EQ(waiting->TrailTree()->GetCount(), 0);
  waiting->SelectTab(THistoryForm::tabNavTrail);
  EXPECT_EQ(waiting->TrailTree()->GetCount(), 3);
  EXPECT_EQ(waiting->TrailList()->GetCount(), 3);
  // Without a request, choosing a tab fills nothing.
  auto idle = NewWindow();
  idle->SelectTab(THistoryForm::tabNavTrail);
  Pump([] { return false; }, 100);
  EXPECT_EQ(idle->TrailTree()->GetCount(), 0);
  // Without categories the Contents views wait; the history fills.
  auto bare = NewWindow(false);
  Show(*bare);
  EXPECT_TRUE(Pump([&] { return bare->HistoryList()->GetCount() == 3; }));
  EXPECT_EQ(bare->ContentsTree()->GetCount(), 0);
}

// After SetUrls the arrows walk the navigation history, whatever tab
// shows, until the user picks a tab.
TEST_F(HistoryWindowLive, SetUrlsMakesTheHistoryCurrentUntilTheNextTab) {
  const int32_t kindByTab[] = {pkContentsTree, pkHistoryList, pkUrlTree, pkToursTree};
  Show(*Form);
  for (int tab = 0; tab < 4; ++tab) {
    SCOPED_TRACE(tab);
    ClickTab(*Form, tab);
    EXPECT_EQ(THistoryForm::KindOf(Form->CurrentView()), kindByTab[tab]);
    Form->SetUrls(&Lists->Urls);
    EXPECT_EQ(THistoryForm::KindOf(Form->CurrentView()), pkHistoryList);
    EXPECT_EQ(Form->CurrentView(), static_cast<IHistoryProxy*>(Form->HistoryList()));
    const int next = (tab + 1) % 4;
    ClickTab(*Form, next);
    EXPECT_EQ(THistoryForm::KindOf(Form->CurrentView()), kindByTab[next]);
  }
}

// Replacing the tours (or the contents) never leaves the current view on a
// freed adapter: the view is chosen again.
TEST_F(HistoryWindowLive, ReplacedViewsAreChosenAgain) {
  Show(*Form);
  ClickTab(*Form, 3);
  Form->SetTours(&Lists->Tours);
  EXPECT_EQ(Form->CurrentView(), static_cast<IHistoryProxy*>(Form->ToursTree()));
  EXPECT_TRUE(Pump([&] { return Form->tvTours->topLevelItemCount() == 1; }));
  QTreeWidgetItem* tour = Form->tvTours->topLevelItem(0);
  ClickNode(Form->tvTours, tour);
  Form->GoNext();
  ASSERT_NE(Form->ToursTree()->Nodes().Selected(), nullptr);
  EXPECT_EQ(Form->ToursTree()->Nodes().Selected()->parent(), tour);  // the tour's first stop
  Form->SetTours(nullptr);
  EXPECT_EQ(Form->CurrentView(), nullptr);
  Form->GoNext();  // nothing to walk, nothing freed touched
  ClickTab(*Form, 0);
  Form->SetContents(&Lists->Bookmarks, &Lists->Snippets, &Lists->Categories, &Lists->Resources);
  EXPECT_EQ(Form->CurrentView(), static_cast<IHistoryProxy*>(Form->ContentsTree()));
  EXPECT_TRUE(Pump([&] { return Form->ContentsTree()->GetCount() == 4; }));  // a shown window fills at once
  Form->SetContents(nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(Form->CurrentView(), nullptr);
  EXPECT_EQ(Form->ContentsView(), nullptr);
}

// A rating mode reaches the view once, not again while it stays the same.
TEST_F(HistoryWindowLive, RatingModeReachesTheViewOnce) {
  Form->SetContentsRatingMode(2);
  EXPECT_EQ(Form->ContentsView()->GetRatingMode(), 2);
  Form->ContentsView()->SetRatingMode(0);
  Form->SetContentsRatingMode(2);
  EXPECT_EQ(Form->ContentsView()->GetRatingMode(), 0);
  Form->SetUrlRatingMode(3);
  EXPECT_EQ(Form->TrailView()->GetRatingMode(), 3);
  Form->TrailView()->SetRatingMode(1);
  Form->SetUrlRatingMode(3);
  EXPECT_EQ(Form->TrailView()->GetRatingMode(), 1);
}

// 216 names each bookmark selected and nil once when the selection leaves
// the bookmarks; 225 alike for snippets.
TEST_F(HistoryWindowLive, SelectionsAreAnnouncedOnChangeOnly) {
  THubRecorder bookmarks(a.Hub(), hkBookmarkSelected), snippets(a.Hub(), hkSnippetSelected);
  Show(*Form);
  ASSERT_TRUE(Pump([&] { return Form->ContentsTree()->GetCount() == 4; }));
  const auto* laser = Lists->Bookmarks.FindById(laserId);
  const auto* optics = Lists->Bookmarks.FindById(opticsId);
  const auto* quote = Lists->Snippets.GetItem(0);
  struct Step {
    const char* Node;
    std::vector<intptr_t> Bookmarks, Snippets;  // all announcements so far
  } steps[] = {
      {"Laser patents", {intptr_t(laser)}, {}},
      {"Optics overview", {intptr_t(laser), intptr_t(optics)}, {}},
      {"Spectra table", {intptr_t(laser), intptr_t(optics), 0}, {}},
      {"Quote", {intptr_t(laser), intptr_t(optics), 0}, {intptr_t(quote)}},
      {"Spectra table", {intptr_t(laser), intptr_t(optics), 0}, {intptr_t(quote), 0}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.Node);
    ClickNode(Form->tvBookmarks, NodeWithText(Form->tvBookmarks, step.Node));
    EXPECT_EQ(bookmarks.Data, step.Bookmarks);
    EXPECT_EQ(snippets.Data, step.Snippets);
  }
  // Hiding the window says nothing is selected any more: nothing was.
  Form->hide();
  EXPECT_EQ(bookmarks.Data.size(), 3u);
  EXPECT_EQ(snippets.Data.size(), 2u);
}

// The information area by the class of the item clicked.
TEST_F(HistoryWindowLive, ItemInformationByClass) {
  Show(*Form);
  ASSERT_TRUE(Pump([&] { return Form->ContentsTree()->GetCount() == 4 && Form->HistoryList()->GetCount() == 3; }));
  const auto* laser = Lists->Bookmarks.FindById(laserId);
  const auto* resource = Lists->Resources.GetItem(0);
  const auto* snippet = Lists->Snippets.GetItem(0);
  const std::string bob = a.Api.Users.FullNameOf(b.UserId);
  ASSERT_EQ(bob, "bob");
  auto dated = [&](double time) {
    return QString::fromStdString(FormatLocalDateTime("ddMMMyyyy hh:nn:ss", time) + ", " + bob);
  };
  struct Case {
    const char* Node;
    const char* UrlField;
    std::string Url;
    const char* KeywordsField;
    std::string Keywords;
    const char* DateField;
    double Time;
  } cases[] = {
      {"Laser patents", "URL:", laser->Url, "Keywords:", "[none detected]", "Created:", laser->CreatedTime},
      // The file name users know, not the server's stored one.
      {"Spectra table", "Filename:", "spectra.csv", "Description:", "Spectra table", "Created:", resource->Modified},
      {"Quote", "URL:", snippet->SourceUrl, "Title:", "Quote", "Created:", snippet->Created},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Node);
    const QString dateBefore = Form->lblDate->Caption();
    ClickNode(Form->tvBookmarks, NodeWithText(Form->tvBookmarks, c.Node));
    EXPECT_EQ(Form->lblURLField->text(), c.UrlField);
    EXPECT_EQ(Form->lblURL->Caption().toStdString(), c.Url);
    EXPECT_EQ(Form->lblKeywordsField->text(), c.KeywordsField);
    EXPECT_EQ(Form->lblKeywords->Caption().toStdString(), c.Keywords);
    EXPECT_EQ(Form->lblDateField->text(), c.DateField);
    // Without a time the date keeps what it showed.
    EXPECT_EQ(Form->lblDate->Caption(), c.Time > 0 ? dated(c.Time) : dateBefore);
    EXPECT_FALSE(Form->pnlSiteInfo->isHidden());
  }
  // A navigation entry: its visit and visitor.
  ClickTab(*Form, 1);
  QListView* list = Form->vlbNavHistory;
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
  const TEnumUrl* entry = static_cast<const TEnumUrl*>(Form->HistoryList()->Rows()[0]);
  EXPECT_EQ(Form->lblDateField->text(), "Date:");
  EXPECT_EQ(Form->lblURL->Caption().toStdString(), entry->Url);
  EXPECT_EQ(Form->lblDate->Caption(), dated(entry->Time));
  // The whole window as the user sees it with an entry selected.
  QDir().mkpath(CV_TEST_ARTEFACTS_DIR);
  const QImage shot = Form->grab().toImage();
  shot.save(CV_TEST_ARTEFACTS_DIR "/history-window-nav-history-info.png");
  // The information area has text in it: some dark pixel in the URL's row.
  const QRect url(Form->lblURL->mapTo(Form.get(), QPoint(0, 0)), Form->lblURL->size());
  bool ink = false;
  for (int x = url.left(); x <= url.right() && !ink; ++x)
    for (int y = url.top(); y <= url.bottom() && !ink; ++y) ink = shot.pixelColor(x, y) != shot.pixelColor(url.right(), url.top());
  EXPECT_TRUE(ink);
  // Another tab clears the area.
  ClickTab(*Form, 2);
  EXPECT_EQ(Form->lblURL->Caption(), QString());
  EXPECT_EQ(Form->lblDate->Caption(), QString());
}

// Status panel texts by view, folder and user filter.
TEST_F(HistoryWindowLive, StatusShowsCountsAndTheUserTrail) {
  Show(*Form);
  ASSERT_TRUE(Pump([&] { return Form->HistoryList()->GetCount() == 3 && Form->TrailTree()->GetCount() == 3; }));
  ClickTab(*Form, 1);
  EXPECT_EQ(Form->StatusText(1), "User trail: All (by visit)");
  EXPECT_EQ(Form->StatusText(0), "URLs found: 3");
  ClickTab(*Form, 2);
  EXPECT_EQ(Form->StatusText(1), "User trail: All (by site)");
  // The folder of 127.0.0.1 holds two visits.
  ClickNode(Form->tvNavTrail, NodeWithText(Form->tvNavTrail, "127.0.0.1"));
  EXPECT_EQ(Form->StatusText(0), "URLs: 2");
  struct Case {
    std::vector<std::string> Filter;
    std::string Trail;
  } cases[] = {
      {{std::to_string(a.UserId), std::to_string(b.UserId)}, "User trail: admin, bob (by site)"},
      {{std::to_string(b.UserId)}, "User trail: bob (by site)"},
      {{"999"}, "User trail: ?? (by site)"},
  };
  for (const Case& c : cases) {
    Form->TrailView()->SetUserFilter(c.Filter);
    Form->TrailView()->SetUserFilterOn(true);
    Form->UpdateNavigation();
    EXPECT_EQ(Form->StatusText(1), c.Trail);
  }
  // Tours show no trail.
  ClickTab(*Form, 3);
  EXPECT_EQ(Form->StatusText(1), "");
}

// The arrows walk the current view; with nothing to walk they are greyed.
TEST_F(HistoryWindowLive, ArrowsWalkTheCurrentView) {
  Show(*Form);
  ASSERT_TRUE(Pump([&] { return Form->HistoryList()->GetCount() == 3; }));
  ClickTab(*Form, 1);
  ASSERT_TRUE(Form->btnArrowDn->isEnabled());
  QTest::mouseClick(Form->btnArrowDn, Qt::LeftButton);
  EXPECT_EQ(Form->HistoryList()->SelectedIndex(), 0);
  QTest::mouseClick(Form->btnArrowDn, Qt::LeftButton);
  EXPECT_EQ(Form->HistoryList()->SelectedIndex(), 1);
  QTest::mouseClick(Form->btnArrowUp, Qt::LeftButton);
  EXPECT_EQ(Form->HistoryList()->SelectedIndex(), 0);
  // The browser-tab filter: no visit carries tab 7.
  Form->cboTab->setFocus();
  Form->cboTab->setCurrentIndex(7);
  EXPECT_EQ(Form->HistoryList()->TabFilter(), 7);
  EXPECT_TRUE(Pump([&] { return Form->HistoryList()->GetCount() == 0; }));
  EXPECT_FALSE(Form->btnArrowDn->isEnabled());
  Form->cboTab->setCurrentIndex(0);
  EXPECT_EQ(Form->HistoryList()->TabFilter(), -1);
  EXPECT_TRUE(Pump([&] { return Form->HistoryList()->GetCount() == 3; }));
}

// A folder shows the open image while expanded, in each of the window's trees.
TEST_F(HistoryWindowLive, FoldersShowTheirExpansion) {
  Show(*Form);
  ASSERT_TRUE(Pump([&] { return Form->ContentsTree()->GetCount() == 4 && Form->TrailTree()->GetCount() == 3; }));
  const std::pair<int, QTreeWidget*> trees[] = {{0, Form->tvBookmarks}, {2, Form->tvNavTrail}, {3, Form->tvTours}};
  for (const auto& [tab, tree] : trees) {
    SCOPED_TRACE(tab);
    ClickTab(*Form, tab);
    ASSERT_TRUE(tree->isVisible());
    QTreeWidgetItem* folder = tree->topLevelItem(0);
    ASSERT_NE(folder, nullptr);
    folder->setExpanded(false);
    ClickNode(tree, folder);
    const bool before = folder->isExpanded();
    QTest::keyClick(tree, Qt::Key_Space);
    EXPECT_NE(folder->isExpanded(), before);
    EXPECT_EQ(TItemTree::ImageOf(folder), folder->isExpanded() ? 1 : 0);
    QTest::keyClick(tree, Qt::Key_Space);
    EXPECT_EQ(folder->isExpanded(), before);
    EXPECT_EQ(TItemTree::ImageOf(folder), folder->isExpanded() ? 1 : 0);
  }
}

// The views' hints are the adapters' tips for the row under the mouse.
TEST_F(HistoryWindowLive, ViewHintsAreTheAdaptersTips) {
  Show(*Form);
  ASSERT_TRUE(Pump([&] { return Form->ContentsTree()->GetCount() == 4; }));
  QTreeWidgetItem* node = NodeWithText(Form->tvBookmarks, "Laser patents");
  ASSERT_NE(node, nullptr);
  for (QTreeWidgetItem* p = node->parent(); p; p = p->parent()) p->setExpanded(true);
  const QPoint at = Form->tvBookmarks->visualItemRect(node).center();
  QRect tipRect;
  std::string tip;
  Form->ContentsTree()->GetItemTip(at, tipRect, tip);
  ASSERT_FALSE(tip.empty());
  QRect rect;
  std::string text;
  ASSERT_TRUE(Form->HintAt(Form->tvBookmarks->viewport(), at, rect, text));
  EXPECT_EQ(text, tip);
  EXPECT_EQ(rect, tipRect);
  QHelpEvent event(QEvent::ToolTip, at, Form->tvBookmarks->viewport()->mapToGlobal(at));
  QApplication::sendEvent(Form->tvBookmarks->viewport(), &event);
  EXPECT_EQ(QToolTip::text(), QString::fromStdString(tip).replace("\n\r", "\n"));
  // Below the rows: no tip, no answer.
  EXPECT_FALSE(Form->HintAt(Form->tvBookmarks->viewport(), QPoint(5, Form->tvBookmarks->viewport()->height() - 2),
                            rect, text));
}

// Progress of a long fill shows in the status bar and goes again.
TEST_F(HistoryWindowLive, ProgressShowsWhileAViewFills) {
  bool shownDuringFill = false;
  std::string textDuringFill;
  Form->ContentsTree()->OnProgress = [&, previous = Form->ContentsTree()->OnProgress](
                                         const TProxySender& sender, int32_t stage, const std::string& text, int32_t v) {
    previous(sender, stage, text, v);
    if (stage == kProgressStep) {
      shownDuringFill = shownDuringFill || !Form->pbFolderLoad->isHidden();
      textDuringFill = Form->StatusText(0);
    }
  };
  Show(*Form);
  ASSERT_TRUE(Pump([&] { return Form->ContentsTree()->GetCount() == 4; }));
  EXPECT_TRUE(shownDuringFill);
  EXPECT_FALSE(textDuringFill.empty());
  EXPECT_TRUE(Form->pbFolderLoad->isHidden());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Hub 206 with 0x81 and an item: the Contents by category with that folder
// selected and open; with data 0 only the tab.
TEST_F(HistoryWindowLive, ShowContentsWithAnItem) {
  const int32_t lasers = Lists->Bookmarks.FindById(laserId)->CategoryId;
  Show(*Form);
  ASSERT_TRUE(Pump([&] { return Form->ContentsTree()->GetCount() == 4; }));
  ClickTab(*Form, 0);
  Form->SetHistoryView(vmBySite, 0);
  ASSERT_EQ(Form->ContentsView()->GetViewMode(), vmBySite);
  ClickTab(*Form, 2);
  a.Hub().Fire(hkShowHistory | (0x81 << 8), 0);
  EXPECT_EQ(Form->TabIndex(), 0);
  EXPECT_EQ(Form->ContentsView()->GetViewMode(), vmBySite);
  ASSERT_EQ(Port.Calls, std::vector<std::string>{"toggle"});
  a.Hub().Fire(hkShowHistory | (0x81 << 8), lasers);
  EXPECT_EQ(Form->ContentsView()->GetViewMode(), vmByCategory);
  QTreeWidgetItem* selected = Form->ContentsTree()->Nodes().Selected();
  ASSERT_NE(selected, nullptr);
  const TNodeFolder* folder = TItemTree::RecordOf(selected).Folder();
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(folder->Key, lasers);
  EXPECT_EQ(folder->Name, "Lasers");
  EXPECT_TRUE(selected->isExpanded());
  EXPECT_EQ(Port.Calls.size(), 2u);
}

// What GetConfig stores, SetConfig restores on a fresh window exactly:
// the Contents by visit come back as the list, not the tree.
TEST_F(HistoryWindowLive, ConfigurationRoundTrip) {
  Show(*Form);
  ASSERT_TRUE(Pump([&] { return Form->ContentsTree()->GetCount() == 4 && Form->TrailTree()->GetCount() == 3; }));
  ClickTab(*Form, 0);
  Form->SetHistoryView(vmByVisit, 0);
  ClickTab(*Form, 2);
  Form->TrailView()->SetUserFilter({"2", "5"});
  Form->TrailView()->SetUserFilterOn(true);
  Form->TrailView()->SetSortMode(smName);
  Form->TrailView()->SetFontSize(fsMedium);
  Form->SetStatusAreaVisible(false);
  THistoryConfig saved;
  Form->GetConfig(saved);
  EXPECT_EQ(saved.Marker, 1);
  EXPECT_EQ(saved.TabIndex, 2);
  EXPECT_EQ(saved.Views[0].ViewMode, vmByVisit);
  EXPECT_EQ(saved.Views[1].ViewMode, vmBySite);
  EXPECT_EQ(saved.Views[1].UserFilter, "2\r\n5\r\n");
  EXPECT_EQ(saved.Views[1].SortMode, smName);
  EXPECT_EQ(saved.Views[1].FontSize, fsMedium);
  EXPECT_EQ(saved.BasePanelHidden, 1);
  Form.reset();

  auto fresh = NewWindow();
  Show(*fresh);
  fresh->SetConfig(saved);
  THistoryConfig again;
  fresh->GetConfig(again);
  EXPECT_EQ(again, saved);
  EXPECT_EQ(THistoryForm::KindOf(fresh->ContentsView()), pkBookmarkList);
  EXPECT_NE(fresh->StatusText(1).find(" (by site)"), std::string::npos);
  EXPECT_EQ(fresh->StatusText(1).find("All"), std::string::npos);  // the filter is on
  EXPECT_TRUE(fresh->pnlBase->isHidden());
  ClickTab(*fresh, 0);
  EXPECT_TRUE(fresh->vlbBookmarks->isVisible());
  EXPECT_FALSE(fresh->tvBookmarks->isVisible());
  EXPECT_EQ(fresh->CurrentView(), static_cast<IHistoryProxy*>(fresh->ContentsList()));
}

// A stored configuration is applied only where it is valid, and never puts
// the window off every screen.
TEST_F(HistoryWindowLive, BadConfigurationsApplyOnlyWhatIsValid) {
  Show(*Form);
  THistoryConfig base;
  Form->GetConfig(base);
  const QRect start = Form->geometry();
  struct Case {
    const char* Name;
    std::function<void(THistoryConfig&)> Spoil;
    std::function<void(THistoryForm&)> Check;
  } cases[] = {
      {"not written by the window", [](THistoryConfig& c) { c.Marker = 0; c.TabIndex = 3; },
       [](THistoryForm& f) { EXPECT_EQ(f.TabIndex(), 0); }},
      {"tab 9", [](THistoryConfig& c) { c.TabIndex = 9; }, [](THistoryForm& f) { EXPECT_EQ(f.TabIndex(), 0); }},
      {"tab 4", [](THistoryConfig& c) { c.TabIndex = 4; }, [](THistoryForm& f) { EXPECT_EQ(f.TabIndex(), 0); }},
      {"tab -1", [](THistoryConfig& c) { c.TabIndex = -1; }, [](THistoryForm& f) { EXPECT_EQ(f.TabIndex(), 0); }},
      {"view mode -1", [](THistoryConfig& c) { c.Views[0].ViewMode = -1; c.Views[1].ViewMode = -1; },
       [](THistoryForm& f) {
         EXPECT_EQ(f.ContentsView()->GetViewMode(), vmByCategory);
         EXPECT_EQ(f.TrailView()->GetViewMode(), vmBySite);
       }},
      {"view mode 7", [](THistoryConfig& c) { c.Views[0].ViewMode = 7; },
       [](THistoryForm& f) { EXPECT_EQ(f.ContentsView()->GetViewMode(), vmByCategory); }},
      {"font 7", [](THistoryConfig& c) { c.Views[0].FontSize = 7; c.Views[1].FontSize = 7; c.UrlValue = 7; },
       [](THistoryForm& f) {
         EXPECT_EQ(f.ContentsView()->GetFontSize(), fsSmall);
         EXPECT_EQ(f.TrailView()->GetFontSize(), fsSmall);
         EXPECT_EQ(f.HistoryList()->GetFontSize(), fsSmall);
       }},
      {"sort 0", [](THistoryConfig& c) { c.Views[1].SortMode = 0; },
       [](THistoryForm& f) { EXPECT_EQ(f.TrailView()->GetSortMode(), smDate); }},
      {"garbage filter", [](THistoryConfig& c) { c.Views[1].UserFilter = "x\r\n7\r\n\x01\xff\r\n-3\r\n0\r\n12ab\n08"; },
       [](THistoryForm& f) {
         EXPECT_EQ(f.TrailView()->GetUserFilter(), (std::vector<std::string>{"7", "8"}));
         EXPECT_TRUE(f.TrailView()->GetUserFilterOn());
       }},
      {"filter of nothing but garbage", [](THistoryConfig& c) { c.Views[0].UserFilter = "abc\r\n"; },
       [](THistoryForm& f) { EXPECT_FALSE(f.ContentsView()->GetUserFilterOn()); }},
      {"negative bounds", [](THistoryConfig& c) { c.Bounds = {-5000, -4000, -4600, -3600}; c.Left = -5000; c.Top = -4000; },
       [start](THistoryForm& f) { EXPECT_EQ(f.geometry(), start); }},
      {"bounds inside out", [](THistoryConfig& c) { c.Bounds = {300, 300, 100, 100}; },
       [start](THistoryForm& f) { EXPECT_EQ(f.geometry(), start); }},
      {"bounds far away", [](THistoryConfig& c) { c.Bounds = {90000, 90000, 90400, 90400}; c.Left = 90000; c.Top = 90000; },
       [start](THistoryForm& f) { EXPECT_EQ(f.geometry(), start); }},
      {"bounds half on screen", [](THistoryConfig& c) { c.Bounds = {-100, 10, 300, 410}; c.Left = -100; c.Top = 10; },
       [](THistoryForm& f) { EXPECT_EQ(f.geometry(), QRect(-100, 10, 400, 400)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto form = NewWindow();
    Show(*form);
    form->setGeometry(start);
    THistoryConfig config = base;
    c.Spoil(config);
    form->SetConfig(config);
    c.Check(*form);
    EXPECT_FALSE(form->pnlBase->isHidden());
  }
}

// A configuration arriving on the hub (sub-code 0) applies to a made window;
// one that came before is taken from the client's copy.
TEST_F(HistoryWindowLive, StoredSettingsFromTheHubOrTheClient) {
  THistoryConfig config;
  Form->GetConfig(config);
  config.TabIndex = 1;
  config.Views[0].ViewMode = vmByDate;
  config.BasePanelHidden = 1;
  TUserGUI gui;
  gui.SetHistoryConfig(config);
  a.Hub().Fire(chUserGUI, project, RecordText(gui));
  EXPECT_EQ(Form->TabIndex(), 1);
  EXPECT_EQ(Form->ContentsView()->GetViewMode(), vmByDate);
  EXPECT_TRUE(Form->pnlBase->isHidden());

  a.Api.GUIConfig.SetHistoryConfig(config);
  auto later = NewWindow();
  later->ApplyClientConfig();
  EXPECT_EQ(later->TabIndex(), 1);
  EXPECT_EQ(later->ContentsView()->GetViewMode(), vmByDate);
}

}  // namespace
}  // namespace historywindow
