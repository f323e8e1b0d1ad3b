// Category changes from an untrusted client: whole category lists (record
// type 34) and single categories (record type 60), sent by a logged-on
// session that may change the project's properties, through the session
// operations ProjectCategoriesUpdate and CategoryUpdate of an in-process
// server (started once per process; the project's categories are reset
// before every input).
//
// Input: a sequence of requests, each {u8 kind (even: list, odd: single
// category), u16 length, that many bytes}. Every request must end in a
// refusal on the error channel that leaves the categories as they were, or
// in a clean store: ids unique, NextId at or beyond every id, and the
// project as read back from its table equal to the one the server holds.
#include <QCoreApplication>
#include <cstdint>
#include <set>
#include <string>

#include "FuzzServer.h"
#include "core/records/EnumFolders.h"
#include "server/ProjectProperties.h"

using fuzzserver::Check;

namespace {

struct TWorld {
  TBrowserServer* Server = nullptr;
  fuzzserver::TFuzzSession* Session = nullptr;
  int32_t ProjectId = 0;
};

TWorld& World() {
  static TWorld world;
  return world;
}

void StartWorld() {
  const fuzzserver::TFuzzServer started = fuzzserver::StartFuzzServer("fuzzer", false);
  TWorld& w = World();
  w.Server = started.Server;
  w.Session = started.Session;
  w.Server->RunInThread([&w, &started] {
    w.ProjectId = w.Server->CreateFolder(1, started.UserId, 0, "Fuzzed", fkProject);
    Check(w.ProjectId != 0, "no project");
    w.Server->StorePermissions({{started.UserId, w.ProjectId, pcProjectProperties, prModify}});
    return 1;
  });
}

// The project's categories as the server holds them, and as its table does.
void Categories(TWorld& w, TProjectCategories& held, TProjectCategories& stored) {
  {
    THeldProject project(*w.Server, w.ProjectId);
    Check(static_cast<bool>(project), "project gone");
    held.Assign(project->Categories);
  }
  w.Server->PurgeProjects(0);
  THeldProject project(*w.Server, w.ProjectId);
  Check(static_cast<bool>(project), "project not stored");
  stored.Assign(project->Categories);
}

void CheckClean(const TProjectCategories& list) {
  std::set<int32_t> ids;
  for (const auto& entry : list.Items()) {
    Check(ids.insert(entry->Id).second, "a category id appears twice");
    Check(entry->Id <= list.NextId || entry->Id == 0, "NextId behind an id");
  }
}

void ResetProject(TWorld& w) {
  THeldProject project(*w.Server, w.ProjectId);
  project->Categories.Clear();
  project->Categories.NextId = 0;
  project->Categories.AddWithId(TProjectCategories::kUnknownName, 1);
  project->Categories.AddWithId(TProjectCategories::kUnbookmarkedName, 0);
  project->Categories.AddWithId("Claims", 2);
  project->Categories.ItemById(2)->BookmarkCount = 3;
  w.Server->SaveProject(*project, false);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static QCoreApplication app(*argc, *argv);
  StartWorld();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TWorld& w = World();
  w.Server->RunInThread([&] {
    ResetProject(w);
    size_t pos = 0;
    while (pos + 3 <= size) {
      const uint8_t kind = data[pos];
      const size_t length = std::min<size_t>(data[pos + 1] | data[pos + 2] << 8, size - pos - 3);
      const std::string bytes(reinterpret_cast<const char*>(data + pos + 3), length);
      pos += 3 + length;

      TProjectCategories before, unused;
      Categories(w, before, unused);
      w.Session->Refused = false;
      if (kind % 2 == 0) {
        w.Session->ProjectCategoriesUpdate(w.ProjectId, bytes);
      } else {
        w.Session->CategoryUpdate(w.ProjectId, bytes);
      }
      TProjectCategories held, stored;
      Categories(w, held, stored);
      if (w.Session->Refused) {
        Check(held == before, "a refused request changed the categories");
      } else {
        CheckClean(held);
        Check(held == stored, "the stored categories differ from the held ones");
      }
    }
    return 1;
  });
  return 0;
}
