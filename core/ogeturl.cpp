/*
 * Downloads a URL with libcurl's multi interface, driven by the Qt event loop of the thread that
 * starts it. Start prepares the handles; libcurl then asks for socket and timer events through
 * SocketChanged and TimerChanged, and those events come back through Drive. Inside Drive libcurl
 * calls the other callbacks, which pass on headers, data and progress. CheckDone notices the end
 * and Finish stores the result, frees the handles and calls OnDone. The object holds a reference
 * to itself in fSelf while a download runs, whereas the Qt connections hold weak ones.
 */
#include "core/ogeturl.h"

#include <curl/curl.h>

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <map>
#include <mutex>

#include "core/TextCase.h"
#include "core/TextUtils.h"
#include "platform/UrlSession.h"

namespace {

constexpr long kBlockSize = 10240;  // bytes handed over per data callback at most
// A fast server fills the socket faster than the stream's owner may take it
// in: libcurl would hand over about a megabyte in one turn of the thread's
// event loop. The download pauses after this much and goes on in the next
// turn, so the thread's other events wait for one slice at most.
constexpr int64_t kBytesPerTurn = 128 * 1024;

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string HostOf(const std::string& url) {
  std::string host;
  if (CURLU* u = curl_url()) {
    char* part = nullptr;
    if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_HOST, &part, 0) == CURLUE_OK) {
      host = part;
      curl_free(part);
    }
    curl_url_cleanup(u);
  }
  return host;
}

}  // namespace

// One running download: the curl handles and the Qt objects that drive them
// on the starting thread.
struct TGetURL::TTransfer {
  CURLM* Multi = nullptr;
  CURL* Easy = nullptr;
  curl_slist* Headers = nullptr;
  // libcurl keeps only a pointer to the POST body, so the copy must live as long as the easy
  // handle.
  std::string Body;
  std::string Host;
  QObject* Context = nullptr;  // parent of the timer and the notifiers; deleted later
  QTimer* Timer = nullptr;
  // Either half may be null. A notifier no longer wanted is only disabled, and reused when libcurl
  // asks again, until the socket is removed.
  std::map<curl_socket_t, std::pair<QSocketNotifier*, QSocketNotifier*>> Notifiers;  // read, write
  // The response now arriving; copied to fResponseHeaders at the blank line that ends its headers.
  std::vector<std::string> HeaderLines;
  bool Found = false;     // "finding resource" reported
  bool DataBegun = false;
  int64_t Received = 0;
  int64_t ThisTurn = 0;  // bytes handed over since the last pause
  bool Resuming = false;  // a paused download goes on in the next turn
};

struct TGetURLCallbacks {
  // Returning a count other than the bytes offered makes libcurl end the transfer, which is how an
  // abort takes effect here.
  static size_t WriteData(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<TGetURL*>(user);
    TGetURL::TTransfer& t = *self->fTransfer;
    const size_t bytes = size * count;
    if (self->fAborted) return 0;
    // Tested before the piece is counted, so the limit can be passed by one piece: with full
    // pieces of 10240 bytes the 13th brings the sum to 133120, over 131072, and the 14th is
    // paused.
    if (t.ThisTurn >= kBytesPerTurn) {
      // libcurl hands this piece over again when the download goes on.
      self->ResumeNextTurn();
      return CURL_WRITEFUNC_PAUSE;
    }
    t.ThisTurn += static_cast<int64_t>(bytes);
    if (!t.DataBegun) {
      t.DataBegun = true;
      if (!self->Report(gsBeginDownloadData, self->fURL, 0, 0)) return 0;
    }
    if (self->Stream) self->Stream->Write(data, bytes);
    t.Received += static_cast<int64_t>(bytes);
    curl_off_t length = -1;
    curl_easy_getinfo(t.Easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    // An unknown length arrives as -1 and is reported as a maximum of 0.
    return self->Report(gsDownloadingData, self->fURL, t.Received, length > 0 ? length : 0) ? bytes : 0;
  }

  static size_t HeaderLine(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<TGetURL*>(user);
    TGetURL::TTransfer& t = *self->fTransfer;
    const size_t bytes = size * count;
    std::string line(data, bytes);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    if (line.rfind("HTTP/", 0) == 0) t.HeaderLines.clear();  // a new response (after 100 Continue)
    if (!line.empty()) {
      t.HeaderLines.push_back(line);
      return bytes;
    }
    long code = 0;
    curl_easy_getinfo(t.Easy, CURLINFO_RESPONSE_CODE, &code);
    if (code >= 100 && code < 200) return bytes;  // interim response
    // Stored before the call, so that OnResponse can read the headers. The abort flag is tested
    // after it, since the handler may call Abort.
    self->fResponseHeaders = t.HeaderLines;
    if (self->OnResponse) self->OnResponse(*self, static_cast<int>(code));
    return self->fAborted ? 0 : bytes;
  }

  // libcurl calls this again and again during a transfer; Found limits the report to the first
  // call. Its byte counts are ignored because WriteData does the counting. A nonzero result ends
  // the transfer.
  static int XferInfo(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* self = static_cast<TGetURL*>(user);
    if (!self->fTransfer->Found) {
      self->fTransfer->Found = true;
      if (!self->Report(gsFindingResource, self->fTransfer->Host, 0, 0)) return 1;
    }
    return self->fAborted ? 1 : 0;
  }

  static int SocketOption(void* user, curl_socket_t, curlsocktype) {
    auto* self = static_cast<TGetURL*>(user);
    return self->Report(gsConnecting, self->fTransfer->Host, 0, 0) ? CURL_SOCKOPT_OK : CURL_SOCKOPT_ERROR;
  }

  static int PreRequest(void* user, char*, char*, int, int) {
    auto* self = static_cast<TGetURL*>(user);
    return self->Report(gsSendingRequest, {}, 0, 0) ? CURL_PREREQFUNC_OK : CURL_PREREQFUNC_ABORT;
  }

  // The multi handle asks to watch a socket for reading and/or writing.
  static int SocketChanged(CURL*, curl_socket_t socket, int what, void* user, void*) {
    auto* self = static_cast<TGetURL*>(user);
    TGetURL::TTransfer& t = *self->fTransfer;
    // A socket seen for the first time gets a pair of null pointers. The references stay valid
    // until the erase below, which is why that branch returns at once.
    auto& [reader, writer] = t.Notifiers[socket];
    // Disabled at once so that the socket is no longer watched, but deleted later, as this may run
    // inside the notifier's own signal.
    auto retire = [](QSocketNotifier*& notifier) {
      if (!notifier) return;
      notifier->setEnabled(false);
      notifier->deleteLater();
      notifier = nullptr;
    };
    auto watch = [&](QSocketNotifier*& notifier, QSocketNotifier::Type type, int events) {
      if (notifier) return notifier->setEnabled(true);
      notifier = new QSocketNotifier(socket, type, t.Context);
      std::weak_ptr<TGetURL> weak = self->weak_from_this();
      QObject::connect(notifier, &QSocketNotifier::activated, t.Context, [weak, socket, events] {
        if (auto alive = weak.lock()) alive->Drive(socket, events);
      });
    };
    if (what == CURL_POLL_REMOVE) {
      retire(reader);
      retire(writer);
      t.Notifiers.erase(socket);
      return 0;
    }
    if (what == CURL_POLL_IN || what == CURL_POLL_INOUT)
      watch(reader, QSocketNotifier::Read, CURL_CSELECT_IN);
    else if (reader)
      reader->setEnabled(false);
    if (what == CURL_POLL_OUT || what == CURL_POLL_INOUT)
      watch(writer, QSocketNotifier::Write, CURL_CSELECT_OUT);
    else if (writer)
      writer->setEnabled(false);
    return 0;
  }

  // A negative timeout means that libcurl wants no timer. A timeout of 0 still waits for the event
  // loop, because libcurl must not be re-entered from its own callback. The cap keeps the value
  // within an int.
  static int TimerChanged(CURLM*, long timeoutMs, void* user) {
    auto* self = static_cast<TGetURL*>(user);
    QTimer* timer = self->fTransfer->Timer;
    if (timeoutMs < 0)
      timer->stop();
    else
      timer->start(static_cast<int>(std::min<long>(timeoutMs, 1 << 30)));
    return 0;
  }
};

std::shared_ptr<TGetURL> TGetURL::Create() { return std::make_shared<TGetURL>(); }

TGetURL::TGetURL() = default;

TGetURL::~TGetURL() { ReleaseTransfer(); }

int32_t TGetURL::Get(const std::string& url) {
  fURL.clear();
  const int32_t rc = Start(url, vbGet, {});
  // Set after Start, yet in time for the reports, since the transfer does its work from the event
  // loop.
  if (rc == CURLE_OK) fURL = url;
  return rc;
}

int32_t TGetURL::Post(const std::string& url, std::string_view body) { return Start(url, vbPost, body); }

// A bad URL or a download already running is refused before the state is touched. The result
// fields of the last download stay readable until a new one passes these checks.
int32_t TGetURL::Start(const std::string& url, TVerb verb, std::string_view body) {
  CURLU* parsed = curl_url();
  const CURLUcode urc = parsed ? curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) : CURLUE_OUT_OF_MEMORY;
  curl_url_cleanup(parsed);
  if (urc == CURLUE_UNSUPPORTED_SCHEME) return CURLE_UNSUPPORTED_PROTOCOL;
  if (urc != CURLUE_OK) return CURLE_URL_MALFORMAT;
  if (fTransfer) return CURLE_FAILED_INIT;  // one download at a time

  InitCurlOnce();
  fAborted = false;
  fResponseHeaders.clear();
  fResultCode = 0;
  fResultText.clear();
  fTransfer = std::make_unique<TTransfer>();
  TTransfer& t = *fTransfer;
  t.Multi = curl_multi_init();
  t.Easy = curl_easy_init();
  if (!t.Multi || !t.Easy) {
    ReleaseTransfer();
    return CURLE_FAILED_INIT;
  }
  t.Host = HostOf(url);
  CURL* e = t.Easy;
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  curl_easy_setopt(e, CURLOPT_USERAGENT, UrlSessionUserAgent().c_str());
  // Keeps libcurl from using signals for its timeouts, which would disturb a program with several
  // threads.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_BUFFERSIZE, kBlockSize);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &TGetURLCallbacks::WriteData);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &TGetURLCallbacks::HeaderLine);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
  // Progress callbacks are off by default; without this XferInfo would not be called.
  curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &TGetURLCallbacks::XferInfo);
  curl_easy_setopt(e, CURLOPT_XFERINFODATA, this);
  curl_easy_setopt(e, CURLOPT_SOCKOPTFUNCTION, &TGetURLCallbacks::SocketOption);
  curl_easy_setopt(e, CURLOPT_SOCKOPTDATA, this);
  curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, &TGetURLCallbacks::PreRequest);
  curl_easy_setopt(e, CURLOPT_PREREQDATA, this);
  if (verb == vbPost) {
    t.Body.assign(body);
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, t.Body.c_str());
    // The explicit size lets the body contain null bytes.
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.Body.size()));
    // Without a body there is nothing to describe: no content type either.
    t.Headers = curl_slist_append(nullptr, t.Body.empty() ? "Content-Type:"
                                                           : "Content-Type: application/x-www-form-urlencoded");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.Headers);
  }
  curl_multi_setopt(t.Multi, CURLMOPT_SOCKETFUNCTION, &TGetURLCallbacks::SocketChanged);
  curl_multi_setopt(t.Multi, CURLMOPT_SOCKETDATA, this);
  curl_multi_setopt(t.Multi, CURLMOPT_TIMERFUNCTION, &TGetURLCallbacks::TimerChanged);
  curl_multi_setopt(t.Multi, CURLMOPT_TIMERDATA, this);

  // Belongs to the calling thread, as do the timer and notifiers under it, so that thread must run
  // an event loop.
  t.Context = new QObject;
  t.Timer = new QTimer(t.Context);
  t.Timer->setSingleShot(true);
  std::weak_ptr<TGetURL> weak = weak_from_this();
  QObject::connect(t.Timer, &QTimer::timeout, t.Context, [weak] {
    if (auto alive = weak.lock()) alive->Drive(CURL_SOCKET_TIMEOUT, 0);
  });

  // Needs an object owned by a shared_ptr, as Create makes it; otherwise this throws.
  fSelf = shared_from_this();
  // libcurl may call TimerChanged from within this call, so the timer has to exist by now. Its
  // first timeout sets the transfer going.
  const CURLMcode mrc = curl_multi_add_handle(t.Multi, t.Easy);
  if (mrc != CURLM_OK) {
    const int32_t rc = CURLE_FAILED_INIT;
    // A GET that cannot be added ends through Finish, so OnDone runs before Get returns; a POST
    // tells it by the return value alone.
    if (verb == vbGet) {
      Finish(rc, "failed");
    } else {
      ReleaseTransfer();
      fSelf.reset();
    }
    return rc;
  }
  return CURLE_OK;
}

bool TGetURL::Report(int status, const std::string& text, int64_t progress, int64_t progressMax) {
  if (OnProgress) OnProgress(*this, text, status, progress, progressMax);
  // Read after the handler has run, because the handler may call Abort. False tells the callback
  // to stop libcurl.
  return !fAborted;
}

// May be called from inside a libcurl callback, where the handles must not be freed, so the flag
// is set now and Finish waits for the next turn. If the transfer has ended by then, the queued
// call does nothing.
void TGetURL::Abort() {
  fAborted = true;
  fURL.clear();
  if (!fTransfer) return;
  // A stalled server calls back no more: end the download from the loop.
  std::weak_ptr<TGetURL> weak = weak_from_this();
  QTimer::singleShot(0, fTransfer->Context, [weak] {
    if (auto alive = weak.lock(); alive && alive->fTransfer) alive->Finish(kGetURLAborted);
  });
}

void TGetURL::ResumeNextTurn() {
  if (!fTransfer || fTransfer->Resuming) return;
  fTransfer->Resuming = true;
  std::weak_ptr<TGetURL> weak = weak_from_this();
  QTimer::singleShot(0, fTransfer->Context, [weak] {
    auto alive = weak.lock();
    if (!alive || !alive->fTransfer) return;
    alive->fTransfer->Resuming = false;
    // Reset before the download goes on: curl_easy_pause may deliver the held piece to WriteData
    // within the call, and the old sum would pause it again.
    alive->fTransfer->ThisTurn = 0;
    curl_easy_pause(alive->fTransfer->Easy, CURLPAUSE_CONT);
    alive->CheckDone();
  });
}

void TGetURL::Drive(int socket, int events) {
  if (!fTransfer) return;
  int running = 0;
  curl_multi_socket_action(fTransfer->Multi, socket, events, &running);
  CheckDone();  // last: it may end the download and free this object
}

void TGetURL::CheckDone() {
  if (!fTransfer) return;
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(fTransfer->Multi, &left)) {
    if (msg->msg == CURLMSG_DONE) {
      // The message belongs to the multi handle, which Finish frees, so the result is passed by
      // value and the loop is left at once.
      Finish(msg->data.result);
      return;
    }
  }
}

void TGetURL::Finish(int32_t result, const char* text) {
  if (!fTransfer) return;
  // A callback that stops libcurl makes it report an error of its own, such as a write error; the
  // caller is to see the abort instead.
  if (fAborted) result = kGetURLAborted;
  if (result == CURLE_OK && fTransfer->DataBegun) Report(gsEndDownloadData, fURL, fTransfer->Received, fTransfer->Received);
  fResultCode = result;
  fResultText = text ? text : curl_easy_strerror(static_cast<CURLcode>(result));
  // Done before OnDone, so the handler can start the next download on this same object.
  ReleaseTransfer();
  // The download's own reference goes last: OnDone may drop the caller's.
  const std::shared_ptr<TGetURL> keep = std::move(fSelf);
  if (OnDone) OnDone(*this);
}

// Called by Finish and by the destructor, and harmless when nothing runs or when Start got only
// some of the handles. The transfer record goes last, because libcurl may still call SocketChanged
// while its handles are being cleaned up.
void TGetURL::ReleaseTransfer() {
  if (!fTransfer) return;
  TTransfer& t = *fTransfer;
  if (t.Multi && t.Easy) curl_multi_remove_handle(t.Multi, t.Easy);
  if (t.Easy) curl_easy_cleanup(t.Easy);
  if (t.Multi) curl_multi_cleanup(t.Multi);
  if (t.Headers) curl_slist_free_all(t.Headers);
  if (t.Context) {
    if (t.Timer) t.Timer->stop();
    for (auto& [socket, pair] : t.Notifiers) {
      if (pair.first) pair.first->setEnabled(false);
      if (pair.second) pair.second->setEnabled(false);
    }
    t.Context->deleteLater();  // we may be inside one of its own calls
  }
  fTransfer.reset();
}

// The first matching line counts, cut at the semicolon: "Content-Type: text/html; charset=utf-8"
// gives "text/html". Without such a line the result is empty.
std::string ContentTypeOfHeaders(const std::vector<std::string>& headerLines) {
  static const std::string kName = "Content-Type:";
  for (const std::string& line : headerLines) {
    if (line.size() < kName.size() || !SameText(line.substr(0, kName.size()), kName)) continue;
    std::string value = line.substr(kName.size());
    const size_t semicolon = value.find(';');
    if (semicolon != std::string::npos) value.resize(semicolon);
    return Trim(value);
  }
  return {};
}
