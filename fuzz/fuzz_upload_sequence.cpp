// A stateful resource upload sequence from an untrusted client: the bytes
// are a program of steps on four request handles of one logged-on session
// (with every Resources right on its project): ResourcePut of a new or an
// existing resource, chunks of random sizes, the empty chunk that commits,
// AsyncCancel, AsyncStep with 0, and downloads with or without the lock
// byte. Every resource of the project is removed before each input.
//
// After every input, once its streams are freed: no upload file is left in
// the temporary folder; every row's stored file exists, begins with the
// common header and has the row's size; the project's resource bytes are
// the sum of the rows' sizes.
#include <dirent.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzFiles.h"  // the file-size limit of the run
#include "FuzzServer.h"
#include "core/FileHeader.h"
#include "core/records/EnumFolders.h"
#include "core/records/EnumResources.h"
#include "server/ResourceFiles.h"

using namespace fuzzserver;

namespace {

constexpr int kHandles = 4;
constexpr size_t kMaxChunk = 9000;

// Keeps the ids the commits answered.
class TUploadSession : public TBrowserSClient {
 public:
  explicit TUploadSession(TBrowserServer& server) : TBrowserSClient(server, TRPCClientInfo{}) {}
  void SendMessage(int32_t code, int32_t, const std::string& text) override {
    if (code == 0x0F10 && text.size() == 4) {
      int32_t id;
      memcpy(&id, text.data(), 4);
      Stored.push_back(id);
    }
  }
  std::vector<int32_t> Stored;
};

TFuzzServer& World() {
  static TFuzzServer world;
  return world;
}
TUploadSession* gSession = nullptr;
int32_t gProject = 0;

class TReader {
 public:
  TReader(const uint8_t* data, size_t size) : fData(data), fSize(size) {}
  bool More() const { return fAt < fSize; }
  uint8_t Byte() { return fAt < fSize ? fData[fAt++] : 0; }
  uint16_t Word() { return static_cast<uint16_t>(Byte() | (Byte() << 8)); }

 private:
  const uint8_t* fData;
  size_t fSize, fAt = 0;
};

std::vector<std::string> UploadFiles() {
  std::vector<std::string> out;
  const std::string folder = TempDir();
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(dir))
      if (std::string(e->d_name).rfind("KVR", 0) == 0) out.push_back(folder + "/" + e->d_name);
    ::closedir(dir);
  }
  return out;
}

std::vector<TEnumResource> Rows(TBrowserServer& server) {
  std::vector<TEnumResource> rows;
  TTableHold t = server.Table(TServerTable::Resources, gProject);
  Check(static_cast<bool>(t), "RES.dat cannot be opened");
  t->SetIndexFieldNames("ResourceId");
  for (t->First(); !t->Eof(); t->Next()) {
    TEnumResource r;
    Check(server.ReadResourceRow(t.Get(), r), "a stored resource cannot be read");
    rows.push_back(r);
  }
  return rows;
}

void ClearProject(TBrowserServer& server) {
  std::vector<int32_t> ids;
  for (const TEnumResource& r : Rows(server)) ids.push_back(r.Id);
  if (!ids.empty()) Check(server.SetResourcesDeletePending(0, gProject, 2, ids), "resources cannot be removed");
  Check(Rows(server).empty(), "resources left behind");
  TEnumProject* project = nullptr;
  Check(server.GetProject(gProject, project), "project gone");
  Check(project->LimitsStatus.ResourceBytes == 0, "resource bytes left after removing every resource");
  server.ReleaseProject(project);
}

void CheckProject(TBrowserServer& server) {
  int64_t total = 0;
  for (const TEnumResource& r : Rows(server)) {
    std::unique_ptr<TFileStream> file;
    TEnumResource again;
    Check(server.OpenResourceFile(gProject, r.Id, file, again), "a row without its file");
    Check(file->Size() == r.Size, "a stored file differs from its row's size");
    TFileHeader header;
    Check(CheckFileHeader(*file, kResourceSignature, kFileTypeResource, 120, header), "a stored file lost its header");
    total += r.Size;
  }
  TEnumProject* project = nullptr;
  Check(server.GetProject(gProject, project), "project gone");
  Check(project->LimitsStatus.ResourceBytes == total, "resource bytes differ from the rows' sizes");
  server.ReleaseProject(project);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static QCoreApplication app(*argc, *argv);
  World() = StartFuzzServer("uploader", false);
  TFuzzServer& w = World();
  w.Server->RunInThread([&w] {
    gProject = NewProjectWithRights(w, "Uploads", pcResources, prView | prAdd | prDelete | prModify);
    gSession = AddUserSession<TUploadSession>(*w.Server, w.UserId);
    return 1;
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TFuzzServer& w = World();
  w.Server->RunInThread([&] {
    TBrowserServer& server = *w.Server;
    ClearProject(server);
    gSession->Stored.clear();
    TReader in(data, size);
    for (int steps = 0; in.More() && steps < 64; ++steps) {
      const uint8_t op = in.Byte();
      const uint32_t handle = 1 + op / 8 % kHandles;
      switch (op % 8) {
        case 0:
        case 1: {  // a new resource, or one stored earlier in this input
          TEnumResource record;
          record.Description = "fuzzed";
          const uint8_t pick = in.Byte();
          if (op % 8 == 1 && !gSession->Stored.empty())
            record.Id = gSession->Stored[pick % gSession->Stored.size()];
          else if (op % 8 == 1)
            record.Id = pick;  // perhaps nothing
          record.Size = static_cast<int32_t>(in.Word()) * 16;
          gSession->ResourcePut(handle, gProject, RecordText(record), pick & 1 ? "Fuzz" : "", in.Byte() & 3);
          break;
        }
        case 2:
        case 3: {
          const size_t length = in.Word() % kMaxChunk + 1;
          gSession->AsyncData(handle, std::string(length, static_cast<char>(op)));
          break;
        }
        case 4:
          gSession->AsyncData(handle, "");
          break;
        case 5:
          gSession->AsyncCancel(handle);
          break;
        case 6:
          gSession->AsyncStep(handle, 0);
          break;
        case 7: {
          const uint8_t pick = in.Byte();
          const int32_t id = gSession->Stored.empty() ? pick : gSession->Stored[pick % gSession->Stored.size()];
          gSession->ResourceGet(handle, gProject, id, pick & 1);
          for (int i = 0; i < 3; ++i) gSession->AsyncStep(handle, 1);
          break;
        }
      }
    }
    for (uint32_t handle = 1; handle <= kHandles; ++handle) gSession->AsyncCancel(handle);
    Check(gSession->AsyncList.empty(), "a stream outlived its cancel");
    Check(UploadFiles().empty(), "an upload file outlived its stream");
    CheckProject(server);
    return 1;
  });
  return 0;
}
