// TPermissionInfo: one principal's permission entries on one object, as the
// permission lists and check lists hold them row by row; and the two steps
// that give a principal access to an object or take it away again, sent
// as permission updates (the client's lists follow the server's news).
#pragma once

#include <cstdint>
#include <vector>

#include "core/records/Permissions.h"

class IBrowserClient;

// What kind of principal a row stands for.
enum : uint8_t { pkOther = 0, pkWorkgroup = 1, pkUser = 2 };

class TPermissionInfo {
 public:
  uint8_t Kind = pkOther;
  uint8_t Flags = 0;
  int32_t Principal = 0;
  int32_t Object = 0;
  // At most one entry per category.
  std::vector<TPermissionRec> Entries;

  // Replaces the rights of the entry of the same category, else appends a
  // copy of the entry.
  void SetEntry(const TPermissionRec& entry);
  // Drops the entry of the category; false when there was none.
  bool RemoveCategory(uint8_t category);
};

// The kind of a principal id.
uint8_t PrincipalKind(int32_t principal);

// The entries that give `principal` access to `object`: a copy of each of
// the principal's entries on the new-project template, re-targeted to the
// object; when it has none, all seven categories with every right.
std::vector<TPermissionRec> AccessGrantEntries(const TPermissions& permissions, int32_t principal, int32_t object);
// Sends the grant as one permission update.
void GrantAccess(IBrowserClient& client, const TPermissions& permissions, int32_t principal, int32_t object);
// Asks the server to delete each of the row's entries, last to first, one
// permission update each.
void RevokeAccess(IBrowserClient& client, const TPermissionInfo& row);
