// Visited pages from an untrusted client: the bytes are the navigation list
// (record type 11) of one AddUrls request, sent by a logged-on session with
// an open visit of a project it may modify, on an in-process server. The
// project's history and link summary are emptied before every input.
//
// After every request, accepted or refused: every history row is readable
// and carries the session's user and visit number, and no URL has two
// link-summary rows.
#include <QCoreApplication>
#include <cstdint>
#include <set>
#include <string>

#include "FuzzServer.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumFolders.h"
#include "core/records/EnumURLs.h"

using namespace fuzzserver;

namespace {

TFuzzServer& World() {
  static TFuzzServer world;
  return world;
}
int32_t gProject = 0;

int32_t CheckedHistory(TBrowserServer& server, const TUserSession& visit) {
  TTableHold t = server.Table(TServerTable::Nav, gProject);
  Check(static_cast<bool>(t), "Nav.dat cannot be opened");
  t->SetIndexFieldNames("Id");
  for (t->First(); !t->Eof(); t->Next()) {
    TEnumUrl entry;
    Check(server.ReadNavRow(t.Get(), entry), "a stored entry cannot be read");
    Check(entry.UserId == visit.UserId && entry.SessionNo == visit.SessionNo, "an entry lost its visit");
  }
  return t->RecordCount();
}

int32_t CheckedLinks(TBrowserServer& server) {
  TTableHold t = server.Table(TServerTable::Bookmarks, gProject);
  Check(static_cast<bool>(t), "BM.dat cannot be opened");
  t->SetIndexFieldNames("BookmarkId");
  std::set<std::string> urls;
  for (t->First(); !t->Eof(); t->Next()) {
    TEnumBookmark bookmark;
    Check(server.ReadBookmarkRow(t.Get(), bookmark), "a stored link cannot be read");
    Check(urls.insert(bookmark.Url).second, "a URL has two link rows");
  }
  return t->RecordCount();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static QCoreApplication app(*argc, *argv);
  World() = StartFuzzServer("visitor", false);
  TFuzzServer& w = World();
  w.Server->RunInThread([&w] {
    gProject = NewProjectWithRights(w, "Fuzzed", pcProjectAccess, prView | prModify);
    TEnumProject project;
    project.Id = gProject;
    project.Kind = fkProject;
    project.Name = "Fuzzed";
    Check(w.Server->SaveProject(project, false), "no project row");
    w.Session->UserSession = w.Server->OpenUserSession(w.UserId, gProject);
    Check(w.Session->UserSession != nullptr, "no visit");
    return 1;
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TFuzzServer& w = World();
  w.Server->RunInThread([&] {
    TBrowserServer& server = *w.Server;
    {
      TTableHold nav = server.Table(TServerTable::Nav, gProject);
      TTableHold links = server.Table(TServerTable::Bookmarks, gProject);
      Check(nav && nav->EmptyTable() && links && links->EmptyTable(), "the tables cannot be emptied");
      TEnumProject* project = nullptr;
      Check(server.GetProject(gProject, project), "project gone");
      project->LimitsStatus.NavEntryCount = 0;  // the history limit stays out of the way
      server.ReleaseProject(project);
    }
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    w.Session->Refused = false;
    w.Session->AddUrls(gProject, bytes);
    CheckedHistory(server, *w.Session->UserSession);
    CheckedLinks(server);
    return 1;
  });
  return 0;
}
