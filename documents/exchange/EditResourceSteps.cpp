/*
 * Does the file work of a job: making, stamping, keeping and deleting local copies, packing and
 * unpacking transfers, converting pictures, and finding the application for a file. A download
 * runs through ExpandTransfer, and an upload through CompressLocalCopy, with the JPEG and bitmap
 * conversions for picture edits on the plain copy. The steps work on paths and streams, not on
 * jobs, and show no boxes. Failures come back as false with a TDoErrorRec or a reason text, or as
 * a path that tells the outcome.
 */
#include "documents/exchange/EditResourceSteps.h"

#include <fmt/printf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QMimeDatabase>
#include <algorithm>
#include <cctype>
#include <cerrno>

#include "core/Compress.h"
#include "core/DesktopEntry.h"
#include "core/FileUtils.h"
#include "core/JpegUtils.h"
#include "core/MimeDefaults.h"
#include "core/Streams.h"
#include "core/records/ResourceFields.h"
#include "platform/Paths.h"

namespace {

std::string ErrnoText(int number) {
  std::string text;
  SysErrorText(number, text);
  return text;
}

// Takes what follows the last dot: "Report.TAR.GZ" gives "gz", while "README" and "name." give an
// empty string. The lambda takes unsigned char because std::tolower is undefined for negative
// values, which bytes of UTF-8 names can be where char is signed.
std::string LowerExtension(const std::string& name) {
  const size_t dot = name.find_last_of('.');
  if (dot == std::string::npos) return {};
  std::string ext = name.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext;
}

// The result is false in every case, so a step can fill its error and leave in one return
// statement.
bool Fail(TDoErrorRec& error, uint16_t code, const std::string& text) {
  error = {code, 0, text};
  return false;
}

// The step's progress for the compressor's own callback.
TCompressProgress CompressProgress(const TStepProgress& progress) {
  if (!progress) return {};
  return [progress](void*, int64_t done, int64_t total) { progress(done, total); };
}

}  // namespace

std::string ResourceShownFileName(const TEnumResource& resource) { return ResourceFileName(resource); }

// An empty result means that no file could be made. Otherwise the file already exists, readable
// and writable by its owner alone, before any content goes into it.
std::string NewLocalCopyFor(const std::string& fileName) {
  const std::string path = CreateUniqueTempFile(SafeBaseName(fileName));
  if (!path.empty()) ::chmod(path.c_str(), 0600);
  return path;
}

// A path that is missing, cannot be examined or is not a regular file gives the default stamp,
// which StampChanged reads through Exists.
TFileStamp StampOf(const std::string& path) {
  struct stat st {};
  TFileStamp stamp;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return stamp;
  stamp.Exists = true;
  // Seconds and nanoseconds are joined into one number so that two saves within the same second
  // still differ: 2 s and 5 ns become 2000000005. The cast comes first to make the multiplication
  // 64 bits wide.
  stamp.WriteTime = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  stamp.Size = static_cast<int64_t>(st.st_size);
  return stamp;
}

// A copy that is gone counts as unchanged, so there is nothing to save back. Otherwise a later
// time or a different size is enough; an earlier time with the same size is no change.
bool StampChanged(const TFileStamp& recorded, const TFileStamp& now) {
  if (!now.Exists) return false;
  return now.WriteTime > recorded.WriteTime || now.Size != recorded.Size;
}

bool SetLocalCopyReadOnly(const std::string& path, bool readOnly) {
  return ::chmod(path.c_str(), readOnly ? 0400 : 0600) == 0;
}

// True means that no file is left at the path, so an empty path and a file already gone both
// succeed. errno is read only after unlink has failed.
bool DeleteJobFile(const std::string& path) {
  if (path.empty()) return true;
  ::chmod(path.c_str(), 0600);
  return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

// Returns where the edit can be found from now on: the new path in KeptEditsDir, or `copy`
// unchanged when it does not exist or could not be moved. A caller can therefore name the result
// to the user in either case.
std::string KeepEditedCopy(const std::string& copy, bool stillOpen) {
  if (!FileExists(copy)) return copy;
  // The unique name is made as an empty file, then the copy takes its place
  // (or fills it, while the program may still save to the old path).
  const std::string kept = CreateUniqueFile(JoinPath(KeptEditsDir(), ExtractFileName(copy)));
  if (kept.empty()) return copy;
  // With the program still open the content is copied, so its old path stays valid for later
  // saves; otherwise rename replaces the empty file in one step. Rename works only within one file
  // system. If either way fails, the placeholder is removed below and the old path returned.
  if (stillOpen ? CopyFileStreamed(copy, kept) && ::chmod(kept.c_str(), 0600) == 0
                : ::rename(copy.c_str(), kept.c_str()) == 0)
    return kept;
  ::unlink(kept.c_str());
  return copy;
}

// True means that the file must not be opened, with the reason filled. It goes from cheap to
// costly: the extension, the first bytes, then the MIME type of the content. `reason` has to come
// in empty, since text in it after the byte test counts as a match.
bool IsExecutableKind(const std::string& path, const std::string& shownName, std::string& reason) {
  static const char* const kRunnableExtensions[] = {
      "exe", "com", "bat", "cmd", "scr", "pif", "msi", "jar", "desktop", "appimage", "sh", "bash", "csh", "ksh",
      "zsh", "run", "bin", "elf", "so", "vbs", "ps1", "apk", "deb", "rpm", "flatpakref", "command", "out"};
  // Both names are tested, because the name the user sees and the name on disk can carry different
  // extensions.
  for (const std::string& name : {shownName, ExtractFileName(path)}) {
    const std::string ext = LowerExtension(name);
    for (const char* runnable : kRunnableExtensions)
      if (ext == runnable) {
        reason = fmt::format("a file of type \".{}\" is never run", ext);
        return true;
      }
  }
  char head[4] = {};
  TFileStream file(path, TFileStream::OpenRead);
  const size_t n = file.IsOpen() ? file.Read(head, sizeof head) : 0;
  // Only the bytes actually read go into the string, so a file shorter than four bytes is not
  // compared with padding.
  const std::string magic(head, n);
  // The literal is split because a hex escape takes every hex digit after it: unsplit, the E of
  // ELF would become part of the escape. rfind with position 0 tests the start only.
  if (magic.rfind("\x7F" "ELF", 0) == 0) reason = "the file is a program";
  else if (magic.rfind("#!", 0) == 0) reason = "the file is a script";
  else if (magic.rfind("MZ", 0) == 0) reason = "the file is a Windows program";
  if (!reason.empty()) return true;
  const QMimeDatabase types;
  // MatchContent leaves the file name out of the decision, so a renamed program is still judged by
  // its bytes. inherits also catches types derived from the listed ones.
  const QMimeType type = types.mimeTypeForFile(QString::fromStdString(path), QMimeDatabase::MatchContent);
  for (const char* runnable : {"application/x-executable", "application/x-sharedlib", "application/x-desktop",
                               "application/x-shellscript", "application/java-archive", "application/x-msdownload",
                               "application/vnd.microsoft.portable-executable"})
    if (type.inherits(runnable)) {
      reason = fmt::format("a file of type \"{}\" is never run", runnable);
      return true;
    }
  return false;
}

// Goes from the path to its MIME type, then to the default desktop id, the entry file and its Exec
// line. A folder works too, as it has a MIME type of its own, which OpenFolderOf relies on.
bool DefaultApplicationCommand(const std::string& path, std::vector<std::string>& argv, std::string& reason) {
  const QMimeDatabase types;
  const std::string mime = types.mimeTypeForFile(QString::fromStdString(path)).name().toStdString();
  const TXdgDirs dirs = CurrentXdgDirs();
  const std::string id = DefaultDesktopId(dirs, mime);
  const std::string entry = id.empty() ? std::string() : FindDesktopFile(dirs, id);
  if (entry.empty()) {
    reason = fmt::format("no application is registered for {}", mime);
    return false;
  }
  TDesktopFile file;
  bool missing = false;
  std::string raw;
  // The conditions run in order and stop at the first failure, so Exec is split only from an entry
  // that was loaded and has one. A reason already given by then is kept; the general text fills in
  // only when there is none.
  if (!LoadKeyFile(entry, file, missing, reason) || missing || !file.RawValue("Desktop Entry", "Exec", raw) ||
      !SplitDesktopExec(UnescapeDesktopValue(raw), argv)) {
    if (reason.empty()) reason = fmt::format("the application entry \"{}\" has no command", id);
    return false;
  }
  // The path is added after the split, as one element, so blanks or quotes in it need no escaping.
  argv.push_back(path);
  return true;
}

// `shownOutput` serves the messages only; the bytes go to `output`. The output is created before
// the size test, so an empty transfer still leaves an empty file behind.
bool ExpandTransfer(const std::string& transfer, const std::string& output, const std::string& shownOutput,
                    const TStepProgress& progress, TDoErrorRec& error) {
  TFileStream in(transfer, TFileStream::OpenRead);
  if (!in.IsOpen())
    return Fail(error, editres::kExpandOpenFailed, fmt::sprintf(editres::kExpandOpenFailedText, transfer,
                                                                ErrnoText(in.Errno())));
  TFileStream out(output, TFileStream::Create, 0600);
  if (!out.IsOpen())
    return Fail(error, editres::kExpandCreateFailed,
                fmt::sprintf(editres::kExpandCreateFailedText, shownOutput, ErrnoText(out.Errno())));
  // An empty transfer is an empty resource.
  if (in.Size() == 0) return true;
  // Cleared first so that the text put into the message below comes from this expansion and not
  // from an earlier failure.
  ClearLastErr();
  if (!ExpandStream(in, out, nullptr, CompressProgress(progress)))
    return Fail(error, editres::kExpandFailed,
                fmt::sprintf(editres::kExpandFailedText, transfer, shownOutput, LastErr().Text));
  return true;
}

bool CompressLocalCopy(const std::string& localCopy, const std::string& transfer, const TStepProgress& progress,
                       int64_t& storedSize, TDoErrorRec& error) {
  TFileStream in(localCopy, TFileStream::OpenRead);
  if (!in.IsOpen())
    return Fail(error, editres::kCompressFailed,
                fmt::sprintf(editres::kCompressFailedText, localCopy, transfer, ErrnoText(in.Errno())));
  TFileStream out(transfer, TFileStream::Create, 0600);
  if (!out.IsOpen())
    return Fail(error, editres::kCompressCreateFailed,
                fmt::sprintf(editres::kCompressCreateFailedText, transfer, ErrnoText(out.Errno())));
  ClearLastErr();
  if (!CompressStream(kCompressImplode, in, out, nullptr, CompressProgress(progress)))
    return Fail(error, editres::kCompressFailed,
                fmt::sprintf(editres::kCompressFailedText, localCopy, transfer, LastErr().Text));
  // This is the size of the compressed file, not of the local copy, and it is set only on success.
  storedSize = out.Size();
  return true;
}

namespace {

// Reads the whole file into memory; false with the reason.
bool ReadWhole(const std::string& path, TMemoryStream& data, std::string& reason) {
  TFileStream in(path, TFileStream::OpenRead);
  if (!in.IsOpen()) {
    reason = ErrnoText(in.Errno());
    return false;
  }
  // A negative size is raised to zero before the cast, which would otherwise turn it into a huge
  // length.
  std::string bytes(static_cast<size_t>(std::max<int64_t>(in.Size(), 0)), '\0');
  // Fewer bytes than the size promised is a failure, so a picture cut short never reaches the
  // converter.
  if (in.Read(bytes.data(), bytes.size()) != bytes.size()) {
    reason = "short read";
    return false;
  }
  data = TMemoryStream(bytes);
  return true;
}

// Writes the bytes as the file `path` becomes under its new extension; the
// old file goes once the new one is whole.
bool WriteConverted(std::string& path, const std::string& extension, const std::string& bytes, std::string& reason) {
  const std::string target = ChangeFileExt(path, extension);
  TFileStream out(target, TFileStream::Create, 0600);
  if (!out.IsOpen() || out.Write(bytes.data(), bytes.size()) != bytes.size()) {
    reason = out.IsOpen() ? std::string("short write") : ErrnoText(out.Errno());
    return false;
  }
  // With the extension already right, as for "a.jpg" and ".jpg", target and path are the same
  // file, and deleting the old one would delete the result.
  if (target != path) DeleteJobFile(path);
  // The caller's path changes only after a complete write; on failure it keeps the old name.
  path = target;
  return true;
}

}  // namespace

// `path` goes in naming the JPEG and comes out naming the bitmap, such as "a.jpg" and then
// "a.bmp", so the caller has to go on with the new value. The picture is held in memory
// throughout, which lets the source be deleted after the write.
bool JpegCopyToBitmap(std::string& path, const std::string& shownName, TDoErrorRec& error) {
  TMemoryStream jpeg;
  std::string reason;
  if (!ReadWhole(path, jpeg, reason))
    return Fail(error, editres::kBitmapReadFailed, fmt::sprintf(editres::kUnableToOpenText, path, reason));
  TMemoryStream bitmap;
  ClearLastErr();
  if (!JPEGToBitmap(jpeg, bitmap))
    return Fail(error, editres::kBitmapConvertFailed,
                fmt::sprintf(editres::kBitmapConvertFailedText, shownName,
                             LastErr().Text.empty() ? std::string("not a JPEG picture") : LastErr().Text));
  if (!WriteConverted(path, ".bmp", bitmap.TakeData(), reason))
    return Fail(error, editres::kBitmapWriteFailed, fmt::sprintf(editres::kUnableToOpenText, path, reason));
  return true;
}

// The way back for an edited picture: `path` ends up with the .jpg extension. The thumbnail is
// made in the same conversion and handed over as bytes, only once the JPEG has been written, so a
// failure leaves the caller's value alone.
bool BitmapCopyToJpeg(std::string& path, std::string& thumbnail, TDoErrorRec& error) {
  TMemoryStream bitmap;
  std::string reason;
  if (!ReadWhole(path, bitmap, reason))
    return Fail(error, editres::kJpegReadFailed, fmt::sprintf(editres::kUnableToOpenText, path, reason));
  TMemoryStream jpeg, thumb;
  ClearLastErr();
  if (!BitmapToJPEG(bitmap, jpeg, &thumb, 75, 120))
    return Fail(error, editres::kJpegConvertFailed,
                fmt::sprintf(editres::kJpegConvertFailedText, path,
                             LastErr().Text.empty() ? std::string("not a bitmap") : LastErr().Text));
  if (!WriteConverted(path, ".jpg", jpeg.TakeData(), reason))
    return Fail(error, editres::kJpegWriteFailed, fmt::sprintf(editres::kUnableToOpenText, path, reason));
  thumbnail = thumb.TakeData();
  return true;
}
