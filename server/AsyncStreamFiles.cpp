// The file step kinds: downloads (4096 bytes a step) and uploads (the
// client's chunks into a temporary file).
//
// Texts sent to the client name a file by its base name only: the server's
// folders are none of the client's business. A file error is reported once
// with 0x0B00; the stream then stays registered, doing nothing, until the
// client frees it.
#include <fmt/printf.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/FileUtils.h"
#include "platform/Paths.h"
#include <utility>

#include "server/AsyncStreams.h"
#include "server/OBrowserSClient.h"
#include "server/ServerErrors.h"

namespace {

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Passes the path through BaseName, so the text never carries a folder; `error` is an errno value.
TDoErrorRec FileError(const char* action, const std::string& path, int error) {
  return {srverr::kStreamFileFailed, 0,
          fmt::sprintf(srverr::kStreamFileFailedText, action, BaseName(path), std::strerror(error))};
}

}  // namespace

// ---------------------------------------------------------------------------
// Download

TAsyncFileDownload::TAsyncFileDownload(TBrowserSClient* session, const TStreamKind& kind, uint32_t handle,
                                       int32_t objectId, std::string path)
    : TAsyncBatchEnum(session, kind, handle, objectId), Path(std::move(path)) {}

TAsyncFileDownload::~TAsyncFileDownload() = default;

// Runs within the first step. The reason is read from fFile before the reset, and the null fFile
// left on failure means no file is held.
bool TAsyncFileDownload::Open() {
  fFile = std::make_unique<TFileStream>(Path, TFileStream::OpenRead);
  if (fFile->IsOpen()) return true;
  SendFailure(OpenError(std::strerror(fFile->Errno())));
  fFile.reset();
  return false;
}

TDoErrorRec TAsyncFileDownload::OpenError(const std::string& reason) const {
  return {srverr::kStreamFileFailed, 0, fmt::sprintf(srverr::kStreamFileFailedText, "open", BaseName(Path), reason)};
}

// Sends one chunk per call. With a BatchSize of 4096, a file of 10000 bytes goes out as 4096, 4096
// and 1808 bytes, the last without mcMoreChunks. An empty file still yields one empty chunk that
// is both first and last.
void TAsyncFileDownload::Step() {
  if (Done || fFailed || !Session) return;
  const bool first = !fFile;
  if (first && !Open()) {
    fFailed = true;
    EndTransfer();
    return;
  }
  // A file that shrank below the read position counts as having nothing left, which ends the
  // transfer with an empty chunk instead of a negative size.
  const int64_t left = std::max<int64_t>(fFile->Size() - fFile->Position(), 0);
  std::string data(static_cast<size_t>(std::min<int64_t>(left, BatchSize)), '\0');
  // Cleared so that a short read which sets no errno is reported as EIO, not with a stale error.
  errno = 0;
  if (!data.empty() && fFile->Read(data.data(), data.size()) != data.size()) {
    SendFailure(FileError("read", Path, errno != 0 ? errno : EIO));
    fFailed = true;
    EndTransfer();
    return;
  }
  const bool more = fFile->Position() < fFile->Size();
  if (!more) Done = true;
  Send(scChunk | (first ? mcFirstChunk : 0) | (more ? mcMoreChunks : 0), data);
  if (!more) EndTransfer();
}

void TAsyncFileDownload::EndTransfer() {
  fFile.reset();
  fEnded = true;
}

// Covers a stream freed before its last chunk. After a finished transfer this is the second call,
// and the fFileDeleted exchange keeps it from unlinking again.
TAsyncExportProject::~TAsyncExportProject() { EndTransfer(); }

void TAsyncExportProject::EndTransfer() {
  TAsyncFileDownload::EndTransfer();
  // The export file exists only for this download; once gone, its name may
  // be another stream's.
  if (!std::exchange(fFileDeleted, true)) ::unlink(Path.c_str());
}

// The size goes out from here, so the client has it before the first chunk. It is a 32-bit field,
// hence the cap at INT32_MAX for larger files.
bool TAsyncExportProject::Open() {
  if (!TAsyncFileDownload::Open()) return false;
  TMemoryStream size;
  WriteI32(size, static_cast<int32_t>(std::min<int64_t>(fFile->Size(), INT32_MAX)));
  Send(scDownloadSize, size.TakeData());
  return true;
}

TDoErrorRec TAsyncExportProject::OpenError(const std::string& reason) const {
  return {srverr::kExportFileOpenFailed, 0, fmt::sprintf(srverr::kExportFileOpenFailedText, BaseName(Path), reason)};
}

// ---------------------------------------------------------------------------
// Upload

TAsyncUpload::~TAsyncUpload() { EndTransfer(); }

// May run more than once, from a failure, the commit and the destructor. Clearing the path makes
// later calls harmless: they cannot unlink a file that has since taken the same name.
void TAsyncUpload::EndTransfer() {
  fFile.reset();
  if (!fTempPath.empty()) ::unlink(fTempPath.c_str());
  fTempPath.clear();
  fEnded = true;
}

// Does nothing when the file is already open. If opening fails, fTempPath stays set, so
// EndTransfer still removes whatever was created under that name.
bool TAsyncUpload::OpenTempFile(TDoErrorRec& error) {
  if (fFile) return true;
  errno = 0;
  fTempPath = NewTempFileName("KVR");
  if (!fTempPath.empty()) {
    fFile = std::make_unique<TFileStream>(fTempPath, TFileStream::OpenReadWrite);
    if (fFile->IsOpen()) return true;
    errno = fFile->Errno();
    fFile.reset();
  }
  const int number = errno != 0 ? errno : EIO;
  error = TempFileError(fTempPath.empty() ? std::string("KVR") : BaseName(fTempPath), std::strerror(number));
  return false;
}

TDoErrorRec TAsyncUpload::TempFileError(const std::string& name, const std::string& reason) const {
  return {srverr::kTempFileFailed, 0, fmt::sprintf(srverr::kTempFileFailedText, name, reason)};
}

bool TAsyncUpload::CreateTempFile() {
  TDoErrorRec error;
  if (OpenTempFile(error)) return true;
  SendFailure(error);
  return false;
}

// Chunks are appended in order of arrival; an empty one ends the upload, and anything after it is
// ignored.
void TAsyncUpload::Data(const std::string& chunk) {
  if (fCommitted || !Session) return;
  if (chunk.empty()) {
    fCommitted = true;
    Done = true;
    if (!fFailed && !fFile && !CreateTempFile()) fFailed = true;  // an empty file is a file too
    // Asked before Commit, so the answer cannot depend on what Commit changes.
    const bool endsNow = EndsWithCommit();
    if (fFailed) {
      // A failed upload is still committed, with null in place of the file, so the end of the
      // upload is handled there too.
      Commit(nullptr);
    } else {
      // Writing left the position at the end; Commit has to read from the start.
      fFile->SetPosition(0);
      Commit(fFile.get());
    }
    if (endsNow) EndTransfer();
    return;
  }
  if (fFailed) return;  // reported once; the rest of the upload is dropped
  if (!fFile && !CreateTempFile()) {
    fFailed = true;
    EndTransfer();
    return;
  }
  errno = 0;
  if (fFile->Write(chunk.data(), chunk.size()) != chunk.size()) {
    SendFailure(FileError("write", fTempPath, errno != 0 ? errno : ENOSPC));
    fFailed = true;
    EndTransfer();
    return;
  }
  // Acknowledges a chunk once it is written in full; a failed or dropped one gets no
  // acknowledgement.
  Send(scUploadAck, {});
}
