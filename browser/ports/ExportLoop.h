// "Export Project...": the export dialog again and again until the user
// cancels it or an export starts. A failed start shows the dialog again
// (with what the user chose), so nothing typed is lost; Cancel ends.
//
// The dialog ("Export Project as file") and the exporter come with the
// project-exchange windows; the command reaches them through the two
// interfaces below.
#pragma once

#include <cstdint>
#include <string>

constexpr uint16_t kExportRightMissing = 6027;

// What the dialog hands back on OK.
struct TExportChoice {
  bool IncludeResources = false;
  bool IncludeSnippets = false;
  bool Encrypt = false;                // with a password
  bool ProtectWithLogon = false;       // with the user's name and password
  bool BriefcaseUpdatesOnly = false;
  bool ToEmail = false;                // else to the file
  std::string Password;
  std::string FileName;
};

// The export flags for a choice: 2, plus 1 (resource files), 4 (snippets),
// 8 (encrypted), 0x10 (protected with the logon), 0x40 (briefcase updates).
uint32_t ExportFlags(const TExportChoice& choice);

class IExportDialog {
 public:
  virtual ~IExportDialog() = default;
  // Prepares the dialog for the open project with the remembered folder.
  virtual void Prepare(const std::string& exportFolder) = 0;
  // Shows it modally; true for OK with the choice filled in, false for Cancel.
  virtual bool Run(TExportChoice& choice) = 0;
};

class IProjectExporter {
 public:
  virtual ~IProjectExporter() = default;
  // True when the export has started.
  virtual bool ExportProjectToEmail(uint32_t flags, const std::string& password) = 0;
  virtual bool ExportProjectToFile(uint32_t flags, const std::string& password, const std::string& fileName) = 0;
};

// The command. Without the export right it reports 6027 and shows nothing.
// `exportFolder` is the remembered folder: a file export makes the file's
// folder the new one. True when an export started.
bool miProjectExportClick(bool mayExport, const std::string& projectName, IExportDialog& dialog,
                          IProjectExporter& exporter, std::string& exportFolder);
