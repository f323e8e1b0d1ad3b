// A 20 MB resource enciphered with a password, through the resource edit
// manager: downloaded (deciphered, expanded into a local copy) and saved
// back (compressed, enciphered, uploaded); the peer moves the same stored
// bytes by bare ResourceGet / ResourcePut chunks. MB/s of the plain
// resource each way together; the GUI thread's longest gap meanwhile.
//
// "BENCH resource_roundtrip ours=<MB/s> peer=<MB/s> ratio=<ours/peer> stall=<ms>"
// Goals: ratio >= 0.5, stall <= 16 ms. CV_ROUNDTRIP_MB sets the size.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "BareTransfers.h"
#include "BenchTiming.h"
#include "core/Compress.h"
#include "core/ErrorRec.h"
#include "core/VersionedRecord.h"
#include "core/records/ResourceFields.h"
#include "core/records/ServerConfig.h"
#include "documents/crypt/EncryptedResource.h"
#include "documents/crypt/FDecryptURLPassword.h"
#include "documents/exchange/OEditResource.h"
#include "platform/Paths.h"
#include "platform/RegistryFile.h"
#include "rpc/ReplicatedCollection.h"
#include "testsupport/LiveClient.h"
#include "ui/forms/FBase.h"

namespace {

using benchtransfers::BareDownload;
using benchtransfers::BareUpload;

using Clock = std::chrono::steady_clock;
constexpr const char* kPassword = "bench pw";

int Fail(const std::string& why) {
  std::printf("BENCH resource_roundtrip ours=n/a peer=n/a ratio=n/a error=\"%s\"\n", why.c_str());
  return 1;
}

// Text-like content: words from a small vocabulary, as documents compress.
std::string Content(size_t bytes) {
  static const char* const kWords[] = {"lens", "light", "beam", "mirror", "focus", "spectrum", "photon", "angle",
                                       "wave", "prism", "index", "laser", "optic", "field", "phase", "ray"};
  std::mt19937 random(7);
  std::string out;
  out.reserve(bytes + 16);
  while (out.size() < bytes) {
    out += kWords[random() % 16];
    out += (random() % 12 == 0) ? '\n' : ' ';
  }
  out.resize(bytes);
  return out;
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::string root = "/tmp/cvbench-roundtrip-XXXXXX";
  if (!mkdtemp(root.data())) return 1;
  const std::string home = JoinPath(root, "client");
  ForceDirectories(home);
  setenv("CORVALLUMEN_HOME", home.c_str(), 1);
  RegistrySetFolder("");
  const char* mb = std::getenv("CV_ROUNDTRIP_MB");
  const size_t size = static_cast<size_t>(mb && std::atoi(mb) > 0 ? std::atoi(mb) : benchsmoke::Pick(20, 1)) << 20;
  std::string failure;
  SetGlobalErrorHandler([&failure](const TDoErrorRec& error) {
    if (error.Code != 0 && failure.empty()) failure = error.Text;
  });

  THooks mainHub(MainHubFirst, MainHubLast);
  SetMainHub(&mainHub);
  testsupport::TServerProcess server(JoinPath(root, "server"));
  testsupport::TLiveClient client;
  int32_t project = 0;
  if (!server.Start()) return Fail("the server did not start");
  if (!client.ConnectAndCreateAdministrator(server.Address(), "admin", "bench secret"))
    return Fail("no administrator");
  // Room for the resource: a save-back announces the plain size.
  TServerConfig config = client.Api.ServerConfig;
  config.Limits.LimitsOn = 1;
  config.Limits.ResourcesLimit = 1u << 30;
  client.Api.ServerConfigUpdate(RecordText(config));
  if (!client.Sync()) return Fail("the limits were not raised");
  // The peer's copy goes to a project of its own: each project has its size limit.
  int32_t peerProject = 0;
  if ((project = client.NewProject("Roundtrip")) <= 0 || (peerProject = client.NewProject("Roundtrip copy")) <= 0)
    return Fail("the projects were not created");

  // The stored form: compressed, then enciphered, as the manager uploads it.
  const std::string plain = Content(size);
  const std::string plainFile = JoinPath(TempDir(), "bench-plain.txt");
  std::ofstream(plainFile, std::ios::binary) << plain;
  int64_t compressedSize = 0;
  TDoErrorRec error;
  const std::string compressedFile = JoinPath(TempDir(), "bench-compressed.kvr");
  if (!CompressLocalCopy(plainFile, compressedFile, {}, compressedSize, error)) return Fail(error.Text);
  std::string encipheredFile;
  if (!EncipherResourceFile(compressedFile, kPassword, encipheredFile)) return Fail(LastErr().Text);
  const std::string stored = FileBytes(encipheredFile);
  TEnumResource record;
  record.Description = "Roundtrip";
  record.FileName = "roundtrip.txt";
  SetAddedFileName(record, "roundtrip.txt");
  record.Flags = rfEnciphered;
  int32_t id = 0;
  if (!BareUpload(client, project, record, stored, id) || id == 0) return Fail("the resource was not stored");
  record.Id = id;
  record.Size = static_cast<int32_t>(stored.size() + 107);

  // Peer: the same stored bytes down and up by bare chunks.
  auto start = Clock::now();
  const std::string fetched = BareDownload(client, project, id);
  int32_t peerId = 0;
  TEnumResource copy = record;
  copy.Id = 0;
  const bool peerStored = BareUpload(client, peerProject, copy, fetched, peerId);
  const double peerSeconds = benchtiming::Seconds(start);
  if (fetched != stored || !peerStored) return Fail("the bare transfers failed");

  // Ours: through the manager, the password answered as the user would.
  client.Api.EditResources.SetWork(std::make_unique<TEditResourcesManager>(client.Api));
  TEditResourcesManager& manager = *TEditResourcesManager::Of(client.Api);
  AnswerNextModal([](QDialog& form) {
    if (auto* dialog = dynamic_cast<TDecryptURLPasswordForm*>(&form)) dialog->editPassword->setText(kPassword);
    return int(QDialog::Accepted);
  });
  // The program's window is on the screen before the user opens a
  // resource: the process's first window shown and painted (the first text
  // drawn loads the fonts) belongs to starting the program, not to the
  // password question, and stays outside the watch.
  QLabel window(QStringLiteral("Roundtrip"));
  window.show();
  if (!benchtiming::PumpUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }, 10))
    return Fail("the window was never shown");
  window.grab();
  benchtiming::TStallWatch stall;
  stall.Start();
  start = Clock::now();
  manager.DownloadAndMsg(project, &record, 0);
  const bool downloaded = benchtiming::PumpUntil(
      [&] { return manager.HasLocalCopy(id, project) || manager.Jobs().empty() || !failure.empty(); }, 600);
  const double downSeconds = benchtiming::Seconds(start);
  if (!downloaded || !manager.HasLocalCopy(id, project)) return Fail("download: " + failure);
  const std::string local = manager.FindJob(id, project)->LocalCopy;
  start = Clock::now();
  manager.StartUploadJob(project, record, local, {}, kPassword, 0, {});
  const bool uploaded =
      benchtiming::PumpUntil([&] { return manager.Jobs().size() == 1 || !failure.empty(); }, 600);
  const double upSeconds = benchtiming::Seconds(start);
  stall.Stop();
  if (!uploaded || !failure.empty()) return Fail("upload: " + failure);
  if (FileBytes(local) != plain) return Fail("the local copy differs");

  const double megabytes = static_cast<double>(size) / (1 << 20);
  const double ours = 2 * megabytes / (downSeconds + upSeconds), peer = 2 * megabytes / peerSeconds;
  std::printf("BENCH resource_roundtrip ours=%.1f peer=%.1f ratio=%.2f %s down_s=%.2f up_s=%.2f peer_s=%.2f mb=%.0f "
              "stored_mb=%.1f\n",
              ours, peer, ours / peer, benchtiming::Stall(stall.Longest).c_str(), downSeconds, upSeconds, peerSeconds,
              megabytes, stored.size() / double(1 << 20));
  std::fflush(stdout);
  client.Api.EditResources.SetWork(nullptr);
  SetMainHub(nullptr);
  return 0;
}
