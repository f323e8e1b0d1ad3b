// The web-search bar in the assembled main window, logged on to the
// in-process server: shown from its corner item, its engine table edited on
// the options dialog's WebSearch page and stored on the server, a search
// run with real keys opening the result page (served by the HTTP peer) in a
// new tab marked as a search page; and the domain-lookup button beside it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include "FakeBrowserEngine.h"
#include "LoggedOnWindowTest.h"
#include "ServedPages.h"
#include "analysis/OSearchProxy.h"
#include "browser/chrome/FControlBar.h"
#include "browser/chrome/MainMenu.h"
#include "browser/ports/CollabWindowPort.h"
#include "browser/viewer/FHtmlViewer.h"
#include "browser/viewer/ViewerToolbar.h"
#include "browser/window/WindowChrome.h"
#include "collab/FConfig.h"
#include "core/HookIds.h"
#include "core/OSettings.h"
#include "core/records/EnumURLs.h"
#include "core/records/SearchSettings.h"
#include "rpc/ReplicasCached.h"
#include "testsupport/LiveClient.h"
#include "testsupport/PythonPeers.h"
#include "ui/controls/CBrowserComboBox.h"
#include "ui/controls/CCaptionPageControl.h"
#include "web/tab/OBrowserTab.h"
#include "web/tab/OURLFrame.h"

namespace {

class WebSearchLive : public TLoggedOnWindowTest {
 protected:
  WebSearchLive() : TLoggedOnWindowTest("web-search-live") { Engine = &FakeEngine; }
  void TearDown() override {
    Urls.reset();
    B.Disconnect();
    if (Window) Window->hide();
    TLoggedOnWindowTest::TearDown();
  }

  TSearchProxy& Bar() { return *Window->Chrome()->SearchBar(); }
  TCaptionPageControl& BarPages() { return *Window->Chrome()->SearchPages(); }
  THtmlViewerFrame& Frame() { return *Window->Viewer(); }
  void ClickCorner(const char* name) {
    auto* button = Window->MainMenu().CornerBar()->findChild<QAbstractButton*>(QString(name) + "Button");
    ASSERT_NE(button, nullptr) << name;
    ASSERT_TRUE(button->isEnabled()) << name;
    QTest::mouseClick(button, Qt::LeftButton);
  }
  bool BarShown() {
    return BarPages().isVisible() && Window->Chrome()->ControlBar().BannerArea()->currentWidget() == &BarPages();
  }
  // The engine table on the options dialog's WebSearch page: a new engine in
  // the first tab's first list, typed cell by cell and made the default, then
  // the page's save step (which OK runs).
  void AddEngineThroughOptions(const std::string& name, const std::string& command) {
    TConfigForm form(Window.get());
    form.SetSearchSettings(Window->Client()->SearchSettings);
    form.pcConfig->setCurrentWidget(form.tsWebSearch);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QTest::mouseClick(form.btnWSNewEng1, Qt::LeftButton);
    QTableWidget* grid = form.sgEngines1;
    const int row = grid->rowCount() - 1;
    for (auto [column, text] : {std::pair{1, name}, std::pair{2, command}}) {
      if (column != 1) {
        grid->setFocus();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, column)).center());
        QTest::keyClick(grid, Qt::Key_F2);
      }
      QLineEdit* editor = nullptr;
      for (QLineEdit* open : grid->viewport()->findChildren<QLineEdit*>())
        if (open->isVisible()) editor = open;
      ASSERT_NE(editor, nullptr) << "no cell editor for column " << column;
      QTest::keyClicks(editor, QString::fromStdString(text));
      QTest::keyClick(editor, Qt::Key_Return);
      ProcessMessages();
    }
    QTest::mouseClick(form.btnWSDefEng1, Qt::LeftButton);
    ASSERT_EQ(form.CheckWebSearch(), "");
    ASSERT_TRUE(form.SaveWebSearch(*Window->Client()));
    form.hide();
  }

  TFakeEngine FakeEngine;  // TearDown frees the window before it
  testsupport::THttpPeer Pages;
  testsupport::TLiveClient B;
  std::unique_ptr<TEnumURLS2> Urls;
};

TEST_F(WebSearchLive, ASearchFromTheBarOpensItsResultPageInANewTabMarkedAsASearchPage) {
  ASSERT_TRUE(Pages.Started()) << Pages.Error();
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());
  // After the logon the bar holds the built-in table, hidden.
  ASSERT_NE(Window->Chrome()->SearchBar(), nullptr);
  EXPECT_EQ(BarPages().Tabs().size(), 3);
  EXPECT_EQ(BarPages().toolTip(), "Right-click to edit your personal search engine settings");
  EXPECT_FALSE(BarPages().isVisible());

  // The corner's WebSearch item shows the bar in the banner area and hides it again.
  ClickCorner("miWebSearch");
  ASSERT_TRUE(RunUntil([&] { return BarShown(); }));
  // A right click on it opens the options dialog on its WebSearch page.
  {
    std::string title, page;
    AnswerNextModal([&](QDialog& dialog) {
      title = dialog.windowTitle().toStdString();
      if (auto* form = qobject_cast<TConfigForm*>(&dialog)) page = form->pcConfig->currentWidget()->objectName().toStdString();
      return static_cast<int>(QDialog::Rejected);
    });
    QTest::mouseClick(&BarPages(), Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(ClearModalAnswers(), 0u) << "the dialog opened";
    EXPECT_EQ(title, "Configuration");
    EXPECT_EQ(page, "tsWebSearch");
  }
  ClickCorner("miWebSearch");
  ASSERT_TRUE(RunUntil([&] { return !BarPages().isVisible(); }));

  // An engine of the peer, stored on the server: the bar reloads from the
  // change (event 39) and chooses it, its list's new default.
  const std::string command = Pages.URL("/docs/find?q=<SEARCHTEXT>");
  ASSERT_NO_FATAL_FAILURE(AddEngineThroughOptions("Peer search", command));
  ASSERT_TRUE(RunUntil([&] { return Bar().List1->currentText() == "Peer search"; }));
  ASSERT_TRUE(B.ConnectAndLogon(Address(), "admin", "secret"));
  std::string stored;
  ASSERT_TRUE(RunUntil([&] {
    for (const testsupport::TLiveMsg& m : B.Api.Messages)
      if (m.Code == chSearchSettings) stored = m.Text;
    return !stored.empty();
  })) << "the logon's search settings (event 39)";
  TSearchSettings atServer;
  ASSERT_TRUE(atServer.LoadFromStr(stored)) << "a new logon hands the table back";
  EXPECT_EQ(atServer.GetItem(0)->List1Commands.back(), command);
  EXPECT_EQ(atServer, Window->Client()->SearchSettings);

  // The search: typed, Enter, "new tab" chosen with its key.
  const std::string result = Pages.URL("/docs/find?q=laser+diode");
  ASSERT_NO_FATAL_FAILURE(servedpages::ServeThroughFakeEngine(FakeEngine, result));
  const int32_t project = Window->CurrentProjectId();
  Urls = std::make_unique<TEnumURLS2>(TReplicaContext{&B.Api, &B.Hub(), nullptr, nullptr});
  B.Api.OpenProject(project, 0x02);
  Urls->SetProject(project, {});
  // B's arrival in the project brings the collaboration window up, and a
  // window shown closes any open popup: the search's tab prompt comes after.
  ASSERT_TRUE(RunUntil([&] { return Window->CollabWindow().VisitorCount() > 0; }));
  // By keyboard: the corner item's access key shows the bar; typed into the
  // box clicked, Enter searches.
  auto* corner = Window->MainMenu().CornerBar()->findChild<QAbstractButton*>("miWebSearchButton");
  ASSERT_NE(corner, nullptr);
  EXPECT_EQ(corner->text(), "Web&Search") << "drawn with its access key";
  ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());
  QTest::keyClick(Window.get(), Qt::Key_S, Qt::AltModifier);
  ASSERT_TRUE(RunUntil([&] { return BarShown(); })) << "Alt+S";
  QTest::mouseClick(Bar().SearchBox->lineEdit(), Qt::LeftButton);
  QWidget* box = QApplication::focusWidget();
  ASSERT_TRUE(box == Bar().SearchBox || box == Bar().SearchBox->lineEdit());
  QTest::keyClicks(box, "laser diode");
  QTest::keyClick(box, Qt::Key_Return);
  ASSERT_TRUE(RunUntil([&] { return Bar().TabPrompt() && Bar().TabPrompt()->isVisible(); }));
  QTest::keyClick(Bar().TabPrompt(), Qt::Key_N);
  ASSERT_TRUE(RunUntil([&] {
    const TBrowserTabSheet* tab = Frame().CurrentBrowserTab();
    return tab && tab->URL() == result && !tab->Frames().empty();
  }));
  const TURLFrame& top = *Frame().CurrentBrowserTab()->Frames().front();
  EXPECT_TRUE(top.Entry().Flags & kEntrySearchPage) << "the result page is marked";
  EXPECT_FALSE(BarPages().isVisible()) << "the bar gives way after its search";
  EXPECT_EQ(Bar().GetSearchHistory().front(), "laser diode");
  // Closing the tab hands its visit to the server.
  ClickCorner("miClose");
  ASSERT_TRUE(RunUntil([&] { return !Frame().CurrentBrowserTab() || Frame().CurrentBrowserTab()->URL() != result; }));
  ASSERT_TRUE(RunUntil([&] {
    for (const auto& entry : Urls->Items())
      if (entry->Url == result) return (entry->Flags & kEntrySearchPage) != 0;
    return false;
  })) << [&] {
    std::string seen;
    for (const auto& entry : Urls->Items()) seen += entry->Url + " " + std::to_string(entry->Flags) + "; ";
    return seen;
  }();
}

TEST_F(WebSearchLive, TheDomainLookupButtonOpensTheLookupAndItsRightPressEditsTheAddress) {
  ASSERT_TRUE(Pages.Started()) << Pages.Error();
  OpenLoggedOnWindow();
  ASSERT_NO_FATAL_FAILURE(ShowActiveWindow());
  QToolButton* whoIs = Frame().Toolbar().WhoIsButton();
  ASSERT_NE(whoIs, nullptr);
  EXPECT_EQ(whoIs->toolTip(), "Click here to lookup this domain name - right click to change settings");

  // The right press: the dialog, where a new address is typed and OK clicked.
  const std::string lookup = Pages.URL("/docs/whois?domain=<DOMAIN>");
  std::string caption;
  AnswerNextModal([&](QDialog& dialog) {
    caption = dialog.windowTitle().toStdString();
    auto* edit = dialog.findChild<QLineEdit*>("edtSearchUrl");
    edit->selectAll();
    QTest::keyClicks(edit, QString::fromStdString(lookup));
    QTest::mouseClick(dialog.findChild<QPushButton*>("btnOk"), Qt::LeftButton);
    return static_cast<int>(QDialog::Accepted);
  });
  QTest::mouseClick(whoIs, Qt::RightButton);
  EXPECT_EQ(caption, "Website WHOIS Lookup URL");
  EXPECT_EQ(Window->Settings().WhoIsURL, lookup);

  // The click: the address box's domain, without "www.", in a new tab.
  const std::string opened = Pages.URL("/docs/whois?domain=127.0.0.1");
  ASSERT_NO_FATAL_FAILURE(servedpages::ServeThroughFakeEngine(FakeEngine, opened));
  Frame().UrlBox().setEditText(QString::fromStdString(Pages.URL("/docs/any.html")));
  QTest::mouseClick(whoIs, Qt::LeftButton);
  ASSERT_TRUE(RunUntil([&] {
    const TBrowserTabSheet* tab = Frame().CurrentBrowserTab();
    return tab && tab->URL() == opened;
  }));
}

}  // namespace
