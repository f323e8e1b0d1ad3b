// Clipboard and drag-and-drop formats as the program names them: numbered
// formats, the descriptor that asks for one, the byte block that carries its
// data, and the enumerator a data object hands out.
//
// Numbers: 1 (text), 2 (bitmap) and 15 (file list) are the standard formats;
// every other format is registered by name and keeps the number it got for the
// whole process (from 0xC000 up, the same name always giving the same
// number, names compared without regard to case). The program's own names
// are registered together the first time ClipFormats() is called.
//
// A data block ("global handle") is a shared, read-only byte string; a null
// handle is one that cannot be read. Releasing a medium drops its reference.
// Text in blocks is UTF-8, where the platform these formats come from used
// the local 8-bit code page.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using THResult = int32_t;
constexpr THResult S_OK = 0;
constexpr THResult S_FALSE = 1;
constexpr THResult E_NOTIMPL = static_cast<THResult>(0x80004001u);
constexpr THResult E_FAIL = static_cast<THResult>(0x80004005u);
constexpr THResult E_UNEXPECTED = static_cast<THResult>(0x8000FFFFu);
constexpr THResult E_OUTOFMEMORY = static_cast<THResult>(0x8007000Eu);
constexpr THResult E_INVALIDARG = static_cast<THResult>(0x80070057u);
constexpr THResult DV_E_FORMATETC = static_cast<THResult>(0x80040064u);
constexpr THResult DATA_S_SAMEFORMATETC = static_cast<THResult>(0x00040130u);
constexpr THResult DRAGDROP_S_DROP = static_cast<THResult>(0x00040100u);
constexpr THResult DRAGDROP_S_CANCEL = static_cast<THResult>(0x00040101u);
constexpr THResult DRAGDROP_S_USEDEFAULTCURSORS = static_cast<THResult>(0x00040102u);

constexpr uint16_t CF_TEXT = 1;
constexpr uint16_t CF_BITMAP = 2;  // its block holds the picture as a BMP file
constexpr uint16_t kFirstRegisteredFormat = 0xC000;  // numbers of registered names count up from here
constexpr uint16_t CF_HDROP = 15;
constexpr uint32_t DVASPECT_CONTENT = 1;
constexpr uint32_t TYMED_HGLOBAL = 1;
constexpr uint32_t DATADIR_GET = 1;
constexpr uint32_t DATADIR_SET = 2;

// Drop effects (bits).
constexpr uint32_t DROPEFFECT_NONE = 0;
constexpr uint32_t DROPEFFECT_COPY = 1;
constexpr uint32_t DROPEFFECT_MOVE = 2;
constexpr uint32_t DROPEFFECT_LINK = 4;

using TGlobalHandle = std::shared_ptr<const std::string>;
inline TGlobalHandle MakeGlobal(std::string bytes) { return std::make_shared<const std::string>(std::move(bytes)); }

// A format descriptor: which format, in which aspect and medium. There is
// never a target device.
struct TFormatEtc {
  uint16_t Format = 0;
  uint32_t Aspect = 0;
  int32_t Index = 0;
  uint32_t Tymed = 0;
  bool operator==(const TFormatEtc&) const = default;
};

// A storage medium as a source returns it: a global block, or nothing.
struct TStgMedium {
  uint32_t Tymed = 0;
  TGlobalHandle Global;
};
inline void ReleaseStgMedium(TStgMedium& medium) { medium = TStgMedium{}; }

// The format in content aspect, index -1, global memory.
TFormatEtc MakeFormatEtc(uint16_t format);

// The program's registered formats (numbers fixed for the process).
struct TClipFormats {
  uint16_t Html, Rfc822, Url, ObjectDescriptor, FileContents, Rtf, RtfWithoutObjects, RichEditObjects,
      FileGroupDescriptor, FileNameMap, FileNameMapW, ShellIdList, PreferredDropEffect, Bookmarks, ZtwUrls;
};
const TClipFormats& ClipFormats();

// The number of a named format, registering the name the first time (0 for an empty name).
uint16_t RegisterClipboardFormat(const std::string& name);
// The name a registered number was given; empty for the standard formats
// and for numbers never handed out.
std::string ClipboardFormatName(uint16_t format);

// Walks a copy of a list of descriptors.
class TEnumFormatEtc {
 public:
  explicit TEnumFormatEtc(std::vector<TFormatEtc> formats, size_t position = 0);
  // Up to `count` descriptors from the position on into `out` (replaced);
  // S_OK when all `count` were there, else S_FALSE.
  THResult Next(uint32_t count, std::vector<TFormatEtc>& out, uint32_t* fetched = nullptr);
  // S_FALSE (and the position at the end) when fewer than `count` remain.
  THResult Skip(uint32_t count);
  THResult Reset();
  std::unique_ptr<TEnumFormatEtc> Clone() const;

 private:
  std::vector<TFormatEtc> fFormats;
  size_t fPosition;
};

// The bytes as UTF-8 text, taken as they are: a malformed sequence becomes
// U+FFFD, a leading byte-order mark stays.
std::string ValidUtf8(std::string_view bytes);

// The text of a block up to its first NUL; empty for a null handle.
std::string GlobalToStr(const TGlobalHandle& handle);
