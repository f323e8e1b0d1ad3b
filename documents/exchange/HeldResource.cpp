/*
 * Copies a record and the user id before a modal box, and judges after it whether both still
 * stand. The session is tested before the list, so a lost connection is not reported as a delete.
 */
#include "documents/exchange/HeldResource.h"

#include <fmt/printf.h>

#include "rpc/BrowserClient.h"
#include "rpc/ReplicasCached.h"

namespace {
constexpr const char* kDeletedText = "Resource '%s' was deleted by another user";
constexpr const char* kConnectionLostText = "Resource '%s' was not opened: the connection was lost";
}  // namespace

std::string NotOpenedText(const std::string& name) { return fmt::sprintf(kConnectionLostText, name); }

THeldResource::THeldResource(const TBrowserClient& client, int32_t projectId, const TEnumResource& record)
    : fClient(client), fProjectId(projectId), fRecord(record), fUserId(client.GetUserId()) {}

bool THeldResource::StillThere(std::string& why) const {
  // A new logon as another user fails here too, although a session is open.
  if (!fClient.Connection() || !fClient.SessionOpen() || fClient.GetUserId() != fUserId) {
    why = NotOpenedText(fRecord.Description);
    return false;
  }
  // Without a complete list of the project nothing is known of a delete:
  // the server answers for the resource then.
  const TEnumResources2* list = fClient.Resources.Peek(fProjectId);
  if (!list || !list->IsComplete()) return true;
  // A record with rfMarked counts as deleted, like one that is absent.
  for (const auto& item : list->Items())
    if (item->Id == fRecord.Id && (item->Flags & rfMarked) == 0) return true;
  why = fmt::sprintf(kDeletedText, fRecord.Description);
  return false;
}
