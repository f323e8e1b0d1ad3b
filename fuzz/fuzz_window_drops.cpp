// What other programs drop on the main window: MIME data of any types and
// bytes through the five targets' reading and rules, and small files of any
// bytes (bookmark files, Internet shortcuts, others) through the bookmark
// import and the dropped-file upload against a client that keeps its
// requests. Every request must stay below the packet limit and read back
// as the server reads it; at most one dialog per import; at most a hundred
// uploads.
//
// Input: a flags byte (bit 0: the category dialog says OK; bit 1: dropped
// on a category row); MIME entries as fuzz_drop_bridge reads them (a
// selector below 16 picks a type from the table, else that many following
// bytes name it, up to 63; a 16-bit length; the bytes) up to a selector of
// 255; then files: a name selector, a 16-bit length (at most 4096 taken)
// and the bytes.
#include <QMimeData>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "FuzzFiles.h"  // the file-size limit of the run
#include "FuzzDrop.h"
#include "browser/services/BookmarkFileImport.h"
#include "browser/services/DropContent.h"
#include "browser/services/DroppedFileUploads.h"
#include "browser/services/ResourceServices.h"
#include "core/Streams.h"
#include "platform/Paths.h"
#include "rpc/BrowserClient.h"
#include "rpc/RemoteOperations.h"
#include "server/KeylessList.h"
#include "ui/dragdrop/MimeBridge.h"

namespace {

const char* const kTypes[] = {"text/uri-list", "text/html", "text/plain", "text/x-moz-url", "message/rfc822",
                              "text/plain;charset=utf-8", "image/png"};
const char* const kNames[] = {"bookmarks.htm", "bookmark-a.htm", "Bookmarks.HTM", "x.url",       "Y.URL",
                              "notes.txt",     "bookmarks.html", "bookmarkb.htm", "a b .url", "bookmark"};

struct TInput {
  const uint8_t* Data;
  size_t Size;
  size_t At = 0;
  bool Take(size_t n, std::string& out) {
    if (Size - At < n) return false;
    out.assign(reinterpret_cast<const char*>(Data + At), n);
    At += n;
    return true;
  }
  bool Length(size_t& n) {
    std::string bytes;
    if (!Take(2, bytes)) return false;
    n = static_cast<uint8_t>(bytes[0]) | (static_cast<uint8_t>(bytes[1]) << 8);
    return true;
  }
};

// Keeps every request and checks the add-block ones as the server reads them.
class TRecordingClient : public TBrowserClient {
 public:
  bool Send(std::unique_ptr<TRPCData>& packet) override {
    if (packet->Length() >= kRPCMaxPacket) abort();
    if (packet->Function() == opBookmarkAddBlock) {
      packet->GetI32();
      std::string list, category;
      if (!packet->GetString(list) || !packet->GetString(category)) abort();
      if (packet->GetI32() != 1) abort();
      TSubmittedBookmarks read;
      TMemoryStream s(list);
      if (!read.LoadFromStream(s) || s.Remaining() != 0 || read.Count() == 0) abort();
      for (const auto& bookmark : read.Items())
        if (bookmark->Url.empty() || bookmark->RatingUnknown != 1) abort();
      ++Blocks;
    }
    packet.reset();
    return true;
  }
  int Blocks = 0;
};

class TRecordingUploads : public IResourceManager {
 public:
  bool UploadFile(int32_t, const std::string& file, const std::string&, uint32_t flags, const TEnumResource& resource,
                  const std::string&, const std::string&) override {
    if (flags != 0 || resource.FileName != ExtractFileName(file)) abort();
    ++Started;
    return true;
  }
  bool GetURLFileType(const std::string&, TUrlFileType&) override { return false; }
  bool UploadURL(int32_t, const std::string&, const std::string&, const TEnumResource&, const std::string&, const std::string&) override {
    return false;
  }
  void ClearExtHandlers() override {}
  void RegisterExtHandler(const TExtHandlerRec&) override {}
  int Started = 0;
};

// What each target takes of the data: addresses that split, files, text.
void ReadAsTheTargets(IDataObject& object) {
  const TDropContent box = ReadDropContent(object, AddressBoxFormats());
  const std::string item = AddressBoxItem(box);
  CheckUtf8(item);
  if (box.Format == ClipFormats().Html && !item.empty()) abort();
  const TDropContent other = ReadDropContent(object, WindowDropFormats());
  for (const std::string& opened : TabStripItems(other)) {
    CheckUtf8(opened);
    if (opened.empty()) abort();
  }
  if (ResourcesPaneTakes(other) && other.Files.empty()) abort();
  if (BookmarkPaneTakes(other) && other.Format != CF_HDROP && !other.IsUrl()) abort();
  CheckUtf8(ClipPadItem(other));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = [] {
    const std::string path = JoinPath(TempDir(), "window-drops");
    std::filesystem::create_directories(path);
    return path;
  }();
  TInput in{data, size};
  std::string flagsByte, selector, type, bytes;
  if (!in.Take(1, flagsByte)) return 0;
  const uint8_t flags = static_cast<uint8_t>(flagsByte[0]);

  QMimeData mime;
  while (in.Take(1, selector)) {
    const uint8_t pick = static_cast<uint8_t>(selector[0]);
    if (pick == 255) break;
    if (pick < 16) {
      type = kTypes[pick % std::size(kTypes)];
    } else if (!in.Take(pick % 64, type)) {
      break;
    }
    size_t n = 0;
    if (!in.Length(n) || !in.Take(std::min(n, size - in.At), bytes)) break;
    mime.setData(QString::fromUtf8(type.data(), static_cast<qsizetype>(type.size())),
                 QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
  }
  TMimeDataObject object(&mime);
  ReadAsTheTargets(object);

  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  std::vector<std::string> files;
  while (files.size() < 8 && in.Take(1, selector)) {
    size_t n = 0;
    if (!in.Length(n) || !in.Take(std::min({n, size - in.At, size_t{4096}}), bytes)) break;
    const uint8_t pick = static_cast<uint8_t>(selector[0]);
    const std::string name = std::to_string(files.size()) + kNames[pick % std::size(kNames)];
    // The name's number keeps every file apart; the shortcuts and bookmark
    // files the import looks for need their names as they are.
    const std::string path = JoinPath(folder, pick & 0x80 ? name : name.substr(1));
    std::ofstream(path, std::ios::binary) << bytes;
    files.push_back(path);
  }

  TRecordingClient client;
  int edited = 0, asked = 0;
  TBookmarkImportPorts ports{client,
                             [&](int32_t, const TEnumBookmark& bookmark) {
                               if (bookmark.Url.empty()) abort();
                               ++edited;
                             },
                             [&](int32_t, int32_t& category, std::string& name) {
                               ++asked;
                               category = -1;
                               name = "Imported";
                               return (flags & 1) != 0;
                             },
                             [](const std::string& text) { CheckUtf8(text); }};
  const int32_t category = flags & 2 ? 4 : -1;
  ImportBookmarkFiles(ports, category, files, 7);
  if (edited > 1 || asked > 1 || (edited && (asked || client.Blocks))) abort();
  if (client.Blocks && category == -1 && !(flags & 1)) abort();

  TRecordingUploads uploads;
  TDroppedUploadPorts uploadPorts{uploads, [](int32_t, const std::string&, int32_t) {},
                                  [&](int32_t, int32_t& chosen, std::string& name) {
                                    chosen = -1;
                                    name = "Dropped";
                                    return (flags & 1) != 0;
                                  },
                                  [](const std::string&) {}};
  const int started = UploadDroppedFiles(uploadPorts, 7, category, files);
  if (started != uploads.Started || started > kMaxDroppedUploads) abort();
  return 0;
}
