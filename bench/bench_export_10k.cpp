// A project export through the client's export job, over loopback TLS from
// the project server in this process, from the request to the success box:
// 10,000 bookmarks with comments, 20 resources of 100 KB and 200 snippets.
// The peer is the server's own export of the same project in the same run
// (what the job waits for before the first chunk); both are timed after a
// first export has warmed the server's tables. The event loop is watched
// while the job runs: its longest stand-still is the GUI's (goal 16 ms).
//
// "BENCH export_10k ours=<s> peer=<s> ratio=<ours/peer> stall=<ms> file_mb=<MB>"
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <fstream>
#include <string>

#include "BenchServer.h"
#include "BenchTiming.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumResources.h"
#include "core/records/EnumSnippets.h"
#include "core/records/RecordCollection.h"
#include "documents/exchange/OExportProject.h"
#include "server/CategoryTransfers.h"
#include "server/OBrowserServer.h"
#include "server/ProjectExport.h"
#include "testsupport/InProcessServer.h"
#include "testsupport/LiveClient.h"
#include "ui/forms/FBase.h"

namespace {

const int kBookmarks = benchsmoke::Pick(10000, 200), kResources = benchsmoke::Pick(20, 2),
          kSnippets = benchsmoke::Pick(200, 10);
const size_t kResourceBytes = benchsmoke::Pick<size_t>(100 * 1024, 8 * 1024);
constexpr uint32_t kFlags = 0x07;  // resource files, documents, snippets

int64_t FileSize(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_size : 0;
}

void Fail(const std::string& why) {
  std::printf("BENCH export_10k ours=n/a peer=n/a ratio=n/a error=\"%s\"\n", why.c_str());
}

// The project, stored straight into the server's tables by `userId`.
bool FillProject(TBrowserServer& server, int32_t project, int32_t userId) {
  TTableHold bookmarks = server.Table(TServerTable::Bookmarks, project);
  for (int i = 0; i < kBookmarks; ++i) {
    TEnumBookmark b;
    b.Url = "http://site" + std::to_string(i % 997) + ".example/page/" + std::to_string(i);
    b.Description = "A page about topic " + std::to_string(i);
    b.Status = 1;
    b.CreatorId = userId;
    TBookmarkCommentRec comment;
    comment.Id = 1;
    comment.Text = "Read on the " + std::to_string(i % 28 + 1) + "th: the second table matters";
    comment.UserId = static_cast<uint32_t>(userId);
    b.Comments.push_back(comment);
    bool appended = false;
    if (!server.StoreBookmark(bookmarks.Get(), project, appended, false, b)) return false;
  }
  std::string content(kResourceBytes, '\0');
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>((i * 2654435761u) >> 13);
  for (int i = 0; i < kResources; ++i) {
    TEnumResource r;
    r.FileName = "bench" + std::to_string(i) + ".dat";
    r.Text3 = "report " + std::to_string(i) + ".pdf";
    r.CreatorId = userId;
    if (!server.SaveResourceRow(project, r, false)) return false;
    const std::string path = server.ResourceFilePath(project, r.FileName);
    ::mkdir(path.substr(0, path.rfind('/')).c_str(), 0700);
    std::ofstream(path, std::ios::binary) << content;
  }
  TEnumSnippets snippets;
  for (int i = 0; i < kSnippets; ++i) {
    TEnumSnippet* s = snippets.AddNew();
    s->Caption = "quote " + std::to_string(i);
    s->Content = std::string(400, static_cast<char>('a' + i % 26));
    s->CategoryId = 1;
    s->CreatorId = userId;
  }
  return server.AddSnippetBlock(project, userId, false, true, snippets) == kSnippets;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  TBenchServer bench;
  if (!bench.Start("bench-export10k")) {
    Fail(bench.Why);
    return 1;
  }
  TBrowserServer& server = bench.Server();
  const std::string& address = bench.Address();
  testsupport::TLiveClient admin;
  if (!admin.ConnectAndCreateAdministrator(address, "admin", "secret")) {
    Fail("no administrator");
    return 1;
  }
  const int32_t project = admin.NewProject("Large");
  bool filled = false;
  server.RunInThread([&] {
    filled = project > 0 && FillProject(server, project, admin.UserId);
    return 1;
  });
  if (!filled) {
    Fail("the project could not be made");
    return 1;
  }

  // The client as the main window has it: its tree loaded, the jobs installed.
  InstallExportProjectJobs();
  SetMainHub(&admin.Hub());
  admin.Api.User.Id = admin.UserId;
  admin.Api.Folders.SetActive(true);
  if (!testsupport::Pump([&] { return admin.Api.Folders.FindById(project) != nullptr; })) {
    Fail("the folder tree did not load");
    return 1;
  }
  TExportProjectJobs& jobs = *ExportProjectJobs(admin.Api);
  const std::string file = DataDir() + "/Large.KWX";
  // One export through the job; the first one also warms the server's tables.
  auto exportOnce = [&](benchtiming::TStallWatch* stall, double& seconds) {
    bool told = false;
    AnswerNextModal([&told](QDialog&) {
      told = true;
      return int(QMessageBox::Ok);
    });
    if (stall) stall->Start();
    const auto start = std::chrono::steady_clock::now();
    const bool ended = jobs.ExportProjectToFile(project, kFlags, file, 0, "") &&
                       benchtiming::PumpUntil([&] { return told && jobs.JobCount() == 0; }, 120);
    seconds = benchtiming::Seconds(start);
    if (stall) stall->Stop();
    return ended;
  };
  benchtiming::TStallWatch stall;
  double warm = 0, ours = 0;
  if (!exportOnce(nullptr, warm) || !exportOnce(&stall, ours)) {
    Fail("the export did not end");
    return 1;
  }
  const double megabytes = FileSize(file) / 1e6;

  double peer = 0;
  server.RunInThread([&] {
    TExportRequest request;
    request.ProjectId = project;
    request.Flags = kFlags;
    request.UserId = admin.UserId;
    std::string serverFile;
    const auto begin = std::chrono::steady_clock::now();
    if (server.ExportProject(request, serverFile)) peer = benchtiming::Seconds(begin);
    ::unlink(serverFile.c_str());
    return 1;
  });
  ::unlink(file.c_str());
  if (peer <= 0) {
    Fail("the server's own export failed");
    return 1;
  }
  std::printf("BENCH export_10k ours=%.3f peer=%.3f ratio=%.2f %s file_mb=%.1f\n", ours, peer, ours / peer,
              benchtiming::Stall(stall.Longest).c_str(), megabytes);
  SetMainHub(nullptr);
  admin.Disconnect();
  server.Stop();
  return 0;
}
