// MIME data of any types and bytes, as a drop from another program brings
// it, through the bridge to the program's formats, the decoders and back,
// and as the workspace's tree and list targets read it.
//
// Input: entries of one selector byte (below 16: a type from the table,
// else a type of that many following bytes, up to 63), a 16-bit length and
// that many data bytes. The whole input is also read as a mail message.
#include <QImage>
#include <QMimeData>

#include <algorithm>
#include <memory>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzDrop.h"
#include "core/UrlUtils.h"
#include "ui/dragdrop/HDropData.h"
#include "ui/dragdrop/HtmlClipFormat.h"
#include "ui/dragdrop/MailSubjectFileName.h"
#include "ui/dragdrop/MimeBridge.h"
#include "workspace/TreeDropAdapters.h"

namespace {

const char* const kTypes[] = {
    "text/uri-list",
    "text/html",
    "text/plain",
    "text/x-moz-url",
    "message/rfc822",
    "application/x-corvallumen-corvallumen-browser-bookmarks",
    "application/x-corvallumen-filecontents",
    "application/x-corvallumen-boc-ztw-urls",
    "text/plain;charset=utf-8",
    "image/png",
    "text/rtf",
    "application/rtf",
    "application/x-qt-image",
};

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
};

void Decode(uint16_t format, const TGlobalHandle& block) {
  const TClipFormats& f = ClipFormats();
  if (format == CF_HDROP) {
    std::vector<std::string> files;
    if (!DropFilesToList(block, files)) abort();  // offered only with local files
  } else if (format == f.Html) {
    CheckUtf8(HtmlFormatToHtml(block));
    CheckUtf8(HtmlFormatSourceURL(block));
  } else if (format == f.Rfc822) {
    CheckMailFileName(MailSubjectFileName(block));
  } else if (format == CF_BITMAP) {
    // A picture offered is given as a BMP file that reads back.
    if (QImage::fromData(QByteArray::fromStdString(*block), "BMP").isNull()) abort();
  }
  (void)GlobalToStr(block);
}

bool SplitsAsUrl(const std::string& url) {
  TURLParts parts;
  return CrackURL(url, parts);
}

// What the targets read is UTF-8, a URL they keep splits, a mail's name is
// one safe component, and the message is handed on whole.
void ReadAsTheTargets(IDataObject& object) {
  const TTreeDragData tree = ReadTreeDrag(object);
  for (const std::string* text : {&tree.Url, &tree.Html, &tree.Text, &tree.MailName}) CheckUtf8(*text);
  if (!tree.Url.empty() && !SplitsAsUrl(tree.Url)) abort();
  if (tree.Mail.empty() != tree.MailName.empty()) abort();
  CheckMailFileName(tree.MailName);
  for (const std::string& file : tree.Files)
    if (file.empty() || file.find('\0') != std::string::npos) abort();
  TStgMedium medium;
  if (object.GetData(MakeFormatEtc(ClipFormats().Rfc822), medium) == S_OK &&
      tree.Mail + '\0' != *medium.Global)
    abort();

  const std::string url = ReadListDragUrl(object);
  CheckUtf8(url);
  if (!url.empty() && !SplitsAsUrl(url)) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string whole(reinterpret_cast<const char*>(data), size);
  CheckMailFileName(MailSubjectFileName(MakeGlobal(whole)));

  QMimeData mime;
  TInput in{data, size};
  std::string selector, type, length, bytes;
  while (in.Take(1, selector)) {
    const uint8_t pick = static_cast<uint8_t>(selector[0]);
    if (pick < 16) {
      type = kTypes[pick % std::size(kTypes)];
    } else if (!in.Take(pick % 64, type)) {
      break;
    }
    if (!in.Take(2, length)) break;
    const size_t n = static_cast<uint8_t>(length[0]) | (static_cast<uint8_t>(length[1]) << 8);
    if (!in.Take(std::min(n, size - in.At), bytes)) break;
    mime.setData(QString::fromUtf8(type.data(), static_cast<qsizetype>(type.size())),
                 QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
  }

  TMimeDataObject object(&mime);
  ReadAsTheTargets(object);
  std::unique_ptr<TEnumFormatEtc> enumerator;
  if (object.EnumFormatEtc(DATADIR_GET, enumerator) != S_OK) abort();
  std::vector<TFormatEtc> offered;
  enumerator->Next(32, offered);
  for (const TFormatEtc& format : offered) {
    TStgMedium medium;
    if (object.GetData(format, medium) != S_OK) continue;  // empty data is no data
    if (!medium.Global || medium.Global->empty()) abort();
    Decode(format.Format, medium.Global);
    QMimeData back;
    PutFormatIntoMime(format.Format, medium.Global, back);
  }
  return 0;
}
