// The windows the main window's services call that come later (the e-mail
// composer; the new-document dialog is one of
// browser/window/ResourceDialogs.h, the resource manager is reached through
// browser/window/ResourceManagerPort.h). Each is a named placeholder that
// says it was reached (see browser/window/WindowSeams.h) and does nothing.
#pragma once

#include "browser/viewer/SendEmail.h"
#include "browser/window/ResourceServices.h"
#include "browser/window/WindowSeams.h"

namespace seam {

// The e-mail composer (or the system's mail program) takes the completed job.
inline void ShowEmailComposer(const TSendFileParams& params) {
  Reached("ShowEmailComposer");
  (void)params;
}

}  // namespace seam
