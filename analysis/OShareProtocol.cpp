/*
 * Serves page loads of the namespace by passing them to the shared-files service and turning the
 * service's callbacks into calls on the engine's request. StartShareRequest makes one protocol
 * object per load; it enters itself in a static map, asks for the path, and then DataStart,
 * DataAvail and DataComplete become Reply, Write and End, or Fail. A finished, dropped or
 * unanswerable load leaves through Finish, which gives up the service's id and the map entry. No
 * lock guards the map or the flags, so all these calls must come on one thread.
 */
#include "analysis/OShareProtocol.h"

#include <QMimeDatabase>
#include <QString>
#include <map>

#include "rpc/SharedFiles.h"

namespace {

// One request of the namespace, alive until its answer ended or the engine
// dropped it.
class TQDLShareProtocol final : public ISharedFileSink, public std::enable_shared_from_this<TQDLShareProtocol> {
 public:
  explicit TQDLShareProtocol(std::shared_ptr<ISchemeRequest> request) : fRequest(std::move(request)) {}

  void Start();
  void DataStart(int64_t length, int32_t value, const std::string& mimeType, const std::string& text) override;
  void DataAvail(const std::string& bytes) override;
  void DataComplete() override;

 private:
  void Terminate();
  void Finish();

  std::shared_ptr<ISchemeRequest> fRequest;
  std::string fPath;
  uint32_t fRequestId = 0;
  // fStarted and fFailed exclude each other, since DataStart acts only once. fOver is set by
  // Finish and makes late callbacks do nothing.
  bool fStarted = false, fFailed = false, fOver = false;
};

// The shared_ptr stored here keeps a running object alive; the service is given only a bare
// pointer.
std::map<TQDLShareProtocol*, std::shared_ptr<TQDLShareProtocol>>& RunningShareProtocols() {
  static std::map<TQDLShareProtocol*, std::shared_ptr<TQDLShareProtocol>> running;
  return running;
}

// A file's type from its name: the server sends none.
std::string ShareMimeTypeOf(const std::string& path) {
  // MatchExtension looks at the name alone: "a.txt" gives text/plain, an unknown suffix the
  // octet-stream fallback.
  static const QMimeDatabase database;
  const QMimeType type = database.mimeTypeForFile(QString::fromStdString(path), QMimeDatabase::MatchExtension);
  return type.isValid() && !type.isDefault() ? type.name().toStdString() : std::string("application/octet-stream");
}

void TQDLShareProtocol::Start() {
  RunningShareProtocols()[this] = shared_from_this();
  fPath = SharePathOfUrl(fRequest->URL());
  // A strong pointer in the handler would form a cycle, because the protocol itself holds the
  // request.
  std::weak_ptr<TQDLShareProtocol> weak = weak_from_this();
  fRequest->OnDropped([weak] {
    if (auto protocol = weak.lock()) protocol->Terminate();
  });
  TSharedFiles* files = SharedFiles();
  if (files) fRequestId = files->Request(fPath, this);
  // Neither a request made nor a picture answered: nobody to ask.
  if (fRequestId == 0 && !fOver) {
    fRequest->Fail(ISchemeRequest::TFailure::Failed);
    Finish();
  }
}

void TQDLShareProtocol::DataStart(int64_t, int32_t value, const std::string& mimeType, const std::string& text) {
  if (fOver || fStarted || fFailed) return;
  // There is no status line to carry a 404: nothing there fails the load.
  if (value == kShareAnswerNotFound || text == "NOT FOUND") {
    fFailed = true;
    fRequest->Fail(ISchemeRequest::TFailure::NotFound);
    return;
  }
  fStarted = true;
  // The query is cut off so that the suffix ends the name; without a '?' find gives npos and the
  // whole path stays.
  const std::string path = fPath.substr(0, fPath.find('?'));
  fRequest->Reply(mimeType.empty() ? ShareMimeTypeOf(path) : mimeType);
}

void TQDLShareProtocol::DataAvail(const std::string& bytes) {
  if (!fOver && fStarted) fRequest->Write(bytes);
}

void TQDLShareProtocol::DataComplete() {
  if (fOver) return;
  if (fStarted) fRequest->End();
  else if (!fFailed) fRequest->Fail(ISchemeRequest::TFailure::Failed);
  Finish();
}

// The engine has let go of the request, so neither End nor Fail is sent to it.
void TQDLShareProtocol::Terminate() {
  if (fOver) return;
  if (TSharedFiles* files = SharedFiles(); files && fRequestId) files->Cancel(fRequestId);
  Finish();
}

void TQDLShareProtocol::Finish() {
  fOver = true;
  if (TSharedFiles* files = SharedFiles(); files && fRequestId) files->Remove(fRequestId);
  fRequestId = 0;
  // The last reference may be the list's: this object ends with the call.
  std::shared_ptr<TQDLShareProtocol> keep = shared_from_this();
  RunningShareProtocols().erase(this);
}

}  // namespace

std::string SharePathOfUrl(const std::string& url) {
  // The prefix is cut by its length, nine characters, and not compared; a shorter URL gives an
  // empty path.
  const std::string prefix = std::string(kShareScheme) + ":";
  std::string path = url.size() >= prefix.size() ? url.substr(prefix.size()) : std::string();
  while (!path.empty() && path.back() == '\\') path.pop_back();
  return path;
}

void StartShareRequest(std::shared_ptr<ISchemeRequest> request) {
  if (!request) return;
  // This temporary pointer keeps the object alive through Start, even if Finish already erased the
  // map entry.
  std::make_shared<TQDLShareProtocol>(std::move(request))->Start();
}

size_t RunningShareRequests() { return RunningShareProtocols().size(); }
