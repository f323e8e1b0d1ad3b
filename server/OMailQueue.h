// The server's outgoing mail: items queued here are sent by the mail worker.
// A recipient is one text: the address, "|" and the display name.
#pragma once

#include <string>

class TMailQueue {
 public:
  virtual ~TMailQueue() = default;
  // Not built yet: the item is dropped.
  virtual void AddMailItem(const std::string& recipient, const std::string& subject, const std::string& body) {}
};
