// TNewProjectForm: the modal dialog that creates an empty work or personal
// project in a topic folder chosen from one of two trees (the work tree
// while "Work Project" is checked, else the personal tree, whose roots are
// the user's "Personal" folder and its folders). OK checks the title and
// the folder and sends the new project record alone (ProjectCreate); the
// server's reply is handled elsewhere. The new-folder button makes a topic
// folder under the selected one on the way (TCreateFolderForm) and selects
// it when the server's reply to the dialog's own request arrives. "Use
// Wizard" ends the dialog with kNewProjectUseWizard: the caller then starts
// the project wizard.
//
// GUI thread only. The client and the hub outlive the dialog.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/records/EnumProject.h"
#include "ui/forms/FBase.h"
#include "workspace/FCreateFolder.h"
#include "ui/forms/HelpContexts.h"

class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class QTreeWidget;
class TBrowserClient;
class TEnumFolder;
class TFolderTVProxy;
class THooks;
class TTipBox;

constexpr THelpContext kNewProjectHelp = kHelpNewProject;
// The dialog's result when the user asked for the wizard instead.
constexpr int kNewProjectUseWizard = 6;

class TNewProjectForm : public TBaseForm {
  Q_OBJECT

 public:
  TNewProjectForm(TBrowserClient& client, THooks& hub, QWidget* owner = nullptr);
  ~TNewProjectForm() override;

  // Runs the dialog: QDialog::Accepted when a project was asked of the
  // server, kNewProjectUseWizard for the wizard, else QDialog::Rejected.
  // "Use Wizard" stays greyed unless the wizard is there to take over.
  static int Execute(TBrowserClient& client, THooks& hub, QWidget* owner, bool wizardOffered = false);

  // The trees' access filters (ui/adapters/FolderAccess.h).
  void WorkFolderFilter(const TEnumFolder& node, int32_t& state) const;
  void PersonalFolderFilter(const TEnumFolder& node, int32_t& state) const;

  // The tree of the checked project type and its adapter.
  QTreeWidget* ActiveTree() const;
  TFolderTVProxy& ActiveTreeAdapter() const;
  TFolderTVProxy& WorkTree() const { return *fWorkProxy; }
  TFolderTVProxy& PersonalTree() const { return *fPersonalProxy; }
  // The id of the active tree's last new-folder request (0: none yet).
  uint32_t RequestId() const;

  // OK runs the checks and sends; the dialog stays open when one fails.
  void done(int result) override;

  // The controls, named as the dialog names them.
  QLineEdit* edtTitle = nullptr;
  QRadioButton* rdoWork = nullptr;
  QRadioButton* rdoPersonal = nullptr;
  TTipBox* tbBriefcaseProjects = nullptr;
  QTreeWidget* tvWorkFolders = nullptr;
  QTreeWidget* tvPersonalFolders = nullptr;
  QToolButton* btnNewFolder = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnHelp = nullptr;
  QPushButton* btnUseWizard = nullptr;

 private:
  void BuildControls();
  QTreeWidget* NewTree(const char* name);
  void ProjectTypeClicked();
  int32_t WorkState(const TEnumFolder& node, int depth) const;
  int32_t PersonalState(const TEnumFolder& node, int depth) const;
  bool CheckProject();
  void SendProject();
  void NewFolderClicked();
  void FolderEvent(int32_t code, intptr_t data, const std::string& text);

  TBrowserClient& fClient;
  THooks& fHub;
  std::unique_ptr<TFolderTVProxy> fWorkProxy;
  std::unique_ptr<TFolderTVProxy> fPersonalProxy;
  TFolderSelectWhenPlaced* fSelectWork = nullptr;
  TFolderSelectWhenPlaced* fSelectPersonal = nullptr;
  // Each tree's own requests: a reply selects in the tree it was asked
  // from, while that tree is the active one.
  TNewFolderRequests fWorkRequests;
  TNewFolderRequests fPersonalRequests;
  int32_t fFolderId = 0;  // the folder the new project goes into
};
