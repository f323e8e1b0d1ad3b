// Speed of the project search (operation 8) on the in-process server.
//
// project_search: one project of 10,000 bookmarks, each with a description,
//   keywords and two comments; a search for three words that all of 400
//   bookmarks hold (in a comment) while many others hold one or two of
//   them. The client side acknowledges every chunk at once, as a client on
//   the same machine would. ours = seconds from the request to the last
//   chunk; peer = 2 s, the time a user waits for a search of one project
//   before it feels slow; ratio = peer/ours (above 1 is faster). hits and
//   hits_per_s on the same line.
//
// "BENCH project_search ours=<s> peer=2 ratio=<peer/ours> hits=<n> hits_per_s=<n>".
#include <QCoreApplication>
#include <filesystem>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BenchSmoke.h"
#include "core/OCmdLine.h"
#include "core/TimeUtils.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumFolders.h"
#include "core/records/SearchBlob.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "server/AsyncStreams.h"
#include "server/OBrowserSClient.h"
#include "server/OBrowserServer.h"
#include "server/RecordBlobs.h"
#include "testsupport/InProcessServer.h"

namespace {

using Clock = std::chrono::steady_clock;
const int kBookmarks = benchsmoke::Pick(10000, 250);
constexpr int kEveryHit = 25;  // 400 hits (10 in smoke mode)
constexpr double kPeerSeconds = 2.0;
constexpr uint32_t kHandle = 8;

// A session whose messages stay in memory.
class TBenchSession : public TBrowserSClient {
 public:
  explicit TBenchSession(TBrowserServer& server) : TBrowserSClient(server, Info()) {}
  void SendMessage(int32_t code, int32_t value, const std::string& text) override {
    if (value == static_cast<int32_t>(kHandle)) Last.push_back({code, text});
  }
  struct TMsg {
    int32_t Code;
    std::string Text;
  };
  std::vector<TMsg> Last;

 private:
  static TRPCClientInfo Info() {
    TRPCClientInfo info;
    info.ComputerName = "bench";
    info.ProductName = "Corvallumen Browser";
    info.FormatVersion = 120;
    return info;
  }
};

bool IsChunk(int32_t code) {
  const int32_t kind = code & 0xFFFF;
  return kind == (scChunk | chProjectSearch) || kind == (0x8100 | chProjectSearch) ||
         kind == (0x8000 | chProjectSearch);
}

std::string Filler(int i) {
  static const char* words[] = {"optical", "bench", "grating", "laser", "mirror", "filter", "lens", "prism"};
  std::string text;
  for (int k = 0; k < 12; ++k) text += std::string(words[(i * 7 + k * 3) % 8]) + " ";
  return text;
}

// The project's bookmarks, written straight into its table.
bool WriteBookmarks(TBrowserServer& server, int32_t projectId, int32_t userId) {
  TTableHold t = server.Table(TServerTable::Bookmarks, projectId);
  if (!t) return false;
  for (int i = 0; i < kBookmarks; ++i) {
    TEnumBookmark b;
    b.Url = "http://pages.example/" + std::to_string(i);
    b.Description = "Page " + std::to_string(i) + " " + Filler(i) + (i % 3 == 0 ? "zephyr" : "");
    b.Keywords = i % 5 == 0 ? "quartz, nebula" : "lens, prism";
    b.CreatorId = userId;
    b.CategoryId = 1;
    b.Comments.push_back({1, Filler(i + 1), 0, static_cast<uint32_t>(userId), 0});
    const std::string second = i % kEveryHit == 0 ? "zephyr quartz nebula seen together" : Filler(i + 2);
    b.Comments.push_back({2, second, 0, static_cast<uint32_t>(userId), 0});
    t->Append();
    t->SetFieldValue("LastModified", TVariant::DateTime(NowUTC()));
    t->SetFieldValue("URL", b.Url);
    t->SetFieldValue("Blob", TableBlobOf(b));
    if (!server.PostRecord(t.Get())) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (!testsupport::PrepareServer("bench-search")) return 1;
  TBrowserServer server;
  if (!testsupport::StartServer(server)) {
    std::fprintf(stderr, "start failed: %s\n", LastErr().Text.c_str());
    return 1;
  }

  double seconds = 0;
  int hits = 0;
  bool ok = false;
  std::string failure;
  server.RunInThread([&] {
    auto fail = [&](const std::string& what) {
      failure = what + ": " + LastErr().Text;
      return 0;
    };
    TEnumUser account;
    account.UserName = "searcher";
    account.FullName = "Search Bench";
    if (!server.UpdateUser(account, "bench password", "", false)) return fail("user");
    const int32_t projectId = server.CreateFolder(0, account.Id, 0, "Bench", fkProject);
    TEnumProject project;
    project.Id = projectId;
    project.Kind = fkProject;
    project.Name = "Bench";
    project.OwnerId = account.Id;
    project.Categories.AddWithId(TProjectCategories::kUnknownName, 1);
    if (projectId <= 0 || !server.SaveProject(project, false)) return fail("project");
    server.GrantOwnerRights(account.Id, projectId);
    if (!WriteBookmarks(server, projectId, account.Id)) return fail("bookmarks");
    server.FlushAllTables();

    auto owned = std::make_unique<TBenchSession>(server);
    TBenchSession* session = owned.get();
    server.AddSession(std::move(owned));
    TEnumUser* user = nullptr;
    if (!server.GetUser(account.Id, user)) return fail("logon");
    session->SetUser(user);
    session->UserSession = server.OpenUserSession(account.Id, projectId);

    TSearchBlob settings;
    settings.SearchText = "zephyr quartz nebula";
    settings.MatchMode = mmAllWords;
    settings.ProjectScope = psOpenProject;
    std::string blob;
    settings.SaveToStr(blob);

    const auto start = Clock::now();
    session->Search(kHandle, 0, blob);
    for (int steps = 0; steps < 100000; ++steps) {
      const TBenchSession::TMsg* last = nullptr;
      for (const auto& m : session->Last)
        if (IsChunk(m.Code)) last = &m;
      if (!last) break;
      if ((last->Code & mcMoreChunks) == 0) {
        ok = true;
        break;
      }
      session->AsyncStep(kHandle, 1);
    }
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (const auto& m : session->Last) {
      if ((m.Code & 0xFFFF) != (scChunk | chProjectSearch) || m.Text.empty()) continue;
      TEnumBookmarks list;
      TMemoryStream s(m.Text);
      if (list.LoadFromStream(s)) hits += list.Count();
    }
    if (!ok) failure = "the search did not end";
    return 1;
  });
  server.Stop();
  std::error_code ignored;
  std::filesystem::remove_all(getenv("CORVALLUMEN_HOME"), ignored);

  if (!ok || hits != kBookmarks / kEveryHit) {
    std::printf("BENCH project_search ours=n/a peer=%g ratio=n/a reason=\"%s hits=%d\"\n", kPeerSeconds,
                failure.c_str(), hits);
    return 1;
  }
  std::printf("BENCH project_search ours=%.3f peer=%g ratio=%.2f hits=%d hits_per_s=%.0f\n", seconds, kPeerSeconds,
              kPeerSeconds / seconds, hits, hits / seconds);
  return 0;
}
