// Replaying a briefcase journal on the project's own server: 10,000
// journaled changes (5,000 new snippets, each then edited once through the
// id the briefcase gave it, so every edit goes through the id map) replayed
// in one import on the in-process server, timed from the start of the
// replay to its end.
//
// "BENCH journal_replay ours=<entries/s> peer=2000 ratio=<ours/peer> entries=<n>".
#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "BenchTiming.h"
#include "core/records/EnumSnippets.h"
#include "core/records/Permissions.h"
#include "core/records/ProjectRecords.h"
#include "rpc/BrowserClient.h"
#include "server/OBriefcaseJournal.h"
#include "server/OBrowserSClient.h"
#include "server/OBrowserServer.h"
#include "server/RecordBlobs.h"
#include "testsupport/InProcessServer.h"

namespace {

constexpr double kTarget = 2000;  // entries per second
const int kSnippets = benchsmoke::Pick(5000, 50);  // each created and edited: twice as many entries
constexpr int32_t kBriefcaseIdBase = 700000;

// Keeps the requests the real client builds.
class TPacketClient : public TBrowserClient {
 public:
  bool Send(std::unique_ptr<TRPCData>& packet) override {
    Last = std::move(packet);
    return true;
  }
  std::unique_ptr<TRPCData> Last;
};

std::string SnippetText(const std::string& content, int32_t id) {
  TEnumSnippet snippet;
  snippet.Id = id;
  snippet.Content = content;
  return RecordText(snippet);
}

// The journal of a briefcase copy `local` of project `source`.
std::string MakeJournal(int32_t source, int32_t local) {
  TMemoryStream s;
  TGuid guid;
  guid.D1 = 0xB0B0B0B0;
  WriteGuid(s, guid);
  WriteI32(s, source);
  WriteI32(s, local);
  TPacketClient client;
  auto entry = [&](int32_t newId) {
    WriteF64(s, 46000.0);
    client.Last->SaveToStream(s);
    WriteU32(s, newId ? 1 : 0);
    if (newId) {
      const uint8_t head[4] = {jkSnippet, 0, 0, 0};
      WriteBuffer(s, head, 4);
      WriteI32(s, 0);
      WriteI32(s, newId);
      WriteI32(s, 0);
    }
  };
  for (int i = 0; i < kSnippets; ++i) {
    client.SnippetUpdate(local, SnippetText("note " + std::to_string(i), 0), "");
    entry(kBriefcaseIdBase + i);
  }
  for (int i = 0; i < kSnippets; ++i) {
    client.SnippetUpdate(local, SnippetText("edited note " + std::to_string(i), kBriefcaseIdBase + i), "");
    entry(0);
  }
  return s.TakeData();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (!testsupport::PrepareServer("bench-journal")) return 1;
  TBrowserServer server;
  if (!testsupport::StartServer(server)) {
    std::printf("BENCH journal_replay ours=n/a peer=%.0f ratio=n/a error=\"%s\"\n", kTarget, LastErr().Text.c_str());
    return 1;
  }
  int32_t userId = 0, source = 0;
  server.RunInThread([&] {
    TEnumUser user;
    user.UserName = "traveller";
    user.FullName = "Travel Ler";
    if (!server.UpdateUser(user, "pw", "", false)) return 0;
    userId = user.Id;
    source = server.CreateFolder(1, userId, 0, "Home study", 3);
    server.GrantOwnerRights(userId, source);
    return 1;
  });
  if (!source) {
    std::printf("BENCH journal_replay ours=n/a peer=%.0f ratio=n/a error=\"setup failed\"\n", kTarget);
    return 1;
  }
  const std::string journal = MakeJournal(source, 999999);
  bool ok = false;
  TDoErrorRec error;
  const auto start = std::chrono::steady_clock::now();
  server.RunInThread([&] {
    TExportProjectInfo info;
    info.HomeServerId = server.Config->ServerId;
    info.ProjectName = "Home study";
    TMemoryStream s(journal);
    int32_t project = 0;
    server.Journal->ReplayUserId = userId;
    ok = server.Journal->Replay(s, 120, {}, {}, 0, project, info);
    error = LastErr();
    return 1;
  });
  const double seconds = benchtiming::Seconds(start);
  const int entries = 2 * kSnippets;
  if (!ok) {
    std::printf("BENCH journal_replay ours=n/a peer=%.0f ratio=n/a error=\"%d %s\"\n", kTarget, error.Code,
                error.Text.substr(0, 200).c_str());
    return 1;
  }
  const double rate = entries / seconds;
  std::printf("BENCH journal_replay ours=%.0f peer=%.0f ratio=%.2f entries=%d\n", rate, kTarget, rate / kTarget, entries);
  return 0;
}
