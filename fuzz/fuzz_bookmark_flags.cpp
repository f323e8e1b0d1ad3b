// The link checker's bookmark marks from an untrusted client: the first
// byte picks BookmarkVerify (even) or BookmarkSetFlags (odd), the next two
// are the record count, the rest the record bytes. Only what the request
// stub lets through reaches the session: a count whose records fit the bytes
// left; the records are handed over in a buffer of exactly that size. The
// session is logged on with Bookmarks [modify] on a project of eight rows,
// four of them bookmarked.
//
// After every request: the project still has its eight rows, each readable,
// and no row was made or unmade a bookmark nor marked for deletion.
#include <QCoreApplication>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "FuzzServer.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumFolders.h"

using namespace fuzzserver;

namespace {

constexpr uint8_t kServerBits = 0x01 | 0x40;

TFuzzServer& World() {
  static TFuzzServer world;
  return world;
}
int32_t gProject = 0;
std::map<int32_t, uint8_t> gServerBits;  // bookmark id: its server bits as seeded

void CheckRows(TBrowserServer& server) {
  TTableHold t = server.Table(TServerTable::Bookmarks, gProject);
  Check(static_cast<bool>(t), "BM.dat cannot be opened");
  Check(t->RecordCount() == static_cast<int32_t>(gServerBits.size()), "the bookmark rows changed in number");
  t->SetIndexFieldNames("BookmarkId");
  for (t->First(); !t->Eof(); t->Next()) {
    TEnumBookmark bookmark;
    Check(server.ReadBookmarkRow(t.Get(), bookmark), "a bookmark row cannot be read");
    auto seeded = gServerBits.find(bookmark.Id);
    Check(seeded != gServerBits.end(), "a bookmark row changed its id");
    Check((bookmark.Status & kServerBits) == seeded->second, "a mark changed the server's own status bits");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static QCoreApplication app(*argc, *argv);
  World() = StartFuzzServer("linkchecker", false);
  TFuzzServer& w = World();
  w.Server->RunInThread([&w] {
    gProject = NewProjectWithRights(w, "Checked", pcBookmarks, prView | prModify);
    for (int i = 0; i < 8; ++i) {
      TEnumBookmark b;
      b.Url = "http://127.0.0.1/page" + std::to_string(i);
      b.Status = i % 2 ? 0x01 : (i == 4 ? 0x40 : 0x00);
      bool appended = false;
      Check(w.Server->StoreBookmark(nullptr, gProject, appended, false, b), "no bookmark row");
      gServerBits[b.Id] = b.Status & kServerBits;
    }
    return 1;
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const bool verify = (data[0] & 1) == 0;
  int32_t count = 0;
  std::memcpy(&count, data + 1, 2);  // 0..65535
  if (data[0] & 0x80) count = -count;
  const size_t recordSize = verify ? 17 : 5;
  const size_t left = size - 3;
  // The stub refuses a negative count or one whose records do not fit.
  if (count < 0 || static_cast<size_t>(count) * recordSize > left) return 0;
  std::vector<uint8_t> records(data + 3, data + 3 + static_cast<size_t>(count) * recordSize);
  TFuzzServer& w = World();
  w.Server->RunInThread([&] {
    w.Session->Refused = false;
    if (verify)
      w.Session->BookmarkVerify(gProject, count, records.data());
    else
      w.Session->BookmarkSetFlags(gProject, count, records.data());
    Check(!w.Session->Refused, "a request within the stub's limits was refused");
    CheckRows(*w.Server);
    return 1;
  });
  return 0;
}
