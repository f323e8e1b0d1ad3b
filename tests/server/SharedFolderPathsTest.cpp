// The shared folder's path splitter and resolver on their own, against a tree
// made in a temporary folder: which places a client's path reaches, which it
// never reaches, and what a listing holds.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "SharedFolderTestUtil.h"
#include "core/ErrorRec.h"
#include "core/FileUtils.h"
#include "server/ServerErrors.h"
#include "server/SharedFolder.h"
#include "core/records/SharedEntryNames.h"

using namespace servertest;

namespace {

// Checks how a client's path becomes a place on disk, with no server running. SplitSharePath turns
// the text into segments, ResolveSharePath walks them to a TShareTarget, and ListShareEntries
// reads the folder that target names. The fixture builds a fresh tree for each of its tests, with
// an outside folder beside the share. Resolved places are compared as canonical paths, so expected
// ones go through realpath. A failure is a false return with code and text left in LastErr, which
// outlives the call and could otherwise satisfy a later case.
std::string Real(const std::string& path) {
  char buffer[PATH_MAX];
  return ::realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

class SharedFolderPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string base = CreateUniqueTempDir("sharepaths");
    // Without this stop an empty base would place the tree at /Share/ and /outside; a fatal
    // failure in SetUp keeps gtest from running the test body.
    ASSERT_FALSE(base.empty());
    Tree.Build(base + "/Share/", base + "/outside");
    ShareReal = Real(Tree.Share);
    OutsideReal = Real(Tree.Outside);
  }
  TShareFixture Tree;
  std::string ShareReal, OutsideReal;
};

TEST(SharedFolderSplit, PathCases) {
  struct TCase {
    std::string Path;
    uint16_t Code;  // 0: split
    std::vector<std::string> Segments;
  };
  // Each ".." removes one segment: docs/sub/../../pics drops both sub and docs and keeps pics,
  // while a step with nothing left to drop is refused. The NUL case passes its length, 7, because
  // a plain literal would end at the NUL, and "\x01" stands apart from "b" because the escape
  // would otherwise take the b as another hex digit.
  const TCase cases[] = {
      {"", 0, {}},
      {"/", 0, {}},
      {"docs/sub", 0, {"docs", "sub"}},
      {"\\docs\\sub\\", 0, {"docs", "sub"}},
      {"//docs///sub/", 0, {"docs", "sub"}},
      {"my%20docs/note.txt", 0, {"my docs", "note.txt"}},
      {"a%2520b", 0, {"a%2520b"}},  // nothing is decoded twice
      {"%2e%2e/x", 0, {"%2e%2e", "x"}},  // nothing else is decoded
      {"./docs/./sub/.", 0, {"docs", "sub"}},
      {"docs/../pics", 0, {"pics"}},
      {"docs/..hidden/pics", 0, {"pics"}},  // a segment beginning with ".." goes up
      {"docs/sub/../../pics", 0, {"pics"}},
      {"docs/...", 0, {}},
      {"..", srverr::kShareParentRefused, {}},
      {"docs/../..", srverr::kShareParentRefused, {}},
      {"docs\\..\\..\\outside", srverr::kShareParentRefused, {}},
      {"docs/%2E%2E/..%20", 0, {"docs"}},  // "..%20" is ".. ", which goes up
      {"docs/sub/../../../etc", srverr::kShareParentRefused, {}},
      {std::string("docs\0/x", 7), srverr::kSharePathInvalid, {}},
      {"docs/a\x01" "b", srverr::kSharePathInvalid, {}},
      {"docs/a\nb", srverr::kSharePathInvalid, {}},
      {"docs/a\x7F", srverr::kSharePathInvalid, {}},
      {"docs/caf\xC3\xA9", 0, {"docs", "caf\xC3\xA9"}},
  };
  for (const TCase& c : cases) {
    // The vector starts with an old segment, so a splitter that appended to it instead of
    // replacing it would fail, most clearly where an empty list is expected.
    std::vector<std::string> segments{"stale"};
    ClearLastErr();
    const bool ok = SplitSharePath(c.Path, segments);
    EXPECT_EQ(ok, c.Code == 0) << c.Path;
    if (ok) {
      EXPECT_EQ(segments, c.Segments) << c.Path;
    } else {
      EXPECT_EQ(LastErr().Code, c.Code) << c.Path;
    }
  }
  ClearLastErr();
  std::vector<std::string> segments;
  ASSERT_FALSE(SplitSharePath("a/../..", segments));
  EXPECT_EQ(LastErr().Text, "Cannot go to this parent folder");
}

TEST_F(SharedFolderPaths, ResolutionCases) {
  // The folder a target has to stay inside. Following a first-level link or shortcut moves it to
  // the link's target, so ext/file.txt is measured against extfolder, and ext/escape is refused
  // for leaving that folder.
  enum TRoot { kShare, kExt, kUrl };
  struct TCase {
    std::string Path;
    uint16_t Code;      // 0: resolved
    bool Folder;
    std::string Local;  // below the share ("S/") or the outside folder ("O/")
    TRoot Root;
    std::string RequestPath;
  };
  // Local is where the path ends on disk and RequestPath is what the client asked for:
  // docs/sibling/photo.png lies in pics but keeps its requested name. Both web.url and Web.URL
  // exist, with different results, so the tree needs a file system that tells case apart.
  const TCase cases[] = {
      {"", 0, true, "S/", kShare, ""},
      {"docs", 0, true, "S/docs", kShare, "/docs"},
      {"docs/readme.txt", 0, false, "S/docs/readme.txt", kShare, "/docs/readme.txt"},
      {"my%20docs/note.txt", 0, false, "S/my docs/note.txt", kShare, "/my docs/note.txt"},
      {"docs/sibling", 0, true, "S/pics", kShare, "/docs/sibling"},  // a link that stays inside
      {"docs/sibling/photo.png", 0, false, "S/pics/photo.png", kShare, "/docs/sibling/photo.png"},
      {"docs/inner.url", 0, false, "S/docs/inner.url", kShare, "/docs/inner.url"},  // below the first level
      {"ext", 0, true, "O/extfolder", kExt, "/ext"},
      {"ext/file.txt", 0, false, "O/extfolder/file.txt", kExt, "/ext/file.txt"},
      {"ext/inside", 0, false, "O/extfolder/file.txt", kExt, "/ext/inside"},
      {"web.url", 0, true, "O/url folder", kUrl, "/web.url"},
      {"web.url/x.txt", 0, false, "O/url folder/x.txt", kUrl, "/web.url/x.txt"},
      {"Web.URL", 0, false, "S/Web.URL", kShare, "/Web.URL"},
      {"shortcut.lnk", 0, false, "S/shortcut.lnk", kShare, "/shortcut.lnk"},
      {"docs/up", srverr::kSharePathOutside, false, "", kShare, ""},
      {"ext/escape", srverr::kSharePathOutside, false, "", kShare, ""},
      {"ext/escape/x", srverr::kSharePathOutside, false, "", kShare, ""},
      {"docs/missing", srverr::kShareNotFound, false, "", kShare, ""},
      {"docs/loop", srverr::kShareNotFound, false, "", kShare, ""},
      {"docs/readme.txt/x", srverr::kShareNotFound, false, "", kShare, ""},
      {"remote.url", srverr::kShareNotFound, false, "", kShare, ""},
      {"badurl.url", srverr::kShareNotFound, false, "", kShare, ""},
      {"fifo", srverr::kShareNotFound, false, "", kShare, ""},
      {"docs/../..", srverr::kShareParentRefused, false, "", kShare, ""},
  };
  for (const TCase& c : cases) {
    std::vector<std::string> segments;
    TShareTarget target;
    ClearLastErr();
    // A path the splitter refuses never reaches the resolver, so docs/../.. keeps the splitter's
    // code. The share gets an extra slash here and none in the tests below; both forms have to
    // resolve.
    const bool ok = SplitSharePath(c.Path, segments) && ResolveSharePath(Tree.Share + "/", segments, target);
    ASSERT_EQ(ok, c.Code == 0) << c.Path << ": " << LastErr().Code << " " << LastErr().Text;
    if (!ok) {
      EXPECT_EQ(LastErr().Code, c.Code) << c.Path;
      continue;
    }
    const std::string local = c.Local.substr(0, 2) == "S/" ? Real(Tree.Share + "/" + c.Local.substr(2))
                                                            : Real(Tree.Outside + "/" + c.Local.substr(2));
    EXPECT_EQ(target.LocalPath, local) << c.Path;
    EXPECT_EQ(target.IsFolder, c.Folder) << c.Path;
    EXPECT_EQ(target.RequestPath, c.RequestPath) << c.Path;
    // Depth counts the requested segments, not the folders on disk: 0 for the top, 1 for ext and 3
    // for docs/sibling/photo.png.
    EXPECT_EQ(target.Depth, segments.size()) << c.Path;
    const std::string root = c.Root == kShare ? ShareReal
                             : c.Root == kExt ? Real(Tree.Outside + "/extfolder")
                                              : Real(Tree.Outside + "/url folder");
    EXPECT_EQ(target.Root, root) << c.Path;
    EXPECT_TRUE(PathInsideRoot(target.LocalPath, target.Root)) << c.Path;
  }
}

TEST_F(SharedFolderPaths, ErrorTextsNameTheRequestPath) {
  TShareTarget target;
  ASSERT_FALSE(ResolveSharePath(Tree.Share, {"docs", "missing"}, target));
  EXPECT_EQ(LastErr().Text, "File or Folder \"/docs/missing\" not found");
  ASSERT_FALSE(ResolveSharePath(Tree.Share, {"docs", "up"}, target));
  EXPECT_EQ(LastErr().Code, srverr::kSharePathOutside);
  EXPECT_NE(LastErr().Text.find("\"/docs/up\""), std::string::npos);
  // A missing share folder is a place that does not exist.
  ASSERT_FALSE(ResolveSharePath(Tree.Share + "-none", {}, target));
  EXPECT_EQ(LastErr().Code, srverr::kShareNotFound);
}

// kSharePathInvalid is expected even where the joined path would name an existing place, as docs
// followed by ".." does, so the form of a name decides, not what lies on the disk.
TEST_F(SharedFolderPaths, TheResolverRefusesSegmentsThatAreNotPlainNames) {
  // Segments come from the splitter; the resolver does not trust that.
  for (const std::vector<std::string>& segments : std::vector<std::vector<std::string>>{
           {".."}, {"docs", ".."}, {"."}, {""}, {"docs/../.."}, {"a\\b"}, {std::string("do\0cs", 5)}, {"do\x1F" "cs"}}) {
    TShareTarget target;
    // The cases all expect the same code, so an error left by the previous one would hide a case
    // that set none.
    ClearLastErr();
    EXPECT_FALSE(ResolveSharePath(Tree.Share, segments, target)) << segments.back();
    EXPECT_EQ(LastErr().Code, srverr::kSharePathInvalid) << segments.back();
  }
}

// ResolveShortcutPath changes its argument in place and has three outcomes: true with the target's
// path, true with an empty path for a shortcut without a usable local target, and false with the
// path untouched for what is not followed. A caller has to look at the path as well as the result.
TEST_F(SharedFolderPaths, ShortcutsAreFollowedOnlyForTheExactExtension) {
  std::string path = Tree.Share + "/web.url";
  EXPECT_TRUE(ResolveShortcutPath(path));
  EXPECT_EQ(path, Tree.Outside + "/url folder");
  ForceDirectories(Tree.Share + "/album.url");  // a folder, whatever its name
  TShareFixture::WriteText(Tree.Share + "/album.url/a.jpg", "jpg");
  for (const char* name : {"Web.URL", "shortcut.lnk", "docs", "album.url", "fifo"}) {
    path = Tree.Share + "/" + name;
    EXPECT_FALSE(ResolveShortcutPath(path)) << name;
    EXPECT_EQ(path, Tree.Share + "/" + name);
  }
  for (const char* name : {"remote.url", "badurl.url", "missing.url"}) {
    path = Tree.Share + "/" + name;
    EXPECT_TRUE(ResolveShortcutPath(path)) << name;
    EXPECT_EQ(path, "") << name;
  }
  // A file URL naming another computer is not a local place.
  TShareFixture::WriteText(Tree.Share + "/host.url", TShareFixture::Shortcut("file://fileserver/share"));
  path = Tree.Share + "/host.url";
  EXPECT_TRUE(ResolveShortcutPath(path));
  EXPECT_EQ(path, "");
  TShareFixture::WriteText(Tree.Share + "/local.url", TShareFixture::Shortcut("file://localhost" + Tree.Outside));
  path = Tree.Share + "/local.url";
  EXPECT_TRUE(ResolveShortcutPath(path));
  EXPECT_EQ(path, Tree.Outside);
  // The folder is walked as a folder of the share.
  TShareTarget target;
  ASSERT_TRUE(ResolveSharePath(Tree.Share, {"album.url", "a.jpg"}, target)) << LastErr().Text;
  EXPECT_EQ(target.Root, ShareReal);
  EXPECT_FALSE(target.IsFolder);
}

const TServerSharedEntry* Named(const TServerSharedEntries& list, const std::string& name) {
  for (int i = 0; i < list.Count(); ++i)
    if (list.GetItem(i)->Name == name) return list.GetItem(i);
  return nullptr;
}

TEST_F(SharedFolderPaths, ListingsLeaveOutWhatLeadsOut) {
  TShareTarget docs;
  ASSERT_TRUE(ResolveSharePath(Tree.Share, {"docs"}, docs));
  TServerSharedEntries list;
  ASSERT_TRUE(ListShareEntries(docs, 0, list));
  // Folders first, ".." last; "up" leads out and "loop" leads nowhere.
  EXPECT_EQ(Names(list), (std::vector<std::string>{"sibling", "sub", "big.bin", "inner.url", "readme.txt", ".."}));
  EXPECT_EQ(list.FolderPath, "/docs/");
  const TServerSharedEntry* big = list.GetItem(2);
  EXPECT_EQ(big->Size(), 10000u);
  EXPECT_FALSE(big->IsFolder());
  EXPECT_TRUE(list.GetItem(5)->IsFolder());

  TShareTarget ext;
  ASSERT_TRUE(ResolveSharePath(Tree.Share, {"ext"}, ext));
  ASSERT_TRUE(ListShareEntries(ext, 0, list));
  EXPECT_EQ(Names(list), (std::vector<std::string>{"file.txt", "inside", ".."}));
  EXPECT_EQ(list.FolderPath, "/ext/");
  // ".." of a shortcut's target is the share folder, not the target's parent.
  struct stat share {};
  ASSERT_EQ(::stat(ShareReal.c_str(), &share), 0);
  const uint64_t written = list.GetItem(2)->LastWriteTime();
  // The entry counts time in steps of 100 nanoseconds: a second gives 10,000,000 steps and the
  // nanoseconds are divided by 100, so 1.5 seconds of st_mtim adds 15,000,000 to the fixed offset.
  EXPECT_EQ(written, 116444736000000000ull + static_cast<uint64_t>(share.st_mtim.tv_sec) * 10000000ull +
                         static_cast<uint64_t>(share.st_mtim.tv_nsec) / 100);

  // Stands for a folder that was resolved and is gone by the time of the listing. Only LocalPath
  // changes, and the message still shows the requested path, so the disk layout stays out of it.
  TShareTarget gone = ext;
  gone.LocalPath += "-gone";
  ClearLastErr();
  EXPECT_FALSE(ListShareEntries(gone, 0, list));
  EXPECT_EQ(LastErr().Code, srverr::kShareListFailed);
  EXPECT_EQ(LastErr().Text, "Cannot list files in folder \"/ext/\"");
}

TEST_F(SharedFolderPaths, TheTopListingFollowsFirstLevelLinksAndHasNoParent) {
  TShareTarget top;
  ASSERT_TRUE(ResolveSharePath(Tree.Share, {}, top));
  TServerSharedEntries list;
  ASSERT_TRUE(ListShareEntries(top, 0, list));
  const std::vector<std::string> names = Names(list);
  EXPECT_EQ(std::count(names.begin(), names.end(), ".."), 0);
  EXPECT_EQ(list.FolderPath, "/");
  const TServerSharedEntry* ext = Named(list, "ext");
  ASSERT_NE(ext, nullptr);
  EXPECT_TRUE(ext->IsFolder());  // the link's target describes it
  EXPECT_EQ(ext->TypeName, ShareTypeName("ext", true));
  EXPECT_FALSE(ext->TypeName.empty());
  const TServerSharedEntry* lnk = Named(list, "shortcut.lnk");
  ASSERT_NE(lnk, nullptr);
  EXPECT_EQ(lnk->Size(), 7u);
  EXPECT_FALSE(lnk->IsFolder());
}

// No file is needed, as the function sees just a name and a folder flag. For a folder the
// extension does not count: folder.txt and x get the same type name.
TEST(SharedFolderTypes, TypeNamesComeFromTheNameAndKindAlone) {
  EXPECT_NE(ShareTypeName("a.txt", false), ShareTypeName("a.png", false));
  EXPECT_EQ(ShareTypeName("a.txt", false), ShareTypeName("other.txt", false));
  EXPECT_EQ(ShareTypeName("folder.txt", true), ShareTypeName("x", true));
  EXPECT_FALSE(ShareTypeName("a.pdf", false).empty());
}

}  // namespace
