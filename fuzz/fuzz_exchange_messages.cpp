// Message sequences from an untrusted server against the project export and
// import jobs, mixed with the user's starts and stops. The input is a list
// of steps, each [what][a][b][length][bytes]: start a file export, an
// e-mail export or an import; a server message on the export or import
// channel (kind, chunk flags, a running, ended or made-up request id, any
// text); a stop from the transfer list; delivering the hub's posted events.
// Every box is answered. Nothing may crash; no file appears in the target
// folder but the chosen targets and their part files; every part file and
// temporary attachment is gone once the jobs are; after the posted events
// are in, the transfer list holds exactly one entry per running job.
#include <dirent.h>
#include <sys/stat.h>

#include <QApplication>
#include <QMessageBox>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "FuzzFiles.h"
#include "core/ErrorRec.h"
#include "core/FileUtils.h"
#include "core/HookIds.h"
#include "core/ohooks.h"
#include "core/records/EnumFolders.h"
#include "documents/exchange/OExportProject.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "rpc/BrowserClient.h"
#include "ui/forms/FBase.h"

namespace {

constexpr int32_t kLens = 42;
constexpr int kKinds[] = {0x07, 0x0B, 0x0F, 0x13, 0x80, 0x81};

using fuzzfiles::FilesIn;
using fuzzfiles::RemoveFiles;

std::string gTargets, gSources;

// The names an export may leave in the target folder: the targets, and
// their part files while (only while) their jobs run.
bool AllowedTarget(const std::string& name, bool partsAllowed) {
  if (name.size() == 6 && name[0] == 't' && name.substr(2) == ".KWX") return true;
  return partsAllowed && name.size() > 6 && name[0] == 't' && name.substr(name.size() - 5) == ".part";
}

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

// The font libraries and Qt's font database keep their caches for the
// life of the process; what the jobs leak is still reported.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libfreetype.so\nleak:libharfbuzz.so\nleak:libQt6Gui.so\n";
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication app(*argc, *argv);
  // Reports would go to a window: none here.
  SetGlobalErrorHandler([](const TDoErrorRec&) {});
  InstallExportProjectJobs();
  // The font and style caches fill once, here, so the leak check of each
  // input does not count them: both kinds of box the jobs show.
  AnswerNextModal(QMessageBox::Ok);
  MessageDlg("Project 'Work\\Lens' exported successfully", TMsgDlgType::Information, QMessageBox::Ok);
  AnswerNextModal(QMessageBox::No);
  MessageDlg("Project successfully imported - open imported project now?", TMsgDlgType::Confirmation,
             QMessageBox::Yes | QMessageBox::No);
  gTargets = DataDir() + "/targets";
  gSources = DataDir() + "/sources";
  ::mkdir(gTargets.c_str(), 0700);
  ::mkdir(gSources.c_str(), 0700);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RemoveFiles(gTargets);
  RemoveFiles(gSources);
  RemoveFiles(TempDir());
  {
    THooks hub(MainHubFirst, MainHubLast);
    TBrowserClient client;  // no connection: every request is dropped
    client.SetHub(&hub);
    for (auto [id, kind, name, parent] :
         {std::tuple{1, fkFolder, "Work", 0}, std::tuple{kLens, fkProject, "Lens", 1}}) {
      TEnumFolder* node = client.Folders.AddNew();
      node->Id = id;
      node->Kind = static_cast<uint8_t>(kind);
      node->Name = name;
      node->ParentId = parent;
    }
    TExportProjectJobs& jobs = *ExportProjectJobs(client);
    std::vector<uint32_t> seen;  // every request id so far, running or ended
    auto noteIds = [&] {
      for (const auto& job : jobs.Exports()) seen.push_back(job->RequestId);
      for (const auto& job : jobs.Imports()) seen.push_back(job->RequestId);
    };
    size_t at = 0;
    while (at + 4 <= size) {
      const uint8_t what = data[at] % 6, a = data[at + 1], b = data[at + 2];
      const size_t length = std::min<size_t>(data[at + 3], size - at - 4);
      const std::string bytes(reinterpret_cast<const char*>(data + at + 4), length);
      at += 4 + length;
      // Whatever box a step opens is answered, Yes or No as the input says.
      for (int i = 0; i < 3; ++i) AnswerNextModal((a & 0x40) ? QMessageBox::Yes : QMessageBox::No);
      switch (what) {
        case 0:
          jobs.ExportProjectToFile((a & 1) ? a : kLens, a, gTargets + "/t" + std::to_string(b % 4) + ".KWX", 0, bytes);
          break;
        case 1:
          jobs.ExportProjectToEmail((a & 1) ? a : kLens, a, 0, bytes);
          break;
        case 2: {
          // Now and then one of the export targets, to meet the exports' files.
          const std::string file = (b & 0x80) ? gTargets + "/t" + std::to_string(b % 4) + ".KWX"
                                              : gSources + "/i" + std::to_string(b % 3) + ".KWX";
          if (std::FILE* f = std::fopen(file.c_str(), "wb")) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
          }
          jobs.ImportFile((a & 1) ? 1 : 0, "Lens", "", file, {}, "", b, "", "");
          break;
        }
        case 3: {
          noteIds();
          const int32_t channel = (a & 1) ? chExportJob : chImportJob;
          const int kind = (a & 0x20) ? b : kKinds[b % 6];
          const int32_t code = channel | (kind << 8) | ((a & 2) ? 0x10000 : 0) | ((a & 4) ? 0x20000 : 0);
          const uint32_t id = ((a & 0x80) || seen.empty()) ? b : seen[b % seen.size()];
          client.SendMessage(code, static_cast<int32_t>(id), bytes);
          break;
        }
        case 4:
          if (client.Transfers.Count() > 0)
            client.Transfers.Cancel(client.Transfers.GetItem(b % client.Transfers.Count())->Owner);
          break;
        default:
          ProcessMessages(0);
          break;
      }
      ClearModalAnswers();
      for (const std::string& name : FilesIn(gTargets)) Check(AllowedTarget(name, true));
    }
    for (int i = 0; i < 8; ++i) AnswerNextModal(QMessageBox::No);
    Check(ProcessMessagesUntil([&] { return client.Transfers.Count() == jobs.JobCount(); }, 5000));
    ClearModalAnswers();
  }
  // The jobs are gone with their client: so are their part and temporary files.
  for (const std::string& name : FilesIn(gTargets)) Check(AllowedTarget(name, false));
  for (const std::string& name : FilesIn(TempDir())) Check(name.rfind("KVR", 0) != 0);
  return 0;
}
