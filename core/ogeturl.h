// URL download: one HTTP GET, or a POST of a form body, fetched
// asynchronously on the thread that starts it (libcurl's multi interface,
// driven by that thread's Qt event loop through socket notifiers and a
// timer). The data is appended to a stream the caller supplies, the response
// headers kept as lines, and progress, the response code and the end are
// reported through handlers, all on the starting thread.
//
// Lifetime: the object lives in a shared_ptr (TGetURL::Create). While a
// download runs the object holds a reference to itself, so it stays alive
// until OnDone has been called even when the caller lets its own go.
//
// Results are libcurl's codes (CURLcode): 0 success. Get and Post return 0
// when the download runs (it then ends with OnDone), CURLE_URL_MALFORMAT or
// CURLE_UNSUPPORTED_PROTOCOL for a URL that cannot be fetched (no handler is
// called). An aborted download ends through OnDone with kGetURLAborted.
// libcurl's defaults stay: redirects are not followed, an HTTP error status
// is a completed download with that response code.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Streams.h"

// The content type of the first response header line that begins with
// "Content-Type:" (any case): the rest trimmed and cut before the first ";".
// Empty when no line names one.
std::string ContentTypeOfHeaders(const std::vector<std::string>& headerLines);

// Progress status codes passed to OnProgress.
enum TGetURLStatus : int {
  gsFindingResource = 1,
  gsConnecting = 2,
  gsRedirecting = 3,
  gsBeginDownloadData = 4,
  gsDownloadingData = 5,
  gsEndDownloadData = 6,
  gsSendingRequest = 11,
};

// The result of an aborted download (CURLE_ABORTED_BY_CALLBACK).
inline constexpr int32_t kGetURLAborted = 42;

class TGetURL : public std::enable_shared_from_this<TGetURL> {
 public:
  using TDoneHandler = std::function<void(TGetURL& sender)>;
  using TProgressHandler = std::function<void(TGetURL& sender, const std::string& statusText, int statusCode,
                                              int64_t progress, int64_t progressMax)>;
  using TResponseHandler = std::function<void(TGetURL& sender, int responseCode)>;

  static std::shared_ptr<TGetURL> Create();
  TGetURL();  // use Create: the object must be owned by a shared_ptr
  ~TGetURL();
  TGetURL(const TGetURL&) = delete;
  TGetURL& operator=(const TGetURL&) = delete;

  std::shared_ptr<TStream> Stream;  // the data is appended here; nothing is kept without one
  TDoneHandler OnDone;
  TProgressHandler OnProgress;
  TResponseHandler OnResponse;

  // Starts a GET. A download that cannot start after the URL was accepted
  // is reported at once through OnDone with the result text "failed".
  int32_t Get(const std::string& url);
  // Starts a POST of the form-encoded body with the header "Content-Type:
  // application/x-www-form-urlencoded"; an empty body is sent without a
  // content type. A download that cannot start is only returned.
  int32_t Post(const std::string& url, std::string_view body);
  // Ends the running download: the next progress or data callback refuses
  // to go on and the download ends through OnDone with kGetURLAborted.
  void Abort();

  const std::string& URL() const { return fURL; }  // of the running GET; cleared by Abort
  const std::vector<std::string>& ResponseHeaders() const { return fResponseHeaders; }
  int32_t ResultCode() const { return fResultCode; }
  const std::string& ResultText() const { return fResultText; }
  bool Running() const { return fTransfer != nullptr; }

 private:
  struct TTransfer;
  enum TVerb { vbGet, vbPost };

  int32_t Start(const std::string& url, TVerb verb, std::string_view body);
  // Reports a status; false when the download is to stop.
  bool Report(int status, const std::string& text, int64_t progress, int64_t progressMax);
  void Drive(int socket, int events);
  void ResumeNextTurn();  // after a pause for the rest of the event loop
  void CheckDone();
  void Finish(int32_t result, const char* text = nullptr);
  void ReleaseTransfer();

  friend struct TGetURLCallbacks;  // libcurl's callbacks

  std::string fURL;
  std::vector<std::string> fResponseHeaders;
  int32_t fResultCode = 0;
  std::string fResultText;
  std::atomic<bool> fAborted{false};
  std::unique_ptr<TTransfer> fTransfer;
  std::shared_ptr<TGetURL> fSelf;  // the running download's reference
};
