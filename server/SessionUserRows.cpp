// TBrowserSClient: the per-user rows a client reads and writes back (GUI
// configuration, user-project state, search settings, text pad, default
// categories) and the weekly access times.
//
// Each operation needs a logged-on user and works on that user's rows, except
// the access times: reading another user's rules and replacing anyone's rules
// are for members of Administration. Records a client sends are read before
// anything is stored; a record that cannot be read and a row that could not be
// written are answered on the error channel, never taken as stored.
#include <fmt/printf.h>

#include "core/HookIds.h"
#include "core/TimeUtils.h"
#include "core/records/SearchSettings.h"
#include "core/records/UserAccessTimes.h"
#include "server/AsyncStreams.h"
#include "server/OBrowserSClient.h"
#include "server/RecordBlobs.h"
#include "server/RecordRows.h"
#include "server/ServerCodes.h"
#include "server/ServerCore.h"
#include "server/ServerErrors.h"

namespace {


// A UTC date-time as the system-time structure: year, month, weekday, day,
// hour, minute, second, millisecond (u16 each, little-endian).
TSystemTimeBytes SystemTimeOf(double utc) {
  const TDateFields f = DecodeDateTime(utc);
  const int fields[8] = {f.Year, f.Month, f.DayOfWeek, f.Day, f.Hour, f.Minute, f.Second, f.Millis};
  TSystemTimeBytes out{};
  for (int i = 0; i < 8; ++i) {
    out[2 * i] = static_cast<uint8_t>(fields[i] & 0xFF);
    out[2 * i + 1] = static_cast<uint8_t>((fields[i] >> 8) & 0xFF);
  }
  return out;
}

bool RequireAdministrator(TBrowserSClient& session, const char* right, const char* what) {
  if (session.Server().IsAdministrator(session.User->Id)) return true;
  session.SendError(srverr::kAdministratorRequired, 0, fmt::sprintf(srverr::kAdministratorRequiredText, right, what));
  return false;
}

// Answers a failed store on the error channel.
void Stored(TBrowserSClient& session, bool ok) {
  if (!ok) session.SendErrorRec(LastErr());
}

}  // namespace

void TBrowserSClient::UserGUI(int32_t projectId, const std::string& config) {
  if (!User) return;
  Stored(*this, fServer.RecordRows().SaveGUIConfig(User->Id, projectId, config));
}

void TBrowserSClient::UserProjectSave(int32_t projectId, const std::string& blob) {
  if (!User) return;
  Stored(*this, fServer.RecordRows().SaveUserProjectBlob(User->Id, projectId, blob));
}

void TBrowserSClient::UserSearchSettings(const std::string& blob) {
  if (!User) return;
  TSearchSettings settings;  // the user's web-search engine table
  if (!settings.LoadFromStr(blob)) return SendErrorRec(LastErr());
  Stored(*this, fServer.RecordRows().SaveSearchSettings(User->Id, blob));  // kept as the client sent it
}

void TBrowserSClient::UserTextPadSave(const std::string& blob) {
  if (!User) return;
  TUserTextPad pad;
  if (!LoadRecordText(blob, pad)) return SendErrorRec(LastErr());
  Stored(*this, fServer.RecordRows().SaveTextPad(User->Id, pad));
}

void TBrowserSClient::DefCategoriesLoad(int32_t) {
  if (!User) return;
  std::string text;
  fServer.RecordRows().LoadDefCategories(User->Id, text);
  SendMessage(chDefaultCategories, 0, text);
}

void TBrowserSClient::DefCategoriesSave(const std::string& text) {
  if (!User) return;
  Stored(*this, fServer.RecordRows().SaveDefCategories(User->Id, text));
}

void TBrowserSClient::UserGetAccessTimes(int32_t userId, int32_t projectId, uint32_t data, uint8_t async) {
  if (!User) return;
  if (userId != User->Id && !RequireAdministrator(*this, "view", "the access times of other users")) return;
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  TUserAccessTimes times;
  times.UserId = userId;
  times.ProjectId = projectId;
  times.ServerLocalTime = fServer.Clock.Local();
  times.ServerUtcTime = fServer.Clock.Utc();
  times.ServerSystemTime = SystemTimeOf(times.ServerUtcTime);
  if (!fServer.RecordRows().LoadAccessTimes(userId, projectId, times)) return;
  // Later changes of the user's own row follow; the template's do not.
  int32_t rowId = 0;
  if (async != 0 && fServer.RecordRows().LoadAccessTimesId(userId, 0, rowId))
    AsyncAdd(std::make_unique<TAsyncEnumAccessTimes>(this, data, rowId));
  SendMessage(chAccessTimes, static_cast<int32_t>(data), RecordText(times));
}

void TBrowserSClient::UserAccessTimes(int32_t, int32_t, const std::string& s) {
  if (!User) return;
  if (!RequireAdministrator(*this, "modify", "access times")) return;
  TUserAccessTimes times;
  if (!LoadRecordText(s, times)) return SendErrorRec(LastErr());
  // Only the rows (0, user) and the template row are ever read.
  if (times.ProjectId != 0)
    return SendError(srverr::kAccessTimesProjectOnly, 0, fmt::sprintf(srverr::kAccessTimesProjectOnlyText, times.ProjectId));
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  TEnumUser* owner = nullptr;
  if (times.UserId != kAccessTimesTemplate) {
    if (!fServer.GetUser(times.UserId, owner))
      return SendError(srverr::kUserNotFound, 0, fmt::sprintf(srverr::kUserNotFoundText, std::to_string(times.UserId)));
    fServer.ReleaseUser(owner);
  }
  times.ServerLocalTime = fServer.Clock.Local();
  times.ServerUtcTime = fServer.Clock.Utc();
  Stored(*this, fServer.RecordRows().SaveAccessTimes(times, true));
}
