/*
 * Keeps a process-wide table of format names, walks lists of format descriptors and turns data
 * blocks into text. A format's number is its place in the table plus 0xC000, so names are only
 * appended, never removed or moved. Registering and looking up share the table under one lock, and
 * ClipFormats registers the program's own names through the same path.
 */
#include "ui/dragdrop/ClipboardFormats.h"

#include <QStringDecoder>

#include <algorithm>
#include <mutex>

#include "core/TextCase.h"

namespace {

struct TFormatNames {
  std::mutex Lock;
  std::vector<std::string> Names;  // index = number - kFirstRegisteredFormat
};

TFormatNames& Names() {
  // Made at first use, so a registration during static initialisation already finds a working
  // table.
  static TFormatNames names;
  return names;
}

}  // namespace

TFormatEtc MakeFormatEtc(uint16_t format) { return TFormatEtc{format, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}; }

uint16_t RegisterClipboardFormat(const std::string& name) {
  if (name.empty()) return 0;
  TFormatNames& names = Names();
  std::lock_guard<std::mutex> guard(names.Lock);
  for (size_t i = 0; i < names.Names.size(); ++i)
    if (SameText(names.Names[i], name)) return static_cast<uint16_t>(kFirstRegisteredFormat + i);
  // There is room for 0x10000 - 0xC000 = 16384 names. One more would wrap around 16 bits, so it
  // gets 0, as an empty name does.
  if (names.Names.size() >= 0x10000u - kFirstRegisteredFormat) return 0;
  names.Names.push_back(name);
  return static_cast<uint16_t>(kFirstRegisteredFormat + names.Names.size() - 1);
}

std::string ClipboardFormatName(uint16_t format) {
  TFormatNames& names = Names();
  std::lock_guard<std::mutex> guard(names.Lock);
  if (format < kFirstRegisteredFormat || size_t{format} - kFirstRegisteredFormat >= names.Names.size()) return {};
  // The copy is made under the lock, because a later registration may move the strings in memory.
  return names.Names[format - kFirstRegisteredFormat];
}

const TClipFormats& ClipFormats() {
  // The numbers fill the fields by position, so this order must match the declaration of
  // TClipFormats.
  static const TClipFormats formats{
      RegisterClipboardFormat("HTML Format"),
      RegisterClipboardFormat("Internet Message (rfc822/rfc1522)"),
      RegisterClipboardFormat("UniformResourceLocator"),
      RegisterClipboardFormat("Object Descriptor"),
      RegisterClipboardFormat("FileContents"),
      RegisterClipboardFormat("Rich Text Format"),
      RegisterClipboardFormat("Rich Text Format Without Objects"),
      RegisterClipboardFormat("RichEdit Text and Objects"),
      RegisterClipboardFormat("FileGroupDescriptor"),
      RegisterClipboardFormat("FileNameMap"),
      RegisterClipboardFormat("FileNameMapW"),
      RegisterClipboardFormat("Shell IDList Array"),
      RegisterClipboardFormat("Preferred DropEffect"),
      RegisterClipboardFormat("Corvallumen Browser Bookmarks"),
      RegisterClipboardFormat("BOC ZTW Urls"),
  };
  return formats;
}

// A position past the end is cut to the end, which keeps the subtractions in Next and Skip from
// wrapping.
TEnumFormatEtc::TEnumFormatEtc(std::vector<TFormatEtc> formats, size_t position)
    : fFormats(std::move(formats)), fPosition(std::min(position, fFormats.size())) {}

THResult TEnumFormatEtc::Next(uint32_t count, std::vector<TFormatEtc>& out, uint32_t* fetched) {
  // With five descriptors and the position at 3, Next(4) gives two, moves to 5 and returns
  // S_FALSE.
  const size_t n = std::min<size_t>(count, fFormats.size() - fPosition);
  out.assign(fFormats.begin() + static_cast<ptrdiff_t>(fPosition),
             fFormats.begin() + static_cast<ptrdiff_t>(fPosition + n));
  fPosition += n;
  if (fetched) *fetched = static_cast<uint32_t>(n);
  return n == count ? S_OK : S_FALSE;
}

THResult TEnumFormatEtc::Skip(uint32_t count) {
  // Compares with what is left instead of adding first, so no sum can overflow.
  if (fFormats.size() - fPosition < count) {
    fPosition = fFormats.size();
    return S_FALSE;
  }
  fPosition += count;
  return S_OK;
}

THResult TEnumFormatEtc::Reset() {
  fPosition = 0;
  return S_OK;
}

std::unique_ptr<TEnumFormatEtc> TEnumFormatEtc::Clone() const {
  // The copy starts at the current position, not at the beginning, and then moves on its own.
  return std::make_unique<TEnumFormatEtc>(fFormats, fPosition);
}

std::string GlobalToStr(const TGlobalHandle& handle) {
  if (!handle) return {};
  const size_t zero = handle->find('\0');
  return zero == std::string::npos ? *handle : handle->substr(0, zero);
}

std::string ValidUtf8(std::string_view bytes) {
  // Stateless: an incomplete sequence at the end is replaced, not held back.
  QStringDecoder decoder(QStringConverter::Utf8,
                         QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
  // The explicit size carries NUL bytes into the text, where GlobalToStr would stop at the first.
  const QString text = decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  return text.toStdString();
}
