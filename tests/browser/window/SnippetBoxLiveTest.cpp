// The snippet box on the assembled main window's toolbar, logged on to the
// project server in this process: clicked, its popup menu, the snippet
// options from the Tools menu, and the project events it follows.
#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cstdio>

#include <QDialog>
#include <QDropEvent>
#include <QMessageBox>
#include <QMimeData>
#include <fstream>
#include <sstream>

#include "FakeBrowserEngine.h"
#include "LoggedOnWindowTest.h"
#include "ServedPages.h"
#include "SnippetCaptureInput.h"
#include "browser/services/WindowSeams.h"
#include "browser/viewer/FHtmlViewer.h"
#include "browser/viewer/ViewerToolbar.h"
#include "browser/window/FBrowser.h"
#include "browser/window/WindowProjects.h"
#include "core/HookIds.h"
#include "core/ohooks.h"
#include "browser/services/BookmarkServices.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumSnippets.h"
#include "core/records/ProjectCategories.h"
#include "server/RecordBlobs.h"
#include "platform/Paths.h"
#include "rpc/ReplicasCached.h"
#include "snippets/FSnippetNote.h"
#include "snippets/SnippetBox.h"
#include "snippets/SnippetFields.h"
#include "snippets/SnippetManager.h"
#include "snippets/SnippetOptionsForm.h"
#include "testsupport/LiveClient.h"
#include "testsupport/PythonPeers.h"
#include "ui/controls/CURLRichEdit.h"
#include "web/tab/OBrowserTab.h"
#include "web/tab/ZTWWebBrowser.h"

namespace {

class SnippetBoxLive : public TLoggedOnWindowTest, protected TSnippetCaptureInput {
 protected:
  SnippetBoxLive() : TLoggedOnWindowTest("snippet-box") { Engine = &FakeEngine; }
  void SetUp() override {
    TLoggedOnWindowTest::SetUp();
    TFakeFrame page;
    page.Title = "Optics";
    page.Text = "Lasers focus light.";
    FakeEngine.AddPage(kPage, page);
    seam::SetSeamRecorder([this](const std::string& name) { Seams.push_back(name); });
  }
  void TearDown() override {
    seam::SetSeamRecorder({});
    if (Window) Window->hide();
    TLoggedOnWindowTest::TearDown();
  }
  TZTWSnippetBox& Box() { return *Window->SnippetBox(); }
  // The box's toolbar shows with a browser tab.
  void ShowPage() {
    Window->Viewer()->GoUrl(kPage, kGoCurrent);
    ASSERT_TRUE(RunUntil([&] { return Box().isVisible(); }));
  }

  // Shows `url` in the current tab; its scripted host once `ready` holds.
  TFakeHost* OpenFakePage(const std::string& url, const std::function<bool(TFakeHost&)>& ready) {
    THtmlViewerFrame& frame = *Window->Viewer();
    frame.GoUrl(url, kGoCurrent);
    if (!RunUntil([&] { return frame.CurrentBrowserTab() && frame.CurrentBrowserTab()->URL() == url; })) return nullptr;
    auto* host = dynamic_cast<TFakeHost*>(&frame.CurrentBrowserTab()->Browser()->Host());
    return host && RunUntil([&] { return host->Frames().size() == 1 && ready(*host); }) ? host : nullptr;
  }
  // A right click on the page; "Save Snippets" > `entry` when offered.
  bool SaveSnippetsFromPageMenu(TFakeHost& host, const QString& entry) {
    THtmlViewerFrame& frame = *Window->Viewer();
    bool offered = false;
    frame.PopupMenu = [&](QMenu& menu, const QPoint& at) -> QAction* {
      offered = SaveSnippetsFromMenu(menu, at, entry);
      return nullptr;
    };
    host.SimulateRightClick(host.Frames()[0].Id);
    frame.PopupMenu = nullptr;
    return offered;
  }
  // The second client's copy of the open project's snippets, complete.
  void ReadAsOther(TEnumSnippets2& theirs) {
    ASSERT_TRUE(Other.ConnectAndLogon(Address(), "admin", "secret"));
    theirs.SetProject(Window->CurrentProjectId(), {});
    ASSERT_TRUE(testsupport::Pump([&] { return theirs.IsComplete(); }));
  }
  const TEnumSnippet* Holding(const TEnumSnippets2& snippets, const std::string& text) {
    for (const auto& snippet : snippets.Items())
      if (snippet->Content.find(text) != std::string::npos) return snippet.get();
    return nullptr;
  }
  static std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // The second client files a snippet under "Clips" in the project; the
  // category's id once the window's box knows it (0 when it never does).
  int32_t ClipsOfASecondClient(int32_t project) {
    TEnumSnippet snippet;
    snippet.Caption = "Lasers";
    snippet.Content = "Lasers focus light.";
    Other.Api.OpenProject(project, 0x02);
    Other.Api.SnippetUpdate(project, RecordText(snippet), "Clips");
    if (!Other.Sync()) return 0;
    TSnippetManager& manager = *Box().SnippetManager();
    int32_t clips = 0;
    RunUntil([&] {
      const TProjectCategoryRec* found = manager.Categories() ? manager.Categories()->FindByName("Clips") : nullptr;
      clips = found ? found->Id : 0;
      return clips > 1;
    });
    return clips;
  }
  // The second client deletes the category as the categories dialog does:
  // its id with an empty name.
  void DeleteCategoryAsOther(int32_t project, int32_t category) {
    TProjectCategoryRec gone;
    gone.Id = static_cast<uint16_t>(category);
    Other.Api.CategoryUpdate(project, CategoryToStr(gone));
  }

  static constexpr const char* kPage = "http://fake.test/optics";
  TFakeEngine FakeEngine;  // TearDown frees the window before it
  std::vector<std::string> Seams;
  testsupport::TLiveClient Other;
};

TEST_F(SnippetBoxLive, AClickOnTheToolbarBoxShowsTheSnippetTab) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());
  ASSERT_NO_FATAL_FAILURE(ShowPage());
  EXPECT_EQ(Box().parentWidget(), &Window->Viewer()->Toolbar());
  EXPECT_EQ(Box().size(), QSize(20, 20));
  const QPoint centre(10, 10);
  QTest::mouseMove(&Box(), centre);
  ASSERT_TRUE(RunUntil([&] { return Box().Hot(); }));
  THtmlViewerFrame& frame = *Window->Viewer();
  TBrowserTabSheet* page = frame.CurrentBrowserTab();
  QTest::mouseClick(&Box(), Qt::LeftButton, {}, centre);
  ASSERT_TRUE(RunUntil([&] { return frame.SnippetTab && frame.CurrentBrowserTab() == frame.SnippetTab; }));
  TBrowserTabSheet* snippets = frame.SnippetTab;
  EXPECT_NE(snippets, page);
  ASSERT_TRUE(frame.ActivateTab(page));

  // The right button opens the box's own menu.
  QContextMenuEvent menuKey(QContextMenuEvent::Mouse, centre, Box().mapToGlobal(centre));
  QCoreApplication::sendEvent(&Box(), &menuKey);
  QMenu* menu = Box().Menu();
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(RunUntil([&] { return menu->isVisible(); }));
  std::vector<std::string> captions;
  for (QAction* item : menu->actions()) captions.push_back(item->text().toStdString());
  EXPECT_EQ(captions, (std::vector<std::string>{"&View Snippets", "&Add Note...", "&Snippets Options..."}));
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions()[0]).center());
  ASSERT_TRUE(RunUntil([&] { return frame.CurrentBrowserTab() == snippets; }));
  EXPECT_EQ(frame.SnippetTab, snippets);
}

TEST_F(SnippetBoxLive, TheOptionsFromTheToolsMenuReachTheServerAndTheBox) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());
  EXPECT_EQ(Box().WarningThreshold, Window->Client()->User.SnippetConfig.WarningSize);
  std::string caption;
  AnswerNextModal([&](QDialog& form) {
    caption = form.windowTitle().toStdString();
    auto* edit = form.findChild<QLineEdit*>("editWarningSize");
    if (!edit) return int(QDialog::Rejected);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, "40");
    QTest::mouseClick(form.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    return form.result();
  });
  ASSERT_TRUE(Window->MainMenu().Item("miViewSnippetOptions")->isEnabled());
  ASSERT_TRUE(ChooseFromMenuBar("miTools", "miViewSnippetOptions"));
  ASSERT_TRUE(RunUntil([&] { return ClearModalAnswers() == 0 && Box().WarningThreshold == 40; }));
  EXPECT_EQ(caption, "Snippet Options");
  // The server keeps the user's new setting: it comes back with the next logon's user record.
  ASSERT_TRUE(RunUntil([&] { return Window->Client()->User.SnippetConfig.WarningSize == 40; }));
}

TEST_F(SnippetBoxLive, AProjectChangeWritesTheViewFolderAnew) {
  OpenLoggedOnWindow();
  TSnippetManager* manager = Box().SnippetManager();
  ASSERT_NE(manager, nullptr);
  const std::string frameset = manager->FramesetFileName();
  ASSERT_TRUE(FileExists(frameset));
  ASSERT_TRUE(std::remove(frameset.c_str()) == 0);
  Window->Hooks().Fire(hkProjectChanged, 0, {});
  // In a turn after the event's, once for a close and an open.
  EXPECT_TRUE(RunUntil([&] { return FileExists(frameset); })) << "hub 133 rebuilt the pages";
}

// Page text dragged onto the toolbar's box opens the category menu; "New
// Category..." and then a category of the menu store snippets on the server,
// which another client reads, and the box writes the category's page.
TEST_F(SnippetBoxLive, TextDroppedOnTheBoxIsStoredInTheCategoryChosenFromTheMenu) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());
  ASSERT_NO_FATAL_FAILURE(ShowPage());
  TEnumSnippets2 theirs(Other.Api.ReplicaContext());
  ASSERT_NO_FATAL_FAILURE(ReadAsOther(theirs));
  // A sent drag event has no source: the drag is said to come from the page.
  Box().DragFromProgram = [] { return true; };
  const int annotate = Window->Client()->User.SnippetConfig.AnnotatePrompt;

  QMimeData mime;
  mime.setHtml("<p>Lasers focus light.<script>steal()</script></p>");
  mime.setText("Lasers focus light.");
  AnswerCapture("Claims", 3);
  ASSERT_NO_FATAL_FAILURE(DropOnBox(Box(), mime));
  QMenu& menu = *Box().CategoryMenu();
  ASSERT_NO_FATAL_FAILURE(ClickEntry(menu, "New Category..."));
  ASSERT_TRUE(RunUntil([&] { return Holding(theirs, "Lasers focus light.") != nullptr; }))
      << testing::PrintToString(Asked) << " " << Window->LastShownBox().Text;
  ClearModalAnswers();
  const TEnumSnippet first = *Holding(theirs, "Lasers focus light.");
  std::vector<std::string> expected = {"Select Snippet Category",
                                       "Snippet exceeds your copyright warning level (10% of original page) - continue?"};
  if (annotate) expected.push_back("Snippet Description");
  EXPECT_EQ(Asked, expected);
  EXPECT_EQ(first.SourceUrl, kPage);
  EXPECT_EQ(first.Caption, kPage);  // the dragged HTML has no title of its own
  EXPECT_EQ(SnippetShare(first), 100);
  EXPECT_EQ(first.Content.find("script"), std::string::npos) << first.Content;
  TSnippetManager& manager = *Box().SnippetManager();
  ASSERT_TRUE(RunUntil([&] { return manager.CategoryName(first.CategoryId) == "Claims"; }));
  // The box follows the project's snippets: the category's page holds it.
  const std::string page = manager.CategoryFileName(first.CategoryId);
  ASSERT_TRUE(RunUntil([&] { return FileText(page).find("Lasers focus light.") != std::string::npos; })) << page;

  // The new category is in the menu now; a click on it asks no category.
  // Plain text is not measured against the page: no share question.
  Asked.clear();
  QMimeData second;
  second.setText("Beams stay narrow.");
  AnswerCapture("", 2);
  ASSERT_NO_FATAL_FAILURE(DropOnBox(Box(), second));
  ASSERT_NO_FATAL_FAILURE(ClickEntry(menu, "Claims"));
  ASSERT_TRUE(RunUntil([&] { return Holding(theirs, "Beams stay narrow.") != nullptr; }));
  ClearModalAnswers();
  EXPECT_EQ(Holding(theirs, "Beams stay narrow.")->CategoryId, first.CategoryId);
  EXPECT_EQ(SnippetShare(*Holding(theirs, "Beams stay narrow.")), 0);
  EXPECT_EQ(Asked, annotate ? std::vector<std::string>{"Snippet Description"} : std::vector<std::string>{});
  ASSERT_TRUE(RunUntil([&] { return FileText(page).find("Beams stay narrow.") != std::string::npos; }));
  theirs.SetProject(0, {});
}

// "Save Snippets" of the page menu over a page of the HTTP peer with a
// selected paragraph: the selection is stored in the category made for it;
// the project bookmarks the page with comments, which end the note.
TEST_F(SnippetBoxLive, SaveSnippetsFromThePageMenuStoresTheSelection) {
  testsupport::THttpPeer pages;
  ASSERT_TRUE(pages.Started()) << pages.Error();
  const std::string url = pages.URL("/docs/optics.html");
  TFakeFrame shown;
  shown.Text = "Coherent light from a laser stays narrow over long distances.";
  shown.Selected = "Coherent light";
  shown.Meta = {{"description", "Laser optics"}};
  ASSERT_NO_FATAL_FAILURE(servedpages::ServeThroughFakeEngine(FakeEngine, url, shown));
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());
  TEnumSnippets2 theirs(Other.Api.ReplicaContext());
  ASSERT_NO_FATAL_FAILURE(ReadAsOther(theirs));
  TEnumBookmark bookmark;
  bookmark.Url = url;
  bookmark.Description = "Optics";
  bookmark.CategoryId = 1;
  TBookmarkCommentRec comment;
  comment.Text = "  check the beam widths  ";
  comment.UserId = static_cast<uint32_t>(Other.UserId);
  comment.Flags = bcfNew;
  bookmark.Comments.push_back(comment);
  ASSERT_TRUE(Other.AddBookmarks(Window->CurrentProjectId(), {bookmark}));
  ASSERT_TRUE(RunUntil([&] { return Window->Bookmarks()->CommentedBookmark(url) != nullptr; }));
  TFakeHost* host = OpenFakePage(url, [](TFakeHost& shown) { return !shown.SelectedText().empty(); });
  ASSERT_NE(host, nullptr);
  AnswerCapture("Optics", 3);
  ASSERT_TRUE(SaveSnippetsFromPageMenu(*host, "New Category...")) << "Save Snippets is offered over a selection";
  ASSERT_TRUE(RunUntil([&] { return Holding(theirs, "Coherent light") != nullptr; }))
      << testing::PrintToString(Asked) << " " << Window->LastShownBox().Text;
  ClearModalAnswers();
  const TEnumSnippet& kept = *Holding(theirs, "Coherent light");
  EXPECT_EQ(kept.SourceUrl, url);
  EXPECT_EQ(kept.NoteText.rfind("Page Date: ", 0), 0u) << kept.NoteText;
  EXPECT_NE(kept.NoteText.find("<BR>Description: Laser optics"), std::string::npos) << kept.NoteText;
  const std::string comments = "<BR>Bookmark Comments: check the beam widths";
  ASSERT_GE(kept.NoteText.size(), comments.size()) << kept.NoteText;
  EXPECT_EQ(kept.NoteText.substr(kept.NoteText.size() - comments.size()), comments) << kept.NoteText;
  EXPECT_EQ(SnippetShare(kept), 23);  // 14 of 61 characters
  EXPECT_EQ(Box().SnippetManager()->CategoryName(kept.CategoryId), "Optics");
  theirs.SetProject(0, {});
}

// While the snippet tab is the current browser, text dragged from the
// program (its own snippet pages) is refused, and the late menu message
// says why instead of opening the menu.
TEST_F(SnippetBoxLive, DragsFromTheSnippetPagesAreRefused) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());
  ASSERT_NO_FATAL_FAILURE(ShowPage());
  THtmlViewerFrame& frame = *Window->Viewer();
  QTest::mouseClick(&Box(), Qt::LeftButton, {}, QPoint(10, 10));
  ASSERT_TRUE(RunUntil([&] { return frame.SnippetTab && Box().CurrentBrowser() == frame.SnippetTab; }));
  Box().DragFromProgram = [] { return true; };
  QMimeData mime;
  mime.setText("Lasers");
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&Box(), &enter);
  EXPECT_FALSE(enter.isAccepted());
  EXPECT_EQ(Box().DropRefusal(), kSnippetsPageRefusal);
  std::string shown;
  AnswerNextModal([&](QDialog& dialog) {
    if (auto* box = qobject_cast<QMessageBox*>(&dialog)) shown = box->text().toStdString();
    return int(QMessageBox::Ok);
  });
  Box().ShowDropMenu();
  EXPECT_EQ(shown, kSnippetsPageRefusal);
  EXPECT_FALSE(Box().CategoryMenu()->isVisible());
}

// Over a link (no selection) "Save Snippets" stores the link's address as
// text, titled with the link's text; its share is unknown.
TEST_F(SnippetBoxLive, SaveSnippetsOverALinkStoresItsAddress) {
  const std::string url = "http://fake.test/links";
  TFakeFrame page;
  page.Title = "Links";
  page.Text = "Patents";
  page.LinkHref = "http://127.0.0.1/patent.htm";
  page.LinkText = "Laser patent";
  FakeEngine.AddPage(url, page);
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());
  TEnumSnippets2 theirs(Other.Api.ReplicaContext());
  ASSERT_NO_FATAL_FAILURE(ReadAsOther(theirs));
  TFakeHost* host = OpenFakePage(url, [](TFakeHost& shown) { return shown.Frames()[0].Ready; });
  ASSERT_NE(host, nullptr);
  AnswerCapture("Links", 2);
  ASSERT_TRUE(SaveSnippetsFromPageMenu(*host, "New Category..."));
  ASSERT_TRUE(RunUntil([&] { return Holding(theirs, "http://127.0.0.1/patent.htm") != nullptr; }))
      << testing::PrintToString(Asked) << " " << Window->LastShownBox().Text;
  ClearModalAnswers();
  const TEnumSnippet& kept = *Holding(theirs, "http://127.0.0.1/patent.htm");
  EXPECT_EQ(kept.Caption, "Laser patent");
  EXPECT_EQ(kept.SourceUrl, url);
  EXPECT_EQ(SnippetShare(kept), 255);
  EXPECT_EQ(Box().SnippetManager()->CategoryName(kept.CategoryId), "Links");
  theirs.SetProject(0, {});
}

// The box's "&Add Note..." stores a typed note in a category chosen in the
// dialog; hub 192 then shows that snippet's category, a category, the pages.
TEST_F(SnippetBoxLive, ATypedNoteFromTheBoxMenuAndTheHubsRequestsToShowSnippets) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());
  ASSERT_NO_FATAL_FAILURE(ShowPage());
  TEnumSnippets2 theirs(Other.Api.ReplicaContext());
  ASSERT_NO_FATAL_FAILURE(ReadAsOther(theirs));
  AnswerCapture("Notes", 1);
  std::string noteTitle;
  AnswerNextModal([&](QDialog& dialog) {
    auto& form = dynamic_cast<TSnippetNoteForm&>(dialog);
    noteTitle = form.windowTitle().toStdString();
    QTest::keyClicks(form.edtNote, "Ask the optics lab about beam waists.");
    QTest::mouseClick(form.btnOk, Qt::LeftButton);
    return int(QDialog::Rejected);
  });
  const QPoint centre(10, 10);
  QContextMenuEvent menuKey(QContextMenuEvent::Mouse, centre, Box().mapToGlobal(centre));
  QCoreApplication::sendEvent(&Box(), &menuKey);
  ASSERT_NO_FATAL_FAILURE(ClickEntry(*Box().Menu(), "&Add Note..."));
  ASSERT_TRUE(RunUntil([&] {
    for (const auto& snippet : theirs.Items())
      if (snippet->NoteText.find("beam waists") != std::string::npos) return true;
    return false;
  })) << testing::PrintToString(Asked) << " " << Window->LastShownBox().Text;
  EXPECT_EQ(ClearModalAnswers(), 0u);
  EXPECT_EQ(Asked, std::vector<std::string>{"Select Snippet Category"});
  EXPECT_EQ(noteTitle, "Snippet Description");
  const TEnumSnippet& note = *theirs.GetItem(theirs.Count() - 1);
  EXPECT_EQ(note.Caption, "[Unknown Source]");
  EXPECT_EQ(SnippetShare(note), 255);
  EXPECT_TRUE(note.Content.empty());
  TSnippetManager& manager = *Box().SnippetManager();
  ASSERT_TRUE(RunUntil([&] { return manager.CategoryName(note.CategoryId) == "Notes"; }));

  // Hub 192: 0x82 shows the pages, 0x81 a category, 0x80 a snippet's category.
  THtmlViewerFrame& frame = *Window->Viewer();
  Window->Hooks().Fire(hkSnippetBox | (0x82 << 8));
  ASSERT_TRUE(RunUntil([&] { return frame.SnippetTab && frame.CurrentBrowserTab() == frame.SnippetTab; }));
  // A category asked for is shown in the contents frame, or waits for the
  // frameset to be complete.
  TSnippetPageDriver& pages = Window->SnippetPages();
  const auto shownOrPending = [&](int32_t id) { return pages.ActiveCategory() == id || pages.PendingCategory() == id; };
  Window->Hooks().Fire(hkSnippetBox | (0x81 << 8), 1);
  EXPECT_TRUE(RunUntil([&] { return shownOrPending(1); }));
  const TEnumSnippet* mine = nullptr;
  ASSERT_TRUE(RunUntil([&] {
    mine = Window->Projects()->Switch.Lists().Snippets->FindById(note.Id);
    return mine != nullptr;
  }));
  Window->Hooks().Fire(hkSnippetBox | (0x80 << 8), note.Id);
  EXPECT_TRUE(RunUntil([&] { return shownOrPending(note.CategoryId); }));
  theirs.SetProject(0, {});
}

}  // namespace

namespace {

// The category a drop is stored into is deleted by a second client while
// the snippet's note is asked: the box says so once the note is answered,
// and stores nothing.
TEST_F(SnippetBoxLive, ACategoryDeletedWhileTheNoteIsAskedIsToldAndGetsNoSnippet) {
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());
  ASSERT_NO_FATAL_FAILURE(ShowPage());
  TEnumSnippets2 theirs(Other.Api.ReplicaContext());
  ASSERT_NO_FATAL_FAILURE(ReadAsOther(theirs));
  const int32_t project = Window->CurrentProjectId();
  const int32_t clips = ClipsOfASecondClient(project);
  ASSERT_GT(clips, 1);
  TSnippetManager& manager = *Box().SnippetManager();
  // Text from another program: its note is always asked.
  Box().DragFromProgram = [] { return false; };
  std::vector<std::string> boxes;
  bool deleted = false;
  AnswerNextModal([&](QDialog& note) {
    boxes.push_back(note.windowTitle().toStdString());
    DeleteCategoryAsOther(project, clips);
    deleted = Other.Sync() && RunUntil([&] { return manager.Categories()->FindById(clips) == nullptr; });
    return int(QDialog::Accepted);
  });
  AnswerNextModal([&](QDialog& box) {
    boxes.push_back(static_cast<QMessageBox&>(box).text().toStdString());
    return int(QMessageBox::Ok);
  });
  QMimeData mime;
  mime.setText("Lenses bend light.");
  ASSERT_NO_FATAL_FAILURE(DropOnBox(Box(), mime));
  ASSERT_NO_FATAL_FAILURE(ClickEntry(*Box().CategoryMenu(), "Clips"));
  EXPECT_TRUE(RunUntil([&] { return boxes.size() == 2; })) << testing::PrintToString(boxes);
  ClearModalAnswers();
  EXPECT_TRUE(deleted) << "the deletion reached the window while the note was asked";
  EXPECT_EQ(boxes, (std::vector<std::string>{"Snippet Description", "'Clips' was deleted by another user"}));
  // Nor was anything stored (as far as the second client has heard by now).
  EXPECT_TRUE(Other.Sync());
  EXPECT_EQ(Holding(theirs, "Lenses bend light."), nullptr);
  theirs.SetProject(0, {});
}

// A category of the open project deleted by a second client while the box
// is bound to the project's lists: the deletion carries the gone category's
// id (its record is freed by then), and the box asks for that category's
// view again with it (without asking: the view only follows).
TEST_F(SnippetBoxLive, ACategoryDeletedByASecondClientIsTakenByItsId) {
  OpenLoggedOnWindow();
  ASSERT_TRUE(Other.ConnectAndLogon(Address(), "admin", "secret"));
  const int32_t project = Window->CurrentProjectId();
  const int32_t clips = ClipsOfASecondClient(project);
  ASSERT_GT(clips, 1);
  TSnippetManager& manager = *Box().SnippetManager();
  std::vector<std::pair<int32_t, bool>> refreshed;
  Box().RefreshCategoryView = [&](int32_t category, bool ask) { refreshed.emplace_back(category, ask); };

  DeleteCategoryAsOther(project, clips);
  ASSERT_TRUE(Other.Sync());
  EXPECT_TRUE(RunUntil([&] {
    return std::find(refreshed.begin(), refreshed.end(), std::pair<int32_t, bool>(clips, false)) != refreshed.end();
  }));
  EXPECT_EQ(manager.Categories()->FindByName("Clips"), nullptr);
  Box().RefreshCategoryView = nullptr;
}

}  // namespace
