// What the projects window calls of dialogs and jobs that other parts of
// the program build: the search settings dialog and the search of the
// user's drives, the export dialog, the export, import and resource
// download jobs, and the link checker. Each is the program's own
// (workspace/FSearchBookmark.h, workspace/SearchNetwork.h,
// documents/exchange/OExportProject.h, documents/exchange/OEditResource.h);
// only the link checker needs the main window, which installs it. Tests
// may install services that stand in below them (a scripted drive search).
// GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;
class TBrowserClient;
class THooks;
class TEnumBookmark;
struct TEnumResource;

// A search of the user's drives. It runs on a thread of its own and reaches
// the window only through hub event 176, with DriveSearchSender(search)
// (workspace/SearchNetwork.h) as the sender.
class IDriveSearch {
 public:
  virtual ~IDriveSearch() = default;
  // Starts the search with the search settings record; false when it could not.
  virtual bool Start(const std::string& settings) = 0;
  // The bookmarks found since the last call, as a bookmark list block.
  virtual std::string TakeResults() = 0;
};

// The link checker of the open project's bookmarks.
class ILinkChecker {
 public:
  virtual ~ILinkChecker() = default;
  virtual bool Busy() const = 0;
  virtual void Stop() = 0;
  // Checks the bookmarks of the project; false when it did not take them.
  virtual bool CheckBookmarks(int32_t projectId, const std::vector<TEnumBookmark>& bookmarks) = 0;
  // Called when a check ends; an empty function removes it.
  virtual void SetOnDone(std::function<void()> done) = 0;
};

// The export dialog's answers.
struct TExportAnswers {
  bool ToEmail = false;      // else to the file below
  std::string FileName;
  bool Resources = false;    // resource files go with the project
  bool Snippets = false;
  bool Encrypted = false;    // the file is encrypted with Password
  std::string Password;
  bool LogonProtected = false;  // only the user's current name and password open it
  bool BriefcaseOnly = false;   // recipients may import it into their briefcase only
};

// An import handed to the export and import jobs (the import wizard's
// last step): the arguments as the jobs take them.
struct TImportFileRequest {
  int32_t ParentId = 0;  // the destination folder; 0 for a briefcase or change file
  std::string Title, Description, Path;
  std::vector<int32_t> Groups;  // workgroups given access
  std::string Password;         // the file's deciphering password
  uint16_t Flags = 0;           // 1 briefcase; 2 change file, + 4 the user below, + 8 a new external user
  std::string ImportUserName, ImportUserPassword;  // the login a protected file or change file asks for
  friend bool operator==(const TImportFileRequest&, const TImportFileRequest&) = default;
};

class IProjectsServices {
 public:
  virtual ~IProjectsServices() = default;

  // ---- searches (project wizards)
  // The search settings dialog of the client's user owned by `owner` on the
  // settings record; true on OK with the dialog's settings.
  virtual bool EditSearchSettings(QWidget* owner, TBrowserClient& client, std::string& settings);
  // A new drive search reporting on the hub, stopping after `maxItems`
  // finds; null when there is none.
  virtual std::unique_ptr<IDriveSearch> NewDriveSearch(THooks& hub, int maxItems);

  // ---- export, import and resource jobs
  // The export dialog for the project; true on OK with its answers.
  virtual bool EditExport(QWidget* owner, TBrowserClient& client, int32_t projectId, const std::string& smtpServer,
                          TExportAnswers& answers);
  // The client's export and import jobs; true when the job started (a
  // refusal has been shown).
  virtual bool ExportProjectToEmail(TBrowserClient& client, int32_t projectId, uint32_t flags, double lastModified,
                                    const std::string& password);
  virtual bool ExportProjectToFile(TBrowserClient& client, int32_t projectId, uint32_t flags,
                                   const std::string& fileName, double lastModified, const std::string& password);
  // The import wizard's request.
  virtual bool ImportFile(TBrowserClient& client, const TImportFileRequest& request);

  // The client's resource edit manager downloads the resource of the
  // project and opens it (mode and flags as the resource job takes them), or
  // saves it into the file.
  virtual void DownloadAndView(TBrowserClient& client, int32_t projectId, const TEnumResource& resource, int32_t mode,
                               int32_t flags);
  virtual void DownloadToFile(TBrowserClient& client, int32_t projectId, const TEnumResource& resource,
                              const std::string& fileName);

  // ---- the program's link checker (the one the main window installed);
  // null when none
  virtual ILinkChecker* LinkChecker();
};

// The main window installs its link checker while it lives (not owned),
// and withdraws it as it goes (nothing when another one is installed).
void InstallLinkChecker(ILinkChecker* checker);
void WithdrawLinkChecker(ILinkChecker* checker);

// The services the window uses: the installed ones, else the placeholders.
IProjectsServices& ProjectsServices();
// Installs services (not owned); null brings the placeholders back.
void SetProjectsServices(IProjectsServices* services);
