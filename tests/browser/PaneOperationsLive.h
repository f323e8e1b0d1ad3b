// The whole main window on its own server, with three more clients of the
// same server: the administrator's "Admin", and the accounts "ann" and "bob"
// that make projects and items of their own. The window's pane operations
// are called with the records of the window's own collections; what they
// sent is read back from the server's tables once the window's echo has
// come back (every request before it has then been handled).
#pragma once

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMessageBox>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "FakeBrowserEngine.h"
#include "LoggedOnWindowTest.h"
#include "browser/operations/WindowPaneOperations.h"
#include "browser/session/flogonuser.h"
#include "core/Compress.h"
#include "core/HookIds.h"
#include "core/ohooks.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumProject.h"
#include "core/records/EnumResources.h"
#include "core/records/EnumSnippets.h"
#include "core/records/EnumURLs.h"
#include "core/records/Permissions.h"
#include "core/records/ResourceFields.h"
#include "server/BookmarkStore.h"
#include "server/ContentStore.h"
#include "server/OBrowserServer.h"
#include "server/ProjectProperties.h"
#include "server/ResourceStore.h"
#include "server/TableCache.h"
#include "testsupport/LiveClient.h"
#include "ui/forms/SeamRecorder.h"
#include "workspace/HistoryLiveServer.h"

class TPaneOperationsLive : public TLoggedOnWindowTest {
 protected:
  TPaneOperationsLive() : TLoggedOnWindowTest("pane-operations") { Engine = &FakeEngine; }
  void SetUp() override {
    TLoggedOnWindowTest::SetUp();
    seam::SetSeamRecorder([this](const std::string& name) { Seams.push_back(name); });
  }
  void TearDown() override {
    seam::SetSeamRecorder({});
    EXPECT_EQ(ClearModalAnswers(), 0u) << "every scripted answer was taken";
    if (QMessageBox* box = Window ? Window->LastBoxWidget() : nullptr) box->close();
    TLoggedOnWindowTest::TearDown();
  }

  TPaneOperations& Ops() { return Session().Projects()->Operations(); }
  const TProjectLists& Lists() { return Session().Projects()->Switch.Lists(); }
  TBrowserServer& Server() { return *Window->Server(); }

  // ---- the people and their projects -------------------------------------------
  // Admin, and ann and bob, who may make projects in "Work".
  void MakePeople() {
    ASSERT_TRUE(Admin.ConnectAndLogon(Address(), "admin", "secret"));
    ASSERT_TRUE(Admin.NewAccount("ann", "annpw"));
    ASSERT_TRUE(Admin.NewAccount("bob", "bobpw"));
    ASSERT_TRUE(Ann.ConnectAndLogon(Address(), "ann", "annpw"));
    ASSERT_TRUE(Bob.ConnectAndLogon(Address(), "bob", "bobpw"));
    for (testsupport::TLiveClient* person : {&Ann, &Bob})
      ASSERT_TRUE(Admin.Grant(person->UserId, testsupport::kWorkFolder, pcProjectAccess, prView | prAdd));
  }
  // A project `owner` makes, which `member` may view and whose bookmarks
  // and snippets the member holds `rights` on, its resources
  // `resourceRights` (0: none granted).
  int32_t NewProject(testsupport::TLiveClient& owner, const std::string& name, testsupport::TLiveClient& member,
                     uint8_t rights, uint8_t resourceRights) {
    const int32_t id = owner.NewProject(name);
    if (id <= 0 || !Admin.Grant(member.UserId, id, pcProjectAccess, prView | prModify)) return 0;
    for (uint8_t category : {pcBookmarks, pcResources, pcSnippets}) {
      const uint8_t granted = category == pcResources ? resourceRights : rights;
      if (granted != 0 && !Admin.Grant(member.UserId, id, category, granted)) return 0;
    }
    return id;
  }
  int32_t NewProject(testsupport::TLiveClient& owner, const std::string& name, testsupport::TLiveClient& member,
                     uint8_t rights) {
    return NewProject(owner, name, member, rights, rights);
  }
  static bool AddBookmark(testsupport::TLiveClient& client, int32_t project, const std::string& description,
                          const std::string& category) {
    TEnumBookmark bookmark;
    bookmark.Url = "http://127.0.0.1/" + std::to_string(project) + "/" + description;
    bookmark.Description = description;
    bookmark.Status = kBookmarked;
    bookmark.CategoryId = -1;  // the category named beside it, made when new
    client.Api.OpenProject(project, 0x02);
    client.Api.BookmarkProps(project, RecordText(bookmark), category, {});
    return client.Sync();
  }
  static bool AddSnippet(testsupport::TLiveClient& client, int32_t project, const std::string& caption) {
    TEnumSnippet snippet;
    snippet.Caption = caption;
    snippet.SourceUrl = "http://127.0.0.1/clips/" + std::to_string(project);
    snippet.Content = caption + " worth keeping";
    client.Api.OpenProject(project, 0x02);
    client.Api.SnippetUpdate(project, RecordText(snippet), "Clips");
    return client.Sync();
  }
  int32_t AddResource(int32_t project, int32_t creator, const std::string& description,
                      const std::string& fileName = "data.csv", const std::string& content = "wavelength,intensity\n") {
    TEnumResource resource;
    resource.Description = description;
    resource.CreatorId = creator;
    SetAddedFileName(resource, fileName);
    // Stored as a client uploads it: a compressed stream.
    TMemoryStream plain(content), compressed;
    CompressStream(kCompressImplode, plain, compressed);
    return historylive::StoreResourceAt(Server(), project, resource, compressed.TakeData(), "Data");
  }
  // Sets the project's author lock at the server (before the window opens it).
  bool LockProject(int32_t project) {
    TBrowserServer& server = Server();
    return server.RunInThread([&]() -> int32_t {
             THeldProject held(server, project);
             if (!held) return 0;
             held->Flags |= pfAuthorLock;
             return server.SaveProject(*held, true) ? 1 : 0;
           }) == 1;
  }

  // ---- the window ------------------------------------------------------------------
  // The project open with its lists (the resources only when the user may
  // see them), and the user's rights known.
  bool OpenLoaded(int32_t project, bool resourcesShown = true) {
    return OpenProject(project) && Loaded(project, resourcesShown);
  }
  // The open project's lists and the user's rights have arrived.
  bool Loaded(int32_t project, bool resourcesShown = true) {
    const TBrowserClient& client = *Window->Client();
    return RunUntil([&] {
      const TProjectLists& lists = Lists();
      return lists.ProjectId == project && lists.Bookmarks && lists.Bookmarks->IsComplete() &&
             (!resourcesShown || (lists.Resources && lists.Resources->IsComplete())) && lists.Snippets &&
             lists.Snippets->IsComplete() && lists.URLs && lists.URLs->IsComplete() &&
             client.Permissions.CanView(client.GetUserId(), project, pcProjectAccess);
    });
  }
  // The window's records with those descriptions, in that order.
  TBookmarkList BookmarkRecords(std::initializer_list<std::string> names) {
    TBookmarkList out;
    for (const std::string& name : names)
      for (const auto& bookmark : Lists().Bookmarks->Items())
        if (bookmark->Description == name) out.push_back(bookmark.get());
    EXPECT_EQ(out.size(), names.size());
    return out;
  }
  TResourceList ResourceRecords(std::initializer_list<std::string> names) {
    TResourceList out;
    for (const std::string& name : names)
      for (const auto& resource : Lists().Resources->Items())
        if (resource->Description == name) out.push_back(resource.get());
    EXPECT_EQ(out.size(), names.size());
    return out;
  }
  TSnippetList SnippetRecords(std::initializer_list<std::string> names) {
    TSnippetList out;
    for (const std::string& name : names)
      for (const auto& snippet : Lists().Snippets->Items())
        if (snippet->Caption == name) out.push_back(snippet.get());
    EXPECT_EQ(out.size(), names.size());
    return out;
  }
  // The next message box is answered with the button; its text is kept.
  void AnswerBox(int button) {
    AnswerNextModal([this, button](QDialog& dialog) {
      auto* box = qobject_cast<QMessageBox*>(&dialog);
      Boxes.push_back(box ? box->text().toStdString() : "(a dialog: " + dialog.windowTitle().toStdString() + ")");
      return button;
    });
  }
  // The error the window reported last (shown without a loop of its own), then closed.
  std::string ReportedError(uint16_t code) {
    const std::string prefix = "Error " + std::to_string(code) + ":";
    RunUntil([&] { return Window->LastShownBox().Text.rfind(prefix, 0) == 0; });
    if (QMessageBox* box = Window->LastBoxWidget()) box->close();
    return Window->LastShownBox().Text;
  }

  // ---- the server's rows -----------------------------------------------------------
  std::map<int32_t, TEnumBookmark> ServerBookmarks(int32_t project) {
    std::map<int32_t, TEnumBookmark> out;
    TBrowserServer& server = Server();
    server.RunInThread([&]() -> int32_t {
      TTableHold table = server.Table(TServerTable::Bookmarks, project);
      if (!table) return 0;
      for (table->First(); !table->Eof(); table->Next()) {
        TEnumBookmark row;
        if (server.BookmarkStore().ReadBookmarkRow(table.Get(), row)) out[row.Id] = row;
      }
      return 1;
    });
    return out;
  }
  TEnumResource ServerResource(int32_t project, int32_t id) {
    TEnumResource row;
    TBrowserServer& server = Server();
    server.RunInThread([&]() -> int32_t { return server.ResourceStore().FindResource(project, id, row) ? 1 : 0; });
    return row;
  }
  TEnumSnippet ServerSnippet(int32_t project, int32_t id) {
    TEnumSnippet row;
    TBrowserServer& server = Server();
    server.RunInThread([&]() -> int32_t { return server.ContentStore().FindSnippet(project, id, row) ? 1 : 0; });
    return row;
  }
  int32_t ServerVisits(int32_t project) {
    TBrowserServer& server = Server();
    return server.RunInThread([&]() -> int32_t {
      TTableHold table = server.Table(TServerTable::Nav, project);
      return table ? table->RecordCount() : -1;
    });
  }

  TFakeEngine FakeEngine;  // TearDown frees the window before it
  testsupport::TLiveClient Admin, Ann, Bob;
  std::vector<std::string> Boxes;
  std::vector<std::string> Seams;
};
