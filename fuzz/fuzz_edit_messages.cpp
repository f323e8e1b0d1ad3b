// Message sequences from an untrusted server against the resource edit
// manager's jobs, mixed with the user's starts and stops. The input is a
// list of steps, each [what][a][b][length][bytes]: start a download (view,
// edit, into a file, for a mail, a plain copy, open-with, by id) of a
// resource whose record carries the bytes as its names; a server message on
// the download or upload channel (kind, chunk flags, a running, ended or
// made-up job id, any text); the project's resource list adding, updating
// or announcing new content; a job event from outside; a stop from the
// transfer list; the change check, log-off or closing; delivering the
// posted events. Every box is answered and no application is ever started.
// Nothing may crash; every job's files lie in the private folder, the
// chosen target excepted; no transfer file is left once the manager is gone.
#include <dirent.h>
#include <sys/stat.h>

#include <QApplication>
#include <QMessageBox>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzFiles.h"
#include "core/ErrorRec.h"
#include "core/HookIds.h"
#include "core/ohooks.h"
#include "core/records/EnumFolders.h"
#include "core/records/RecordCollection.h"
#include "documents/exchange/OEditResource.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "rpc/BrowserClient.h"
#include "ui/forms/FBase.h"

namespace {

constexpr int32_t kLens = 42;
constexpr int kKinds[] = {0x07, 0x0B, 0x80, 0x0F};

using fuzzfiles::FilesIn;
using fuzzfiles::RemoveFiles;

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

std::string gTarget;

bool InPrivateFolder(const std::string& path) { return path.empty() || ExtractFileDir(path) == TempDir(); }

}  // namespace

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libfreetype.so\nleak:libharfbuzz.so\nleak:libQt6Gui.so\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication app(*argc, *argv);
  SetGlobalErrorHandler([](const TDoErrorRec&) {});
  // No desktop application is known: a launch fails, nothing is started.
  const std::string empty = DataDir() + "/no-desktop";
  ::mkdir(empty.c_str(), 0700);
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_DIRS"})
    setenv(name, empty.c_str(), 1);
  gTarget = DataDir() + "/target.out";
  AnswerNextModal(QMessageBox::No);
  MessageDlg("Save 'Notes' back to project?", TMsgDlgType::Confirmation, QMessageBox::Yes | QMessageBox::No);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RemoveFiles(TempDir());
  std::remove(gTarget.c_str());
  {
    THooks hub(MainHubFirst, MainHubLast);
    SetMainHub(&hub);
    TBrowserClient client;  // no connection: every request is dropped
    client.SetHub(&hub);
    TEnumFolder* node = client.Folders.AddNew();
    node->Id = kLens;
    node->Kind = fkProject;
    node->Name = "Lens";
    client.CurrentProjectId = kLens;
    TEnumResources2* list = nullptr;
    client.Resources.Acquire(kLens, list);
    auto manager = std::make_unique<TEditResourcesManager>(client);
    manager->RegisterExtHandler({"txw", 3, 1});
    std::vector<uint32_t> seen;
    size_t at = 0;
    while (at + 4 <= size) {
      const uint8_t what = data[at] % 8, a = data[at + 1], b = data[at + 2];
      const size_t length = std::min<size_t>(data[at + 3], size - at - 4);
      const std::string bytes(reinterpret_cast<const char*>(data + at + 4), length);
      at += 4 + length;
      for (int i = 0; i < 4; ++i) AnswerNextModal((a & 0x40) ? QMessageBox::Yes : QMessageBox::No);
      for (const auto& job : manager->Jobs()) seen.push_back(job->Id);
      TEnumResource record;
      record.Id = 1 + b % 4;
      record.Description = "Notes";
      record.FileName = (a & 0x08) ? bytes : std::string("res1.dat");
      record.Text3 = (a & 0x10) ? bytes : std::string("notes.txt");
      record.Flags = static_cast<uint8_t>(a & 0x0D);
      record.Size = static_cast<int32_t>(b) * 64;
      switch (what) {
        case 0:
          switch (a % 7) {
            case 0: manager->DownloadAndView(kLens, &record, 1, 0x80); break;
            case 1: manager->DownloadAndEdit(kLens, &record, nullptr, 1, 0x180); break;
            case 2: manager->DownloadToFile(kLens, &record, gTarget); break;
            case 3: manager->DownloadAndEmail(kLens, &record); break;
            case 4: manager->DownloadAndMsg(kLens, &record, 0x80); break;
            case 5: manager->ResourceOpenWith(kLens, &record); break;
            default: manager->DownloadAndView2(kLens, record.Id, 0x80, bytes, 1); break;
          }
          break;
        case 1: {
          const int32_t channel = (a & 1) ? chResourceDownload : chResourceUpload;
          const int kind = (a & 0x20) ? b : kKinds[b % 4];
          const int32_t code = channel | (kind << 8) | ((a & 2) ? mcFirstChunk : 0) | ((a & 4) ? mcMoreChunks : 0);
          const uint32_t id = ((a & 0x80) || seen.empty()) ? b : seen[b % seen.size()];
          client.SendMessage(code, static_cast<int32_t>(id), bytes);
          break;
        }
        case 2:
          if (a & 1)
            list->Merge(std::make_unique<TEnumResource>(record));
          else if (const TEnumResource* held = list->FindById(record.Id, 0))
            AnnounceChange(static_cast<const TEnumResources*>(list), hidResources,
                           (a & 2) ? ccKindSpecific1 : ccUpdate, reinterpret_cast<intptr_t>(held));
          else
            AnnounceChange(list, hidResources, ccDownloadComplete, kLens, "EnumEnd", kLens);
          break;
        case 3: {
          const uint32_t id = seen.empty() ? b : seen[b % seen.size()];
          hub.Post(hkResourceJob | (((a & 1) ? rjOwnHandlerClosed : rjFailed) << 8), static_cast<intptr_t>(id), bytes);
          break;
        }
        case 4:
          if (client.Transfers.Count() > 0)
            client.Transfers.Cancel(client.Transfers.GetItem(b % client.Transfers.Count())->Owner);
          break;
        case 5:
          switch (a % 4) {
            case 0: manager->CheckEditedFiles(); break;
            case 1: manager->EndProjectJobs(); break;
            case 2: manager->CloseAllSessions(); break;
            default: manager->EndAbortedJobs(); break;
          }
          break;
        default:
          ProcessMessages(0);
          break;
      }
      ClearModalAnswers();
      for (const auto& job : manager->Jobs()) {
        Check(InPrivateFolder(job->LocalCopy) && InPrivateFolder(job->TransferFile));
        Check(job->TargetFile.empty() || job->TargetFile == gTarget);
      }
    }
    for (int i = 0; i < 16; ++i) AnswerNextModal(QMessageBox::No);
    ProcessMessagesUntil([] { return false; }, 20);
    ClearModalAnswers();
    manager.reset();
    client.Resources.Release(list);
    SetMainHub(nullptr);
  }
  // Every file the jobs made in transit went with them.
  for (const std::string& name : FilesIn(TempDir())) Check(name.rfind("KVR", 0) != 0);
  return 0;
}
