// The panes of the first page by kind. Kinds 1-6 are the look-out sections
// that show them; the new items and the statistics summary are pages of
// the research section.
#pragma once

enum TPaneKind : int {
  pkResearch = 1,  // the link summary
  pkBookmarks = 2,
  pkNavigation = 3,
  pkResources = 4,
  pkSnippets = 5,
  pkScrapbook = 6,
  pkWhatsNew = 7,
  pkStats = 8,
};
