/*
 * Two existence checks in the data folder decide whether the delivered page is renamed into place
 * or deleted; without one nothing happens.
 */
#include "core/BookmarkPage.h"

#include <cstdio>
#include <unistd.h>

#include "platform/Paths.h"

void InstallBookmarkPage() {
  const std::string folder = DataDir();
  const std::string fresh = JoinPath(folder, "bookmark.new");
  const std::string page = JoinPath(folder, "bookmark.htm");
  if (!FileExists(fresh)) return;
  if (FileExists(page))
    ::unlink(fresh.c_str());
  else
    std::rename(fresh.c_str(), page.c_str());
}
