// Snippets from a user's seat on the web engine, end to end: the assembled
// main window logged on to the server in this process, a page of an HTTP
// peer on 127.0.0.1, a second user's client. A saves a selected paragraph
// from the page menu, looks at it in the snippet tab, drops HTML on the box
// into a new category, copies a snippet to another project by its picture;
// B changes a shown note and adds a snippet to the shown category; A mails
// the category and deletes a snippet by their pictures.
//
// Runs under xvfb-run on xcb (labels "xvfb" and "webengine"): the drop menu
// is a popup at the toolbar's right end, and the run saves
// snippet-pages.png and snippet-drop-menu.png under test-artefacts.
#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QTest>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "AddressBoxTyping.h"
#include "LoggedOnWindowTest.h"
#include "MailComposers.h"
#include "SnippetCaptureInput.h"
#include "WebEngineTestMain.h"
#include "browser/services/WindowSeams.h"
#include "browser/viewer/FHtmlViewer.h"
#include "core/records/EnumProject.h"
#include "core/records/Permissions.h"
#include "platform/Paths.h"
#include "rpc/ReplicasCached.h"
#include "rpc/ReplicasProject.h"
#include "snippets/FMoveSnippet.h"
#include "snippets/SnippetBox.h"
#include "snippets/SnippetFields.h"
#include "snippets/SnippetManager.h"
#include "snippets/SnippetPageDriver.h"
#include "testsupport/LiveClient.h"
#include "testsupport/PythonPeers.h"
#include "web/tab/OBrowserTab.h"
#include "web/tab/ZTWWebBrowser.h"

namespace {

std::unique_ptr<IBrowserEngine>& WalkEngine() {
  static std::unique_ptr<IBrowserEngine> engine;
  return engine;
}

// The peer's page: a paragraph at the top left with a relative link and a script of its
// own, which selects the paragraph once loaded (the user's selection).
constexpr const char* kLaserPage =
    "<html><head><title>Laser basics</title>"
    "<meta name=\"description\" content=\"Laser optics\">"
    "<meta name=\"keywords\" content=\"laser, beam\"></head>"
    "<body style=\"margin:8px;font-size:24px\">"
    "<p id=\"para\" style=\"margin:0\">Coherent light from a laser stays narrow over long distances, see the "
    "<a href=\"notes/beam.html\">beam notes</a>.<script>document.title = 'Laser basics';</script></p>"
    "<p>Other text.</p>"
    "<script>window.getSelection().selectAllChildren(document.getElementById('para'));</script>"
    "</body></html>";

class SnippetWalkWeb : public TLoggedOnWindowTest, protected TSnippetCaptureInput {
 protected:
  SnippetWalkWeb() : TLoggedOnWindowTest("snippet-walk-web") {}
  void SetUp() override {
    TLoggedOnWindowTest::SetUp();
    Engine = WalkEngine().get();
    Site = testsupport::NewTempFolder("snippet-walk-site");
    std::ofstream(JoinPath(Site, "laser.html"), std::ios::binary) << kLaserPage;
    Peer = std::make_unique<testsupport::THttpPeer>(Site);
    ASSERT_TRUE(Peer->Started()) << Peer->Error();
  }
  void TearDown() override {
    seam::SetSeamRecorder({});
    if (Window) Window->hide();
    TLoggedOnWindowTest::TearDown();
    Peer.reset();
    QDir(QString::fromStdString(Site)).removeRecursively();
  }

  THtmlViewerFrame& Frame() { return *Window->Viewer(); }
  TZTWSnippetBox& Box() { return *Window->SnippetBox(); }
  IBrowserHost& SnippetHost() { return Frame().SnippetTab->Browser()->Host(); }

  TFrameSnapshot SnippetFrame(const std::string& name) {
    if (!Frame().SnippetTab) return {};
    for (const TFrameSnapshot& frame : SnippetHost().Frames())
      if (frame.Name == name) return frame;
    return {};
  }
  // A command of the page script in frame `frameId`; "<failed>" when it
  // could not run or the frame's document went before it answered.
  std::string CallFrame(IBrowserHost& host, int frameId, const std::string& command, const std::string& payload) {
    auto text = std::make_shared<std::string>();
    auto answered = std::make_shared<bool>(false);
    host.CallFrame(frameId, command, payload, [text, answered](bool ok, const std::string& answer) {
      *text = ok ? answer : std::string("<failed>");
      *answered = true;
    });
    return ProcessMessagesUntil([&] { return *answered; }, kAnswerWaitMs) ? *text : std::string("<failed>");
  }
  static constexpr int kAnswerWaitMs = 5000;
  std::string FrameBody(const std::string& name) {
    return CallFrame(SnippetHost(), SnippetFrame(name).Id, "body", "");
  }
  // Where the element of that id is in the view, from the frame's script.
  QRect ElementBox(IBrowserHost& host, int frameId, const std::string& id) {
    const QJsonObject box =
        QJsonDocument::fromJson(QByteArray::fromStdString(CallFrame(host, frameId, "sniprect", id))).object();
    if (box.isEmpty()) return {};
    return QRect(box["x"].toInt(), box["y"].toInt(), box["w"].toInt(), box["h"].toInt());
  }
  QWidget* Input(IBrowserHost& host) {
    QWidget* view = host.Widget();
    return view->focusProxy() ? view->focusProxy() : view;
  }
  // The user clicks the element of that id in the snippet tab's frame (a
  // picture or a list entry) until `done` holds.
  bool ClickInSnippetFrame(const std::string& frame, const std::string& id, const std::function<bool()>& done) {
    return RunUntil([&] {
      const QRect box = ElementBox(SnippetHost(), SnippetFrame(frame).Id, id);
      if (box.isEmpty()) return false;
      QWidget* input = Input(SnippetHost());
      QTest::mouseMove(input, box.center());
      QTest::mouseClick(input, Qt::LeftButton, {}, box.center());
      return ProcessMessagesUntil(done, 1500);
    });
  }

  // The answer of the next message box is Yes; its text goes to `text`.
  void ReadNextQuestion(std::string& text) {
    AnswerNextModal([&text](QDialog& box) {
      auto* message = qobject_cast<QMessageBox*>(&box);
      text = message ? message->text().toStdString() : "(not a message box)";
      return int(QMessageBox::Yes);
    });
  }
  static const TEnumSnippet* Holding(const TEnumSnippets2& snippets, const std::string& text) {
    for (const auto& snippet : snippets.Items())
      if (snippet->Content.find(text) != std::string::npos || snippet->Caption == text) return snippet.get();
    return nullptr;
  }
  // The whole screen (popups included) saved under test-artefacts.
  static void SaveScreen(const char* name) {
    const QImage picture = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    ASSERT_TRUE(QDir().mkpath(QString::fromUtf8(CV_TEST_ARTEFACTS_DIR)));
    EXPECT_TRUE(picture.save(QString::fromUtf8(CV_TEST_ARTEFACTS_DIR "/") + name, "PNG")) << name;
  }

  std::string Site;
  std::unique_ptr<testsupport::THttpPeer> Peer;
  testsupport::TLiveClient Admin;  // makes the projects and B's account
  testsupport::TLiveClient B;
};

TEST_F(SnippetWalkWeb, AUsersSnippetsFromAPeerPageToMailAndDelete) {
  if (!std::getenv("CV_ON_DISPLAY") || !std::getenv("DISPLAY")) GTEST_SKIP() << "runs under xvfb-run (label xvfb)";
  ASSERT_NO_FATAL_FAILURE(OpenLoggedOnWindow());
  ASSERT_TRUE(Admin.ConnectAndLogon(Address(), "admin", "secret"));
  const int32_t lasers = Admin.NewProject("Lasers");
  const int32_t archive = Admin.NewProject("Archive");
  ASSERT_GT(lasers, 0);
  ASSERT_GT(archive, 0);
  ASSERT_TRUE(Admin.NewAccount("bea", "beapw"));
  ASSERT_TRUE(B.ConnectAndLogon(Address(), "bea", "beapw"));
  for (uint8_t category : {uint8_t{pcProjectAccess}, uint8_t{pcSnippets}})
    ASSERT_TRUE(Admin.Grant(B.UserId, lasers, category, prAll));
  B.Api.User.Id = B.UserId;
  B.Api.OpenProject(lasers, 0x02);
  ASSERT_TRUE(B.Sync());
  TEnumSnippets2 bs(B.Api.ReplicaContext());
  bs.SetProject(lasers, {});
  ASSERT_TRUE(RunUntil([&] { return bs.IsComplete(); }));
  TProjectCategories2 bsCategories(B.Api.ReplicaContext());
  bsCategories.SetProject(lasers);
  TEnumProject* bsProject = nullptr;
  B.Api.Projects.Acquire(lasers, bsProject);
  ASSERT_TRUE(RunUntil([&] { return bsProject->Id == lasers; }));

  // A opens "Lasers" and the peer's page through the address box.
  Window->resize(1000, 700);
  Window->move(0, 0);
  ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());
  ASSERT_TRUE(RunUntil([&] { return Window->Client()->Folders.FindById(archive) != nullptr; }));
  ASSERT_TRUE(OpenProject(lasers));
  TSnippetManager& manager = *Box().SnippetManager();
  ASSERT_TRUE(RunUntil([&] { return manager.Project() != nullptr; }));
  const std::string url = Peer->URL("/laser.html");
  ASSERT_NO_FATAL_FAILURE(TypeIntoAddressBox(*Window, url, [this](const std::function<bool()>& done) { return RunUntil(done); }));
  TBrowserTabSheet* page = nullptr;
  ASSERT_TRUE(RunUntil([&] {
    page = Frame().CurrentBrowserTab();
    return page && page->Title() == "Laser basics" && !page->Browser()->Host().Busy() &&
           page->Browser()->Host().SelectedText().find("Coherent light") == 0;
  }));
  IBrowserHost& pageHost = page->Browser()->Host();

  // A right click on the selected paragraph; "Save Snippets" > "New Category..." typed "Optics".
  bool offered = false;
  Frame().PopupMenu = [&](QMenu& menu, const QPoint& at) -> QAction* {
    offered = SaveSnippetsFromMenu(menu, at, "New Category...");
    return nullptr;
  };
  AnswerCapture("Optics", 3);
  // The paragraph starts at the body's 8 pixel margin.
  const QPoint onText(20, 20);
  QTest::mouseMove(Input(pageHost), onText);
  QTest::mouseClick(Input(pageHost), Qt::RightButton, {}, onText);
  ASSERT_TRUE(RunUntil([&] { return Holding(bs, "Coherent light") != nullptr; }))
      << "offered " << offered << " " << testing::PrintToString(Asked) << " " << Window->LastShownBox().Text;
  Frame().PopupMenu = nullptr;
  ClearModalAnswers();
  const TEnumSnippet saved = *Holding(bs, "Coherent light");
  EXPECT_NE(saved.Content.find(Peer->URL("/notes/beam.html")), std::string::npos) << "the link made absolute: " << saved.Content;
  EXPECT_EQ(QString::fromStdString(saved.Content).indexOf("script", 0, Qt::CaseInsensitive), -1) << saved.Content;
  EXPECT_EQ(saved.SourceUrl, url);
  EXPECT_GT(SnippetShare(saved), 0);
  EXPECT_LE(SnippetShare(saved), 100);
  EXPECT_NE(saved.NoteText.find("Description: Laser optics<BR>Keywords: laser, beam"), std::string::npos) << saved.NoteText;
  const int32_t optics = saved.CategoryId;
  ASSERT_TRUE(RunUntil([&] { return manager.CategoryName(optics) == "Optics"; }));

  // A clicks the box: the snippet tab, and "Optics" from its list.
  const QPoint centre(10, 10);
  QTest::mouseMove(&Box(), centre);
  QTest::mouseClick(&Box(), Qt::LeftButton, {}, centre);
  ASSERT_TRUE(RunUntil([&] {
    return Frame().SnippetTab && Frame().CurrentBrowserTab() == Frame().SnippetTab &&
           SnippetFrame("list").Complete && SnippetFrame("contents").Complete;
  }));
  TSnippetPageDriver& pages = Window->SnippetPages();
  // The list page is put in place a moment after it was written.
  ASSERT_TRUE(RunUntil([&] { return !manager.Swapping() && FrameBody("list").find("Optics") != std::string::npos; }))
      << SnippetFrame("list").URL;
  ASSERT_TRUE(ClickInSnippetFrame("list", std::to_string(optics), [&] { return pages.ActiveCategory() == optics; }))
      << FrameBody("list") << "\n" << SnippetFrame("contents").URL << " "
      << ElementBox(SnippetHost(), SnippetFrame("list").Id, std::to_string(optics)).y();
  ASSERT_TRUE(RunUntil([&] { return FrameBody("contents").find("Coherent light") != std::string::npos; }));
  QTest::qWait(300);  // painted
  ASSERT_NO_FATAL_FAILURE(SaveScreen("snippet-pages.png"));

  // Back on the page, A drops HTML on the box: "New Category..." typed "Claims".
  ASSERT_TRUE(Frame().ActivateTab(page));
  Box().DragFromProgram = [] { return true; };  // a sent drag has no source: from the page
  QMimeData mime;
  mime.setHtml("<p>Claim one: a pumped cavity.</p>");
  mime.setText("Claim one: a pumped cavity.");
  Asked.clear();
  AnswerCapture("Claims", 3);
  ASSERT_NO_FATAL_FAILURE(DropOnBox(Box(), mime));
  QMenu& dropMenu = *Box().CategoryMenu();
  ASSERT_TRUE(RunUntil([&] { return dropMenu.isVisible(); }));
  QTest::qWait(300);
  ASSERT_NO_FATAL_FAILURE(SaveScreen("snippet-drop-menu.png"));
  ASSERT_NO_FATAL_FAILURE(ClickEntry(dropMenu, "New Category..."));
  ASSERT_TRUE(RunUntil([&] { return Holding(bs, "Claim one") != nullptr; }))
      << testing::PrintToString(Asked) << " " << Window->LastShownBox().Text;
  ClearModalAnswers();
  const int32_t claims = Holding(bs, "Claim one")->CategoryId;
  EXPECT_NE(claims, optics);
  EXPECT_TRUE(RunUntil([&] {
    const TProjectCategoryRec* named = bsCategories.FindByName("Claims");
    return named && named->Id == claims;
  })) << "B sees \"Claims\"";

  // A copies the paragraph's snippet by its move picture to "Archive".
  ASSERT_TRUE(Frame().ActivateTab(Frame().SnippetTab));
  TEnumSnippets2 archived(Admin.Api.ReplicaContext());
  archived.SetProject(archive, {});
  ASSERT_TRUE(RunUntil([&] { return archived.IsComplete(); }));
  bool copying = false;
  AnswerNextModal([&](QDialog& dialog) {
    auto* form = qobject_cast<TMoveSnippetForm*>(&dialog);
    if (!form) return int(QDialog::Rejected);
    const int row = form->cbProjects->findData(archive);
    if (row < 0) return int(QDialog::Rejected);
    form->cbProjects->setCurrentIndex(row);
    QLineEdit* edit = form->cboFolder->lineEdit();
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, "Optics");
    QTest::mouseClick(form->rdoCopy, Qt::LeftButton);
    copying = form->IsCopy();
    QTest::mouseClick(form->btnOk, Qt::LeftButton);
    return dialog.result();
  });
  const std::string ids = std::to_string(optics) + "," + std::to_string(saved.Id);
  ASSERT_TRUE(ClickInSnippetFrame("contents", "snippet:move?" + ids, [&] { return copying; }));
  EXPECT_TRUE(copying);
  ASSERT_TRUE(RunUntil([&] { return archived.Count() == 1; })) << "the server holds the copy in \"Archive\"";
  EXPECT_NE(archived.GetItem(0)->Content.find("Coherent light"), std::string::npos);
  EXPECT_NE(bs.FindById(saved.Id), nullptr) << "a copy leaves the snippet where it was";
  archived.SetProject(0, {});

  // B changes the shown note: A's page changes in place.
  TSnippetManager bsManager(testsupport::NewTempFolder("b-snippets"), &B.Api, {});
  bsManager.SetData(&bs, nullptr);
  ASSERT_NE(bsManager.Project(), nullptr);
  const uint32_t serial = SnippetFrame("contents").DocumentSerial;
  bsManager.UpdateSnippetNote(saved.Id, saved.Caption, "Checked against the beam notes");
  ASSERT_TRUE(B.Sync());
  ASSERT_TRUE(RunUntil([&] { return FrameBody("contents").find("Checked against the beam notes") != std::string::npos; }));
  EXPECT_EQ(SnippetFrame("contents").DocumentSerial, serial) << "not loaded again";

  // B adds one to "Optics": A is asked, Yes shows the page anew with it.
  std::string question;
  ReadNextQuestion(question);
  bsManager.AddSnippet(lasers, optics, "", "Prism", "", "<P>Prisms bend blue light more.</P>", "", kSnippetWhite, 10);
  ASSERT_TRUE(B.Sync());
  ASSERT_TRUE(RunUntil([&] { return !question.empty(); }));
  EXPECT_EQ(question, "Snippets have changed - refresh page?");
  ASSERT_TRUE(RunUntil([&] { return FrameBody("contents").find("Prisms bend blue light") != std::string::npos; }));

  // A mails "Optics" by its picture: the page goes to the composer.
  MailThroughOwnComposer(*Window);
  ASSERT_TRUE(ClickInSnippetFrame("contents", "snippet:email?" + std::to_string(optics),
                                  [&] { return OpenComposers(*Window).size() == 1; }));
  FreeComposers(*Window);

  // A, the administrator, deletes the paragraph's snippet by its picture: for good.
  question.clear();
  ReadNextQuestion(question);
  ASSERT_TRUE(ClickInSnippetFrame("contents", "snippet:delete?" + ids, [&] { return !question.empty(); }));
  EXPECT_EQ(question, "Permanently delete snippet ?");
  EXPECT_TRUE(RunUntil([&] { return bs.FindById(saved.Id) == nullptr; }));
  bs.SetProject(0, {});
  bsCategories.SetProject(0);
  B.Api.Projects.Release(bsProject);
}

}  // namespace

int main(int argc, char** argv) { return RunWebEngineTests(argc, argv, WalkEngine()); }
