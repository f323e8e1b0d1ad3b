// Blocked-URL requests from an untrusted client: single entries (record
// type 22), entry lists (record type 25) and delete requests, sent through
// the session operations BanUrlUpdate, BanUrlAddBlock and BanUrlDelete of an
// in-process server by a session that may add and mark blocked URLs but is
// not an administrator. The table is emptied before every input.
//
// Input: a sequence of requests, each {u8 kind (mod 3: entry, list,
// delete), u16 length, that many bytes}; a delete request's bytes are
// {i32 id, u8 mode, packed ids}. After every request: a refused request left
// the table as it was; and always, every row's URL column is its entry's
// URL, no URL has two rows, and no row was deleted for good.
#include <QCoreApplication>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>

#include "FuzzServer.h"
#include "core/records/BannedUrls.h"
#include "core/records/EnumFolders.h"

using namespace fuzzserver;

namespace {

TFuzzServer& World() {
  static TFuzzServer world;
  return world;
}
int32_t gProject = 0;

// Every row, checked: the URL column is the entry's, each URL once.
std::string CheckedRows(TBrowserServer& server, int32_t& count) {
  TTableHold t = server.Table(TServerTable::BannedUrls, TBrowserServer::kBannedUrlObject);
  Check(static_cast<bool>(t), "BU.dat cannot be opened");
  t->SetIndexFieldNames("Id");
  std::set<std::string> urls;
  std::string all;
  count = 0;
  for (t->First(); !t->Eof(); t->Next()) {
    TBannedURL entry;
    Check(server.ReadBannedUrlRow(t.Get(), entry), "a stored entry cannot be read");
    Check(t->GetFieldValue("URL").AsString() == entry.UrlPattern, "the URL column differs from the entry");
    Check(urls.insert(entry.UrlPattern).second, "a URL has two rows");
    all += t->GetFieldValue("Blob").AsString();
    ++count;
  }
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static QCoreApplication app(*argc, *argv);
  World() = StartFuzzServer("blocker", false);
  TFuzzServer& w = World();
  w.Server->RunInThread([&w] {
    gProject = NewProjectWithRights(w, "Fuzzed", pcBlockedUrls, prAdd | prDelete);
    return 1;
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TFuzzServer& w = World();
  w.Server->RunInThread([&] {
    TBrowserServer& server = *w.Server;
    {
      TTableHold t = server.Table(TServerTable::BannedUrls, TBrowserServer::kBannedUrlObject);
      Check(t && t->EmptyTable(), "BU.dat cannot be emptied");
    }
    size_t pos = 0;
    while (pos + 3 <= size) {
      const uint8_t kind = data[pos] % 3;
      const size_t length = std::min<size_t>(data[pos + 1] | data[pos + 2] << 8, size - pos - 3);
      const std::string bytes(reinterpret_cast<const char*>(data + pos + 3), length);
      pos += 3 + length;

      int32_t rowsBefore = 0, rowsAfter = 0;
      const std::string before = CheckedRows(server, rowsBefore);
      w.Session->Refused = false;
      if (kind == 0) {
        w.Session->BanUrlUpdate(gProject, bytes);
      } else if (kind == 1) {
        w.Session->BanUrlAddBlock(gProject, bytes);
      } else {
        int32_t id = 0;
        uint8_t mode = 0;
        if (bytes.size() >= 5) {
          memcpy(&id, bytes.data(), 4);
          mode = static_cast<uint8_t>(bytes[4]);
        }
        w.Session->BanUrlDelete(gProject, id, mode, bytes.size() >= 5 ? bytes.substr(5) : std::string());
      }
      const std::string after = CheckedRows(server, rowsAfter);
      if (w.Session->Refused) Check(after == before, "a refused request changed the table");
      Check(rowsAfter >= rowsBefore, "a row was deleted for good without an administrator");
    }
    return 1;
  });
  return 0;
}
