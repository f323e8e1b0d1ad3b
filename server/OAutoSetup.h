// Unattended set-up of the project database from an INI file named by the
// switch "u". Runs without any window; the caller ends the process after it.
//
// The INI file (read by server/IniFile.h) has a required [admin] section, an
// optional [config] section, and any number of sections whose names contain
// "workgroup", "user" or "workfolder" (one section may be several kinds).
// Two passes run, each against a project server on the data folder's
// database that the pass starts and stops itself: a check pass that only
// validates every entry, and, when it found nothing wrong, a real pass that
// creates the workgroups, then the users, then the work folders. The outcome
// goes to a report file beside the INI file ("setup.ini" -> "setup.txt").
//
// Passwords: the file's passwords reach only UpdateUser (which stores an
// Argon2id string); the [admin] password is checked against the stored
// string. No password is traced or written into the report.
//
// Method bodies: OAutoSetup.cpp (entry, passes, report), AutoSetupChecks.cpp
// (reading and validating entries), AutoSetupApply.cpp (processing entries
// and creating what they describe).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/records/EnumUser.h"

class TBrowserServer;
class TIniFile;

// What one run of the set-up came to, for whoever started it: the program
// ends with a failure status unless Succeeded.
struct TAutoSetupOutcome {
  bool Succeeded = false;   // every entry done, no error line, report written
  std::string ReportPath;   // where the report went (or should have gone)
  bool ReportWritten = false;
  std::string SummaryLine;  // the report's gist on one line
};

// Runs the set-up with the file the switch "u" names; returns nothing at
// once when the switch is absent.
std::optional<TAutoSetupOutcome> RunAutoSetup();

// Error codes of the set-up and their texts (fmt::sprintf formats); the
// report shows them as "Error %d: %s".
namespace autosetup {
inline constexpr const char* kUserNameEmpty = "Field \"username\" for user \"%s\" cannot be empty";            // 0
inline constexpr const char* kUserNameLong = "Field \"username\" for user \"%s\" must be less than %d characters";  // 1
inline constexpr const char* kFullNameEmpty = "Field \"fullname\" for user \"%s\" cannot be empty";            // 2
inline constexpr const char* kFullNameLong = "Field \"fullname\" for user \"%s\" must be less than %d characters";  // 3
inline constexpr const char* kPasswordEmpty = "Field \"password\" for user \"%s\" cannot be empty";            // 4
inline constexpr const char* kPasswordLong = "Field \"password\" for user \"%s\" must be less than %d characters";  // 5
inline constexpr const char* kEmailEmpty = "Field \"email\" for user \"%s\" cannot be empty";                  // 6
inline constexpr const char* kEmailLong = "Field \"email\" for user \"%s\" must be less than %d characters";    // 7
inline constexpr const char* kEmailInvalid = "Field \"email\" for user \"%s\" invalid";                        // 8
inline constexpr const char* kBillingRange = "Field \"billing\" for user \"%s\" must be between 0 and %d";      // 8
inline constexpr const char* kGroupNameEmpty = "Field \"name\" for workgroup \"%s\" cannot be empty";          // 30
inline constexpr const char* kGroupNameLong = "Field \"name\" for workgroup \"%s\" must be less than %d characters";  // 31
inline constexpr const char* kGroupNameReserved = "Field \"name\" for workgroup \"%s\" is reserved - choose another";  // 32
inline constexpr const char* kGroupDescEmpty = "Field \"description\" for workgroup \"%s\" cannot be empty";   // 33
inline constexpr const char* kGroupDescLong =
    "Field \"description\" for workgroup \"%s\" must be less than %d characters";                             // 34
inline constexpr const char* kFolderNameLong = "Field \"name\" for folder \"%s\" must be less than %d characters";  // 70
inline constexpr const char* kFolderNameEmpty = "Field \"name\" for folder \"%s\" cannot be empty";            // 71
inline constexpr const char* kFolderNameSlash = "Field \"name\" for folder \"%s\" cannot contain the character '\\'";  // 72
inline constexpr const char* kGroupUnknownField = "Unknown field \"%s\" found for workgroup \"[%s]\"";         // 90
inline constexpr const char* kUserGroupMissing = "Unable to add user \"%s\" - workgroup \"%s\" not found";     // 110
inline constexpr const char* kGroupUnknown = "Unknown workgroup \"%s\" for entry \"[%s]\"";                    // 111
inline constexpr const char* kFolderUnknownField = "Unknown field \"%s\" found for folder \"[%s]\"";           // 132
inline constexpr const char* kFolderUserLong = "User name must be less than %d characters";                    // 140
inline constexpr const char* kFolderUserEmpty = "User name cannot be empty";                                   // 141
inline constexpr const char* kFolderUserUnknown = "Unknown user \"%s\" for folder \"%s\"";                     // 142
inline constexpr const char* kPathMissing = "Field \"path\" for folder \"%s\" is missing ";                    // 150
inline constexpr const char* kPathBase =
    "Field \"path\" for folder \"%s\" does not begin with a known base folder (i.e. \"Work\")";               // 151
inline constexpr const char* kPathThroughProject = "Project named \"%s\" already exists under the parent folder \"%s\"";  // 152
inline constexpr const char* kAdminMissing = "Required [admin] section is missing - add section to file and retry";  // 160
inline constexpr const char* kAdminUnknown = "User name \"%s\" entered for [admin] unknown";                   // 161
inline constexpr const char* kAdminNotAdmin = "User name \"%s\" does not have administration privilege";       // 162
inline constexpr const char* kAdminPassword = "Password for [admin] user name \"%s\" incorrect";               // 163
inline constexpr const char* kFolderNotCreated = "Unable to create folder \"%s\"";                             // 170
inline constexpr const char* kUserUnknownField = "Unknown field \"%s\" found for user \"[%s]\"";               // 171
inline constexpr const char* kConfigUnknownField = "Unknown field \"%s\" found for \"[%s]\"";                  // 172
inline constexpr const char* kConfigPorts =
    "Field \"serverports\" for \"%s\" invalid - enter one or more port numbers between 1 to 65535 separated by ;";  // 173

// Report lines that carry their code in their own text, and lines without one.
inline constexpr const char* kUserExists = "Error %d: Unable to add user \"[%s]\" - username \"%s\" already exists";  // 50
inline constexpr const char* kGroupExists =
    "Error %d: Unable to add workgroup \"[%s]\" - workgroup name \"%s\" already exists";                      // 51
inline constexpr const char* kSpecifyFile = "Specify an AutoSetup INI file";
inline constexpr const char* kFileNotFound = "File \"%s\" not found";
inline constexpr const char* kCannotOpen = "Unable to open file \"%s\" (%s)";
inline constexpr const char* kNoEntries = "AutoSetup contains no entries to process";
// When the server gives a new workgroup no id (every id is used).
inline constexpr const char* kGroupNotCreated = "Unable to add workgroup \"[%s]\"";
}  // namespace autosetup

// A user entry of the file ([admin] or a user section).
struct TSetupUser {
  TEnumUser Record;                     // the account's fields; its Password stays empty
  std::string Password;                 // clear text: handed to UpdateUser only
  std::vector<std::string> Workgroups;  // names from the "workgroup..." keys, key order
};

// A work-folder entry: a path below "Work" and who gets rights on the
// folders the entry creates.
struct TFolderConfig {
  std::string Path;
  std::vector<std::string> Workgroups, Users;
};

// The [config] entry.
struct TConfigInfo {
  std::string ServerPorts, SmtpServer;
};

class TAutoSetup {
 public:
  TAutoSetup();
  ~TAutoSetup();
  TAutoSetup(const TAutoSetup&) = delete;
  TAutoSetup& operator=(const TAutoSetup&) = delete;

  // Clears summary and errors. A name with a folder part is used as given,
  // otherwise it is taken from the current folder.
  void SetFileName(const std::string& name);
  const std::string& FileName() const { return fFileName; }
  // The INI file's name with ".txt" for its extension ("autosetup.txt" in
  // the current folder without an INI file name). An INI file that itself
  // ends in ".txt" gets ".txt" appended, so its report never replaces it.
  std::string ReportFileName() const;
  // True when the file exists; otherwise an error line says why.
  bool FileFound();
  // A pass that only validates (writes nothing of its own to the database).
  bool Check();
  // A pass that creates what the file describes; true when every entry was
  // done.
  bool Run();
  // The error lines, each ended by CR LF.
  std::string ErrorText() const;
  const std::vector<std::string>& Errors() const { return fErrors; }
  const std::string& Summary() const { return fSummary; }
  // Writes the report file (header line, empty line, text) over any old one.
  bool WriteReport(const std::string& text);

 private:
  // ---- OAutoSetup.cpp ----
  bool Pass();
  int32_t Process();  // on the server thread: 0 every entry done, 1 otherwise
  void AddError(std::string line) { fErrors.push_back(std::move(line)); }
  void AddLastError();  // "Error %d: %s" of the thread's last error
  // Sets the thread's last error; always false.
  static bool Fail(uint16_t code, const std::string& text);

  // ---- AutoSetupChecks.cpp ----
  bool CheckAdmin();
  bool ReadConfig(const std::string& section);
  bool ValidatePorts(const std::string& section);
  void CollectSections();
  bool ReadUser(const std::string& section, bool adminMode, TSetupUser& user);
  bool ValidateUser(const TSetupUser& user, const std::string& label);
  bool ReadWorkgroup(const std::string& section, std::string& name, std::string& description);
  bool ValidateWorkgroup(const std::string& name, const std::string& description, const std::string& label);
  bool ValidateWorkgroupName(const std::string& name, const std::string& label);
  bool ValidateWorkgroupNames(const std::vector<std::string>& names, const std::string& section);
  bool WorkgroupKnown(const std::string& name);
  bool ReadFolder(const std::string& section, TFolderConfig& folder);
  bool ValidateFolder(const TFolderConfig& folder, const std::string& section);
  bool ValidateUserNames(const std::vector<std::string>& names, const std::string& section);
  bool UserKnown(const std::string& name);
  bool SplitPath(const std::string& path, const std::string& section, std::vector<std::string>& elements);
  bool ValidateFolderName(const std::string& name, const std::string& section);
  bool ValidatePath(const std::string& path, const std::string& section);
  int32_t FindUserId(const std::string& name);  // -1 when unknown
  int32_t FindChild(int32_t parentId, const std::string& name);

  // ---- AutoSetupApply.cpp ----
  int ProcessWorkgroups();
  int ProcessUsers();
  int ProcessFolders();
  bool AddUser(TSetupUser& user);
  bool CreateAdministrator();
  bool CreateFolderPath(const TFolderConfig& folder, const std::string& section);
  int32_t CreateFolder(const std::string& name, int32_t parentId, const TFolderConfig& folder);
  void SetFolderRights(int32_t principal, int32_t folderId);
  void ApplyConfig();

  std::string fFileName;
  std::vector<std::string> fErrors;
  std::string fSummary;
  std::vector<std::string> fUserSections, fWorkgroupSections, fFolderSections;
  TSetupUser fAdmin;  // its Record.Id stays 0 until the administrator is known or made
  bool fDeleteIni = false;
  TConfigInfo fConfig;
  bool fConfigPresent = false;
  bool fCheckOnly = false;
  bool fAdminFailed = false;  // the real pass could not make the administrator
  std::unique_ptr<TIniFile> fIni;            // during a pass
  std::unique_ptr<TBrowserServer> fServer;   // during a pass
};
