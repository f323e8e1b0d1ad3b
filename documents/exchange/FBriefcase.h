// TBriefcaseForm: "My Briefcase", the projects this user imported into the
// briefcase from other servers, grouped by their source server. A project
// opens in the main window (hub event 14, 0x820E, with its id), is deleted
// from the briefcase, or sends its changes back: "&Export Project
// Changes..." asks the export dialog in briefcase mode and starts the
// journal export.
//
// A window of its own (not modal), owned by the main window and freed at
// log-off. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "ui/forms/FBase.h"

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class TBrowserClient;
class TBriefcaseItem;
class TBriefcaseRVProxy;
class THooks;
class TReportView;
class TTipBox;
class IExportJobs;

// The code that asks the main window to open a project (data: its id).
constexpr int32_t kOpenBriefcaseProject = 0x820E;

class TBriefcaseForm : public TBaseForm {
  Q_OBJECT

 public:
  // `jobs` runs the journal exports; without it "&Export Project
  // Changes..." stays greyed.
  TBriefcaseForm(TBrowserClient& client, IExportJobs* jobs, QWidget* owner = nullptr);
  ~TBriefcaseForm() override;

  // The outgoing mail server setting, read when an export is chosen.
  std::function<std::string()> SmtpServer;

  TBriefcaseRVProxy& Adapter() const { return *fAdapter; }

  // The commands, as the menu, the buttons and the keys run them.
  void OpenSelected();
  void DeleteSelected();
  void ExportSelected();

  // ---- the controls, named as the window names them
  QLabel* lblBriefcases = nullptr;
  TTipBox* tbBriefcase = nullptr;
  TReportView* rvBriefcases = nullptr;
  QMenu* pmBriefcase = nullptr;
  QAction* miOpen = nullptr;
  QAction* miDelete = nullptr;
  QAction* miProperties = nullptr;
  QPushButton* btnExport = nullptr;
  QPushButton* btnClose = nullptr;
  QPushButton* btnHelp = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The selected item, or null after "Select a project first".
  const TBriefcaseItem* SelectedOrSay() const;

  TBrowserClient& fClient;
  IExportJobs* fJobs;
  THooks& fHub;
  std::unique_ptr<TBriefcaseRVProxy> fAdapter;
};
