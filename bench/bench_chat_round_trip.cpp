// chat_round_trip: from a click on the collaboration window's Sen&d until
// the sender's own copy of the line shows in its All Users view (the server
// returns every chat to its sender), 200 lines, on the project server in
// this process over loopback, offscreen. Peer: a bare client's
// UserCommandSend of the same command until its copy arrives on channel 35.
// Ours is the p99; p50 of both are printed too, and when the line reached
// the window's client (arrive_p50/arrive_p99: the rest of ours is the
// window's own work, drawing and appending). Goal: p99 at most 50 ms and a
// ratio of at most 2; the GUI thread's longest stall meanwhile, stall=, at
// most 16 ms.
//
// "BENCH <name> ours=<ms> peer=<ms> ratio=<ours/peer> ... stall=<ms>".
#include <QApplication>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchServer.h"
#include "BenchTiming.h"
#include "collab/FUserCollab.h"
#include "core/HookIds.h"
#include "core/ohooks.h"
#include "core/records/Permissions.h"
#include "core/records/UserCommand.h"
#include "rpc/BrowserClient.h"
#include "server/OBrowserServer.h"
#include "server/RecordBlobs.h"
#include "testsupport/InProcessServer.h"
#include "testsupport/LiveClient.h"
#include "ui/controls/CURLRichEdit.h"

namespace {

const int kLines = benchsmoke::Pick(200, 5);
constexpr double kGoalMs = 50;

int Fail(const char* why) {
  std::printf("BENCH chat_round_trip ours=n/a peer=n/a ratio=n/a error=\"%s\"\n", why);
  return 1;
}

double MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

int ChatCopies(const testsupport::TLiveClient& client) {
  int copies = 0;
  for (const auto& m : client.Api.Messages) copies += m.Code == chUserCommand ? 1 : 0;
  return copies;
}

int Run() {
  TBenchServer server;
  if (!server.Start("bench-chat")) return Fail(server.Why.c_str());
  const std::string& address = server.Address();
  testsupport::TLiveClient admin;
  if (!admin.ConnectAndCreateAdministrator(address, "admin", "secret")) return Fail("no administrator");
  const int32_t project = admin.NewProject("Talk");
  if (project <= 0 || !admin.NewAccount("bob", "pw")) return Fail("no project or account");
  testsupport::TLiveClient bob;
  if (!bob.ConnectAndLogon(address, "bob", "pw")) return Fail("bob did not log on");
  if (!admin.Grant(bob.UserId, project, pcProjectAccess, prAll)) return Fail("bob was not granted the project");
  admin.Api.OpenProject(project, 0x02);
  bob.Api.OpenProject(project, 0x02);

  // The window's client: admin's, its lists followed on the main hub.
  admin.Api.User.Id = admin.UserId;
  admin.Api.CurrentProjectId = project;
  SetMainHub(&admin.Hub());
  admin.Api.Users.SetActive(true);
  admin.Api.Connections.SetActive(true);
  std::vector<double> ours, peer, arrivals;
  benchtiming::TStallWatch watch;
  // Registered before the window's: it hears each line first.
  static const char kArrivalTag = 0;
  auto arrived = std::chrono::steady_clock::now();
  admin.Hub().AddHook(chUserCommand, MakeHookFn(&kArrivalTag, &kArrivalTag, [&arrived](int32_t, intptr_t, const std::string&) {
                        arrived = std::chrono::steady_clock::now();
                      }));
  {
    TUserCollabForm form(admin.Api, {});
    form.PlaySound = [](const char*) {};
    form.show();
    // The sender types in the window, which is in front.
    form.activateWindow();
    benchtiming::PumpUntil([&] { return form.isActiveWindow(); }, 5);
    if (!benchtiming::PumpUntil([&] { return form.chklbGlobalUsers->count() == 1; }, 30))
      return Fail("bob was not listed");
    watch.Start();
    for (int i = 0; i < kLines; ++i) {
      const int before = form.memoGlobalChat->document()->blockCount();
      const bool empty = form.memoGlobalChat->document()->isEmpty();
      form.memoMessage->setPlainText(QString("line %1").arg(i));
      const auto start = std::chrono::steady_clock::now();
      form.btnSendMessage->click();
      if (!benchtiming::PumpUntil([&] { return empty ? !form.memoGlobalChat->document()->isEmpty()
                                                     : form.memoGlobalChat->document()->blockCount() > before; },
                                  10))
        return Fail("a line did not come back");
      ours.push_back(MsSince(start));
      arrivals.push_back(std::chrono::duration<double, std::milli>(arrived - start).count());
    }
    watch.Stop();
  }
  SetMainHub(nullptr);

  TUserChat chat;
  chat.ChatKind = TUserCollabForm::kAllUsersRoom;
  for (int i = 0; i < kLines; ++i) {
    chat.ChatText = "line " + std::to_string(i);
    TUserCommandBlob command;
    command.Kind = 1;
    command.SenderSession = bob.Api.SessionHandle;
    command.SetRecipientList({static_cast<int32_t>(bob.Api.SessionHandle)});
    command.Payload = RecordText(chat);
    const int before = ChatCopies(bob);
    const auto start = std::chrono::steady_clock::now();
    bob.Api.UserCommandSend(RecordText(command));
    if (!benchtiming::PumpUntil([&] { return ChatCopies(bob) > before; }, 10)) return Fail("the peer's copy did not come");
    peer.push_back(MsSince(start));
  }
  const double p50 = benchtiming::Percentile(ours, 0.50), p99 = benchtiming::Percentile(ours, 0.99);
  const double peer50 = benchtiming::Percentile(peer, 0.50), peer99 = benchtiming::Percentile(peer, 0.99);
  std::printf(
      "BENCH chat_round_trip ours=%.2f peer=%.2f ratio=%.2f p50=%.2f peer_p50=%.2f arrive_p50=%.2f arrive_p99=%.2f "
      "lines=%d goal_p99=%.0f %s\n",
      p99, peer99, peer99 > 0 ? p99 / peer99 : 0.0, p50, peer50, benchtiming::Percentile(arrivals, 0.50),
      benchtiming::Percentile(arrivals, 0.99), kLines, kGoalMs, benchtiming::Stall(watch.Longest).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  return Run();
}
