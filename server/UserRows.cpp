// TBrowserServer: the per-user rows beside the account. ProjectUsers.dat
// keeps one row per (project, user) with the GUI configuration and the
// user-project state as the client sent them; AccessTimes.dat the weekly
// rules (row (0, user), template row (0, 0x20000006)); Users.dat the columns
// "Search" and "TextPad".
//
// Every routine takes the server lock. A saver that cannot write its row
// says so (false, with the thread's error record set and logged) so that its
// caller does not go on as if the value were stored.
#include <fmt/printf.h>

#include "core/HookIds.h"
#include "core/records/UserAccessTimes.h"
#include "core/records/UserProjectBlob.h"
#include "server/RecordBlobs.h"
#include "server/RecordRows.h"
#include "server/ServerErrors.h"
#include "server/ServerCodes.h"

namespace {


// Wraps the thread's error in the routine's own code and logs it only.
bool RowFailure(uint16_t code, const char* format) {
  TDoErrorRec& e = LastErr();
  // The new record is built in full before it is assigned, so e.Text is still the text of the
  // underlying error and ends up inside the routine's own message.
  e = TDoErrorRec{code, 4, fmt::sprintf(format, e.Text)};
  ReportError(e);
  return false;
}

// Positions on the row (projectId, userId), making it when missing, and
// leaves it in edit or insert state with LastModified stamped.
void EditProjectUserRow(TDWDataSet* t, int32_t projectId, int32_t userId, double now) {
  // Serves ProjectUsers and AccessTimes alike, as both are keyed by project and user under the
  // same column names. The caller sets its own column and must then post the row, or nothing is
  // stored.
  t->SetIndexFieldNames("ProjectId;UserId");
  // Appending only when the key is missing keeps one row for each pair. On an existing row the
  // columns not set here or by the caller keep their values.
  if (t->FindKey({projectId, userId})) {
    t->Edit();
  } else {
    t->Append();
    t->SetFieldValue("ProjectID", projectId);
    t->SetFieldValue("UserID", userId);
  }
  t->SetFieldValue("LastModified", TVariant::DateTime(now));
}

}  // namespace

// ---------------------------------------------------------------------------
// ProjectUsers.dat

namespace {

// Writes one column of the pair's row. The GUI configuration and the project state share that row,
// so saving one leaves the other alone. The code and text are those of the public routine, so the
// log names what failed.
bool SaveProjectUserColumn(TServerCore& server, int32_t userId, int32_t projectId, const char* column,
                           const std::string& value, uint16_t code, const char* text) {
  std::lock_guard<std::recursive_mutex> guard(server.ServerLock());
  TTableHold t = server.Table(TServerTable::ProjectUsers);
  if (!t) return RowFailure(code, text);
  EditProjectUserRow(t.Get(), projectId, userId, server.Clock.Utc());
  t->SetFieldValue(column, value);
  // RowFailure runs only when the post fails, and its own false becomes the result.
  return server.PostRecord(t.Get()) || RowFailure(code, text);
}

bool LoadProjectUserColumn(TServerCore& server, int32_t userId, int32_t projectId, const char* column,
                           std::string& value, uint16_t code, const char* text) {
  std::lock_guard<std::recursive_mutex> guard(server.ServerLock());
  // Cleared first, so that no failing path leaves the caller with an old value.
  value.clear();
  TTableHold t = server.Table(TServerTable::ProjectUsers);
  if (!t) return RowFailure(code, text);
  t->SetIndexFieldNames("ProjectId;UserId");
  // A missing row is an ordinary answer, not an error: it gives false without going through
  // RowFailure. A true result with an empty value means the row exists but the column holds
  // nothing.
  if (!t->FindKey({projectId, userId})) return false;
  value = t->GetFieldValue(column).AsString();
  return true;
}

}  // namespace

bool TRecordRows::SaveGUIConfig(int32_t userId, int32_t projectId, const std::string& config) {
  return SaveProjectUserColumn(*this, userId, projectId, "GUI", config, srverr::kSaveGUIConfig,
                               srverr::kSaveGUIConfigText);
}

bool TRecordRows::LoadGUIConfig(int32_t userId, int32_t projectId, std::string& config) {
  return LoadProjectUserColumn(*this, userId, projectId, "GUI", config, srverr::kLoadGUIConfig,
                               srverr::kLoadGUIConfigText);
}

bool TRecordRows::SaveUserProjectBlob(int32_t userId, int32_t projectId, const std::string& blob) {
  return SaveProjectUserColumn(*this, userId, projectId, "Blob", blob, srverr::kSaveUserProjectBlob,
                               srverr::kSaveUserProjectBlobText);
}

bool TRecordRows::LoadUserProjectBlob(int32_t userId, int32_t projectId, std::string& blob) {
  return LoadProjectUserColumn(*this, userId, projectId, "Blob", blob, srverr::kLoadUserProjectBlob,
                               srverr::kLoadUserProjectBlobText);
}

// Reads the stored state, changes the times and writes it back. The lock is held over the whole
// sequence, and being recursive it can be taken again by the load and the save; without it a state
// saved in between by another thread would be overwritten.
bool TRecordRows::SetUserProjectTimes(int32_t userId, int32_t projectId, double activeTime, double pauseTime) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  std::string text;
  TUserProjectBlob state;
  // With no row, an empty state or one that cannot be read, nothing is written: times alone never
  // start a new state.
  if (!LoadUserProjectBlob(userId, projectId, text) || text.empty() || !LoadRecordText(text, state)) return false;
  state.Timer2 = activeTime;                 // the open visit's measured time
  // A pause time of 0 keeps the stored one.
  if (pauseTime != 0) state.Timer3 = pauseTime;
  return SaveUserProjectBlob(userId, projectId, RecordText(state));
}

// ---------------------------------------------------------------------------
// AccessTimes.dat

bool TRecordRows::LoadAccessTimes(int32_t userId, int32_t projectId, TUserAccessTimes& times, bool* found) {
  // The result and `found` together tell three cases apart: false is a failure, true without
  // `found` means there are no rules and `times` is untouched, and true with `found` means `times`
  // was filled.
  std::lock_guard<std::recursive_mutex> guard(fLock);
  if (found) *found = false;
  TTableHold t = Table(TServerTable::AccessTimes);
  if (!t) return RowFailure(srverr::kLoadAccessTimes, srverr::kLoadAccessTimesText);
  t->SetIndexFieldNames("ProjectId;UserId");
  // The template is looked up only when the pair has no row of its own; if the first search
  // succeeds, the second is skipped and the cursor stays on the pair's row.
  if (!t->FindKey({projectId, userId}) && !t->FindKey({0, kAccessTimesTemplate})) return true;
  const std::string blob = t->GetFieldValue("Blob").AsString();
  // An empty blob (an account made before the template existed) holds no rules.
  if (blob.empty()) return true;
  if (!LoadTableBlob(blob, times)) return RowFailure(srverr::kLoadAccessTimes, srverr::kLoadAccessTimesText);
  if (found) *found = true;
  return true;
}

// The row is chosen by the ids inside the record, so the caller must have set ProjectId and UserId
// to the pair it means.
bool TRecordRows::SaveAccessTimes(TUserAccessTimes& times, bool notify) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  TTableHold t = Table(TServerTable::AccessTimes);
  if (!t) return RowFailure(srverr::kSaveAccessTimes, srverr::kSaveAccessTimesText);
  EditProjectUserRow(t.Get(), times.ProjectId, times.UserId, Clock.Utc());
  t->SetFieldValue("Blob", TableBlobOf(times));
  if (!PostRecord(t.Get())) return RowFailure(srverr::kSaveAccessTimes, srverr::kSaveAccessTimesText);
  // Read after the post, while the cursor is still on the row, so that a row just added is
  // announced under its stored id.
  const int32_t rowId = static_cast<int32_t>(t->GetFieldValue("Id").AsInteger());
  // Clients get the RecordText form, while the table holds the TableBlobOf form; the two are not
  // interchangeable here.
  if (notify) Broadcast(bkAccessTimes, rowId, RecordText(times), ccUpdate);
  return true;
}

// Looks for the exact pair and does not fall back to the template as LoadAccessTimes does. On
// false the id is 0.
bool TRecordRows::LoadAccessTimesId(int32_t userId, int32_t projectId, int32_t& id) {
  std::lock_guard<std::recursive_mutex> guard(fLock);
  id = 0;
  TTableHold t = Table(TServerTable::AccessTimes);
  if (!t) return RowFailure(srverr::kLoadAccessTimesId, srverr::kLoadAccessTimesIdText);
  t->SetIndexFieldNames("ProjectId;UserId");
  if (!t->FindKey({projectId, userId})) return false;
  id = static_cast<int32_t>(t->GetFieldValue("Id").AsInteger());
  return true;
}

// ---------------------------------------------------------------------------
// Users.dat columns

namespace {

// Sets the thread's error when the user is missing, so its callers need only return false.
bool FindUserRow(TDWDataSet* t, int32_t userId) {
  t->SetIndexFieldNames("UserId");
  if (t->FindKey({userId})) return true;
  SetLastErr(srverr::kUserNotFound, 0, fmt::sprintf(srverr::kUserNotFoundText, std::to_string(userId)));
  return false;
}

// Unlike the project columns, this never makes a row: a user without an account row cannot have
// settings, and the save fails.
bool SaveUserColumn(TServerCore& server, int32_t userId, const char* column, const std::string& value) {
  std::lock_guard<std::recursive_mutex> guard(server.ServerLock());
  TTableHold t = server.Table(TServerTable::Users);
  // The table is tested first, because FindUserRow uses it at once.
  if (!t || !FindUserRow(t.Get(), userId)) return false;
  t->Edit();
  t->SetFieldValue(column, value);
  return server.PostRecord(t.Get());
}

bool LoadUserColumn(TServerCore& server, int32_t userId, const char* column, std::string& value) {
  std::lock_guard<std::recursive_mutex> guard(server.ServerLock());
  value.clear();
  TTableHold t = server.Table(TServerTable::Users);
  if (!t || !FindUserRow(t.Get(), userId)) return false;
  value = t->GetFieldValue(column).AsString();
  return true;
}

}  // namespace

// An empty column counts as success here, whereas LoadTextPad answers false for it.
bool TRecordRows::LoadSearchSettings(int32_t userId, std::string& text) {
  return LoadUserColumn(*this, userId, "Search", text);
}

bool TRecordRows::SaveSearchSettings(int32_t userId, const std::string& text) {
  return SaveUserColumn(*this, userId, "Search", text);
}

// The time is stamped before the record is turned into text, so the stored copy carries it. The
// caller's pad keeps the new time even when the save fails.
bool TRecordRows::SaveTextPad(int32_t userId, TUserTextPad& pad) {
  pad.Saved = Clock.Utc();
  return SaveUserColumn(*this, userId, "TextPad", RecordText(pad));
}

bool TRecordRows::LoadTextPad(int32_t userId, TUserTextPad& pad) {
  std::string text;
  // A user who never saved a pad has an empty column; this gives false and leaves `pad` as the
  // caller passed it.
  if (!LoadUserColumn(*this, userId, "TextPad", text) || text.empty()) return false;
  return LoadRecordText(text, pad);
}
