// The to-do task editor ("Edit To-Do Task"): a new task for a project or a
// change of a task of the client's task replica. The editor works on copies
// and never changes the replica: a new or changed task goes to the server
// with TodoUpdate and comes back as a change of the replica.
//
// OK checks the fields in order (description, assignee, finish time); a
// refused field keeps the editor open with the focus on it. A task left as
// it was loaded sends nothing.
//
// GUI thread only. The client is not owned and must outlive the editor.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <string>

#include "core/TimeUtils.h"
#include "core/ohooks.h"
#include "core/records/ToDoListItem.h"
#include "ui/forms/FBase.h"
#include "ui/forms/HelpContexts.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimeEdit;
class TBrowserClient;
class TPermissionUsersCBProxy;
class TURLRichEdit;

class TToDoTaskForm : public TBaseForm {
  Q_OBJECT

 public:
  static constexpr THelpContext kHelpContext = kHelpToDoTask;
  // The server protocol from which tasks repeat.
  static constexpr uint16_t kRepeatProtocol = 29;

  TToDoTaskForm(TBrowserClient& client, bool editMode, QWidget* owner = nullptr, TClock now = NowUTC);
  ~TToDoTaskForm() override;

  // Binds the assignee list to the project node; a node the folder tree
  // does not hold leaves it empty.
  void SetProject(int32_t projectNodeId);
  // Add mode: the principal selected at first (0 or less: the logged-on user).
  void SetDefaultAssignee(int32_t principal) { fDefaultAssignee = principal; }
  void SetDescription(const std::string& text);
  void SetLinkText(const std::string& text) { fLinkText = text; }
  // Edit mode: fills the fields from a copy of the task.
  void LoadTask(const TToDoListItem& task);

  // After OK: the task built, and (edit mode) whether it differs from the loaded one.
  const TToDoListItem& EditedTask() const { return fEdited; }
  bool Changed() const { return fChanged; }

  // Controls, named as the form names them.
  QLineEdit* editLinkedTo;
  QPushButton* btnGoToLink;
  TURLRichEdit* memoTaskDesc;
  QComboBox* cbCategory;
  QComboBox* cbPriority;
  QComboBox* cbAssignTo;
  QComboBox* cbLateAction;
  QDateEdit* datePickCompletion;
  QTimeEdit* timePickCompletion;
  QComboBox* cboRepeat;
  QCheckBox* chkSticky;
  QCheckBox* chkbDone;
  QLabel* imgExpired;
  QPushButton* btnOk;
  QPushButton* btnCancel;
  QPushButton* btnHelp;

  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuildControls();
  void SetEditable(bool editable);
  void LateActionChanged();
  void LinkChanged();
  void GoToLink();
  void ConnectionsEvent(int32_t code);
  // The pickers' date-time as UTC; setting them takes a UTC time.
  double PickedFinish() const;
  void SetPickers(double utc);
  // The checks and the task OK builds; false (after the error box) when a field is refused.
  bool BuildTask();
  bool ValidateFinishTime(TToDoListItem& task, int32_t& loadedStatus);
  void ApplyStatus(TToDoListItem& task, int32_t loadedStatus) const;
  QString Caption(const char* kind) const;
  int32_t UserId() const;

  TBrowserClient& fClient;
  bool fEditMode;
  TClock fNow;
  TToDoListItem fLoaded;
  TToDoListItem fEdited;
  int32_t fProjectId = 0;
  int32_t fDefaultAssignee = 0;
  int32_t fGuestTemplate = -1;
  bool fChanged = false;
  bool fReadOnly = false;
  std::string fLinkText;
  std::unique_ptr<TPermissionUsersCBProxy> fAssignees;
  THookEvent fConnectionsHook;
  QLabel* fFinishLabel;
  QLabel* fTimeLabel;
  QLabel* fRepeatLabel;
};

// Opens the editor for a new task of the project node; the link field shows
// the URL when linked, else "[not linked]". On OK the task goes to the
// server.
void AddToDoTask(TBrowserClient& client, int32_t projectId, const std::string& linkedUrl, bool linked,
                 const std::string& description, int32_t defaultAssignee, TClock now = NowUTC);
// Opens the editor on a copy of the task; on OK, and only when the user
// changed something, sends the changed task.
void EditToDoTask(TBrowserClient& client, const TToDoListItem& task, TClock now = NowUTC);
// What the assignor of a group task is told: the members who have not
// completed it, in the order of the user list, cut with "..." past 1000
// characters.
std::string AssignorPendingNote(const TBrowserClient& client, const TToDoListItem& task);
// The two check boxes the editor and the sticky note share: "Show as sticky
// note" and "Mark as Done".
void MakeTaskCheckBoxes(QWidget* parent, QCheckBox*& sticky, QCheckBox*& done);
// The task as the record TodoUpdate carries (type 14).
std::string ToDoTaskRecord(const TToDoListItem& task);
