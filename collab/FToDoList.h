// "My To-Do Tasks": the logged-on user's to-do tasks on a page for the
// current project and a page for all projects, counts of the tasks given to
// the user in the status bar, and the commands on them (edit, add, delete,
// open the task's project, columns, history, copy).
//
// The window never changes the client's task list: deletions go to the
// server with TodoDelete and the start-up check with UserUpdate, and the
// views show the changes when the server's copies arrive.
//
// Shown modally; GUI thread only. The client must outlive the window.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/TimeUtils.h"
#include "core/ohooks.h"
#include "core/records/ToDoListItem.h"
#include "ui/forms/FBase.h"
#include "ui/forms/HelpContexts.h"

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QTabWidget;
class TBrowserClient;
class TClientSessionWatch;
class TColumnListProps;
class TProjToDoRVProxy;
class TReportView;
class TToDoListRVProxy;
class TToDoRVProxy;

class TToDoListForm : public TBaseForm {
  Q_OBJECT

 public:
  static constexpr THelpContext kHelpContext = kHelpToDoList;
  static constexpr int kCurrentPage = 0, kAllPage = 1;
  // Texts of the user's window configuration holding the two column layouts.
  static constexpr int kCurrentColumnsText = 5, kAllColumnsText = 6;
  // Posted to the main window when this window is activated or deactivated:
  // the main window refreshes its status display.
  static constexpr uint32_t kRefreshStatusMessage = 0x0805;

  explicit TToDoListForm(TBrowserClient& client, QWidget* owner = nullptr, TClock now = NowUTC);
  ~TToDoListForm() override;

  // The project whose page the window shows (0: none).
  void SetCurrentProject(int32_t projectId);
  // Opens both views on the task and the editor on it.
  void SelectTask(int32_t taskId);
  void SelectPage(int page);
  int CurrentPage() const;

  TToDoRVProxy* ActiveView() const { return fActive; }
  TToDoListRVProxy* CurrentProjectView() const { return fCurrentView.get(); }
  TProjToDoRVProxy* AllProjectsView() const { return fAllView.get(); }

  QTabWidget* pcTasks;
  TReportView* rvCurrentProjectTasks;
  TReportView* rvAllProjectTasks;
  QCheckBox* chkbCheckAtStartup;
  QLabel* lblPending;
  QLabel* lblOverdue;
  QLabel* lblCompleted;
  QMenu* menuToDoList;
  QAction* miEdit;
  QAction* miAddCurrentProject;
  QAction* miAddAnyUser;
  QAction* miDelete;
  QAction* miOpenProject;
  QAction* miChooseColumns;
  QAction* miShowHistory;
  QAction* miCopy;
  QAction* miSelectAll;

  // Posts a message to the main window (set by the main window).
  std::function<void(uint32_t message)> PostToMainWindow;

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  QLabel* AddCountPanel(QWidget* bar, int image);
  void Subscribe();
  void PageChanged();
  void RefreshCounts();
  // RefreshCounts on the loop's next turn, once for every change of the
  // views until then: tasks arrive by the dozen, and each count goes over
  // every task the client holds.
  void RecountSoon();
  void UpdateMenu();
  void LoadLayouts();
  void ApplyHistory(TToDoRVProxy& view) const;

  void EditTask();
  void DeleteTasks();
  void AddTask(bool anyUser);
  void OpenProject();
  void ChooseColumns();
  void ToggleHistory();
  void CopySelection();
  void CheckAtStartupClicked(bool checked);

  bool IsCommunityTask(const TToDoListItem& task) const;
  // Given to the user: a member of its workgroup, everybody, or the user.
  bool IsGivenToUser(const TToDoListItem& task) const;
  bool IsOpenForUserOrGiven(const TToDoListItem& task) const;
  QString ProjectName() const;

  TBrowserClient& fClient;
  TClock fNow;
  std::unique_ptr<TToDoListRVProxy> fCurrentView;
  std::unique_ptr<TProjToDoRVProxy> fAllView;
  TToDoRVProxy* fActive = nullptr;
  int32_t fProjectId = 0;
  bool fShowHistory = false;
  bool fSettingCheck = false;
  bool fRecountPosted = false;
  std::vector<THookEvent> fHooks;
  std::unique_ptr<TClientSessionWatch> fSessionWatch;
};
