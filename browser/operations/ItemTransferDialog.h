// The copy/move dialog of items going to another project, as every window
// that transfers items asks it: set up for the items' kind, their category
// and project; true on OK with the destination, the category (negative: a
// new one by the name typed) and copy or move. GUI thread only.
#pragma once

#include "browser/services/WindowSeams.h"

class TBrowserClient;

bool RunItemTransferDialog(TBrowserClient& client, const seam::TItemTransferSetup& setup,
                           seam::TItemTransferChoice& choice);
