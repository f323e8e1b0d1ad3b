// The blocked-URL list in the assembled, logged-on window (an administrator
// on the in-process server), driven by keys and clicks: pasting three lines
// of which two are not URLs, pasting a listed one again, adding through the
// dialog, editing a row, deleting several in one request, the menu with no
// project open, and blocking the page shown from the Project menu. The
// server's trace counts the requests; a blocked page is then refused by the
// window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "FakeBrowserEngine.h"
#include "LoggedOnWindowTest.h"
#include "TraceCapture.h"
#include "browser/viewer/FHtmlViewer.h"
#include "collab/BannedUrlsLBProxy.h"
#include "collab/BlockedUrlsPage.h"
#include "core/VersionedRecord.h"
#include "core/debug.h"
#include "core/records/BannedUrls.h"
#include "testsupport/LiveClient.h"
#include "web/tab/OBrowserTab.h"

namespace blockedurlslive {

class BlockedUrlsLive : public TLoggedOnWindowTest {
 protected:
  BlockedUrlsLive() : TLoggedOnWindowTest("blocked-urls-live") { Engine = &FakeEngine; }
  void TearDown() override {
    Page.reset();
    TLoggedOnWindowTest::TearDown();
  }

  void OpenPage() {
    Page = std::make_unique<TBlockedUrlsPage>(*Window->Client());
    Page->resize(500, 300);
    Page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Page.get()));
    FocusList();
  }
  // Keys go to the list: its window active, the list focused.
  void FocusList() {
    Page->activateWindow();
    QApplication::setActiveWindow(Page.get());
    List().setFocus();
    ASSERT_TRUE(RunUntil([this] { return QApplication::focusWidget() == &List(); }));
  }
  void Key(int key, Qt::KeyboardModifiers modifiers = {}) {
    FocusList();
    QTest::keyClick(&List(), Qt::Key(key), modifiers);
  }
  QListWidget& List() { return *Page->List(); }
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    for (int i = 0; i < List().count(); ++i) rows.push_back(List().item(i)->text().toStdString());
    return rows;
  }
  bool ShowsRows(const std::vector<std::string>& rows) {
    return RunUntil([&] { return Rows() == rows; });
  }
  // The menu opened with a right click on the list.
  QMenu* RightClick() {
    QMenu* menu = Page->Menu();
    const QPoint at(5, 5);
    QTest::mouseClick(List().viewport(), Qt::RightButton, {}, at);
    if (!menu->isVisible()) {
      QContextMenuEvent event(QContextMenuEvent::Mouse, at, List().viewport()->mapToGlobal(at));
      QApplication::sendEvent(List().viewport(), &event);
    }
    RunUntil([menu] { return menu->isVisible(); });
    return menu;
  }
  // The items enabled when the menu opens, by name.
  std::vector<std::string> EnabledItems() {
    QMenu* menu = RightClick();
    std::vector<std::string> names;
    for (QAction* item : menu->actions())
      if (!item->isSeparator() && item->isEnabled()) names.push_back(item->objectName().toStdString());
    QTest::keyClick(menu, Qt::Key_Escape);
    return names;
  }
  // Chooses a menu item with a right click, the arrow keys and Return.
  void Choose(const char* name) {
    QMenu* menu = RightClick();
    ASSERT_TRUE(menu->isVisible());
    auto active = [menu] { return menu->activeAction() ? menu->activeAction()->objectName().toStdString() : std::string(); };
    for (int i = 0; i < 12 && active() != name; ++i) QTest::keyClick(menu, Qt::Key_Down);
    ASSERT_EQ(active(), name);
    QTest::keyClick(menu, Qt::Key_Return);
  }
  // Answers the next message box, keeping its text.
  void AnswerBox(int button) {
    AnswerNextModal([this, button](QDialog& box) {
      Boxes.push_back(static_cast<QMessageBox&>(box).text().toStdString());
      return button;
    });
  }
  static size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  int32_t NewProject() {
    Admin = std::make_unique<testsupport::TLiveClient>();
    if (!Admin->ConnectAndLogon(Address(), "admin", "secret")) return 0;
    return Admin->NewProject("Optics");
  }

  TFakeEngine FakeEngine;  // TearDown frees the window before it
  std::unique_ptr<testsupport::TLiveClient> Admin;
  std::unique_ptr<TBlockedUrlsPage> Page;
  std::vector<std::string> Boxes;
};

TEST_F(BlockedUrlsLive, PasteAddDeleteAndTheMenuWithoutAProject) {
  OpenLoggedOnWindow();
  const int32_t project = NewProject();
  ASSERT_GT(project, 0);
  // An entry from another client shows in the list.
  TBannedURL seed;
  seed.UrlPattern = "http://127.0.0.1/seed";
  std::string record;
  ASSERT_TRUE(SaveBlockToStr(kRecordVersion, TBannedURL::Tag,
                             [&seed](TStream& s, uint16_t v) { seed.WriteToStream(s, v); }, record));
  Admin->Api.BanUrlUpdate(project, record);
  ASSERT_TRUE(Admin->Sync());
  ASSERT_NO_FATAL_FAILURE(OpenPage());
  ASSERT_TRUE(ShowsRows({"http://127.0.0.1/seed"}));

  // No project open: the requests have no project to go to.
  ASSERT_TRUE(CloseProject());
  QApplication::clipboard()->setText("127.0.0.1/valid");
  EXPECT_EQ(EnabledItems(), (std::vector<std::string>{"miCopy", "miSelectAll"}));

  ASSERT_TRUE(OpenProject(project));
  EXPECT_EQ(EnabledItems(), (std::vector<std::string>{"miAdd", "miDelete", "miEdit", "miCopy", "miPaste", "miSelectAll"}));

  auto trace = std::make_unique<TTraceCapture>();
  TraceOn = true;
  // Three lines, two of them not URLs: one request with the valid one.
  QApplication::clipboard()->setText("127.0.0.1/valid\r\nhttp://[bad\r\nhttp://:x:y");
  AnswerBox(QMessageBox::Ok);
  Key(Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Boxes, std::vector<std::string>{"2 URLs were not in the standard URL format and ignored"});
  ASSERT_TRUE(ShowsRows({"http://127.0.0.1/seed", "http://127.0.0.1/valid"}));
  // The same line again, in other case and untrimmed: nothing is sent.
  QApplication::clipboard()->setText("  HTTP://127.0.0.1/valid \r\n");
  Key(Qt::Key_V, Qt::ControlModifier);
  ASSERT_TRUE(SyncWindow());

  // "&Add..." with a suffix typed without its dot.
  AnswerNextModal([](QDialog& dialog) {
    QTest::keyClicks(dialog.findChild<QLineEdit*>("edtUrl"), "127.0.0.1/media");
    dialog.findChild<QCheckBox*>("chkContent")->click();
    QTest::keyClicks(dialog.findChild<QLineEdit*>("edtContent"), "mp3");
    return static_cast<int>(QDialog::Accepted);
  });
  Choose("miAdd");
  ASSERT_TRUE(ShowsRows({"127.0.0.1/media/*.mp3", "http://127.0.0.1/seed", "http://127.0.0.1/valid"}));

  // A double click edits the row in the dialog captioned for changes.
  std::string caption, url, suffix;
  AnswerNextModal([&](QDialog& dialog) {
    caption = dialog.windowTitle().toStdString();
    url = dialog.findChild<QLineEdit*>("edtUrl")->text().toStdString();
    auto* content = dialog.findChild<QLineEdit*>("edtContent");
    suffix = content->text().toStdString();
    content->selectAll();
    QTest::keyClicks(content, "ogg");
    return static_cast<int>(QDialog::Accepted);
  });
  const QPoint row = List().visualItemRect(List().item(0)).center();
  QTest::mouseClick(List().viewport(), Qt::LeftButton, {}, row);
  QTest::mouseDClick(List().viewport(), Qt::LeftButton, {}, row);
  EXPECT_EQ(caption, "Modify Blocked URL or Content");
  EXPECT_EQ(url, "127.0.0.1/media");
  EXPECT_EQ(suffix, ".mp3");
  ASSERT_TRUE(ShowsRows({"127.0.0.1/media/*.ogg", "http://127.0.0.1/seed", "http://127.0.0.1/valid"}));

  // Two selected, Delete: one question, one request with both ids.
  List().setCurrentRow(1, QItemSelectionModel::ClearAndSelect);
  QTest::mouseClick(List().viewport(), Qt::LeftButton, Qt::ControlModifier,
                    List().visualItemRect(List().item(2)).center());
  AnswerBox(QMessageBox::Yes);
  Key(Qt::Key_Delete);
  ASSERT_TRUE(ShowsRows({"127.0.0.1/media/*.ogg"}));
  EXPECT_EQ(Boxes.back(), "Unblock selected URLs?");
  ASSERT_TRUE(SyncWindow());
  TraceOn = false;
  const std::string text = trace->Text();
  EXPECT_EQ(Count(text, "TBrowserSClient.BanUrlAddBlock("), 1u);
  EXPECT_EQ(Count(text, "TBrowserSClient.BanUrlUpdate("), 2u);
  EXPECT_EQ(Count(text, "TBrowserSClient.BanUrlDelete("), 1u);

  // Ctrl+C copies the selected row with its line end.
  Key(Qt::Key_A, Qt::ControlModifier);
  Key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "127.0.0.1/media/*.ogg\r\n");
}

TEST_F(BlockedUrlsLive, BlockThisUrlBlocksThePageShownAndTheWindowRefusesIt) {
  OpenLoggedOnWindow();
  const int32_t project = NewProject();
  ASSERT_GT(project, 0);
  ASSERT_TRUE(OpenProject(project));
  ShowActiveWindow();
  const std::string page = "http://127.0.0.1/lasers/index.html";
  FakeEngine.AddPage(page, TFakeFrame{});
  THtmlViewerFrame& frame = *Window->Viewer();
  ASSERT_NE(frame.GoUrl(page, kGoNewTab), nullptr);
  ASSERT_TRUE(RunUntil([&] { return frame.CurrentBrowserTab() && frame.CurrentBrowserTab()->URL() == page; }));

  std::string offered;
  AnswerNextModal([&offered](QDialog& dialog) {
    auto* url = dialog.findChild<QLineEdit*>("edtUrl");
    offered = url->text().toStdString();
    url->selectAll();
    QTest::keyClicks(url, "127.0.0.1/lasers");
    return static_cast<int>(QDialog::Accepted);
  });
  ASSERT_TRUE(ChooseFromMenuBar("miProject", "miProjectBlockthisURL"));
  EXPECT_EQ(offered, page);
  TBrowserClient& client = *Window->Client();
  ASSERT_TRUE(RunUntil([&] { return client.BannedURLs.FindMatch(page) != nullptr; }));
  EXPECT_EQ(client.BannedURLs.FindMatch(page)->UrlPattern, "127.0.0.1/lasers");

  // Opening it again is refused before it navigates.
  AnswerBox(QMessageBox::Ok);
  const int tabs = frame.BrowserTabCount();
  frame.GoUrl(page, kGoNewTab);
  EXPECT_TRUE(RunUntil([&] { return !Boxes.empty(); }));
  EXPECT_EQ(Boxes, std::vector<std::string>{"The URLs containing \"127.0.0.1/lasers\" are blocked"});
  EXPECT_LE(frame.BrowserTabCount(), tabs + 1);
}

}  // namespace blockedurlslive
