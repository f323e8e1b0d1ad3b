// TImportProjectForm: the two-page "Import Project Wizard". Page 1 picks a
// project file (kwx) or change file (kwz), shows what its head says
// (core/ExportHead.h) and asks what the file needs: the deciphering
// password, the exporter's login of a protected file, the import user of a
// change file, and the kind of import. Page 2, for an import into the
// project database, picks the destination folder and the workgroups that get
// access. The dialog reads only the head and checks the password; the
// import itself is handed to the export and import jobs
// (IProjectsServices::ImportFile).
//
// No password ever comes from the file: the login fields start empty
// except for the name a change file gives. The server checks a protected
// file's login again (only the wizard's comparison of the name is local).
//
// GUI thread only. The client and the hub outlive the dialog.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/ExportHead.h"
#include "ui/forms/FBase.h"
#include "workspace/FCreateFolder.h"
#include "ui/forms/HelpContexts.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTreeWidget;
class TBrowserClient;
class TEnumFolder;
class TFolderTVProxy;
class TGroupCLBProxy;
class THooks;
class TPasswordEdit;

constexpr THelpContext kImportProjectHelp = kHelpImportProject;

class TImportProjectForm : public TBaseForm {
  Q_OBJECT

 public:
  TImportProjectForm(TBrowserClient& client, THooks& hub, QWidget* owner = nullptr);
  ~TImportProjectForm() override;

  // The file to import (a folder shows an empty dialog); read when shown.
  void SetImportFile(const std::string& path);
  // Where the file dialog starts when no file was chosen in it yet.
  std::string InitialFolder;
  // The file chosen (after the dialog).
  const std::string& ImportFile() const { return fPath; }

  // The destination tree's filter (ui/adapters/FolderAccess.h states).
  void DestinationFilter(const TEnumFolder& node, int32_t& state) const;
  TFolderTVProxy& DestinationTree() const { return *fTreeProxy; }
  const TExportHead& Head() const { return fHead; }
  int Page() const { return fPage; }

  // The controls, named as the dialog names them.
  QStackedWidget* pages = nullptr;
  QLineEdit* editProjectFile = nullptr;
  QPushButton* btnBrowse = nullptr;
  QLineEdit* editProjectTitle = nullptr;
  QLineEdit* editProjectDesc = nullptr;
  QLabel* lblProjectCreated = nullptr;
  QLabel* lblCreated = nullptr;
  QLabel* lblPassword = nullptr;
  TPasswordEdit* editPassword = nullptr;
  QLabel* lblProtectedName = nullptr;
  QLineEdit* editProtectedName = nullptr;
  QLabel* lblProtectedPassword = nullptr;
  TPasswordEdit* editProtectedPassword = nullptr;
  QLabel* lblImportUser = nullptr;
  QLineEdit* editImportUser = nullptr;
  QLabel* lblImportPassword = nullptr;
  TPasswordEdit* editImportPassword = nullptr;
  QCheckBox* chkNewUser = nullptr;
  QRadioButton* rdoDatabase = nullptr;
  QRadioButton* rdoBriefcase = nullptr;
  QTreeWidget* tvProjects = nullptr;
  QLabel* lblGroups = nullptr;
  QListWidget* lbGroups = nullptr;
  QPushButton* btnNewFolder = nullptr;
  QMenu* menuProjectTreeview = nullptr;
  QPushButton* btnPrev = nullptr;
  QPushButton* btnNext = nullptr;
  QPushButton* btnFinish = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnHelp = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuildPage1(QWidget* page);
  void BuildPage2(QWidget* page);
  void BuildTreeMenu();
  void ReadImportFile();
  void ShowHead();
  void UpdateReadOnly();
  void UpdateButtons();
  void GoToPage(int page);
  void BrowseClicked();
  void ForwardClicked();
  void ImportKindClicked();
  bool ValidatePage1();
  bool ValidatePage2();
  void DestinationChanged();
  bool PersonalDestination() const;
  int32_t FilterState(const TEnumFolder& node, int depth) const;
  void TreeMenuOpening();
  void NewFolderClicked();
  void FolderEvent(int32_t code, intptr_t data, const std::string& text);
  void RunImport();
  bool ChangeFile() const { return fRead && fHead.HasDescription && (fHead.Info.ExportFlags & edJournal); }
  bool AsksImportUser() const;

  TBrowserClient& fClient;
  THooks& fHub;
  std::unique_ptr<TFolderTVProxy> fTreeProxy;
  std::unique_ptr<TGroupCLBProxy> fGroupsProxy;
  TFolderSelectWhenPlaced* fSelectNew = nullptr;
  TNewFolderRequests fRequests;
  std::string fPath;
  std::string fLastFolder;  // of the last file chosen here
  TExportHead fHead;
  bool fRead = false;    // a file was read
  bool fExport = false;  // a project export (not a change file) with a description
  int fPage = 1;
  int32_t fMenuTarget = 0;
  // Taken when page 1 is left.
  std::string fTitle, fDescription, fPassword, fImportUser, fImportPassword;
  bool fNewUser = false;
  int32_t fDestination = -1;
};
