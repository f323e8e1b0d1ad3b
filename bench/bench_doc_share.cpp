// A 200-page document shared through the project server: admin edits it in
// the document editor (downloaded by the resource edit manager, as a
// document tab does), types on page 1 and presses Ctrl+S; the editor saves
// the local copy (written on the writer thread) and the manager uploads it
// once it is whole on disk, as the tab's Save does. Bob views the document
// as his document tab does: his resource edit manager holds a view job and
// hands each local copy to his viewer (hub event 137).
// The server tells bob's lists of the new content; his manager asks to
// reload (bob answers Yes), downloads the new copy and hands it over; the
// clock stops when the viewer has painted the new page 1. The peer moves
// the same stored bytes by a bare ResourcePut of one client and a bare
// ResourceGet of the other. The stall watch measures the GUI thread's
// longest gap from Ctrl+S until admin's upload has ended.
//
//   BENCH doc_share_200p ours=<ms> peer=<ms> ratio=<ours/peer>               (goal <= 3)
//   BENCH doc_save_gui_stall ours=<ms> peer=16 ratio=<ours/16> stall=<ms>    (goal <= 1)
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTextBlock>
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
#include "documents/exchange/ExtHandlerRec.h"
#include "documents/exchange/OEditResource.h"
#include "documents/wp/TXTextControl.h"
#include "documents/wp/WpDocument.h"
#include "platform/Paths.h"
#include "platform/RegistryFile.h"
#include "ui/forms/FBase.h"
#include "rpc/ReplicatedCollection.h"
#include "testsupport/LiveClient.h"
#include "testsupport/ServerProcess.h"

namespace {

using Clock = std::chrono::steady_clock;
const int kPages = benchsmoke::Pick(200, 5);
constexpr double kStallGoalMs = benchtiming::kFrameMs;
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

// Bob's document tab, as far as the viewer goes: each local copy his
// resource edit manager hands over for viewing is loaded into the viewer
// (a copy named for another client's jobs is that client's).
class TBobViewerHost {
 public:
  TBobViewerHost(TEditResourcesManager& jobs, TDocViewerFrame& viewer) : fJobs(jobs), fViewer(viewer), fHub(*MainHub()) {
    fHub.AddHook(hkResourceEdit, this, &TBobViewerHost::ResourceEdit);
  }
  // The hub it listens on, which outlives it (the main hub is unset first).
  ~TBobViewerHost() { fHub.RemoveHook(this, &TBobViewerHost::ResourceEdit); }

  // Copies loaded so far, and whether the last one showed the marker on
  // its first page once painted.
  int Loaded = 0;
  bool MarkerShown = false;

 private:
  void ResourceEdit(int32_t code, intptr_t data, const std::string& localCopy) {
    const auto* handler = reinterpret_cast<const TExtHandlerRec*>(data);
    if (((code >> 8) & 0xFF) != reOwnView || !handler || !fJobs.JobById(handler->Job)) return;
    if (!fViewer.LoadDocument(QString::fromStdString(localCopy), kWpFormatOwn)) return;
    ++Loaded;
    fViewer.TX->grab();  // paints what the viewer shows: the first page
    MarkerShown = fViewer.TX->Document().Body()->firstBlock().text().contains(QLatin1String(kMarker));
  }

  TEditResourcesManager& fJobs;
  TDocViewerFrame& fViewer;
  THooks& fHub;
};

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
    saved = editor.SaveDocumentLater(QString::fromStdString(local), 3, [&](bool written) {
      jobsBefore = manager.Jobs().size();
      if (written) manager.UploadEditedCopy(job);
      uploadAsked = written;
    });
  };
  TTXTextControl* control = editor.GetTextControl();
  QApplication::setActiveWindow(&editor);
  control->focusProxy()->setFocus();
  control->SetSelStart(0);
  QTest::keyClicks(control->focusProxy(), QString::fromLatin1(kMarker) + " ");

  // Bob's viewer on his view job's copy.
  TDocViewerFrame viewer;
  viewer.SetupControl();
  viewer.resize(1000, 800);
  viewer.show();
  // His project's resource list, as his window's project view holds it:
  // the server tells it of new content.
  TEnumResources2* bobList = nullptr;
  bob.Api.Resources.Acquire(project, bobList);
  auto listed = [&]() -> const TEnumResource* {
    for (int i = 0; bobList && i < bobList->Count(); ++i)
      if (bobList->GetItem(i)->Id == record.Id) return bobList->GetItem(i);
    return nullptr;
  };
  if (!benchtiming::PumpUntil([&] { return listed() != nullptr; }, 120)) return Fail("bob's list lacks the document");
  const TEnumResource bobRecord = *listed();
  bob.Api.EditResources.SetWork(std::make_unique<TEditResourcesManager>(bob.Api));
  TEditResourcesManager& bobJobs = *TEditResourcesManager::Of(bob.Api);
  bobJobs.RegisterExtHandler(TExtHandlerRec{"txw", 3, 1, 0});
  TBobViewerHost bobTab(bobJobs, viewer);
  bobJobs.DownloadAndView(project, &bobRecord, 0, 0);
  if (!benchtiming::PumpUntil([&] { return bobTab.Loaded > 0 || !failure.empty(); }, 120) || bobTab.Loaded == 0)
    return Fail("bob's viewer did not open the document: " + failure);
  // Bob reads it a while: his viewer lays the document out to its end
  // between events, which is over before admin saves.
  viewer.TX->CurrentPages();
  benchtiming::PumpUntil([] { return false; }, 0.3);

  // Ctrl+S, then bob's viewer once it has the new copy.
  benchtiming::TStallWatch stall;
  bool uploading = false, watching = true;
  // The upload is a job of its own beside the edit; it has ended once it went.
  auto watchUpload = [&] {
    uploading = uploading || (uploadAsked && manager.Jobs().size() > jobsBefore);
    if (watching && uploadAsked && uploading && manager.Jobs().size() == jobsBefore) {
      stall.Stop();
      watching = false;
    }
  };
  AnswerNextModal(QMessageBox::Yes);  // bob's "has changed - reload"
  const int loadedBefore = bobTab.Loaded;
  stall.Start();
  const auto start = Clock::now();
  QTest::keyClick(control->focusProxy(), Qt::Key_S, Qt::ControlModifier);
  const bool ended = benchtiming::PumpUntil(
      [&] {
        watchUpload();
        return (bobTab.Loaded > loadedBefore && bobTab.MarkerShown) || !failure.empty();
      },
      300);
  const double ours = benchtiming::Seconds(start) * 1000;
  if (watching) stall.Stop();
  if (!ended || !bobTab.MarkerShown)
    return Fail(failure.empty() ? "bob's viewer did not show the new page 1" : failure);

  // Peer: the same stored bytes up by admin and down by bob, bare.
  const std::string sent = Compressed(FileBytes(local));
  TEnumResource copy = record;
  copy.Id = 0;
  const auto peerStart = Clock::now();
  const int32_t peerId = BareUpload(admin, peerProject, copy, sent);
  const std::string fetched = peerId ? BareDownload(bob, peerProject, peerId) : std::string();
  const double peer = benchtiming::Seconds(peerStart) * 1000;
  if (fetched != sent) return Fail("the bare transfers failed");

  std::printf("# %d pages, %zu stored bytes, bob's viewer loaded %d copy(ies) after the save\n", kPages, sent.size(),
              bobTab.Loaded - loadedBefore);
  std::printf("BENCH doc_share_200p ours=%.1f peer=%.1f ratio=%.2f\n", ours, peer, ours / std::max(peer, 0.001));
  std::printf("BENCH doc_save_gui_stall ours=%.1f peer=%.0f ratio=%.2f %s\n", stall.Longest, kStallGoalMs,
              stall.Longest / kStallGoalMs, benchtiming::Stall(stall.Longest).c_str());
  std::fflush(stdout);
  admin.Api.EditResources.SetWork(nullptr);
  bob.Api.EditResources.SetWork(nullptr);
  bob.Api.Resources.Release(bobList);
  SetMainHub(nullptr);
  return 0;
}
