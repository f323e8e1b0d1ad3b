// The rule that keeps the server manageable: a change of accounts or
// memberships may not leave the Administration workgroup without an enabled
// member (one whose account is neither disabled nor deleted).
#pragma once

#include <cstdint>
#include <map>
#include <string>

class TServerCore;

struct TAdministrationChange {
  std::map<int32_t, std::string> Groups;  // users whose memberships become these packed ids
  int32_t Disabled = 0;                   // a user whose account becomes disabled
};

// True when Administration has an enabled member now and would have none
// after the change. Call with the server lock held.
bool LeavesNoEnabledAdministrator(TServerCore& server, const TAdministrationChange& change);
