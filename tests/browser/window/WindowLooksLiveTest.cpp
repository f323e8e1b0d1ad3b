// The assembled main window as a user sees and handles it, logged on
// against its own server, pages from the scripted engine: the toolbar's
// picture buttons clicked with the mouse, the window's size through the
// logon, the Windows menu, the corner's folder buttons, a blank tab, the
// first page's section pictures and the set-up dialog's texts. Pictures
// of what is looked at go to the test artefacts, each with a probe.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStyleOptionToolButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <string>
#include <vector>

#include "FakeBrowserEngine.h"
#include "LoggedOnWindowTest.h"
#include "analysis/FFind.h"
#include "browser/chrome/FControlBar.h"
#include "browser/chrome/MainMenu.h"
#include "browser/ports/KeywordWindowPort.h"
#include "browser/viewer/FHtmlViewer.h"
#include "browser/viewer/HtmlTabStrip.h"
#include "browser/viewer/TabStripLook.h"
#include "browser/viewer/ViewerToolbar.h"
#include "browser/window/WindowChrome.h"
#include "collab/FConfig.h"
#include "ui/controls/EzRgnBtn.h"
#include "ui/forms/FormTextFit.h"
#include "web/tab/OBrowserTab.h"
#include "web/tab/ZTWWebBrowser.h"

namespace {

// Saves the picture under the test artefacts ("looks/<name>.png").
void SaveLook(const QImage& picture, const char* name) {
  const QString folder = QString::fromUtf8(CV_TEST_ARTEFACTS_DIR "/looks");
  QDir().mkpath(folder);
  EXPECT_TRUE(picture.save(folder + "/" + name + ".png", "PNG")) << name;
}

// How many pixels of the rectangle differ from the colour.
int PixelsOtherThan(const QImage& picture, const QRect& area, QRgb colour) {
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (picture.valid(x, y) && (picture.pixel(x, y) & 0xFFFFFF) != (colour & 0xFFFFFF)) ++count;
  return count;
}

void Click(QWidget& widget) { QTest::mouseClick(&widget, Qt::LeftButton, {}, widget.rect().center()); }

class WindowLooksLive : public TLoggedOnWindowTest {
 protected:
  WindowLooksLive() : TLoggedOnWindowTest("window-looks") { Engine = &FakeEngine; }

  // Logged on, shown at 1024 x 720.
  void OpenShownWindow() {
    OpenLoggedOnWindow([](TBrowserForm& window) {
      window.resize(1024, 720);
      window.show();
    });
  }
  THtmlViewerFrame& Frame() { return *Window->Viewer(); }
  TEzRgnBtn& Button(TViewerToolbar::TButton which) { return Frame().Toolbar().Button(which); }
  std::string Page(const std::string& name, bool neverEnds = false) {
    const std::string url = "http://127.0.0.1:9/" + name + ".html";
    TFakeFrame page;
    page.Title = name;
    page.NeverEnds = neverEnds;
    FakeEngine.AddPage(url, page);
    return url;
  }
  bool ShowsPage(TBrowserTabSheet* tab, const std::string& url) {
    return RunUntil([&] { return tab->URL() == url && !tab->Browser()->Host().Busy(); });
  }

  TFakeEngine FakeEngine;  // TearDown frees the window before it
};

}  // namespace

TEST_F(WindowLooksLive, ToolbarButtonsShowTheirFacesAndRunTheirCommandsWhenClicked) {
  OpenShownWindow();
  TSeamLog seams;
  const std::string one = Page("one"), two = Page("two"), slow = Page("slow", true);
  TBrowserTabSheet* tab = Frame().GoUrl(one, kGoNewTab);
  ASSERT_NE(tab, nullptr);
  ASSERT_TRUE(ShowsPage(tab, one));
  Frame().GoUrl(two, kGoCurrent);
  ASSERT_TRUE(ShowsPage(tab, two));
  ASSERT_TRUE(Frame().Toolbar().isVisible());

  // The toolbar's picture: its panels painted, every button a picture.
  const QImage bar = Frame().Toolbar().grab().toImage();
  SaveLook(bar, "toolbar");
  for (int which = 0; which < TViewerToolbar::kButtonCount; ++which) {
    TEzRgnBtn& button = Button(TViewerToolbar::TButton(which));
    const QRect area(button.mapTo(&Frame().Toolbar(), QPoint(0, 0)), button.size());
    const QRgb panel = bar.pixel(area.left() + 1, area.top() + 1);  // a corner the glyph leaves free
    EXPECT_GT(PixelsOtherThan(bar, area, panel), 40) << button.objectName().toStdString() << " shows no picture";
  }

  // Each command through a click on its button, once the page's state enables it.
  const int serial = tab->Browser()->Host().Frames().front().DocumentSerial;
  struct TCase {
    const char* what;
    TViewerToolbar::TButton button;
    std::function<bool()> done;
  } cases[] = {
      {"back", TViewerToolbar::btnBack, [&] { return tab->URL() == one; }},
      {"forward", TViewerToolbar::btnForward, [&] { return tab->URL() == two; }},
      {"refresh", TViewerToolbar::btnRefresh,
       [&] {
         const auto frames = tab->Browser()->Host().Frames();
         return !frames.empty() && frames.front().DocumentSerial != serial;
       }},
  };
  for (const TCase& c : cases) {
    TEzRgnBtn& button = Button(c.button);
    ASSERT_TRUE(RunUntil([&] { return button.Enabled() && !tab->Browser()->Host().Busy(); })) << c.what;
    EXPECT_EQ(button.FaceIndex(), 0) << c.what << ": idle face";
    Click(button);
    EXPECT_TRUE(RunUntil(c.done)) << c.what;
  }
  // Stop ends a page that never finishes.
  Frame().GoUrl(slow, kGoCurrent);
  ASSERT_TRUE(RunUntil([&] { return Button(TViewerToolbar::btnStop).Enabled(); }));
  Click(Button(TViewerToolbar::btnStop));
  EXPECT_TRUE(RunUntil([&] { return !tab->Browser()->Host().Busy(); }));
  EXPECT_TRUE(RunUntil([&] { return !Button(TViewerToolbar::btnStop).Enabled(); }));
  EXPECT_EQ(Button(TViewerToolbar::btnStop).FaceIndex(), 3) << "the greyed face";

  // Go pops up the Go menu.
  QMenu* go = Window->MainMenu().Menu("menuGo2");
  ASSERT_NE(go, nullptr);
  ASSERT_TRUE(Button(TViewerToolbar::btnGo).Enabled());
  Click(Button(TViewerToolbar::btnGo));
  EXPECT_TRUE(RunUntil([&] { return go->isVisible(); }));
  go->hide();

  // The Explorer bar button shows the bar and stays down while it shows.
  TEzRgnBtn& exBar = Button(TViewerToolbar::btnExBar);
  ASSERT_TRUE(exBar.Enabled());
  Click(exBar);
  EXPECT_TRUE(RunUntil([&] { return Frame().ExplorerBarVisible() && exBar.Down(); }));
  Click(exBar);
  EXPECT_TRUE(RunUntil([&] { return !Frame().ExplorerBarVisible() && !exBar.Down(); }));

  // The keyword button opens the find window over the current page.
  const int tabs = Frame().BrowserTabCount();
  TEzRgnBtn& keyWords = Button(TViewerToolbar::btnKeyWords);
  EXPECT_TRUE(keyWords.Enabled());
  Click(keyWords);
  EXPECT_TRUE(RunUntil([&] { return Window->KeywordWindow().Form() && Window->KeywordWindow().Form()->isVisible(); }));
  EXPECT_FALSE(seams.Has("ProjectSearch"));
  EXPECT_EQ(Frame().BrowserTabCount(), tabs);
  // The project search's dialog is there: its button is not greyed (its
  // search is tested with the Project Manager).
  EXPECT_TRUE(Button(TViewerToolbar::btnProjectSearch).Enabled());
}

TEST_F(WindowLooksLive, AClickOnAButtonsCornerOutsideItsMaskDoesNothing) {
  OpenShownWindow();
  const std::string one = Page("one"), two = Page("two");
  TBrowserTabSheet* tab = Frame().GoUrl(one, kGoNewTab);
  ASSERT_TRUE(ShowsPage(tab, one));
  Frame().GoUrl(two, kGoCurrent);
  ASSERT_TRUE(ShowsPage(tab, two));
  TEzRgnBtn& back = Button(TViewerToolbar::btnBack);
  ASSERT_TRUE(RunUntil([&] { return back.Enabled(); }));
  QTest::mouseClick(&back, Qt::LeftButton, {}, QPoint(1, 1));  // (0, 0) would be read as "the centre"
  QApplication::processEvents();
  EXPECT_EQ(tab->URL(), two) << "the corner is black in the mask";
}

TEST_F(WindowLooksLive, TheWindowKeepsItsSizeThroughTheLogonAndTheTitlesAreCut) {
  OpenShownWindow();
  EXPECT_EQ(Window->width(), 1024);
  TControlBarFrame& bar = Window->Chrome()->ControlBar();
  // A long title and user name must not widen the window either.
  const QString title = "User@" + QString(120, 'w');
  bar.SetUserTitle(title);
  Window->Chrome()->SetUserName(std::string(80, 'N'));
  QApplication::processEvents();
  EXPECT_EQ(Window->width(), 1024);
  EXPECT_LE(bar.width(), Window->width());
  EXPECT_LT(bar.UserTitle()->fontMetrics().horizontalAdvance(bar.UserTitle()->text()),
            bar.UserTitle()->fontMetrics().horizontalAdvance(title))
      << "the title is elided";
  // Each cut text has the room it needs: none is clipped by its neighbours.
  const std::pair<QWidget*, QString> names[] = {{bar.ProjectTitle(), bar.ProjectTitle()->text()},
                                                {bar.ProjectLabel(), bar.ProjectLabel()->text()},
                                                {bar.UserTitle(), bar.UserTitle()->text()},
                                                {bar.UserLabel(), bar.UserLabel()->text()}};
  for (const auto& [widget, text] : names) {
    ASSERT_FALSE(text.isEmpty()) << widget->objectName().toStdString();
    EXPECT_GE(widget->width(), widget->fontMetrics().horizontalAdvance(QString(text).remove('&')))
        << text.toStdString() << " is clipped";
  }
}

TEST_F(WindowLooksLive, TheUserTitleShowsTheWholeUserAndServerOrKeepsBothEndsAndTellsTheRest) {
  OpenShownWindow();
  TControlBarFrame& bar = Window->Chrome()->ControlBar();
  QToolButton& shown = *bar.UserTitle();
  struct TCase {
    QString Title;
    bool Whole;
  };
  const TCase cases[] = {{"User@127.0.0.1:54321", true},
                         {"User@[::1]:54321", true},
                         {"User@" + QString(60, 'w') + ".research.example:54321", false}};
  for (const TCase& c : cases) {
    bar.SetUserTitle(c.Title);
    QApplication::processEvents();
    const QString text = QString(shown.text()).replace("&&", "&");
    EXPECT_GE(shown.width(), shown.fontMetrics().horizontalAdvance(text)) << text.toStdString() << " is clipped";
    EXPECT_EQ(Window->width(), 1024) << c.Title.toStdString();
    if (c.Whole) {
      EXPECT_EQ(text, c.Title) << "a user reads the whole user and server";
    } else {
      EXPECT_TRUE(text.startsWith("User@w") && text.endsWith(":54321")) << text.toStdString();
      EXPECT_TRUE(shown.toolTip().contains(c.Title)) << shown.toolTip().toStdString();
    }
  }
}

TEST_F(WindowLooksLive, TheWindowsMenuDrawsARealSeparator) {
  OpenShownWindow();
  QMenu* windows = &Window->Chrome()->WindowsMenuWidget();  // the one in the bar
  Frame().GoUrl(Page("one"), kGoNewTab);
  // The menu opens from the menu bar with its key, Alt+W.
  Window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
  QTest::keyClick(Window->windowHandle(), Qt::Key_W, Qt::AltModifier);
  ASSERT_TRUE(RunUntil([&] { return windows->isVisible(); }));
  int separators = 0;
  for (QAction* item : windows->actions()) {
    EXPECT_NE(item->text(), "-") << "an item that reads \"-\"";
    if (item->isSeparator() && item->isVisible()) {
      ++separators;
      EXPECT_TRUE(item->text().isEmpty()) << "a separator with a text is drawn as a heading";
    }
  }
  EXPECT_EQ(separators, 1);
  const QImage picture = windows->grab().toImage();
  SaveLook(picture, "windows-menu");
  // Between the snapshot item and the first tab no text is drawn, only a line.
  for (QAction* item : windows->actions())
    if (item->isSeparator() && item->isVisible()) {
      const QRect line = windows->actionGeometry(item);
      const QRect textArea(line.left() + 4, line.top(), windows->fontMetrics().horizontalAdvance("-----"), line.height());
      const QRgb face = picture.pixel(line.right() - 2, line.top());
      EXPECT_LE(PixelsOtherThan(picture, textArea, face), 3 * textArea.width()) << "a line at most, not a \"-\"";
      EXPECT_LT(line.height(), windows->fontMetrics().height());
    }
  windows->hide();
}

TEST_F(WindowLooksLive, AFolderButtonShowsItsIdleFaceAgainOnceItsMenuCloses) {
  OpenShownWindow();
  // The folder buttons work once the last project is open.
  auto* favorites = Window->menuBar()->findChild<QToolButton*>("miFavoritesButton");
  ASSERT_NE(favorites, nullptr);
  ASSERT_TRUE(RunUntil([&] { return favorites->isEnabled(); }));
  QMenu* menu = favorites->menu();
  ASSERT_NE(menu, nullptr);
  const QImage idle = favorites->grab().toImage();
  // The button's menu runs its own loop: Esc closes it from there.
  bool shown = false;
  QTimer::singleShot(300, menu, [&] {
    shown = menu->isVisible();
    QTest::keyClick(menu, Qt::Key_Escape);
  });
  QTest::mouseMove(favorites, favorites->rect().center());
  QTest::mouseClick(favorites, Qt::LeftButton, {}, favorites->rect().center());
  ASSERT_TRUE(RunUntil([&] { return !menu->isVisible(); }));
  EXPECT_TRUE(shown);
  QCursor::setPos(Window->mapToGlobal(QPoint(5, Window->height() - 5)));  // the pointer went elsewhere
  QApplication::processEvents();
  ASSERT_TRUE(RunUntil([&] { return !favorites->isDown() && !favorites->underMouse(); }));
  const QImage after = favorites->grab().toImage();
  SaveLook(after, "favorites-button-after-menu");
  EXPECT_EQ(after, idle) << "the button is drawn as before its menu opened";
}

TEST_F(WindowLooksLive, ANewBlankTabShowsItsCaptionAtTheUsualWidth) {
  OpenShownWindow();
  const std::string one = Page("one");
  ASSERT_TRUE(ShowsPage(Frame().GoUrl(one, kGoNewTab), one));
  THtmlTabStrip& strip = Frame().Strip();
  const int before = strip.count();
  Window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
  QTest::keyClick(Window->windowHandle(), Qt::Key_N, Qt::ControlModifier);
  ASSERT_TRUE(RunUntil([&] { return strip.count() == before + 1; }));
  QApplication::processEvents();
  const int index = strip.count() - 1;
  const QString caption = strip.tabText(index);
  EXPECT_TRUE(caption == "(Empty)" || caption == "about:blank") << caption.toStdString();
  const QRect blank = strip.tabRect(index);
  EXPECT_GE(blank.width(), strip.fontMetrics().horizontalAdvance(caption) + kTabIconRoom + kTabButtonWidth)
      << "room for the icon, the caption and the buttons";
  EXPECT_GE(blank.width(), strip.tabRect(index - 1).width() / 2) << "not a tiny box beside a page's tab";
  const QImage picture = strip.grab().toImage();
  SaveLook(picture, "blank-tab");
  // The caption is drawn: the tab holds text-coloured pixels beyond the close cross.
  const QRect textArea = blank.adjusted(kTabIconRoom, 4, -(kTabButtonWidth + 6), -4);
  EXPECT_GT(PixelsOtherThan(picture, textArea, picture.pixel(textArea.left(), textArea.top())), 20);
}

TEST_F(WindowLooksLive, TheFirstPagesSectionsShowTheirPictures) {
  OpenShownWindow();
  auto* sections = Frame().findChild<QListWidget*>("obExtras");
  ASSERT_NE(sections, nullptr);
  ASSERT_EQ(sections->count(), 6);
  // The start page opened a tab; a click on the first tab shows the first page.
  THtmlTabStrip& strip = Frame().Strip();
  ASSERT_TRUE(RunUntil([&] { return strip.count() == 2 && strip.currentIndex() == 1; }))
      << "the start page's tab is in front once the last project has opened";
  QTest::mouseClick(&strip, Qt::LeftButton, {}, strip.tabRect(0).center());
  ASSERT_TRUE(RunUntil([&] { return sections->isVisible(); }));
  EXPECT_EQ(sections->iconSize(), QSize(30, 29));
  const QImage picture = sections->viewport()->grab().toImage();
  SaveLook(picture, "section-pictures");
  for (int row = 0; row < sections->count(); ++row) {
    QListWidgetItem* item = sections->item(row);
    EXPECT_FALSE(item->icon().isNull()) << row;
    // The picture sits above the name: its band holds more than the background.
    const QRect cell = sections->visualItemRect(item);
    const QRect band(cell.left(), cell.top(), cell.width(), 29);
    EXPECT_GT(PixelsOtherThan(picture, band, picture.pixel(cell.left(), cell.top())), 60) << row;
    // Choosing a section with the mouse shows its page.
    QTest::mouseClick(sections->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(sections->currentRow(), row);
  }
}

// The set-up dialog of a fresh database: its caption and its prompts whole.
TEST_F(WindowLooksLive, TheSetUpDialogIsWideEnoughForItsCaptionAndPrompts) {
  bool looked = false;
  AnswerNextModal([&looked](QDialog& dialog) {
    auto* config = qobject_cast<TConfigForm*>(&dialog);
    if (!config) return int(QDialog::Rejected);
    looked = true;
    EXPECT_EQ(config->windowTitle(), "Administration User Configuration");
    EXPECT_GE(config->width(), CaptionWidth(*config));
    for (QLineEdit* edit : {config->edtName, config->edtUserName, config->edtDesc, config->edtEmail}) {
      const QString prompt = edit->property("Prompt").toString();
      EXPECT_GE(edit->width(), edit->fontMetrics().horizontalAdvance(prompt)) << prompt.toStdString();
    }
    const QImage picture = config->grab().toImage();
    SaveLook(picture, "setup-dialog");
    // The name's prompt reaches into the right part of its edit.
    const QRect edit(config->edtName->mapTo(config, QPoint(0, 0)), config->edtName->size());
    EXPECT_GT(PixelsOtherThan(picture, edit.adjusted(edit.width() / 2, 4, -4, -4),
                              picture.pixel(edit.right() - 3, edit.center().y())),
              5);
    return FillWindowFirstUser(dialog) ? int(QDialog::Accepted) : int(QDialog::Rejected);
  });
  AnswerAfterLogonWizard();
  TBrowserForm::TOptions options;
  options.RemoteUsersWaitMs = 2000;
  options.Engine = Engine;
  Window = std::make_unique<TBrowserForm>(std::move(options));
  ASSERT_TRUE(RunUntil([&] { return Window->StartupContinued(); }));
  ASSERT_TRUE(RunUntil([&] { return State() == csLoggedOn; }));
  ASSERT_TRUE(WaitUntilLogonOfferAnswered(*Window));
  EXPECT_TRUE(looked);
}

// A server that does not answer: the error box is readable and answerable,
// in front of the logon dialog that the failed connection opens.
TEST(WindowBoxes, TheConnectionErrorComesInFrontOfTheLogonDialogAndTakesAClick) {
  ASSERT_TRUE(testsupport::UseDataFolder(testsupport::NewTempFolder("window-boxes")));
  const int closedPort = testsupport::ListenOnFreeLoopbackPort();  // nothing listens there
  CmdLine().SetArguments({});
  {
    TSettings settings;
    settings.Load();
    settings.UseLocalServer = false;
    settings.RemoteServer = "127.0.0.1:" + std::to_string(closedPort);
    settings.Username = "ann";
    settings.Password = "right";
    settings.AutoLogin = true;  // it connects at once
    ASSERT_TRUE(settings.Save());
  }
  std::string boxText, logonSeen;
  bool boxEnabled = false, boxOverLogon = false, boxAnswered = false;
  AnswerNextModal([&](QDialog& logon) {
    logonSeen = logon.metaObject()->className();
    // The box shows over this dialog, whichever came first.
    QPointer<QMessageBox> box;  // a closed box may be freed
    ProcessMessagesUntil(
        [&] {
          for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<QMessageBox*>(window); found && found->isVisible()) box = found;
          return box != nullptr && box->parentWidget() == &logon;
        },
        30000);
    if (!box) return int(QDialog::Rejected);
    boxText = box->text().toStdString();
    boxEnabled = box->isEnabled();
    boxOverLogon = box->parentWidget() == &logon && logon.isEnabled();
    SaveLook(logon.grab().toImage(), "logon-under-error-box");
    SaveLook(box->grab().toImage(), "connection-error-box");
    QAbstractButton* ok = box->button(QMessageBox::Ok);
    if (ok) Click(*ok);
    boxAnswered = ProcessMessagesUntil([&] { return !box || !box->isVisible(); }, 5000);
    return int(QDialog::Rejected);
  });
  // The machine may offer the logon again after a cancel; cancels end it.
  for (int more = 0; more < 3; ++more) AnswerNextModal(int(QDialog::Rejected));
  TBrowserForm::TOptions options;
  options.StartServer = false;
  auto window = std::make_unique<TBrowserForm>(std::move(options));
  window->resize(1024, 720);
  window->show();
  ASSERT_TRUE(ProcessMessagesUntil([&] { return window->StartupContinued(); }, 30000));
  ASSERT_TRUE(ProcessMessagesUntil([&] { return !boxText.empty() || !logonSeen.empty(); }, 60000));
  ProcessMessagesUntil([&] { return boxAnswered && window->Logic().ConnectionState() == kStateFinal; }, 30000);
  EXPECT_EQ(logonSeen, "TLogonForm");
  EXPECT_NE(boxText.find("Error connecting to"), std::string::npos) << boxText;
  EXPECT_TRUE(boxEnabled) << "the box takes input";
  EXPECT_TRUE(boxOverLogon) << "the box belongs to the logon dialog, which stays enabled";
  EXPECT_TRUE(boxAnswered) << "a click on OK closes it";
  window->hide();
  window.reset();
  ClearModalAnswers();
  CmdLine().UseProcessArguments();
}
