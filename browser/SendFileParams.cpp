/*
 * Posts an empty mail job to the hub and completes a received job with the user's sender data.
 */
#include "browser/SendFileParams.h"

#include "core/HookIds.h"
#include "core/ohooks.h"
#include "core/records/EnumUser.h"

void miSendEmailClick(THooks& hub) {
  TSendFileParams params;
  // The receiver copies the job before the call returns.
  hub.Fire(hkSendEmail, reinterpret_cast<intptr_t>(static_cast<TMailtoJob*>(&params)), "email");
}

bool CompleteSender(int32_t code, intptr_t data, const TEnumUser& user, TSendFileParams& out) {
  // The sub-code sits in bits 8 to 15: 0x0DB (219) passes, 0x1DB is refused.
  if (((code >> 8) & 0xFF) != 0 || data == 0) return false;
  // Replaces the whole recipient list, so it must run before AddBCC appends to it.
  static_cast<TMailtoJob&>(out) = *reinterpret_cast<const TMailtoJob*>(data);
  out.SetFrom(user.FullName, user.Email);
  if (user.Options & uoBccSelf) out.AddBCC(user.Email);
  out.SignatureFile = user.SignatureFile;
  return true;
}
