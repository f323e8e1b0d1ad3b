// The server side of a bookmark download: a project of 100,000 bookmarks
// listed to a client that holds none and acknowledges every chunk at once
// (AsyncStep), each request one call on the server thread as a request from
// a connection is. The client's side is a session that keeps only the chunk
// codes and counts the records by reading each chunk's list count.
//
// "BENCH bookmark_enum_100k ours=<records/s> peer=30000 ratio=<ours/peer> chunks=<n>".
//
// Then bookmark saves over the network: the server program (cvserver, its
// own process) on a data folder prepared by an in-process server (one
// administrator, 10 projects), and 100 clients on the client API in this
// process over loopback TLS, 10 to a project. Each logs on, opens its project
// and saves new bookmarks (BookmarkProps) in a loop for 5 s, each save
// followed by an Echo whose answer paces the next; the first client of each
// project also follows the project's bookmarks (BookmarkEnum) and notes when
// each other client's save reaches it.
//
// "BENCH bookmark_saves_100 ours=<saves/s> peer=2000 ratio=<ours/peer> p99_ms=<request to push> p99_target_ms=100".
#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "SessionBound.h"
#include "core/HookIds.h"
#include "core/ohooks.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumFolders.h"
#include "core/records/Permissions.h"
#include "platform/Paths.h"
#include "rpc/BrowserClient.h"
#include "rpc/BrowserClientIntf.h"
#include "rpc/SocketThread.h"
#include "rpc/orpc.h"
#include "server/AsyncStreamSteps.h"
#include "server/OBrowserSClient.h"
#include "server/OBrowserServer.h"
#include "server/RecordBlobs.h"
#include "testsupport/InProcessServer.h"
#include "testsupport/ServerProcess.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kTarget = 30000;  // records per second
const int kBookmarks = benchsmoke::Pick(100000, 1000);
constexpr uint32_t kHandle = 77;

// The client: remembers the last chunk and how many records came.
class TDownloadSession : public TBrowserSClient {
 public:
  explicit TDownloadSession(TBrowserServer& server) : TBrowserSClient(server, TRPCClientInfo{}) {}
  // Takes the place of the network: what the session would send to its client is tallied here, and
  // EnumBench reads the fields between its calls on the server thread.
  void SendMessage(int32_t code, int32_t value, const std::string& text) override {
    if (value != static_cast<int32_t>(kHandle)) return;
    // Only the low 16 bits are compared, so flags above them do not hide a chunk. mcMoreChunks
    // tells whether the server waits for another acknowledgement.
    if ((code & 0xFFFF) == (scChunk | chBookmarks)) {
      ++Chunks;
      More = (code & mcMoreChunks) != 0;
      TEnumBookmarks list;
      TMemoryStream s(text);
      // A chunk that does not load adds nothing, so the total falls short and the check after the
      // download reports it.
      if (list.LoadFromStream(s)) Records += list.Count();
    } else if (code == chError || (code & 0xFF00) == scFailed) {
      Failed = true;
    }
  }
  long Chunks = 0, Records = 0;
  bool More = false, Failed = false;
};

// Failures print a BENCH line too, with n/a in place of the numbers, and the returned 1 counts
// towards the exit code.
int Fail(const char* why) {
  std::printf("BENCH bookmark_enum_100k ours=n/a peer=%.0f ratio=n/a error=\"%s\"\n", kTarget, why);
  return 1;
}

}  // namespace

namespace {

// Fills a project on the server thread, then times only the download. The setup returns 0 at its
// first failed step, which ends the benchmark before the clock starts.
int EnumBench() {
  if (!testsupport::PrepareServer("bench-bookmarks")) return 1;
  TBrowserServer server;
  if (!testsupport::StartServer(server)) return Fail(LastErr().Text.c_str());

  TDownloadSession* session = nullptr;
  int32_t project = 0;
  const int ok = server.RunInThread([&] {
    TEnumUser user;
    user.UserName = "reader";
    user.FullName = "Bookmark Reader";
    if (!server.UpdateUser(user, "pw", "", false)) return 0;
    project = server.CreateFolder(1, user.Id, 0, "Bench bookmarks", fkProject);
    TEnumProject record;
    record.Id = project;
    record.Kind = fkProject;
    record.Name = "Bench bookmarks";
    if (!project || !server.SaveProject(record, false)) return 0;
    server.StorePermissions({{user.Id, project, pcBookmarks, prView}});
    {
      // The hold on the table ends with this block, before the session is made and the download
      // begins.
      TTableHold rows = server.Table(TServerTable::Bookmarks, project);
      if (!rows) return 0;
      for (int i = 0; i < kBookmarks; ++i) {
        TEnumBookmark b;
        b.Url = "https://site" + std::to_string(i) + ".example/article/" + std::to_string(i * 7);
        b.Description = "Bookmark number " + std::to_string(i);
        b.Keywords = "optics, lens";
        b.Status = 0x01;
        b.CategoryId = 1;
        b.LastModified = 46000.0;
        bool appended = false;
        if (!server.StoreBookmark(rows.Get(), project, appended, false, b)) return 0;
      }
    }
    session = testsupport::AddUserSession<TDownloadSession>(server, user.Id);
    return session ? 1 : 0;
  });
  if (!ok) return Fail("setup failed");

  const auto start = Clock::now();
  server.RunInThread([&] {
    session->BookmarkEnum(kHandle, project, 0, 0, 0, 0);
    return 1;
  });
  // The first request sets More through SendMessage, and each step acknowledges one chunk. The
  // loop ends with the first chunk that lacks mcMoreChunks, or with a failure.
  while (session->More && !session->Failed) {
    server.RunInThread([&] {
      session->AsyncStep(kHandle, 1);
      return 1;
    });
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (session->Failed) return Fail("the download failed");
  if (session->Records != kBookmarks) return Fail("not every bookmark arrived");
  // For example, 100,000 records in 2 s are 50,000 records/s, a ratio of 1.67.
  const double rate = session->Records / seconds;
  std::printf("BENCH bookmark_enum_100k ours=%.0f peer=%.0f ratio=%.2f chunks=%ld\n", rate, kTarget,
              rate / kTarget, session->Chunks);
  server.Stop();
  return 0;
}

// ---------------------------------------------------------------------------
// bookmark_saves_100

const int kClients = benchsmoke::Pick(100, 10), kProjects = benchsmoke::Pick(10, 2);
constexpr double kSaveTarget = 2000;
const double kSaveSeconds = benchsmoke::Pick(5.0, 0.3);
// The low byte picks the hook the answer arrives on; the handler then compares the whole code.
constexpr int32_t kEchoCode = 0x0117;
constexpr uint32_t kFollow = 91;
constexpr const char* kUser = "saver";
constexpr const char* kPassword = "bench password";

using benchtiming::Percentile;
using benchtiming::PumpUntil;
using benchtiming::Seconds;

int SaveFail(const std::string& why) {
  std::printf("BENCH bookmark_saves_100 ours=n/a peer=%.0f ratio=n/a error=\"%s\"\n", kSaveTarget, why.c_str());
  return 1;
}

// When each save was sent, by its URL, and how long its push took.
struct TSaveLog {
  // One map serves all clients, as they share this process and its clock: the saver writes the
  // time and the project's follower looks it up. Entries stay until the end of the run.
  std::map<std::string, Clock::time_point> Sent;
  std::vector<double> PushMs;
  // While set, each echo answer starts the client's next save; clearing it lets the loops run out.
  bool Running = false;
  // Counts saves whose echo came back, not saves sent.
  long Saves = 0;
};

// One client, driven by the messages its hooks receive: connected, server info, logon, project
// opened, and then an echo with value 0 that sets Ready. From then on Save and the echo hook call
// each other in turn for as long as the log is running.
class TSaver {
 public:
  TSaver(int index, int32_t project, TSaveLog& log) : fIndex(index), fProject(project), fLog(log) {
    // Each client has a hub of its own, so the messages of the many connections in this process do
    // not mix.
    fRpc.SetHub(&fHub);
    fRpc.SetHookId(hkConnection);
    Api.SetHub(&fHub);
    // These serve by their addresses alone: five distinct objects give each hook a key of its own
    // beside this.
    static const char connection = 0, info = 0, logon = 0, echo = 0, follow = 0;
    fHub.AddHook(hkConnection, MakeHookFn(this, &connection, [this](int32_t code, intptr_t, const std::string&) {
                   if ((code & 0xFF00) == (rcConnected & 0xFF00)) {
                     Api.SetRPC(&fRpc);
                     Api.Connect();
                   } else if ((code & 0xFF00) == (rcClosed & 0xFF00)) {
                     // A closed client counts as settled in the wait for readiness, so a lost
                     // connection does not use up the whole time limit.
                     Closed = true;
                     Api.SetRPC(nullptr);
                   }
                 }));
    fHub.AddHook(chConnect, MakeHookFn(this, &info, [this](int32_t code, intptr_t, const std::string& text) {
                   if ((code & 0xFF00) != 0) return;
                   LoadBlockFromStr(text, TRPCServerInfo::Tag,
                                    [this](TStream& s, uint16_t v) { Api.ServerInfo.ReadFromStream(s, v); });
                   // The session handle is taken over only from servers with a build above 15.
                   if (Api.ServerInfo.Build > 15) Api.SessionHandle = Api.ServerInfo.Session;
                 }));
    fHub.AddHook(chLogon, MakeHookFn(this, &logon, [this](int32_t code, intptr_t, const std::string&) {
                   // The first message on this channel is the cue to send the name and password;
                   // the ones after it are treated as the answer.
                   if (!fAsked) {
                     fAsked = true;
                     Api.Logon(kUser, kPassword, "");
                     return;
                   }
                   LogonAnswer = code;
                   // With any other answer the client never becomes ready, and unless the
                   // connection closes, SavesBench waits out its limit.
                   if (code != 0x8008) return;
                   Api.OpenProject(fProject, 0x02);
                   if (Follower()) Api.BookmarkEnum(kFollow, fProject, 0, 0, 0, 0);
                   Api.Echo(kEchoCode, 0, {});  // answered once the project is open
                 }));
    fHub.AddHook(kEchoCode & 0xFF, MakeHookFn(this, &echo, [this](int32_t code, intptr_t value, const std::string&) {
                   if (code != kEchoCode) return;
                   // Value 0 belongs to the echo sent after opening the project. Saves number from
                   // 1, so the two cannot be confused.
                   if (value == 0) {
                     Ready = true;
                   } else if (value == fSeq) {
                     ++fLog.Saves;
                     fBusy = false;
                   }
                   // For example, the answer to echo 3 adds one to Saves, clears fBusy and starts
                   // save 4 here.
                   if (fLog.Running) Save();
                 }));
    fHub.AddHook(chBookmarks, MakeHookFn(this, &follow, [this](int32_t code, intptr_t value, const std::string& text) {
                   if (static_cast<uint32_t>(value) != kFollow) return;
                   // Chunks list what the project already holds. They are acknowledged to keep the
                   // listing going but are not timed; only the additions below count as pushes.
                   if ((code & 0xFF00) == scChunk) {
                     if (code & mcMoreChunks) Api.AsyncStep(kFollow, 1);
                     return;
                   }
                   if ((code & 0xFFFF) != (ccAdd | chBookmarks)) return;
                   TEnumBookmark b;
                   if (!LoadRecordText(text, b)) return;
                   auto sent = fLog.Sent.find(b.Url);
                   if (sent == fLog.Sent.end()) return;
                   // The dash after the number keeps client 1 from taking the addresses of client
                   // 10 for its own.
                   if (b.Url.rfind("https://c" + std::to_string(fIndex) + "-", 0) != 0)  // another client's
                     fLog.PushMs.push_back(std::chrono::duration<double>(Clock::now() - sent->second).count() * 1000);
                 }));
  }
  // Api lets go of the connection first, since fRpc is destroyed before Api is.
  ~TSaver() { Api.SetRPC(nullptr); }

  void Connect(const std::string& address) { fRpc.Connect(address); }
  // With 10 clients per project these are clients 0, 10, 20 and so on, the first of each project
  // by the same division that hands out the projects.
  bool Follower() const { return fIndex % (kClients / kProjects) == 0; }
  void Save() {
    // Allows one save under way per client; the flag falls when the echo with the current number
    // returns.
    if (fBusy) return;
    fBusy = true;
    TEnumBookmark b;
    // Client and sequence number make the address unique, so it can serve as the key in Sent and
    // also tell whose save a push is.
    b.Url = "https://c" + std::to_string(fIndex) + "-" + std::to_string(++fSeq) + ".example/";
    b.Description = "Saved page";
    b.Keywords = "bench";
    b.CategoryId = 1;
    b.Status = 0x01;
    // Noted before sending, so that the entry exists when the push arrives and the time covers the
    // whole way from request to push.
    fLog.Sent[b.Url] = Clock::now();
    Api.BookmarkProps(fProject, RecordText(b), {}, {});
    Api.Echo(kEchoCode, fSeq, {});
  }
  bool Busy() const { return fBusy; }

  TBrowserClient Api;
  int32_t LogonAnswer = 0;
  bool Ready = false, Closed = false;

 private:
  // Declared before fRpc and so destroyed after it: the connection goes while the hub it was given
  // still exists.
  THooks fHub{MainHubFirst, MainHubLast};
  TRPC fRpc;
  int fIndex;
  int32_t fProject;
  TSaveLog& fLog;
  bool fAsked = false, fBusy = false;
  int32_t fSeq = 0;
};

// Prepares the data folder with a server in this process, stops it, and then runs the server
// program on the same folder for the timed part.
int SavesBench() {
  if (!testsupport::PrepareServer("bench-saves")) return SaveFail("no data folder");
  const std::string home = getenv("CORVALLUMEN_HOME");
  std::vector<int32_t> projects;
  {
    TBrowserServer setup;
    if (!testsupport::StartServer(setup)) return SaveFail(LastErr().Text);
    const int ok = setup.RunInThread([&] {
      TEnumUser user;
      user.UserName = kUser;
      user.FullName = "Bookmark Saver";
      // All clients log on as this one user, a member of the administration group.
      if (!setup.UpdateUser(user, kPassword, IdText(kAdministrationGroup), false)) return 0;
      for (int i = 0; i < kProjects; ++i) {
        const std::string name = "Saves " + std::to_string(i);
        const int32_t id = setup.CreateFolder(1, user.Id, 0, name, fkProject);
        TEnumProject record;
        record.Id = id;
        record.Kind = fkProject;
        record.Name = name;
        record.OwnerId = user.Id;
        // The saved bookmarks carry category 1, so each project is given a category with that id.
        record.Categories.AddWithId(TProjectCategories::kUnknownName, 1);
        if (!id || !setup.SaveProject(record, false)) return 0;
        setup.GrantOwnerRights(user.Id, id);
        // The order matters: clients find their project by its position in this list.
        projects.push_back(id);
      }
      // The tables are written out before this server stops, because another process reads the
      // folder next.
      setup.FlushAllTables();
      return 1;
    });
    setup.Stop();
    if (!ok) return SaveFail("setup failed");
  }

  testsupport::TServerProcess server(home);  // stopped when it goes
  // The session bound is lifted before the start, and a failure there leaves the server unstarted.
  if (!LiftSessionBound(home) || !server.Start()) return SaveFail("the server did not start");
  const std::string address = server.Address();
  int result = 0;
  {
    // Declared before the clients, which hold references to it, and so destroyed after them. The
    // block as a whole ends before the server process is stopped.
    TSaveLog log;
    std::vector<std::unique_ptr<TSaver>> clients;
    // In the full run clients 0 to 9 get the first project, 10 to 19 the second, and so on.
    for (int i = 0; i < kClients; ++i)
      clients.push_back(std::make_unique<TSaver>(i, projects[i / (kClients / kProjects)], log));
    for (auto& c : clients) c->Connect(address);
    const auto ready = [&] {
      return std::all_of(clients.begin(), clients.end(), [](const auto& c) { return c->Ready || c->Closed; });
    };
    PumpUntil(ready, 120);
    const auto readyCount = std::count_if(clients.begin(), clients.end(), [](const auto& c) { return c->Ready; });
    if (readyCount < kClients) {
      result = SaveFail(std::to_string(readyCount) + " of " + std::to_string(kClients) +
                        " clients logged on with their project open");
    } else {
      // Must be set before the first saves, or their echo answers would not start the next ones.
      log.Running = true;
      const auto start = Clock::now();
      for (auto& c : clients) c->Save();
      // The condition is never met, so messages are handled for the full measuring time.
      PumpUntil([] { return false; }, kSaveSeconds);
      log.Running = false;
      const double seconds = Seconds(start);
      // Copied before messages are handled again: the answers still under way would raise the
      // count after the clock has stopped.
      const long saves = log.Saves;
      PumpUntil([&] { return std::none_of(clients.begin(), clients.end(), [](const auto& c) { return c->Busy(); }); },
                10);
      PumpUntil([] { return false; }, 0.5);  // the last pushes
      // For example, 12,000 saves in 5 s are 2,400 saves/s, a ratio of 1.20.
      const double rate = saves / seconds;
      std::printf("BENCH bookmark_saves_100 ours=%.0f peer=%.0f ratio=%.2f p99_ms=%.1f p99_target_ms=100 "
                  "p50_ms=%.1f pushes=%zu clients=%d projects=%d\n",
                  rate, kSaveTarget, rate / kSaveTarget, Percentile(log.PushMs, 0.99), Percentile(log.PushMs, 0.5),
                  log.PushMs.size(), kClients, kProjects);
      std::fflush(stdout);
    }
  }
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int failures = EnumBench();
  // The second benchmark runs even when the first has failed, and either failure makes the exit
  // code 1.
  failures += SavesBench();
  FreeWinSockThread();
  return failures ? 1 : 0;
}
