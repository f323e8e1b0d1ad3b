// Where the main window's services hand on what other windows do: the mail
// (the new-document dialog is one of browser/window/ResourceDialogs.h, the
// resource manager is reached through browser/window/ResourceManagerPort.h).
#pragma once

#include "browser/viewer/SendEmail.h"
#include "browser/window/ResourceServices.h"
#include "browser/window/WindowSeams.h"

class TBrowserForm;

namespace seam {

// The completed job goes to the program's own composer when the user chose
// to send through the program (user flag ufBuiltInMailto) and an SMTP
// server is set, otherwise to the user's mail program. Either takes the job
// over, temporary attachments included.
void ShowEmailComposer(TBrowserForm& window, TSendFileParams&& params);

}  // namespace seam
