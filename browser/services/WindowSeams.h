// The main window's calls into windows and services that come later. Each
// is one named placeholder that does nothing yet but say it was reached (to
// a recorder tests install); the window calling it needs no change when the
// real window fills it in. The comment above each group names who fills it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ui/forms/SeamRecorder.h"

struct TStartupInfoEvents;
class TBrowserTabSheet;
struct TEnumSnippet;
struct TEnumResource;

namespace seam {

// ---- snippet box, snippets, briefcase ---------------------------------------
// What the copy/move dialog of items to another project is set up with (the
// item name, the rights category the destination needs, the kind of category
// counts, the source category and project) and what it answers on OK.
struct TItemTransferSetup {
  std::string ItemName;       // "Bookmarks", "Resources", "Snippets"
  uint8_t RightsCategory = 0;  // 2, 3, 4
  int CountKind = 0;           // 2 bookmarks, 0 resources, 1 snippets
  int32_t SourceCategoryId = 0;
  int32_t SourceProjectId = 0;
};
struct TItemTransferChoice {
  int32_t DestProjectId = 0;
  int32_t CategoryId = 0;    // negative: a new category named CategoryName
  std::string CategoryName;
  bool Copy = false;         // else move
};



// ---- the banner area's panels that come with later windows ------------------------

}  // namespace seam
