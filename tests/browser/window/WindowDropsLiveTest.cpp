// Drops onto the assembled main window, logged on to its own server: drags
// delivered to the real widgets (the address box, the tab strip, the
// bookmark and Resources panes, the first page's look-out bar, the status
// bar's clip pad panel) through the window's drop targets, with real files
// in a temporary folder; what a drop adds is read back at the server.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QHeaderView>
#include <QTreeView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <fstream>
#include <sstream>

#include "BookmarkDropFiles.h"
#include "LoggedOnWindowTest.h"
#include "WindowDropSupport.h"
#include "browser/chrome/BrowserStatusPanels.h"
#include "browser/chrome/CWebStatusBar.h"
#include "browser/chrome/CategoryMenu.h"
#include "browser/chrome/FTextPad.h"
#include "browser/services/ResourceServices.h"
#include "browser/viewer/FHtmlViewer.h"
#include "browser/viewer/FirstPage.h"
#include "browser/viewer/HtmlTabStrip.h"
#include "browser/window/WindowChrome.h"
#include "browser/window/WindowServices.h"
#include "core/UrlUtils.h"
#include "rpc/ReplicatedCollection.h"
#include "server/BookmarkStore.h"
#include "server/OBrowserServer.h"
#include "server/ProjectProperties.h"
#include "server/RecordBlobs.h"
#include "testsupport/LiveClient.h"
#include "ui/controls/CBrowserComboBox.h"
#include "ui/controls/CURLRichEdit.h"
#include "web/host/FakeBrowserEngine.h"
#include "web/tab/OBrowserTab.h"
#include "workspace/FBookmarkProps.h"
#include "workspace/FProjectCategories.h"

namespace {

// Only the tab-limit part loads this address, to fill the strip up to nine tabs; that part looks
// at how many tabs there are, not at what they show.
constexpr const char* kDropsStartPage = "http://127.0.0.1:9/start.html";

// Uploads a dropped file's bytes through the window's own client, as the
// resource manager will.
class TLoopbackFileUploads : public IResourceManager {
 public:
  // The window is borrowed, not owned, so it has to be there for as long as uploads are made
  // through it.
  explicit TLoopbackFileUploads(TBrowserForm& window) : fWindow(window) {}
  // Reads the whole file into memory, then sends three messages under one request id: the record,
  // the bytes, and an empty block as the last. True means only that these were handed to the
  // client, so a test must still ask the server whether the resource arrived.
  bool UploadFile(int32_t projectId, const std::string& file, const std::string&, uint32_t flags,
                  const TEnumResource& resource, const std::string& categoryName, const std::string&) override {
    // Binary mode keeps the byte count equal to the file's size on platforms that translate line
    // ends in text mode.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // The caller's record is const, so a copy carries the measured size; for a test file holding
    // "shot" that is 4.
    TEnumResource sent = resource;
    sent.Size = static_cast<int32_t>(bytes.str().size());
    const uint32_t tag = NextRequestId();
    fWindow.Client()->ResourcePut(tag, projectId, RecordText(sent), categoryName, flags);
    fWindow.Client()->AsyncData(tag, bytes.str());
    fWindow.Client()->AsyncData(tag, "");
    ++Started;
    return true;
  }
  // The rest of the interface declines or does nothing, so a drop that took any other way than
  // UploadFile would leave Started unchanged.
  bool GetURLFileType(const std::string&, TUrlFileType&) override { return false; }
  bool UploadURL(int32_t, const std::string&, const std::string&, const TEnumResource&, const std::string&, const std::string&) override {
    return false;
  }
  void ClearExtHandlers() override {}
  void RegisterExtHandler(const TExtHandlerRec&) override {}
  // Counts the calls to UploadFile, not the finished transfers.
  int Started = 0;

 private:
  TBrowserForm& fWindow;
};

// Each test opens the window itself, either bare with OpenLoggedOnWindow or on a project with
// OpenLasers. The answer to a dialog is queued before the drag that raises it, and results are
// then awaited with RunUntil, because they come through the message loop. The server helpers look
// in Project, so they mean something only after OpenLasers has set it.
class WindowDropsLive : public TLoggedOnWindowTest {
 protected:
  WindowDropsLive() : TLoggedOnWindowTest("window-drops") { Engine = &FakeEngine; }
  void SetUp() override {
    TLoggedOnWindowTest::SetUp();
    Folder = testsupport::NewTempFolder("window-drops-files");
  }
  void TearDown() override {
    // A test that stops early can leave a dialog open; it is closed while the window behind it
    // still exists, before the base class tears that down.
    QWidget* popup = QApplication::activeModalWidget();
    if (popup) popup->close();
    TLoggedOnWindowTest::TearDown();
  }

  // The window on a project "Lasers" made by a second client, with two
  // bookmarks in its first category, the window large enough for the panes.
  void OpenLasers() {
    // A fatal assertion only leaves the function it stands in, so this wrapper is what stops
    // OpenLasers when the window fails to open. The tests wrap OpenLasers for the same reason.
    ASSERT_NO_FATAL_FAILURE(OpenLoggedOnWindow());
    ASSERT_TRUE(B.ConnectAndLogon(Address(), "admin", "secret"));
    Project = B.NewProject("Lasers");
    ASSERT_GT(Project, 0);
    std::vector<TEnumBookmark> marks(2);
    for (int i = 0; i < 2; ++i) {
      marks[i].Url = "http://127.0.0.1:9/laser-" + std::to_string(i);
      marks[i].Description = "laser " + std::to_string(i);
      // Both bookmarks go into category 1, which the bookmark pane test later expects as the
      // target of a drop on the first row.
      marks[i].CategoryId = 1;
    }
    ASSERT_TRUE(B.AddBookmarks(Project, marks));
    ASSERT_TRUE(OpenProject(Project));
    Window->resize(1600, 1000);
    Window->show();
    // The project's data arrives through the message loop. Later row counts build on these two
    // rows, so no test may start dropping before they are there.
    ASSERT_TRUE(RunUntil(
        [&] { return Session().Projects()->Panes.Filled() && Rows(TCountedPane::ProjectBookmarks) == 2; }));
  }
  int Rows(TCountedPane pane) { return Session().Projects()->Panes.RowCount(pane); }
  // The pane's view, shown where the window keeps it, and where drags land.
  QAbstractItemView& ShowPane(TCountedPane pane) {
    auto* view = qobject_cast<QAbstractItemView*>(Session().Projects()->Panes.View(pane));
    EXPECT_NE(view, nullptr);
    THtmlViewerFrame& frame = *Window->Viewer();
    // A pane that lives inside the first page is visible only while that page's tab is current; a
    // pane kept elsewhere needs no change of tab.
    if (frame.FirstPage().isAncestorOf(view)) frame.ActivateTab(frame.FirstPageTab());
    windowdrops::BringForward(*view);
    // Lets pending show and layout events run, since the row positions asked for next are taken
    // from the laid-out view.
    ProcessMessages();
    return *view;
  }
  // The point is in viewport coordinates, as visualRect gives them, so a drag to it has to be
  // aimed at the view's viewport and not at the view.
  QPoint FirstRow(QAbstractItemView& view) { return view.visualRect(view.model()->index(0, 0)).center(); }
  QPoint BelowTheRows(QAbstractItemView& view) { return windowdrops::BelowTheRows(view); }

  TBrowserServer& Server() { return *Window->Server(); }
  // The server's category of the project by name: id and bookmark count
  // (id 0 when there is none), and how many categories have that name.
  struct TServerCategory {
    int32_t Id = 0;
    uint32_t Bookmarks = 0, Resources = 0;
    int Named = 0;
  };
  TServerCategory CategoryAtServer(const std::string& name) {
    TServerCategory found;
    // The function writes to a local of this method by reference, so this relies on RunInThread
    // coming back only after the function has run. If the project cannot be held, the result keeps
    // its zeros.
    Server().RunInThread([&] {
      THeldProject held(Server(), Project);
      if (held)
        for (const auto& category : held->Categories.Items())
          if (category->Name == name) {
            // With several categories of one name, the id and the counts are those of the last one
            // while Named adds up: two matches give Named 2 and the second one's id.
            found = {category->Id, category->BookmarkCount, category->ResourceCount, found.Named + 1};
          }
      return 0;
    });
    return found;
  }
  // The server's bookmark of the project with the URL; Id 0 when none.
  TEnumBookmark BookmarkAtServer(const std::string& url) {
    TEnumBookmark bookmark;
    Server().RunInThread([&] { return Server().BookmarkStore().GetBookmarkByUrl(Project, url, bookmark) ? 1 : 0; });
    return bookmark;
  }
  void AnswerCategoryDialog(const std::string& name, int* shown) { windowdrops::AnswerCategoryDialog(name, shown); }
  // Answers the next message box with OK, keeping its text.
  void AnswerBox(std::vector<std::string>& texts) {
    // The vector is captured by reference and filled only when a dialog appears, so it must
    // outlive the wait. Another kind of dialog is recorded as such, which makes the later text
    // comparison fail with a readable value.
    AnswerNextModal([&texts](QDialog& dialog) {
      auto* box = qobject_cast<QMessageBox*>(&dialog);
      texts.push_back(box ? box->text().toStdString() : "(not a box)");
      return int(QMessageBox::Ok);
    });
  }

  TFakeEngine FakeEngine;  // outlives the window
  testsupport::TLiveClient B;
  // Stays 0 until OpenLasers has made the project.
  int32_t Project = 0;
  std::string Folder;
};

}  // namespace

// The steps share one window and build on each other. The organizer holds strip position 0, so
// tabs[0], tabs[1] and tabs[2] sit at positions 1, 2 and 3, which the assertion on IndexOfTab
// confirms before any drag relies on it.
TEST_F(WindowDropsLive, TheAddressBoxAndTheTabStripOpenWhatIsDroppedAndRefuseTheRest) {
  ASSERT_NO_FATAL_FAILURE(OpenLoggedOnWindow());
  THtmlViewerFrame& frame = *Window->Viewer();
  // Clears away browser tabs the window may have opened with, since the positions used below count
  // from the first tab added here.
  frame.CloseBrowsers();
  std::vector<TBrowserTabSheet*> tabs;
  for (int i = 1; i <= 3; ++i) {
    const std::string url = "http://127.0.0.1:9/tab-" + std::to_string(i) + ".html";
    // The page is registered before the tab goes to it, so the fake engine knows the address when
    // it is asked.
    FakeEngine.AddPage(url, TFakeFrame{});
    tabs.push_back(frame.GoUrl(url, kGoNewTab));
    ASSERT_NE(tabs.back(), nullptr);
  }
  // Wide enough for ten browser tabs with free strip beside them, which the last part of the test
  // needs.
  Window->resize(3200, 900);
  Window->show();
  ASSERT_TRUE(frame.ActivateTab(tabs[0]));
  ASSERT_TRUE(RunUntil([&] { return tabs[2]->URL() == "http://127.0.0.1:9/tab-3.html"; }));
  QLineEdit& box = *frame.UrlBox().lineEdit();
  THtmlTabStrip& strip = frame.Strip();
  ASSERT_EQ(frame.IndexOfTab(tabs[2]), 3);

  const std::string dropped = "http://127.0.0.1:9/dropped.html";
  FakeEngine.AddPage(dropped, TFakeFrame{});
  const struct {
    const char* Name;
    std::unique_ptr<QMimeData> Data;
    bool Taken;
  } boxCases[] = {
      {"a text that is no address", windowdrops::TextData("hello"), false},
      {"a source offering HTML first", windowdrops::HtmlFirstData(dropped), false},
      {"an address", windowdrops::TextData(dropped), true},
  };
  // Every case finds a drop target; a refusal shows only in the answer to the move. The HTML-first
  // source carries the same address as the accepted case, so its refusal rests on the formats it
  // offers. The accepted case comes last, so the check on tabs[0] afterwards sees its effect
  // alone.
  for (const auto& c : boxCases) {
    SCOPED_TRACE(c.Name);
    const windowdrops::TDragAnswer answer = windowdrops::Drag(box, box.rect().center(), *c.Data);
    EXPECT_TRUE(answer.Target);
    EXPECT_EQ(answer.Moved, c.Taken);
    EXPECT_EQ(answer.Dropped, c.Taken);
  }
  EXPECT_TRUE(RunUntil([&] { return tabs[0]->URL() == dropped; })) << "opened in the current tab";
  EXPECT_EQ(frame.CurrentTab(), tabs[0]);

  // The strip refuses a text that is no address and the organizer's tab.
  const QPoint onOrganizer = strip.tabRect(0).center();
  // The two refusals differ in cause: here the place would do and the text does not, while in the
  // next line the address would do and the organizer's tab does not.
  EXPECT_FALSE(windowdrops::Drag(strip, strip.tabRect(2).center(), *windowdrops::TextData("hello")).Moved);
  EXPECT_FALSE(windowdrops::Drag(strip, onOrganizer, *windowdrops::TextData(dropped)).Moved);
  // A drag resting over tab 2 makes it current (the pointer stays there).
  QCursor::setPos(strip.mapToGlobal(strip.tabRect(2).center()));
  // The last argument keeps the drag from ending in a drop, so a change of tab can come only from
  // the hovering.
  EXPECT_TRUE(windowdrops::Drag(strip, strip.tabRect(2).center(), *windowdrops::TextData(dropped), false).Moved);
  EXPECT_TRUE(RunUntil([&] { return frame.CurrentTab() == tabs[1]; })) << "the hover timer chose tab 2";

  // Two files on tab 3: it becomes current with the first, the second opens behind.
  const std::string one = dropfiles::Write(Folder, "one.html", "<p>one</p>");
  const std::string two = dropfiles::Write(Folder, "two.html", "<p>two</p>");
  // Taken just before the drop: of the two files one reuses tab 3, so the count may grow by
  // exactly one.
  const int before = frame.BrowserTabCount();
  const windowdrops::TDragAnswer onTab3 =
      windowdrops::Drag(strip, strip.tabRect(3).center(), *windowdrops::FileData({one, two}));
  EXPECT_TRUE(onTab3.Dropped);
  // NormaliseURL turns the file's path into the form in which the tab reports its address.
  EXPECT_TRUE(RunUntil([&] { return tabs[2]->URL() == NormaliseURL(one) && frame.BrowserTabCount() == before + 1; }));
  EXPECT_EQ(frame.CurrentTab(), tabs[2]) << "the second item opened in the background";

  // Beside the tabs with nine browser tabs open: the first of three files
  // takes the tenth tab; Cancel at the limit's question stops the rest.
  while (frame.BrowserTabCount() < 9) ASSERT_NE(frame.GoUrl(kDropsStartPage, kGoBackground), nullptr);
  ASSERT_TRUE(frame.ActivateTab(tabs[0]));
  const QRect last = strip.tabRect(strip.count() - 1);
  // Twenty pixels past the last tab, at its height; tabAt answering -1 confirms that no tab lies
  // under the point.
  const QPoint beside(last.right() + 20, last.center().y());
  ASSERT_LT(beside.x(), strip.width()) << "room beside the last tab";
  ASSERT_EQ(strip.tabAt(beside), -1);
  const std::string three = dropfiles::Write(Folder, "three.html", "<p>three</p>");
  std::vector<std::string> boxes;
  // Two answers are queued although one question is expected. Were the third file tried as well,
  // its question would be answered and counted instead of blocking the test, and the size check
  // below would fail.
  for (int i = 0; i < 2; ++i)
    AnswerNextModal([&boxes](QDialog& dialog) {
      auto* message = qobject_cast<QMessageBox*>(&dialog);
      boxes.push_back(message ? message->text().toStdString() : "(not a box)");
      return int(QMessageBox::Cancel);
    });
  EXPECT_TRUE(windowdrops::Drag(strip, beside, *windowdrops::FileData({one, two, three})).Dropped);
  EXPECT_TRUE(RunUntil([&] { return !boxes.empty(); }));
  // Runs what is still queued, so that a second question would have appeared before the boxes are
  // counted.
  ProcessMessages();
  // Nine tabs plus the first file make ten; the second file meets the limit and raises the
  // question.
  EXPECT_EQ(frame.BrowserTabCount(), 10);
  ASSERT_EQ(boxes.size(), 1u) << "the third file is not tried";
  EXPECT_NE(boxes[0].find("Maximum of 10 browser tabs"), std::string::npos) << boxes[0];
  // One of the two queued answers must be left over, the other half of the proof that a single
  // question was asked.
  EXPECT_EQ(ClearModalAnswers(), 1u);
}

// The drops follow each other on one project, so the order matters: the row count goes from the
// two bookmarks of OpenLasers to five, and a later step checks that the cancelled dialog left
// nothing behind.
TEST_F(WindowDropsLive, TheBookmarkPaneTakesShortcutsAndBookmarkFilesIntoTheProjectAtTheServer) {
  ASSERT_NO_FATAL_FAILURE(OpenLasers());
  QAbstractItemView& pane = ShowPane(TCountedPane::ProjectBookmarks);
  QWidget& rows = *pane.viewport();
  const std::string notes = dropfiles::Write(Folder, "notes.txt", "http://127.0.0.1:9/notes\n");
  // Written by the same helper and with as many entries as bookmark-three.htm, which is accepted
  // further down; the two differ in their extension.
  const std::string html = dropfiles::WriteBookmarkFile(Folder, "bookmarks.html", 3);
  const std::string shortcut = dropfiles::WriteShortcut(Folder, "Laser Safety.url", "http://127.0.0.1:9/safety");
  const std::string three = dropfiles::WriteBookmarkFile(Folder, "bookmark-three.htm", 3);
  // Has an accepted extension but no entries, so the drop itself succeeds and the complaint comes
  // afterwards in a message box.
  const std::string none = dropfiles::WriteBookmarkFile(Folder, "bookmarks-none.htm", 0);

  // What the pane refuses: no shortcut or bookmark file, or over the header.
  QHeaderView* header = qobject_cast<QTreeView*>(&pane) ? static_cast<QTreeView&>(pane).header() : nullptr;
  ASSERT_NE(header, nullptr);
  // The header lies outside the viewport, so its centre is converted by way of global coordinates
  // into the pane's own, and the drag is aimed at the pane itself.
  const QPoint overHeader = pane.mapFromGlobal(header->mapToGlobal(header->rect().center()));
  const struct {
    const char* Name;
    QWidget* Over;
    QPoint At;
    std::vector<std::string> Files;
  } refused[] = {
      {"a text file", &rows, FirstRow(pane), {notes}},
      {"a .html bookmark file", &rows, FirstRow(pane), {html}},
      {"a shortcut over the header", &pane, overHeader, {shortcut}},
  };
  // The shortcut in the last case is one the rows accept below, so its refusal comes from the
  // place and not from the file.
  for (const auto& c : refused) {
    SCOPED_TRACE(c.Name);
    const windowdrops::TDragAnswer answer = windowdrops::Drag(*c.Over, c.At, *windowdrops::FileData(c.Files));
    EXPECT_FALSE(answer.Moved);
    EXPECT_FALSE(answer.Dropped);
  }

  // One shortcut among other files: the bookmark dialog, and nothing sent.
  std::string dialogTitle, dialogUrl;
  // The title doubles as the signal that the dialog was seen: it stays empty for any other dialog,
  // and the wait after the drop then fails. Rejecting the dialog is what makes the later check for
  // an unsent bookmark possible.
  AnswerNextModal([&](QDialog& dialog) {
    if (auto* form = qobject_cast<TBookmarkPropertiesForm*>(&dialog)) {
      dialogTitle = form->windowTitle().toStdString();
      dialogUrl = form->txtURL->text().toStdString();
    }
    return int(QDialog::Rejected);
  });
  // The text file and the .html file were refused on their own, but beside a shortcut they do not
  // spoil the drop; only the shortcut's address reaches the dialog.
  EXPECT_TRUE(windowdrops::Drag(rows, FirstRow(pane), *windowdrops::FileData({notes, shortcut, html})).Dropped);
  ASSERT_TRUE(RunUntil([&] { return !dialogTitle.empty(); }));
  EXPECT_EQ(dialogTitle, "Add bookmark to Scrapbook/Other Project");
  EXPECT_EQ(dialogUrl, "http://127.0.0.1:9/safety");

  // Three entries on a category row go into that category.
  EXPECT_TRUE(windowdrops::Drag(rows, FirstRow(pane), *windowdrops::FileData({three})).Dropped);
  // The two bookmarks from OpenLasers plus the three dropped entries.
  ASSERT_TRUE(RunUntil([&] { return Rows(TCountedPane::ProjectBookmarks) == 5; }));
  for (int i = 0; i < 3; ++i) {
    const TEnumBookmark stored = BookmarkAtServer(dropfiles::EntryUrl(i));
    EXPECT_NE(stored.Id, 0) << i;
    EXPECT_EQ(stored.CategoryId, 1) << i;
    EXPECT_EQ(stored.Description, "Entry " + std::to_string(i));
  }
  // Looked up only after the three later entries have arrived, which gives a wrongly sent bookmark
  // time to show.
  EXPECT_EQ(BookmarkAtServer("http://127.0.0.1:9/safety").Id, 0) << "the cancelled dialog sent nothing";

  // Below the last row: the category dialog first, then a new category.
  const std::string again = dropfiles::WriteBookmarkFile(Folder, "bookmarks-below.htm", 3, 100);
  int asked = 0;
  AnswerCategoryDialog("Imported", &asked);
  // Adds a fourth entry by hand to the three already written, hence the 4 awaited below; its own
  // address lets the test look it up. The temporary stream closes at the end of the statement, so
  // the file is complete before it is dragged.
  std::ofstream(again, std::ios::app) << "<DT><A HREF=\"http://127.0.0.1:9/below\">below</A>\n";
  EXPECT_TRUE(windowdrops::Drag(rows, BelowTheRows(pane), *windowdrops::FileData({again})).Dropped);
  ASSERT_TRUE(RunUntil([&] { return CategoryAtServer("Imported").Bookmarks == 4; }));
  EXPECT_EQ(asked, 1);
  // Ties the bookmark to the new category by id, so the entry is known to be in it and not merely
  // counted.
  EXPECT_EQ(BookmarkAtServer("http://127.0.0.1:9/below").CategoryId, CategoryAtServer("Imported").Id);

  // A bookmark file without entries says so.
  std::vector<std::string> texts;
  AnswerBox(texts);
  EXPECT_TRUE(windowdrops::Drag(rows, FirstRow(pane), *windowdrops::FileData({none})).Dropped);
  ASSERT_TRUE(RunUntil([&] { return !texts.empty(); }));
  // The message names the file by the full path that was dropped.
  EXPECT_EQ(texts[0], "File \"" + none + "\" contains no bookmarks to add");
}

// The size is the point here: the entries may travel in several requests, and all of them must end
// in one category that did not exist when the drop began.
TEST_F(WindowDropsLive, TwentyThousandEntriesBelowTheRowsArriveInOneNewCategory) {
  ASSERT_NO_FATAL_FAILURE(OpenLasers());
  QAbstractItemView& pane = ShowPane(TCountedPane::ProjectBookmarks);
  const std::string big = dropfiles::WriteBookmarkFile(Folder, "bookmarks-20k.htm", 20000);
  int asked = 0;
  AnswerCategoryDialog("Imported 20k", &asked);
  EXPECT_TRUE(windowdrops::Drag(*pane.viewport(), BelowTheRows(pane), *windowdrops::FileData({big})).Dropped);
  // Each poll reads the count in the server's thread, so it measures what has been stored and not
  // what the window has sent. On a timeout the count reached is printed.
  ASSERT_TRUE(RunUntil([&] { return CategoryAtServer("Imported 20k").Bookmarks == 20000; }))
      << CategoryAtServer("Imported 20k").Bookmarks;
  EXPECT_EQ(asked, 1);
  // Named counts categories with this name, so a second one made by a later request would show as
  // 2 even if the entries added up.
  EXPECT_EQ(CategoryAtServer("Imported 20k").Named, 1) << "every request named the same new category";
  // The first, a middle and the last entry stand for the whole file.
  for (int i : {0, 9999, 19999}) EXPECT_NE(BookmarkAtServer(dropfiles::EntryUrl(i)).Id, 0) << i;
}

TEST_F(WindowDropsLive, AHundredAndFiftyFilesOnTheResourcesPaneUploadAHundred) {
  ASSERT_NO_FATAL_FAILURE(OpenLasers());
  TLoopbackFileUploads uploads(*Window);
  // Installed before the drop so that the pane's uploads run through the loopback; the other port
  // is left null.
  Window->Services().SetResourcePorts(nullptr, &uploads);
  QAbstractItemView& pane = ShowPane(TCountedPane::Resources);
  std::vector<std::string> files;
  // Distinct names, and fifty files more than the hundred the drop will take.
  for (int i = 0; i < 150; ++i) files.push_back(dropfiles::Write(Folder, "shot-" + std::to_string(i) + ".txt", "shot"));
  // A shortcut is no upload's business: a text is refused.
  const auto address = windowdrops::TextData("http://127.0.0.1:9/x");
  EXPECT_FALSE(windowdrops::Drag(*pane.viewport(), BelowTheRows(pane), *address).Moved);

  int asked = 0;
  AnswerCategoryDialog("Dropped", &asked);
  std::vector<std::string> texts;
  AnswerBox(texts);
  EXPECT_TRUE(windowdrops::Drag(*pane.viewport(), BelowTheRows(pane), *windowdrops::FileData(files)).Dropped);
  ASSERT_TRUE(RunUntil([&] { return !texts.empty(); }));
  EXPECT_EQ(asked, 1);
  // Says that a hundred uploads were begun by the time the message box was answered. Their arrival
  // is awaited separately below, first at the server and then in the pane.
  EXPECT_EQ(uploads.Started, 100);
  EXPECT_EQ(texts[0], "Only a maximum of 100 files can dropped at a time");
  ASSERT_TRUE(RunUntil([&] { return CategoryAtServer("Dropped").Resources == 100; }))
      << CategoryAtServer("Dropped").Resources;
  EXPECT_TRUE(RunUntil([&] { return Rows(TCountedPane::Resources) == 100; }));
}

// The cases run in order on one page and each starts from the section the previous one left. The
// page begins on Bookmarks, row 5 switches to the Scrapbook, row 2 leaves that as it is, and row 3
// switches to Resources although its drop is refused.
TEST_F(WindowDropsLive, TheLookOutBarShowsThePaneADragRestsOverAndTakesNothing) {
  ASSERT_NO_FATAL_FAILURE(OpenLoggedOnWindow());
  THtmlViewerFrame& frame = *Window->Viewer();
  Window->resize(1400, 900);
  Window->show();
  ASSERT_TRUE(frame.ActivateTab(frame.FirstPageTab()));
  TFirstPage& page = frame.FirstPage();
  page.SelectSection(kSectionBookmarks);
  // The bar is reached by its object name, so renaming the widget breaks this test.
  auto* bar = page.findChild<QAbstractItemView*>(QStringLiteral("obExtras"));
  ASSERT_NE(bar, nullptr);
  ProcessMessages();
  auto item = [bar](int row) { return bar->visualRect(bar->model()->index(row, 0)).center(); };
  const auto url = windowdrops::TextData("http://127.0.0.1:9/x");
  const struct {
    const char* Name;
    int Item;
    bool Drop;
    int Section;  // shown after
  } cases[] = {
      {"over the Scrapbook's item while Bookmarks shows", 5, false, kSectionScrapbook},
      {"over Navigation History's item", 2, false, kSectionScrapbook},
      {"a drop on the Resources' item", 3, true, kSectionResources},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const windowdrops::TDragAnswer answer = windowdrops::Drag(*bar->viewport(), item(c.Item), *url, c.Drop);
    // The bar has to be a drop target to notice the drag at all, yet it declines the move; showing
    // a section and taking the data are separate answers.
    EXPECT_TRUE(answer.Target);
    EXPECT_FALSE(answer.Moved);
    EXPECT_FALSE(answer.Dropped);
    EXPECT_EQ(page.Section(), c.Section);
  }
}

TEST_F(WindowDropsLive, TheStatusBarTakesTextOnlyOnTheClipPadPanel) {
  ASSERT_NO_FATAL_FAILURE(OpenLoggedOnWindow());
  Window->resize(1400, 900);
  Window->show();
  TWindowChrome& chrome = *Window->Chrome();
  TWebStatusBar& bar = chrome.StatusBar();
  // The panel's rectangle is empty until the bar has painted it, so each round of the wait forces
  // a repaint before looking.
  ASSERT_TRUE(RunUntil([&] {
    bar.repaint();
    return !chrome.Panels().ClipPadPanelRect().isEmpty();
  })) << "the clip pad panel is drawn";
  ASSERT_NE(chrome.ClipPad(), nullptr);
  const QRect panel = chrome.Panels().ClipPadPanelRect();
  // Picks a point at the panel's height but beside it: x is 10 when the panel starts beyond 40,
  // otherwise 10 short of the bar's right end. Only the horizontal position then tells the two
  // text cases apart.
  const QPoint outside(panel.left() > 40 ? 10 : bar.width() - 10, panel.center().y());
  ASSERT_FALSE(panel.contains(outside));
  const std::string file = dropfiles::Write(Folder, "clip.txt", "clip");
  const struct {
    const char* Name;
    QPoint At;
    std::unique_ptr<QMimeData> Data;
    bool Taken;
  } cases[] = {
      {"text outside the panel", outside, windowdrops::TextData("outside note"), false},
      {"a file on the panel", panel.center(), windowdrops::FileData({file}), false},
      {"text on the panel", panel.center(), windowdrops::TextData("dropped note"), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const windowdrops::TDragAnswer answer = windowdrops::Drag(bar, c.At, *c.Data);
    EXPECT_EQ(answer.Moved, c.Taken);
    EXPECT_EQ(answer.Dropped, c.Taken);
  }
  EXPECT_TRUE(RunUntil([&] { return chrome.ClipPad()->Editor()->toPlainText().contains("dropped note"); }));
  // The outside text was dragged before the accepted one, so once the accepted note is in the
  // editor a wrongly taken one would be there too.
  EXPECT_FALSE(chrome.ClipPad()->Editor()->toPlainText().contains("outside note"));
}

TEST_F(WindowDropsLive, OnTheScrapbookPaneAShortcutAndAnAddressGoToTheScrapbooksBookmarkDialog) {
  ASSERT_NO_FATAL_FAILURE(OpenLasers());
  // Without this pane there is nothing to drop on, so the test is skipped instead of failed.
  if (!Session().Projects()->Panes.View(TCountedPane::Scrapbook))
    GTEST_SKIP() << "the Scrapbook pane comes with the first page's panes";
  const int32_t scrapbook = Window->Client()->User.ScrapbookFolderId;
  ASSERT_GT(scrapbook, 0);
  QAbstractItemView& pane = ShowPane(TCountedPane::Scrapbook);
  const std::string shortcut = dropfiles::WriteShortcut(Folder, "Optics.url", "http://127.0.0.1:9/optics");
  const struct {
    const char* Name;
    std::unique_ptr<QMimeData> Data;
    const char* Url;
  } cases[] = {
      {"one shortcut", windowdrops::FileData({shortcut}), "http://127.0.0.1:9/optics"},
      {"an address", windowdrops::TextData("http://127.0.0.1:9/lens"), "http://127.0.0.1:9/lens"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string title, url;
    int32_t project = 0;
    AnswerNextModal([&](QDialog& dialog) {
      if (auto* form = qobject_cast<TBookmarkPropertiesForm*>(&dialog)) {
        title = form->windowTitle().toStdString();
        url = form->txtURL->text().toStdString();
        // The title is the same one the project's bookmark pane produces, so the destination
        // project is what shows that the dialog is aimed at the Scrapbook and not at "Lasers".
        project = form->DestProject();
      }
      return int(QDialog::Rejected);
    });
    EXPECT_TRUE(windowdrops::Drag(*pane.viewport(), BelowTheRows(pane), *c.Data).Dropped);
    // An empty title means that no bookmark dialog has been answered yet; the variables are new in
    // each round, so one case cannot pass on the other's result.
    ASSERT_TRUE(RunUntil([&] { return !title.empty(); }));
    EXPECT_EQ(title, "Add bookmark to Scrapbook/Other Project");
    EXPECT_EQ(url, c.Url);
    EXPECT_EQ(project, scrapbook);
  }
}
