// The find window's Pathferret page in the assembled main window, logged on
// to its own server: Tools > "Pathferret..." opens it, the crawl runs from
// the page of the current tab over a fixture site served by the HTTP peer on
// 127.0.0.1, its rows arrive in the list, its report is written when it
// ends, and the list's menu, tool tips and drag work on the rows. Keys and
// clicks go to the real widgets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QHelpEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolTip>
#include <QUrl>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "FakeBrowserEngine.h"
#include "LoggedOnWindowTest.h"
#include "ScreenInk.h"
#include "analysis/FFind.h"
#include "analysis/OPathferret.h"
#include "analysis/PathferretDrag.h"
#include "browser/ports/KeywordWindowPort.h"
#include "browser/viewer/FHtmlViewer.h"
#include "core/HookIds.h"
#include "core/ohooks.h"
#include "core/records/EnumBookmarks.h"
#include "platform/Paths.h"
#include "testsupport/LiveClient.h"
#include "testsupport/PythonPeers.h"
#include "ui/forms/GreyedForGood.h"
#include "ui/forms/WindowHelpers.h"
#include "web/tab/OBrowserTab.h"
#include "web/tab/ZTWWebBrowser.h"
#include "web/tab/ZTWWebBrowser.h"

// What the desktop was asked to open.
class TPathferretDesktop : public QObject {
  Q_OBJECT

 public:
  TPathferretDesktop() { QDesktopServices::setUrlHandler("file", this, "Open"); }
  ~TPathferretDesktop() override { QDesktopServices::unsetUrlHandler("file"); }
  QStringList Urls;

 public Q_SLOTS:
  void Open(const QUrl& url) { Urls << url.toString(); }
};

namespace {

const std::string kPathferretSite = std::string(CV_TESTS_SOURCE_DIR) + "/analysis/fixtures/pathferret-site";
constexpr int kPathferretOpenTag = 0;

std::string ReadPathferretFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

class PathferretWindow : public TLoggedOnWindowTest {
 protected:
  PathferretWindow() : TLoggedOnWindowTest("pathferret-window") { Engine = &FakeEngine; }
  void SetUp() override {
    TLoggedOnWindowTest::SetUp();
    LogFile = testsupport::NewTempFolder("pathferret-peer") + "/requests.log";
    ASSERT_TRUE(Peer.Start("http_peer.py", {"--site", QString::fromStdString(kPathferretSite), "--log",
                                            QString::fromStdString(LogFile)}))
        << Peer.Error();
    SetAlertBeep([this] { ++Alerts; });
    std::remove(TGopher::ReportPath().c_str());
  }
  void TearDown() override {
    SetAlertBeep({});
    TLoggedOnWindowTest::TearDown();
  }

  std::string URL(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(Peer.Port()) + path; }
  // The paths the peer was asked for, in order.
  std::vector<std::string> Requested() const {
    std::vector<std::string> paths;
    std::ifstream log(LogFile);
    for (std::string line; std::getline(log, line);)
      paths.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(line)).object()["path"].toString().toStdString());
    return paths;
  }

  // The start page in a new tab: a page of the fake engine at the site's
  // address, holding a keyword and a link to the site's index.
  TBrowserTabSheet* OpenStartPage() {
    TFakeFrame page;
    page.Title = "Start";
    page.Text = "the laser start page <a href=\"index.htm\">in</a>";
    FakeEngine.AddPage(URL("/start.htm"), page);
    TBrowserTabSheet* tab = Window->Viewer()->GoUrl(URL("/start.htm"), kGoNewTab);
    if (!tab || !RunUntil([&] { return !tab->Frames().empty() && !tab->Browser()->Host().Busy(); })) return nullptr;
    return tab;
  }
  // Tools > "Pathferret...": the window on its crawl page.
  TFindWordForm* ChoosePathferret() {
    if (!ChooseFromMenuBar("miTools", "miToolsPathferret")) return nullptr;
    TFindWordForm* form = Window->KeywordWindow().Form();
    if (!form || !RunUntil([&] { return form->isVisible(); })) return nullptr;
    return form;
  }
  // Types the words on the first page and ticks "Multi-Words" on the third.
  void UseWords(TFindWordForm& form, const char* words) {
    QTabBar* pages = form.pageKeywords->tabBar();
    QTest::mouseClick(pages, Qt::LeftButton, {}, pages->tabRect(TFindWordForm::kMultiWordPage).center());
    form.activateWindow();
    QApplication::setActiveWindow(&form);
    QLineEdit* line = form.cbFindText->lineEdit();
    line->setFocus();
    QTest::keyClicks(line, words);
    QTest::mouseClick(pages, Qt::LeftButton, {}, pages->tabRect(TFindWordForm::kPathferretPage).center());
    if (!form.chkMultiWord->isChecked()) QTest::mouseClick(form.chkMultiWord, Qt::LeftButton);
  }
  // Right click on the results list (on the row when one is given).
  QMenu* OpenResultsMenu(TFindWordForm& form, QListWidgetItem* row = nullptr) {
    QWidget* list = form.lbWormLinks->viewport();
    const QPoint at = row ? form.lbWormLinks->visualItemRect(row).center() : list->rect().center();
    if (row) QTest::mouseClick(list, Qt::LeftButton, {}, at);
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, list->mapToGlobal(at));
    QApplication::sendEvent(list, &click);
    QMenu* menu = form.menuWormLinks;
    return RunUntil([&] { return menu->isVisible(); }) ? menu : nullptr;
  }
  void ClickMenuItem(QMenu* menu, QAction* item) {
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
  }
  // The depth and the two flags, chosen in the results menu; the server
  // keeps them and sends the user back.
  void ChooseCrawlSettings(TFindWordForm& form, int depth, bool siteOnly, bool polite) {
    QMenu* menu = OpenResultsMenu(form);
    ASSERT_NE(menu, nullptr);
    ClickMenuItem(menu, form.menuDepth->menuAction());
    ASSERT_TRUE(RunUntil([&] { return form.menuDepth->isVisible(); }));
    ClickMenuItem(form.menuDepth, form.menuDepth->actions().at(depth - 1));
    ASSERT_TRUE(RunUntil([&] { return Window->Client()->User.CrawlDepth == depth; }));
    for (const auto& [item, want, flag] : {std::tuple{form.miSiteOnly, siteOnly, uint16_t(0x2000)},
                                           std::tuple{form.miPolite, polite, uint16_t(0x4000)}}) {
      if (((Window->Client()->User.Flags & flag) != 0) == want) continue;
      menu = OpenResultsMenu(form);
      ASSERT_NE(menu, nullptr);
      ClickMenuItem(menu, item);
      ASSERT_TRUE(RunUntil([&, flag = flag, want = want] { return ((Window->Client()->User.Flags & flag) != 0) == want; }));
    }
  }
  // Starts the crawl and waits for its end, which the counter's hint tells
  // (a short crawl may start and end between two looks at the window).
  bool CrawlToTheEnd(TFindWordForm& form) {
    form.lblPathferretStatus->setToolTip({});
    QTest::mouseClick(form.btnPrevious, Qt::LeftButton);
    return RunUntil([&] {
      return !form.Crawling() && form.lblPathferretStatus->toolTip().startsWith("Pathferret search complete");
    });
  }
  std::vector<std::string> RowTitles(TFindWordForm& form) {
    std::vector<std::string> titles;
    for (int i = 0; i < form.lbWormLinks->count(); ++i) titles.push_back(form.lbWormLinks->item(i)->text().toStdString());
    return titles;
  }
  QListWidgetItem* RowTitled(TFindWordForm& form, const std::string& title) {
    for (int i = 0; i < form.lbWormLinks->count(); ++i)
      if (form.lbWormLinks->item(i)->text().toStdString() == title) return form.lbWormLinks->item(i);
    return nullptr;
  }
  // Logged on, a start page open, the window on its crawl page with the
  // words chosen and the settings stored.
  TFindWordForm* ReadyToCrawl(int depth, bool siteOnly, bool polite) {
    OpenLoggedOnWindow();
    ShowActiveWindow();
    if (HasFatalFailure() || !OpenStartPage()) return nullptr;
    TFindWordForm* form = ChoosePathferret();
    if (!form) return nullptr;
    UseWords(*form, "laser diode");
    ChooseCrawlSettings(*form, depth, siteOnly, polite);
    return form;
  }

  TFakeEngine FakeEngine;  // TearDown frees the window before it
  testsupport::TPythonPeer Peer;
  std::string LogFile;
  int Alerts = 0;
};

}  // namespace

// Depth 2 on the target's server only: the start page's own text, the
// index it links to and the index's pages on 127.0.0.1; the page on
// "localhost" and those below level 2 are never asked for. The end writes
// the report without a word, says so in the counter's hint and alerts.
TEST_F(PathferretWindow, ToolsPathferretCrawlsTheSiteAndWritesTheReportWhenItEnds) {
  TFindWordForm* form = ReadyToCrawl(2, true, false);
  ASSERT_NE(form, nullptr);
  ASSERT_EQ(form->pageKeywords->currentIndex(), TFindWordForm::kPathferretPage);
  EXPECT_EQ(form->btnPrevious->toolTip().toStdString(), "Start Pathferret at link " + URL("/start.htm"));
  EXPECT_FALSE(form->btnNext->isEnabled());

  ASSERT_TRUE(CrawlToTheEnd(*form));

  EXPECT_EQ(RowTitles(*form), (std::vector<std::string>{"<Pathferret: Search target site only, 2 levels>",
                                                        "<Target: " + URL("/start.htm") + ">", "Start",
                                                        "Laser & optics index", "Alpha"}));
  EXPECT_EQ(Requested(), (std::vector<std::string>{"/index.htm", "/a.htm", "/b.htm", "/noext"}));
  EXPECT_EQ(form->lblPathferretStatus->text(), "[4]");
  EXPECT_EQ(form->lblPathferretStatus->toolTip(), "Pathferret search complete - [4] pages scanned");
  EXPECT_GE(Alerts, 1);
  EXPECT_TRUE(form->btnPrevious->isEnabled());
  EXPECT_FALSE(form->btnNext->isEnabled());

  // The report: the crawl's figures and one line per result row.
  const std::string report = ReadPathferretFile(TGopher::ReportPath());
  for (const std::string& line :
       {std::string("Corvallumen Browser Pathferret Report\r\n"),
        "Target Link:\tStart - " + URL("/start.htm") + "\r\n", std::string("Keywords:\tdiode laser\r\n"),
        std::string("Search depth:\t2\r\n"), std::string("Mode:\t\tSearch target Web server only\r\n"),
        std::string("Pages scanned:\t4\r\n"), std::string("Pages matched:\t3 (75%)\r\n"),
        // The typed answer without text is abandoned; the other host and the
        // links that are no pages are left out.
        std::string("Failed links:\t1\r\n"), std::string("Non-HTML links:\t6\r\n"),
        "Start\t" + URL("/start.htm") + "\tlaser(1)\r\n"})
    EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;
  EXPECT_EQ(report.find("Beta"), std::string::npos) << "a page without a keyword";
  // The last row ends the file, without a line break after it.
  EXPECT_TRUE(report.ends_with("\r\nAlpha\t" + URL("/a.htm") + "\tdiode(1), laser(2)")) << report;
}

// The rows' commands: the menu's open modes go to the window as hub event
// 174, Copy Link puts the address on the clipboard, Sort By changes
// nothing; the tool tip describes the row; a drag carries its address.
TEST_F(PathferretWindow, TheResultRowsOpenCopyDescribeAndDragTheirAddress) {
  TFindWordForm* form = ReadyToCrawl(1, true, false);
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(CrawlToTheEnd(*form));
  QListWidgetItem* index = RowTitled(*form, "Laser & optics index");
  ASSERT_NE(index, nullptr) << testing::PrintToString(RowTitles(*form));

  std::vector<std::pair<intptr_t, std::string>> opened;
  Window->Hooks().AddHook(hkOpenURL, MakeHookFn(&opened, &kPathferretOpenTag,
                                                [&](int32_t code, intptr_t data, const std::string& text) {
                                                  if (code == hkOpenURL) opened.emplace_back(data, text);
                                                }));
  QAction* items[3];
  for (int i = 0; i < 3; ++i) items[i] = form->menuWormLinks->actions().at(i);
  for (QAction* item : items) {
    QMenu* menu = OpenResultsMenu(*form, index);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(item->isEnabled());
    ClickMenuItem(menu, item);
    ProcessMessages();
  }
  Window->Hooks().RemoveHook(MakeHookFn(&opened, &kPathferretOpenTag, nullptr));
  const std::string address = URL("/index.htm");
  EXPECT_EQ(opened, (std::vector<std::pair<intptr_t, std::string>>{{0, address}, {1, address}, {2, address}}));

  QApplication::clipboard()->setText("before");
  QMenu* menu = OpenResultsMenu(*form, index);
  ASSERT_NE(menu, nullptr);
  ClickMenuItem(menu, form->miCopyLink);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), address);

  // The results keep the order they were found in: "Sort By" stays greyed
  // and says why.
  menu = OpenResultsMenu(*form, index);
  ASSERT_NE(menu, nullptr);
  EXPECT_FALSE(form->menuSortBy->menuAction()->isEnabled());
  EXPECT_EQ(form->menuSortBy->menuAction()->statusTip().toStdString(),
            FindGreyedForGood("pathferret", "miWormLinksSortBy")->Reason);
  menu->close();

  // The mode row has no address: its commands are greyed.
  menu = OpenResultsMenu(*form, form->lbWormLinks->item(0));
  ASSERT_NE(menu, nullptr);
  EXPECT_FALSE(menu->actions().at(0)->isEnabled());
  EXPECT_FALSE(form->miCopyLink->isEnabled());
  menu->close();

  // The tool tip over a row.
  QWidget* list = form->lbWormLinks->viewport();
  const QPoint at = form->lbWormLinks->visualItemRect(index).center();
  QHelpEvent tip(QEvent::ToolTip, at, list->mapToGlobal(at));
  QApplication::sendEvent(list, &tip);
  ASSERT_TRUE(RunUntil([] { return QToolTip::isVisible(); }));
  const std::string text = QToolTip::text().toStdString();
  EXPECT_NE(text.find("Laser & optics index\nURL: " + address), std::string::npos) << text;
  EXPECT_NE(text.find("Keywords Found: laser(1)"), std::string::npos) << text;
  EXPECT_NE(text.find("Status: Unbookmarked (0 visits)  Rating: 0"), std::string::npos) << text;
  QToolTip::hideText();

  // A drag of the row: its address as plain text, a copy.
  std::string dragged;
  Qt::DropActions allowed;
  form->DragSource->Starter = [&](QMimeData* data, Qt::DropActions actions) {
    dragged = data->text().toStdString();
    allowed = actions;
    EXPECT_EQ(data->formats(), QStringList{"text/plain"});
    return Qt::CopyAction;
  };
  QTest::mousePress(list, Qt::LeftButton, {}, at);
  QMouseEvent move(QEvent::MouseMove, QPointF(at + QPoint(8, 0)), list->mapToGlobal(QPointF(at + QPoint(8, 0))),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(list, &move);
  QTest::mouseRelease(list, Qt::LeftButton, {}, at + QPoint(8, 0));
  EXPECT_EQ(dragged, address);
  EXPECT_EQ(allowed, Qt::CopyAction);

  // The report button with rows writes the report and opens it; where the
  // file cannot be made, error 5086 and nothing opened.
  TPathferretDesktop desktop;
  const std::string path = TGopher::ReportPath();
  std::remove(path.c_str());
  QTest::mouseClick(form->btnPathferretReport, Qt::LeftButton);
  EXPECT_EQ(desktop.Urls, QStringList{QUrl::fromLocalFile(QString::fromStdString(path)).toString()});
  EXPECT_NE(ReadPathferretFile(path).find("Laser & optics index\t" + address), std::string::npos);
  std::remove(path.c_str());
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(path)));
  QTest::mouseClick(form->btnPathferretReport, Qt::LeftButton);
  ASSERT_TRUE(RunUntil([&] { return Window->LastShownBox().Text.find("5086") != std::string::npos; }));
  // A folder in its place: no report file there to open, and none made.
  EXPECT_EQ(Window->LastShownBox().Text,
            "Error 5086: Unable to create file (" + path + ") for Pathferret report (Is a directory)");
  EXPECT_EQ(desktop.Urls.size(), 1);
}

// Start and stop with the questions: no words at all; a stop answered No
// and Yes; closing the window during a crawl answered No; a project change
// stops the crawl. The polite delay keeps the crawl running meanwhile.
TEST_F(PathferretWindow, StoppingAndClosingAskFirstAndAProjectChangeStopsTheCrawl) {
  TFindWordForm* form = ReadyToCrawl(3, false, true);
  ASSERT_NE(form, nullptr);
  std::vector<std::string> asked;

  // Neither box ticked: nothing to look for.
  QTest::mouseClick(form->chkMultiWord, Qt::LeftButton);
  ASSERT_FALSE(form->chkMultiWord->isChecked());
  AnswerWindowBox(asked, QMessageBox::Ok);
  QTest::mouseClick(form->btnPrevious, Qt::LeftButton);
  ASSERT_TRUE(RunUntil([&] { return !asked.empty(); }));
  EXPECT_EQ(asked, std::vector<std::string>{"No keywords selected or available for the search"});
  EXPECT_FALSE(form->Crawling());
  QTest::mouseClick(form->chkMultiWord, Qt::LeftButton);

  auto startCrawl = [&] {
    QTest::mouseClick(form->btnPrevious, Qt::LeftButton);
    return RunUntil([&] { return form->Crawling() && form->lbWormLinks->count() >= 2; });
  };
  ASSERT_TRUE(startCrawl());
  // Start and stop change places.
  EXPECT_TRUE(form->btnNext->isEnabled());
  EXPECT_FALSE(form->btnPrevious->isEnabled());
  EXPECT_EQ(form->btnNext->toolTip().toStdString(), "Stop Pathferret searching " + URL("/start.htm"));

  asked.clear();
  AnswerWindowBox(asked, QMessageBox::No);
  QTest::mouseClick(form->btnNext, Qt::LeftButton);
  EXPECT_EQ(asked, std::vector<std::string>{"Are you sure you want to stop the Pathferret?"});
  EXPECT_TRUE(form->Crawling());
  EXPECT_TRUE(form->Gopher().Running());

  AnswerWindowBox(asked, QMessageBox::No);
  form->activateWindow();
  QApplication::setActiveWindow(form);
  QTest::keyClick(form, Qt::Key_Escape);
  EXPECT_EQ(asked.back(), "Pathferret search in progress\r\n\r\nStop Pathferret search?");
  EXPECT_TRUE(form->isVisible());
  EXPECT_TRUE(form->Crawling());

  AnswerWindowBox(asked, QMessageBox::Yes);
  QTest::mouseClick(form->btnNext, Qt::LeftButton);
  EXPECT_EQ(asked.size(), 3u);
  EXPECT_FALSE(form->Crawling());
  EXPECT_FALSE(form->Gopher().Running());
  EXPECT_TRUE(form->btnPrevious->isEnabled());
  EXPECT_FALSE(form->btnNext->isEnabled());
  // The rows found so far stay.
  EXPECT_GE(form->lbWormLinks->count(), 2);

  // Again, and the project changes under it.
  ASSERT_TRUE(startCrawl());
  ASSERT_TRUE(CloseProject());
  EXPECT_FALSE(form->Crawling());
  EXPECT_FALSE(form->Gopher().Running());
  EXPECT_EQ(form->lbKeywordList->count(), 0);

  // And once more: log-off takes the window and its crawl.
  ASSERT_NE(OpenStartPage(), nullptr);
  ASSERT_TRUE(startCrawl());
  Session().ReleaseSessionWindows();
  EXPECT_EQ(Window->KeywordWindow().Form(), nullptr);
}

// Tools > "Pathferret..." without a browser tab opens one, which holds no
// page yet; the report button's three cases.
TEST_F(PathferretWindow, ABlankTabHasNothingToCrawlAndTheReportButtonAsksOrExplains) {
  ASSERT_NO_FATAL_FAILURE(OpenLoggedOnWindow());
  ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());
  Window->Viewer()->CloseBrowsers();
  ASSERT_EQ(Window->Viewer()->CurrentBrowserTab(), nullptr);
  TFindWordForm* form = ChoosePathferret();
  ASSERT_NE(form, nullptr);
  ASSERT_NE(Window->Viewer()->CurrentBrowserTab(), nullptr);
  EXPECT_EQ(form->pageKeywords->currentIndex(), TFindWordForm::kPathferretPage);

  std::vector<std::string> asked;
  AnswerWindowBox(asked, QMessageBox::Ok);
  QTest::mouseClick(form->btnPrevious, Qt::LeftButton);
  EXPECT_EQ(asked, std::vector<std::string>{"Tab does not contain a valid URL"});

  // No rows and no report: the explanation, nothing opened.
  TPathferretDesktop desktop;
  AnswerWindowBox(asked, QMessageBox::Ok);
  QTest::mouseClick(form->btnPathferretReport, Qt::LeftButton);
  EXPECT_EQ(asked.back(), "No Pathferret results available - click Arrow button to search");
  // An old report: the question; No opens nothing, Yes opens it.
  std::ofstream(TGopher::ReportPath()) << "old report";
  AnswerWindowBox(asked, QMessageBox::No);
  QTest::mouseClick(form->btnPathferretReport, Qt::LeftButton);
  EXPECT_EQ(asked.back(), "A previous Pathferret report file exists - view this report?");
  EXPECT_TRUE(desktop.Urls.isEmpty());
  AnswerWindowBox(asked, QMessageBox::Yes);
  QTest::mouseClick(form->btnPathferretReport, Qt::LeftButton);
  EXPECT_EQ(desktop.Urls, QStringList{QUrl::fromLocalFile(QString::fromStdString(TGopher::ReportPath())).toString()});
  EXPECT_EQ(ReadPathferretFile(TGopher::ReportPath()), "old report");
  EXPECT_EQ(asked.size(), 4u);
}

// A bookmark a second user adds to the open project for a result's address
// reaches the row while the crawler holds it: its tool tip says so.
TEST_F(PathferretWindow, ABookmarkAddedForAResultShowsInItsRow) {
  TFindWordForm* form = ReadyToCrawl(1, true, false);
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(CrawlToTheEnd(*form));
  const std::string address = URL("/index.htm");
  auto rowOf = [&](TWormFindPage& found) {
    for (const TWormFindPage& row : form->ResultRows())
      if (row.URL == address && !row.InfoRow) {
        found = row;
        return true;
      }
    return false;
  };
  TWormFindPage row;
  ASSERT_TRUE(rowOf(row));
  EXPECT_FALSE(row.Bookmark.Bookmarked);

  testsupport::TLiveClient second;
  ASSERT_TRUE(second.ConnectAndLogon(Address(), "admin", "secret"));
  TEnumBookmark bookmark;
  bookmark.Url = address;
  bookmark.Description = "The index";
  bookmark.Status = kBookmarked;
  bookmark.Visits = 4;
  bookmark.Measures = {37, 0, 0, 0, 0};
  ASSERT_TRUE(second.AddBookmarks(Window->CurrentProjectId(), {bookmark}));
  ASSERT_TRUE(RunUntil([&] { return rowOf(row) && row.Bookmark.Bookmarked; }));
  const TEnumBookmarks* held = Window->Client()->Bookmarks.Peek(Window->CurrentProjectId());
  ASSERT_TRUE(held && held->IndexOfURL(address) >= 0);
  const TEnumBookmark& stored = *held->GetItem(held->IndexOfURL(address));
  EXPECT_EQ(row.Bookmark.Visits, stored.Visits);
  EXPECT_EQ(row.Bookmark.Ratings[0], static_cast<uint16_t>(stored.Measures[0]));
  EXPECT_NE(row.Describe().find("Status: Bookmarked ("), std::string::npos) << row.Describe();
}

// A page the window cannot hand over starts the crawl from its address;
// the server does not have it: error 5090 with the status, and a report of
// nothing scanned.
TEST_F(PathferretWindow, AStartPageTheServerDoesNotHaveEndsWithItsErrorAndAnEmptyReport) {
  ASSERT_NO_FATAL_FAILURE(OpenLoggedOnWindow());
  ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());
  TFakeFrame page;
  page.Title = "Gone";
  page.Text = "a laser";
  page.FailsCalls = true;
  FakeEngine.AddPage(URL("/missing.htm"), page);
  TBrowserTabSheet* tab = Window->Viewer()->GoUrl(URL("/missing.htm"), kGoNewTab);
  ASSERT_TRUE(tab && RunUntil([&] { return !tab->Frames().empty() && !tab->Browser()->Host().Busy(); }));
  TFindWordForm* form = ChoosePathferret();
  ASSERT_NE(form, nullptr);
  UseWords(*form, "laser");
  ASSERT_TRUE(CrawlToTheEnd(*form));
  ASSERT_TRUE(RunUntil([&] { return Window->LastShownBox().Text.find("5090") != std::string::npos; }));
  EXPECT_EQ(Window->LastShownBox().Text, "Error 5090: Unable to download source page from server (404)");
  EXPECT_EQ(Requested(), std::vector<std::string>{"/missing.htm"});
  const std::string report = ReadPathferretFile(TGopher::ReportPath());
  EXPECT_NE(report.find("Pages scanned:\t0\r\nPages matched:\t0 (0%)\r\nData scanned:\t0KB\r\nFailed links:\t1\r\n"),
            std::string::npos)
      << report;
  EXPECT_TRUE(report.ends_with("Title\tURL\tKeywords\r\n\r\n")) << report;
}

// A page with no address whose text cannot be read gives the crawl nowhere
// to start: the user is told, and nothing runs.
TEST_F(PathferretWindow, ACrawlWithNowhereToStartSaysSo) {
  ASSERT_NO_FATAL_FAILURE(OpenLoggedOnWindow());
  ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());
  TBrowserTabSheet* tab = OpenStartPage();
  ASSERT_NE(tab, nullptr);
  TFakeFrame page;
  page.Title = "Nowhere";
  page.FailsCalls = true;
  FakeEngine.AddPage(" ", page);
  tab->Browser()->Host().Navigate({" ", {}, {}});
  ASSERT_TRUE(RunUntil([&] { return tab->Title() == "Nowhere" && !tab->Browser()->Host().Busy(); })) << tab->Title();
  TFindWordForm* form = ChoosePathferret();
  ASSERT_NE(form, nullptr);
  UseWords(*form, "laser");
  std::vector<std::string> asked;
  AnswerWindowBox(asked, QMessageBox::Ok);
  QTest::mouseClick(form->btnPrevious, Qt::LeftButton);
  ASSERT_TRUE(RunUntil([&] { return !asked.empty(); })) << "the user is told";
  EXPECT_EQ(asked, std::vector<std::string>{"Tab does not contain a valid URL"});
  EXPECT_FALSE(form->Crawling());
  EXPECT_TRUE(form->btnPrevious->isEnabled());
  EXPECT_TRUE(Requested().empty());
}

// On a real display (xvfb-run, label "xvfb"): the window over the page, on
// its crawl page with the rows of a finished crawl, saved in test-artefacts
// and checked for the rows it must show.
class PathferretOnDisplay : public PathferretWindow {};

TEST_F(PathferretOnDisplay, TheCrawlPageWithItsResultRows) {
  if (!(std::getenv("CV_ON_DISPLAY") && std::getenv("DISPLAY"))) GTEST_SKIP() << "runs under xvfb-run (CTest label xvfb)";
  TFindWordForm* form = ReadyToCrawl(2, true, false);
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(CrawlToTheEnd(*form));
  form->resize(360, 330);
  form->move(Window->geometry().center() - QPoint(180, 165));
  form->raise();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
  form->lbWormLinks->setCurrentRow(3);
  QTest::qWait(500);  // painted
  const QImage picture = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
  ASSERT_TRUE(QDir().mkpath(QString::fromUtf8(CV_TEST_ARTEFACTS_DIR)));
  EXPECT_TRUE(picture.copy(Window->frameGeometry().united(form->frameGeometry()))
                  .save(QString::fromUtf8(CV_TEST_ARTEFACTS_DIR "/find-pathferret.png"), "PNG"));
  QListWidget* list = form->lbWormLinks;
  const QRgb base = list->palette().color(QPalette::Base).rgb();
  auto onScreen = [&](const QRect& rect) { return QRect(list->viewport()->mapToGlobal(rect.topLeft()), rect.size()); };
  for (int i = 0; i < list->count(); ++i)
    EXPECT_GT(InkOnScreenBand(picture, onScreen(list->visualItemRect(list->item(i))), base), 20)
        << list->item(i)->text().toStdString();
  const QRect below(0, list->visualItemRect(list->item(list->count() - 1)).bottom() + 20, list->viewport()->width(), 30);
  EXPECT_EQ(InkOnScreenBand(picture, onScreen(below), base), 0);
}

#include "PathferretWindowTest.moc"
