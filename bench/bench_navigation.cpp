// Recording visited pages on the in-process server, as one client session
// drives it: AddUrls requests of 50 entries each into a project whose link
// summary already holds 100,000 unbookmarked rows (the navigation-history
// limit raised out of the way). Half the entries of a request revisit known
// pages, half are new. Each request is one call on the server thread, as a
// request from a connection is. Runs for about 5 s on a fresh data folder.
//
// "BENCH add_urls ours=<entries/s> peer=10000 ratio=<ours/peer> requests=<n>".
#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "BenchSmoke.h"
#include "core/OCmdLine.h"
#include "core/OSettings.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumFolders.h"
#include "core/records/EnumURLs.h"
#include "core/records/Permissions.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "server/AsyncStreamSteps.h"
#include "server/OBrowserSClient.h"
#include "server/OBrowserServer.h"
#include "server/RecordBlobs.h"
#include "testsupport/InProcessServer.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kTarget = 10000;  // entries per second
const double kRunSeconds = benchsmoke::Pick(5.0, 0.2);
const int kLinkRows = benchsmoke::Pick(100000, 500);
constexpr int kBatch = 50;

// A session that counts the refusals it would send.
class TCountingSession : public TBrowserSClient {
 public:
  explicit TCountingSession(TBrowserServer& server) : TBrowserSClient(server, TRPCClientInfo{}) {}
  void SendMessage(int32_t code, int32_t, const std::string&) override {
    if (code == 0x0031) ++Refusals;
  }
  long Refusals = 0;
};

std::string LinkUrl(int i) { return "http://known" + std::to_string(i) + ".example/page"; }

int Fail(const char* why) {
  std::printf("BENCH add_urls ours=n/a peer=%.0f ratio=n/a error=\"%s\"\n", kTarget, why);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (!testsupport::PrepareServer("bench-nav")) return 1;
  TBrowserServer server;
  if (!testsupport::StartServer(server)) return Fail(LastErr().Text.c_str());

  TCountingSession* session = nullptr;
  int32_t project = 0;
  const int ok = server.RunInThread([&] {
    TEnumUser user;
    user.UserName = "researcher";
    user.FullName = "Research Er";
    if (!server.UpdateUser(user, "pw", "", false)) return 0;
    project = server.CreateFolder(1, user.Id, 0, "Bench trail", fkProject);
    TEnumProject record;
    record.Id = project;
    record.Kind = fkProject;
    record.Name = "Bench trail";
    if (!project || !server.SaveProject(record, false)) return 0;
    server.StorePermissions({{user.Id, project, pcProjectAccess, prView | prModify}});
    server.Config->Limits.LimitsOn = 1;
    server.Config->Limits.NavHistoryLimit = 100000000;
    {
      TTableHold links = server.Table(TServerTable::Bookmarks, project);
      if (!links) return 0;
      for (int i = 0; i < kLinkRows; ++i) {
        TEnumBookmark link;
        link.Url = LinkUrl(i);
        link.Description = "Known page";
        link.LastModified = 46000.0;
        bool appended = false;
        if (!server.StoreBookmark(links.Get(), project, appended, false, link)) return 0;
      }
    }
    auto owned = std::make_unique<TCountingSession>(server);
    session = owned.get();
    server.AddSession(std::move(owned));
    TEnumUser* cached = nullptr;
    if (!server.GetUser(user.Id, cached)) return 0;
    session->SetUser(cached);
    session->UserSession = server.OpenUserSession(user.Id, project);
    return session->UserSession ? 1 : 0;
  });
  if (!ok) return Fail("setup failed");

  int requests = 0, fresh = 0;
  double seconds = 0;
  const auto start = Clock::now();
  while (seconds < kRunSeconds) {
    TEnumURLs list;
    for (int i = 0; i < kBatch; ++i) {
      TEnumUrl* entry = list.AddNew();
      entry->Url = i % 2 ? LinkUrl((requests * kBatch + i) % kLinkRows)
                         : "http://new" + std::to_string(fresh++) + ".example/page";
      entry->Title = "Visited";
      entry->Seconds = 7;
      entry->Time = 46001.0;
    }
    const std::string text = ChunkText(list);
    server.RunInThread([&] {
      session->AddUrls(project, text);
      return 1;
    });
    ++requests;
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
  }
  if (session->Refusals != 0) return Fail("refused");
  const double rate = requests * kBatch / seconds;
  std::printf("BENCH add_urls ours=%.0f peer=%.0f ratio=%.2f requests=%d\n", rate, kTarget, rate / kTarget, requests);
  server.Stop();
  return 0;
}
