// A project server in the test process on a free loopback port, set up once
// for the resource properties dialog's tests: the administrator and "ann",
// who holds these resource rights:
//   Papers  - view, add, modify; category "Reports" with "notes.txt" and
//             "page.htm" (the administrator's)
//   Archive - view only
//   Locked  - author-locked, the administrator's; view, add, modify; holds
//             "plan.txt" (the administrator's)
// and the first run's community folder. Each test logs a client on as the
// main window would have it, Papers open.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <string>
#include <vector>

#include "core/ErrorRec.h"
#include "core/FileHeader.h"
#include "core/OCmdLine.h"
#include "core/Streams.h"
#include "core/ohooks.h"
#include "core/records/EnumProject.h"
#include "core/records/Permissions.h"
#include "core/records/ResourceFields.h"
#include "rpc/ReplicasProject.h"
#include "server/OBrowserServer.h"
#include "server/ResourceStore.h"
#include "testsupport/InProcessServer.h"
#include "testsupport/LiveClient.h"
#include "ui/forms/FBase.h"
#include "workspace/BookmarkLiveFixture.h"
#include "workspace/HistoryLiveServer.h"

namespace resourcelive {

using testsupport::Pump;
using testsupport::TLiveClient;

struct TResourceServer {
  TBrowserServer* Server = nullptr;
  int Port = 0;
  int32_t AdminId = 0, AnnId = 0;
  int32_t Papers = 0, Archive = 0, Locked = 0;
  int32_t ReportsCategory = 0;
  int32_t NotesId = 0, PageId = 0, PlanId = 0;

  std::string Address() const { return "127.0.0.1:" + std::to_string(Port); }
  bool Ready() const { return PlanId > 0; }

  // A resource stored as an upload stores it; its id, 0 when it failed.
  int32_t Store(int32_t project, int32_t creator, const std::string& description, const std::string& addedName,
                const std::string& category, const std::string& icon = {}) const {
    TEnumResource r;
    r.Description = description;
    r.CreatorId = creator;
    SetAddedFileName(r, addedName);
    SetResourceIconBytes(r, icon);
    return historylive::StoreResourceAt(*Server, project, r, "some words\n", category);
  }
  // The server's own row of a resource (false: none).
  bool Row(int32_t project, int32_t id, TEnumResource& out) const {
    return Server->RunInThread([&]() -> int32_t { return Server->ResourceStore().FindResource(project, id, out); }) != 0;
  }
  // The server's rows of a project whose added name is `name`.
  std::vector<TEnumResource> RowsNamed(int32_t project, const std::string& name, int32_t lastId = 200) const {
    std::vector<TEnumResource> rows;
    for (int32_t id = 1; id <= lastId; ++id) {
      TEnumResource r;
      if (Row(project, id, r) && AddedFileName(r) == name) rows.push_back(r);
    }
    return rows;
  }
};

inline TResourceServer SetUpResourceServer(const std::string& name) {
  TResourceServer s;
  const std::string folder = testsupport::NewTempFolder(name);
  if (folder.empty() || !testsupport::UseDataFolder(folder)) return s;
  s.Port = testsupport::ListenOnFreeLoopbackPort();
  s.Server = new TBrowserServer;
  if (!testsupport::StartServer(*s.Server)) return s;
  TLiveClient admin;
  if (!admin.ConnectAndCreateAdministrator(s.Address(), "admin", "secret")) return s;
  s.AdminId = admin.UserId;
  s.Papers = admin.NewProject("Papers");
  s.Archive = admin.NewProject("Archive");
  s.Locked = admin.NewProject("Locked", testsupport::kWorkFolder, pfAuthorLock);
  if (!admin.NewAccount("ann", "annpw")) return s;
  {
    TLiveClient ann;
    if (!ann.ConnectAndLogon(s.Address(), "ann", "annpw")) return s;
    s.AnnId = ann.UserId;
  }
  for (int32_t project : {s.Papers, s.Archive, s.Locked}) admin.Grant(s.AnnId, project, pcProjectAccess, prView);
  admin.Grant(s.AnnId, s.Papers, pcResources, prView | prAdd | prModify);
  admin.Grant(s.AnnId, s.Archive, pcResources, prView);
  admin.Grant(s.AnnId, s.Locked, pcResources, prView | prAdd | prModify);
  s.NotesId = s.Store(s.Papers, s.AdminId, "Field notes", "notes.txt", "Reports");
  s.PageId = s.Store(s.Papers, s.AdminId, "Saved page", "page.htm", "Reports", "old icon");
  s.PlanId = s.Store(s.Locked, s.AdminId, "The plan", "plan.txt", "Reports");
  TEnumResource notes;
  if (s.Row(s.Papers, s.NotesId, notes)) s.ReportsCategory = notes.CategoryId;
  return s;
}

inline void TearDownResourceServer(TResourceServer& s) {
  delete s.Server;
  s.Server = nullptr;
  CmdLine().UseProcessArguments();
}

// Logs the client on as the main window has it after logon with `project`
// open, the folders and ann's rights loaded.
inline bool LogOnAsWindow(TLiveClient& client, const TResourceServer& s, const std::string& user,
                          const std::string& password, int32_t project) {
  return bookmarklive::LogOnClientAsWindow(client, s.Address(), user, password, project, [&] {
    return client.Api.Folders.FindById(s.Papers) && client.Api.Folders.FindById(s.Locked) &&
           client.Api.Permissions.CanAdd(client.UserId, s.Papers, pcResources);
  });
}

// The project's resources as the client keeps them, held while the test
// runs (the dialog takes the same list), loaded.
class THeldResources {
 public:
  THeldResources(TBrowserClient& client, int32_t project) : fClient(client) {
    fClient.Resources.Acquire(project, fList);
    fClient.Categories.Acquire(project, fCategories);
  }
  ~THeldResources() {
    fClient.Resources.Release(fList);
    fClient.Categories.Release(fCategories);
  }
  bool Holds(int32_t id) {
    return Pump([&] { return fList && fList->FindById(id, 0) && fCategories && fCategories->CountCustom() > 0; });
  }
  TEnumResources2* List() const { return fList; }

 private:
  TBrowserClient& fClient;
  TEnumResources2* fList = nullptr;
  TProjectCategories2* fCategories = nullptr;
};

// Clicks the button of a box whose caption is `caption` and keeps its text.
inline void AnswerBoxWith(std::vector<std::string>& texts, const QString& caption) {
  AnswerNextModal([&texts, caption](QDialog& dialog) {
    auto& box = static_cast<QMessageBox&>(dialog);
    texts.push_back(box.text().toStdString());
    for (QAbstractButton* button : box.buttons())
      if (button->text() == caption) {
        button->click();
        return int(QDialog::Accepted);
      }
    return int(QDialog::Rejected);
  });
}

}  // namespace resourcelive
