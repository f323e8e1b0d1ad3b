// The find window's calls into the link crawler that comes later: each is a
// named placeholder that says it was reached and refuses (its button stays
// greyed until the crawler fills it in).
#pragma once

#include <string>
#include <vector>

#include "ui/forms/SeamRecorder.h"

namespace seam {

// The crawler is not there yet: its buttons stay greyed.
inline constexpr bool kPathferretBuilt = false;

// Starts a crawl at the page (its text when saved, else its address) for the
// keywords; false: no crawl started.
inline bool StartPathferret(const std::string& target, const std::string& title,
                            const std::vector<std::string>& keywords) {
  Reached("StartPathferret");
  (void)target, (void)title, (void)keywords;
  return false;
}
// Writes and opens the crawl's report; false: nothing shown.
inline bool ShowPathferretReport() {
  Reached("ShowPathferretReport");
  return false;
}

}  // namespace seam
