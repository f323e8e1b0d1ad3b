/*
 * Translates in both directions between Qt MIME data and numbered clipboard formats. For reading,
 * TMimeDataObject works out the offered formats from the MIME types, and GetData checks a request
 * against that list before Render builds the bytes. For writing, PutFormatIntoMime takes one block
 * and sets the matching MIME entries, so a caller can add several formats to the same object in
 * turn. Registered formats without a standard type go both ways through the name that
 * PrivateMimeType derives. Nothing is cached: the offer is worked out again on each call.
 */
#include "ui/dragdrop/MimeBridge.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <cctype>

#include "ui/dragdrop/HDropData.h"
#include "ui/dragdrop/HtmlClipFormat.h"

namespace {

constexpr const char* kUriList = "text/uri-list";
constexpr const char* kMozUrl = "text/x-moz-url";
constexpr const char* kRfc822 = "message/rfc822";
constexpr const char* kPrivatePrefix = "application/x-corvallumen-";
constexpr const char* kQtImage = "application/x-qt-image";
// Programs name RTF differently; the first is what this program offers.
const char* const kRtfTypes[] = {"text/rtf", "application/rtf", "text/richtext"};

// Keeps these formats off the private MIME route in both FormatOfPrivateMime and Render. RTF
// without objects is listed although Render has no branch for it, so it is accepted as input but
// not offered.
bool HasStandardMime(uint16_t format) {
  const TClipFormats& f = ClipFormats();
  return format == CF_TEXT || format == CF_BITMAP || format == CF_HDROP || format == f.Html || format == f.Url ||
         format == f.Rfc822 || format == f.Rtf || format == f.RtfWithoutObjects;
}

bool IsRtfType(const QString& type) {
  for (const char* rtf : kRtfTypes)
    if (type == QLatin1String(rtf)) return true;
  return false;
}

// Takes the first RTF type that has bytes, so an empty text/rtf does not hide a filled
// application/rtf.
QByteArray FirstRtf(const QMimeData& mime) {
  for (const char* type : kRtfTypes) {
    const QByteArray bytes = mime.data(QLatin1String(type));
    if (!bytes.isEmpty()) return bytes;
  }
  return {};
}

// A picture type counts only when its bytes start a picture Qt reads: other
// programs offer image types with nothing (or anything) behind them. The
// picture itself is decoded only when asked for.
bool IsReadablePicture(const QMimeData& mime, const QString& type) {
  if (type == QLatin1String(kQtImage)) return mime.hasImage() && !qvariant_cast<QImage>(mime.imageData()).isNull();
  if (!type.startsWith(QLatin1String("image/"))) return false;
  QByteArray bytes = mime.data(type);
  QBuffer buffer(&bytes);
  QImageReader reader(&buffer);
  // The header read through, not only its first bytes sniffed.
  return reader.canRead() && (!reader.supportsOption(QImageIOHandler::Size) || reader.size().isValid());
}

QImage Picture(const QMimeData& mime) {
  if (mime.hasImage()) {
    const QImage image = qvariant_cast<QImage>(mime.imageData());
    if (!image.isNull()) return image;
  }
  for (const QString& type : mime.formats())
    if (type.startsWith(QLatin1String("image/"))) {
      const QImage image = QImage::fromData(mime.data(type));
      if (!image.isNull()) return image;
    }
  return {};
}

// The result is a whole BMP file including its file header, which PutFormatIntoMime can hand
// straight to QImage::fromData. A null image or a failed save gives an empty string, which Render
// reports as failure.
std::string AsBmp(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (image.isNull() || !image.save(&buffer, "BMP")) return {};
  return bytes.toStdString();
}

// The registered format whose private MIME type this is; 0 for none.
uint16_t FormatOfPrivateMime(const std::string& type) {
  if (type.rfind(kPrivatePrefix, 0) != 0) return 0;
  // The counter is wider than the format number because a uint16_t would wrap from 0xFFFF to 0 and
  // the loop would not end. The first number without a name ends the search, which relies on
  // registered numbers being consecutive.
  for (uint32_t format = kFirstRegisteredFormat; format <= 0xFFFF; ++format) {
    if (ClipboardFormatName(static_cast<uint16_t>(format)).empty()) break;
    // The name cannot be recovered from the type, since case and punctuation are lost, so each
    // format's type is built and compared. If two names give the same type, the lower number wins.
    if (!HasStandardMime(static_cast<uint16_t>(format)) && PrivateMimeType(static_cast<uint16_t>(format)) == type)
      return static_cast<uint16_t>(format);
  }
  return 0;
}

// text/x-moz-url holds "url\ntitle", in UTF-16 from most programs.
QString FirstMozUrl(const QByteArray& bytes) {
  // Little-endian UTF-16 is recognised by a zero second byte: "ht" is 68 00 74 00 there, but 68 74
  // in UTF-8. This works because a URL starts with an ASCII letter.
  const bool utf16 = bytes.size() >= 2 && bytes.size() % 2 == 0 && bytes[1] == '\0';
  const QString text = utf16 ? QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()),
                                                  bytes.size() / 2)
                             : QString::fromUtf8(bytes);
  // Trimming also removes the carriage return left when the lines end in CR LF.
  return text.section(QLatin1Char('\n'), 0, 0).trimmed();
}

}  // namespace

std::vector<std::string> MimeLocalFiles(const QMimeData& mime) {
  std::vector<std::string> files;
  for (const QUrl& url : mime.urls()) {
    // A file URL naming another host is a remote file.
    const bool thisHost = url.host().isEmpty() || url.host() == QLatin1String("localhost");
    // isLocalFile looks only at the scheme, so the host needs its own test.
    if (!url.isLocalFile() || !thisHost) continue;
    const QString file = url.toLocalFile();
    if (!file.isEmpty() && !file.contains(QChar(0))) files.push_back(file.toStdString());
  }
  return files;
}

namespace {

QString FirstUrl(const QMimeData& mime) {
  // An empty first line in text/x-moz-url falls through to the URL list instead of ending the
  // search.
  if (mime.hasFormat(kMozUrl)) {
    const QString url = FirstMozUrl(mime.data(kMozUrl));
    if (!url.isEmpty()) return url;
  }
  const QList<QUrl> urls = mime.urls();
  return urls.isEmpty() ? QString() : urls.first().toString();
}

// Empty input stays empty rather than becoming a lone NUL, because Render takes any byte at all as
// success. "ab" becomes three bytes.
std::string WithNul(const QByteArray& bytes) {
  if (bytes.isEmpty()) return {};
  std::string text = bytes.toStdString();
  text.push_back('\0');
  return text;
}

// Zero is FormatOfPrivateMime's "none" and is dropped here, so callers need not test for it.
// Repeats are normal: text/rtf and application/rtf both lead to the one RTF format.
void AddOnce(std::vector<uint16_t>& formats, uint16_t format) {
  if (format && std::find(formats.begin(), formats.end(), format) == formats.end()) formats.push_back(format);
}

}  // namespace

// A run of other characters is only remembered, and written as one "-" when the next letter or
// digit comes, so a trailing run leaves nothing. The prefix already ends in "-", which absorbs a
// leading run. "(My) Data 2!" ends as "my-data-2" after the prefix.
std::string PrivateMimeType(uint16_t format) {
  std::string type = kPrivatePrefix;
  bool gap = false;
  for (char c : ClipboardFormatName(format)) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      if (gap && type.back() != '-') type.push_back('-');
      type.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
      gap = false;
    } else {
      gap = true;
    }
  }
  return type;
}

TMimeDataObject::TMimeDataObject(const QMimeData* mime) : fMime(mime) {}

std::vector<uint16_t> TMimeDataObject::OfferedFormats() const {
  std::vector<uint16_t> formats;
  if (!fMime) return formats;
  const TClipFormats& f = ClipFormats();
  for (const QString& type : fMime->formats()) {
    if (type == kUriList) {
      // One URI list can give two formats: a file list only if it names local files, and a URL for
      // any entry. A list of web links therefore offers the URL alone.
      if (!MimeLocalFiles(*fMime).empty()) AddOnce(formats, CF_HDROP);
      if (!fMime->urls().isEmpty()) AddOnce(formats, f.Url);
    } else if (type == "text/html") {
      AddOnce(formats, f.Html);
    } else if (type == "text/plain") {
      AddOnce(formats, CF_TEXT);
    } else if (type == kMozUrl) {
      AddOnce(formats, f.Url);
    } else if (type == kRfc822) {
      AddOnce(formats, f.Rfc822);
    } else if (IsRtfType(type)) {
      if (!FirstRtf(*fMime).isEmpty()) AddOnce(formats, f.Rtf);
    } else if (IsReadablePicture(*fMime, type)) {
      AddOnce(formats, CF_BITMAP);
    } else {
      AddOnce(formats, FormatOfPrivateMime(type.toStdString()));
    }
  }
  return formats;
}

// Builds the bytes for one format and returns false when they come out empty. It does not check
// that the format was offered; GetData does that first.
bool TMimeDataObject::Render(uint16_t format, std::string& bytes) const {
  bytes.clear();
  if (!fMime) return false;
  const TClipFormats& f = ClipFormats();
  if (format == CF_HDROP) {
    const std::vector<std::string> files = MimeLocalFiles(*fMime);
    // MakeHDropData also fills in a format description, which is not needed here.
    TFormatEtc ignored;
    if (!files.empty()) bytes = MakeHDropData(files, ignored);
  } else if (format == f.Html) {
    const QString html = fMime->html();
    const QString source = fMime->hasFormat(kMozUrl) ? FirstMozUrl(fMime->data(kMozUrl)) : QString();
    if (!html.isEmpty()) bytes = MakeHtmlFormat(html.toStdString(), source.toStdString());
  } else if (format == CF_TEXT) {
    bytes = WithNul(fMime->text().toUtf8());
  } else if (format == f.Url) {
    bytes = WithNul(FirstUrl(*fMime).toUtf8());
  } else if (format == f.Rfc822) {
    bytes = WithNul(fMime->data(kRfc822));
  } else if (format == f.Rtf) {
    bytes = WithNul(FirstRtf(*fMime));
  } else if (format == CF_BITMAP) {
    bytes = AsBmp(Picture(*fMime));
  } else if (!HasStandardMime(format) && !ClipboardFormatName(format).empty()) {
    // Private data passes through unchanged, with no NUL added, since its layout is unknown here.
    bytes = fMime->data(QString::fromStdString(PrivateMimeType(format))).toStdString();
  }
  return !bytes.empty();
}

// The medium is reset first, so a failed call leaves no old handle in it. DV_E_FORMATETC means the
// format, aspect or medium type is not on offer; E_FAIL means it was offered but gave no bytes, as
// with an empty text/html entry.
THResult TMimeDataObject::GetData(const TFormatEtc& format, TStgMedium& medium) {
  medium = TStgMedium{};
  if (format.Aspect != DVASPECT_CONTENT || !(format.Tymed & TYMED_HGLOBAL)) return DV_E_FORMATETC;
  const std::vector<uint16_t> offered = OfferedFormats();
  if (std::find(offered.begin(), offered.end(), format.Format) == offered.end()) return DV_E_FORMATETC;
  std::string bytes;
  if (!Render(format.Format, bytes)) return E_FAIL;
  medium.Tymed = TYMED_HGLOBAL;
  medium.Global = MakeGlobal(std::move(bytes));
  return S_OK;
}

// Applies the same tests as GetData but renders nothing, so S_OK here does not rule out E_FAIL
// from GetData.
THResult TMimeDataObject::QueryGetData(const TFormatEtc& format) {
  const std::vector<uint16_t> offered = OfferedFormats();
  const bool found = format.Aspect == DVASPECT_CONTENT && (format.Tymed & TYMED_HGLOBAL) &&
                     std::find(offered.begin(), offered.end(), format.Format) != offered.end();
  return found ? S_OK : DV_E_FORMATETC;
}

THResult TMimeDataObject::EnumFormatEtc(uint32_t direction, std::unique_ptr<TEnumFormatEtc>& enumerator) {
  enumerator.reset();
  if (direction == DATADIR_SET) return E_NOTIMPL;
  if (direction != DATADIR_GET) return E_INVALIDARG;
  std::vector<TFormatEtc> formats;
  // The enumerator gets a list made now; later changes to the MIME data do not reach it.
  for (uint16_t format : OfferedFormats()) formats.push_back(MakeFormatEtc(format));
  enumerator = std::make_unique<TEnumFormatEtc>(std::move(formats));
  return S_OK;
}

// Each branch checks its block before touching the MIME data, so a false return leaves the object
// as it was.
bool PutFormatIntoMime(uint16_t format, const TGlobalHandle& block, QMimeData& mime) {
  if (!block) return false;
  const TClipFormats& f = ClipFormats();
  if (format == CF_HDROP) {
    std::vector<std::string> files;
    if (!DropFilesToList(block, files)) return false;
    QList<QUrl> urls;
    for (const std::string& file : files) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(file)));
    mime.setUrls(urls);
    return true;
  }
  if (format == f.Html) {
    const std::string html = HtmlFormatToHtml(block);
    if (html.empty()) return false;
    mime.setHtml(QString::fromStdString(html));
    return true;
  }
  const std::string text = GlobalToStr(block);
  if (format == CF_TEXT) {
    if (text.empty()) return false;
    mime.setText(QString::fromStdString(text));
    return true;
  }
  if (format == f.Url) {
    const QUrl url(QString::fromStdString(text));
    if (text.empty() || !url.isValid()) return false;
    // setUrls replaces the whole list, so a file list put in earlier is kept and the URL then
    // travels only as text/x-moz-url.
    if (!mime.hasUrls()) mime.setUrls({url});
    mime.setData(kMozUrl, QByteArray::fromStdString(text));
    return true;
  }
  if (format == f.Rfc822) {
    if (text.empty()) return false;
    mime.setData(kRfc822, QByteArray::fromStdString(text));
    return true;
  }
  if (format == f.Rtf || format == f.RtfWithoutObjects) {
    if (text.empty()) return false;
    // Both names, for the programs that know only one of them.
    mime.setData(kRtfTypes[0], QByteArray::fromStdString(text));
    mime.setData(kRtfTypes[1], QByteArray::fromStdString(text));
    return true;
  }
  if (format == CF_BITMAP) {
    // Pictures and private formats use the raw block instead of the text, because their bytes may
    // include zeros.
    const QImage image = QImage::fromData(QByteArray::fromStdString(*block));
    if (image.isNull()) return false;
    mime.setImageData(image);
    return true;
  }
  if (ClipboardFormatName(format).empty() || block->empty()) return false;
  mime.setData(QString::fromStdString(PrivateMimeType(format)), QByteArray::fromStdString(*block));
  return true;
}
