// A project server in the test process on a free loopback port, set up once
// for the bookmark dialog's tests: an administrator, the user "ann" with
// limited rights, and projects:
//   Current  - ann: view, add, modify bookmarks; holds kStoredUrl with a comment
//   Optics   - ann: view and add bookmarks
//   Archive  - ann: view bookmarks only
//   Library  - a keyword library of 250 characters
//   Locked   - author-locked; ann: view, add, modify bookmarks; holds
//              kStoredUrl with the administrator's comment
// Each test logs a client on as the main window would have it: its hub the
// main hub, the folder tree, users and permission lists loaded, Current open.
#pragma once

#include <gtest/gtest.h>

#include <QMessageBox>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ErrorRec.h"
#include "core/HookIds.h"
#include "core/OCmdLine.h"
#include "core/VersionedRecord.h"
#include "core/ohooks.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumProject.h"
#include "core/records/Permissions.h"
#include "server/OBrowserServer.h"
#include "server/RecordBlobs.h"
#include "testsupport/InProcessServer.h"
#include "testsupport/LiveClient.h"
#include "ui/forms/FBase.h"
#include "workspace/BookmarkPropsRules.h"

namespace bookmarklive {

using testsupport::Pump;
using testsupport::TLiveClient;

inline const std::string kStoredUrl = "http://127.0.0.1/stored";
inline const std::string kStoredComment = "first note";

struct TServerSetUp {
  TBrowserServer* Server = nullptr;
  int Port = 0;
  int32_t AdminId = 0, AnnId = 0;
  int32_t AdminScrapbook = 0, AnnScrapbook = 0;
  int32_t Current = 0, Optics = 0, Archive = 0, Library = 0, Locked = 0;
  int32_t StoredId = 0;

  std::string Address() const { return "127.0.0.1:" + std::to_string(Port); }
  bool Ready() const { return StoredId > 0; }
};

// A new project under the "Work" folder with a keyword library; its id, 0
// when refused.
inline int32_t NewProjectWithKeywords(TLiveClient& admin, const std::string& name, const std::string& keywords,
                                      uint8_t flags = 0) {
  TEnumProject project;
  project.ParentId = testsupport::kWorkFolder;
  project.Name = name;
  project.Kind = fkProject;
  project.Keywords = keywords;
  project.Flags = flags;
  const size_t before = admin.Api.Messages.size();
  admin.Api.ProjectCreate(RecordText(project), {}, {}, {}, {}, 0, 0, {});
  int32_t id = 0;
  Pump([&] {
    for (size_t i = before; i < admin.Api.Messages.size(); ++i)
      if (admin.Api.Messages[i].Code == testsupport::kProjectCreated) id = admin.Api.Messages[i].Value;
    return id != 0 || admin.Closed;
  });
  return id;
}

// The bookmark a project holds for a URL, asked by `client` (false: none).
inline bool StoredBookmark(TLiveClient& client, int32_t project, const std::string& url, TEnumBookmark& out) {
  static uint32_t request = 0x100;
  const uint32_t id = ++request;
  const size_t before = client.Api.Messages.size();
  client.Api.BookmarkGetByUrl(id, project, url);
  std::string text;
  bool answered = false;
  Pump([&] {
    for (size_t i = before; i < client.Api.Messages.size(); ++i)
      if (client.Api.Messages[i].Code == chBookmarkProps && static_cast<uint32_t>(client.Api.Messages[i].Value) == id) {
        text = client.Api.Messages[i].Text;
        answered = true;
      }
    return answered || client.Closed;
  });
  out = TEnumBookmark();
  return answered && !text.empty() && LoadRecordText(text, out);
}

// The user record the logon answer brought.
inline TEnumUser LoggedOnUser(const TLiveClient& client) {
  TEnumUser user;
  for (const testsupport::TLiveMsg& m : client.Api.Messages)
    if (m.Code == 0x8008) LoadRecordText(m.Text, user);
  return user;
}

inline TServerSetUp SetUpServer(const std::string& name) {
  TServerSetUp s;
  const std::string folder = testsupport::NewTempFolder(name);
  if (folder.empty() || !testsupport::UseDataFolder(folder)) return s;
  s.Port = testsupport::ListenOnFreeLoopbackPort();
  s.Server = new TBrowserServer;
  if (!testsupport::StartServer(*s.Server)) return s;
  TLiveClient admin;
  if (!admin.ConnectAndCreateAdministrator(s.Address(), "admin", "secret")) return s;
  s.AdminId = admin.UserId;
  s.AdminScrapbook = LoggedOnUser(admin).ScrapbookFolderId;
  s.Current = admin.NewProject("Current");
  s.Optics = admin.NewProject("Optics");
  s.Archive = admin.NewProject("Archive");
  s.Library = NewProjectWithKeywords(admin, "Library", std::string(250, 'k'));
  s.Locked = NewProjectWithKeywords(admin, "Locked", "", pfAuthorLock);
  if (!admin.NewAccount("ann", "annpw")) return s;
  {
    TLiveClient ann;
    if (!ann.ConnectAndLogon(s.Address(), "ann", "annpw")) return s;
    s.AnnId = ann.UserId;
    s.AnnScrapbook = LoggedOnUser(ann).ScrapbookFolderId;
  }
  for (int32_t project : {s.Current, s.Optics, s.Archive, s.Library, s.Locked})
    admin.Grant(s.AnnId, project, pcProjectAccess, prView);
  admin.Grant(s.AnnId, s.Current, pcBookmarks, prView | prAdd | prModify);
  admin.Grant(s.AnnId, s.Optics, pcBookmarks, prView | prAdd);
  admin.Grant(s.AnnId, s.Archive, pcBookmarks, prView);
  admin.Grant(s.AnnId, s.Locked, pcBookmarks, prView | prAdd | prModify);

  TEnumBookmark stored;
  stored.Url = kStoredUrl;
  stored.Description = "stored page";
  stored.CategoryId = 1;
  TBookmarkCommentRec comment;
  comment.Text = kStoredComment;
  comment.UserId = static_cast<uint32_t>(s.AdminId);
  comment.Flags = bcfNew;
  stored.Comments.push_back(comment);
  if (!admin.AddBookmarks(s.Locked, {stored}) || !admin.AddBookmarks(s.Current, {stored})) return s;
  TEnumBookmark found;
  if (StoredBookmark(admin, s.Current, kStoredUrl, found)) s.StoredId = found.Id;
  return s;
}

inline void TearDownServer(TServerSetUp& s) {
  delete s.Server;
  s.Server = nullptr;
  CmdLine().UseProcessArguments();
}

// Logs the client on as the main window has it after logon with `project`
// open: folders, users, memberships and permissions followed, the project's
// record asked for; true once `loaded` holds and the server has caught up.
inline bool LogOnClientAsWindow(TLiveClient& client, const std::string& address, const std::string& user,
                                const std::string& password, int32_t project, const std::function<bool()>& loaded) {
  if (!client.ConnectAndLogon(address, user, password)) return false;
  client.Api.User.Id = client.UserId;
  SetMainHub(&client.Hub());
  client.Api.Folders.SetActive(true);
  client.Api.Users.SetActive(true);
  client.Api.Memberships.SetActive(true);
  client.Api.Permissions.SetActive(true);
  client.Api.OpenProject(project, 0x02);
  client.Api.CurrentProjectId = project;
  TEnumProject* record = nullptr;
  client.Api.Projects.Acquire(project, record);
  return Pump([&] {
    return loaded() && client.Api.Projects.FindProject(project) &&
           !client.Api.Projects.FindProject(project)->Name.empty();
  }) && client.Sync();
}

// Logs the client on and loads what the dialog reads, as the main window
// has it after logon with `project` open.
inline bool LogOnAsWindow(TLiveClient& client, const TServerSetUp& s, const std::string& user,
                          const std::string& password, int32_t project) {
  return LogOnClientAsWindow(client, s.Address(), user, password, project, [&] {
    return client.Api.Folders.FindById(s.Current) && client.Api.Folders.FindById(s.Library) &&
           client.Api.Users.FindById(s.AnnId) && CanAddBookmarks(client.Api, s.Current);
  });
}

// Errors reported on this thread while it lives.
class TErrorCatcher {
 public:
  TErrorCatcher() {
    SetThreadErrorHandler([this](const TDoErrorRec& rec) { Reported.push_back(rec); });
  }
  ~TErrorCatcher() { SetThreadErrorHandler(nullptr); }
  std::vector<TDoErrorRec> Reported;
};

// Holds the lookup answers (channel chBookmarkProps) the client receives
// until the test opens it (again after Close), then passes them on on its own hub, which the
// dialog under test listens to: the answer then always arrives while the
// test's scripted answer for the dialog runs, never before it.
class TLookupGate {
 public:
  explicit TLookupGate(THooks& from) : fFrom(from) {
    fHandler = MakeHookFn(this, &kTag, [this](int32_t code, intptr_t data, const std::string& text) {
      if (fOpen)
        Hub.Fire(code, data, text);
      else
        fHeld.push_back({code, data, text});
    });
    fFrom.AddHook(chBookmarkProps, fHandler);
  }
  ~TLookupGate() { fFrom.RemoveHook(fHandler); }
  // Holds the answers again (the next dialog's).
  void Close() { fOpen = false; }
  void Open() {
    fOpen = true;
    std::vector<THeld> held = std::move(fHeld);
    for (const THeld& h : held) Hub.Fire(h.Code, h.Data, h.Text);
  }

  THooks Hub{MainHubFirst, MainHubLast};

 private:
  struct THeld {
    int32_t Code;
    intptr_t Data;
    std::string Text;
  };
  static inline const char kTag = 0;
  THooks& fFrom;
  THookEvent fHandler;
  bool fOpen = false;
  std::vector<THeld> fHeld;
};

// Answers the next message box with `button` and keeps its text.
inline void AnswerBox(std::vector<std::string>& texts, int button) {
  AnswerNextModal([&texts, button](QDialog& box) {
    texts.push_back(static_cast<QMessageBox&>(box).text().toStdString());
    return button;
  });
}

}  // namespace bookmarklive
