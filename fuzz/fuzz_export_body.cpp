// The body of a project export file over arbitrary bytes, read into a new
// project of an in-process server: section offsets, each section's list
// record, resource sizes. The first byte picks the body's format version
// (the version gates, its low two bits) and the importing user (bit 2: an
// administrator, whose import creates the users the server lacks; else a
// plain user, whose import creates none); the rest is the body. A refused
// body stores nothing: no project, no files, no users. An accepted one is
// removed again, so the database stays small.
#include <cstddef>
#include <cstdint>
#include <string>

#include <QCoreApplication>

#include "FuzzServer.h"
#include "core/ErrorRec.h"
#include "server/ProjectImport.h"

namespace {

fuzzserver::TFuzzServer& World() {
  static fuzzserver::TFuzzServer world;
  return world;
}

int32_t& AdministratorId() {
  static int32_t id = 0;
  return id;
}

int32_t Rows(TBrowserServer& server, TServerTable table, int32_t object = 0) {
  TTableHold t = server.Table(table, object);
  return t ? t->RecordCount() : -1;
}

int32_t Children(TBrowserServer& server) {
  TEnumFolder* top = nullptr;
  if (!server.GetFolder(1, top)) return -1;
  const int32_t n = static_cast<int32_t>(top->Children.Count());
  server.ReleaseFolder(top);
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzzserver::LeakCheckAtTheEndOnly(argc, argv);
  static QCoreApplication app(*argc, *argv);
  World() = fuzzserver::StartFuzzServer("importer", false);
  World().Server->RunInThread([] {
    AdministratorId() = fuzzserver::NewAccount(*World().Server, "chief", true);
    // An input touches more tables than the cache keeps open by default;
    // each table closed to make room is flushed and synced, which made a
    // run take a tenth of a second.
    World().Server->Tables->SetLimit(64);
    World().Server->StorePermissions({{World().UserId, 1, pcProjectAccess, prView | prAdd}});
    return 1;
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static constexpr uint16_t kVersions[] = {25, 61, 115, 120};
  const uint16_t version = kVersions[data[0] % 4];
  fuzzserver::TFuzzServer& w = World();
  w.Server->RunInThread([&] {
    TBrowserServer& server = *w.Server;
    const int32_t users = Rows(server, TServerTable::Users);
    const int32_t blocked = Rows(server, TServerTable::BannedUrls, TBrowserServer::kBannedUrlObject);
    const int32_t children = Children(server);
    TMemoryStream body(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    TExportProjectInfo info;
    TImportProjectRequest request;
    request.FolderId = 1;
    request.UserId = (data[0] & 4) ? AdministratorId() : w.UserId;
    int32_t id = 0;
    ClearLastErr();
    if (server.ReadProjectBody(body, version, info, id, request)) {
      fuzzserver::Check(id > 0, "an import without a project");
      fuzzserver::Check((data[0] & 4) || Rows(server, TServerTable::Users) == users, "a plain user's import made users");
      // Clean up what the accepted body stored.
      server.DeleteFolder(id);
      TTableHold t = server.Table(TServerTable::Users);
      t->SetIndexFieldNames("UserId");
      while (t->RecordCount() > users && t->SetRecNo(t->RecordCount())) t->Delete();
      t.Release();
      TTableHold b = server.Table(TServerTable::BannedUrls, TBrowserServer::kBannedUrlObject);
      b->SetIndexFieldNames("Id");
      while (b->RecordCount() > blocked && b->SetRecNo(b->RecordCount())) b->Delete();
    } else {
      fuzzserver::Check(LastErr().Code != 0, "a refusal without an error");
      fuzzserver::Check(Rows(server, TServerTable::Users) == users, "a refused body left users");
      fuzzserver::Check(Rows(server, TServerTable::BannedUrls, TBrowserServer::kBannedUrlObject) == blocked,
                        "a refused body left blocked URLs");
      fuzzserver::Check(Children(server) == children, "a refused body left a project");
    }
    return 1;
  });
  return 0;
}
