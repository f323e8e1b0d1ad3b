// The client's bookmark replica (mirror) against the server program
// (cvserver, its own process, fresh data folder) over loopback TLS, with the
// client API and the replica in this process:
//   mirror_download_100k   a project of 100,000 bookmarks downloaded into a
//                          replica with its cache table: records/s from
//                          SetProject to completion, and the number of
//                          chunks (target 25,000 records/s)
//   mirror_cache_slice     a new replica loading that cache: ms of one slice
//                          of 400 bookmarks with its events, the pause the
//                          GUI thread sees (mean over all slices; target 15 ms)
//   mirror_pushed_changes  single bookmark changes as the server pushes them
//                          (0x0100 messages under the replica's request id)
//                          merged and written through to the 100,000-row
//                          cache: changes/s (target 20,000)
//
// "BENCH <name> ours=<value> peer=<target> ratio=<ours/target> ...". A
// benchmark that cannot run prints ours=n/a with the reason.
#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BenchSmoke.h"
#include "core/HookIds.h"
#include "core/ohooks.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "rpc/EnumBookmarks2.h"
#include "rpc/SocketThread.h"
#include "testsupport/LiveClient.h"

namespace {

using Clock = std::chrono::steady_clock;
// CV_MIRROR_BOOKMARKS scales the project down (the server stores 100,000
// new bookmarks slowly); the line then says how many it had.
int kBookmarks = benchsmoke::Pick(100000, 500);
const int kChanges = benchsmoke::Pick(20000, 200);

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

int gFailures = 0;
void Unavailable(const char* name, const char* peer, const std::string& why) {
  std::printf("BENCH %s ours=n/a peer=%s ratio=n/a error=\"%s\"\n", name, peer, why.c_str());
  std::fflush(stdout);
  ++gFailures;
}

std::vector<TEnumBookmark> Generate(int count) {
  std::vector<TEnumBookmark> out;
  out.reserve(count);
  for (int i = 0; i < count; ++i) {
    TEnumBookmark b;
    b.Url = "https://site" + std::to_string(i) + ".example/article/" + std::to_string(i * 7);
    b.Description = "Bookmark number " + std::to_string(i);
    b.CategoryId = -1;
    out.push_back(std::move(b));
  }
  return out;
}

// Counts the replica's events as a view would see them.
struct TViewCounter {
  explicit TViewCounter(THooks& hub) {
    hub.AddHook2(hidBookmarks, MakeHookFn2(this, &kTag, [this](void*, int32_t, intptr_t, const std::string&) { ++Events; }));
  }
  static inline const char kTag = 0;
  long Events = 0;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::string root = "/tmp/cvbench-mirror-XXXXXX";
  if (!mkdtemp(root.data())) return 1;
  const std::string home = JoinPath(root, "client");
  ForceDirectories(home);
  setenv("CORVALLUMEN_HOME", home.c_str(), 1);
  RegistrySetFolder("");
  if (const char* n = getenv("CV_MIRROR_BOOKMARKS"); n && atoi(n) > 0) kBookmarks = atoi(n);

  THooks mainHub(MainHubFirst, MainHubLast);
  SetMainHub(&mainHub);
  TViewCounter view(mainHub);
  {
    testsupport::TServerProcess server(JoinPath(root, "server"));
    testsupport::TLiveClient admin;
    int32_t project = 0;
    std::string why;
    if (!server.Start()) {
      why = "the server did not start";
    } else if (!admin.ConnectAndCreateAdministrator(server.Address(), "admin", "bench secret")) {
      why = "no administrator";
    } else if ((project = admin.NewProject("Mirror")) <= 0) {
      why = "the project was not created";
    } else if (!admin.AddBookmarks(project, Generate(kBookmarks), 3000)) {
      why = "the bookmarks were not stored";
    }
    if (!why.empty()) {
      Unavailable("mirror_download_100k", "25000", why);
      Unavailable("mirror_cache_slice", "15", why);
      Unavailable("mirror_pushed_changes", "20000", why);
    } else {
      testsupport::TLiveClient client;
      client.ConnectAndLogon(server.Address(), "admin", "bench secret");
      const std::string cacheFile = client.Api.GetCacheFileName(project, "bmark");
      // Download.
      {
        TEnumBookmarks2 replica(TReplicaContext{&client.Api, &client.Hub(), nullptr, nullptr});
        replica.HookId = hidBookmarks;
        const auto start = Clock::now();
        replica.SetProject(project, cacheFile);
        const bool done = testsupport::Pump([&] { return replica.IsComplete(); }, 600000);
        const double seconds = Since(start);
        long chunks = 0;
        for (const testsupport::TLiveMsg& m : client.Api.Messages)
          if (m.Value == static_cast<int32_t>(replica.RequestId) && (m.Code & 0xFFFF) == (scChunk | chBookmarks)) ++chunks;
        if (!done || replica.Count() != kBookmarks) {
          Unavailable("mirror_download_100k", "25000", "the download did not complete");
        } else {
          const double rate = kBookmarks / seconds;
          // The client's own share: the time its handlers took (merge, events, cache writes).
          std::printf("BENCH mirror_download_100k ours=%.0f peer=25000 ratio=%.2f chunks=%ld seconds=%.2f bookmarks=%d "
                      "client_busy_s=%.2f\n",
                      rate, rate / 25000, chunks, seconds, kBookmarks, client.Api.HandlerSeconds);
          std::fflush(stdout);
        }
      }
      // Cache slices: a replica without a server, loading the closed cache.
      {
        TEnumBookmarks2 replica;
        replica.HookId = hidBookmarks;
        replica.SetProject(project, cacheFile);
        replica.ServerEvent(nullptr, scKeepWindow | chBookmarks, replica.RequestId,
                            std::string("\x01\x00\x00\x00\xff\xff\xff\x7f", 8));
        double total = 0, worst = 0;
        int slices = 0;
        const long eventsBefore = view.Events;
        while (!replica.CacheLoaded) {
          const auto start = Clock::now();
          replica.LoadStep();
          const double ms = Since(start) * 1000;
          total += ms;
          worst = std::max(worst, ms);
          ++slices;
        }
        if (replica.Count() != kBookmarks) {
          Unavailable("mirror_cache_slice", "15", "the cache did not hold every bookmark");
        } else {
          const double mean = total / slices;
          std::printf("BENCH mirror_cache_slice ours=%.2f peer=15 ratio=%.2f slices=%d worst_ms=%.2f events=%ld\n", mean,
                      mean / 15, slices, worst, view.Events - eventsBefore);
          std::fflush(stdout);
        }
        // Pushed changes: each a newer copy of a held bookmark, as the
        // server sends it, through the client API's message path.
        std::vector<std::string> texts;
        texts.reserve(kChanges);
        for (int i = 0; i < kChanges; ++i) {
          TEnumBookmark b;
          b.Assign(*replica.GetItem((i * 7919) % replica.Count()));
          b.Description = "changed " + std::to_string(i);
          b.LastModified += 1 + i;
          texts.push_back(RecordText(b));
        }
        // The client API's message path (the replica follows the main hub).
        TBrowserClient local;
        local.SetHub(&mainHub);
        const auto start = Clock::now();
        for (const std::string& text : texts) local.SendMessage(ccUpdate | chBookmarks, static_cast<int32_t>(replica.RequestId), text);
        const double seconds = Since(start);
        const double rate = kChanges / seconds;
        std::printf("BENCH mirror_pushed_changes ours=%.0f peer=20000 ratio=%.2f cache_rows=%d\n", rate, rate / 20000,
                    replica.CacheTable ? replica.CacheTable->RecordCount() : -1);
        std::fflush(stdout);
      }
    }
  }
  SetMainHub(nullptr);
  FreeWinSockThread();
  std::system(("rm -rf '" + root + "'").c_str());
  return gFailures ? 1 : 0;
}
