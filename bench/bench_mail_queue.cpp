// Speed of the server's mail queue: 1,000 mails queued at once on the server
// thread and delivered, one SMTP session each, to a real SMTP server
// (aiosmtpd, testsupport/smtp_peer.py) on 127.0.0.1. The server runs on a
// temporary data folder on a free loopback port.
//
// "BENCH mail_queue ours=<mails/s> peer=50 ratio=<ours/50> mails=<n>
// delivered=<mails the SMTP server took>"; 50 mails/s is the target.
#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "BenchSmoke.h"
#include "core/OCmdLine.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "server/OBrowserServer.h"
#include "testsupport/PythonPeers.h"

namespace {

using Clock = std::chrono::steady_clock;
const int kMails = benchsmoke::Pick(1000, 10);
constexpr double kTargetPerSecond = 50;

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::string root = "/tmp/cvbench-mailq-XXXXXX";
  if (!mkdtemp(root.data())) return 1;
  setenv("CORVALLUMEN_HOME", root.c_str(), 1);
  RegistrySetFolder("");
  CmdLine().SetArguments({"-ports=127.0.0.1:0"});  // any free loopback port

  int rc = 0;
  {
    testsupport::TSmtpPeer peer;
    if (!peer.Started()) {
      std::fprintf(stderr, "the SMTP peer did not start: %s\n", peer.Error().c_str());
      std::system(("rm -rf '" + root + "'").c_str());
      return 1;
    }
    TBrowserServer server;
    if (!server.Start(false)) return 1;
    while (!server.StartupDone()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    server.RunInThread([&] {
      server.Config->SmtpServer = peer.Server();
      return 0;
    });

    const auto start = Clock::now();
    server.RunInThread([&] {
      for (int i = 0; i < kMails; ++i)
        server.MailQueue->AddMailItem("reader" + std::to_string(i) + "@example.test|Reader " + std::to_string(i),
                                      "Bench mail " + std::to_string(i), "Line one\r\nLine two\r\nLine three");
      return 0;
    });
    // Every mail has left the queue (sent or given up) when it is empty.
    bool done = false;
    while (!done) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      server.RunInThread([&] {
        done = server.MailQueue->Count() == 0;
        return 0;
      });
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const size_t delivered = peer.WaitEvents("DATA", kMails).size();
    const double rate = kMails / seconds;
    std::printf("BENCH mail_queue ours=%.1f peer=%.0f ratio=%.2f mails=%d delivered=%zu\n", rate, kTargetPerSecond,
                rate / kTargetPerSecond, kMails, delivered);
    if (delivered != static_cast<size_t>(kMails)) rc = 1;
    server.Stop();
  }
  std::system(("rm -rf '" + root + "'").c_str());
  return rc;
}
