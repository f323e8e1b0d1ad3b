// A 200-page document shared through the project server: admin edits it in
// the document editor (downloaded by the resource edit manager, as a
// document tab does), types on page 1 and presses Ctrl+S; the editor saves
// the local copy and the manager uploads it, as the tab's Save does. Bob
// downloads the resource and loads it into his document viewer; the clock
// stops when the viewer shows the new page 1. Bob is a bare client without
// the window's lists, so nothing tells him of the change: he fetches the
// stored bytes once admin's upload has ended. The peer moves the same
// stored bytes by a bare ResourcePut of one client and a bare ResourceGet of the other. A 1 ms
// timer measures the GUI thread's longest gap from Ctrl+S until admin's
// upload has ended.
//
//   BENCH doc_share_200p ours=<ms> peer=<ms> ratio=<ours/peer>      (goal <= 3)
//   BENCH doc_save_gui_stall ours=<ms> peer=100 ratio=<ours/100>    (goal <= 1)
#include <QApplication>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "BareTransfers.h"
#include "BenchTiming.h"
#include "core/Compress.h"
#include "core/ErrorRec.h"
#include "core/HookIds.h"
#include "core/VersionedRecord.h"
#include "core/ohooks.h"
#include "core/records/Permissions.h"
#include "core/records/ResourceFields.h"
#include "documents/DocEditorWindow.h"
#include "documents/FDocViewer.h"
#include "documents/TxwFile.h"
#include "documents/exchange/EditResourceSteps.h"
#include "documents/exchange/ExtHandlerRec.h"
#include "documents/exchange/OEditResource.h"
#include "documents/wp/TXTextControl.h"
#include "documents/wp/WpDocument.h"
#include "platform/Paths.h"
#include "platform/RegistryFile.h"
#include "rpc/ReplicatedCollection.h"
#include "testsupport/LiveClient.h"
#include "testsupport/ServerProcess.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kPages = 200;
constexpr double kStallGoalMs = 100;
constexpr const char* kMarker = "Revised abstract";

int Fail(const std::string& why) {
  std::printf("BENCH doc_share_200p ours=n/a peer=n/a ratio=n/a error=\"%s\"\n", why.c_str());
  return 1;
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The document file: a header and 200 pages of RTF, a page break after each.
std::string TwoHundredPages() {
  std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 ";
  for (int page = 1; page <= kPages; ++page) {
    rtf += "{\\b Page " + std::to_string(page) + "}\\par ";
    for (int line = 0; line < 30; ++line)
      rtf += "Measured focal lengths of the lens series, their spread and the light source used.\\par ";
    if (page < kPages) rtf += "\\page ";
  }
  rtf += "}";
  return TxwHeaderBytes(TPageValues{}).toStdString() + rtf;
}

std::string Compressed(const std::string& plain) {
  TMemoryStream in(plain), out;
  CompressStream(kCompressImplode, in, out);
  return out.TakeData();
}

// The stored resource's id, 0 when the bare upload failed.
int32_t BareUpload(testsupport::TLiveClient& c, int32_t project, const TEnumResource& record, const std::string& bytes) {
  int32_t id = 0;
  return benchtransfers::BareUpload(c, project, record, bytes, id) ? id : 0;
}

using benchtransfers::BareDownload;

// Bob's side: the stored bytes expanded into a document file and loaded
// into his viewer; true when its first page carries the marker.
bool ShowInViewer(TDocViewerFrame& viewer, const std::string& stored, const std::string& folder) {
  const std::string transfer = JoinPath(folder, "bob-transfer.bin"), file = JoinPath(folder, "bob-copy.txw");
  std::ofstream(transfer, std::ios::binary | std::ios::trunc) << stored;
  TDoErrorRec error;
  if (!ExpandTransfer(transfer, file, file, {}, error)) return false;
  if (!viewer.LoadDocument(QString::fromStdString(file), 3)) return false;
  return viewer.TX->Document().Body()->toPlainText().left(200).contains(QLatin1String(kMarker));
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::string root = "/tmp/cvbench-docshare-XXXXXX";
  if (!mkdtemp(root.data())) return 1;
  const std::string home = JoinPath(root, "client");
  ForceDirectories(home);
  setenv("CORVALLUMEN_HOME", home.c_str(), 1);
  RegistrySetFolder("");
  std::string failure;
  SetGlobalErrorHandler([&failure](const TDoErrorRec& error) {
    if (error.Code != 0 && failure.empty()) failure = error.Text;
  });
  THooks mainHub(MainHubFirst, MainHubLast);
  SetMainHub(&mainHub);

  testsupport::TServerProcess server(JoinPath(root, "server"));
  testsupport::TLiveClient admin, bob;
  if (!server.Start()) return Fail("the server did not start");
  if (!admin.ConnectAndCreateAdministrator(server.Address(), "admin", "bench secret")) return Fail("no administrator");
  if (!admin.NewAccount("bob", "bobpw") || !bob.ConnectAndLogon(server.Address(), "bob", "bobpw"))
    return Fail("no second user");
  const int32_t project = admin.NewProject("Shared report");
  const int32_t peerProject = admin.NewProject("Shared report copy");
  if (project <= 0 || peerProject <= 0) return Fail("the projects were not created");
  for (int32_t p : {project, peerProject})
    if (!admin.Grant(bob.UserId, p, pcProjectAccess, prView) || !admin.Grant(bob.UserId, p, pcResources, prView))
      return Fail("bob's rights were not granted");

  const std::string stored = Compressed(TwoHundredPages());
  TEnumResource record;
  record.Description = "Report";
  record.FileName = "report.txw";
  SetAddedFileName(record, "report.txw");
  record.CreatorId = record.ModifierId = admin.UserId;
  record.Id = BareUpload(admin, project, record, stored);
  if (record.Id == 0) return Fail("the document was not stored");
  record.Size = static_cast<int32_t>(stored.size());
  admin.Api.OpenProject(project, 0x02);
  bob.Api.OpenProject(project, 0x02);
  if (!admin.Sync() || !bob.Sync()) return Fail("the project did not open");

  // Admin's editor on the manager's local copy.
  admin.Api.EditResources.SetWork(std::make_unique<TEditResourcesManager>(admin.Api));
  TEditResourcesManager& manager = *TEditResourcesManager::Of(admin.Api);
  // Documents are the program's own editor's, as the window registers them.
  manager.RegisterExtHandler(TExtHandlerRec{"txw", 3, 1, 0});
  manager.DownloadAndEdit(project, &record, nullptr, 1, ejfLock);
  if (!benchtiming::PumpUntil([&] { return manager.HasLocalCopy(record.Id, project) || !failure.empty(); }, 120) ||
      !manager.HasLocalCopy(record.Id, project))
    return Fail("download: " + failure);
  TEditResource* job = manager.FindJob(record.Id, project);
  const std::string local = job->LocalCopy;
  TXTCDocEditorForm editor(&admin.Api);
  editor.AttachTools();
  editor.resize(1000, 800);
  editor.show();
  if (!editor.LoadDocument(QString::fromStdString(local), 3)) return Fail("the editor did not load the copy");
  bool uploadAsked = false;
  size_t jobsBefore = 0;  // the manager's jobs before the upload
  editor.OnSave = [&](QObject*, bool& saved) {
    saved = editor.SaveDocument(QString::fromStdString(local), 3);
    jobsBefore = manager.Jobs().size();
    if (saved) manager.UploadEditedCopy(job);
    uploadAsked = saved;
  };
  TTXTextControl* control = editor.GetTextControl();
  QApplication::setActiveWindow(&editor);
  control->focusProxy()->setFocus();
  control->SetSelStart(0);
  QTest::keyClicks(control->focusProxy(), QString::fromLatin1(kMarker) + " ");

  TDocViewerFrame viewer;
  viewer.SetupControl();
  viewer.resize(1000, 800);
  viewer.show();

  // Ctrl+S, then bob's viewer once the stored bytes changed.
  benchtiming::TStallWatch stall(1);
  const std::string before = BareDownload(bob, project, record.Id);
  bool shown = false, uploading = false, watching = true;
  int downloads = 0;
  // The upload is a job of its own beside the edit; it has ended once it went.
  auto watchUpload = [&] {
    uploading = uploading || manager.Jobs().size() > jobsBefore;
    if (watching && uploadAsked && uploading && manager.Jobs().size() == jobsBefore) {
      stall.Stop();
      watching = false;
    }
  };
  stall.Start();
  const auto start = Clock::now();
  QTest::keyClick(control->focusProxy(), Qt::Key_S, Qt::ControlModifier);
  const bool ended = benchtiming::PumpUntil(
      [&] {
        watchUpload();
        // Bob, a bare client without the window's lists, is told of no
        // change: once admin's upload has ended he fetches the stored
        // bytes, and loads them into his viewer when they changed.
        if (watching) return !failure.empty();
        const std::string now = BareDownload(bob, project, record.Id);
        if (now == before) return !failure.empty();
        ++downloads;
        return shown = ShowInViewer(viewer, now, root);
      },
      300);
  const double ours = benchtiming::Seconds(start) * 1000;
  if (watching) stall.Stop();
  if (!ended || !shown) return Fail(failure.empty() ? "bob's viewer did not show the new page 1" : failure);

  // Peer: the same stored bytes up by admin and down by bob, bare.
  const std::string sent = Compressed(FileBytes(local));
  TEnumResource copy = record;
  copy.Id = 0;
  const auto peerStart = Clock::now();
  const int32_t peerId = BareUpload(admin, peerProject, copy, sent);
  const std::string fetched = peerId ? BareDownload(bob, peerProject, peerId) : std::string();
  const double peer = benchtiming::Seconds(peerStart) * 1000;
  if (fetched != sent) return Fail("the bare transfers failed");

  std::printf("# %d pages, %zu stored bytes, bob loaded %d changed copy(ies)\n", kPages, sent.size(), downloads);
  std::printf("BENCH doc_share_200p ours=%.1f peer=%.1f ratio=%.2f\n", ours, peer, ours / std::max(peer, 0.001));
  std::printf("BENCH doc_save_gui_stall ours=%lld peer=%.0f ratio=%.2f\n", static_cast<long long>(stall.Longest),
              kStallGoalMs, static_cast<double>(stall.Longest) / kStallGoalMs);
  std::fflush(stdout);
  admin.Api.EditResources.SetWork(nullptr);
  SetMainHub(nullptr);
  return 0;
}
