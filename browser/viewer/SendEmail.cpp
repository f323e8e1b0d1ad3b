/*
 * Builds mails and passes them by address through the hook hub. A sender fires a params object,
 * and CompleteSender moves its contents out and adds the user's details.
 */
#include "browser/viewer/SendEmail.h"

#include <utility>

#include "core/HookIds.h"
#include "core/ohooks.h"
#include "core/records/EnumUser.h"

TSendFileParams MailOfMailtoJob(const TMailtoJob& job) {
  TSendFileParams mail;
  for (const auto& [kind, address] : job.Recipients) {
    switch (kind) {
      case TMailRecipientKind::To: mail.AddTo({}, address); break;
      case TMailRecipientKind::Cc: mail.AddCC({}, address); break;
      case TMailRecipientKind::Bcc: mail.AddBCC({}, address); break;
    }
  }
  mail.Subject = job.Subject;
  mail.Text = job.Body;
  return mail;
}

void miSendEmailClick(THooks& hub) {
  // The mail lives on this stack frame, so its address must not be kept after the call.
  TSendFileParams params;
  hub.Fire(hkSendEmail, reinterpret_cast<intptr_t>(&params), "email");
}

bool CompleteSender(int32_t code, intptr_t data, const TEnumUser& user, TSendFileParams& out) {
  // Bits 8 to 15 carry the sub-code: 0x0100 gives 1 and is refused.
  if (((code >> 8) & 0xFF) != 0 || data == 0) return false;
  out = std::move(*reinterpret_cast<TSendFileParams*>(data));
  out.SetFrom(user.FullName, user.Email);
  if (user.Flags & ufBlindCopyToSelf) out.AddBCC(user.FullName, user.Email);
  out.SignatureFile = user.SignatureFile;
  return true;
}
