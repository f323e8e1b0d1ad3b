// The web requests of the start-up information check, run on a libcurl
// worker (core/HttpWorker.h): a HEAD request that collects the key=value
// pairs of the "kvr" response headers, a GET that collects a text file in
// memory, and a GET that streams a binary file into a temporary file with
// progress and status texts.
//
// Every request is sent to the scheme, host and port of its address (an
// https address stays https) and names the path alone, without query or
// fragment, with "Cache-Control: no-cache" and "Pragma: no-cache". A
// request ends in exactly one of OnComplete (status 200, no transport
// error) or OnFailed; a status other than 200 calls OnHttpError first.
// OnComplete is never called for a failure.
//
// Threads: a request is started from the worker thread (inside
// THttpWorker::Run) and its handlers are called there.
#pragma once

#include <curl/curl.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

class THttpWorker;

// The value of `key` in one "kvr" header line: the first place where
// key + "=" appears (without regard to case) starts it; it runs to the next
// space, or, when it begins with a double quote, to the next double quote.
// False when the key is not in the line.
bool FindHeaderKey(const std::string& line, const std::string& key, std::string& value);

// The Key=Value lines the "kvr" header lines give, in the fixed key order:
// each single key from the first line that has it; the LocalFile group
// (LocalFileDateTime, then LocalFileURL and LocalFileDest when the same line
// has them) once for every line that holds its first key.
std::vector<std::string> ReadKvrValues(const std::vector<std::string>& kvrLines);

class TDownloadInfo {
 public:
  enum TState : int32_t { dsQueued = 1, dsConnecting = 2, dsOpening = 3, dsSending = 5, dsReading = 6, dsDone = 10 };
  using THandler = std::function<void(TDownloadInfo& request)>;

  explicit TDownloadInfo(std::string verb) : Verb(std::move(verb)) {}
  virtual ~TDownloadInfo();
  TDownloadInfo(const TDownloadInfo&) = delete;
  TDownloadInfo& operator=(const TDownloadInfo&) = delete;

  // Splits the address: false (nothing kept) when it cannot be split or is
  // neither http nor https.
  bool SetUrl(const std::string& url);
  // Starts the request on the worker (worker thread); false when it could
  // not start (OnFailed has then been called).
  bool Start(THttpWorker& worker);
  // The next step finishes the request.
  void Cancel() { Cancelled = true; }

  std::string Scheme, Host, Path;  // Path without query or fragment
  uint16_t Port = 0;               // the scheme's own when the address names none
  const std::string Verb;
  int32_t State = dsQueued;
  int32_t StatusCode = 0;
  int32_t ErrorCode = 0;  // libcurl's result; 0 none
  bool Cancelled = false;
  // A body above this many bytes is refused (0: any size): an announced
  // length at once, a longer body as soon as it passes the limit.
  int64_t MaxBytes = 0;
  bool TooLarge = false;  // refused for its size
  THandler OnComplete, OnHttpError, OnFailed;

 protected:
  // The response began (headers read), the status is known.
  virtual void Begin(CURL* easy) { (void)easy; }
  // A piece of the body; false ends the request.
  virtual bool Data(const char* data, size_t size) {
    (void)data, (void)size;
    return true;
  }
  // The response is complete (before Finish).
  virtual void Complete(CURL* easy) { (void)easy; }
  // Called at each step before the state changes.
  virtual void StatusChanged() {}
  // Finished: the state is settled, the handlers follow.
  virtual void Finished() {}

 private:
  friend struct TDownloadCallbacks;
  void Ended(CURLcode result);
  void Finish();
  void SetState(int32_t state);

  CURL* fEasy = nullptr;
  curl_slist* fHeaders = nullptr;
  bool fBegun = false;
  int64_t fReceived = 0;  // body bytes of a 200 answer
  std::vector<std::string> fHeaderLines;  // of the current response
 protected:
  const std::vector<std::string>& HeaderLines() const { return fHeaderLines; }
};

class THeadDownloadInfo : public TDownloadInfo {
 public:
  THeadDownloadInfo() : TDownloadInfo("HEAD") {}
  std::vector<std::string> Values;  // Key=Value lines, in the fixed key order

 protected:
  void Complete(CURL* easy) override;
};

class TTextFileDownloadInfo : public TDownloadInfo {
 public:
  TTextFileDownloadInfo() : TDownloadInfo("GET") {}
  std::string Text;  // everything received, in order
  std::string Dest;  // where the check puts it

 protected:
  bool Data(const char* data, size_t size) override;
};

class TBinaryFileDownloadInfo : public TDownloadInfo {
 public:
  TBinaryFileDownloadInfo() : TDownloadInfo("GET") {}
  ~TBinaryFileDownloadInfo() override;

  std::string TempPath;  // the temporary file the body goes to (removed with the request unless taken)
  std::string Dest;
  int32_t Total = 0;  // the response's Content-Length; 0 when absent
  int64_t Position = 0;
  std::function<void(TBinaryFileDownloadInfo& request, int64_t position, int32_t total)> OnProgress;
  std::function<void(TBinaryFileDownloadInfo& request, const std::string& text)> OnStatusText;
  // Keeps the temporary file: its path is returned and no longer removed.
  std::string TakeTempFile();

 protected:
  void Begin(CURL* easy) override;
  bool Data(const char* data, size_t size) override;
  void StatusChanged() override;
  void Finished() override;

 private:
  FILE* fStream = nullptr;
};
