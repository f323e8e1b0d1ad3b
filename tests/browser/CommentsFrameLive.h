// The assembled main window logged on as "admin" to its own server, a
// project "Beam" another user ("bea", a live client of her own) bookmarked a
// page of with a comment, and the window's browser tab (fake host) on that
// page: the comments frame shows over the banner's place. Shared by the
// frame's live and on-display tests, which drive it by real keys and clicks.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QTest>
#include <memory>
#include <string>

#include "FakeBrowserEngine.h"
#include "LoggedOnWindowTest.h"
#include "browser/viewer/FHtmlViewer.h"
#include "browser/window/WindowChrome.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/Permissions.h"
#include "rpc/EnumBookmarks2.h"
#include "server/RecordBlobs.h"
#include "testsupport/LiveClient.h"
#include "ui/controls/CURLRichEdit.h"
#include "workspace/FBmComments.h"

inline constexpr const char* kBeamPage = "http://fake.test/beam-page";

class TCommentsFrameLive : public TLoggedOnWindowTest {
 protected:
  explicit TCommentsFrameLive(std::string folder) : TLoggedOnWindowTest(std::move(folder)) { Engine = &FakeEngine; }

  void SetUp() override {
    TLoggedOnWindowTest::SetUp();
    TFakeFrame page;
    page.Title = "Beam page";
    page.Text = "A page another user bookmarked.";
    FakeEngine.AddPage(kBeamPage, page);
  }
  void TearDown() override {
    BReplica.reset();
    if (Window) Window->hide();
    TLoggedOnWindowTest::TearDown();
  }

  THtmlViewerFrame& Frame() { return *Window->Viewer(); }
  TBookmarkComments* Comments() { return Window->Chrome()->Comments(); }

  // "Beam" made by the administrator's other client, "bea" granted on it; bea
  // bookmarks the page with a comment and follows the project's bookmarks in
  // a replica of her own.
  void BeaBookmarksThePage() {
    ASSERT_TRUE(Admin.ConnectAndLogon(Address(), "admin", "secret"));
    Project = Admin.NewProject("Beam");
    ASSERT_GT(Project, 0);
    ASSERT_TRUE(Admin.NewAccount("bea", "beapw"));
    ASSERT_TRUE(Bea.ConnectAndLogon(Address(), "bea", "beapw"));
    for (uint8_t category : {pcProjectAccess, pcBookmarks})
      ASSERT_TRUE(Admin.Grant(Bea.UserId, Project, category, prAll));
    Bea.Api.OpenProject(Project, 0x02);
    Bea.Api.BookmarkProps(Project, RecordText(CommentedBookmark(kBeamPage, "Beam profile", "bea's first note", Bea.UserId)),
                          "Prior art", {});
    ASSERT_TRUE(Bea.Sync());
    ASSERT_TRUE(Bea.Errors().empty()) << Bea.Errors().front();
    BReplica = std::make_unique<TEnumBookmarks2>(TReplicaContext{&Bea.Api, &Bea.Hub(), nullptr, nullptr});
    BReplica->SetProject(Project, {});
  }
  // A bookmark of the page with one new comment of the user's.
  static TEnumBookmark CommentedBookmark(const std::string& url, const std::string& description,
                                        const std::string& text, int32_t userId) {
    TEnumBookmark mark;
    mark.Url = url;
    mark.Description = description;
    mark.Status = kBookmarked;
    mark.CategoryId = -1;
    TBookmarkCommentRec comment;
    comment.Text = text;
    comment.UserId = static_cast<uint32_t>(userId);
    comment.Flags = bcfNew;
    comment.Time = NowUTC();
    mark.Comments.push_back(comment);
    return mark;
  }
  // The window open on "Beam", shown and active, its tab on the page.
  void OpenThePage() {
    ASSERT_TRUE(OpenProject(Project));
    Window->resize(1000, 700);
    Window->show();
    QApplication::setActiveWindow(Window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    ASSERT_NE(Frame().GoUrl(kBeamPage, kGoNewTab), nullptr);
    ASSERT_TRUE(RunUntil([&] { return Comments() && Comments()->isVisible() && Comments()->HasBookmark(); }))
        << "the comments frame shows the page's bookmark";
  }
  // The tab cursor stepped with the arrow keys.
  void StepTo(int index) {
    ILittleHorzTabs& tabs = *Comments()->tabsComments;
    for (int guard = 0; guard < 20 && tabs.CursorItem() != index; ++guard)
      QTest::keyClick(tabs.Widget(), tabs.CursorItem() < index ? Qt::Key_Right : Qt::Key_Left);
  }
  std::vector<std::string> Captions() {
    std::vector<std::string> out;
    ILittleHorzTabs& tabs = *Comments()->tabsComments;
    for (int i = 0; i < tabs.NumItems(); ++i) out.push_back(tabs.ItemCaption(i));
    return out;
  }
  // Text typed on the "+" tab, left with Tab.
  void TypeOnPlus(const QString& text) {
    StepTo(Comments()->tabsComments->NumItems() - 1);
    TURLRichEdit* field = Comments()->edtComments;
    QTest::mouseClick(field->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(RunUntil([&] { return field->hasFocus(); }));
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Tab);
  }
  // The server's copy of the page's bookmark, asked by bea.
  bool ServerCopy(TEnumBookmark& out) {
    static uint32_t request = 0x300;
    const uint32_t id = ++request;
    const size_t before = Bea.Api.Messages.size();
    Bea.Api.BookmarkGetByUrl(id, Project, kBeamPage);
    std::string text;
    const bool answered = testsupport::Pump([&] {
      for (size_t i = before; i < Bea.Api.Messages.size(); ++i)
        if (Bea.Api.Messages[i].Code == chBookmarkProps && static_cast<uint32_t>(Bea.Api.Messages[i].Value) == id) {
          text = Bea.Api.Messages[i].Text;
          return true;
        }
      return false;
    });
    return answered && LoadRecordText(text, out);
  }
  const TEnumBookmark* InBeasReplica() {
    const int index = BReplica->IndexOfURL(kBeamPage);
    return index >= 0 ? BReplica->GetItem(index) : nullptr;
  }

  TFakeEngine FakeEngine;  // TearDown frees the window before it
  testsupport::TLiveClient Admin, Bea;
  std::unique_ptr<TEnumBookmarks2> BReplica;
  int32_t Project = 0;
};
