// Change files from an untrusted briefcase server: the bytes are a journal
// (header, entries: time, request packet, id count, id records) replayed on
// an in-process server by a user who may open the project and nothing more.
// The journal GUID is fixed and the source project is the fuzzed one, so
// every input reaches the entries; the journal object is made afresh for
// every input, so replay positions and id maps do not pile up.
//
// After every input: the replay ended with success or one of its own
// errors, its id map reads back, and no snippet (which the user may not
// add) reached the project.
#include <QCoreApplication>
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzServer.h"
#include "core/records/ProjectRecords.h"
#include "core/records/RecordTags.h"
#include "server/OBriefcaseJournal.h"
#include "server/ServerErrors.h"

using namespace fuzzserver;

namespace {

TFuzzServer& World() {
  static TFuzzServer world;
  return world;
}
int32_t gProject = 0;

bool KnownOutcome(uint16_t code) {
  return (code >= 2400 && code <= 2409) || (code >= 7980 && code <= 7999);
}

void CheckEmpty(TBrowserServer& server, TServerTable table, const char* what) {
  TTableHold t = server.Table(table, gProject);
  Check(static_cast<bool>(t), what);
  Check(t->RecordCount() == 0, what);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  LeakCheckAtTheEndOnly(argc, argv);
  static QCoreApplication app(*argc, *argv);
  World() = StartFuzzServer("traveller", false);
  TFuzzServer& w = World();
  w.Server->RunInThread([&w] {
    // An input touches more tables than the cache keeps open by default;
    // each table closed to make room is flushed and synced, which made a
    // run take a tenth of a second.
    w.Server->Tables->SetLimit(64);
    gProject = NewProjectWithRights(w, "Home study", pcProjectAccess, prView | prModify);
    return 1;
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TFuzzServer& w = World();
  std::string bytes(reinterpret_cast<const char*>(data), size);
  const TGuid fixed{0x5EED5EED, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
  if (bytes.size() >= 20) {
    const std::string guid = GuidToBytes(fixed);
    bytes.replace(0, 16, guid);
    std::memcpy(bytes.data() + 16, &gProject, 4);
  }
  w.Server->RunInThread([&] {
    TBrowserServer& server = *w.Server;
    server.Journal = std::make_unique<TBriefcaseJournal>();
    server.Journal->ReplayUserId = w.UserId;
    TExportProjectInfo info;
    info.HomeServerId = server.Config->ServerId;
    TMemoryStream s(bytes);
    int32_t project = 0;
    ClearLastErr();
    const bool ok = server.Journal->Replay(s, 120, {}, {}, 0, project, info);
    Check(ok || KnownOutcome(LastErr().Code), "a replay failed with an error of another kind");
    std::string blob;
    if (server.GetBriefcaseBlob(fixed, blob) && !blob.empty())
      Check(LoadBlockFromStr(blob, rtChangeFile, [](TStream& p, uint16_t) {
              const uint32_t n = ReadU32(p);
              Check(static_cast<int64_t>(n) * 16 == p.Remaining(), "the id map is not whole");
              p.SetPosition(p.Size());
            }),
            "the id map cannot be read back");
    CheckEmpty(server, TServerTable::Snippets, "a snippet was stored");
    // What a replay may store (visited pages, their links, tours, forum
    // posts) goes, so that the tables do not grow from input to input.
    for (TServerTable table : {TServerTable::Nav, TServerTable::Bookmarks, TServerTable::Tours, TServerTable::Forums}) {
      TTableHold t = server.Table(table, gProject);
      Check(t && t->EmptyTable(), "a table cannot be emptied");
    }
    return 1;
  });
  return 0;
}
