// The file encryption job on a 64 MiB file against `openssl enc -bf-ecb`
// (the legacy provider's Blowfish, ECB like the page body, no padding) on
// the same file in the same run; best of three each. Prints
// "BENCH encrypt_file ours=<MB/s> peer=<MB/s> ratio=<ours/peer>".
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "BenchSmoke.h"
#include "analysis/OEncryptFiles.h"
#include "core/HookIds.h"
#include "core/ohooks.h"

namespace fs = std::filesystem;

namespace {

// Both sizes are whole multiples of Blowfish's 8-byte block, which the peer's -nopad needs:
// openssl fails on a partial last block.
const size_t kFileBytes = benchsmoke::Pick<size_t>(64u << 20, 1u << 20);

// Counts in units of 1e6 bytes, so the full 64 MiB is 67.1 MB, and a run of 0.5 s gives about 134
// MB/s.
double MegabytesPerSecond(std::chrono::steady_clock::time_point start) {
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return kFileBytes / 1e6 / took.count();
}

double OursRate(THooks& hub, const std::string& source, const std::string& dest) {
  bool done = false;
  const char tag = 0;
  // Hooked before Start, so that no progress event can be missed. Bits 8 to 15 of the code hold
  // the job's state; the other bits are masked off here.
  hub.AddHook(hkEncryptProgress, MakeHookFn(&done, &tag, [&done](int32_t code, intptr_t, const std::string& text) {
                if (((code >> 8) & 0xFF) == kEncryptDone) done = true;
                if (((code >> 8) & 0xFF) == kEncryptFailed) {
                  std::fprintf(stderr, "the job failed\n");
                  std::exit(1);
                }
              }));
  TEncryptFile job(hub);
  job.HubEvent = hkEncryptProgress;
  job.SourceFile = source;
  job.DestFile = dest;
  job.KeyMode = kPageKeyProgramUsers;
  const auto start = std::chrono::steady_clock::now();
  if (!job.Start()) std::exit(1);
  while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  const double rate = MegabytesPerSecond(start);
  // The same &done and &tag pair names the hook to remove. It must go before the return, because
  // its function writes to the local `done`.
  hub.RemoveHook(MakeHookFn(&done, &tag, nullptr));
  return rate;
}

double PeerRate(const std::string& source, const std::string& dest) {
  const std::string command = "openssl enc -bf-ecb -provider legacy -provider default -nopad -K "
                              "4475766564697661647520446976617a -in '" + source + "' -out '" + dest + "'";
  // The clock also covers starting the shell and openssl, a fixed cost that weighs more on the
  // small smoke file.
  const auto start = std::chrono::steady_clock::now();
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "openssl failed\n");
    std::exit(1);
  }
  return MegabytesPerSecond(start);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  THooks hub(MainHubFirst, MainHubLast);
  const fs::path root = fs::temp_directory_path() / ("bench-encrypt-file-" + std::to_string(::getpid()));
  fs::create_directories(root);
  const std::string source = (root / "source.htm").string();
  {
    std::string bytes(kFileBytes, '\0');
    // The bytes run 3, 10, 17 and so on, wrap at 256 (i = 37 gives 262, stored as 6) and repeat
    // every 256 bytes, so each run gets the same input.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + 3);
    std::ofstream(source, std::ios::binary) << bytes;
  }
  double ours = 0, peer = 0;
  for (int round = 0; round < benchsmoke::Rounds(3); ++round) {
    // The highest rate is the fastest round. Each side writes its own output, leaving the shared
    // source unchanged.
    ours = std::max(ours, OursRate(hub, source, (root / "ours.htm").string()));
    peer = std::max(peer, PeerRate(source, (root / "peer.bin").string()));
  }
  std::printf("BENCH encrypt_file ours=%.0f peer=%.0f ratio=%.2f\n", ours, peer, ours / peer);
  fs::remove_all(root);
  return 0;
}
