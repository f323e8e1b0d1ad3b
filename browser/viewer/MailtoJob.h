// A mailto link as an e-mail to compose: recipients (CC and BCC first, then
// the To address, as the composer adds them), subject and body.
#pragma once

#include <string>
#include <utility>
#include <vector>

enum class TMailRecipientKind { To, Cc, Bcc };

struct TMailtoJob {
  std::vector<std::pair<TMailRecipientKind, std::string>> Recipients;
  std::string Subject;
  std::string Body;
};

// False when the link is not a mailto URL that decodes.
bool MailtoJobOf(const std::string& url, TMailtoJob& job);
