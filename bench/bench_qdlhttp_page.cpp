// A 32 MiB password page opened through "qdlhttp" (fetched, deciphered and
// handed to the engine as it arrives), against the same page in the clear
// over plain http in the same engine, both from the HTTP peer on 127.0.0.1.
// The password is typed beforehand, so no question is asked. While the
// encrypted loads run, the stall watch measures the GUI thread's longest
// gap. Prints "BENCH qdlhttp_page ours=<MB/s> peer=<MB/s> ratio=<ours/peer>
// stall=<ms>", best of 3 loads each; the goals are a ratio of at least 0.7
// and a stall of at most 16 ms.
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "EngineBench.h"
#include "BenchTiming.h"
#include "analysis/EncryptedPage.h"
#include "analysis/ODecryptProtocol.h"
#include "browser/viewer/UrlNamespaces.h"
#include "core/ExportHead.h"
#include "platform/Paths.h"
#include "testsupport/InProcessServer.h"
#include "testsupport/PythonPeers.h"
#include "web/engine/WebEngine.h"

namespace {

const size_t kPageBytes = benchsmoke::Pick<size_t>(32u << 20, 1u << 20);
constexpr const char* kPassword = "bench-pw";

struct TLoadListener : IBrowserHostListener {
  void LoadFinished(IBrowserHost&, bool ok) override {
    ++Finished;
    LastOk = ok;
  }
  int Finished = 0;
  bool LastOk = false;
};

std::string LargePage() {
  // A few lines to show and the rest in a comment: the engine tokenizes it
  // but lays nothing out, so the loads measure the transfer more than the
  // page's layout.
  std::string html = "<html><head><title>Large</title></head><body>\n";
  for (int line = 0; line < 1000; ++line)
    html += "<p>" + std::to_string(line) + " " + std::string(120, 'x') + " a line of a large page</p>\n";
  html += "<!--\n";
  while (html.size() < kPageBytes - 64) html += std::string(127, 'c') + "\n";
  html += "-->\n</body></html>\n";
  html.resize(kPageBytes, '\n');
  return html;
}

// Seconds for `url` to load in `host`; negative when it failed.
double LoadSeconds(IBrowserHost& host, TLoadListener& listener, const std::string& url) {
  const int before = listener.Finished;
  QElapsedTimer clock;
  clock.start();
  host.Navigate(TNavigateRequest{url, {}, {}});
  if (!benchtiming::PumpUntil([&] { return listener.Finished > before; }, 300) || !listener.LastOk) return -1;
  return clock.nsecsElapsed() / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
  PrepareEngineBench();
  QApplication app(argc, argv);
  const std::string site = testsupport::NewTempFolder("bench-qdlhttp");
  const std::string source = LargePage();
  std::string encrypted;
  if (!EncryptPage(source, kPageKeyPassword, ReadExportKeyText(), PasswordToKey(kPassword), encrypted)) return 1;
  std::ofstream(JoinPath(site, "secret.htm"), std::ios::binary) << encrypted;
  std::ofstream(JoinPath(site, "plain.htm"), std::ios::binary) << source;
  testsupport::THttpPeer peer(site);
  if (!peer.Started()) {
    std::fprintf(stderr, "the HTTP peer did not start: %s\n", peer.Error().c_str());
    return 2;
  }

  std::unique_ptr<IBrowserEngine> engine = CreateWebEngine();
  double ours = 0, theirs = 0;
  benchtiming::TStallWatch stall;
  double longestGapMs = 0;
  {
    auto spaces = std::make_unique<TUrlNamespaces>(*engine);
    spaces->UpdateDecryptProtocols(5.0);
    DecryptPasswords().Add(kPassword);
    TLoadListener listener;
    std::unique_ptr<IBrowserHost> host = engine->CreateHost(nullptr, &listener, TDisplayMode::Tab);
    host->SetLoadTimeout(300000);
    const double mb = kPageBytes / 1e6;
    // A query keeps every load from any cache; the peer serves by path.
    for (int run = 0; run < benchsmoke::Rounds(3); ++run) {
      const double plain = LoadSeconds(*host, listener, peer.URL("/plain.htm?run=" + std::to_string(run)));
      if (plain <= 0) return 3;
      theirs = std::max(theirs, mb / plain);

      stall.Start();
      const double deciphered = LoadSeconds(*host, listener, "qdl" + peer.URL("/secret.htm?run=" + std::to_string(run)));
      stall.Stop();
      longestGapMs = std::max(longestGapMs, stall.Longest);
      if (deciphered <= 0) return 4;
      ours = std::max(ours, mb / deciphered);
    }
    // The last page is the deciphered source, not the failure page.
    const std::string title = host->Title();
    host.reset();
    spaces.reset();
    DecryptPasswords().Clear();
    if (title != "Large") {
      std::fprintf(stderr, "the deciphered page is titled \"%s\"\n", title.c_str());
      return 5;
    }
  }
  std::printf("BENCH qdlhttp_page ours=%.1f peer=%.1f ratio=%.2f %s\n", ours, theirs, theirs > 0 ? ours / theirs : 0,
              benchtiming::Stall(longestGapMs).c_str());
  engine.reset();
  std::system(("rm -rf '" + site + "'").c_str());
  return 0;
}
