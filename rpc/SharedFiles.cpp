/*
 * Turns requests for paths in the server's shared folder into pages, file contents and icons for
 * the sink that asked. Request parses the text and either answers a picture at once from a kept
 * listing or records an entry in fFiles and sends it off. Receive finds that entry by id and moves
 * its state from rsSent to rsComplete, by way of rsReceiving when content comes in chunks. A
 * listing goes into fListings before its page is handed over, because the page's pictures refer to
 * it by request id. Neither container is locked, so calls have to stay on one thread.
 */
#include "rpc/SharedFiles.h"

#include <fmt/format.h>
#include <fmt/printf.h>
#include <gif_lib.h>

#include <QByteArray>
#include <QImage>
#include <algorithm>
#include <atomic>
#include <charconv>
#include <vector>

#include "core/ErrorRec.h"
#include "core/HookIds.h"
#include "core/Streams.h"
#include "core/TextUtils.h"
#include "core/VersionedRecord.h"
#include "core/records/SharedEntries.h"
#include "rpc/BrowserClientIntf.h"
#include "rpc/ReplicatedCollection.h"

namespace {

// Not owned. Whoever publishes a service has to publish null before destroying it, or
// SharedFiles() hands out a dangling pointer.
std::atomic<TSharedFiles*> gSharedFilesService{nullptr};

// Listings kept for the pictures of their pages.
constexpr size_t kKeptListings = 16;
constexpr int kShareIconSize = 16;
// Receive compares these kinds with code & 0xFF00, so their low byte has to stay zero or they
// would never match.
constexpr int32_t kShareListingKind = 0x8100;
constexpr int32_t kSharePropsKind = 0x8200;

// Every byte but letters, digits, "-._~" and (when kept) "/" as %XX, so a
// name can never end the path, start a query or fragment, or name a scheme.
std::string SharePercentEncoded(const std::string& text, bool keepSlash) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  // The byte has to be unsigned, since a negative char would give a negative index into kHex. The
  // letter é, C3 A9 in UTF-8, becomes "%C3%A9".
  for (unsigned char c : text) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~' || (keepSlash && c == '/');
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

int ShareHexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes in one pass, so a percent sign that comes out is not decoded again: "%2541" gives "%41".
// A percent sign without two hex digits after it stays as it is, as in "100%".
std::string SharePercentDecoded(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = ShareHexDigit(text[i + 1]), low = ShareHexDigit(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// The whole text has to be a number that fits T: "12" gives 12, while "12x", an empty text or too
// large a value gives 0. A signed T accepts a minus sign, which is why AnswerPicture also checks
// for a negative index.
template <class T>
T ShareNumber(const std::string& text) {
  T value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

// The write callback of giflib; UserData is the string given to EGifOpen. Returning less than
// count would tell giflib that the write failed.
int GifToString(GifFileType* gif, const GifByteType* data, int count) {
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), count);
  return count;
}

}  // namespace

std::string ShareFolderPage(const TServerSharedEntries& listing, uint32_t requestId) {
  std::string folder = listing.FolderPath;
  // Links are made as folder plus name, so the separator has to be there: "/docs" becomes "/docs/"
  // and an empty path becomes "/".
  if (folder.empty() || folder.back() != '/') folder += '/';
  const std::string shown = HtmlEscaped(folder);
  std::string page = "<html><head><title>Vendimar Server Share Folder: " + shown + "</title></head><body>\r\n" +
                     "<h3>Vendimar Server Share Folder: " + shown + "</h3>\r\n";
  if (listing.Count() == 0) {
    page += "Empty";
  } else {
    page += "<table>\r\n";
    page += "<tr><td colspan=\"2\"><b>Name</b></td><td><b>Size</b></td><td><b>Type</b></td></tr>\r\n";
    const std::string folderLink = SharePercentEncoded(folder, true);
    for (int i = 0; i < listing.Count(); ++i) {
      const TServerSharedEntry& entry = *listing.GetItem(i);
      const std::string name = SharePercentEncoded(entry.Name, false);
      const std::string link = folderLink + name;
      // Builds the query that ParseShareRequest takes apart: entry 2 of request 7, named "a
      // b.txt", gives "a%20b.txt?pic:7,2". The index counts within this listing, so the listing
      // kept under the id must have the same order.
      const std::string picture = fmt::format("{}?pic:{},{}", name, requestId, i);
      const std::string label = entry.Name == ".." ? std::string("Up one level") : HtmlEscaped(entry.Name);
      const bool isFolder = entry.IsFolder();
      const std::string size = isFolder ? std::string() : std::to_string(entry.Size());
      const std::string type = isFolder ? std::string("File Folder") : HtmlEscaped(entry.TypeName);
      // Names go in as arguments, not as part of the format text, so braces in a file name are not
      // read as fields.
      page += fmt::format(
          "<tr><td align=\"left\"><a href=\"{0}\"><img border=\"0\" src=\"{1}\" width=\"16\" height=\"16\"></a></td>"
          "<td><a href=\"{0}\">{2}</a>&nbsp;&nbsp;</td><td>{3}&nbsp;&nbsp;</td><td>{4}</td></tr>\r\n",
          link, picture, label, size, type);
    }
    page += "</table>\r\n";
  }
  return page + "</body></html>";
}

std::string ShareErrorPage(int32_t code, const std::string& message) {
  return "<html><head><title>Error</title></head><body>" +
         fmt::sprintf("<br><br><h3>Error %d: %s</h3>", code, HtmlEscaped(message)) + "</body></html>";
}

// One pass looks for transparent pixels, a second gives each pixel its palette index, and giflib
// then writes the picture into a string. A failed decode or write gives an empty string, which
// AnswerPicture reports as not found.
std::string ShareIconGif(const std::string& iconFile) {
  QImage icon;
  if (iconFile.empty() ||
      !icon.loadFromData(QByteArray(iconFile.data(), static_cast<qsizetype>(iconFile.size())), "ICO"))
    return {};
  const QImage image = icon.scaled(kShareIconSize, kShareIconSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                           .convertToFormat(QImage::Format_ARGB32);
  // At most 256 pixels: every colour fits a table of its own, with one
  // entry left for the transparent ones whenever there are any.
  std::vector<uint32_t> colours;
  std::vector<GifPixelType> pixels;
  bool transparent = false;
  for (int y = 0; y < kShareIconSize; ++y)
    for (int x = 0; x < kShareIconSize; ++x) transparent |= qAlpha(image.pixel(x, y)) < 128;
  // Entry 0 is set aside for transparent pixels, so this has to be settled before the first index
  // is given out. The third colour found gets index 3 with transparency and index 2 without.
  const int firstColour = transparent ? 1 : 0;
  for (int y = 0; y < kShareIconSize; ++y) {
    for (int x = 0; x < kShareIconSize; ++x) {
      const QRgb pixel = image.pixel(x, y);
      // A GIF pixel is either opaque or transparent, so alpha is cut at 128 and then dropped from
      // the colour.
      if (qAlpha(pixel) < 128) {
        pixels.push_back(0);
        continue;
      }
      const uint32_t rgb = pixel & 0xFFFFFF;
      auto found = std::find(colours.begin(), colours.end(), rgb);
      if (found == colours.end()) found = colours.insert(colours.end(), rgb);
      pixels.push_back(static_cast<GifPixelType>(firstColour + (found - colours.begin())));
    }
  }
  // The size of a GIF colour table is a power of two: five colours and the transparent entry need
  // 6 and get 8. It never passes 256, because 256 different opaque pixels leave no transparent
  // one.
  int tableSize = 2;
  while (tableSize < firstColour + static_cast<int>(colours.size())) tableSize *= 2;
  std::vector<GifColorType> table(tableSize, GifColorType{0, 0, 0});
  for (size_t i = 0; i < colours.size(); ++i)
    table[firstColour + i] = GifColorType{static_cast<GifByteType>(colours[i] >> 16),
                                          static_cast<GifByteType>(colours[i] >> 8),
                                          static_cast<GifByteType>(colours[i])};
  std::string out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, GifToString, &error);
  if (!gif) return {};
  // The graphics control extension needs GIF89a, and the version has to be chosen before
  // EGifPutScreenDesc writes the header.
  EGifSetGifVersion(gif, true);
  ColorMapObject* map = GifMakeMapObject(tableSize, table.data());
  bool ok = map && EGifPutScreenDesc(gif, kShareIconSize, kShareIconSize, 8, 0, map) == GIF_OK;
  // The screen descriptor keeps its own copy of the map, so this one is freed whether or not the
  // call succeeded. Null is accepted.
  GifFreeMapObject(map);
  // The extension applies to the image that follows it, so it has to come before the image
  // descriptor.
  if (ok && transparent) {
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSAL_UNSPECIFIED;
    control.TransparentColor = 0;
    GifByteType bytes[4];
    EGifGCBToExtension(&control, bytes);
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, bytes) == GIF_OK;
  }
  ok = ok && EGifPutImageDesc(gif, 0, 0, kShareIconSize, kShareIconSize, false, nullptr) == GIF_OK;
  for (int y = 0; ok && y < kShareIconSize; ++y)
    ok = EGifPutLine(gif, pixels.data() + y * kShareIconSize, kShareIconSize) == GIF_OK;
  // Closing writes the trailer and releases gif, so it also runs after a failed step, and the
  // string is not complete before it.
  if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
  return ok ? out : std::string();
}

// Cuts the text at the first '?', the query at the first ':' and the numbers at the first ','.
// "/docs/a.txt?pic:12,3" gives the path "/docs/a.txt", the name "pic", request 12 and index 3;
// with "?pic:12" the index stays 0.
TShareRequestText ParseShareRequest(const std::string& text) {
  TShareRequestText request;
  const size_t mark = text.find('?');
  std::string path = text.substr(0, mark);
  while (!path.empty() && path.back() == '\\') path.pop_back();
  // Decoded only after the cut, so a "%3F" in a name becomes a question mark without starting a
  // query.
  request.Path = SharePercentDecoded(path);
  if (mark == std::string::npos) return request;
  const std::string query = text.substr(mark + 1);
  const size_t colon = query.find(':');
  request.QueryName = query.substr(0, colon);
  if (colon == std::string::npos) return request;
  const std::string numbers = query.substr(colon + 1);
  const size_t comma = numbers.find(',');
  if (comma == std::string::npos) {
    request.PictureRequest = ShareNumber<uint32_t>(numbers);
  } else {
    request.PictureRequest = ShareNumber<uint32_t>(numbers.substr(0, comma));
    request.PictureIndex = ShareNumber<int32_t>(numbers.substr(comma + 1));
  }
  return request;
}

// ---------------------------------------------------------------------------

TSharedFiles::TSharedFiles(IBrowserClient& client, std::function<bool()> connected)
    : TClientService({chSharedFiles}), fClient(client), fConnected(std::move(connected)) {}

TSharedFiles::~TSharedFiles() {
  // Whoever still waits hears that nothing comes; a sink may remove its
  // request meanwhile, so the list is taken first.
  std::map<uint32_t, TSharedFile> files = std::move(fFiles);
  // A moved-from map has no guaranteed contents. Once it is cleared, a Remove called by a sink
  // finds nothing and cannot disturb the loop below.
  fFiles.clear();
  for (auto& [id, file] : files) {
    if (file.State != rsSent && file.State != rsReceiving) continue;
    fClient.AsyncCancel(id);
    if (ISharedFileSink* sink = file.Sink) {
      sink->DataStart(0, kShareAnswerNotFound, {}, "NOT FOUND");
      sink->DataComplete();
    }
  }
}

void TSharedFiles::SendRequest(uint32_t requestId, const std::string& path, int32_t flags) {
  fClient.SharedFileRequest(requestId, path, flags);
}

uint32_t TSharedFiles::Request(const std::string& text, ISharedFileSink* sink) {
  const TShareRequestText request = ParseShareRequest(text);
  if (request.QueryName == "pic") {
    AnswerPicture(request, sink);
    return 0;
  }
  if (!fConnected || !fConnected()) return 0;
  const uint32_t id = NextRequestId();
  // The entry exists before the request goes out, so that the answer finds it. It stays after
  // completion or Cancel, until Remove erases it.
  TSharedFile& file = fFiles[id];
  file.Sink = sink;
  file.Path = request.Path;
  SendRequest(id, request.Path, kSharedFileRequestFlags);
  return id;
}

// Listings are kept apart from fFiles, so pictures still work after the page's own request was
// removed. A listing already pushed out, an index out of range and an unreadable icon all leave
// gif empty and end as not found.
void TSharedFiles::AnswerPicture(const TShareRequestText& request, ISharedFileSink* sink) {
  std::string gif;
  for (const auto& [id, listing] : fListings) {
    if (id != request.PictureRequest) continue;
    if (request.PictureIndex >= 0 && request.PictureIndex < listing->Count())
      gif = ShareIconGif(listing->GetItem(request.PictureIndex)->SmallIcon);
    break;
  }
  if (!sink) return;
  if (gif.empty()) {
    sink->DataStart(0, kShareAnswerNotFound, {}, "NOT FOUND");
  } else {
    sink->DataStart(static_cast<int64_t>(gif.size()), kShareAnswerOk, "image/gif", "OK");
    sink->DataAvail(gif);
  }
  sink->DataComplete();
}

// The entry stays, marked cancelled and without its sink, so Receive drops answers that are still
// on their way.
void TSharedFiles::Cancel(uint32_t requestId) {
  auto it = fFiles.find(requestId);
  if (it == fFiles.end()) return;
  // Read before State is overwritten; a request that is already complete needs no cancel at the
  // server.
  const bool running = it->second.State == rsSent || it->second.State == rsReceiving;
  it->second.State = rsCancelled;
  it->second.Sink = nullptr;
  if (running) fClient.AsyncCancel(requestId);
}

void TSharedFiles::Remove(uint32_t requestId) {
  auto it = fFiles.find(requestId);
  if (it == fFiles.end()) return;
  if (it->second.State == rsSent || it->second.State == rsReceiving) fClient.AsyncCancel(requestId);
  fFiles.erase(it);
}

// No TState has the value 0, so 0 clearly means that the request is not in the list.
int32_t TSharedFiles::StateOf(uint32_t requestId) const {
  auto it = fFiles.find(requestId);
  return it == fFiles.end() ? 0 : it->second.State;
}

// Finishes a request whose whole body is at hand. The state is set and the sink copied first,
// because the sink may call Remove, which destroys file; nothing reads file after the first call
// to the sink.
void TSharedFiles::Deliver(TSharedFile& file, const std::string& mimeType, const std::string& body) {
  file.State = rsComplete;
  ISharedFileSink* sink = file.Sink;
  if (!sink) return;
  sink->DataStart(static_cast<int64_t>(body.size()), kShareAnswerOk, mimeType, "OK");
  sink->DataAvail(body);
  sink->DataComplete();
}

// New listings go to the back and the oldest leave from the front: a 17th pushes out the first. An
// earlier listing of the same id is replaced.
void TSharedFiles::KeepListing(uint32_t requestId, std::unique_ptr<TServerSharedEntries> listing) {
  std::erase_if(fListings, [requestId](const auto& kept) { return kept.first == requestId; });
  fListings.emplace_back(requestId, std::move(listing));
  while (fListings.size() > kKeptListings) fListings.pop_front();
}

void TSharedFiles::Receive(int32_t code, int32_t value, const std::string& text) {
  const uint32_t id = static_cast<uint32_t>(value);
  auto it = fFiles.find(id);
  if (it == fFiles.end()) return;
  TSharedFile& file = it->second;
  // A request is finished only once: whatever arrives after its end or its cancellation is
  // ignored.
  if (file.State == rsCancelled || file.State == rsComplete) return;
  switch (code & 0xFF00) {
    case scChunk: {
      const bool more = code & mcMoreChunks;
      // DataStart goes out once, with the first chunk. Its length is the FileSize taken from the
      // properties, or 0 when none were read before.
      if (file.State == rsSent) {
        file.State = rsReceiving;
        if (file.Sink) file.Sink->DataStart(file.FileSize, kShareAnswerOk, {}, "OK");
      }
      file.Received += static_cast<int64_t>(text.size());
      if (file.Sink) file.Sink->DataAvail(text);
      // Sent after the sink was given this chunk: 1 asks for the next one, 0 follows the last.
      fClient.AsyncStep(id, more ? 1 : 0);
      if (!more) {
        file.State = rsComplete;
        // Told after the state is final: the sink may remove the request.
        ISharedFileSink* sink = file.Sink;
        fClient.AsyncCancel(id);
        if (sink) sink->DataComplete();
      }
      break;
    }
    case scFailed: {
      file.Received = 0;
      TDoErrorRec error;
      if (text.empty() || !StrToErrorRec(text, error)) {
        // Nothing to show: the request fails rather than waiting forever.
        file.State = rsComplete;
        if (ISharedFileSink* sink = file.Sink) {
          sink->DataStart(0, kShareAnswerNotFound, {}, "NOT FOUND");
          sink->DataComplete();
        }
        break;
      }
      // The error page counts as an answer, so the sink gets 400 and HTML; 404 is left for a
      // refusal without a readable error record.
      Deliver(file, "text/html", ShareErrorPage(error.Code, error.Text));
      break;
    }
    case kShareListingKind: {
      auto listing = std::make_unique<TServerSharedEntries>();
      TMemoryStream s(text);
      if (!listing->LoadFromStream(s)) {
        Deliver(file, "text/html", ShareErrorPage(0, "The folder listing could not be read"));
        break;
      }
      // The page is built before the listing is moved away, and the listing is kept before
      // Deliver, since the sink may ask for a picture as soon as it has the page.
      const std::string page = ShareFolderPage(*listing, id);
      KeepListing(id, std::move(listing));
      Deliver(file, "text/html", page);
      break;
    }
    case kSharePropsKind: {
      TSharedFileProps props;
      // The state stays rsSent, so the first chunk still opens the answer, now with the length
      // read here.
      if (LoadBlockFromStr(text, TSharedFileProps::Tag,
                           [&props](TStream& s, uint16_t v) { props.ReadFromStream(s, v); }))
        file.FileSize = props.FileSize;
      break;
    }
    default:
      break;
  }
}

TSharedFiles* SharedFiles() { return gSharedFilesService.load(); }

void PublishSharedFiles(TSharedFiles* files) { gSharedFilesService.store(files); }
