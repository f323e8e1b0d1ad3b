// The keyword finder in the main window over the scripted fake engine: the
// toolbar's keyword button opens "Find Words/Keywords", which highlights the
// open project's keywords in every frame of the current page and walks the
// hits frame by frame; the word search of its first page; the pages it keeps
// per tab as tabs and frames come and go. Keys and clicks go to the real
// widgets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QTabBar>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "FakeBrowserEngine.h"
#include "FrameBodies.h"
#include "LoggedOnWindowTest.h"
#include "WindowTestSupport.h"
#include "analysis/FFind.h"
#include "analysis/KeywordTabs.h"
#include "browser/chrome/BrowserStatusPanels.h"
#include "browser/chrome/MainMenu.h"
#include "browser/chrome/CWebStatusBar.h"
#include "browser/ports/KeywordWindowPort.h"
#include "browser/window/WindowChrome.h"
#include "browser/viewer/FHtmlViewer.h"
#include "browser/viewer/ViewerToolbar.h"
#include "core/Guid.h"
#include "core/HookIds.h"
#include "core/OSettings.h"
#include "core/RegistryLists.h"
#include "core/ohooks.h"
#include "core/records/EnumProject.h"
#include "rpc/BrowserClient.h"
#include "ui/controls/EzRgnBtn.h"
#include "web/tab/OBrowserTab.h"
#include "web/tab/ZTWWebBrowser.h"

namespace {

constexpr const char* kKeywordRed = "rgb(255, 0, 0)";

class KeywordFinder : public testing::Test {
 protected:
  void SetUp() override {
    TBrowserForm::TOptions options;
    options.Engine = &Engine;
    Window = std::make_unique<TTestBrowserWindow>(false, std::move(options));
    ASSERT_TRUE(Window->Start());
    Frame().CloseBrowsers();
    Project.Keywords = "laser, diode";
    Frame().OpenProject = [this]() -> const TEnumProject* { return &Project; };
    Form().Chrome()->EnableProjectCommands(true);  // as an opened project does
    Form().resize(1000, 700);
    Form().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form()));
  }
  void TearDown() override {
    Window.reset();
    ClearModalAnswers();
    ProcessMessages();
  }
  TBrowserForm& Form() { return *Window->Form; }
  THtmlViewerFrame& Frame() { return *Form().Viewer(); }
  IBrowserHost& Host(TBrowserTabSheet& tab) { return tab.Browser()->Host(); }

  // A frameset of three frames (the middle one from the other origin).
  TBrowserTabSheet* OpenFrameset() {
    TFakeFrame top, left, middle, right;
    top.Title = "Frames";
    top.Frameset = true;
    left.Title = "Left";
    left.Text = "a laser and a diode and a laser";
    middle.Title = "Middle";
    middle.Text = "nothing to see";
    middle.OtherOrigin = true;
    right.Title = "Right";
    right.Text = "one diode";
    top.Children = {left, middle, right};
    return OpenAnalysed("http://fake.test/frames", top, 3);
  }
  // Opens the page in a new tab and waits until every body frame is rated.
  TBrowserTabSheet* OpenAnalysed(const std::string& url, const TFakeFrame& page, size_t bodies) {
    Engine.AddPage(url, page);
    TBrowserTabSheet* tab = Frame().GoUrl(url, kGoNewTab);
    if (!tab) return nullptr;
    const bool rated = ProcessMessagesUntil(
        [&] {
          size_t done = 0;
          for (const TFrameSnapshot& frame : Host(*tab).Frames()) {
            const TURLFrame* held = tab->FindFrame(frame.Id);
            if (!frame.Frameset && frame.Complete && held && held->Statistics()) ++done;
          }
          return done == bodies && !Host(*tab).Busy();
        },
        10000);
    return rated ? tab : nullptr;
  }
  int FrameTitled(TBrowserTabSheet& tab, const std::string& title) { return ::FrameTitled(Host(tab), title); }
  std::string Body(TBrowserTabSheet& tab, int frameId) { return FrameBody(Host(tab), frameId, 3000); }
  bool RedIn(TBrowserTabSheet& tab, const std::string& title) {
    return Body(tab, FrameTitled(tab, title)).find(kKeywordRed) != std::string::npos;
  }
  // The keyword button, clicked; the window once its page is scanned.
  TFindWordForm* ClickKeywordButton() {
    TEzRgnBtn& button = Frame().Toolbar().Button(TViewerToolbar::btnKeyWords);
    EXPECT_TRUE(button.Enabled());
    QTest::mouseClick(&button, Qt::LeftButton, {}, button.rect().center());
    TFindWordForm* form = Form().KeywordWindow().Form();
    if (!form || !ProcessMessagesUntil([&] { return form->isVisible() && Settled(*form); }, 5000)) return nullptr;
    return form;
  }
  static bool Settled(TFindWordForm& form) {
    TKeywordTabs& tabs = form.KeywordTabs();
    return tabs.Current() && !tabs.Working();
  }
  std::vector<std::string> Rows(TFindWordForm& form) {
    std::vector<std::string> rows;
    for (int i = 0; i < form.lbKeywordList->count(); ++i) rows.push_back(form.lbKeywordList->item(i)->text().toStdString());
    return rows;
  }
  int Hits(TFindWordForm& form) {
    int hits = 0;
    TPageFrames* page = form.KeywordTabs().Current();
    for (int i = 0; page && i < page->FrameCount(); ++i) hits += page->GetFrame(i)->HitCount();
    return hits;
  }
  void Press(QPushButton* button) {
    ASSERT_TRUE(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
  }
  // Focuses the combo's line and types, then Enter.
  void TypeFindText(TFindWordForm& form, const std::string& text) {
    form.activateWindow();
    QApplication::setActiveWindow(&form);
    QLineEdit* line = form.cbFindText->lineEdit();
    line->setFocus();
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Delete);
    QTest::keyClicks(line, QString::fromStdString(text));
    QTest::keyClick(line, Qt::Key_Return);
  }

  TFakeEngine Engine;  // outlives the window
  TEnumProject Project;
  std::unique_ptr<TTestBrowserWindow> Window;
};

}  // namespace

TEST_F(KeywordFinder, TheKeywordButtonHighlightsEveryFrameAndNextWalksThemInOrderWithTheEndQuestion) {
  TBrowserTabSheet* tab = OpenFrameset();
  ASSERT_NE(tab, nullptr);
  TFindWordForm* form = ClickKeywordButton();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->windowTitle(), "Find Words/Keywords");
  EXPECT_EQ(form->pageKeywords->currentIndex(), TFindWordForm::kKeywordPage);

  // One row per keyword, its hits summed over the frames; all selected.
  std::vector<std::string> rows = Rows(*form);
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, (std::vector<std::string>{"diode (2)", "laser (2)"}));
  EXPECT_EQ(form->lbKeywordList->selectedItems().size(), 2);

  // Records in frameset order, the FRAMESET document's first (never marked).
  TPageFrames& page = *form->KeywordTabs().Current();
  std::vector<int> order;
  for (const TFrameSnapshot& frame : Host(*tab).Frames()) order.push_back(frame.Id);
  ASSERT_EQ(page.FrameCount(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(page.GetFrame(i)->FrameId(), order[static_cast<size_t>(i)]) << i;
  ASSERT_TRUE(ProcessMessagesUntil([&] { return Hits(*form) == 4; }, 5000)) << Hits(*form);
  EXPECT_NE(Body(*tab, FrameTitled(*tab, "Left")).find("id=\"highlight\""), std::string::npos);
  EXPECT_EQ(Body(*tab, FrameTitled(*tab, "Middle")).find("highlight"), std::string::npos);
  EXPECT_EQ(Body(*tab, FrameTitled(*tab, "Frames")).find("highlight"), std::string::npos);

  // Next: three hits in the left frame, then the right one's.
  const char* expected[] = {"Left", "Left", "Left", "Right"};
  for (const char* frame : expected) {
    Press(form->btnNext);
    ASSERT_TRUE(ProcessMessagesUntil([&] { return RedIn(*tab, frame); }, 3000)) << frame;
  }
  EXPECT_FALSE(RedIn(*tab, "Left"));

  // Past the last hit: the end question; No keeps the last hit red.
  std::vector<std::string> asked;
  AnswerWindowBox(asked, QMessageBox::No);
  Press(form->btnNext);
  ASSERT_EQ(asked, (std::vector<std::string>{"Finished searching document - reset for new search?"}));
  EXPECT_TRUE(RedIn(*tab, "Right"));
  // Yes starts over: the next Next shows the first hit again.
  AnswerWindowBox(asked, QMessageBox::Yes);
  Press(form->btnNext);
  ASSERT_EQ(asked.size(), 2u);
  Press(form->btnNext);
  EXPECT_TRUE(ProcessMessagesUntil([&] { return RedIn(*tab, "Left") && !RedIn(*tab, "Right"); }, 3000));

  // Closing the window takes the highlighting away.
  form->activateWindow();
  QApplication::setActiveWindow(form);
  QTest::keyClick(form, Qt::Key_Escape);
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(ProcessMessagesUntil(
      [&] {
        return Body(*tab, FrameTitled(*tab, "Left")).find("highlight") == std::string::npos &&
               Body(*tab, FrameTitled(*tab, "Right")).find("highlight") == std::string::npos;
      },
      3000));
  EXPECT_NE(Body(*tab, FrameTitled(*tab, "Left")).find("a laser and a diode and a laser"), std::string::npos);
  // The tab's events are wired again and it is free for its own work.
  EXPECT_FALSE(tab->KeywordWork());
}

TEST_F(KeywordFinder, APageWithoutKeywordsShowsTheEmptyRowAndGreyButtons) {
  TFakeFrame plain;
  plain.Title = "Plain";
  plain.Text = "nothing of interest";
  ASSERT_NE(OpenAnalysed("http://fake.test/plain", plain, 1), nullptr);
  TFindWordForm* form = ClickKeywordButton();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(Rows(*form), (std::vector<std::string>{"<No library keywords found>"}));
  EXPECT_FALSE(form->btnNext->isEnabled());
  EXPECT_FALSE(form->btnPrevious->isEnabled());
  // A double click on that row asks for a keyword.
  std::vector<std::string> asked;
  AnswerWindowBox(asked, QMessageBox::Ok);
  QListWidget* list = form->lbKeywordList;
  const QPoint row = list->visualItemRect(list->item(0)).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row);  // a widget's double click comes alone
  EXPECT_FALSE(form->btnNext->isEnabled());
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row);
  EXPECT_EQ(asked, (std::vector<std::string>{"Select keyword(s) to find"}));
}

TEST_F(KeywordFinder, AnInlineFrameOfAnOrdinaryPageHasNoRecordOfItsOwn) {
  TFakeFrame page, inner;
  page.Title = "Outer";
  page.Text = "a laser outside";
  inner.Title = "Inner";
  inner.Text = "a diode inside";
  page.Children = {inner};
  TBrowserTabSheet* tab = OpenAnalysed("http://fake.test/outer", page, 2);
  ASSERT_NE(tab, nullptr);
  TFindWordForm* form = ClickKeywordButton();
  ASSERT_NE(form, nullptr);
  ASSERT_EQ(form->KeywordTabs().Current()->FrameCount(), 1);
  EXPECT_EQ(form->KeywordTabs().Current()->GetFrame(0)->FrameId(), FrameTitled(*tab, "Outer"));
}

TEST_F(KeywordFinder, TheWordPageFindsAPhraseOrEachWordAndTellsATextFoundNowhere) {
  TFakeFrame page;
  page.Title = "Beams";
  page.Text = "a laser beam, a laserbeam";
  TBrowserTabSheet* tab = OpenAnalysed("http://fake.test/beams", page, 1);
  ASSERT_NE(tab, nullptr);
  TFindWordForm* form = ClickKeywordButton();
  ASSERT_NE(form, nullptr);
  QTabBar* pages = form->pageKeywords->tabBar();
  QTest::mouseClick(pages, Qt::LeftButton, {}, pages->tabRect(TFindWordForm::kMultiWordPage).center());
  ASSERT_EQ(form->pageKeywords->currentIndex(), TFindWordForm::kMultiWordPage);
  ASSERT_TRUE(ProcessMessagesUntil([&] { return Settled(*form); }, 5000));

  struct TCase {
    bool AnyWord;
    std::vector<std::string> Found;  // texts and hits of the found keywords
  };
  const TCase cases[] = {
      {false, {"laser beam 1"}},           // the phrase, whole, once
      {true, {"beam 1", "laser 1", "laserbeam 1"}},  // each word, also inside a longer one
  };
  for (const TCase& c : cases) {
    // On the box itself (the widget stretches past its text).
    if (form->chkMatchAnyWord->isChecked() != c.AnyWord)
      QTest::mouseClick(form->chkMatchAnyWord, Qt::LeftButton, {}, QPoint(6, form->chkMatchAnyWord->height() / 2));
    ASSERT_EQ(form->chkMatchAnyWord->isChecked(), c.AnyWord);
    TypeFindText(*form, "laser beam");
    ASSERT_TRUE(ProcessMessagesUntil([&] { return Settled(*form) && !form->FindDirty(); }, 5000));
    std::vector<std::string> found;
    TPageFrames* current = form->KeywordTabs().Current();
    for (int i = 0; current && i < current->FrameCount(); ++i)
      if (const TKeywordStats* stats = current->GetFrame(i)->GetStats())
        for (const auto& keyword : stats->Found) found.push_back(keyword->Text + " " + std::to_string(keyword->Hits));
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, c.Found) << c.AnyWord;
    EXPECT_TRUE(ProcessMessagesUntil([&] { return Hits(*form) > 0; }, 3000)) << c.AnyWord;
    Press(form->btnNext);
    EXPECT_TRUE(ProcessMessagesUntil([&] { return Body(*tab, FrameTitled(*tab, "Beams")).find(kKeywordRed) != std::string::npos; },
                                     3000))
        << c.AnyWord;
  }

  // Enter on a text found nowhere: the box shows it with its "&", and the
  // combo has the focus again.
  std::vector<std::string> asked;
  AnswerWindowBox(asked, QMessageBox::Ok);
  TypeFindText(*form, "A&B");
  ASSERT_TRUE(ProcessMessagesUntil([&] { return !asked.empty(); }, 5000));
  EXPECT_EQ(asked, (std::vector<std::string>{"Search text \"A&B\" not found"}));
  EXPECT_TRUE(ProcessMessagesUntil([&] { return form->cbFindText->lineEdit()->hasFocus(); }, 3000));

  // Every text entered went to the history, newest first, at most 16, kept
  // per user and server.
  for (int i = 0; i < 17; ++i) {
    AnswerWindowBox(asked, QMessageBox::Ok);
    TypeFindText(*form, "word" + std::to_string(i));
    ASSERT_TRUE(ProcessMessagesUntil([&] { return asked.size() == static_cast<size_t>(i) + 2; }, 5000)) << i;
  }
  std::vector<std::string> kept;
  const std::string key = std::string(kSettingsKey) + "\\MRU" +
                          GuidToString(Form().Client()->ServerConfig.ServerId) +
                          std::to_string(Form().Client()->User.Id) + "\\Find";
  ASSERT_TRUE(LoadMRUList(HKEY_CURRENT_USER, key, kept));
  ASSERT_EQ(kept.size(), 16u);
  EXPECT_EQ(kept.front(), "word16");
  EXPECT_EQ(kept.back(), "word1");
  EXPECT_EQ(form->cbFindText->count(), 16);
}

// Opened on its Pathferret page from the Tools menu, the window's word
// page finds the words typed there: the page becomes the window's at the
// switch to the word page.
TEST_F(KeywordFinder, FromToolsPathferretTheWordPageFindsWhatIsTyped) {
  TFakeFrame page;
  page.Title = "Burrows";
  page.Text = "marmot one, marmot two, marmot three, marmot four, marmot five";
  TBrowserTabSheet* tab = OpenAnalysed("http://fake.test/burrows", page, 1);
  ASSERT_NE(tab, nullptr);
  // Tools > Pathferret... with a click on the menu's title and the arrow keys.
  Form().activateWindow();
  QApplication::setActiveWindow(&Form());
  QMenuBar* bar = Form().menuBar();
  QMenu* tools = Form().MainMenu().Menu("miTools");
  QAction* item = Form().MainMenu().Item("miToolsPathferret");
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(tools->menuAction()).center());
  ASSERT_TRUE(ProcessMessagesUntil([&] { return QApplication::activePopupWidget() == tools; }, 5000));
  for (int i = 0; i < tools->actions().size() && tools->activeAction() != item; ++i) QTest::keyClick(tools, Qt::Key_Down);
  ASSERT_EQ(tools->activeAction(), item);
  QTest::keyClick(tools, Qt::Key_Return);
  TFindWordForm* form = Form().KeywordWindow().Form();
  ASSERT_TRUE(ProcessMessagesUntil([&] { return form && form->isVisible(); }, 5000));
  ASSERT_EQ(form->pageKeywords->currentIndex(), TFindWordForm::kPathferretPage);

  QTabBar* pages = form->pageKeywords->tabBar();
  QTest::mouseClick(pages, Qt::LeftButton, {}, pages->tabRect(TFindWordForm::kMultiWordPage).center());
  ASSERT_EQ(form->pageKeywords->currentIndex(), TFindWordForm::kMultiWordPage);
  std::vector<std::string> asked;
  AnswerWindowBox(asked, QMessageBox::Ok);
  TypeFindText(*form, "marmot");
  ASSERT_TRUE(ProcessMessagesUntil([&] { return Settled(*form) && !form->FindDirty(); }, 5000));
  EXPECT_TRUE(ProcessMessagesUntil([&] { return Hits(*form) == 5; }, 3000)) << Hits(*form);
  Press(form->btnNext);
  EXPECT_TRUE(ProcessMessagesUntil([&] { return RedIn(*tab, "Burrows"); }, 3000)) << "highlighted";
  EXPECT_TRUE(asked.empty()) << asked.front();
  EXPECT_EQ(ClearModalAnswers(), 1u) << "no \"not found\" box";
}

// The pages it keeps per tab: freed when the project changes, released
// after a running pass when their tab goes; the status line's texts on the
// hub; the body emptied first only at engine level 4.0; ready statistics
// of a frame highlighted at once.
TEST_F(KeywordFinder, PagesFollowTabsProjectAndFrameStatistics) {
  TBrowserTabSheet* tab = OpenFrameset();
  ASSERT_NE(tab, nullptr);
  std::vector<std::string> status;
  const int kTag = 0;
  Form().Hooks().AddHook(hkKeywordStatus, MakeHookFn(this, &kTag, [&](int32_t code, intptr_t, const std::string& text) {
                           if ((code >> 8) == 0x82) status.push_back(text);
                         }));
  TFindWordForm* form = ClickKeywordButton();
  ASSERT_NE(form, nullptr);
  TKeywordTabs& tabs = form->KeywordTabs();
  ASSERT_TRUE(ProcessMessagesUntil([&] { return Hits(*form) == 4; }, 5000));
  EXPECT_NE(std::find(status.begin(), status.end(), "Highlighting document keywords..."), status.end());
  EXPECT_NE(std::find(status.begin(), status.end(), "Keyword highlighting complete"), status.end());
  // The main window's status line shows how the highlighting went.
  EXPECT_EQ(Form().Chrome()->StatusBar().Panels().Items(TBrowserStatusPanels::kStatusText).Text().toStdString(),
            "Keyword highlighting complete");

  // Level 4.0 empties each body before it is replaced: twice the calls.
  for (float version : {5.0f, 4.0f}) {
    tabs.ControlVersion = version;
    const int before = Engine.CallsSeen("setbody");
    ASSERT_TRUE(tabs.Rescan());
    ASSERT_TRUE(ProcessMessagesUntil([&] { return Settled(*form); }, 5000));
    // The three body frames switched off and on again.
    EXPECT_EQ(Engine.CallsSeen("setbody") - before, version == 4.0f ? 12 : 6) << version;
  }
  tabs.ControlVersion = 5.0f;

  // New statistics of a frame of the active tab: marked again at once.
  int changes = 0;
  const auto changed = tabs.OnChange;
  tabs.OnChange = [&](int code) {
    ++changes;
    changed(code);
  };
  const int left = FrameTitled(*tab, "Left");
  const std::string ref{char(left & 0xFF), char((left >> 8) & 0xFF), char((left >> 16) & 0xFF), char(left >> 24)};
  Form().Hooks().Fire(195, reinterpret_cast<intptr_t>(static_cast<QWidget*>(tab)), ref);
  EXPECT_TRUE(ProcessMessagesUntil([&] { return changes == 1 && Settled(*form); }, 5000));
  EXPECT_TRUE(tabs.Current()->FindFrame(left)->Highlighted);
  // Statistics about to be recomputed: the frame's marks go, its record
  // lets go of them.
  Form().Hooks().Fire(170, reinterpret_cast<intptr_t>(static_cast<QWidget*>(tab)), ref);
  EXPECT_EQ(tabs.Current()->FindFrame(left)->GetStats(), nullptr);
  EXPECT_TRUE(ProcessMessagesUntil(
      [&] { return Body(*tab, left).find("highlight") == std::string::npos; }, 3000));

  // The tab goes while its page's pass runs: the page is freed after it
  // (its host went, so the pass ends at its timeout).
  tabs.PassTimeoutMs = 500;
  ASSERT_TRUE(tabs.Rescan());
  ASSERT_TRUE(tabs.Working());
  Frame().CloseWindow2(tab, true);
  EXPECT_EQ(tabs.Current(), nullptr);
  EXPECT_EQ(tabs.PageCount(), 0u);
  EXPECT_TRUE(ProcessMessagesUntil([&] { return tabs.RetiredCount() == 0; }, 15000));

  // A project change frees every page.
  ASSERT_NE(OpenFrameset(), nullptr);
  ASSERT_TRUE(ProcessMessagesUntil([&] { return tabs.PageCount() > 0 && Settled(*form); }, 5000));
  Form().Hooks().Fire(hkProjectChanged, 0, std::string());
  EXPECT_EQ(tabs.PageCount(), 0u);
  EXPECT_EQ(tabs.Current(), nullptr);
  EXPECT_EQ(form->lbKeywordList->count(), 0);
  Form().Hooks().RemoveHook(MakeHookFn(this, &kTag, nullptr).Key);
}

// Another tab made current while the page's work runs: the page it leaves
// loses its marks once the work is over, and the new one is marked.
TEST_F(KeywordFinder, ATabLeftWhileItsPageIsBusyLosesItsMarksAfterwards) {
  TBrowserTabSheet* first = OpenFrameset();
  ASSERT_NE(first, nullptr);
  TFindWordForm* form = ClickKeywordButton();
  ASSERT_NE(form, nullptr);
  TKeywordTabs& tabs = form->KeywordTabs();
  ASSERT_TRUE(ProcessMessagesUntil([&] { return Hits(*form) == 4; }, 5000));
  TFakeFrame other;
  other.Title = "Other";
  other.Text = "another laser";
  TBrowserTabSheet* second = OpenAnalysed("http://fake.test/other", other, 1);
  ASSERT_NE(second, nullptr);
  Frame().ActivateTab(first);
  ASSERT_TRUE(ProcessMessagesUntil([&] { return tabs.CurrentTab() == first && Settled(*form); }, 5000));

  ASSERT_TRUE(tabs.Rescan());
  ASSERT_TRUE(tabs.Working());
  Frame().ActivateTab(second);
  EXPECT_EQ(tabs.CurrentTab(), second);
  EXPECT_TRUE(ProcessMessagesUntil(
      [&] {
        return Settled(*form) && Body(*first, FrameTitled(*first, "Left")).find("highlight") == std::string::npos &&
               Body(*second, FrameTitled(*second, "Other")).find("id=\"highlight\"") != std::string::npos;
      },
      5000));
  EXPECT_FALSE(first->KeywordWork());
}

// The window gives way while the application is minimised and while no
// browser tab is current, and comes back as it was.
TEST_F(KeywordFinder, TheWindowHidesWithTheApplicationAndWithoutABrowserTab) {
  ASSERT_NE(OpenFrameset(), nullptr);
  TFindWordForm* form = ClickKeywordButton();
  ASSERT_NE(form, nullptr);
  Form().Hooks().Fire((0x80 << 8) | hkAppMinimize, 0, std::string());
  EXPECT_FALSE(form->isVisible());
  Form().Hooks().Fire((0x81 << 8) | hkAppMinimize, 0, std::string());
  EXPECT_TRUE(form->isVisible());

  Frame().ActivateTab(Frame().FirstPageTab());
  EXPECT_TRUE(ProcessMessagesUntil([&] { return !form->isVisible(); }, 3000));
  Frame().ActivateTab(Frame().TabAtIndex(1));
  EXPECT_TRUE(ProcessMessagesUntil([&] { return form->isVisible(); }, 3000));
}

// The crawl settings of the results list's menu: the depth radio shows the
// stored depth (6 for none); before a crawl only its start is there to press.
TEST_F(KeywordFinder, TheResultsMenuShowsTheDepthAndOnlyTheStartWaitsToBePressed) {
  ASSERT_NE(OpenFrameset(), nullptr);
  TFindWordForm* form = ClickKeywordButton();
  ASSERT_NE(form, nullptr);
  QTabBar* pages = form->pageKeywords->tabBar();
  QTest::mouseClick(pages, Qt::LeftButton, {}, pages->tabRect(TFindWordForm::kPathferretPage).center());
  ASSERT_EQ(form->pageKeywords->currentIndex(), TFindWordForm::kPathferretPage);
  EXPECT_TRUE(form->btnPrevious->isEnabled());
  EXPECT_FALSE(form->btnNext->isEnabled());
  EXPECT_TRUE(form->btnPathferretReport->isEnabled());
  EXPECT_EQ(form->btnPrevious->property("glyph").toString(), "goworm");

  for (uint8_t stored : {uint8_t(0), uint8_t(3)}) {
    Form().Client()->User.CrawlDepth = stored;
    QWidget* list = form->lbWormLinks->viewport();
    QContextMenuEvent click(QContextMenuEvent::Mouse, list->rect().center(), list->mapToGlobal(list->rect().center()));
    QApplication::sendEvent(list, &click);
    ASSERT_TRUE(ProcessMessagesUntil([&] { return form->menuWormLinks->isVisible(); }, 3000));
    std::string checked;
    for (QAction* item : form->menuDepth->actions())
      if (item->isChecked()) checked += item->text().toStdString();
    EXPECT_EQ(checked, stored ? "3" : "6");
    EXPECT_EQ(form->menuDepth->actions().size(), 10);
    // Without result rows the row commands are greyed.
    EXPECT_FALSE(form->menuWormLinks->actions().front()->isEnabled());
    form->menuWormLinks->close();
  }
}

namespace {

// The same window logged on to its server: the crawl settings go to the
// user's record there, and the window goes at log-off.
class KeywordFinderLive : public TLoggedOnWindowTest {
 protected:
  KeywordFinderLive() : TLoggedOnWindowTest("keyword-finder") { Engine = &FakeEngine; }
  TFakeEngine FakeEngine;  // TearDown frees the window before it
};

}  // namespace

TEST_F(KeywordFinderLive, ChoosingADepthStoresItInTheUsersRecordAndLogOffReleasesTheWindow) {
  OpenLoggedOnWindow();
  ShowActiveWindow();
  TFakeFrame page;
  page.Title = "Page";
  page.Text = "a laser";
  FakeEngine.AddPage("http://fake.test/page", page);
  THtmlViewerFrame& frame = *Window->Viewer();
  ASSERT_NE(frame.GoUrl("http://fake.test/page", kGoNewTab), nullptr);
  TEzRgnBtn& button = frame.Toolbar().Button(TViewerToolbar::btnKeyWords);
  QTest::mouseClick(&button, Qt::LeftButton, {}, button.rect().center());
  TFindWordForm* form = Window->KeywordWindow().Form();
  ASSERT_TRUE(form && RunUntil([&] { return form->isVisible(); }));
  QTabBar* pages = form->pageKeywords->tabBar();
  QTest::mouseClick(pages, Qt::LeftButton, {}, pages->tabRect(TFindWordForm::kPathferretPage).center());
  const uint16_t flags = Window->Client()->User.Flags;
  ASSERT_NE(Window->Client()->User.CrawlDepth, 3);

  // Right click on the results, "Search Depth Level", "3".
  QWidget* list = form->lbWormLinks->viewport();
  QContextMenuEvent click(QContextMenuEvent::Mouse, list->rect().center(), list->mapToGlobal(list->rect().center()));
  QApplication::sendEvent(list, &click);
  QMenu* menu = form->menuWormLinks;
  ASSERT_TRUE(RunUntil([&] { return menu->isVisible(); }));
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(form->menuDepth->menuAction()).center());
  ASSERT_TRUE(RunUntil([&] { return form->menuDepth->isVisible(); }));
  QAction* three = form->menuDepth->actions().at(2);
  ASSERT_EQ(three->text(), "3");
  QTest::mouseClick(form->menuDepth, Qt::LeftButton, {}, form->menuDepth->actionGeometry(three).center());

  // The server keeps it and sends the user back: the window reads it there.
  ASSERT_TRUE(RunUntil([&] { return Window->Client()->User.CrawlDepth == 3; }));
  EXPECT_EQ(Window->Client()->User.Flags, flags);

  // Log-off releases the window.
  Session().ReleaseSessionWindows();
  EXPECT_EQ(Window->KeywordWindow().Form(), nullptr);
}
