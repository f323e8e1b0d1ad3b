// An e-mail to compose: the mailto job's recipients, subject and body plus
// the sender and the signature the main window fills in before the
// composer gets it. Every sender posts hub 219 (hkSendEmail) with a
// TMailtoJob* as data (a TSendFileParams is one) and a text naming where
// it came from ("email", "ShowEmailDialog", ...).
#pragma once

#include <cstdint>
#include <string>

#include "browser/MailtoJob.h"

class THooks;
class TEnumUser;

// The user's option "send me a copy of each mail" (bit 0 of the second
// option byte).
constexpr uint32_t uoBccSelf = 0x100;

struct TSendFileParams : TMailtoJob {
  std::string FromName, FromAddress;
  std::string SignatureFile;

  void SetFrom(const std::string& name, const std::string& address) {
    FromName = name;
    FromAddress = address;
  }
  void AddBCC(const std::string& address) { Recipients.emplace_back(TMailRecipientKind::Bcc, address); }
};

// "&Email...": an empty mail posted as hub 219 with the text "email".
void miSendEmailClick(THooks& hub);

// The window's side of hub 219 (sub-code 0 only): the job with the user as
// sender, the user also as BCC when the option asks for a copy, and the
// user's signature. False for other sub-codes or no job.
bool CompleteSender(int32_t code, intptr_t data, const TEnumUser& user, TSendFileParams& out);
