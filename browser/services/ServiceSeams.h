// Where the main window's services hand on what other windows do: the mail
// (the new-document dialog is one of browser/services/ResourceDialogs.h, the
// resource manager is reached through browser/ports/ResourceManagerPort.h).
#pragma once

#include "browser/services/ResourceServices.h"
#include "browser/services/WindowSeams.h"
#include "browser/viewer/SendEmail.h"

class IMainWindow;

namespace seam {

// The completed job goes to the program's own composer when the user chose
// to send through the program (user flag ufBuiltInMailto) and an SMTP
// server is set, otherwise to the user's mail program. Either takes the job
// over, temporary attachments included.
void ShowEmailComposer(IMainWindow& window, TSendFileParams&& params);

}  // namespace seam
