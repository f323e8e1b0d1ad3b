// The client's project export and import jobs.
//
// An export asks the project server to write a project export file (or a
// briefcase change file); the server streams it back in chunks and the job
// writes them to the file the user chose, or to a temporary file that goes
// to the mail window as an attachment. An import streams a file from this
// computer to the server chunk by chunk, as the server asks for it, and
// offers to open the new project at the end. The bytes of both files are
// the server's business: they pass through unread.
//
// Every job shows as one entry of the client's transfer list with a hint
// text and a stop command. A file export is written beside its target
// ("<target>.part") and renamed onto it only when the last chunk is in, so
// a failed or stopped export leaves no partial file and an existing file
// survives until the new one is complete.
//
// One manager per client (TBrowserClient::ExportProjects holds it, made by
// the factory InstallExportProjectJobs installs). GUI thread only: server
// replies arrive through the client, stop commands come back through the
// client's hub.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TBrowserClient;
class THooks;

// Export flags (the low 16 bits go to the server).
constexpr uint32_t kExportResourceFiles = 0x01;
constexpr uint32_t kExportDocuments = 0x02;  // always set for a project export
constexpr uint32_t kExportSnippets = 0x04;
constexpr uint32_t kExportEncrypted = 0x08;
constexpr uint32_t kExportLogonProtected = 0x10;
constexpr uint32_t kExportChangeFile = 0x20;  // a briefcase change file
constexpr uint32_t kExportBriefcaseOnly = 0x40;
constexpr uint32_t kExportNoAuthenticate = 0x80;
// Import flag: into the briefcase.
constexpr uint32_t kImportIntoBriefcase = 0x01;

// Errors of the jobs.
constexpr uint16_t erExportRunning = 5054;       // "Already exporting this project. Please wait..."
constexpr uint16_t erExportFileImported = 5055;  // "File "%s" in use by project import"
constexpr uint16_t erEmailExportRunning = 5056;
constexpr uint16_t erImportRunning = 5057;       // "Import of file "%s" already in progress. Please wait..."
constexpr uint16_t erImportFileExported = 5058;  // "File "%s" already in use by project export. Please wait..."
constexpr uint16_t erExportCreate = 5059;        // "Unable to create export file '%s' (%s)"
constexpr uint16_t erImportOpen = 5060;          // "Unable to open project file "%s" (%s)"
constexpr uint16_t erExportTempFile = 5064;      // "Unable to create temporary file "%s" (%s)"
constexpr uint16_t erExportFailed = 5017;        // "Error exporting project %s (%s)"
constexpr uint16_t erEmailExportFailed = 5018;   // "Error emailing project %s\r\n%s"

// Kind of an export job.
enum class TExportJobKind : uint8_t { File = 1, Email = 2 };

// Export job states (3 and 5 are not used).
enum TExportJobState : uint8_t { esNew = 0, esReceiving = 1, esReceived = 2, esDone = 4, esFailed = 6 };

struct TExportProject {
  uint32_t RequestId = 0;
  int32_t ProjectId = 0;
  double LastModified = 0;
  std::string TempFileName;    // the mail's attachment until the mail window owns it
  std::string TargetFileName;  // file exports: the user's file
  std::string PartFileName;    // file exports: written here, renamed onto the target at the end
  std::FILE* Output = nullptr;
  TExportJobKind Kind = TExportJobKind::File;
  uint8_t State = esNew;
  std::string ProjectPath;  // file: the folder path; e-mail: the project's name
  uint32_t Flags = 0;
  std::string EncryptPassword;
  std::string ImportUserName;
  std::string ImportPassword;
  int32_t TotalSize = 0;
  int64_t Written = 0;
  bool Complete = false;

  ~TExportProject();  // closes the output; deletes the part file and the temporary file
};

struct TImportProject {
  uint32_t RequestId = 0;
  int32_t ParentId = 0;  // 0: into the briefcase
  std::string FileName;
  std::FILE* Source = nullptr;
  int64_t SourceSize = 0;
  int64_t SourceRead = 0;
  int32_t NewProjectId = 0;
  std::string Title;
  std::string Description;
  uint32_t Flags = 0;
  bool Hourglass = false;  // the wait cursor is up for it

  ~TImportProject();
};

class TExportProjectJobs {
 public:
  explicit TExportProjectJobs(TBrowserClient& client);
  ~TExportProjectJobs();  // frees every job; sends nothing
  TExportProjectJobs(const TExportProjectJobs&) = delete;
  TExportProjectJobs& operator=(const TExportProjectJobs&) = delete;

  // Starts a file export; true when started. The password enciphers the
  // file; the import user name and password go with a change file.
  bool ExportProjectToFile(int32_t projectId, uint32_t flags, const std::string& fileName, double lastModified,
                           const std::string& encryptPassword, const std::string& importUserName = {},
                           const std::string& importPassword = {});
  // Starts an export that ends as an e-mail attachment (hub 219 "projectemail").
  bool ExportProjectToEmail(int32_t projectId, uint32_t flags, double lastModified, const std::string& encryptPassword,
                            const std::string& importUserName = {}, const std::string& importPassword = {});
  // Starts an import; parent 0 with flag 0x01 imports into the briefcase.
  // The password opens an encrypted file; the user name and password
  // authenticate a protected file or a change file at this server.
  bool ImportFile(int32_t parentProjectId, const std::string& title, const std::string& description,
                  const std::string& fileName, const std::vector<int32_t>& groups, const std::string& password,
                  uint32_t flags, const std::string& userName, const std::string& userPassword);

  // A server message of the export (18) or import (19) channel.
  void Receive(int32_t code, int32_t value, const std::string& text);
  // The stop command of the transfer list: ends the job through the hub.
  void Stop(uint32_t requestId);

  // The running jobs (tests and the fuzz target look at them).
  const std::vector<std::unique_ptr<TExportProject>>& Exports() const { return fExports; }
  const std::vector<std::unique_ptr<TImportProject>>& Imports() const { return fImports; }
  int JobCount() const { return static_cast<int>(fExports.size() + fImports.size()); }
  // The transfer list's hint for a job (lines joined with CR LF).
  std::string ExportHint(const TExportProject& job) const;
  std::string ImportHint(const TImportProject& job) const;

  // The site base of the web home address the mail's text links to; unset:
  // the one of the settings as stored.
  std::function<std::string()> HomeSiteBase;

 private:
  TExportProject* FindExport(uint32_t requestId) const;
  TImportProject* FindImport(uint32_t requestId) const;
  bool ExportRunning(int32_t projectId) const;
  std::unique_ptr<TExportProject> NewExport(TExportJobKind kind, int32_t projectId, uint32_t flags, double lastModified,
                                            const std::string& encryptPassword, const std::string& importUserName,
                                            const std::string& importPassword) const;
  // The job's transfer entry: its hint on demand, its stop command.
  void AddTransfer(const void* owner, uint32_t requestId, const std::string& caption);
  void RefreshHint(const void* owner, uint32_t requestId);
  void StepExport(TExportProject& job, int32_t code, const std::string& text);
  void StepOnce(TExportProject& job, int32_t code, const std::string& text);
  void ReceiveMessage(TExportProject& job, int32_t code, const std::string& text);
  void ReceiveChunk(TExportProject& job, int32_t code, const std::string& text);
  void FailExport(TExportProject& job, const std::string& reason);
  void FinishFileExport(TExportProject& job);
  void HandOverMail(TExportProject& job);
  std::string SiteBase() const;
  void RemoveExport(TExportProject& job);
  void ImportReply(TImportProject& job, int32_t code, const std::string& text);
  void SendNextChunk(TImportProject& job);
  void NormalCursor(TImportProject& job);
  void RemoveImport(TImportProject& job);
  void ShowProgress(const TExportProject& job);
  void ShowProgress(const TImportProject& job);
  void OnHubEvent(void* sender, int32_t code, intptr_t data, const std::string& text);
  THooks* Hub() const;
  static std::string JoinLines(const std::vector<std::string>& lines);

  TBrowserClient& fClient;
  THooks* fHub = nullptr;  // the hub the stop commands come back through
  std::vector<std::unique_ptr<TExportProject>> fExports;
  std::vector<std::unique_ptr<TImportProject>> fImports;
};

// The client's jobs; null when no factory is installed.
TExportProjectJobs* ExportProjectJobs(TBrowserClient& client);
// Makes every client's export service run these jobs (the program and the
// tests call it once; a client makes its jobs when first asked for them).
void InstallExportProjectJobs();
