// A resource record held across a modal box.
//
// A question runs a nested event loop: meanwhile another user may delete the
// resource (its record in the project's list is freed) or the connection may
// go. So the caller keeps the project id and a copy of the record, taken
// before the box, and asks after it whether they still stand; it never reads
// the list's record through a pointer taken before the box.
#pragma once

#include <cstdint>
#include <string>

#include "core/records/EnumResources.h"

class TBrowserClient;

// "Resource '...' was not opened: the connection was lost".
std::string NotOpenedText(const std::string& name);

class THeldResource {
 public:
  // Takes the copy; `record` may go as soon as this returns.
  THeldResource(const TBrowserClient& client, int32_t projectId, const TEnumResource& record);

  int32_t ProjectId() const { return fProjectId; }
  const TEnumResource& Record() const { return fRecord; }

  // After a box: true when the session the copy was taken in is still open
  // and the project's list, where the window holds one that is complete,
  // still has the resource alive. Otherwise false with the message that
  // tells the user why nothing happens.
  bool StillThere(std::string& why) const;

 private:
  const TBrowserClient& fClient;
  int32_t fProjectId;
  TEnumResource fRecord;
  int32_t fUserId;
};
