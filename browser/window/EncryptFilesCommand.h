// Tools > "Encrypt Files...": the file encryption dialog with the keys this
// client holds now (the open project's, the connected server's) and the
// window's status window following the run.
#pragma once

#include "analysis/EncryptedPage.h"

class TBrowserForm;

// The fixed key setting and the GUIDs of the open project and the server
// the user is logged on to (each missing when there is none).
TPageKeys WindowPageKeys(TBrowserForm& window);
// Shows the dialog modally.
void OpenEncryptFilesDialog(TBrowserForm& window);
