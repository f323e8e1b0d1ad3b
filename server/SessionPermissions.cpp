// TBrowserSClient: the administrators' changes to the permission entries,
// the workgroups and the workgroup memberships.
//
// Only members of Administration may change these lists, with one
// exception: a user who may change a work project's access list
// (core/records/ProjectAccessRule.h) may send entries that all name that
// project and each a user or a workgroup. Anything else from a
// non-administrator gets the administrators' refusal. A request is read
// whole before anything changes: `recs` must hold exactly `count` records
// in the list's stream form, each one valid, or the request is refused on
// the error channel and the lists stay as they were. `count` is checked
// against the bytes before any room is made for the records.
#include <fmt/printf.h>

#include <cstdint>
#include <mutex>
#include <vector>

#include "core/Streams.h"
#include "core/debug.h"
#include "core/records/ProjectAccessRule.h"
#include "server/AdministrationGuard.h"
#include "server/OBrowserSClient.h"
#include "server/ProjectProperties.h"
#include "server/ServerCore.h"
#include "server/ServerErrors.h"
#include "server/UserStore.h"

namespace {

// The fewest bytes one record of each request takes.
constexpr size_t kMinGroupRecBytes = 4 + 2 + 2 + 2;   // id, flags, two empty strings
constexpr size_t kMinMembershipRecBytes = 4 + 2;      // user id, empty string

// Reads exactly `count` records from `recs` with `read`; false (with the
// refusal in `why`) when the bytes hold fewer, more, or broken records.
template <class Rec, class Read>
bool ReadRequestRecords(int32_t count, const std::string& recs, size_t minBytes, const char* what, Read read,
                        std::vector<Rec>& out, std::string& why) {
  why = fmt::sprintf(srverr::kRequestCountMismatchText, count, what);
  if (count < 0 || static_cast<uint64_t>(count) * minBytes > recs.size()) return false;
  TMemoryStream s(recs);
  out.resize(static_cast<size_t>(count));
  try {
    for (Rec& rec : out) read(s, rec);
  } catch (const EStreamError&) {
    return false;
  }
  return s.Remaining() == 0;
}

bool RequireAdministrator(TBrowserSClient& session, const char* list) {
  if (session.Server().IsAdministrator(session.User->Id)) return true;
  session.SendError(srverr::kAdministratorRequired, 0,
                    fmt::sprintf(srverr::kAdministratorRequiredText, "modify", std::string("the ") + list));
  return false;
}

void RefuseRequest(TBrowserSClient& session, uint16_t code, const std::string& text) {
  session.SendError(code, 0, text);
}

// The non-administrator's exception: well-formed entries that all name one
// work project whose access list the user may change.
bool MayChangeProjectAccess(TBrowserSClient& session, int32_t count, const std::string& recs) {
  std::vector<TPermissionRec> entries;
  std::string why;
  auto read = [](TStream& s, TPermissionRec& entry) { entry = ReadPermissionRec(s); };
  int32_t object = 0;
  if (!ReadRequestRecords(count, recs, kPermissionRecSize, "permission entries", read, entries, why) ||
      !EntriesOnOneObject(entries, object) || object <= 0)
    return false;
  TServerCore& server = session.Server();
  THeldProject project(server, object);
  return project && server.Permissions && project->Id == object &&
         MayEditProjectAccess(*project, session.User->Id, *server.Permissions);
}

}  // namespace

void TBrowserSClient::PermissionsUpdate(int32_t count, const std::string& recs) {
  if (!User) return;
  if (TraceOn) DSA("TBrowserSClient.PermissionsUpdate(count=%d,recs=%s)", count, SizeText(recs));
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  const bool allowed = fServer.IsAdministrator(User->Id) || MayChangeProjectAccess(*this, count, recs);
  if (!allowed && !RequireAdministrator(*this, "permissions")) return;
  std::vector<TPermissionRec> entries;
  std::string why;
  auto read = [](TStream& s, TPermissionRec& entry) { entry = ReadPermissionRec(s); };
  if (!ReadRequestRecords(count, recs, kPermissionRecSize, "permission entries", read, entries, why))
    return RefuseRequest(*this, srverr::kRequestCountMismatch, why);
  for (const TPermissionRec& entry : entries)
    if (entry.Category >= pcCategoryCount)  // 255 would match, and overwrite, any category
      return RefuseRequest(*this, srverr::kRequestRecordInvalid,
                           fmt::sprintf(srverr::kRequestRecordInvalidText,
                                        fmt::sprintf("%d is not a permission category", entry.Category)));
  fServer.UserStore().StorePermissions(entries);
}

void TBrowserSClient::GroupsUpdate(int32_t count, const std::string& recs) {
  if (!User) return;
  if (TraceOn) DSA("TBrowserSClient.GroupsUpdate(count=%d,recs=%s)", count, SizeText(recs));
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  if (!RequireAdministrator(*this, "workgroups")) return;
  std::vector<TGroupRec> groups;
  std::string why;
  if (!ReadRequestRecords(count, recs, kMinGroupRecBytes, "workgroup records", ReadGroupRec, groups, why))
    return RefuseRequest(*this, srverr::kRequestCountMismatch, why);
  for (const TGroupRec& rec : groups) {
    // Id 0 asks for a new workgroup and needs a name; any other id must be
    // a workgroup's, or a delete would strip a user's or template's rights.
    const bool valid = rec.Id == 0 ? !rec.Name.empty() : IsWorkgroupId(rec.Id) && rec.Id != kNoGroupAssigned;
    if (!valid)
      return RefuseRequest(*this, srverr::kRequestRecordInvalid,
                           fmt::sprintf(srverr::kRequestRecordInvalidText,
                                        fmt::sprintf("%d is not a workgroup id", rec.Id)));
  }
  fServer.UserStore().StoreGroups(groups);
}

void TBrowserSClient::UserGroupsUpdate(int32_t count, const std::string& recs) {
  if (!User) return;
  if (TraceOn) DSA("TBrowserSClient.UserGroupsUpdate(count=%d,recs=%s)", count, SizeText(recs));
  std::lock_guard<std::recursive_mutex> guard(fServer.ServerLock());
  if (!RequireAdministrator(*this, "workgroup memberships")) return;
  std::vector<TPermUserGroupRec> records;
  std::string why;
  if (!ReadRequestRecords(count, recs, kMinMembershipRecBytes, "membership records", ReadPermUserGroupRec, records,
                          why))
    return RefuseRequest(*this, srverr::kRequestCountMismatch, why);
  for (const TPermUserGroupRec& rec : records)
    if (rec.Groups.size() % 4 != 0)
      return RefuseRequest(*this, srverr::kRequestRecordInvalid,
                           fmt::sprintf(srverr::kRequestRecordInvalidText,
                                        fmt::sprintf("the workgroups of user %d are not made of whole ids", rec.UserId)));
  TAdministrationChange change;
  for (const TPermUserGroupRec& rec : records) change.Groups[rec.UserId] = rec.Groups;
  if (LeavesNoEnabledAdministrator(fServer, change))
    return RefuseRequest(*this, srverr::kLastAdministratorRefused, srverr::kLastAdministratorRefusedText);
  fServer.UserStore().StoreMemberships(records);
}
