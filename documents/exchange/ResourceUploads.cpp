/*
 * Turns a local file, a stream, a web address or an edited copy into a TUploadJob and hands it to
 * fDeps.Steps, which carries on from there. Files, streams and finished fetches meet in
 * StartUpload; an edited copy builds its own job because its record is already complete. A URL is
 * first fetched into memory, listed in the client's transfer list, and continued by FetchDone on a
 * later turn of the event loop. Failures found after the caller has returned can only be posted to
 * the hub, while immediate ones also set the last error in most paths. Temporary files belong to
 * the code here until a job takes them as MadeFile. Looking up a URL's file type and deleting
 * resources stand apart from the upload path.
 */
#include "documents/exchange/ResourceUploads.h"

#include <fmt/format.h>
#include <fmt/printf.h>
#include <sys/stat.h>

#include <QApplication>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPointer>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "core/ErrorRec.h"
#include "core/FileUtils.h"
#include "core/HookIds.h"
#include "core/UrlUtils.h"
#include "core/ogeturl.h"
#include "core/ohooks.h"
#include "core/records/DownloadStatus.h"
#include "core/records/EnumProject.h"
#include "core/records/ProjectCategories.h"
#include "core/records/RecordCollection.h"
#include "core/records/ResourceFields.h"
#include "documents/exchange/UploadRecord.h"
#include "documents/exchange/UrlFileInfo.h"
#include "platform/Paths.h"
#include "rpc/BrowserClient.h"
#include "ui/forms/FBase.h"

namespace {

// The hub event PostFailure posts: 0x0B moved up one byte gives 0x0B00, combined with the resource
// job hook id.
constexpr int32_t kJobFailed = (0x0B << 8) | hkResourceJob;
constexpr int kHttpOk = 200;

// What a fetch that had no 200 answer says, by the answer's meaning.
std::string HttpStatusText(int status) {
  // FetchDone asks this only when the transfer itself reported no error. A status that fits no
  // group, such as 500, or 0 when no response came, ends as the general "download failure".
  if (status == 404 || status == 410) return "requested resource not found";
  if (status == 401 || status == 403 || status == 407) return "authentication required";
  if (status >= 300 && status < 400) return "redirect failed";
  return "download failure";
}

// The extension the MIME database gives a content type ("" when unknown).
std::string ExtensionOfContentType(const std::string& contentType) {
  // Gives the suffix with its dot, so "application/pdf" becomes ".pdf". An empty result lets
  // GetURLFileType fall back on the name in the URL.
  const QMimeType type = QMimeDatabase().mimeTypeForName(QString::fromStdString(contentType));
  if (!type.isValid() || type.preferredSuffix().isEmpty()) return {};
  return "." + type.preferredSuffix().toStdString();
}

std::string ContentTypeOfExtension(const std::string& extension) {
  if (extension.empty()) return {};
  // The database matches whole file names, so ".pdf" is looked up as "name.pdf"; MatchExtension
  // keeps it from opening such a file. The default type only means that nothing matched and is
  // returned as "".
  const QMimeType type = QMimeDatabase().mimeTypeForFile(QStringLiteral("name") + QString::fromStdString(extension),
                                                         QMimeDatabase::MatchExtension);
  return type.isValid() && !type.isDefault() ? type.name().toStdString() : std::string();
}

}  // namespace

// A URL being fetched before its upload (a job of kind 4).
struct TResourceUploads::TFetch {
  int32_t ProjectId = 0;
  TEnumResource Resource;  // the template, its source URL set
  std::string Category, Password;
  std::shared_ptr<TGetURL> Getter;
  // Shared with the getter, which writes the body here; FetchDone reads it once the transfer has
  // ended.
  std::shared_ptr<TMemoryStream> Data;
  bool Answered = false;  // the answer was 200
  int Status = 0;         // the answer's status
  uint64_t Serial = 0;    // names the fetch to its posted end
};

// Copies the whole source into a new temporary file that the caller then owns. On failure it
// returns "" with errno set, and callers build their message from errno at once. An empty source
// is no failure and gives an empty file.
std::string WriteUploadCopy(const std::string& name, TStream& source) {
  const std::string file = CreateUniqueTempFile(SafeBaseName(name));
  if (file.empty()) return {};
  TFileStream out(file, TFileStream::Create);
  // Rewinds first, because a stream that has just been filled by a download stands at its end.
  bool written = out.IsOpen() && source.SetPosition(0);
  char buffer[64 * 1024];
  // Copies in blocks of 65536 bytes: 150000 bytes go as 65536, 65536 and 18928, then a read of 0
  // ends the loop. A short write, as on a full disk, counts as failure.
  while (written) {
    const size_t n = source.Read(buffer, sizeof buffer);
    if (n == 0) break;
    written = out.Write(buffer, n) == n;
  }
  if (!written) {
    // Saved before the remove, which may change errno. EIO stands in when the failure left errno
    // at 0, so the caller never reports "Success".
    const int error = out.IsOpen() ? (errno ? errno : EIO) : out.Errno();
    std::remove(file.c_str());
    errno = error;
    return {};
  }
  return file;
}

TResourceUploads::TResourceUploads(TDeps deps) : fDeps(deps) {}

// StopFetch erases the fetch it is given, so the list shrinks until the loop ends. It also removes
// the transfer entry, so the client must still be alive here.
TResourceUploads::~TResourceUploads() {
  while (!fFetches.empty()) StopFetch(fFetches.back().get());
}

// Uses the hub given in the dependencies, then the client's own, then the main hub. With none of
// them the message is dropped.
void TResourceUploads::PostFailure(uint16_t code, const std::string& text) const {
  THooks* hub = fDeps.Hub ? fDeps.Hub : fDeps.Client.OwnHub() ? fDeps.Client.OwnHub() : MainHub();
  if (hub) hub->Post(kJobFailed, 0, ErrorRecToStr({code, 0, text}));
}

// Ownership passes only when the flag is set and the file lies directly in the temporary folder; a
// subfolder does not match. A flagged file elsewhere is still uploaded, but is not handed over for
// deletion.
bool TResourceUploads::UploadFile(int32_t projectId, const std::string& file, const std::string& password,
                                  uint32_t flags, const TEnumResource& resource, const std::string& category) {
  // A copy made for the upload in the private temporary folder is handed
  // over with it; a file anywhere else stays its owner's.
  const bool handedOver = (flags & kUploadMadeCopy) != 0 && ExtractFileDir(file) == TempDir();
  return StartUpload(projectId, file, handedOver ? file : std::string(), password, flags, resource, category);
}

// A non-empty madeFile passes to this call: it is deleted on failure and goes to the job as
// MadeFile on success. Callers must not touch it afterwards in either case.
bool TResourceUploads::StartUpload(int32_t projectId, const std::string& file, const std::string& madeFile,
                                   const std::string& password, uint32_t flags, const TEnumResource& resource,
                                   const std::string& category) {
  // A file this call made and cannot hand on is gone with the failure.
  auto failed = [&](uint16_t code, const std::string& text) {
    SetLastErr(code, 0, text);
    PostFailure(code, text);
    if (!madeFile.empty()) std::remove(madeFile.c_str());
    return false;
  };
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return failed(kUploadFileFailed, fmt::sprintf(kFileNotFoundText, file, errno));
  // Folders, pipes, devices and sockets are no content to store (a pipe
  // would also block the read).
  if (!S_ISREG(info.st_mode)) return failed(kUploadFileFailed, fmt::sprintf(kNotAValidFileText, file));
  auto job = std::make_unique<TUploadJob>();
  job->ProjectId = projectId;
  job->Resource = CompleteUploadRecord(resource, file);
  job->Category = category;
  job->Password = password;
  job->Flags = flags;
  job->LocalFile = file;
  job->MadeFile = madeFile;
  auto source = std::make_unique<TFileStream>(file, TFileStream::OpenRead);
  if (!source->IsOpen())
    return failed(kUploadFileFailed, fmt::sprintf(kUploadFileFailedText, file, std::strerror(source->Errno())));
  // The last check that can fail is behind us. The category is sent to the server only after this
  // point, so a rejected file leaves no new category there.
  job->Source = std::move(source);
  // The server adds the category when it is new.
  if (!category.empty()) fDeps.Client.CategoryUpdate(projectId, CategoryToStr({0, category}));
  job->TransferFile = NewTempFileName("KVR");
  fDeps.Steps.StartUpload(std::move(job));
  return true;
}

// Returns 0 when the fetch has started, 1 for a URL that cannot be parsed, otherwise the
// downloader's error code. Those immediate failures only set the last error; later ones are posted
// by FetchDone.
int TResourceUploads::UploadURL(int32_t projectId, const std::string& url, const std::string& password,
                                const TEnumResource& resource, const std::string& category) {
  TURLParts parts;
  if (!CrackURL(url, parts)) {
    SetLastErr(kUrlInvalid, 0, fmt::sprintf(kUrlInvalidText, url));
    return 1;
  }
  auto owned = std::make_unique<TFetch>();
  TFetch* fetch = owned.get();
  fetch->ProjectId = projectId;
  fetch->Resource = resource;
  SetResourceSourceUrl(fetch->Resource, url);
  // The name is needed later for the transfer caption, the temporary copy and the messages, so a
  // template without one takes it from the URL.
  if (ResourceFileName(fetch->Resource).empty()) SetStoredFileName(fetch->Resource, TitleFromURL(url, ""));
  fetch->Category = category;
  fetch->Password = password;
  fetch->Data = std::make_shared<TMemoryStream>();
  fetch->Getter = TGetURL::Create();
  fetch->Getter->Stream = fetch->Data;
  fetch->Getter->OnResponse = [fetch](TGetURL&, int status) {
    fetch->Status = status;
    if (status == kHttpOk) fetch->Answered = true;
  };
  // The queued call carries this number instead of the pointer: the fetch may be stopped and freed
  // before the call runs, and a new fetch could then sit at the same address.
  const uint64_t serial = fetch->Serial = ++fLastSerial;
  fetch->Getter->OnDone = [this, serial](TGetURL&) {
    // Ended on the next turn of the loop: the downloader is still inside its own call.
    QMetaObject::invokeMethod(
        &fContext, [this, serial] { FetchDone(serial); }, Qt::QueuedConnection);
  };
  TBrowserClient& client = fDeps.Client;
  fetch->Getter->OnProgress = [&client, fetch](TGetURL&, const std::string&, int, int64_t done, int64_t total) {
    // Progress takes 32-bit values: 3221225472 bytes show as 2147483647, and a negative size
    // becomes 0.
    auto clamped = [](int64_t n) { return static_cast<int32_t>(std::clamp<int64_t>(n, 0, INT32_MAX)); };
    client.Transfers.SetProgress(fetch, clamped(done), clamped(total));
  };
  // Listed before the transfer entry and the download start, so a stop or an early end finds it.
  // The list holds owning pointers, so the raw pointer in the handlers stays valid when the list
  // grows.
  fFetches.push_back(std::move(owned));
  client.Transfers.Add(
      fetch, kFetchTransferKind, nullptr, [this, fetch](const void*) { StopFetch(fetch); },
      fmt::sprintf(kDownloadingResourceText, ResourceFileName(fetch->Resource)));
  const int32_t result = fetch->Getter->Get(url);
  if (result == 0) return 0;
  // An end already queued by the getter does no harm: FetchDone no longer finds the serial and
  // returns.
  client.Transfers.Remove(fetch);
  EndFetch(fetch);
  SetLastErr(kUrlFetchFailed, 0, fmt::sprintf(kUrlFetchFailedText, url, UrlMonErrorText(result)));
  return result;
}

// Runs from the event loop after the downloader has left its own call. It either posts one failure
// or passes the body on as a temporary file, and then frees the fetch.
void TResourceUploads::FetchDone(uint64_t serial) {
  const auto known = std::find_if(fFetches.begin(), fFetches.end(), [&](const auto& f) { return f->Serial == serial; });
  if (known == fFetches.end()) return;  // stopped meanwhile
  TFetch* fetch = known->get();
  const std::string url = ResourceSourceUrl(fetch->Resource);
  std::string host;
  const std::string place = ShortUrlPlace(url, &host);
  const int32_t result = fetch->Getter->ResultCode();
  fDeps.Client.Transfers.Remove(fetch);
  if (result != 0 || !fetch->Answered) {
    // A transfer error takes precedence over the HTTP status. With result 0 and status 404 the
    // reason is "requested resource not found".
    const std::string reason = result != 0 ? UrlMonErrorText(result) : HttpStatusText(fetch->Status);
    PostFailure(kUrlDownloadFailed,
                fmt::sprintf(kUrlDownloadFailedText, place, host, reason) + "\r\n\r\n" + kUrlNotAvailableText);
  } else if (fetch->Data->Size() == 0) {
    PostFailure(kUrlEmpty, fmt::sprintf(kUrlEmptyText, place, host) + "\r\n\r\n" + kUrlNotAvailableText);
  } else {
    const std::string name = ResourceFileName(fetch->Resource);
    const std::string file = WriteUploadCopy(name, *fetch->Data);
    if (file.empty())
      PostFailure(kSaveContentFailed, fmt::sprintf(kSaveContentFailedText, name, std::strerror(errno)));
    else
      StartUpload(fetch->ProjectId, file, file, fetch->Password, kUploadFetchedFlags, fetch->Resource, fetch->Category);
  }
  // Must come last, since it frees the fetch whose fields the upload above still reads.
  EndFetch(fetch);
}

// Ends a fetch silently: no failure is posted for a stop. The pointer is invalid afterwards.
void TResourceUploads::StopFetch(TFetch* fetch) {
  fDeps.Client.Transfers.Remove(fetch);
  EndFetch(fetch);
}

void TResourceUploads::EndFetch(TFetch* fetch) {
  if (fetch->Getter) {
    // The handlers hold the raw fetch pointer, so they are cleared before Abort, which might call
    // them, and before the erase below frees the fetch.
    fetch->Getter->OnDone = nullptr;
    fetch->Getter->OnResponse = nullptr;
    fetch->Getter->OnProgress = nullptr;
    if (fetch->Getter->Running()) fetch->Getter->Abort();
    fetch->Getter.reset();
  }
  std::erase_if(fFetches, [&](const auto& f) { return f.get() == fetch; });
}

// Returns 0 when the upload has started and 1 when it failed, with the failure already posted. The
// source is read from its start, whatever its position, and is no longer needed after the return.
int TResourceUploads::UploadStream(int32_t projectId, TStream& source, const std::string& password,
                                   const TEnumResource& resource, const std::string& category) {
  const std::string file = WriteUploadCopy(ResourceFileName(resource), source);
  if (file.empty()) {
    PostFailure(kStreamFileFailed, fmt::sprintf(kStreamFileFailedText, errno));
    return 1;
  }
  return StartUpload(projectId, file, file, password, kUploadFetchedFlags, resource, category) ? 0 : 1;
}

// Uploads a snapshot, so changes saved to the local file afterwards do not reach this job. Earlier
// uploads of the same resource are ended first. The edit's record is kept as it is, apart from the
// size.
bool TResourceUploads::UploadEditedCopy(const TEditedCopy& edit) {
  fDeps.Steps.EndUploadsOf(edit.ProjectId, edit.Resource.Id);
  const std::string name = ResourceFileName(edit.Resource);
  auto failed = [&](const std::string& file, const std::string& reason) {
    const std::string text = fmt::sprintf(kUploadFileFailedText, file, reason);
    SetLastErr(kEditedCopyFailed, 0, text);
    PostFailure(kEditedCopyFailed, text);
    return false;
  };
  const std::string copy = CreateUniqueTempFile(SafeBaseName(name));
  if (copy.empty()) return failed(edit.LocalFile, std::strerror(errno));
  // Opened only to learn whether the file is readable and, if not, why; CopyFileStreamed works
  // from the names. A copy that fails after a good open is reported as EIO.
  auto source = std::make_unique<TFileStream>(edit.LocalFile, TFileStream::OpenRead);
  if (!source->IsOpen() || !CopyFileStreamed(edit.LocalFile, copy)) {
    const int error = source->IsOpen() ? EIO : source->Errno();
    std::remove(copy.c_str());
    return failed(edit.LocalFile, std::strerror(error));
  }
  // Replaces the handle on the user's file with one on the copy, which is what the job reads.
  source = std::make_unique<TFileStream>(copy, TFileStream::OpenRead);
  if (!source->IsOpen()) {
    std::remove(copy.c_str());
    return failed(copy, std::strerror(source->Errno()));
  }
  auto job = std::make_unique<TUploadJob>();
  job->ProjectId = edit.ProjectId;
  job->Resource = edit.Resource;
  // Keeps the low 32 bits: 3221225472 bytes are stored as -1073741824, and a cast back to unsigned
  // restores the size up to 4 GiB.
  job->Resource.Size = static_cast<int32_t>(static_cast<uint32_t>(source->Size()));
  job->Category = edit.Category;
  job->Password = edit.Password;
  job->Flags = edit.Flags & ~kEditJobHoldsLock;
  job->LocalFile = copy;
  job->MadeFile = copy;
  job->Source = std::move(source);
  job->TransferFile = NewTempFileName("KVR");
  fDeps.Steps.StartUpload(std::move(job));
  return true;
}

// Blocks until the type is known, the download fails or the user cancels. On false both results
// are empty.
bool TResourceUploads::GetURLFileType(const std::string& url, std::string& extension, std::string& contentType) {
  extension.clear();
  contentType.clear();
  TURLParts parts;
  if (!CrackURL(url, parts)) {
    MessageDlg(fmt::sprintf(kNotAValidUrlText, url), TMsgDlgType::Error, QMessageBox::Ok);
    return false;
  }
  // Other schemes are not contacted; the type is derived from the path's extension alone and may
  // stay empty.
  if (parts.SchemeNo != usHttp && parts.SchemeNo != usHttps) {
    extension = UrlPathExtension(url);
    contentType = ContentTypeOfExtension(extension);
    return true;
  }
  bool answered = false, ended = false;
  std::string type;
  QPointer<QMessageBox> box;
  // Works with or without the box. If the handlers run inside Get, only ended is set and the box
  // is never shown.
  auto close = [&] {
    ended = true;
    if (box) box->done(QMessageBox::Ok);
  };
  std::shared_ptr<TGetURL> getter = TGetURL::Create();
  getter->Stream = std::make_shared<TMemoryStream>();
  getter->OnResponse = [&](TGetURL& sender, int status) {
    // Another status does not close the box; OnDone does that when the transfer ends.
    if (status != kHttpOk) return;
    answered = true;
    type = ContentTypeOfHeaders(sender.ResponseHeaders());
    // The headers are all that is needed, so the body is cut off once the type has been copied.
    sender.Abort();
    close();
  };
  getter->OnDone = [&](TGetURL&) { close(); };
  const int32_t result = getter->Get(url);
  if (result == 0 && !ended) {
    std::string host;
    const std::string place = DoubleAmpersands(ShortUrlPlace(url, &host));
    TMessageForm form(std::string("Getting File Information:\r\n") +
                          fmt::sprintf("%s from %s", place, host.empty() ? std::string("location") : host),
                      TMsgDlgType::Information, QMessageBox::Cancel);
    form.setWindowTitle(QString::fromUtf8(kFileInformationCaption));
    form.setIconPixmap(QApplication::windowIcon().pixmap(32, 32));
    box = &form;
    // The form offers only Cancel, so Ok means that close() ended it. Any other result discards an
    // answer that may have come in meanwhile.
    if (RunModal(&form) != QMessageBox::Ok) answered = false;
    box = nullptr;
  }
  // The handlers point into this call: none may run after it.
  getter->OnResponse = nullptr;
  // Cleared before Abort, so that a cancelled call keeps ended at false and stays silent below.
  getter->OnDone = nullptr;
  if (getter->Running()) getter->Abort();
  if (!answered) {
    // Only a failed download has something to say: an answer other than
    // 200 or a Cancel is no error of the downloader's.
    if (!ended || getter->ResultCode() == 0) return false;
    if (!getter->ResultText().empty()) {
      DoError(kUrlInfoFailed, 0, fmt::sprintf("%s (%d)", getter->ResultText(), getter->ResultCode()));
    } else {
      std::string host;
      const std::string place = ShortUrlPlace(url, &host);
      DoError(
          kUrlInfoFailed, 0,
          fmt::sprintf(kUrlInfoFailedText, place, host.empty() ? std::string("location") : host, getter->ResultCode()) +
              "\r\n\r\n" + kUrlNoConnectionText);
    }
    return false;
  }
  contentType = type;
  if (!type.empty()) extension = ExtensionOfContentType(type);
  // The server's content type decides first; the name in the URL counts only when that type is
  // missing or has no known suffix.
  if (extension.empty()) extension = UploadNameExtension(TitleFromURL(url, ""));
  return true;
}

// Sends flag 2 only after the user has confirmed a permanent deletion, which is offered to
// administrators and in personal projects. With ask false the flag is 1 for everyone. A project
// the client does not know counts as not personal.
void TResourceUploads::DeleteResources(int32_t projectId, const std::vector<int32_t>& ids, bool ask) {
  if (ids.empty()) return;
  uint8_t flags = 1;
  if (ask) {
    const TEnumProject* project = fDeps.Client.Projects.Peek(projectId);
    const bool permanent = fDeps.Client.IsAdministrator() || (project && (project->Flags & pfPersonal) != 0);
    const std::string text =
        fmt::sprintf(permanent ? kDeletePermanentlyText : kDeleteText, static_cast<int>(ids.size()));
    if (MessageDlg(text, TMsgDlgType::Confirmation, QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok) return;
    flags = permanent ? 2 : 1;
  }
  std::string packed;
  // Each id goes as its four raw bytes in this machine's byte order, without separators, so three
  // ids make 12 bytes.
  for (int32_t id : ids) packed.append(reinterpret_cast<const char*>(&id), sizeof id);
  fDeps.Client.ResourceDeletePend(projectId, packed, flags);
}
