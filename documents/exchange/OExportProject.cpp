/*
 * Runs project exports, to a file or as a mail attachment, and project imports from a file, as
 * jobs that exchange chunks with the server. An export is a small state machine: StepExport runs
 * the step of the current state and goes straight on while the state changes. An import keeps no
 * state and answers each server message as it comes. Server messages enter through Receive and the
 * manager's own posted events through OnHubEvent, and both lead to the same step functions. A step
 * may free its job, so code that continues after one looks the job up again by its request id.
 */
#include "documents/exchange/OExportProject.h"

#include <fmt/printf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCursor>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/ErrorRec.h"
#include "core/FileUtils.h"
#include "core/HookIds.h"
#include "core/OSettings.h"
#include "core/ProductIds.h"
#include "core/SendFileParams.h"
#include "core/TextCase.h"
#include "core/ohooks.h"
#include "core/records/ExportAuth.h"
#include "platform/Paths.h"
#include "rpc/BrowserClient.h"
#include "rpc/ReplicasCommon.h"
#include "rpc/ReplicatedCollection.h"
#include "ui/forms/FBase.h"
#include "ui/forms/WindowHelpers.h"

namespace export_jobs {

// Upper limit of one import chunk. A file of 10000 bytes goes out as 4096, 4096 and 1808 bytes.
constexpr size_t kImportChunk = 4096;
// Kinds of the server's messages (the byte above the channel).
constexpr int kChunk = 0x07;
// Ends the job for exports and imports alike. Stop also posts this kind itself to end an import.
constexpr int kFailed = 0x0B;
constexpr int kCompleted = 0x0F;
// The text of this message starts with the size as a 4-byte integer, read by ReadInt32.
constexpr int kTotalSize = 0x13;
// Sent for imports: the server asks for the next piece, so the file is read at the server's pace.
constexpr int kSendNext = 0x80;
// An error report within an import that leaves the job running, unlike kFailed.
constexpr int kReport = 0x81;
// Chunk flag of an export: more chunks follow (rpc/ReplicasCommon.h's kMoreChunks).
// Transfer-list kind of every job.
constexpr uint32_t kTransferKind = 1;
// The main window opens a project on this event (sub-code 0x82 of channel 14).
constexpr int32_t kOpenImportedProject = 0x8200 | chProjectOpen;

constexpr char kAlreadyExporting[] = "Already exporting this project. Please wait...";
constexpr char kFileInImport[] = "File \"%s\" in use by project import";
constexpr char kImportRunningText[] = "Import of file \"%s\" already in progress. Please wait...";
constexpr char kFileInExport[] = "File \"%s\" already in use by project export. Please wait...";
constexpr char kCreateExportText[] = "Unable to create export file '%s' (%s)";
constexpr char kOpenImportText[] = "Unable to open project file \"%s\" (%s)";
constexpr char kTempFileText[] = "Unable to create temporary file \"%s\" (%s)";
constexpr char kExportFailedText[] = "Error exporting project %s (%s)";
constexpr char kEmailFailedText[] = "Error emailing project %s\r\n%s";
constexpr char kServerEnded[] = "the server ended the export";
constexpr char kExportedText[] = "Project '%s' exported successfully";
constexpr char kExportedNoName[] = "Project exported successfully";
constexpr char kOpenImportedQuestion[] = "Project successfully imported - open imported project now?";
constexpr char kExportingToFile[] = "Exporting project %s to file";
constexpr char kExportingToEmail[] = "Exporting project %s to email";
constexpr char kImporting[] = "Importing project %s";
constexpr char kMailSubject[] = "%s project \"%s\"";
constexpr char kMailText[] =
    "%s project \"%s\" attached\r\n\r\nThe attached file is a web research project.  If you are not already "
    "using Corvallumen Browser, visit the link below to install the free Corvallumen Browser trial.\r\n\r\n"
    "%sdownload/\r\n\r\nCorvallumen Browser - An essential tool for the info professional\r\n\r\n";

std::string ErrnoText(int number) {
  std::string text;
  SysErrorText(number, text);
  return text;
}

// Adding half the total before the division rounds to the nearest percent: 2 of 3 gives (200 + 1)
// / 3 = 67. A total of zero or less, as before the size is known, gives 0 instead of a division by
// zero.
int Percent(int64_t done, int64_t total) {
  if (total <= 0) return 0;
  return static_cast<int>((done * 100 + total / 2) / total);
}

// Clamped for the transfer list, which counts in 32 bits.
int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::min<int64_t>(v, INT32_MAX)); }

// Writes each id as four bytes, lowest first, whatever the byte order of the machine: 258 becomes
// 02 01 00 00. The ids follow each other without a count or separator, so an empty list gives an
// empty string.
std::string PackGroupIds(const std::vector<int32_t>& ids) {
  std::string bytes;
  for (int32_t id : ids)
    for (int shift = 0; shift < 32; shift += 8)
      bytes.push_back(static_cast<char>((static_cast<uint32_t>(id) >> shift) & 0xFF));
  return bytes;
}

// Copies the first four bytes in the machine's own byte order. A shorter text returns false and
// leaves the value as it was, so callers set their default beforehand.
bool ReadInt32(const std::string& text, int32_t& value) {
  if (text.size() < 4) return false;
  std::memcpy(&value, text.data(), 4);
  return true;
}

// A new file beside the target that the export is written into:
// "<target>.part", or "<target>1.part", ... when that exists.
std::FILE* CreatePartFile(const std::string& target, std::string& partName, int& error) {
  for (int n = 0; n < 100; ++n) {
    partName = target + (n ? std::to_string(n) : std::string()) + ".part";
    // The "x" makes fopen fail with EEXIST instead of emptying a file that is already there, so
    // testing for the name and creating it are one step.
    if (std::FILE* f = std::fopen(partName.c_str(), "wbx")) return f;
    error = errno;
    // Only a taken name is worth another try. A missing folder or a denied permission would fail
    // the same way for each further name.
    if (error != EEXIST) break;
  }
  // An empty name tells the job's destructor that there is no part file to remove.
  partName.clear();
  return nullptr;
}

// What the client's export service holds: the jobs.
class TJobsSlot final : public IExportProjectJobs {
 public:
  // The slot owns the manager as a plain member, so the jobs live exactly as long as the client's
  // slot object.
  explicit TJobsSlot(TBrowserClient& client) : Jobs(client) {}
  void Receive(int32_t code, int32_t value, const std::string& text) override { Jobs.Receive(code, value, text); }
  TExportProjectJobs Jobs;
};

}  // namespace export_jobs

// ---- the jobs -----------------------------------------------------------

TExportProject::~TExportProject() {
  // Closes the stream before the files below are removed. Output is null here once the last chunk
  // has closed it, which prevents a second close.
  if (Output) std::fclose(Output);
  // Neither a part file nor an unsent attachment outlives its job.
  if (!PartFileName.empty()) std::remove(PartFileName.c_str());
  // HandOverMail clears this name when the mail takes the file over; a name still set means the
  // file belongs to the job.
  if (!TempFileName.empty()) std::remove(TempFileName.c_str());
}

// Qt keeps override cursors on a stack, so the cursor set by ImportFile has to be taken off
// exactly once. Hourglass tells whether NormalCursor has already done so.
TImportProject::~TImportProject() {
  if (Source) std::fclose(Source);
  if (Hourglass) QApplication::restoreOverrideCursor();
}

// ---- the manager --------------------------------------------------------

TExportProjectJobs::TExportProjectJobs(TBrowserClient& client) : fClient(client), fHub(Hub()) {
  // Only what this manager posts itself comes back here: the server's
  // messages arrive through Receive before the client fires them.
  for (int32_t number : {chExportJob, chImportJob, hkEmailProject})
    fHub->AddHook2(number, this, &TExportProjectJobs::OnHubEvent);
}

TExportProjectJobs::~TExportProjectJobs() {
  fHub->RemoveHook2(this, &TExportProjectJobs::OnHubEvent);
  // The client's transfer list is gone by now: the jobs only free what they hold.
  fExports.clear();
  fImports.clear();
}

// A client with a hub of its own keeps its job events there; others share the main hub. The
// constructor stores the result, so hooks are removed from the same hub they were added to.
THooks* TExportProjectJobs::Hub() const { return fClient.OwnHub() ? fClient.OwnHub() : MainHub(); }

TExportProject* TExportProjectJobs::FindExport(uint32_t requestId) const {
  for (const auto& job : fExports)
    if (job->RequestId == requestId) return job.get();
  return nullptr;
}

TImportProject* TExportProjectJobs::FindImport(uint32_t requestId) const {
  for (const auto& job : fImports)
    if (job->RequestId == requestId) return job.get();
  return nullptr;
}

// Counts file and mail exports together: a project being exported to a file can't be mailed at the
// same time, and the reverse.
bool TExportProjectJobs::ExportRunning(int32_t projectId) const {
  return std::any_of(fExports.begin(), fExports.end(), [&](const auto& job) { return job->ProjectId == projectId; });
}

// Fills in a job but neither registers nor starts it. ProjectPath stays empty when the project is
// not in the client's folders.
std::unique_ptr<TExportProject> TExportProjectJobs::NewExport(TExportJobKind kind, int32_t projectId, uint32_t flags,
                                                              double lastModified, const std::string& encryptPassword,
                                                              const std::string& importUserName,
                                                              const std::string& importPassword) const {
  auto job = std::make_unique<TExportProject>();
  job->RequestId = NextRequestId();
  job->ProjectId = projectId;
  job->LastModified = lastModified;
  job->Kind = kind;
  // A file export names the project by its folder path, a mail by its name.
  if (fClient.Folders.FindById(projectId))
    job->ProjectPath =
        kind == TExportJobKind::File ? fClient.Folders.GetPath(projectId) : fClient.Folders.GetName(projectId);
  job->Flags = flags;
  job->EncryptPassword = encryptPassword;
  job->ImportUserName = importUserName;
  job->ImportPassword = importPassword;
  return job;
}

bool TExportProjectJobs::ExportProjectToFile(int32_t projectId, uint32_t flags, const std::string& fileName,
                                             double lastModified, const std::string& encryptPassword,
                                             const std::string& importUserName, const std::string& importPassword) {
  if (ExportRunning(projectId)) {
    DoError(erExportRunning, erfInformation, export_jobs::kAlreadyExporting);
    return false;
  }
  // Reading and replacing the same file at once would spoil the import, so a target that a running
  // import reads is refused. ImportFile makes the opposite check.
  for (const auto& import : fImports)
    if (SameText(import->FileName, fileName)) {
      DoError(erExportFileImported, erfInformation, fmt::sprintf(export_jobs::kFileInImport, fileName));
      return false;
    }
  auto job =
      NewExport(TExportJobKind::File, projectId, flags, lastModified, encryptPassword, importUserName, importPassword);
  job->TargetFileName = fileName;
  // The export goes into a file beside the target, renamed onto it once
  // complete: a failed export must not leave half a file or spoil an old one.
  int error = 0;
  // When ReplaceRefusal objects to the target, no part file is made, Output stays null and the
  // error it set is the one shown below.
  if (!ReplaceRefusal(fileName, error))
    job->Output = export_jobs::CreatePartFile(fileName, job->PartFileName, error);
  if (!job->Output) {
    DoError(erExportCreate, 0, fmt::sprintf(export_jobs::kCreateExportText, fileName, export_jobs::ErrnoText(error)));
    return false;
  }
  // The move into fExports leaves the job object where it is, so this reference stays good until
  // the job is removed.
  TExportProject& started = *job;
  fExports.push_back(std::move(job));
  const uint32_t id = started.RequestId;
  StepExport(started, 0, {});
  // The first step has already sent the request and may have ended the job, so it is looked up
  // again before it gets its line in the transfer list. A mail export gets its line inside that
  // step.
  if (TExportProject* running = FindExport(id))
    AddTransfer(running, id, fmt::sprintf(export_jobs::kExportingToFile, running->ProjectPath));
  return true;
}

bool TExportProjectJobs::ExportProjectToEmail(int32_t projectId, uint32_t flags, double lastModified,
                                              const std::string& encryptPassword, const std::string& importUserName,
                                              const std::string& importPassword) {
  if (ExportRunning(projectId)) {
    DoError(erEmailExportRunning, erfInformation, export_jobs::kAlreadyExporting);
    return false;
  }
  // No output file is made here. The temporary file comes into being with the first chunk, so an
  // export refused by the server leaves nothing on disk.
  auto job =
      NewExport(TExportJobKind::Email, projectId, flags, lastModified, encryptPassword, importUserName, importPassword);
  TExportProject& started = *job;
  fExports.push_back(std::move(job));
  StepExport(started, 0, {});
  return true;
}

// The callbacks capture the request id and not the job: if one runs after the job has gone, the
// lookup finds nothing and it does nothing. The owner pointer serves as the key of the list entry.
void TExportProjectJobs::AddTransfer(const void* owner, uint32_t requestId, const std::string& caption) {
  fClient.Transfers.Add(
      owner, export_jobs::kTransferKind, [this, requestId](const void* entry) { RefreshHint(entry, requestId); },
      [this, requestId](const void*) { Stop(requestId); }, caption);
}

void TExportProjectJobs::RefreshHint(const void* owner, uint32_t requestId) {
  if (const TExportProject* job = FindExport(requestId)) {
    fClient.Transfers.SetText(owner, ExportHint(*job), 0);
    ShowProgress(*job);
  } else if (const TImportProject* job = FindImport(requestId)) {
    fClient.Transfers.SetText(owner, ImportHint(*job), 0);
    ShowProgress(*job);
  }
}

// Only marks or posts the end; the job is removed when the posted event comes back through
// OnHubEvent, not inside the transfer list's callback. An export is marked failed at once, so a
// chunk arriving before that event is no longer written but already triggers the removal.
void TExportProjectJobs::Stop(uint32_t requestId) {
  if (TExportProject* job = FindExport(requestId)) {
    job->State = esFailed;
    fHub->PostFrom(this, chExportJob, static_cast<intptr_t>(requestId));
  } else if (FindImport(requestId)) {
    fHub->PostFrom(this, (export_jobs::kFailed << 8) | chImportJob, static_cast<intptr_t>(requestId));
  }
}

void TExportProjectJobs::OnHubEvent(void* sender, int32_t code, intptr_t data, const std::string& text) {
  if ((code & 0xFF) == hkEmailProject) {
    // A mail event names its job by sending the job's address as the sender. The address is only
    // compared, so an unknown sender is harmless. Returning from inside the loop matters, because
    // the step may erase the job from the list being walked.
    for (const auto& job : fExports)
      if (job.get() == sender) return StepExport(*job, code, text);
    return;
  }
  // Others may fire on these channels too; their data need not be a request id of this manager.
  if (sender != this) return;
  const uint32_t id = static_cast<uint32_t>(data);
  if ((code & 0xFF) == chExportJob) {
    // Code 0 carries no message. It just runs the step of the state the job is in, which after
    // Stop is the removal.
    if (TExportProject* job = FindExport(id)) StepExport(*job, 0, {});
  } else if (TImportProject* job = FindImport(id)) {
    ImportReply(*job, code, text);
  }
}

// The value is the request id the job was started with. Messages for a job that has already ended
// find no job and are dropped.
void TExportProjectJobs::Receive(int32_t code, int32_t value, const std::string& text) {
  const uint32_t id = static_cast<uint32_t>(value);
  if ((code & 0xFF) == chExportJob) {
    if (TExportProject* job = FindExport(id)) StepExport(*job, code, text);
  } else if ((code & 0xFF) == chImportJob) {
    if (TImportProject* job = FindImport(id)) ImportReply(*job, code, text);
  }
}

// ---- export steps ---------------------------------------------------------

void TExportProjectJobs::StepExport(TExportProject& job, int32_t code, const std::string& text) {
  // Kept apart from the job, since the reference may be dead after the first step.
  const uint32_t id = job.RequestId;
  // A step that changes the state is followed at once by the next state's.
  std::string message = text;
  // After the last chunk of a file export this runs esReceiving, then esReceived, which sets
  // esDone and removes the job; the lookup then finds nothing and the loop ends. A step that
  // leaves the state unchanged also ends it, to wait for the next message.
  for (;;) {
    TExportProject* current = FindExport(id);
    if (!current) return;
    const uint8_t before = current->State;
    StepOnce(*current, code, message);
    current = FindExport(id);
    if (!current || current->State == before) return;
    // The message belongs to the first step alone. Without clearing it, the next state would be
    // handed the same chunk again.
    code = 0;
    message.clear();
  }
}

void TExportProjectJobs::StepOnce(TExportProject& job, int32_t code, const std::string& text) {
  switch (job.State) {
    case esNew: {
      const TExportProjectAuth auth =
          fClient.Folders.FindById(job.ProjectId)
              ? TExportProjectAuth::For(fClient.User, fClient.Folders.GetPath(job.ProjectId))
              : TExportProjectAuth();
      // Only the low 16 bits of the flags go to the server. A project missing from the folders is
      // sent with a default authorisation record.
      fClient.ExportProject(job.RequestId, job.ProjectId, job.LastModified, static_cast<uint16_t>(job.Flags & 0xFFFF),
                            auth.ToStr(), job.EncryptPassword, job.ImportUserName, job.ImportPassword);
      if (job.Kind == TExportJobKind::Email)
        AddTransfer(&job, job.RequestId, fmt::sprintf(export_jobs::kExportingToEmail, job.ProjectPath));
      job.State = esReceiving;
      return;
    }
    case esReceiving:
      return ReceiveMessage(job, code, text);
    case esReceived:
      // Set before the work, so an event that comes in while the mail is handed over meets a
      // finished job and does nothing. If the rename fails, FailExport moves the state on to
      // esFailed and StepExport's loop cleans up.
      job.State = esDone;
      if (job.Kind == TExportJobKind::File) return FinishFileExport(job);
      return HandOverMail(job);
    case esFailed:
      // The same 0 that answers a last chunk: this side wants nothing further. Both the user's
      // stop and local errors such as a full disk arrive here.
      fClient.AsyncStep(job.RequestId, 0);
      return RemoveExport(job);
    default:
      return;
  }
}

void TExportProjectJobs::ReceiveMessage(TExportProject& job, int32_t code, const std::string& text) {
  const int kind = (code >> 8) & 0xFF;
  if (kind == export_jobs::kTotalSize) {
    int32_t total = 0;
    if (export_jobs::ReadInt32(text, total)) job.TotalSize = total;
    ShowProgress(job);
  } else if (kind == export_jobs::kChunk) {
    ReceiveChunk(job, code, text);
  } else if (kind == export_jobs::kFailed) {
    // Whatever the server says, the export has ended on its side: the job
    // ends too, even when no reason came with the message.
    TDoErrorRec rec;
    // A proper error record is shown as the server sent it. Any other text becomes the reason
    // inside the export's own message, through FailExport.
    if (!text.empty() && StrToErrorRec(text, rec) && rec.Code != 0) {
      ReportError(rec);
      job.State = esFailed;
    } else {
      FailExport(job, text.empty() ? std::string(export_jobs::kServerEnded) : text);
    }
  }
}

void TExportProjectJobs::ReceiveChunk(TExportProject& job, int32_t code, const std::string& text) {
  if (!job.Output) {
    // A file export has its output from the start, so without one there is nothing to write to. A
    // completed mail export must not open a second temporary file for a late chunk.
    if (job.Kind != TExportJobKind::Email || job.Complete) return;
    job.TempFileName = NewTempFileName("KVR");
    job.Output = job.TempFileName.empty() ? nullptr : std::fopen(job.TempFileName.c_str(), "wb");
    if (!job.Output) {
      const int error = errno;
      // Without a name the message names the folder it was to be made in.
      const std::string shown = job.TempFileName.empty() ? JoinPath(TempDir(), "KVR") : job.TempFileName;
      DoError(erExportTempFile, 0, fmt::sprintf(export_jobs::kTempFileText, shown, export_jobs::ErrnoText(error)));
      job.State = esFailed;
      return;
    }
  }
  // An empty chunk is valid: it skips the write but can still be the last one and finish the
  // export.
  if (!text.empty() && std::fwrite(text.data(), 1, text.size(), job.Output) != text.size()) {
    FailExport(job, export_jobs::ErrnoText(errno));
    return;
  }
  job.Written += static_cast<int64_t>(text.size());
  const bool more = (code & ::kMoreChunks) != 0;
  // Answered only after the data is written: 1 while more chunks follow, 0 after the last. A
  // failed write sends no answer here; the esFailed step sends the 0.
  fClient.AsyncStep(job.RequestId, more ? 1 : 0);
  ShowProgress(job);
  if (more) return;
  // Buffered data may reach the disk only now, so a full disk can show up first at the close. The
  // error number is saved at once, and Output is cleared in either case because the stream is gone
  // even when fclose fails.
  const bool closed = std::fclose(job.Output) == 0;
  const int error = errno;
  job.Output = nullptr;
  if (!closed) {
    FailExport(job, export_jobs::ErrnoText(error));
    return;
  }
  job.Complete = true;
  job.State = esReceived;
}

// Tells the user and marks the job, but does not free it: callers may still use the reference. The
// removal follows in StepExport's next round.
void TExportProjectJobs::FailExport(TExportProject& job, const std::string& reason) {
  if (job.Kind == TExportJobKind::File)
    DoError(erExportFailed, 0, fmt::sprintf(export_jobs::kExportFailedText, job.ProjectPath, reason));
  else
    DoError(erEmailExportFailed, 0, fmt::sprintf(export_jobs::kEmailFailedText, job.ProjectPath, reason));
  job.State = esFailed;
}

void TExportProjectJobs::FinishFileExport(TExportProject& job) {
  // Part file and target share a folder, so this is a rename within one file system and replaces
  // an existing target in one step.
  if (std::rename(job.PartFileName.c_str(), job.TargetFileName.c_str()) != 0) {
    FailExport(job, export_jobs::ErrnoText(errno));
    return;
  }
  job.PartFileName.clear();
  const bool known = fClient.Folders.FindById(job.ProjectId) != nullptr;
  // The text is built before RemoveExport frees the job. The dialog comes last because it lets
  // other events run, and these should no longer find the job.
  const std::string message =
      known ? fmt::sprintf(export_jobs::kExportedText, job.ProjectPath) : std::string(export_jobs::kExportedNoName);
  RemoveExport(job);
  AlertUser(true);
  MessageDlg(message, TMsgDlgType::Information, QMessageBox::Ok);
}

// For a mail ProjectPath holds the project's name, so a project called Birds is attached as
// Birds.KWX.
void TExportProjectJobs::HandOverMail(TExportProject& job) {
  TSendFileParams mail;
  mail.Subject = fmt::sprintf(export_jobs::kMailSubject, kProductName, job.ProjectPath);
  mail.Text = fmt::sprintf(export_jobs::kMailText, kProductName, job.ProjectPath, SiteBase());
  // The mail now owns the file: it deletes it once sent, or when nobody
  // takes the mail.
  mail.AddAttachment(job.TempFileName, job.ProjectPath + ".KWX", true);
  job.TempFileName.clear();
  // The receiver gets a pointer to a local variable, so it has to take what it needs before this
  // call returns.
  fHub->FireFrom(this, hkSendEmail, reinterpret_cast<intptr_t>(&mail), "projectemail");
  RemoveExport(job);
}

// A HomeSiteBase callback, when set, takes precedence; otherwise the settings are loaded anew. The
// mail text appends "download/" directly, so the base has to end with a slash.
std::string TExportProjectJobs::SiteBase() const {
  if (HomeSiteBase) return HomeSiteBase();
  TSettings settings;
  settings.Load();
  return settings.HomeSiteBase();
}

// Frees the job, so the caller must not touch its reference afterwards. The transfer entry goes
// first, while the address that serves as its key still belongs to this job.
void TExportProjectJobs::RemoveExport(TExportProject& job) {
  fClient.Transfers.Remove(&job);
  fExports.erase(std::remove_if(fExports.begin(), fExports.end(), [&](const auto& j) { return j.get() == &job; }),
                 fExports.end());
}

void TExportProjectJobs::ShowProgress(const TExportProject& job) {
  fClient.Transfers.SetProgress(&job, export_jobs::Clamp32(job.Written), job.TotalSize);
}

std::string TExportProjectJobs::ExportHint(const TExportProject& job) const {
  std::vector<std::string> lines;
  if (!job.TargetFileName.empty()) lines.push_back(fmt::sprintf("Export filename: %s", job.TargetFileName));
  // The byte count appears only while a file is open. A mail export therefore has an empty hint
  // until its first chunk.
  if (job.Output)
    lines.push_back(fmt::sprintf("%d of %d bytes saved (%d%%)", job.Written, job.TotalSize,
                                 export_jobs::Percent(job.Written, job.TotalSize)));
  return JoinLines(lines);
}

// ---- imports ----------------------------------------------------------------

bool TExportProjectJobs::ImportFile(int32_t parentProjectId, const std::string& title, const std::string& description,
                                    const std::string& fileName, const std::vector<int32_t>& groups,
                                    const std::string& password, uint32_t flags, const std::string& userName,
                                    const std::string& userPassword) {
  for (const auto& import : fImports)
    if (SameText(import->FileName, fileName)) {
      DoError(erImportRunning, erfInformation, fmt::sprintf(export_jobs::kImportRunningText, fileName));
      return false;
    }
  // Mail exports have no target name and are passed over.
  for (const auto& exportJob : fExports)
    if (!exportJob->TargetFileName.empty() && SameText(exportJob->TargetFileName, fileName)) {
      DoError(erImportFileExported, erfInformation, fmt::sprintf(export_jobs::kFileInExport, fileName));
      return false;
    }
  auto job = std::make_unique<TImportProject>();
  job->RequestId = NextRequestId();
  job->ParentId = parentProjectId;
  job->FileName = fileName;
  job->Title = title;
  job->Description = description;
  job->Flags = flags;
  // Checked before opening, because on Linux fopen can open a directory for reading and the
  // failure would only show at the first read. Directories report EISDIR, and other things that
  // are not regular files EINVAL.
  struct stat st {};
  int error = 0;
  if (::stat(fileName.c_str(), &st) != 0)
    error = errno;
  else if (!S_ISREG(st.st_mode))
    error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  else if (!(job->Source = std::fopen(fileName.c_str(), "rb")))
    error = errno;
  if (!job->Source) {
    DoError(erImportOpen, 0, fmt::sprintf(export_jobs::kOpenImportText, fileName, export_jobs::ErrnoText(error)));
    return false;
  }
  job->SourceSize = st.st_size;
  // The wait cursor stays until the server reports, fails or completes the import, or the job is
  // freed. Hourglass records that it has to be taken off again.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  job->Hourglass = true;
  TImportProject& started = *job;
  fImports.push_back(std::move(job));
  const uint32_t id = started.RequestId;
  AddTransfer(&started, id, fmt::sprintf(export_jobs::kImporting, title));
  // Sent last, when the job and its transfer entry exist, so that a reply finds its job. No file
  // data goes along; the server asks for it with kSendNext.
  fClient.ImportProject(id, parentProjectId, export_jobs::PackGroupIds(groups), password, title, description,
                        static_cast<uint16_t>(flags & 0xFFFF), userName, userPassword);
  return true;
}

// May be called for any number of replies: the flag lets only the first one pop the cursor. A
// second pop could take away an override cursor set elsewhere.
void TExportProjectJobs::NormalCursor(TImportProject& job) {
  if (!job.Hourglass) return;
  job.Hourglass = false;
  QApplication::restoreOverrideCursor();
}

void TExportProjectJobs::ImportReply(TImportProject& job, int32_t code, const std::string& text) {
  const int kind = (code >> 8) & 0xFF;
  TDoErrorRec rec;
  switch (kind) {
    case export_jobs::kSendNext:
      return SendNextChunk(job);
    case export_jobs::kReport:
      NormalCursor(job);
      if (StrToErrorRec(text, rec) && rec.Code != 0) ReportError(rec);
      return;
    case export_jobs::kFailed:
      // Stop comes this way too, with an empty text, so a user's stop shows no error.
      NormalCursor(job);
      if (!text.empty() && StrToErrorRec(text, rec) && rec.Code != 0) ReportError(rec);
      fClient.AsyncCancel(job.RequestId);
      return RemoveImport(job);
    case export_jobs::kCompleted: {
      // Stays 0 when the message is too short to hold an id. The import then ends without the
      // question, as there is no project to open.
      int32_t newId = 0;
      export_jobs::ReadInt32(text, newId);
      job.NewProjectId = newId;
      NormalCursor(job);
      // The job ends before the question: a reply while it is asked finds nothing.
      RemoveImport(job);
      if (newId == 0) return;
      AlertUser(true);
      if (MessageDlg(export_jobs::kOpenImportedQuestion, TMsgDlgType::Confirmation,
                     QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
        fHub->PostFrom(this, export_jobs::kOpenImportedProject, newId, {});
      return;
    }
    default:
      return;
  }
}

// A request after the end of the file is answered with an empty chunk, not with silence.
void TExportProjectJobs::SendNextChunk(TImportProject& job) {
  std::string chunk(export_jobs::kImportChunk, '\0');
  const size_t n = job.Source ? std::fread(chunk.data(), 1, chunk.size(), job.Source) : 0;
  chunk.resize(n);
  job.SourceRead += static_cast<int64_t>(n);
  fClient.AsyncData(job.RequestId, chunk);
  ShowProgress(job);
}

// Freeing the job closes its source file and takes off a wait cursor that is still showing. The
// reference is dead afterwards.
void TExportProjectJobs::RemoveImport(TImportProject& job) {
  fClient.Transfers.Remove(&job);
  fImports.erase(std::remove_if(fImports.begin(), fImports.end(), [&](const auto& j) { return j.get() == &job; }),
                 fImports.end());
}

// Both figures are capped at INT32_MAX, so a file above 2 GB shows as full once that many bytes
// are read, though sending goes on. ImportHint uses the full 64-bit counts and stays exact.
void TExportProjectJobs::ShowProgress(const TImportProject& job) {
  fClient.Transfers.SetProgress(&job, export_jobs::Clamp32(job.SourceRead), export_jobs::Clamp32(job.SourceSize));
}

std::string TExportProjectJobs::ImportHint(const TImportProject& job) const {
  std::vector<std::string> lines;
  // An import at the top level, or under a parent no longer among the folders, shows no path line.
  if (job.ParentId != 0 && fClient.Folders.FindById(job.ParentId))
    lines.push_back(fmt::sprintf("Import path: %s", fClient.Folders.GetPath(job.ParentId)));
  if (job.Flags & kImportIntoBriefcase) lines.push_back("Importing into Briefcase");
  lines.push_back(fmt::sprintf("Import filename: %s", job.FileName));
  lines.push_back(fmt::sprintf("%d of %d bytes received (%d%%)", job.SourceRead, job.SourceSize,
                               export_jobs::Percent(job.SourceRead, job.SourceSize)));
  return JoinLines(lines);
}

// Puts a line break between lines and none at the end; no lines give an empty string.
std::string TExportProjectJobs::JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\r\n") + line;
  return text;
}

// ---- the client's slot ------------------------------------------------------

TExportProjectJobs* ExportProjectJobs(TBrowserClient& client) {
  // The cast gives null when the slot is empty or holds another implementation of the service, so
  // callers have to check the result.
  auto* slot = dynamic_cast<export_jobs::TJobsSlot*>(client.ExportProjects.Jobs());
  return slot ? &slot->Jobs : nullptr;
}

// Registers the factory that builds a separate manager, with its own job lists, for each client it
// is called with.
void InstallExportProjectJobs() {
  TExportProjects::SetFactory([](TBrowserClient& client) { return std::make_unique<export_jobs::TJobsSlot>(client); });
}
