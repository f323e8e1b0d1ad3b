// The server's shared folder: a client's path turned into a place inside it,
// and the listing entries of what lies there.
//
// A client names a place with a path of segments ("/" or "\" between them,
// "%20" for a blank). SplitSharePath reduces it to plain names: "." and
// empty segments vanish and a segment beginning with ".." takes back the one
// before it, so no segment ever leaves the path by itself. ResolveSharePath
// walks the names from the share folder on.
//
// Containment (why the walk uses real paths): the share folder may hold
// shortcuts at its first level, a symbolic link or a ".url" file holding a
// file URL, which lead anywhere the server's owner chose. Below the first
// level nothing may lead further out: after every segment the real path
// (symbolic links resolved) must lie inside the root of the walk, which is
// the share folder itself, or the shortcut's real target when the first
// segment went through a shortcut. A symbolic link deeper down is followed
// only while it stays inside that root. NUL and control characters are
// refused in segments and in shortcut targets. ".lnk" files are plain files
// here; ".url" and ".lnk" files below the first level are plain files too.
//
// The routines set the thread's last error when they fail (2170, 2171,
// 2168, 7880, 7881; server/ServerErrors.h) and never throw.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/records/SharedEntries.h"

// The flags of a request for the shared folder.
constexpr int32_t kShareSmallIcons = 0x1;
constexpr int32_t kShareLargeIcons = 0x2;
constexpr int32_t kShareServed = 0x8;  // a request without it gets no answer

// Where a walk through the shared folder ended.
struct TShareTarget {
  std::string LocalPath;    // real path, no trailing "/"
  std::string ParentPath;   // real path of the folder above it in the share's tree ("" at the top)
  std::string Root;         // real path it had to stay inside
  std::string RequestPath;  // "/name/name" as the client sees it ("" at the top)
  size_t Depth = 0;         // segments walked
  bool IsFolder = false;    // else a regular file
};

// The client's path as plain segments; false with 7880 (a control
// character) or 2170 (".." above the top).
bool SplitSharePath(const std::string& path, std::vector<std::string>& segments);

// A first-level ".url" file (the extension compared exactly; a regular
// file) is replaced by the local path of the file URL it holds, which is
// empty when it holds no usable one (another scheme, a remote host, a
// control character) or is missing; true then. Any other path stays, false.
bool ResolveShortcutPath(std::string& path);

// Walks the segments from `shareFolder` (with or without its trailing "/").
// False with 2171 for a place that does not exist or is neither a folder
// nor a regular file, 7881 for one that leads out of its root, 7880 for a
// segment that is not a plain name.
bool ResolveSharePath(const std::string& shareFolder, const std::vector<std::string>& segments,
                      TShareTarget& target);

// Whether a real path is `root` or lies below it.
bool PathInsideRoot(const std::string& path, const std::string& root);

// The type name of an entry: the MIME database's description of the name's
// type, "folder"-like for folders; judged by the name and kind alone.
std::string ShareTypeName(const std::string& name, bool folder);

// The icon file shipped with the program for a folder or a file, small
// (16 pixels) or large (32); empty when it cannot be read.
const std::string& ShareIcon(bool folder, bool large);

// The listing of a resolved folder: every name but "." (and ".." at the
// top; below it, ".." describes the folder above in the share's tree), with
// the icons the flags ask for, in name order; FolderPath is the request path
// with "/" appended. Entries below the first level whose symbolic link
// leads out of the root are left out. False with 2168 when the folder
// cannot be read.
bool ListShareEntries(const TShareTarget& folder, int32_t flags, TServerSharedEntries& list);
