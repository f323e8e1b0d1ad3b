/*
 * Serves the two decrypting namespaces by running the bytes of an inner http page or local file
 * through an encrypted-page reader and passing the result to the engine's request. A start
 * function checks the URL, makes a load and feeds it; the load replies with its first output,
 * writes on as more is freed, then ends, fails or redirects, after which fOver makes it ignore
 * further input. RunningLoads owns a load until Finish, while fetch callbacks and the password
 * queue hold weak references. Loads that need a password join that queue and are asked for one
 * after another.
 */
#include "analysis/ODecryptProtocol.h"

#include <QMimeDatabase>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <deque>
#include <map>

#include "core/FileUtils.h"
#include "core/HookIds.h"
#include "core/Streams.h"
#include "core/ogeturl.h"
#include "core/ohooks.h"
#include "core/records/RecordCollection.h"

namespace {

constexpr size_t kDecryptFilePiece = 64 * 1024;

TDecryptContext& DecryptContext() {
  static TDecryptContext context;
  return context;
}

// Runs once for each load, in its constructor, so a load works with the keys as they stood when it
// was made. With no Keys function set, the export key text is the one key filled in.
TPageKeys CurrentPageKeys() {
  if (DecryptContext().Keys) return DecryptContext().Keys();
  TPageKeys keys;
  keys.FixedKey = ReadExportKeyText();
  return keys;
}

// Goes by the file name alone, without reading the file. An unknown type and the database's
// generic default both become HTML: "/x/a.css" gives text/css, "/x/page" gives text/html.
std::string DecryptMimeTypeOf(const std::string& path) {
  static const QMimeDatabase database;
  const QMimeType type = database.mimeTypeForFile(QString::fromStdString(path), QMimeDatabase::MatchExtension);
  return type.isValid() && !type.isDefault() ? type.name().toStdString() : std::string("text/html");
}

class TDecryptLoad;
// Holds the owning reference of each load from Begin to Finish; the raw pointer is just the key by
// which a load removes itself.
std::map<TDecryptLoad*, std::shared_ptr<TDecryptLoad>>& RunningLoads() {
  static std::map<TDecryptLoad*, std::shared_ptr<TDecryptLoad>> loads;
  return loads;
}

// One load: the inner bytes through the reader to the engine.
class TDecryptLoad final : public std::enable_shared_from_this<TDecryptLoad> {
 public:
  // `path` gives the type when the server names none.
  TDecryptLoad(std::shared_ptr<ISchemeRequest> request, std::string path)
      : fRequest(std::move(request)), fPath(std::move(path)), fReader(CurrentPageKeys()) {}

  // Separate from the constructor because shared_from_this needs a shared_ptr that already owns
  // the load. The drop handler gets a weak reference, as the load owns the request and must not be
  // kept alive by it in turn.
  void Begin() {
    RunningLoads()[this] = shared_from_this();
    std::weak_ptr<TDecryptLoad> weak = weak_from_this();
    fRequest->OnDropped([weak] {
      if (auto load = weak.lock()) load->Dropped();
    });
  }
  void SetMimeType(const std::string& mimeType) { fMimeType = mimeType; }
  bool Over() const { return fOver; }

  // While a password is awaited, further bytes still go into the reader and NeedPassword runs
  // again for each piece; fQueued keeps that to one queue entry.
  void Feed(std::string_view bytes) {
    if (fOver) return;
    std::string out;
    fReader.Feed(bytes, out);
    Deliver(out);
    if (fReader.State() == TEncryptedPageReader::TState::NeedPassword) NeedPassword();
    else EndWhenWhole();
  }
  // Called when the input is complete, and again by TryRemembered when the password is found after
  // that. While the reader waits for a password, the end is merely noted in fInputEnded.
  void InputEnded() {
    if (fOver) return;
    fInputEnded = true;
    if (fReader.State() == TEncryptedPageReader::TState::NeedPassword) return;  // the answer ends it
    std::string out;
    fReader.Finish(out);
    Deliver(out);
    EndReply();
  }
  void Fail(ISchemeRequest::TFailure why) {
    if (fOver) return;
    fRequest->Fail(why);
    Finish();
  }
  void Redirect(const std::string& url) {
    if (fOver) return;
    fRequest->Redirect(url);
    Finish();
  }
  // Whether the passwords typed so far open it; delivers what they free.
  bool TryRemembered() {
    std::string out;
    if (!fReader.TryPasswords(DecryptPasswords(), out)) return false;
    Deliver(out);
    // With the input already over nothing more will arrive to end the reply, so the end that
    // InputEnded put off is carried out now.
    if (fInputEnded) InputEnded();
    else EndWhenWhole();
    return true;
  }
  void Refuse() {
    std::string out;
    fReader.Refuse(out);
    fMimeType = "text/html";
    Deliver(out);
    EndReply();
  }
  const std::string& URL() const { return fRequest->URL(); }

  std::shared_ptr<TGetURL> Inner;  // the http fetch, while it runs

 private:
  void NeedPassword();
  // A deciphered page ends with its announced length: what the server may
  // still send is padding, and the page need not wait for it.
  void EndWhenWhole() {
    // With an announced length of 1000, pieces yielding 600 and 400 bytes end the reply after the
    // second. In another reader state the reply ends with the input instead.
    if (fOver || fReader.State() != TEncryptedPageReader::TState::Body || fBodyOut < fReader.Length()) return;
    if (Inner) Inner->Abort();
    EndReply();
  }
  // The reply goes out with the first output, not at the start, which leaves time for the server's
  // Content-Type or the failure page to decide the type.
  void Deliver(const std::string& out) {
    if (out.empty() || fOver) return;
    if (fReader.State() == TEncryptedPageReader::TState::Body) fBodyOut += out.size();
    if (!fReplied) {
      // The failure page is HTML whatever the file's type.
      if (fReader.State() == TEncryptedPageReader::TState::Refused) fMimeType = "text/html";
      fRequest->Reply(MimeType());
      fReplied = true;
    }
    fRequest->Write(out);
  }
  void EndReply() {
    if (fOver) return;
    // An input that yielded no output has not been replied to yet, and the type must go out before
    // the end.
    if (!fReplied) fRequest->Reply(MimeType());
    fRequest->End();
    Finish();
  }
  // Looked up by the name only when needed: the first lookup loads the MIME
  // database, tens of milliseconds on the GUI thread in the middle of a load,
  // and a web server names the type anyway.
  const std::string& MimeType() {
    if (fMimeType.empty()) fMimeType = DecryptMimeTypeOf(fPath);
    return fMimeType;
  }
  void Dropped() {
    if (Inner) Inner->Abort();
    Finish();
  }
  // The erase may drop the last other owner, so keep holds the object until this method returns.
  // Code that touches the load after a call that can lead here needs a shared pointer of its own.
  void Finish() {
    fOver = true;
    Inner.reset();
    std::shared_ptr<TDecryptLoad> keep = shared_from_this();
    RunningLoads().erase(this);
  }

  std::shared_ptr<ISchemeRequest> fRequest;
  std::string fPath;
  std::string fMimeType;  // the server's, the failure page's, or found from fPath
  TEncryptedPageReader fReader;
  bool fReplied = false, fInputEnded = false, fOver = false, fQueued = false;
  uint64_t fBodyOut = 0;  // deciphered bytes delivered
};

// The loads waiting for the password question, oldest first.
std::deque<std::weak_ptr<TDecryptLoad>>& WaitingLoads() {
  static std::deque<std::weak_ptr<TDecryptLoad>> waiting;
  return waiting;
}
// True while a question is open. The dialog's event loop also fires the timers of newly queued
// loads; those calls return at once, and the loop already running takes up their loads afterwards.
bool gDecryptAsking = false;

// Asks for the first waiting load that the typed passwords do not open,
// after the engine's call has returned (the question runs a dialog).
void AskNextDecryptPassword() {
  if (gDecryptAsking) return;
  while (!WaitingLoads().empty()) {
    std::shared_ptr<TDecryptLoad> load = WaitingLoads().front().lock();
    if (!load || load->Over()) {
      WaitingLoads().pop_front();
      continue;
    }
    if (load->TryRemembered()) {
      WaitingLoads().pop_front();
      continue;
    }
    gDecryptAsking = true;
    HoldLoadTimeouts(1);
    // Stays at 2, a refusal, when there is no hub or no handler changes it.
    int answer = 2;
    if (THooks* hub = MainHub()) hub->FireFrom(load.get(), hkDecryptPassword, reinterpret_cast<intptr_t>(&answer), load->URL());
    HoldLoadTimeouts(-1);
    gDecryptAsking = false;
    if (load->Over()) continue;  // the tab went meanwhile; popped next round
    if (answer == 1) {
      // The load is still the front entry, since others join at the back and this function alone
      // removes them. If the password fails it stays there, and the next round asks for it again.
      if (load->TryRemembered()) WaitingLoads().pop_front();
      continue;  // a wrong password asks again
    }
    WaitingLoads().pop_front();
    load->Refuse();
  }
}

// Joins the queue at most once: fQueued is not reset after a wrong password, because the load then
// keeps its place at the front.
void TDecryptLoad::NeedPassword() {
  if (fQueued) return;
  if (TryRemembered()) return;
  fQueued = true;
  WaitingLoads().push_back(weak_from_this());
  QTimer::singleShot(0, [] { AskNextDecryptPassword(); });
}

// The inner download's bytes go to the load as they arrive.
class TDecryptFeedStream final : public TStream {
 public:
  explicit TDecryptFeedStream(std::weak_ptr<TDecryptLoad> load) : fLoad(std::move(load)) {}
  size_t Read(void*, size_t) override { return 0; }
  // Reports the whole count as taken even when the load is gone, so the fetch sees no short write;
  // stopping it is left to Abort.
  size_t Write(const void* buffer, size_t count) override {
    fSize += static_cast<int64_t>(count);
    if (auto load = fLoad.lock()) load->Feed(std::string_view(static_cast<const char*>(buffer), count));
    return count;
  }
  int64_t Position() const override { return fSize; }
  int64_t Size() const override { return fSize; }
  bool SetPosition(int64_t) override { return false; }

 private:
  std::weak_ptr<TDecryptLoad> fLoad;
  int64_t fSize = 0;
};

// Names are compared without regard to case and values are trimmed. Of repeated headers the last
// wins; the result is empty when the name is absent.
std::string DecryptHeaderValue(const std::vector<std::string>& headers, const char* name) {
  const std::string wanted = QString::fromLatin1(name).toLower().toStdString();
  std::string value;
  for (const std::string& line : headers) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    if (QString::fromStdString(line.substr(0, colon)).trimmed().toLower().toStdString() != wanted) continue;
    value = QString::fromStdString(line.substr(colon + 1)).trimmed().toStdString();
  }
  return value;
}

}  // namespace

void SetDecryptContext(TDecryptContext context) { DecryptContext() = std::move(context); }

void SetDecryptKeys(std::function<TPageKeys()> keys) { DecryptContext().Keys = std::move(keys); }

void SetDecryptRefusal(std::function<bool(const std::string& url)> refuses) {
  DecryptContext().Refuses = std::move(refuses);
}

std::string DecryptInnerUrl(const std::string& url) {
  for (const char* scheme : {kDecryptHttpScheme, kDecryptFileScheme}) {
    const std::string prefix = std::string(scheme) + ":";
    if (url.size() > prefix.size() && QString::fromStdString(url.substr(0, prefix.size())).toLower().toStdString() == prefix)
      return url.substr(3);
  }
  return {};
}

void StartDecryptHttpRequest(std::shared_ptr<ISchemeRequest> request) {
  if (!request) return;
  const std::string inner = DecryptInnerUrl(request->URL());
  const QUrl parsed(QString::fromStdString(inner));
  if (inner.empty() || !parsed.isValid() || parsed.scheme() != QStringLiteral("http")) {
    request->Fail(ISchemeRequest::TFailure::Failed);
    return;
  }
  if (DecryptContext().Refuses && DecryptContext().Refuses(inner)) {
    request->Fail(ISchemeRequest::TFailure::Denied);
    return;
  }
  auto load = std::make_shared<TDecryptLoad>(request, parsed.path().toStdString());
  load->Begin();
  // The load owns the fetch, and the fetch owns the stream and the callbacks; strong references in
  // those would form a cycle that keeps both alive.
  std::weak_ptr<TDecryptLoad> weak = load;
  std::shared_ptr<TGetURL> get = TGetURL::Create();
  get->Stream = std::make_shared<TDecryptFeedStream>(weak);
  get->OnResponse = [weak, parsed](TGetURL& sender, int code) {
    auto target = weak.lock();
    if (!target) return;
    const std::string type = DecryptHeaderValue(sender.ResponseHeaders(), "Content-Type");
    if (!type.empty()) target->SetMimeType(type);
    if (code < 300 || code >= 400) return;
    const std::string location = DecryptHeaderValue(sender.ResponseHeaders(), "Location");
    const QUrl next = parsed.resolved(QUrl(QString::fromStdString(location)));
    sender.Abort();
    if (!location.empty() && next.isValid() && next.scheme() == QStringLiteral("http"))
      target->Redirect("qdl" + next.toString(QUrl::FullyEncoded).toStdString());
    else
      target->Fail(ISchemeRequest::TFailure::Denied);
  };
  get->OnDone = [weak](TGetURL& sender) {
    auto target = weak.lock();
    if (!target) return;
    if (sender.ResultCode() != 0) target->Fail(ISchemeRequest::TFailure::Failed);
    else target->InputEnded();
  };
  // Set before the fetch starts, so that a dropped request or a completed page can abort it. If a
  // callback has already ended the load, the Fail below has no effect.
  load->Inner = get;
  if (get->Get(inner) != 0) load->Fail(ISchemeRequest::TFailure::Failed);
}

void StartDecryptFileRequest(std::shared_ptr<ISchemeRequest> request) {
  if (!request) return;
  // A web page may not reach the local files through us.
  const std::string& initiator = request->Initiator();
  // Each rfind at position 0 is a prefix test. An empty initiator goes through, as do pages that
  // are themselves local files, plain or deciphered.
  if (!initiator.empty() && initiator.rfind("qdlfile:", 0) != 0 && initiator.rfind("file:", 0) != 0) {
    request->Fail(ISchemeRequest::TFailure::Denied);
    return;
  }
  const QUrl parsed(QString::fromStdString(DecryptInnerUrl(request->URL())));
  const std::string path = parsed.isLocalFile() ? parsed.toLocalFile().toStdString() : std::string();
  TFileStream in(path, TFileStream::OpenRead);
  if (path.empty() || !in.IsOpen()) {
    request->Fail(ISchemeRequest::TFailure::NotFound);
    return;
  }
  auto load = std::make_shared<TDecryptLoad>(request, path);
  load->Begin();
  std::string piece(kDecryptFilePiece, '\0');
  // Reads the file within this call and stops early once the load is over, for example at the
  // announced length. A file that waits for a password is still read to its end; the answer then
  // completes the reply.
  while (!load->Over()) {
    const size_t n = in.Read(piece.data(), piece.size());
    if (n == 0) break;
    load->Feed(std::string_view(piece.data(), n));
  }
  load->InputEnded();
}

size_t RunningDecryptLoads() { return RunningLoads().size(); }
