// The client's side of the server's shared folder: the running requests and
// what the answers on the shared-files channel (57) become.
//
// A request names a path inside the share ("/docs/a.txt"). The server
// answers a folder with its listing, which becomes the folder page; a file
// with its properties and then its content in chunks, each next chunk asked
// for with AsyncStep; a refusal with an error record, which becomes the
// error page. "name?pic:ID,INDEX" asks for the icon of entry INDEX of the
// listing that request ID received, as a 16 x 16 GIF; it is answered from
// the listing kept here (the 16 newest are kept) without asking the server.
//
// Whoever asked (the share protocol) is told through ISharedFileSink:
// DataStart (length, value, MIME type, text), DataAvail, DataComplete. A
// value of 400 with "OK" is an answer; 404 with "NOT FOUND" means there is
// nothing by that name. Everything runs on the client's thread.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "rpc/ClientServices.h"

// Kept out of this header: the client's header includes it, and the
// listing's names would meet others' in every file that includes that.
class TServerSharedEntries;

class ISharedFileSink {
 public:
  virtual ~ISharedFileSink() = default;
  virtual void DataStart(int64_t length, int32_t value, const std::string& mimeType, const std::string& text) = 0;
  virtual void DataAvail(const std::string& bytes) = 0;
  virtual void DataComplete() = 0;
};

// The flags of every request: small icons, served.
constexpr int32_t kSharedFileRequestFlags = 9;
constexpr int32_t kShareAnswerOk = 400;
constexpr int32_t kShareAnswerNotFound = 404;

// The page listing a folder; `requestId` goes into its pictures' URLs.
// Names are HTML-escaped as text and percent-encoded in links.
std::string ShareFolderPage(const TServerSharedEntries& listing, uint32_t requestId);
// The page of a refused request: "Error %d: %s", the message escaped.
std::string ShareErrorPage(int32_t code, const std::string& message);
// An icon file drawn 16 x 16 as a GIF (transparent where the icon is);
// empty when the icon cannot be read.
std::string ShareIconGif(const std::string& iconFile);

// What a request's text asks for: the path without its query, and for
// "?pic:ID,INDEX" the two numbers (0 where they do not parse).
struct TShareRequestText {
  std::string Path;
  std::string QueryName;
  uint32_t PictureRequest = 0;
  int32_t PictureIndex = 0;
};
TShareRequestText ParseShareRequest(const std::string& text);

class TSharedFiles : public TClientService {
 public:
  enum TState : int32_t { rsCancelled = 1, rsReceiving = 2, rsComplete = 3, rsSent = 4 };

  // `connected` tells whether requests can reach a server now.
  TSharedFiles(IBrowserClient& client, std::function<bool()> connected);
  ~TSharedFiles() override;

  // Asks for the path ("/docs/a.txt", query included, percent-encoded as in
  // a URL). The request's id, or 0 when none was made: a picture (already
  // answered through the sink) or no connection (the sink hears nothing).
  uint32_t Request(const std::string& text, ISharedFileSink* sink);
  // The sink goes away: the server stops sending.
  void Cancel(uint32_t requestId);
  // The request is no longer needed (its sink was freed).
  void Remove(uint32_t requestId);

  void Receive(int32_t code, int32_t value, const std::string& text) override;

  // The state of a request still in the list; 0 when it is not.
  int32_t StateOf(uint32_t requestId) const;
  // The request path as sent (SharedFileRequest).
  void SendRequest(uint32_t requestId, const std::string& path, int32_t flags);

 private:
  struct TSharedFile {
    ISharedFileSink* Sink = nullptr;
    std::string Path;
    int32_t State = rsSent;
    int64_t FileSize = 0;
    int64_t Received = 0;
    int Reports = 0;
  };
  void AnswerPicture(const TShareRequestText& request, ISharedFileSink* sink);
  void Deliver(TSharedFile& file, const std::string& mimeType, const std::string& body);
  void KeepListing(uint32_t requestId, std::unique_ptr<TServerSharedEntries> listing);

  IBrowserClient& fClient;
  std::function<bool()> fConnected;
  std::map<uint32_t, TSharedFile> fFiles;
  // The newest listings, by request id, kept for their pictures.
  std::deque<std::pair<uint32_t, std::unique_ptr<TServerSharedEntries>>> fListings;
};

// The process's shared-files service; null while no client lives.
TSharedFiles* SharedFiles();
void PublishSharedFiles(TSharedFiles* files);
