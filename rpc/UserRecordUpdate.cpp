/*
 * Packs the user into a versioned block and sends it with the groups found for that Id, or none;
 * if the block cannot be saved, nothing is sent.
 */
#include "rpc/UserRecordUpdate.h"

#include <string>

#include "core/VersionedRecord.h"
#include "core/records/EnumUser.h"
#include "rpc/BrowserClient.h"

void SendUserRecord(TBrowserClient& client, const TEnumUser& user) {
  std::string record, groups;
  if (!SaveBlockToStr(kRecordVersion, TEnumUser::Tag, [&user](TStream& s, uint16_t v) { user.WriteToStream(s, v); },
                      record))
    return;
  if (const TPermUserGroupRec* memberships = client.Memberships.FindUser(user.Id)) groups = memberships->Groups;
  client.UserUpdate(record, std::string(), groups);
}
