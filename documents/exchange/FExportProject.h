// TExportForm: "Export Project as file", the choices of a project export
// (to a file or by e-mail), and in briefcase mode those of a briefcase
// journal, the file of changes a briefcase copy sends back to its source.
//
// SetProject prepares a project export: the proposed file in the export
// folder, the project's snippet and resource sizes asked of the server (the
// labels follow its answer and later changes of the project), the include
// boxes disabled for an author-locked project. SetBriefcase prepares a
// journal for a briefcase item. OK checks the choices (passwords, the
// mail server, the folder and file, the rights to view what is exported)
// and keeps the dialog open while one is refused; after OK the caller reads
// the fields below.
//
// GUI thread only; the dialog follows the client's hub while it exists.
#pragma once

#include <cstdint>
#include <string>

#include "ui/forms/FBase.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;
class TBrowserClient;
class TBriefcaseItem;
class THooks;

// The export folder the dialog proposes when the caller has none:
// "Projects.QDL/Exports" in the data folder.
std::string DefaultExportFolder();
// A size as the size labels show it: "0KB", "<1KB", "%dKB", "%dMB".
std::string ExportSizeText(int64_t bytes);

class TExportForm : public TBaseForm {
  Q_OBJECT

 public:
  enum TDestination { edEmail = 1, edFile = 2 };

  explicit TExportForm(TBrowserClient& client, QWidget* owner = nullptr);
  ~TExportForm() override;

  // Set by the caller before SetProject / SetBriefcase.
  std::string ExportFolder;  // the proposed folder; empty: DefaultExportFolder()
  std::string SmtpServer;    // the outgoing mail server setting; e-mail needs one

  void SetProject(int32_t projectId);
  void SetBriefcase(const TBriefcaseItem& item);
  bool BriefcaseMode() const { return fBriefcase; }
  int32_t ProjectId() const { return fProjectId; }
  // The limits request waiting for its answer; 0 when none.
  uint32_t LimitsRequestId() const { return fLimitsRequestId; }

  // ---- the choices, read after OK
  TDestination Destination = edFile;
  bool IncludeResources = false;
  bool IncludeSnippets = false;
  bool BriefcaseUpdatesOnly = false;
  bool Authenticate = false;
  bool Encrypt = false;
  bool Protect = false;
  std::string FileName;
  std::string Password;
  std::string ImportUserName;
  std::string ImportPassword;

  // ---- the controls, named as the dialog names them
  QGroupBox* grpExportDestination = nullptr;
  QRadioButton* rdoExportProject = nullptr;
  QRadioButton* rdoEmailProject = nullptr;
  QLabel* lblExportFile = nullptr;
  QLineEdit* editExportFile = nullptr;
  QPushButton* btnBrowse = nullptr;
  QCheckBox* chkProjectPassword = nullptr;
  QLineEdit* edtProjectPassword = nullptr;
  QWidget* panelnormal = nullptr;
  QCheckBox* chkIncludeSnippets = nullptr;
  QLabel* lblSnippetSize = nullptr;
  QCheckBox* chkIncludeResources = nullptr;
  QLabel* lblResourceSize = nullptr;
  QCheckBox* chkProtect = nullptr;
  QCheckBox* chkImportBriefcaseOnly = nullptr;
  QWidget* panelbriefcase = nullptr;
  QLineEdit* editBriefcaseUsername = nullptr;
  QLineEdit* editBriefcasePassword = nullptr;
  QCheckBox* chkUserAccount = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnHelp = nullptr;

 public Q_SLOTS:
  void done(int result) override;

 private:
  void BuildControls();
  void DestinationChanged();
  void Browse();
  // The folder a new file or the Browse dialog starts from.
  std::string ProposedFolder() const;
  void ShowSizes(uint32_t snippetBytes, uint32_t resourceBytes);
  void LimitsEvent(int32_t code, intptr_t data, const std::string& text);
  void ProjectEvent(void* sender, int32_t code, intptr_t data, const std::string& text);
  void FeaturesEvent(int32_t code, intptr_t data, const std::string& text);
  // The OK steps; false keeps the dialog open.
  bool CheckChoices();
  bool CheckFile();
  bool CheckRights();

  TBrowserClient& fClient;
  THooks& fHub;
  bool fBriefcase = false;
  int32_t fProjectId = 0;
  std::string fName;  // the project's or briefcase item's name
  uint32_t fLimitsRequestId = 0;
  std::string fBrowseFolder;  // the folder last chosen with Browse
};
