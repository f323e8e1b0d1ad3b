// Content added to a project's resources from outside: a file of this
// computer, the document at a URL, a stream's bytes, or a saved copy of a
// resource being edited. Each ends as an upload job handed to the resource
// edit manager's compress, encipher and upload steps (IUploadSteps). Also
// here: a URL's content type and file extension before it is stored, and
// deleting resources.
//
// Failures found before a job exists are posted on the hub as resource job
// event 175, sub-code 0x0B, data 0 (no job), the error record as text: the
// manager reports them. UploadURL leaves its early failures as the thread's
// last error for its caller instead.
//
// Local files the uploads make lie in the private temporary folder under the
// resource's name made one safe file name (SafeBaseName), created
// exclusively. A job deletes only a file made for it there (TUploadJob::
// MadeFile), never a file its record or caller names elsewhere. GUI thread
// only: the downloader's events arrive on this thread, and the steps that
// end a fetch run as posted calls.
#pragma once

#include <QObject>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Streams.h"
#include "core/records/EnumResources.h"

class TBrowserClient;
class THooks;
class TGetURL;

// Error codes and texts.
constexpr uint16_t kUploadFileFailed = 5005;
inline constexpr const char* kFileNotFoundText = "Unable to locate file \"%s\" (%d)";
inline constexpr const char* kNotAValidFileText = "\"%s\" is not a valid file";
inline constexpr const char* kUploadFileFailedText = "Unable to upload file \"%s\" (%s)";
constexpr uint16_t kSaveContentFailed = 5011;
inline constexpr const char* kSaveContentFailedText = "Unable to save content to file '%s' (%s)";
constexpr uint16_t kUrlDownloadFailed = 5013;
inline constexpr const char* kUrlDownloadFailedText = "Unable to download requested file %s from %s (%s)";
inline constexpr const char* kUrlNotAvailableText =
    "The download file is not available. This could be due to your Security or Language settings or because the "
    "server was unable to retrieve the requested file";
constexpr uint16_t kEditedCopyFailed = 5029;
constexpr uint16_t kStreamFileFailed = 5062;
inline constexpr const char* kStreamFileFailedText = "Unable to create file for retrieving data (%d)";
constexpr uint16_t kUrlInfoFailed = 5114;
inline constexpr const char* kUrlInfoFailedText = "Cannot download %s from %s (%d)";
inline constexpr const char* kUrlNoConnectionText =
    "Connection with server could not be established or the server was unable to retrieve the requested file";
constexpr uint16_t kUrlEmpty = 5115;
inline constexpr const char* kUrlEmptyText = "Cannot download requested file %s from %s";
constexpr uint16_t kUrlFetchFailed = 5124;
inline constexpr const char* kUrlFetchFailedText = "Unable to retrieve URL '%s' (%s)";
constexpr uint16_t kUrlInvalid = 5125;
inline constexpr const char* kUrlInvalidText = "Unable to retrieve URL '%s' (invalid format)";
inline constexpr const char* kUrlTempFileFailedText = "Unable to create temporary file for retrieving URL '%s' (%d)";
inline constexpr const char* kNotAValidUrlText = "'%s' not a valid URL";
inline constexpr const char* kFileInformationCaption = "File Information";
inline constexpr const char* kDeletePermanentlyText = "Permanently delete %d resource(s) from project?";
inline constexpr const char* kDeleteText = "Delete %d resource(s) from project?";
inline constexpr const char* kDownloadingResourceText = "Downloading resource %s";

// Job flags the uploads set: the job made its local copy (0x02) from a
// fetch or stream (0x80); the edit job's lock (0x100) stays with the edit.
constexpr uint32_t kUploadMadeCopy = 0x02;
constexpr uint32_t kUploadFetched = 0x80;
constexpr uint32_t kUploadFetchedFlags = kUploadMadeCopy | kUploadFetched;
constexpr uint32_t kEditJobHoldsLock = 0x100;
// The transfer list's kind of a URL fetch.
constexpr uint32_t kFetchTransferKind = 4;

// An upload ready for the compress, encipher and upload steps.
struct TUploadJob {
  int32_t ProjectId = 0;
  TEnumResource Resource;  // the completed copy of the caller's record
  std::string Category;    // the project category to file it under; empty: the record's
  std::string Password;    // empty: stored as it is
  uint32_t Flags = 0;
  std::string LocalFile;            // what is uploaded
  std::string MadeFile;             // the temporary file this job made: the only file it deletes when it ends
  std::unique_ptr<TStream> Source;  // LocalFile open for reading
  std::string TransferFile;         // a new "KVR" temporary file the compressed bytes go to
};

// The resource edit manager's side of an upload.
class IUploadSteps {
 public:
  virtual ~IUploadSteps() = default;
  // Adds the job, posts its compress step and lists it as "Compressing
  // resource %s".
  virtual void StartUpload(std::unique_ptr<TUploadJob> job) = 0;
  // Ends every job of the resource that is compressing or uploading.
  virtual void EndUploadsOf(int32_t projectId, int32_t resourceId) = 0;
};

// What a saved copy of an edit job's local copy takes from the edit job.
struct TEditedCopy {
  int32_t ProjectId = 0;
  TEnumResource Resource;
  std::string LocalFile;
  std::string Category;
  std::string Password;
  uint32_t Flags = 0;
};

class TResourceUploads {
 public:
  struct TDeps {
    TBrowserClient& Client;
    IUploadSteps& Steps;
    THooks* Hub = nullptr;  // where failures are posted; null: the main hub
  };
  explicit TResourceUploads(TDeps deps);
  ~TResourceUploads();  // stops every fetch
  TResourceUploads(const TResourceUploads&) = delete;
  TResourceUploads& operator=(const TResourceUploads&) = delete;

  // The file as a new resource of the project (`resource` is the record's
  // template, `category` a category to file it under, added when new).
  // With kUploadMadeCopy a file directly in the private temporary folder
  // is the job's to delete; no other file ever is. True when the upload
  // job started.
  bool UploadFile(int32_t projectId, const std::string& file, const std::string& password, uint32_t flags,
                  const TEnumResource& resource, const std::string& category);
  // The document at the URL, fetched, then uploaded with the URL as its
  // source. 0 when the fetch started; else a failure left as the thread's
  // last error (5125, 5124).
  int UploadURL(int32_t projectId, const std::string& url, const std::string& password, const TEnumResource& resource,
                const std::string& category);
  // The whole stream (from its start) uploaded; 0 when the upload started, 1 after a failure.
  int UploadStream(int32_t projectId, TStream& source, const std::string& password, const TEnumResource& resource,
                   const std::string& category);
  // A copy of the edit job's local copy uploaded as the resource's new
  // content; the edit session and its lock go on. True when it started.
  bool UploadEditedCopy(const TEditedCopy& edit);
  // The URL's file extension (with its ".") and content type. HTTP(S)
  // URLs are asked (a "File Information" box with Cancel shows meanwhile);
  // others go by their path's extension. False for a URL that does not
  // parse, an answer that is not 200, or Cancel.
  bool GetURLFileType(const std::string& url, std::string& extension, std::string& contentType);
  // Deletes the resources of the project; when asked, after OK to the
  // question (permanently for administrators and in personal projects).
  void DeleteResources(int32_t projectId, const std::vector<int32_t>& ids, bool ask);

  // Fetches of URLs running.
  size_t FetchCount() const { return fFetches.size(); }

 private:
  struct TFetch;
  bool StartUpload(int32_t projectId, const std::string& file, const std::string& madeFile, const std::string& password,
                   uint32_t flags, const TEnumResource& resource, const std::string& category);
  // The fetch's downloader is done (a posted call).
  void FetchDone(uint64_t serial);
  // Stopped from the transfer list.
  void StopFetch(TFetch* fetch);
  void EndFetch(TFetch* fetch);
  void PostFailure(uint16_t code, const std::string& text) const;

  TDeps fDeps;
  std::vector<std::unique_ptr<TFetch>> fFetches;
  uint64_t fLastSerial = 0;
  // Receives the posted calls; gone with this object, so none comes late.
  QObject fContext;
};

// A new file in the private temporary folder named like `name` (one safe
// file name) holding the whole stream, read from its start; empty with
// errno kept when it cannot be made or written.
std::string WriteUploadCopy(const std::string& name, TStream& source);
