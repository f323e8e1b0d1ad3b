// The server's own export and import of a large project, plain and
// enciphered, in MB/s of the export file; the upload of the file through an
// import stream (4096-byte chunks on the server thread) is timed apart.
//
// Scaled down from the full size (100,000 bookmarks, 20,000 navigation
// entries, 200 MB of resources) so that generating the project stays short;
// CV_BENCH_FULL=1 runs the full size.
//
// "BENCH export_import ours=<slowest of the four MB/s> peer=20 ratio=<ours/peer> ..."
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "BenchSmoke.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumResources.h"
#include "core/records/EnumURLs.h"
#include "core/records/Permissions.h"
#include "server/OAsync.h"
#include "server/OBrowserSClient.h"
#include "server/OBrowserServer.h"
#include "server/ProjectExport.h"
#include "server/ProjectImport.h"
#include "server/ProjectProperties.h"
#include "testsupport/InProcessServer.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kTarget = 20;  // MB/s each way

// A session without a client at the other end: messages sent to it go nowhere, except that the
// answer to an uploaded import leaves the new folder's id in NewId.
class TQuietSession : public TBrowserSClient {
 public:
  explicit TQuietSession(TBrowserServer& server) : TBrowserSClient(server, TRPCClientInfo{}) {}
  void SendMessage(int32_t code, int32_t, const std::string& text) override {
    // The first four bytes of the answer are the id in the machine's byte order; the size check
    // keeps a shorter text from being read past its end.
    if (code == (scUploadProcessed | chImportJob) && text.size() >= 4) std::memcpy(&NewId, text.data(), 4);
  }
  // Stays 0 until an import has reported, which the cleanup at the end takes as nothing to delete.
  int32_t NewId = 0;
};

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// A file that can't be examined counts as 0 bytes, so its rates come out as 0.
int64_t FileSize(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_size : 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Only the presence of the variable counts: CV_BENCH_FULL=0 selects the full size too.
  const bool full = std::getenv("CV_BENCH_FULL") != nullptr;
  const int bookmarks = benchsmoke::Pick(full ? 100000 : 20000, 200);
  const int navEntries = benchsmoke::Pick(full ? 20000 : 4000, 50);
  const int resources = benchsmoke::Pick(full ? 100 : 20, 1);
  const int64_t resourceBytes = benchsmoke::Pick<int64_t>(2 * 1024 * 1024, 64 * 1024);
  if (!testsupport::PrepareServer("bench-export")) return 1;
  TBrowserServer server;
  if (!testsupport::StartServer(server)) {
    std::printf("BENCH export_import ours=n/a peer=%.0f ratio=n/a error=\"%s\"\n", kTarget, LastErr().Text.c_str());
    return 1;
  }
  // Filled by reference from the server thread and read right after the call, so this relies on
  // RunInThread returning only once the lambda is done.
  int32_t userId = 0, project = 0;
  TQuietSession* session = nullptr;
  // Every early return leaves session null, and that is the one sign of a failed setup checked
  // afterwards.
  server.RunInThread([&] {
    TEnumUser user;
    user.UserName = "exporter";
    user.FullName = "Ex Porter";
    if (!server.UpdateUser(user, "pw", "", false)) return 0;
    userId = user.Id;
    project = server.CreateFolder(1, userId, 0, "Large", 3);
    std::vector<TPermissionRec> rights;
    for (uint8_t c = 0; c < pcCategoryCount; ++c) rights.push_back({userId, project, c, 15});
    // The imports below go into folder 1 in this user's name, so rights on the project alone are
    // not enough.
    rights.push_back({userId, 1, pcProjectAccess, prView | prAdd});
    server.StorePermissions(rights);
    {
      // The inner block ends the hold on this table before the next one is taken and long before
      // the export.
      TTableHold t = server.Table(TServerTable::Bookmarks, project);
      for (int i = 0; i < bookmarks; ++i) {
        TEnumBookmark b;
        // Spreads the pages over 997 hosts while the page number keeps each URL distinct: bookmark
        // 1000 becomes site3.example/page/1000.
        b.Url = "http://site" + std::to_string(i % 997) + ".example/page/" + std::to_string(i);
        b.Description = "A page about topic " + std::to_string(i);
        b.Status = 1;
        b.CreatorId = userId;
        bool appended = false;
        server.StoreBookmark(t.Get(), project, appended, false, b);
      }
    }
    {
      TTableHold t = server.Table(TServerTable::Nav, project);
      for (int i = 0; i < navEntries; ++i) {
        TEnumUrl e;
        e.Url = "http://site" + std::to_string(i % 997) + ".example/page/" + std::to_string(i);
        e.Title = "Visited " + std::to_string(i);
        e.UserId = static_cast<uint16_t>(userId);
        server.AppendNavEntry(t.Get(), e);
      }
    }
    std::string content(static_cast<size_t>(resourceBytes), '\0');
    // Varied bytes that are the same in every run: offsets 0, 1 and 2 give 0, 187 and 119. All the
    // resource files share this content.
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>((i * 2654435761u) >> 13);
    for (int i = 0; i < resources; ++i) {
      TEnumResource r;
      r.FileName = "bench" + std::to_string(i) + ".dat";
      r.Text3 = "report " + std::to_string(i) + ".pdf";
      r.CreatorId = userId;
      if (!server.SaveResourceRow(project, r, false)) return 0;
      const std::string path = server.ResourceFilePath(project, r.FileName);
      ::mkdir(path.substr(0, path.rfind('/')).c_str(), 0700);
      std::ofstream(path, std::ios::binary) << content;
    }
    session = testsupport::AddUserSession<TQuietSession>(server, userId);
    return session ? 1 : 0;
  });
  if (!session) {
    std::printf("BENCH export_import ours=n/a peer=%.0f ratio=n/a error=\"setup failed\"\n", kTarget);
    return 1;
  }

  struct TRun {
    double Export = 0, Import = 0, Megabytes = 0;
    std::string File;
  };
  // Exports the project and imports the file again, both timed inside the server thread so that
  // handing over the work isn't counted. The file is left for the caller, who uploads the plain
  // one and removes both.
  auto run = [&](bool encipher, TRun& out) {
    bool ok = true;
    server.RunInThread([&] {
      TExportRequest request;
      request.ProjectId = project;
      request.Flags = efAllResources | efSnippets | (encipher ? efEncipher : 0);
      request.Password = encipher ? "bench password" : "";
      request.UserId = userId;
      auto start = Clock::now();
      ok = server.ExportProject(request, out.File);
      out.Export = Seconds(start);
      if (!ok) return 0;
      // Megabytes are 10^6 bytes here, and the size is taken after the export's clock has stopped.
      out.Megabytes = FileSize(out.File) / 1e6;
      TImportProjectRequest import;
      import.FolderId = 1;
      import.UserId = userId;
      import.Password = request.Password;
      import.FileName = out.File;
      int32_t id = 0;
      start = Clock::now();
      ok = server.ImportProject(import, id);
      out.Import = Seconds(start);
      // Outside the timed part; it also keeps the first run's copy from being there during the
      // second run.
      if (ok) server.DeleteFolder(id);
      return 1;
    });
    return ok;
  };
  TRun plain, enciphered;
  if (!run(false, plain) || !run(true, enciphered)) {
    std::printf("BENCH export_import ours=n/a peer=%.0f ratio=n/a error=\"%s\"\n", kTarget, LastErr().Text.c_str());
    return 1;
  }

  // The plain file uploaded through an import stream, chunk by chunk.
  std::string bytes;
  {
    // Read whole before the clock starts, so that the disk has no part in the upload time.
    std::ifstream in(plain.File, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  const auto start = Clock::now();
  server.RunInThread([&] {
    session->ImportProject(77, 1, "", "", "", "", 0, "", "");
    return 1;
  });
  // The last chunk may be short: 10,000 bytes go as 4096, 4096 and 1808. The loop never sends an
  // empty chunk, which is kept for the end of the upload. Each chunk is a separate call into the
  // server thread, and that cost belongs to the measured time.
  for (size_t at = 0; at < bytes.size(); at += 4096) {
    const std::string chunk = bytes.substr(at, 4096);
    server.RunInThread([&] {
      session->AsyncData(77, chunk);
      return 1;
    });
  }
  // Taken before the empty chunk, so that work done on the finished upload isn't counted as
  // transfer.
  const double transfer = Seconds(start);
  server.RunInThread([&] {
    session->AsyncData(77, "");
    // Looked at right after the empty chunk in the same turn, so it finds only an import that has
    // reported by then.
    if (session->NewId) server.DeleteFolder(session->NewId);
    return 1;
  });
  ::unlink(plain.File.c_str());
  ::unlink(enciphered.File.c_str());

  const double rates[] = {plain.Megabytes / plain.Export, plain.Megabytes / plain.Import,
                          enciphered.Megabytes / enciphered.Export, enciphered.Megabytes / enciphered.Import};
  // The slowest direction decides: rates of 80, 45, 60 and 30 give ours=30 and a ratio of 1.5. The
  // upload rate is printed but has no part in this.
  const double ours = *std::min_element(std::begin(rates), std::end(rates));
  std::printf(
      "BENCH export_import ours=%.1f peer=%.0f ratio=%.2f export=%.1f import=%.1f export_enciphered=%.1f "
      "import_enciphered=%.1f upload=%.1f file_mb=%.1f bookmarks=%d nav=%d resources_mb=%.0f\n",
      ours, kTarget, ours / kTarget, rates[0], rates[1], rates[2], rates[3], plain.Megabytes / transfer,
      plain.Megabytes, bookmarks, navEntries, resources * resourceBytes / 1e6);
  server.Stop();
  return 0;
}
