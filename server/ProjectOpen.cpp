// TBrowserServer: whether a user may open a project now. Administrators
// always may; everyone else needs weekly rules (the own row, else the
// template row) that allow the current half hour in the rules' time zone,
// and, for a personal project, rules that do not forbid personal projects.
#include "core/records/UserAccessTimes.h"
#include "server/AccessTimeCheck.h"
#include "server/RecordRows.h"

namespace {

constexpr uint32_t kNoPersonalProjects = 0x01;  // rule flag

}  // namespace

bool TRecordRows::CheckAccessTime(int32_t userId, const TEnumProject& project, double& localTime) {
  localTime = 0;
  if (IsAdministrator(userId)) return true;
  TUserAccessTimes rules;
  bool found = false;
  if (!LoadAccessTimes(userId, 0, rules, &found) || !found) {
    localTime = Clock.Local();  // the refusal still names a time
    return false;
  }
  return AccessTimeAllows(rules, IsPersonalProject(project), Clock.Utc(), localTime);
}

bool TRecordRows::CanOpenPersonal(int32_t userId, const TEnumProject& project) {
  if (IsAdministrator(userId) || !IsPersonalProject(project)) return true;
  TUserAccessTimes rules;
  bool found = false;
  return LoadAccessTimes(userId, 0, rules, &found) && found && !(rules.RuleFlags & kNoPersonalProjects);
}
