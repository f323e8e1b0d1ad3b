// The link checker on 500 bookmarks of pages on a local HTTP server
// (http_peer.py; a quarter of them answer after 20 ms), its records going to
// the in-process project server, against curl's own HEAD requests of the
// same 500 addresses, four at a time (curl --head --parallel
// --parallel-max 4).
//
// "BENCH link_check ours=<URLs/s> peer=<URLs/s> ratio=<ours/peer>".
#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "BenchSmoke.h"
#include "analysis/OCheckLinks.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/Permissions.h"
#include "platform/Messages.h"
#include "rpc/BrowserClient.h"
#include "server/OBrowserSClient.h"
#include "server/OBrowserServer.h"
#include "testsupport/InProcessServer.h"
#include "testsupport/PythonPeers.h"

namespace {

const int kUrls = benchsmoke::Pick(500, 20);

// The checking user's session; what the server would send back goes nowhere.
class TQuietSession : public TBrowserSClient {
 public:
  explicit TQuietSession(TBrowserServer& server) : TBrowserSClient(server, TRPCClientInfo{}) {}
  void SendMessage(int32_t, int32_t, const std::string&) override {}
};

std::vector<std::string> FixtureUrls(const testsupport::THttpPeer& peer) {
  std::vector<std::string> urls;
  // Every fourth address, starting with page0, asks for the delay: 125 of 500.
  for (int i = 0; i < kUrls; ++i)
    urls.push_back(peer.URL("/answer?body=page" + std::to_string(i) + (i % 4 == 0 ? "&delay=20" : "")));
  return urls;
}

// curl's HEAD requests of the addresses, four at a time; URLs per second.
double CurlRate(const std::vector<std::string>& urls, const std::string& folder) {
  // The addresses go through a config file, which keeps 500 of them off the command line. Each url
  // has its own output entry, since curl pairs the two.
  const std::string config = folder + "/urls.cfg";
  {
    // The inner scope closes the stream, so the whole list is on disk before curl opens it.
    std::ofstream out(config);
    for (const std::string& url : urls) out << "url = \"" << url << "\"\noutput = \"/dev/null\"\n";
  }
  QElapsedTimer clock;
  clock.start();
  // The measured time includes starting the shell and curl and reading the config.
  const int rc = std::system(("curl --silent --head --parallel --parallel-max 4 --config '" + config + "' 2>/dev/null").c_str());
  const double seconds = clock.nsecsElapsed() / 1e9;
  // A failed curl run gives rate 0, which main prints with ratio 0 instead of dividing by it.
  return rc == 0 && seconds > 0 ? urls.size() / seconds : 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (!testsupport::PrepareServer("bench-links")) return 1;
  TBrowserServer server;
  if (!testsupport::StartServer(server)) {
    std::printf("BENCH link_check ours=n/a peer=n/a ratio=n/a error=\"%s\"\n", LastErr().Text.c_str());
    return 1;
  }
  int32_t project = 0;
  TQuietSession* session = nullptr;
  // Sets up the user, the project and the session on the server's thread. If the user cannot be
  // made, session stays null, and the check after this call reports the failed set-up.
  server.RunInThread([&] {
    TEnumUser user;
    user.UserName = "checker";
    user.FullName = "Link Checker";
    if (!server.UpdateUser(user, "pw", "", false)) return 0;
    project = server.CreateFolder(1, user.Id, 0, "Links", 3);
    server.StorePermissions({{user.Id, project, pcProjectAccess, prView | prModify}});
    session = testsupport::AddUserSession<TQuietSession>(server, user.Id);
    return session ? 1 : 0;
  });
  testsupport::THttpPeer peer;
  if (!session || !peer.Started()) {
    std::printf("BENCH link_check ours=n/a peer=n/a ratio=n/a error=\"set-up failed\"\n");
    return 1;
  }
  const std::vector<std::string> urls = FixtureUrls(peer);

  std::vector<TEnumBookmark> bookmarks;
  for (int i = 0; i < kUrls; ++i) {
    TEnumBookmark b;
    // Ids start at 1, so page0 is bookmark 1. The bookmarks are made only in this list; main does
    // not store them in the project first.
    b.Id = i + 1;
    b.Url = urls[i];
    b.Status = kBookmarked;
    bookmarks.push_back(b);
  }
  TBrowserClient client;
  TCheckLinks::TOptions options;
  // Takes the place of a network connection: the checker's records go straight to the session's
  // handlers, on the server's thread. The lambda holds references to server and session, which
  // must outlive the checker; both are declared before it.
  options.Send = [&](TCheckLinks::TSend op, int32_t projectId, int32_t count, const std::string& records) {
    server.RunInThread([&] {
      // SetFlags has its own handler, and any other operation is passed on as a verify.
      if (op == TCheckLinks::TSend::SetFlags)
        session->BookmarkSetFlags(projectId, count, records.data());
      else
        session->BookmarkVerify(projectId, count, records.data());
      return 1;
    });
  };
  TCheckLinks checker(client, nullptr, options);
  bool done = false;
  // A call that comes while the checker is still busy leaves done false, so the wait below goes on
  // until it is idle.
  checker.OnDone = [&] { done = !checker.IsBusy(); };
  QElapsedTimer clock;
  clock.start();
  // If the check does not start, the wait is skipped and the error is printed at once.
  if (!checker.CheckBookmarks(project, bookmarks) || !ProcessMessagesUntil([&] { return done; }, 300000)) {
    std::printf("BENCH link_check ours=n/a peer=n/a ratio=n/a error=\"the check did not end\"\n");
    return 1;
  }
  // Read after the checker is idle, so the time covers the records it sent through Send as well as
  // the requests. 500 addresses in 2 s would give 250 URLs/s.
  const double ours = kUrls / (clock.nsecsElapsed() / 1e9);
  // curl starts only after the checker has ended, so the two do not compete for the same HTTP
  // server.
  const double theirs = CurlRate(urls, testsupport::NewTempFolder("bench-links-curl"));
  std::printf("BENCH link_check ours=%.1f peer=%.1f ratio=%.2f checked=%d\n", ours, theirs,
              theirs > 0 ? ours / theirs : 0, checker.Checked());
  return 0;
}
