// A 50 MB resource through one session of the in-process server, in the
// protocol's 4096-byte chunks: uploaded (ResourcePut, a chunk per request,
// the empty chunk that commits the stored file) and downloaded again
// (ResourceGet, a step per chunk). Each request is one call on the server
// thread, as a request from a connection is. The project's limit is raised
// to fit the file.
//
// "BENCH resource_transfer ours=<MB/s, the slower direction> peer=10
//  ratio=<ours/peer> up=<MB/s> down=<MB/s> roundtrips=<requests/s>".
#include <QCoreApplication>
#include <chrono>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "BenchSmoke.h"
#include "core/records/EnumResources.h"
#include "core/records/Permissions.h"
#include "server/OBrowserSClient.h"
#include "server/OBrowserServer.h"
#include "server/RecordBlobs.h"
#include "testsupport/InProcessServer.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kTarget = 10;  // MB/s each way
const size_t kFileBytes = benchsmoke::Pick<size_t>(50u * 1024 * 1024, 1u * 1024 * 1024);
constexpr size_t kChunk = 4096;

// A session that keeps what a client needs of the answers.
class TTransferSession : public TBrowserSClient {
 public:
  explicit TTransferSession(TBrowserServer& server) : TBrowserSClient(server, TRPCClientInfo{}) {}
  void SendMessage(int32_t code, int32_t, const std::string& text) override {
    if ((code & 0xFF00) == 0x0B00 || code == 0x0031) ++Refusals;
    if (code == 0x0F10 && text.size() == 4) memcpy(&StoredId, text.data(), 4);
    if ((code & 0xFFFF) == 0x0707) {
      Received += text.size();
      More = (code & 0x20000) != 0;
    }
  }
  long Refusals = 0;
  int32_t StoredId = 0;
  size_t Received = 0;
  bool More = false;
};

double MBps(size_t bytes, double seconds) { return bytes / 1048576.0 / seconds; }

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  auto fail = [](const std::string& why) {
    std::printf("BENCH resource_transfer ours=n/a peer=%.0f ratio=n/a error=\"%s\"\n", kTarget, why.c_str());
    return 1;
  };
  if (!testsupport::PrepareServer("bench-resources")) return fail("no data folder");
  TBrowserServer server;
  if (!testsupport::StartServer(server)) return fail(LastErr().Text);

  TTransferSession* session = nullptr;
  int32_t project = 0;
  server.RunInThread([&] {
    TEnumUser user;
    user.UserName = "editor";
    user.FullName = "Ed Itor";
    if (!server.UpdateUser(user, "pw", "", false)) return 0;
    project = server.CreateFolder(1, user.Id, 0, "Large files", 3);
    server.StorePermissions({{user.Id, project, pcResources, prView | prAdd | prModify | prDelete}});
    server.Config->Limits.LimitsOn = 1;
    server.Config->Limits.ResourcesLimit = 200u * 1024 * 1024;
    session = testsupport::AddUserSession<TTransferSession>(server, user.Id);
    return session ? 1 : 0;
  });
  if (!session || !project) return fail("setup failed");

  std::string chunk(kChunk, '\0');
  for (size_t i = 0; i < kChunk; ++i) chunk[i] = static_cast<char>(i * 13 + 5);
  TEnumResource record;
  record.Description = "Large file";
  record.FileName = "large.bin";
  record.Size = static_cast<int32_t>(kFileBytes);
  const std::string recordText = RecordText(record);
  long requests = 0;

  const auto upStart = Clock::now();
  server.RunInThread([&] {
    session->ResourcePut(1, project, recordText, {}, 0);
    return 1;
  });
  ++requests;
  for (size_t sent = 0; sent < kFileBytes; sent += kChunk, ++requests)
    server.RunInThread([&] {
      session->AsyncData(1, chunk);
      return 1;
    });
  server.RunInThread([&] {
    session->AsyncData(1, "");
    session->AsyncCancel(1);
    return 1;
  });
  ++requests;
  const double upSeconds = std::chrono::duration<double>(Clock::now() - upStart).count();
  if (session->Refusals != 0 || session->StoredId == 0) return fail("the upload was not stored");

  const auto downStart = Clock::now();
  server.RunInThread([&] {
    session->ResourceGet(2, project, session->StoredId, 0);
    return 1;
  });
  ++requests;
  while (session->More) {
    server.RunInThread([&] {
      session->AsyncStep(2, 1);
      return 1;
    });
    ++requests;
  }
  const double downSeconds = std::chrono::duration<double>(Clock::now() - downStart).count();
  if (session->Refusals != 0 || session->Received != kFileBytes) return fail("the download was incomplete");

  const double up = MBps(kFileBytes, upSeconds), down = MBps(kFileBytes, downSeconds);
  const double ours = std::min(up, down);
  std::printf("BENCH resource_transfer ours=%.1f peer=%.0f ratio=%.2f up=%.1f down=%.1f roundtrips=%.0f\n", ours,
              kTarget, ours / kTarget, up, down, requests / (upSeconds + downSeconds));
  // The 50 MB file goes with the resource.
  server.RunInThread([&] {
    session->AsyncCancel(2);
    const int32_t id = session->StoredId;
    session->ResourceDeletePend(project, std::string(reinterpret_cast<const char*>(&id), 4), 2);
    return 1;
  });
  server.Stop();
  return 0;
}
