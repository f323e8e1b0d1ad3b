/*
 * Runs the modal editor that turns a to-do task into form fields and back, and sends the result to
 * the server. AddToDoTask and EditToDoTask set the form up, show it modally and read EditedTask
 * only after OK. SetProject has to run before LoadTask, because the assignee can be selected only
 * once the list is bound to a project. OK passes through done to BuildTask, which checks the
 * fields and leaves its result in fEdited. In edit mode that result starts from fLoaded and is
 * compared with it to find out whether anything changed. Finish times are held in UTC and turned
 * into local time only for the pickers.
 */
#include "collab/FToDoTask.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "collab/PermissionUsersCBProxy.h"
#include "core/TextUtils.h"
#include "core/UrlUtils.h"
#include "core/VersionedRecord.h"
#include "core/records/RecordCollection.h"
#include "rpc/BrowserClient.h"
#include "ui/controls/CURLRichEdit.h"
#include "ui/forms/DialogButtons.h"
#include "ui/forms/OutsideLinks.h"
#include "ui/forms/WindowHelpers.h"

namespace {

// Only the address of this constant is used: together with the form it identifies the
// subscription, so its value has no meaning.
const char kConnectionsTag = 0;
// The connection list's announcement that the main window logs off.
constexpr int32_t kLoggingOff = 0x8100;
// A project node flagged personal gets no Administration entry.
constexpr uint8_t kPersonalNode = 0x04;
// The late action list's first row.
constexpr int kNoLateAction = 0;
// AddToDoTask puts this text in the link field when there is no link, and LinkChanged tests for
// the same text to keep the Go button disabled, so both must go on using this constant.
constexpr const char* kNotLinked = "[not linked]";
// Shown for every refusal by ValidateFinishTime, including a repeating task whose finish time is
// not in the future.
constexpr const char* kExpired = "Finish date/time has expired - must be greater than now";
// The note stops naming members past this length.
constexpr size_t kPendingNoteLimit = 1000;

void ErrorText(const char* text) { MessageDlg(text, TMsgDlgType::Error, QMessageBox::Ok); }

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Every user is a member of everybody.
bool IsAssigneeMember(const TBrowserClient& client, int32_t user, int32_t assignee) {
  return assignee == kAllUsers || client.Memberships.IsMember(user, assignee);
}

// A null hint leaves the list without a tooltip. The order of the items matters: for priority,
// late action and repeat the row number itself is stored in the task, so inserting or moving an
// item changes the meaning of saved tasks.
QComboBox* NewList(QWidget* parent, const char* name, std::initializer_list<const char*> items, const char* hint) {
  auto* list = new QComboBox(parent);
  list->setObjectName(name);
  for (const char* item : items) list->addItem(item);
  if (hint) list->setToolTip(hint);
  return list;
}

}  // namespace

// The starting rows are chosen after BuildControls has connected the signals. LateActionChanged is
// still called directly, because choosing a row that is already current emits no
// currentIndexChanged and the finish-time controls would otherwise start enabled.
TToDoTaskForm::TToDoTaskForm(TBrowserClient& client, bool editMode, QWidget* owner, TClock now)
    : TBaseForm(owner), fClient(client), fEditMode(editMode), fNow(std::move(now)) {
  SetHelpContext(kHelpContext);
  setToolTip("Specify To-Do task details and set a completion date/time if required");
  BuildControls();
  cbLateAction->setCurrentIndex(kNoLateAction);
  cboRepeat->setCurrentIndex(trNone);
  cbPriority->setCurrentIndex(1);
  LateActionChanged();
  // The first user carrying ufGuest is remembered so that SetProject can leave it out of the
  // assignee list. Without such a user fGuestTemplate stays at -1.
  for (int i = 0; i < fClient.Users.Count(); ++i)
    if (const TEnumUser* user = fClient.Users.GetItem(i); user->Flags & ufGuest) {
      fGuestTemplate = user->Id;
      break;
    }
  // With a server at protocol 28 the repeat list is hidden, at 29 it shows. It is only hidden, so
  // BuildTask still reads its row: "None" for a new task, the loaded value for an existing one.
  const bool repeats = fClient.ServerInfo.Build >= kRepeatProtocol;
  fRepeatLabel->setVisible(repeats);
  cboRepeat->setVisible(repeats);
  // A new task starts out as a sticky note; in edit mode LoadTask sets the box from the task's
  // flags.
  if (!fEditMode) chkSticky->setChecked(true);
  fConnectionsHook = MakeHookFn(this, &kConnectionsTag, [this](int32_t code, intptr_t, const std::string&) {
    ConnectionsEvent(code);
  });
  if (THooks* hub = MainHub()) hub->AddHook(hidConnections, fConnectionsHook);
}

// The hook goes first, so that no connection event can reach a form that is being taken apart. The
// assignee adapter follows while cbAssignTo, which Qt deletes later as a child of the form, still
// exists.
TToDoTaskForm::~TToDoTaskForm() {
  if (THooks* hub = MainHub()) hub->RemoveHook(fConnectionsHook);
  fAssignees.reset();
}

// Creates the controls, lays them out and connects the signals last, so that filling the lists
// runs no handler. The raw pointers need no delete, because the form owns its child widgets.
void TToDoTaskForm::BuildControls() {
  auto* grid = new QGridLayout;
  auto label = [this](const char* text, QWidget* buddy) {
    auto* l = new QLabel(text, this);
    l->setBuddy(buddy);
    return l;
  };
  editLinkedTo = new QLineEdit(this);
  editLinkedTo->setObjectName("editLinkedTo");
  editLinkedTo->setToolTip("Displays any web or file URL linked to this task");
  btnGoToLink = new QPushButton("&Go", this);
  btnGoToLink->setObjectName("btnGoToLink");
  btnGoToLink->setToolTip("Go to this URL");
  memoTaskDesc = new TURLRichEdit(this);
  memoTaskDesc->setObjectName("memoTaskDesc");
  memoTaskDesc->SetPlainText(true);
  memoTaskDesc->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memoTaskDesc->setToolTip("Type a specific/detailed description for this To-Do task");
  cbCategory = NewList(this, "cbCategory", {},
                       "Type a category name for this task or select from an existing list (optional)");
  cbCategory->setEditable(true);
  cbPriority = NewList(this, "cbPriority", {"Low", "Normal", "High"}, "Select a priority for this task");
  cbAssignTo = NewList(this, "cbAssignTo", {}, "Select a person or group to complete this task");
  cbLateAction = NewList(this, "cbLateAction",
                         {"None", "Flag as overdue", "Email administration", "Email assignee", "Email assignor"},
                         "Choose an action type, if task completion is required by a specified date/time");
  datePickCompletion = new QDateEdit(this);
  datePickCompletion->setObjectName("datePickCompletion");
  datePickCompletion->setDisplayFormat("dd/MM/yyyy");
  datePickCompletion->setToolTip("Click to specify a completion date for this task");
  timePickCompletion = new QTimeEdit(this);
  timePickCompletion->setObjectName("timePickCompletion");
  timePickCompletion->setDisplayFormat("HH:mm");
  timePickCompletion->setToolTip("Click to specify a time for the task completion date");
  cboRepeat = NewList(this, "cboRepeat", {"None", "Hourly", "Daily", "Weekly", "Monthly"}, nullptr);
  MakeTaskCheckBoxes(this, chkSticky, chkbDone);
  imgExpired = new QLabel(this);
  imgExpired->setObjectName("imgExpired");
  imgExpired->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16));
  imgExpired->setToolTip("This task has expired (passed the finish by date)");
  imgExpired->hide();
  fFinishLabel = label("&Finish by", datePickCompletion);
  fTimeLabel = label("(hh:mm)", timePickCompletion);
  fRepeatLabel = label("&Repeat", cboRepeat);

  // The last addWidget of each grid line advances row, so another control for a line has to be
  // added before that call.
  int row = 0;
  grid->addWidget(label("Lin&ked to:", editLinkedTo), row, 0);
  grid->addWidget(editLinkedTo, row, 1, 1, 3);
  grid->addWidget(btnGoToLink, row++, 4);
  grid->addWidget(label("&Description", memoTaskDesc), row++, 0, 1, 5);
  grid->addWidget(memoTaskDesc, row++, 0, 1, 5);
  grid->addWidget(label("&Category", cbCategory), row, 0);
  grid->addWidget(cbCategory, row, 1);
  grid->addWidget(label("&Priority", cbPriority), row, 2);
  grid->addWidget(cbPriority, row++, 3);
  grid->addWidget(label("&Assign to", cbAssignTo), row, 0);
  grid->addWidget(cbAssignTo, row, 1);
  grid->addWidget(label("&Late action", cbLateAction), row, 2);
  grid->addWidget(cbLateAction, row++, 3);
  grid->addWidget(fFinishLabel, row, 0);
  grid->addWidget(datePickCompletion, row, 1);
  grid->addWidget(fTimeLabel, row, 2);
  grid->addWidget(timePickCompletion, row, 3);
  grid->addWidget(imgExpired, row++, 4);
  grid->addWidget(fRepeatLabel, row, 0);
  grid->addWidget(cboRepeat, row++, 1);
  grid->addWidget(chkSticky, row, 0, 1, 2);
  grid->addWidget(chkbDone, row++, 2, 1, 2);
  timePickCompletion->setFixedHeight(datePickCompletion->sizeHint().height());

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  QHBoxLayout* buttons = NewOkCancelRow(this, btnOk, btnCancel);
  btnHelp = NewHelpButton();
  buttons->addWidget(btnHelp);
  layout->addLayout(buttons);

  connect(cbLateAction, &QComboBox::currentIndexChanged, this, [this] { LateActionChanged(); });
  connect(editLinkedTo, &QLineEdit::textChanged, this, [this] { LinkChanged(); });
  connect(btnGoToLink, &QPushButton::clicked, this, [this] { GoToLink(); });
  memoTaskDesc->OnHyperlinkClicked = [](TURLRichEdit*, int, int, const QString& text) {
    if (THooks* hub = MainHub()) OpenOutsideLink(*hub, text.toStdString(), 1, TLinkSource::OwnTaskLink);
  };

  // The description's own menu.
  memoTaskDesc->setContextMenuPolicy(Qt::CustomContextMenu);
  // The menu is built anew for each request, so its entries reflect the selection, the read-only
  // state and the clipboard of that moment. It can live on the stack because exec returns only
  // after it has closed. Copy and Select All stay available in a read-only task, while the entries
  // that change the text also need a writable memo.
  connect(memoTaskDesc, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu menu(memoTaskDesc);
    menu.setObjectName("menuDescPopup");
    const bool selected = memoTaskDesc->textCursor().hasSelection();
    const bool writable = !memoTaskDesc->isReadOnly();
    auto add = [&](const char* caption, QKeySequence keys, const char* hint, bool enabled, auto run) {
      QAction* action = menu.addAction(caption, run);
      action->setShortcut(keys);
      action->setStatusTip(hint);
      action->setEnabled(enabled);
    };
    add("&Undo", QKeySequence("Ctrl+Z"), "Reverses the last action",
        writable && memoTaskDesc->document()->isUndoAvailable(), [this] { memoTaskDesc->undo(); });
    menu.addSeparator();
    add("Cu&t", QKeySequence("Ctrl+X"), "Delete the selected text, saving a copy in the clipboard",
        writable && selected, [this] { memoTaskDesc->cut(); });
    add("&Copy", QKeySequence("Ctrl+C"), "Copy the selection to the Windows clipboard", selected,
        [this] { memoTaskDesc->copy(); });
    add("&Paste", QKeySequence("Ctrl+V"), "Paste in the current clipboard contents",
        writable && !QApplication::clipboard()->text().isEmpty(), [this] { memoTaskDesc->paste(); });
    add("&Delete", QKeySequence("Ctrl+Del"), "Delete the selected text", writable && selected,
        [this] { memoTaskDesc->textCursor().removeSelectedText(); });
    menu.addSeparator();
    add("Select &All", QKeySequence("Ctrl+A"), "Select all items on this page", true,
        [this] { memoTaskDesc->selectAll(); });
    menu.exec(memoTaskDesc->mapToGlobal(at));
  });
}

int32_t TToDoTaskForm::UserId() const { return fClient.GetUserId(); }

void TToDoTaskForm::SetDescription(const std::string& text) { memoTaskDesc->setPlainText(Q(text)); }

// Rebuilds the assignee list from nothing. The old adapter is dropped before the combo box is
// cleared, and the new one gets its options and filter before SetObject names the project. If the
// folder tree does not know the node, fAssignees stays null and BuildTask refuses OK.
void TToDoTaskForm::SetProject(int32_t projectNodeId) {
  fAssignees.reset();
  cbAssignTo->clear();
  fProjectId = projectNodeId;
  const TEnumFolder* node = fClient.Folders.FindById(projectNodeId);
  if (!node) return;
  fAssignees = std::make_unique<TPermissionUsersCBProxy>(cbAssignTo, fClient);
  fAssignees->Expand = true;
  fAssignees->IncludeAdministration =
      (node->Flags & kPersonalNode) == 0 && fClient.Folders.FolderKind(projectNodeId) == fkTop0;
  // Everybody, workgroups with members, and every user but the guest account template.
  fAssignees->Filter = [this](TPermissionUsersCBProxy&, const TPermissionRec& entry, bool& include) {
    // Apart from kEveryone, each principal from 0x20000000 to 0x2FFFFFFF, both ends included, is
    // left out before the workgroup and user tests are reached.
    if (entry.Principal >= 0x20000000 && entry.Principal <= 0x2FFFFFFF)
      include = entry.Principal == kEveryone;
    else if (IsWorkgroupId(entry.Principal))
      include = fClient.Memberships.CountMembers(entry.Principal) > 0;
    else
      include = entry.Principal != fGuestTemplate;
  };
  fAssignees->SetObject(projectNodeId);
  // This selection is only a starting point: in edit mode LoadTask replaces it with the assignee
  // of the task.
  fAssignees->SelectPrincipal(fDefaultAssignee > 0 ? fDefaultAssignee : UserId());
}

// Log-off can arrive while the dialog is still open. Dropping the adapter here ends its use of the
// client's lists, and because BuildTask refuses a null fAssignees, OK can no longer produce a
// task.
void TToDoTaskForm::ConnectionsEvent(int32_t code) {
  if (HookChange(code) != kLoggingOff) return;
  fAssignees.reset();
  cbAssignTo->clear();
}

// Only the fields from year to minute are copied, so a finish time is exact to the minute. A date
// and time that cannot be encoded gives 0, the value that also stands for no finish time.
double TToDoTaskForm::PickedFinish() const {
  const QDate date = datePickCompletion->date();
  const QTime time = timePickCompletion->time();
  TDateFields fields;
  fields.Year = date.year();
  fields.Month = date.month();
  fields.Day = date.day();
  fields.Hour = time.hour();
  fields.Minute = time.minute();
  double local = 0;
  if (!TryEncodeDateTime(fields, local)) return 0;
  return LocalToUTC(local);
}

// Anything below a minute is lost here: a finish time of 14:37:45 is shown as 14:37, and
// PickedFinish then returns 14:37. LoadTask has to allow for this when it keeps the time for
// comparison.
void TToDoTaskForm::SetPickers(double utc) {
  const TDateFields local = DecodeDateTime(UTCToLocal(utc));
  datePickCompletion->setDate(QDate(local.Year, local.Month, local.Day));
  timePickCompletion->setTime(QTime(local.Hour, local.Minute));
}

// Keeps a copy of the task in fLoaded and fills the controls from it. Without a bound project
// there is no assignee adapter, and the selection is skipped.
void TToDoTaskForm::LoadTask(const TToDoListItem& task) {
  fLoaded = task;
  memoTaskDesc->setPlainText(Q(task.Description));
  cbPriority->setCurrentIndex(task.Priority);
  if (fAssignees) fAssignees->SelectPrincipal(task.Assignee);
  cbCategory->setEditText(Q(task.Category));
  cbLateAction->setCurrentIndex(task.LateAction);
  cboRepeat->setCurrentIndex(task.Repeat);
  // A task without a late action shows the current time as a proposal in the pickers, while its
  // stored finish time is left alone.
  SetPickers(task.HasLateAction() ? task.Due : fNow());
  // Untouched pickers must compare equal to what was loaded. A task without
  // a late action keeps its finish time 0, so that opening and closing it
  // is no change.
  if (task.HasLateAction()) fLoaded.Due = PickedFinish();
  const int32_t user = UserId();
  // A group task records completion per user, so the Done box shows this user's own entry and is
  // enabled only for members of the assigned group. The other fields can be changed only by the
  // assignor. A task for a single user has one status and is opened for editing.
  if (task.IsGroupTask()) {
    chkbDone->setEnabled(IsAssigneeMember(fClient, user, task.Assignee));
    chkbDone->setChecked(task.IndexOfCompletion(user) >= 0);
    SetEditable(user == task.Assignor);
  } else {
    chkbDone->setChecked(task.Status == tsCompleted);
    SetEditable(true);
  }
  chkSticky->setChecked((task.Flags & tfSticky) != 0);
  imgExpired->setVisible(fLoaded.IsOverdue({user, &fClient.Memberships, fNow()}));
}

// An unknown project leaves the name empty, as in "Edit To-Do Task - ". Both parts go into one arg
// call, so a project name that contains "%1" is shown as it is.
QString TToDoTaskForm::Caption(const char* kind) const {
  const TEnumFolder* node = fClient.Folders.FindById(fProjectId);
  return QString("%1 - %2").arg(kind, node ? Q(node->Name) : QString());
}

// fReadOnly must be set before LateActionChanged runs, since that method reads it to decide on the
// pickers and the repeat list. The sticky and Done boxes are left out on purpose of this switch: a
// group member who may only view the task can still mark it as done.
void TToDoTaskForm::SetEditable(bool editable) {
  fReadOnly = !editable;
  memoTaskDesc->setReadOnly(!editable);
  for (QWidget* control : std::initializer_list<QWidget*>{cbPriority, cbAssignTo, cbCategory, cbLateAction, editLinkedTo})
    control->setEnabled(editable);
  LateActionChanged();
  setWindowTitle(Caption(editable ? "Edit To-Do Task" : "View To-Do Task"));
}

// Runs on every change of the late action and from SetEditable. ValidateFinishTime asks whether
// the date picker is enabled, so the state set here also affects which finish times are refused.
void TToDoTaskForm::LateActionChanged() {
  // The finish time and the repeat mean something only with a late action.
  const bool on = !fReadOnly && cbLateAction->currentIndex() != kNoLateAction;
  for (QWidget* control : std::initializer_list<QWidget*>{datePickCompletion, timePickCompletion, fFinishLabel,
                                                          fTimeLabel, cboRepeat, fRepeatLabel})
    control->setEnabled(on);
}

void TToDoTaskForm::LinkChanged() {
  std::string link = Trim(editLinkedTo->text().toStdString());
  if (QString::fromStdString(link).left(7).compare("file://", Qt::CaseInsensitive) != 0) link = NormaliseURL(link);
  TURLParts parts;
  btnGoToLink->setEnabled(link != kNotLinked && CrackURL(link, parts));
}

void TToDoTaskForm::GoToLink() {
  if (THooks* hub = MainHub()) OpenOutsideLink(*hub, editLinkedTo->text().toStdString(), 1, TLinkSource::OwnTaskLink);
}

// Applies what the setup calls only stored or could not yet settle, such as the link text, the
// title and the category list. SetLinkText can therefore be called before or after LoadTask, as
// long as it comes before the form is shown.
void TToDoTaskForm::showEvent(QShowEvent* event) {
  TBaseForm::showEvent(event);
  editLinkedTo->setText(Q(fLinkText));
  // setText emits no textChanged when the text stays the same, as with an empty link in an empty
  // field, so the Go button is updated directly.
  LinkChanged();
  chkbDone->setVisible(fEditMode);
  if (fEditMode) {
    if (!fReadOnly) setWindowTitle(Caption("Edit To-Do Task"));
    // Only its assignor completes a task given to everybody.
    if (fLoaded.Assignee == kAllUsers && UserId() != fLoaded.Assignor) chkbDone->setEnabled(false);
  } else {
    setWindowTitle(Caption("Add To-Do Task"));
    SetPickers(fNow());
  }
  if (!memoTaskDesc->isReadOnly()) {
    memoTaskDesc->setFocus();
    if (!memoTaskDesc->toPlainText().trimmed().isEmpty()) memoTaskDesc->selectAll();
  }
  cbAssignTo->setEnabled(!fReadOnly);
  // Clearing the combo box also clears its edit text, so the task's category is saved first and
  // put back once the list is filled.
  const QString category = cbCategory->currentText();
  cbCategory->clear();
  for (const std::string& name : fClient.Tasks.GetCategories()) cbCategory->addItem(Q(name));
  cbCategory->setEditText(category);
}

// QDialog::accept ends in done, so OK is caught here. Returning without calling the base class
// keeps the dialog open after a refused field. Cancel builds nothing and passes straight through.
void TToDoTaskForm::done(int result) {
  if (result == QDialog::Accepted && !BuildTask()) return;
  TBaseForm::done(result);
}

// Sets the finish time of the task and tells whether it is acceptable. It reads LateAction and
// Repeat from the task, so both must be filled in beforehand. loadedStatus is set back to pending
// when an overdue task gets a new time.
bool TToDoTaskForm::ValidateFinishTime(TToDoListItem& task, int32_t& loadedStatus) {
  const double picked = PickedFinish(), now = fNow();
  const bool pickable = datePickCompletion->isEnabled();
  const bool lateAction = task.LateAction != kNoLateAction;
  // A task being marked as done needs no finish time in the future, so it leaves before the
  // checks, the one for repeating tasks included.
  if (fEditMode && chkbDone->isChecked()) {
    task.Due = picked;
    return true;
  }
  bool ok = true;
  // An overdue task may keep its old time, so that its other fields can still be edited. Take a
  // task without repeat, due at 10:00, when it is now 12:00: left at 10:00 it is accepted, moved
  // to 11:00 it is refused, and moved to 13:00 it is accepted and becomes pending again.
  if (fEditMode && fLoaded.IsOverdue({UserId(), &fClient.Memberships, now})) {
    if (picked != fLoaded.Due && pickable && picked <= now && lateAction) {
      ok = false;
    } else {
      if (picked != fLoaded.Due) loadedStatus = tsPending;
      task.Due = picked;
    }
  } else if (!lateAction) {
    task.Due = 0;
  } else {
    task.Due = picked;
    // With a late action chosen, the pickers are disabled only in read-only mode. The user could
    // not correct a past time there, so this test lets it pass.
    if (pickable && picked <= now) ok = false;
  }
  // A repeating task needs a finish time in the future even where the overdue branch accepted an
  // unchanged past one. A time equal to now is refused as well.
  if (ok && task.Repeat != trNone && !(now < task.Due)) ok = false;
  return ok;
}

// Chooses the status by precedence: a deleted task stays deleted, then a ticked Done box means
// completed. A task that counted as completed but is no longer ticked, or has no late action,
// becomes pending. Otherwise loadedStatus stands. The loaded completions are copied first, so that
// SetStatus starts from them.
void TToDoTaskForm::ApplyStatus(TToDoListItem& task, int32_t loadedStatus) const {
  task.Completions = fLoaded.Completions;
  const bool done = fEditMode && chkbDone->isChecked();
  int32_t status = loadedStatus;
  if (fLoaded.IsDeleted())
    status = tsDeleted;
  else if (done)
    status = tsCompleted;
  else if (fLoaded.IsCompleted({UserId(), &fClient.Memberships, fNow()}) || task.LateAction == kNoLateAction)
    status = tsPending;
  task.SetStatus(status, UserId());
}

// Works on a local task and stores it in fEdited only after the checks have passed, so a refused
// OK leaves the earlier result untouched.
bool TToDoTaskForm::BuildTask() {
  if (memoTaskDesc->toPlainText().trimmed().isEmpty()) {
    ErrorText("\"Description\" cannot be empty");
    memoTaskDesc->setFocus();
    return false;
  }
  // fAssignees is null when no project could be bound or the session has ended, and a negative id
  // means that no principal is selected.
  if (cbAssignTo->currentText().isEmpty() || !fAssignees || fAssignees->GetSelectedId() < 0) {
    ErrorText("\"Assign To\" cannot be empty");
    cbAssignTo->setFocus();
    return false;
  }
  // Edit mode starts from the loaded task so that what the editor does not
  // show (the saved status, who changed it last) is kept.
  TToDoListItem task = fEditMode ? fLoaded : TToDoListItem();
  task.Priority = cbPriority->currentIndex();
  task.Assignee = fAssignees->GetSelectedId();
  task.Category = cbCategory->currentText().toStdString();
  task.Description = memoTaskDesc->toPlainText().toStdString();
  task.LateAction = cbLateAction->currentIndex();
  task.Repeat = static_cast<uint8_t>(cboRepeat->currentIndex());
  task.LinkedUrl = Trim(editLinkedTo->text().toStdString());
  task.Id = fLoaded.Id;
  task.Linked = 1;
  // ValidateFinishTime may change this copy. fLoaded itself must stay as it is, because SameAs
  // compares with it further down.
  int32_t loadedStatus = fLoaded.Status;
  if (!ValidateFinishTime(task, loadedStatus)) {
    ErrorText(kExpired);
    datePickCompletion->setFocus();
    return false;
  }
  const int32_t user = UserId();
  const double now = fNow();
  if (!fEditMode) {
    task.Assignor = user;
    task.Created = now;
    task.Status = tsPending;
    task.Flags = tfCreated;
  } else {
    task.Created = fLoaded.Created;
    task.Flags = fLoaded.Flags;
    // Giving the task to someone else makes the editing user its assignor.
    task.Assignor = task.Assignee == fLoaded.Assignee ? fLoaded.Assignor : user;
    ApplyStatus(task, loadedStatus);
    task.Flags &= ~tfCreated;
  }
  task.Flags = chkSticky->isChecked() ? task.Flags | tfSticky : task.Flags & ~tfSticky;
  if (!fEditMode) {
    task.LastModified = 0;
  } else {
    // LastModified moves to now only when something differs from the loaded task. In add mode
    // fChanged stays false, which is why AddToDoTask does not ask for it.
    fChanged = !task.SameAs(fLoaded);
    task.LastModified = fChanged ? now : fLoaded.LastModified;
  }
  task.ProjectId = fLoaded.ProjectId;
  // A group task that this user leaves unticked must not carry a completion entry of the user.
  if (fLoaded.IsGroupTask() && !chkbDone->isChecked()) task.RemoveCompletion(user);
  fEdited = task;
  // The note comes last because it lists the members from the final assignee and completions of
  // the task.
  if (task.IsGroupTask() && user == task.Assignor)
    MessageDlg(AssignorPendingNote(fClient, task), TMsgDlgType::Information, QMessageBox::Ok);
  return true;
}

std::string AssignorPendingNote(const TBrowserClient& client, const TToDoListItem& task) {
  std::string note = "Note: As assignor of this task, it remains pending until all workgroup members have marked it "
                     "as done.";
  std::vector<const TEnumUser*> pending;
  for (int i = 0; i < client.Users.Count(); ++i) {
    const TEnumUser* user = client.Users.GetItem(i);
    // Disabled and deleted accounts are not listed, even when they still belong to the group.
    if (IsAssigneeMember(client, user->Id, task.Assignee) && (user->Flags & (ufDisabled | ufDeleted)) == 0 &&
        task.IndexOfCompletion(user->Id) < 0)
      pending.push_back(user);
  }
  if (pending.empty()) return note;
  note += "\r\n\r\nNot completed by '" + client.Groups.GetGroupName(task.Assignee) + "' workgroup members below:\r\n";
  for (size_t i = 0; i < pending.size(); ++i) {
    if (i > 0) note += ", ";
    // The length is tested before a name is added, so one name can carry the note past the limit.
    // At 995 characters a name of 20 is still appended, giving 1015, and the next round ends the
    // list with "...".
    if (note.size() > kPendingNoteLimit) {
      note += "...";
      break;
    }
    note += pending[i]->FullName;
  }
  return note;
}

// Both boxes are owned by parent. The two references are only written, so the caller may pass
// pointers that are not yet initialised.
void MakeTaskCheckBoxes(QWidget* parent, QCheckBox*& sticky, QCheckBox*& done) {
  sticky = new QCheckBox("Show as sticky note", parent);
  sticky->setObjectName("chkSticky");
  sticky->setToolTip("Tick to show as a sticky note popup on the assignees screen");
  done = new QCheckBox("Mark as Do&ne", parent);
  done->setObjectName("chkbDone");
  done->setToolTip("Tick to mark this task as completed");
}

std::string ToDoTaskRecord(const TToDoListItem& task) {
  std::string record;
  SaveBlockToStr(
      kRecordVersion, TToDoListItem::Tag, [&task](TStream& s, uint16_t v) { task.WriteToStream(s, v); }, record);
  return record;
}

void AddToDoTask(TBrowserClient& client, int32_t projectId, const std::string& linkedUrl, bool linked,
                 const std::string& description, int32_t defaultAssignee, TClock now) {
  TToDoTaskForm form(client, false, DialogOwner(), std::move(now));
  // The default assignee has to be set before SetProject, which makes the selection when it fills
  // the list.
  form.SetDefaultAssignee(defaultAssignee);
  form.SetDescription(description);
  form.SetLinkText(linked ? linkedUrl : kNotLinked);
  form.SetProject(projectId);
  if (RunModal(&form) != QDialog::Accepted) return;
  TToDoListItem task = form.EditedTask();
  // BuildTask copies the project from fLoaded, which stays unfilled in add mode, so the project
  // has to be entered here before the record is written.
  task.ProjectId = projectId;
  client.TodoUpdate(projectId, ToDoTaskRecord(task));
}

void EditToDoTask(TBrowserClient& client, const TToDoListItem& task, TClock now) {
  // The copy is taken before the modal loop starts, because the client's task list can change
  // while the editor is open and the caller's reference may point into it.
  const TToDoListItem copy = task;
  TToDoTaskForm form(client, true, DialogOwner(), std::move(now));
  form.SetProject(copy.ProjectId);
  form.LoadTask(copy);
  form.SetLinkText(copy.LinkedUrl);
  if (RunModal(&form) != QDialog::Accepted || !form.Changed()) return;
  TToDoListItem changed = form.EditedTask();
  changed.ProjectId = copy.ProjectId;
  client.TodoUpdate(copy.ProjectId, ToDoTaskRecord(changed));
}
