// The keyword finder from a user's seat: the assembled main window on the
// web engine, logged on to the server in this process. The project's
// keywords "laser, diode" are typed into its properties; a frameset of three
// frames (from 127.0.0.1 and from "localhost") is opened through the address
// box; the toolbar's keyword button shows "Keyword Find" with every hit
// navy; Next walks the frames in order in red and the end question wraps.
//
// A single page with a word six times: on "Multi-Word Find" the word
// typed and Return marks all six.
//
// Under xvfb-run (label "xvfb") the run also saves
// find-keywords-frameset.png under test-artefacts (the find window over the
// frameset, navy hits and one red) and checks what it shows; offscreen
// (label "webengine") it skips the picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTest>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "AddressBoxTyping.h"
#include "FrameBodies.h"
#include "LoggedOnWindowTest.h"
#include "WebEngineTestMain.h"
#include "analysis/FFind.h"
#include "analysis/KeywordTabs.h"
#include "browser/ports/KeywordWindowPort.h"
#include "browser/viewer/FHtmlViewer.h"
#include "browser/viewer/ViewerToolbar.h"
#include "core/HookIds.h"
#include "core/ohooks.h"
#include "platform/Paths.h"
#include "testsupport/PythonPeers.h"
#include "ui/controls/CBrowserComboBox.h"
#include "ui/controls/EzRgnBtn.h"
#include "web/tab/OBrowserTab.h"
#include "web/tab/ZTWWebBrowser.h"
#include "workspace/FProjectProps.h"

namespace {

std::unique_ptr<IBrowserEngine>& FindEngine() {
  static std::unique_ptr<IBrowserEngine> engine;
  return engine;
}

bool FindOnDisplay() { return std::getenv("CV_ON_DISPLAY") && std::getenv("DISPLAY"); }

void WriteSitePage(const std::string& folder, const char* name, const std::string& html) {
  std::ofstream(JoinPath(folder, name), std::ios::binary) << html;
}

std::string SitePage(const std::string& title, const std::string& text) {
  return "<html><head><title>" + title + "</title></head><body style=\"margin:8px;font-size:28px\"><p>" + text +
         "</p></body></html>";
}

class KeywordFindEndToEnd : public TLoggedOnWindowTest {
 protected:
  KeywordFindEndToEnd() : TLoggedOnWindowTest("keyword-find-end-to-end") {}
  void SetUp() override {
    TLoggedOnWindowTest::SetUp();
    Engine = FindEngine().get();
    Site = testsupport::NewTempFolder("keyword-find-site");
    Peer = std::make_unique<testsupport::THttpPeer>(Site);
    ASSERT_TRUE(Peer->Started()) << Peer->Error();
    const std::string local = Peer->URL("/");
    std::string other = local;
    other.replace(other.find("127.0.0.1"), 9, "localhost");
    WriteSitePage(Site, "left.html", SitePage("Left", "a laser and a diode and a laser"));
    WriteSitePage(Site, "middle.html", SitePage("Middle", "nothing but a diode"));
    WriteSitePage(Site, "right.html", SitePage("Right", "one laser"));
    WriteSitePage(Site, "find.html",
                  SitePage("Lens", "The lens and the prism; a lens, a mirror and a second lens. Grind the lens, "
                                   "polish the lens, mount the lens in its tube."));
    WriteSitePage(Site, "frames.html",
                  "<html><head><title>Frames</title></head><frameset cols=\"33%,33%,*\"><frame src=\"" + local +
                      "left.html\"><frame src=\"" + other + "middle.html\"><frame src=\"" + local +
                      "right.html\"></frameset></html>");
  }
  void TearDown() override {
    TLoggedOnWindowTest::TearDown();
    Peer.reset();
    QDir(QString::fromStdString(Site)).removeRecursively();
  }

  THtmlViewerFrame& Frame() { return *Window->Viewer(); }
  IBrowserHost& Host() { return Frame().CurrentBrowserTab()->Browser()->Host(); }

  // Project > Project Properties: the keywords typed, OK.
  void TypeProjectKeywords(const std::string& keywords) {
    AnswerNextModal([&](QDialog& dialog) {
      auto& form = dynamic_cast<TProjectPropertiesForm&>(dialog);
      ProcessMessagesUntil([&] { return form.btnOk->isEnabled(); }, kLoggedOnWaitMs);
      form.editDescription->setFocus();
      form.editDescription->selectAll();
      QTest::keyClicks(form.editDescription, "Optics notes");
      form.memoKeywords->setFocus();
      form.memoKeywords->selectAll();
      QTest::keyClicks(form.memoKeywords, QString::fromStdString(keywords));
      QTest::mouseClick(form.btnOk, Qt::LeftButton);
      return form.result();
    });
    ASSERT_TRUE(ChooseFromMenuBar("miProject", "miProjectProperties"));
    ASSERT_TRUE(RunUntil([&] { return Frame().ProjectKeywordText() == keywords; })) << Frame().ProjectKeywordText();
  }

  void TypeAddress(const std::string& url) {
    TypeIntoAddressBox(*Window, url, [this](const std::function<bool()>& done) { return RunUntil(done); });
  }
  bool RedIn(const std::string& title) {
    return FrameBody(Host(), FrameTitled(Host(), title)).find("rgb(255, 0, 0)") != std::string::npos;
  }

  std::string Site;
  std::unique_ptr<testsupport::THttpPeer> Peer;
};

int Hits(TKeywordTabs& tabs) {
  int hits = 0;
  for (int i = 0; tabs.Current() && i < tabs.Current()->FrameCount(); ++i) hits += tabs.Current()->GetFrame(i)->HitCount();
  return hits;
}

int CountColour(const QImage& picture, const QRect& band, const std::function<bool(QRgb)>& wanted) {
  const QRect r = band.intersected(picture.rect());
  int count = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x) count += wanted(picture.pixel(x, y) | 0xFF000000u);
  return count;
}

TEST_F(KeywordFindEndToEnd, KeywordFindMarksTheFramesetAndNextWalksIt) {
  ASSERT_NO_FATAL_FAILURE(OpenLoggedOnWindow());
  Window->resize(1000, 700);
  Window->move(0, 0);
  Window->show();
  Window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
  ASSERT_NO_FATAL_FAILURE(TypeProjectKeywords("laser, diode"));

  ASSERT_NO_FATAL_FAILURE(TypeAddress(Peer->URL("/frames.html")));
  ASSERT_TRUE(RunUntil([&] {
    if (!Frame().CurrentBrowserTab()) return false;
    int rated = 0;
    for (const TFrameSnapshot& frame : Host().Frames()) {
      const TURLFrame* held = Frame().CurrentBrowserTab()->FindFrame(frame.Id);
      if (!frame.Frameset && frame.Complete && held && held->Statistics() && !held->Statistics()->Found.empty()) ++rated;
    }
    return rated == 3;
  }));

  TEzRgnBtn& button = Frame().Toolbar().Button(TViewerToolbar::btnKeyWords);
  QTest::mouseClick(&button, Qt::LeftButton, {}, button.rect().center());
  TFindWordForm* form = Window->KeywordWindow().Form();
  ASSERT_NE(form, nullptr);
  TKeywordTabs& tabs = form->KeywordTabs();
  ASSERT_TRUE(RunUntil([&] { return form->isVisible() && tabs.Current() && !tabs.Working() && Hits(tabs) == 5; }))
      << Hits(tabs);
  EXPECT_EQ(form->lbKeywordList->count(), 2);
  for (const char* frame : {"Left", "Middle", "Right"})
    EXPECT_NE(FrameBody(Host(), FrameTitled(Host(), frame)).find("id=\"highlight\""), std::string::npos) << frame;

  // Next twice: the left frame's second hit is red.
  form->move(Window->mapToGlobal(QPoint(Window->width() - form->width() - 20, Window->height() - form->height() - 40)));
  for (int i = 0; i < 2; ++i) QTest::mouseClick(form->btnNext, Qt::LeftButton);
  ASSERT_TRUE(RunUntil([&] { return RedIn("Left"); }));

  if (FindOnDisplay()) {
    QTest::qWait(500);  // painted
    const QImage picture = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    ASSERT_TRUE(QDir().mkpath(QString::fromUtf8(CV_TEST_ARTEFACTS_DIR)));
    EXPECT_TRUE(picture.save(QString::fromUtf8(CV_TEST_ARTEFACTS_DIR "/find-keywords-frameset.png"), "PNG"));
    QWidget* view = Host().Widget();
    const QRect page(view->mapToGlobal(QPoint(0, 0)), view->size());
    // Navy marks in the frames (four), and one red.
    const int navy = CountColour(picture, page, [](QRgb c) { return qRed(c) < 20 && qGreen(c) < 20 && qBlue(c) > 100 && qBlue(c) < 150; });
    const int red = CountColour(picture, page, [](QRgb c) { return qRed(c) > 220 && qGreen(c) < 40 && qBlue(c) < 40; });
    EXPECT_GT(navy, 1000) << navy;
    EXPECT_GT(red, 200) << red;
    EXPECT_LT(red, navy);
    // The find window stands over the page.
    const QRect window(form->frameGeometry());
    EXPECT_TRUE(picture.rect().contains(window.topLeft()));
  }

  // On through the other frames; past the last hit the question wraps.
  for (const char* frame : {"Left", "Middle", "Right"}) {
    QTest::mouseClick(form->btnNext, Qt::LeftButton);
    ASSERT_TRUE(RunUntil([&] { return RedIn(frame); })) << frame;
  }
  std::string asked;
  AnswerNextModal([&](QDialog& box) {
    auto* message = qobject_cast<QMessageBox*>(&box);
    asked = message ? message->text().toStdString() : "(not a box)";
    return static_cast<int>(QMessageBox::Yes);
  });
  QTest::mouseClick(form->btnNext, Qt::LeftButton);
  EXPECT_EQ(asked, "Finished searching document - reset for new search?");
  QTest::mouseClick(form->btnNext, Qt::LeftButton);
  EXPECT_TRUE(RunUntil([&] { return RedIn("Left") && !RedIn("Right"); }));
}

TEST_F(KeywordFindEndToEnd, MultiWordFindWithReturnMarksEveryHitOnAPage) {
  ASSERT_NO_FATAL_FAILURE(OpenLoggedOnWindow());
  Window->resize(1000, 700);
  Window->show();
  Window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
  ASSERT_NO_FATAL_FAILURE(TypeAddress(Peer->URL("/find.html")));
  // The typed page itself complete, not the page it replaces: a word looked
  // for on that one is rightly not found.
  ASSERT_TRUE(RunUntil([&] {
    if (!Frame().CurrentBrowserTab()) return false;
    for (const TFrameSnapshot& frame : Host().Frames())
      if (frame.ParentId == 0 && frame.Complete && frame.Title == "Lens" &&
          Frame().CurrentBrowserTab()->FindFrame(frame.Id))
        return true;
    return false;
  }));

  // The keyword button, then the first tab; the word typed into its box and Return.
  TEzRgnBtn& button = Frame().Toolbar().Button(TViewerToolbar::btnKeyWords);
  QTest::mouseClick(&button, Qt::LeftButton, {}, button.rect().center());
  TFindWordForm* form = Window->KeywordWindow().Form();
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(RunUntil([&] { return form->isVisible(); }));
  QTabBar* tabBar = form->pageKeywords->tabBar();
  QTest::mouseClick(tabBar, Qt::LeftButton, {}, tabBar->tabRect(TFindWordForm::kMultiWordPage).center());
  ASSERT_EQ(form->pageKeywords->currentIndex(), TFindWordForm::kMultiWordPage);
  form->activateWindow();
  QLineEdit* box = form->cbFindText->lineEdit();
  QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
  // Keys go where the keyboard's focus is, as the window system sends them:
  // the editable box hands its focus to the combo, not its line.
  ASSERT_TRUE(RunUntil([&] { return QApplication::focusWidget() == form->cbFindText; }))
      << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "no focus");
  QTest::keyClicks(QApplication::focusWidget(), "lens");
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

  TKeywordTabs& tabs = form->KeywordTabs();
  EXPECT_TRUE(RunUntil([&] {
    return !tabs.Working() && Hits(tabs) == 6 &&
           FrameBody(Host(), FrameTitled(Host(), "Lens")).find("id=\"highlight\"") != std::string::npos;
  })) << "hits " << Hits(tabs) << " working " << tabs.Working();
}

}  // namespace

int main(int argc, char** argv) { return RunWebEngineTests(argc, argv, FindEngine()); }
