// The shared folder's paths, listings and answers (see server/SharedFolder.h
// for the containment rules; the TBrowserServer routines at the end send
// what the free routines find).
//
// Find data of an entry: attributes 0x10 for a folder, 0x80 for a file;
// times as file times (100 ns units since 1601, UTC), the creation time
// from the file's birth time where the file system keeps one, else its
// last-write time.
#include "server/SharedFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <fmt/printf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QMimeDatabase>
#include <QString>
#include <QUrl>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "core/FileUtils.h"
#include "core/HookIds.h"
#include "core/Streams.h"
#include "core/UrlUtils.h"
#include "platform/Paths.h"
#include "server/AsyncStreams.h"
#include "server/Collaboration.h"
#include "server/OAsync.h"
#include "server/OBrowserSClient.h"
#include "server/RecordBlobs.h"
#include "server/ServerErrors.h"

namespace {

constexpr uint32_t kFileAttributeNormal = 0x80;
constexpr int32_t kShareListing = 0x8100 | chSharedFiles;
constexpr int32_t kShareFileProps = 0x8200 | chSharedFiles;
// File times count from 1601-01-01; Unix times from 1970-01-01.
constexpr uint64_t kUnixEpochAsFileTime = 116444736000000000ull;

bool HasControlCharacter(const std::string& text) {
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

// A name a walk may append: not empty, not "." or "..", no separator, no
// control character.
bool PlainSegment(const std::string& segment) {
  return !segment.empty() && segment != "." && segment.rfind("..", 0) != 0 &&
         segment.find('/') == std::string::npos && segment.find('\\') == std::string::npos &&
         !HasControlCharacter(segment);
}

bool RealPath(const std::string& path, std::string& real) {
  if (path.empty() || path.find('\0') != std::string::npos) return false;
  char buffer[PATH_MAX];
  if (!::realpath(path.c_str(), buffer)) return false;
  real = buffer;
  return true;
}

bool IsSymbolicLink(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool EndsWith(const std::string& text, const char* tail) {
  const std::string t(tail);
  return text.size() >= t.size() && text.compare(text.size() - t.size(), t.size(), t) == 0;
}

std::string JoinReal(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

uint64_t FileTimeOf(const struct statx_timestamp& t) {
  if (t.tv_sec < -11644473600LL) return 0;
  return kUnixEpochAsFileTime + static_cast<uint64_t>(t.tv_sec * 10000000LL) + t.tv_nsec / 100;
}

// Find data of the file at `path` (links followed, or not with `noFollow`);
// false when it cannot be examined.
bool FillFindData(const std::string& path, bool noFollow, TServerSharedEntry& entry) {
  struct statx sx;
  const int flags = AT_STATX_SYNC_AS_STAT | (noFollow ? AT_SYMLINK_NOFOLLOW : 0);
  if (::statx(AT_FDCWD, path.c_str(), flags, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return false;
  const bool folder = S_ISDIR(sx.stx_mode);
  const uint64_t written = FileTimeOf(sx.stx_mtime);
  const uint64_t created = (sx.stx_mask & STATX_BTIME) ? FileTimeOf(sx.stx_btime) : written;
  entry.SetFindData(folder ? kFileAttributeFolder : kFileAttributeNormal, created, FileTimeOf(sx.stx_atime), written,
                    folder ? 0 : sx.stx_size);
  return true;
}

std::string ReadWholeFile(const std::string& path) {
  TFileStream in(path, TFileStream::OpenRead);
  if (!in.IsOpen() || in.Size() > 1024 * 1024) return {};
  std::string bytes(static_cast<size_t>(in.Size()), '\0');
  bytes.resize(in.Read(bytes.data(), bytes.size()));
  return bytes;
}

}  // namespace

bool SplitSharePath(const std::string& path, std::vector<std::string>& segments) {
  segments.clear();
  if (HasControlCharacter(path)) {
    SetLastErr(srverr::kSharePathInvalid, 0, srverr::kSharePathInvalidText);
    return false;
  }
  std::string text;
  text.reserve(path.size());
  for (size_t i = 0; i < path.size(); ++i) {
    if (path.compare(i, 3, "%20") == 0) {
      text += ' ';
      i += 2;
    } else {
      text += path[i] == '\\' ? '/' : path[i];
    }
  }
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('/', start);
    if (end == std::string::npos) end = text.size();
    std::string segment = text.substr(start, end - start);
    start = end + 1;
    if (segment.empty() || segment == ".") continue;
    if (segment.rfind("..", 0) == 0) {
      if (segments.empty()) {
        SetLastErr(srverr::kShareParentRefused, 0, srverr::kShareParentRefusedText);
        return false;
      }
      segments.pop_back();
      continue;
    }
    segments.push_back(std::move(segment));
  }
  return true;
}

bool ResolveShortcutPath(std::string& path) {
  if (!EndsWith(path, ".url")) return false;
  // Only a regular file is a shortcut (and only one is read: a pipe of
  // that name would hold the server thread); a folder named so is a folder.
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    path.clear();
    return true;
  }
  if (!S_ISREG(st.st_mode)) return false;
  const std::string url = ResolveInternetShortcut(path);
  path.clear();
  if (url.empty() || !IsFileURL(url)) return true;
  const QUrl parsed(QString::fromStdString(url));
  if (!parsed.isValid() || !parsed.isLocalFile()) return true;
  const QString host = parsed.host();
  if (!host.isEmpty() && host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) != 0) return true;
  std::string local = parsed.path(QUrl::FullyDecoded).toStdString();
  if (local.empty() || local[0] != '/' || HasControlCharacter(local)) return true;
  path = std::move(local);
  return true;
}

bool PathInsideRoot(const std::string& path, const std::string& root) {
  if (root.empty() || path.empty()) return false;
  if (root == "/") return path[0] == '/';
  return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                          path[root.size()] == '/');
}

bool ResolveSharePath(const std::string& shareFolder, const std::vector<std::string>& segments,
                      TShareTarget& target) {
  target = TShareTarget{};
  auto notFound = [&target] {
    SetLastErr(srverr::kShareNotFound, 0, fmt::sprintf(srverr::kShareNotFoundText, target.RequestPath));
    return false;
  };
  std::string share = shareFolder;
  while (share.size() > 1 && share.back() == '/') share.pop_back();
  std::string current;
  if (!RealPath(share, current)) return notFound();
  target.Root = current;
  for (const std::string& segment : segments) {
    if (!PlainSegment(segment)) {
      SetLastErr(srverr::kSharePathInvalid, 0, srverr::kSharePathInvalidText);
      return false;
    }
    target.RequestPath += "/" + segment;
    std::string local = JoinReal(current, segment);
    std::string real;
    if (target.Depth == 0) {
      // The first level may lead anywhere: the shortcut's target becomes
      // the root of the rest of the walk.
      const bool shortcut = ResolveShortcutPath(local) || IsSymbolicLink(local);
      if (!RealPath(local, real)) return notFound();
      if (shortcut) target.Root = real;
    } else {
      if (!RealPath(local, real)) return notFound();
    }
    if (!PathInsideRoot(real, target.Root)) {
      SetLastErr(srverr::kSharePathOutside, 0, fmt::sprintf(srverr::kSharePathOutsideText, target.RequestPath));
      return false;
    }
    target.ParentPath = current;
    current = real;
    ++target.Depth;
  }
  struct stat st;
  if (::stat(current.c_str(), &st) != 0 || !(S_ISDIR(st.st_mode) || S_ISREG(st.st_mode))) return notFound();
  target.LocalPath = current;
  target.IsFolder = S_ISDIR(st.st_mode);
  return true;
}

std::string ShareTypeName(const std::string& name, bool folder) {
  static const QMimeDatabase database;
  const QMimeType type = folder ? database.mimeTypeForName(QStringLiteral("inode/directory"))
                                : database.mimeTypeForFile(QString::fromStdString(name), QMimeDatabase::MatchExtension);
  return type.isValid() ? type.comment().toStdString() : std::string();
}

const std::string& ShareIcon(bool folder, bool large) {
  static std::once_flag once;
  static std::string icons[4];
  std::call_once(once, [] {
    const char* names[4] = {"sharefile16.ico", "sharefile32.ico", "sharefolder16.ico", "sharefolder32.ico"};
    for (int i = 0; i < 4; ++i) icons[i] = ReadWholeFile(JoinPath(ProgramDir(), names[i]));
  });
  return icons[(folder ? 2 : 0) + (large ? 1 : 0)];
}

bool ListShareEntries(const TShareTarget& folder, int32_t flags, TServerSharedEntries& list) {
  list.Clear();
  list.FolderPath = folder.RequestPath + "/";
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.LocalPath.c_str()), ::closedir);
  if (!dir) {
    SetLastErr(srverr::kShareListFailed, 0, fmt::sprintf(srverr::kShareListFailedText, list.FolderPath));
    return false;
  }
  const bool top = folder.Depth == 0;
  while (const dirent* found = ::readdir(dir.get())) {
    const std::string name = found->d_name;
    if (name == "." || (name == ".." && top)) continue;
    auto entry = std::make_unique<TServerSharedEntry>();
    entry->Name = name;
    const std::string path = JoinReal(folder.LocalPath, name);
    bool described = false;
    if (name == "..") {
      // The folder above in the share's tree, never the one above a
      // shortcut's target.
      described = FillFindData(folder.ParentPath, false, *entry);
    } else if (!top && IsSymbolicLink(path)) {
      std::string real;
      if (!RealPath(path, real) || !PathInsideRoot(real, folder.Root)) continue;
      described = FillFindData(real, false, *entry);
    } else {
      // A first-level link whose target is gone still shows, as itself.
      described = FillFindData(path, false, *entry) || FillFindData(path, true, *entry);
    }
    if (!described) continue;
    const bool isFolder = entry->IsFolder();
    entry->TypeName = ShareTypeName(name, isFolder);
    if (flags & kShareSmallIcons) entry->SmallIcon = ShareIcon(isFolder, false);
    if (flags & kShareLargeIcons) entry->LargeIcon = ShareIcon(isFolder, true);
    list.AddSorted(std::move(entry));
  }
  return true;
}

// ---------------------------------------------------------------------------
// The server's side

bool TCollaboration::SplitSharePath(const std::string& path, std::vector<std::string>& segments) {
  return ::SplitSharePath(path, segments);
}

bool TCollaboration::ResolveSharePath(const std::vector<std::string>& segments, const TShareRequest& request) {
  TShareTarget target;
  if (!::ResolveSharePath(ShareFolder(), segments, target)) return false;
  return target.IsFolder ? ListShareFolder(target, request) : SendShareFile(target, request);
}

bool TCollaboration::ListShareFolder(const TShareTarget& folder, const TShareRequest& request) {
  TServerSharedEntries list;
  if (!ListShareEntries(folder, request.Flags, list)) return false;
  TMemoryStream s;
  list.SaveToStream(s, kRecordVersion);
  request.Session.SendMessage(kShareListing, static_cast<int32_t>(request.RequestId), s.TakeData());
  return true;
}

bool TCollaboration::SendShareFile(const TShareTarget& file, const TShareRequest& request) {
  // Opened here, without waiting on anything that is not a regular file, so
  // that a file that cannot be read is told before its properties. What is
  // checked is the open file, and that file is what the download sends:
  // whoever can write in the share folder may put another file (or a link
  // leading out) in its place at any moment, and a name opened again later
  // would find that one.
  auto checked = std::make_unique<TFileStream>(::open(file.LocalPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat st;
  std::string real;
  const int fd = checked->Descriptor();
  const bool readable = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                        RealPath("/proc/self/fd/" + std::to_string(fd), real) && PathInsideRoot(real, file.Root);
  if (!readable) {
    SetLastErr(srverr::kShareFileOpenFailed, 0, fmt::sprintf(srverr::kShareFileOpenFailedText, file.RequestPath));
    return false;
  }
  if (ShareFileChecked) ShareFileChecked(file.LocalPath);
  auto stream =
      std::make_unique<TAsyncGetSharedFile>(&request.Session, request.RequestId, file.LocalPath, std::move(checked));
  // A request id still in use by another stream is refused by StartStream
  // alone, before any properties go out.
  if (request.Session.FindAsync(static_cast<int32_t>(request.RequestId))) {
    StartStream(request.Session, std::move(stream));
    return true;
  }
  TSharedFileProps props;
  props.FilePath = file.RequestPath;
  props.FileSize = static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint64_t>(st.st_size), UINT32_MAX));
  props.RequestId = request.RequestId;
  request.Session.SendMessage(kShareFileProps, static_cast<int32_t>(request.RequestId), RecordText(props));
  StartStream(request.Session, std::move(stream));
  return true;
}
