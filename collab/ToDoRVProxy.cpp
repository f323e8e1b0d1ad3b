/*
 * Turns the client's task list into rows of a report view, with one adapter for a single project
 * and one across projects. The shared base attaches to the tasks and refills the view when
 * permissions, workgroups or users change. Each derived class supplies a field table, and its
 * numbering ties together the texts, sort keys and default columns. Status, open-task filtering
 * and grouping depend on the logged-on user and the present time, which Viewer() gathers anew at
 * each call. A derived constructor has to run Construct and then Start, and its destructor
 * Shutdown.
 */
#include "collab/ToDoRVProxy.h"

#include <fmt/format.h>

#include <QPainter>
#include <cmath>

#include "core/records/EnumUser.h"
#include "core/records/PermissionGroups.h"
#include "rpc/BrowserClient.h"
#include "rpc/CollectionDisplay.h"
#include "ui/pictures/images.h"

namespace {

// Hub slots of the lists the texts and filters depend on.
enum { kViewPermissionsSlot, kViewGroupsSlot, kViewUsersSlot };

constexpr int kOpenTasks = 1;

// The description on one line: each CR LF becomes one blank.
std::string DescriptionLine(std::string text) {
  // The search resumes just after the blank put in, so "a\r\n\r\nb" becomes "a", two blanks, "b".
  // A lone CR or LF stays as it is.
  for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 1)) text.replace(at, 2, " ");
  return text;
}

// The cast is unchecked: rec must be non-null and point to a TToDoListItem.
const TToDoListItem& Task(const void* rec) { return *static_cast<const TToDoListItem*>(rec); }

}  // namespace

// ---- what both views share ----------------------------------------------------------

TToDoRVProxy::TToDoRVProxy(TReportView* view, TBrowserClient& client, TClock now, THooks* hub)
    : TCollectionReportAdapter(view, hub), fClient(client), fNow(std::move(now)) {
  Users = &client.Users;
}

TToDoRVProxy::~TToDoRVProxy() = default;

void TToDoRVProxy::Start() {
  // The hub passes the sender as an untyped pointer, so each list is cast to the base class whose
  // address is compared below. A cast to a different base could give another address, and the
  // events would then be ignored.
  const struct {
    int32_t HookId;
    int Slot;
    const void* List;
  } followed[] = {{hidPermissions, kViewPermissionsSlot, static_cast<const TPermissionListBase*>(&fClient.Permissions)},
                  {hidWorkgroups, kViewGroupsSlot, static_cast<const TPermissionListBase*>(&fClient.Groups)},
                  {hidUsers, kViewUsersSlot, static_cast<const TEnumUsers*>(&fClient.Users)}};
  for (const auto& f : followed)
    ListenAlways(f.HookId, f.Slot, [this, list = f.List](void* sender, int32_t code, intptr_t, const std::string&) {
      // Only bracket codes and codes from 0x0E00 up are passed over. No bracket depth is kept
      // here, so every other change calls Fill, even one inside a bracket.
      const int32_t change = HookChange(code);
      if (sender != list || change == ccBeginUpdate || change == ccEndUpdate || change >= 0x0E00) return;
      Fill();
      RaiseChange();
    });
  // Set before Attach, so that the slice size is in place when the tasks are first connected to
  // the view.
  if (FillSlice > 0) Model().FillSlice = FillSlice;
  Attach(static_cast<const TToDoItemList*>(&fClient.Tasks), hidTasks);
}

void TToDoRVProxy::SetupView(TReportViewDef& view) const {
  // A view rebuilt from the column settings keeps the history switch.
  const TReportViewDef* active = Model().ActiveViewDef();
  view.FilterIndex = active ? active->FilterIndex : 0;
}

void TToDoRVProxy::ToggleHistory() {
  const int active = Model().ActiveView();
  // A negative index means that no view is active; cast to size_t below it would index far outside
  // Views.
  if (active < 0) return;
  int& filter = Model().Views[static_cast<size_t>(active)].FilterIndex;
  // The reference writes into the active view's own definition, so the rows follow only with the
  // Refresh below. Any value other than 1 turns into 1.
  filter = filter == kOpenTasks ? 0 : kOpenTasks;
  Model().Refresh();
  RaiseChange();
}

int TToDoRVProxy::SelectionKind() const {
  const size_t selected = GetSelectedRecords().size();
  return selected == 0 ? 0 : selected == 1 ? 1 : 2;
}

bool TToDoRVProxy::SelectTask(const TToDoListItem* task) { return task && View()->ShowRecord(task); }

// The clock is read at each call, so a task can become overdue between two calls with no task
// event. Code that needs one consistent moment should keep the result in a local, as the
// one-project Filter does.
TToDoViewer TToDoRVProxy::Viewer() const { return {fClient.GetUserId(), &fClient.Memberships, fNow()}; }

std::string TToDoRVProxy::PrincipalName(int32_t id) const {
  // The top four bits of an id tell its kind: 0x10000005 >> 28 is 1, a workgroup. The unsigned
  // cast keeps a negative id from shifting in sign bits. Ids of kind 3 and above give an empty
  // text.
  switch (static_cast<uint32_t>(id) >> 28) {
    case 0: return fClient.Users.FullNameOf(id);
    case 1: return fClient.Groups.GetGroupName(id);
    case 2: return id == kAllUsers ? "All" : "??";
    default: return {};
  }
}

std::string TToDoRVProxy::TimeText(double utc) { return FormatLocalDateTime("ddMMMyyyy hh:nn:ss", utc); }

void TToDoRVProxy::DrawField(QPainter& painter, const QRect& rect, const void* rec, int field) const {
  // Field 0 is the icon field; the text fields count from 1. A negative image number leaves the
  // cell blank.
  if (field != 0 || !rec) return;
  const int image = Task(rec).GetStatusImage(Viewer());
  if (image >= 0) LedImages().Draw(painter, rect.left(), rect.top(), image);
}

// ---- one project ----------------------------------------------------------------------

TToDoListRVProxy::TToDoListRVProxy(TReportView* view, TBrowserClient& client, int32_t projectId, TClock now,
                                   THooks* hub)
    : TToDoRVProxy(view, client, std::move(now), hub), fProjectId(projectId) {
  // Virtual calls reach this class's overrides only once its own constructor body runs, so these
  // two calls can't move into the base constructor. By now fProjectId is set too, which Filter
  // reads.
  Construct();
  Start();
}

// Shutdown is called here, while the overrides and fProjectId still exist; in the base destructor
// they would be gone.
TToDoListRVProxy::~TToDoListRVProxy() { Shutdown(); }

std::vector<TReportAdapter::TFieldSpec> TToDoListRVProxy::FieldTable() const {
  // A field's number is its place in this table, from 1. Inserting an entry shifts those after it,
  // and FieldText, SortKey and DefaultColumns must shift with it.
  return {{"Description", 120}, {"Priority", 45},  {"Assigned To", 80}, {"Category", 60},
          {"Late Action", 100}, {"Finish By", 110}, {"Linked To", 180},  {"Created", 110},
          {"Last Modified", 110}, {"Status", 50},  {"Assigned By", 80}};
}

std::string TToDoListRVProxy::FieldText(const void* rec, int field) const {
  const TToDoListItem& t = Task(rec);
  switch (field) {
    case 1: return DescriptionLine(t.Description);
    case 2: return t.GetPriorityText();
    case 3: return PrincipalName(t.Assignee);
    case 4: return t.Category.empty() ? "-" : t.Category;
    case 5: return t.GetLateActionText();
    case 6: return t.HasLateAction() ? TimeText(t.Due) : "-";
    case 7: return t.LinkedUrl;
    case 8: return TimeText(t.Created);
    case 9: return t.LastModified != 0 ? TimeText(t.LastModified) : "-";
    case 10: return t.GetStatusText(Viewer());
    case 11: return PrincipalName(t.Assignor);
    default: return {};
  }
}

// Keys come from the stored values where the shown text would sort wrongly: times and priority
// compare as numbers, and an empty category as an empty text, not as "-". Principals compare by
// name, not by id.
TReportSortKey TToDoListRVProxy::SortKey(const void* rec, int field) const {
  const TToDoListItem& t = Task(rec);
  switch (field) {
    case 1: return ExactKey(t.Description);
    case 2: return NumberKey(t.Priority);
    case 3: return ExactKey(PrincipalName(t.Assignee));
    case 4: return ExactKey(t.Category);
    case 5: return ExactKey(t.GetLateActionText());
    case 6: return TimeKey(t.Due);
    case 7: return ExactKey(t.LinkedUrl);
    case 8: return TimeKey(t.Created);
    case 9: return TimeKey(t.LastModified);
    case 10: return ExactKey(t.GetStatusText(Viewer()));
    case 11: return ExactKey(PrincipalName(t.Assignor));
    default: return NumberKey(t.Id);
  }
}

bool TToDoListRVProxy::Filter(const void* rec, int filterIndex) const {
  const TToDoListItem& t = Task(rec);
  if (t.ProjectId != fProjectId || t.IsDeleted()) return false;
  const TToDoViewer viewer = Viewer();
  const int32_t user = viewer.UserId;
  // With open tasks only, the assignor sees a task until its status is completed, while another
  // user also needs it to be pending for them. If user 7 gives a task to user 9, user 7's view
  // goes by the status alone and user 9's by both tests.
  if (filterIndex == kOpenTasks) {
    const bool open = t.GetStatus(viewer) != tsCompleted;
    return user == t.Assignor ? open : open && t.IsPendingFor(user, viewer.Groups);
  }
  // In the history a workgroup's task is matched through the memberships, since its assignee is
  // not a user id. A task for everybody passes without that lookup.
  if (t.IsGroupTask())
    return user == t.Assignor || t.Assignee == kAllUsers || fClient.Memberships.IsMember(user, t.Assignee);
  return user == t.Assignor || user == t.Assignee;
}

// ---- every project --------------------------------------------------------------------

TProjToDoRVProxy::TProjToDoRVProxy(TReportView* view, TBrowserClient& client, TClock now, THooks* hub)
    : TToDoRVProxy(view, client, std::move(now), hub) {
  Construct();
  Start();
}

TProjToDoRVProxy::~TProjToDoRVProxy() { Shutdown(); }

std::vector<TReportAdapter::TFieldSpec> TProjToDoRVProxy::FieldTable() const {
  return {{"Description", 120}, {"Priority", 45},    {"Created", 60}, {"Finish (days)", 70},
          {"Assigned To", 80},  {"Assigned By", 80}, {"Project", 160}, {"Status", 60}};
}

// DefaultSortColumn is a position among the view's fields, not a field number, so field 4 has to
// be looked up. If the view doesn't hold it, the default sort column stays untouched. The base
// call carries the filter index over.
void TProjToDoRVProxy::SetupView(TReportViewDef& view) const {
  TToDoRVProxy::SetupView(view);
  // Sorted by the finish time at first.
  for (size_t i = 0; i < view.ViewFields.size(); ++i)
    if (view.ViewFields[i].FieldIndex == 4) view.DefaultSortColumn = static_cast<int>(i);
}

std::string TProjToDoRVProxy::StatusText(const TToDoListItem& task) const {
  switch (task.GetStatus(Viewer())) {
    case tsCompleted: return "Completed";
    case tsPending: return "Assigned";
    case tsOverdue: return "Overdue";
    default: return {};
  }
}

std::string TProjToDoRVProxy::FieldText(const void* rec, int field) const {
  const TToDoListItem& t = Task(rec);
  switch (field) {
    case 1: return DescriptionLine(t.Description);
    case 2: return t.GetPriorityText();
    case 3: return TimeText(t.Created);
    case 4: {
      if (!t.HasLateAction()) return "-";
      // Times count in days, and the fraction is cut off towards zero: 2.5 days left shows "2" and
      // 1.5 days late shows "-1". Less than a day either way shows "<1".
      const auto days = static_cast<int64_t>(std::trunc(t.Due - fNow()));
      return days == 0 ? "<1" : fmt::format("{}", days);
    }
    case 5: return PrincipalName(t.Assignee);
    case 6: return PrincipalName(t.Assignor);
    case 7: return fClient.Folders.GetPath(t.ProjectId);
    case 8: return StatusText(t);
    default: return {};
  }
}

TReportSortKey TProjToDoRVProxy::SortKey(const void* rec, int field) const {
  const TToDoListItem& t = Task(rec);
  switch (field) {
    case 1: return ExactKey(t.Description);
    case 2: return NumberKey(t.Priority);
    case 3: return TimeKey(t.Created);
    case 4: return TimeKey(t.Due);
    case 5: return ExactKey(PrincipalName(t.Assignee));
    case 6: return ExactKey(PrincipalName(t.Assignor));
    case 7: {
      // Sorting uses the folder's own name, although the cell shows its path. A folder not found
      // sorts as an empty text.
      const TEnumFolder* node = fClient.Folders.FindById(t.ProjectId);
      return ExactKey(node ? node->Name : std::string());
    }
    case 8: return TextKey(StatusText(t));
    default: return NumberKey(t.Id);
  }
}

// Who assigned the task or received it plays no part here, unlike in the one-project view. The
// user matters only for open tasks, where those completed from the user's viewpoint drop out.
bool TProjToDoRVProxy::Filter(const void* rec, int filterIndex) const {
  const TToDoListItem& t = Task(rec);
  const TEnumFolder* node = fClient.Folders.FindById(t.ProjectId);
  if (!node || node->IsDeleted() || t.IsDeleted()) return false;
  return filterIndex != kOpenTasks || !t.IsCompleted(Viewer());
}

// The group is the status at the time of the call, so a pending task belongs to another group once
// it is overdue.
int64_t TProjToDoRVProxy::GroupRef(const void* rec, int) const { return Task(rec).GetStatus(Viewer()); }

std::string TProjToDoRVProxy::GroupCaption(const void*, int, int count) const { return std::to_string(count); }
