/*
 * Checks how InstallBookmarkPage settles bookmark.new against bookmark.htm in the data folder: a
 * page that is already there wins, and the new file is gone afterwards in either case.
 */
#include "core/BookmarkPage.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "platform/Paths.h"

namespace {

std::string PathOf(const char* name) { return JoinPath(DataDir(), name); }

void Put(const char* name, const char* content) { std::ofstream(PathOf(name)) << content; }

std::string Get(const char* name) {
  std::ifstream in(PathOf(name));
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

}  // namespace

TEST(BookmarkPage, NewPageReplacesNothing) {
  struct {
    const char* Name;
    const char* New;  // null: absent
    const char* Htm;  // null: absent
    const char* HtmAfter;  // null: absent
  } cases[] = {
      {"only new: it becomes the page", "fresh", nullptr, "fresh"},
      {"both: the new one is dropped", "fresh", "mine", "mine"},
      {"only the page: untouched", nullptr, "mine", "mine"},
      {"neither: nothing happens", nullptr, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // A null leaves that file uncreated. The two unlinks at the end of the loop body give the next
    // row a folder with neither file, so no row depends on the one before it.
    if (c.New) Put("bookmark.new", c.New);
    if (c.Htm) Put("bookmark.htm", c.Htm);
    InstallBookmarkPage();
    EXPECT_FALSE(FileExists(PathOf("bookmark.new")));
    EXPECT_EQ(FileExists(PathOf("bookmark.htm")), c.HtmAfter != nullptr);
    if (c.HtmAfter) EXPECT_EQ(Get("bookmark.htm"), c.HtmAfter);
    ::unlink(PathOf("bookmark.new").c_str());
    ::unlink(PathOf("bookmark.htm").c_str());
  }
}
