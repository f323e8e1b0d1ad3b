/*
 * Writes and reads length-prefixed compressed streams and builds a file archive on them, in which
 * an entry record stands directly before its data. The archive object borrows a stream and keeps
 * the directory in memory, so Open must come before adding or extracting, and BaseFolder must be
 * set for names to resolve against. Adding writes the record twice, first to reserve its room and
 * then with the final offset and size. Extracting seeks to that offset and expands into a new
 * file. Failures are left in the thread's last error.
 */
#include "core/Compress.h"

#include <fcntl.h>
#include <fmt/printf.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <vector>

#include "core/ErrorRec.h"
#include "core/VersionedRecord.h"
#include "platform/Implode.h"
#include "platform/Paths.h"

namespace {

constexpr int64_t kMax32 = INT32_MAX;
constexpr size_t kCopyChunk = 65536;

bool FailCompress(uint16_t code, std::string text) {
  SetLastErr(code, 0, std::move(text));
  return false;
}

bool TooLarge(int64_t size) {
  return FailCompress(2009, fmt::sprintf("Size %d exceeds the format's 32-bit limit", size));
}

// Prefixes the last error's text, keeping its code.
bool WrapLastErr(const std::string& format, const std::string& name) {
  // The new text is built completely before the assignment, so the old text can be one of its own
  // arguments.
  LastErr().Text = fmt::sprintf(format, name, LastErr().Text);
  return false;
}

std::string ErrnoText(int number) {
  std::string text;
  SysErrorText(number, text);
  return text;
}

// Copies up to n bytes; returns the number copied.
int64_t CopyBytes(TStream& from, TStream& to, int64_t n) {
  // The buffer is no larger than the job: 100000 bytes go as 65536 and then 34464, and for n = 0
  // the loop does not run at all.
  std::vector<char> buffer(static_cast<size_t>(std::min<int64_t>(n, kCopyChunk)));
  int64_t done = 0;
  while (done < n) {
    const size_t want = static_cast<size_t>(std::min<int64_t>(n - done, kCopyChunk));
    const size_t got = from.Read(buffer.data(), want);
    const size_t put = got ? to.Write(buffer.data(), got) : 0;
    done += static_cast<int64_t>(put);
    // A short read or write ends the copy without an error of its own; callers notice it by
    // comparing the result with the count they asked for.
    if (got < want || put < got) break;
  }
  return done;
}

bool WriteRaw(TStream& s, const void* data, size_t size) { return s.Write(data, size) == size; }

// System file time: 100 ns units since 1 January 1601.
uint64_t FileTime(const struct statx_timestamp& t) {
  constexpr int64_t kEpochDelta = 11644473600;  // seconds from 1601 to 1970
  const int64_t seconds = t.tv_sec + kEpochDelta;
  // The start of 1970 gives 11644473600 * 10000000 = 116444736000000000. Times before 1601 would
  // be negative and become 0, since the result is unsigned.
  return seconds < 0 ? 0 : static_cast<uint64_t>(seconds) * 10000000u + t.tv_nsec / 100;
}

}  // namespace

bool CompressStream(uint8_t method, TStream& source, TStream& destination, void* sender,
                    const TCompressProgress& progress) {
  if (method != kCompressStored && method != kCompressImplode) return FailCompress(2002, "Invalid compression type");
  const int64_t count = source.Remaining();
  // A stored stream's length is known in advance, so an oversized source is refused before the
  // first byte is written.
  if (method == kCompressStored && count > kMax32) return TooLarge(count);
  if (!WriteRaw(destination, &method, 1)) return FailCompress(2003, "Unable to compress all of file");

  if (method == kCompressStored) {
    const int32_t length = static_cast<int32_t>(count);
    if (!WriteRaw(destination, &length, 4) || CopyBytes(source, destination, count) != count)
      return FailCompress(2003, "Unable to compress all of file");
    return true;
  }

  // The imploded length is known only at the end, so a zero is written here and overwritten later.
  // The destination must therefore be able to seek.
  const int64_t lengthPos = destination.Position();
  const int32_t placeholder = 0;
  if (!WriteRaw(destination, &placeholder, 4)) return FailCompress(2003, "Unable to compress all of file");
  TPKWareStreams pk(source, destination, count, sender, progress);
  // The limit keeps the output within what the length field can hold. WriteLimitHit below tells
  // this case from other codec failures; the full size is not known then, so the smallest size
  // past the limit, 2147483648, is reported.
  pk.WriteLimit = kMax32;
  if (int e = pk.Implode(); e != pkware::kOk) {
    if (pk.WriteLimitHit()) return TooLarge(kMax32 + 1);
    return FailCompress(2004, fmt::sprintf("File compression failed (%d)", e));
  }
  // After the length is patched the destination returns to this position, so that whatever is
  // written next follows the data instead of overwriting it.
  const int64_t end = destination.Position();
  const int32_t length = static_cast<int32_t>(pk.BytesWritten());
  if (!destination.SetPosition(lengthPos) || !WriteRaw(destination, &length, 4) || !destination.SetPosition(end))
    return FailCompress(2004, fmt::sprintf("File compression failed (%d)", pkware::kAbort));
  return true;
}

bool ExpandStream(TStream& source, TStream& destination, void* sender, const TCompressProgress& progress,
                  uint64_t maxOutput) {
  uint8_t method = 0;
  int32_t length = 0;
  if (source.Read(&method, 1) != 1) return FailCompress(2001, "Unable to expand all of file");
  if (method != kCompressStored && method != kCompressImplode) return FailCompress(2006, "Invalid file compression type");
  // The length is checked against the bytes that are left before any output is made. The check for
  // negative values also makes the unsigned cast below keep the value.
  if (source.Read(&length, 4) != 4 || length < 0 || length > source.Remaining())
    return FailCompress(2001, "Unable to expand all of file");
  // Fixed before any data is read, so the source ends up right after the record wherever the
  // decoder stopped reading.
  const int64_t recordEnd = source.Position() + length;

  if (method == kCompressStored) {
    // A stored record longer than the output limit is refused whole, with nothing written, rather
    // than cut to fit.
    if (static_cast<uint64_t>(length) > maxOutput || CopyBytes(source, destination, length) != length)
      return FailCompress(2001, "Unable to expand all of file");
  } else {
    TPKWareStreams pk(source, destination, length, sender, progress);
    if (int e = pk.Explode(maxOutput); e != pkware::kOk)
      return FailCompress(2005, fmt::sprintf("File decompression failed (%d)", e));
  }
  source.SetPosition(recordEnd);
  return true;
}

// The numbers take the same room whatever their value. AddFileTo relies on this when it writes the
// record again over the first one.
void TCompressedFileEntry::SaveToStream(TStream& s) const {
  WriteI32(s, CompressedSize);
  WriteI32(s, DataOffset);
  WriteStr(s, Name);
  WriteI32(s, Attributes);
  WriteValue<uint64_t>(s, CreationTime);
  WriteValue<uint64_t>(s, LastAccessTime);
  WriteValue<uint64_t>(s, LastWriteTime);
  WriteI64(s, Size);
}

// The fields must be read in exactly the order SaveToStream writes them, as nothing in the payload
// marks where one ends.
void TCompressedFileEntry::LoadFromStream(TStream& s) {
  CompressedSize = ReadI32(s);
  DataOffset = ReadI32(s);
  ReadStr(s, Name);
  Attributes = ReadI32(s);
  CreationTime = ReadValue<uint64_t>(s);
  LastAccessTime = ReadValue<uint64_t>(s);
  LastWriteTime = ReadValue<uint64_t>(s);
  Size = ReadI64(s);
}

namespace {

bool SaveEntry(TStream& s, const TCompressedFileEntry& entry) {
  return SaveBlock(s, kRecordVersion, TCompressedFileEntry::kRecordType,
                   [&](TStream& out, uint16_t) { entry.SaveToStream(out); });
}

}  // namespace

// Both separators are accepted, and the name is judged part by part: "a\..\b" is refused, while
// "a..b\c" passes because only a whole part equal to ".." counts. The path is set only on success.
bool EntryNameToPath(const std::string& base, const std::string& name, std::string& path) {
  std::string relative = name;
  std::replace(relative.begin(), relative.end(), '\\', '/');
  // A zero byte is refused because system calls take C strings and would see a shorter path than
  // the one checked here.
  if (relative.empty() || relative.front() == '/' || relative.find('\0') != std::string::npos) return false;
  // "C:..." names a drive on the system the format comes from.
  if (relative.size() >= 2 && relative[1] == ':' && std::isalpha(static_cast<unsigned char>(relative[0])))
    return false;
  size_t start = 0;
  // The comparison includes the size itself, so the part after the last separator is examined even
  // when it is empty; compare accepts a start equal to the size.
  while (start <= relative.size()) {
    size_t slash = relative.find('/', start);
    if (slash == std::string::npos) slash = relative.size();
    if (relative.compare(start, slash - start, "..") == 0) return false;
    start = slash + 1;
  }
  if (relative.back() == '/') return false;  // a folder, not a file
  path = JoinPath(base, relative);
  return true;
}

bool TCompressFiles::Open(TStream& stream) {
  Close();
  stream_ = &stream;
  // Offsets in entries are positions in the stream, not distances from where the archive begins,
  // so they are compared with the stream's own positions and size.
  const int64_t end = stream.Size();
  while (stream.Position() < end) {
    auto entry = std::make_unique<TCompressedFileEntry>();
    if (!LoadBlock(stream, TCompressedFileEntry::kRecordType,
                   [&](TStream& s, uint16_t) { entry->LoadFromStream(s); }))
      break;
    const int64_t recordEnd = stream.Position();
    // The data follows its record and stays inside the stream; anything else
    // would send the reader backwards or past the end.
    if (entry->DataOffset < recordEnd || entry->CompressedSize < 0 ||
        int64_t(entry->DataOffset) + entry->CompressedSize > end)
      return FailCompress(2007, fmt::sprintf("Invalid archive entry \"%s\" (data at %d, %d bytes, archive end %d)",
                                     entry->Name, entry->DataOffset, entry->CompressedSize, end));
    // Given the checks above, this is never before the end of the record just read, so the walk
    // cannot go back to an entry it has already taken.
    const int64_t next = int64_t(entry->DataOffset) + entry->CompressedSize;
    entries_.push_back(std::move(entry));
    if (!stream.SetPosition(next)) break;
  }
  return true;
}

void TCompressFiles::Close() {
  entries_.clear();
  stream_ = nullptr;
}

const TCompressedFileEntry* TCompressFiles::Items(int index) const {
  return index >= 0 && index < Count() ? entries_[static_cast<size_t>(index)].get() : nullptr;
}

bool TCompressFiles::AddFile(const std::string& name, bool compress) {
  if (!stream_) return FailCompress(2008, fmt::sprintf("Error opening file \"%s\" (%s)", name, "no archive is open"));
  // New entries go at the stream's end, whatever its current position. AddFileTo adds to the
  // directory only as its last step, so after a failure only the stream has to be cut back.
  const int64_t start = stream_->Size();
  if (AddFileTo(name, compress, start)) return true;
  // The error is copied first and put back afterwards, so the caller sees why the file was not
  // added, whatever the two stream calls do to the last error.
  const TDoErrorRec saved = LastErr();
  stream_->SetSize(start);
  stream_->SetPosition(start);
  LastErr() = saved;
  return false;
}

bool TCompressFiles::AddFileTo(const std::string& name, bool compress, int64_t start) {
  std::string path;
  if (!EntryNameToPath(BaseFolder, name, path))
    return FailCompress(2008, fmt::sprintf("Error opening file \"%s\" (%s)", name, "the name leaves the base folder"));
  TFileStream file(path, TFileStream::OpenRead);
  struct statx st {};
  int openError = file.IsOpen() ? 0 : file.Errno();
  if (!openError && statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &st) != 0) openError = errno;
  // Opening a folder for reading succeeds on Linux, so it has to be refused explicitly.
  if (!openError && S_ISDIR(st.stx_mode)) openError = EISDIR;
  if (openError) return FailCompress(2008, fmt::sprintf("Error opening file \"%s\" (%s)", path, ErrnoText(openError)));

  TCompressedFileEntry entry;
  entry.Name = name;
  // "docs/a.txt" is recorded as "docs\a.txt"; the path on disk was already worked out from the
  // name as given.
  std::replace(entry.Name.begin(), entry.Name.end(), '/', '\\');
  // Read-only means that nobody has write permission: mode 0444 gives 0x21, while 0644 gives 0x20.
  entry.Attributes = kFileAttrArchive | ((st.stx_mode & 0222) ? 0 : kFileAttrReadOnly);
  // Not every file system records a creation time; the mask tells whether it was delivered, and
  // the modification time stands in when it was not.
  entry.CreationTime = FileTime((st.stx_mask & STATX_BTIME) ? st.stx_btime : st.stx_mtime);
  entry.LastAccessTime = FileTime(st.stx_atime);
  entry.LastWriteTime = FileTime(st.stx_mtime);
  entry.Size = static_cast<int64_t>(st.stx_size);

  // From here on a failure names the file and the archive is cut back.
  auto failed = [&](bool recorded) {
    // The flag says whether the failing call has already set the last error. A failed seek has
    // not, so a general error is recorded first, giving the prefix a text to stand before.
    if (!recorded) FailCompress(2003, "Unable to compress all of file");
    return WrapLastErr("Error Adding file %s to archive - %s", name);
  };
  if (!stream_->SetPosition(start)) return failed(false);
  // This first copy holds zero for offset and compressed size. It only takes up the room, so that
  // the position behind it is known.
  if (!SaveEntry(*stream_, entry)) return failed(true);
  const int64_t dataOffset = stream_->Position();
  if (dataOffset > kMax32) {
    TooLarge(dataOffset);
    return failed(true);
  }
  if (!CompressStream(compress ? kCompressImplode : kCompressStored, file, *stream_)) return failed(true);
  const int64_t end = stream_->Position();
  // The span includes the stream's five-byte head, so it can pass the limit when the data alone
  // does not: 2147483647 bytes of data give 2147483652.
  if (end - dataOffset > kMax32) {
    TooLarge(end - dataOffset);
    return failed(true);
  }
  entry.DataOffset = static_cast<int32_t>(dataOffset);
  entry.CompressedSize = static_cast<int32_t>(end - dataOffset);
  // Goes back to replace the reserved record with the final one, then returns to the end of the
  // data.
  if (!stream_->SetPosition(start)) return failed(false);
  if (!SaveEntry(*stream_, entry)) return failed(true);
  if (!stream_->SetPosition(end)) return failed(false);
  entries_.push_back(std::make_unique<TCompressedFileEntry>(std::move(entry)));
  return true;
}

bool TCompressFiles::ExtractFile(int index, const std::string& displayName) {
  const TCompressedFileEntry* entry = Items(index);
  // A bad index or a closed archive gives false and leaves the last error unchanged.
  if (!entry || !stream_) return false;
  std::string target;
  if (!EntryNameToPath(BaseFolder, entry->Name, target))
    return FailCompress(2010, fmt::sprintf("Error creating file \"%s\" (%s)", entry->Name, "the name leaves the target folder"));
  const std::string folder = ExtractFileDir(target);
  if (!folder.empty() && !ForceDirectories(folder))
    return FailCompress(2011, fmt::sprintf("Error creating folder %s - %s", folder, ErrnoText(errno)));

  // The inner block ends the file stream's life before the file is deleted or its mode is changed.
  bool ok;
  {
    TFileStream file(target, TFileStream::Create);
    if (!file.IsOpen())
      return FailCompress(2010, fmt::sprintf("Error creating file \"%s\" (%s)", target, ErrnoText(file.Errno())));
    // The entry's recorded size caps the output. A negative one counts as 0, because the cast to
    // unsigned would turn -1 into the largest limit there is.
    ok = stream_->SetPosition(entry->DataOffset)
             ? ExpandStream(*stream_, file, nullptr, {}, static_cast<uint64_t>(std::max<int64_t>(entry->Size, 0)))
             : FailCompress(2001, "Unable to expand all of file");
  }
  if (!ok) {
    // A partly written file must not pass for the archived one.
    ::unlink(target.c_str());
    return WrapLastErr("Error Adding extracting file %s from archive - %s", displayName);
  }
  // Of the recorded attributes only read-only is applied, by clearing all three write bits: 0644
  // becomes 0444. It comes last, when the content is complete.
  if (entry->Attributes & kFileAttrReadOnly) {
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) ::chmod(target.c_str(), st.st_mode & ~mode_t(0222));
  }
  return true;
}
