// Mail on hub 219 (hkSendEmail): every sender fires a TSendFileParams* as
// data with a text naming where it came from ("email", "emaillink",
// "emailpage", "ShowEmailDialog", ...); the window's side fills in the
// sender, the copy to the sender and the signature before the composer
// gets it.
#pragma once

#include <cstdint>

#include "browser/viewer/MailtoJob.h"
#include "core/SendFileParams.h"

class THooks;
class TEnumUser;

// A mailto link's recipients (in the link's order), subject and body as a
// mail to compose.
TSendFileParams MailOfMailtoJob(const TMailtoJob& job);

// "&Email...": an empty mail fired as hub 219 with the text "email".
void miSendEmailClick(THooks& hub);

// The window's side of hub 219 (sub-code 0 only): takes the job out of the
// event (the sender keeps nothing, so its temporary attachments travel
// with it), with the user as sender, the user also as BCC when the user's
// flag "always send a blind copy to yourself" (ufBlindCopyToSelf, which the
// Configuration dialog sets) asks for a copy, and the user's signature. False for other sub-codes or
// no job.
bool CompleteSender(int32_t code, intptr_t data, const TEnumUser& user, TSendFileParams& out);
