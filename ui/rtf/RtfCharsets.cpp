/*
 * Turns the bytes of RTF text into Unicode and maps charset numbers to code pages. DecodeCodePage
 * picks the cheapest way that fits: the Symbol table, plain Latin-1 for pure ASCII, the 1252
 * table, and iconv for the rest. The iconv descriptors are shared by the whole process and used
 * under one lock. The 1252 table serves both directions, decoding here and Cp1252Byte for writing.
 */
#include "ui/rtf/RtfCharsets.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

#include "core/debug.h"

namespace {

// The Symbol font's characters 0x20..0xFF; 0 where the font has none
// (those read as private-use characters U+F0xx, as Windows does).
const char16_t kSymbolTable[224] = {
    0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B, 0x0028, 0x0029, 0x2217, 0x002B,
    0x002C, 0x2212, 0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, 0x2245, 0x0391, 0x0392, 0x03A7,
    0x0394, 0x0395, 0x03A6, 0x0393, 0x0397, 0x0399, 0x03D1, 0x039A, 0x039B, 0x039C, 0x039D, 0x039F,
    0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9, 0x039E, 0x03A8, 0x0396, 0x005B,
    0x2234, 0x005D, 0x22A5, 0x005F, 0x203E, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3,
    0x03B7, 0x03B9, 0x03D5, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BF, 0x03C0, 0x03B8, 0x03C1, 0x03C3,
    0x03C4, 0x03C5, 0x03D6, 0x03C9, 0x03BE, 0x03C8, 0x03B6, 0x007B, 0x007C, 0x007D, 0x223C, 0,
    // 0x80..0x9F
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 0xA0..0xFF
    0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663, 0x2666, 0x2665, 0x2660, 0x2194,
    0x2190, 0x2191, 0x2192, 0x2193, 0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022,
    0x00F7, 0x2260, 0x2261, 0x2248, 0x2026, 0x23D0, 0x23AF, 0x21B5, 0x2135, 0x2111, 0x211C, 0x2118,
    0x2297, 0x2295, 0x2205, 0x2229, 0x222A, 0x2283, 0x2287, 0x2284, 0x2282, 0x2286, 0x2208, 0x2209,
    0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F, 0x221A, 0x22C5, 0x00AC, 0x2227, 0x2228, 0x21D4,
    0x21D0, 0x21D1, 0x21D2, 0x21D3, 0x25CA, 0x2329, 0x00AE, 0x00A9, 0x2122, 0x2211, 0x239B, 0x239C,
    0x239D, 0x23A1, 0x23A2, 0x23A3, 0x23A7, 0x23A8, 0x23A9, 0x23AA, 0, 0x232A, 0x222B, 0x2320,
    0x23AE, 0x2321, 0x239E, 0x239F, 0x23A0, 0x23A4, 0x23A5, 0x23A6, 0x23AB, 0x23AC, 0x23AD, 0};

// Code page 1252's characters 0x80..0x9F (0 where it has none).
const char16_t kCp1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

// Null doubles as the answer "not known" for IsKnownCodePage, so a code page added here is
// accepted everywhere at once. The Symbol marker is not in the list, as iconv never sees it.
const char* IconvName(int codePage) {
  switch (codePage) {
    case 437: return "CP437";
    case 850: return "CP850";
    case 874: return "CP874";
    case 932: return "CP932";
    case 936: return "CP936";
    case 949: return "CP949";
    case 950: return "CP950";
    case 1250: return "CP1250";
    case 1251: return "CP1251";
    case 1252: return "CP1252";
    case 1253: return "CP1253";
    case 1254: return "CP1254";
    case 1255: return "CP1255";
    case 1256: return "CP1256";
    case 1257: return "CP1257";
    case 1258: return "CP1258";
    case 10000: return "MACINTOSH";
    default: return nullptr;
  }
}

// Byte 0x61 takes table entry 0x41 and becomes U+03B1; byte 0x80 has a 0 there and becomes U+F080.
// Bytes below 0x20 lie before the table and keep their value.
QString DecodeSymbol(const std::string& bytes) {
  QString out;
  out.reserve(static_cast<qsizetype>(bytes.size()));
  for (const char c : bytes) {
    const unsigned char b = static_cast<unsigned char>(c);
    const char16_t mapped = b >= 0x20 ? kSymbolTable[b - 0x20] : 0;
    out += QChar(mapped ? mapped : static_cast<char16_t>(b < 0x20 ? b : 0xF000 + b));
  }
  return out;
}

// One iconv descriptor per code page, opened on first use; iconv descriptors
// keep state, so each use runs under the lock.
class TConverters {
 public:
  ~TConverters() {
    // Failed opens are kept in the map as -1, which must not be passed to iconv_close.
    for (const auto& [codePage, cd] : Open) {
      if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    }
  }

  QString Decode(const std::string& bytes, int codePage) {
    std::lock_guard<std::mutex> lock(Lock);
    iconv_t cd = Descriptor(codePage);
    // Without a descriptor the bytes are read as Latin-1, so the text keeps its length instead of
    // vanishing.
    if (cd == reinterpret_cast<iconv_t>(-1)) return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    std::u16string out(bytes.size() * 2 + 4, u'\0');
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char* outPtr = reinterpret_cast<char*>(out.data());
    size_t outLeft = out.size() * sizeof(char16_t);
    // Null buffers put the descriptor back to its initial state, as an earlier call may have
    // stopped in the middle of a character.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    while (inLeft > 0) {
      // On failure iconv has already moved the pointers past everything it converted, so the next
      // round goes on from the byte that stopped it.
      if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1)) break;
      if (errno == E2BIG) break;  // cannot happen: two units per byte at most
      // A byte that does not decode (or a lead byte cut off): one U+FFFD.
      if (outLeft < sizeof(char16_t)) break;
      const char16_t replacement = 0xFFFD;
      memcpy(outPtr, &replacement, sizeof replacement);
      outPtr += sizeof replacement;
      outLeft -= sizeof replacement;
      // Only one byte is given up: the byte after a bad lead byte gets its own chance to decode.
      ++in;
      --inLeft;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    // The buffer was sized for the worst case; only the units up to outPtr were written.
    const size_t units = (reinterpret_cast<char16_t*>(outPtr) - out.data());
    return QString(reinterpret_cast<const QChar*>(out.data()), static_cast<qsizetype>(units));
  }

 private:
  iconv_t Descriptor(int codePage) {
    auto found = Open.find(codePage);
    if (found != Open.end()) return found->second;
    const char* name = IconvName(codePage);
    // Naming the byte order keeps iconv from putting a byte order mark before the text.
    iconv_t cd = iconv_open("UTF-16LE", name ? name : "CP1252");
    // A failed open is stored too, so it is not tried again for each piece of text.
    Open[codePage] = cd;
    return cd;
  }

  std::mutex Lock;
  std::map<int, iconv_t> Open;
};

TConverters& Converters() {
  static TConverters converters;
  return converters;
}

}  // namespace

// The Symbol charset gets the marker kSymbolCodePage, which DecodeCodePage answers from the table
// and not through iconv.
int CodePageOfCharset(int charset) {
  switch (charset) {
    case 2: return kSymbolCodePage;
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 254:
    case 255: return 437;
    default: return 0;  // ANSI, default and unknown charsets: the document's code page
  }
}

bool IsDoubleByteCodePage(int codePage) {
  return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950;
}

bool IsKnownCodePage(int codePage) { return codePage == kSymbolCodePage || IconvName(codePage) != nullptr; }

QString DecodeCodePage(const std::string& bytes, int codePage) {
  // This test must precede the ASCII shortcut, since the Symbol table gives even bytes below 0x80
  // other characters.
  if (codePage == kSymbolCodePage) return DecodeSymbol(bytes);
  bool ascii = true;
  for (const char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
  }
  if (ascii) return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
  if (codePage == kDefaultCodePage || !IsKnownCodePage(codePage)) {
    // The common case without iconv.
    QString out(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    for (size_t i = 0; i < bytes.size(); ++i) {
      const unsigned char b = static_cast<unsigned char>(bytes[i]);
      // Byte 0x93 takes entry 19, U+201C; byte 0x81 finds a 0 and becomes U+FFFD; byte 0xE9 is
      // outside the table and stays U+00E9.
      const char16_t high = b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : b;
      out[static_cast<qsizetype>(i)] = QChar(b >= 0x80 && b < 0xA0 && !high ? char16_t(0xFFFD) : high);
    }
    return out;
  }
  return Converters().Decode(bytes, IsKnownCodePage(codePage) ? codePage : kDefaultCodePage);
}

// From 0xA0 up, code page 1252 and Unicode agree. Below that the table is searched backwards:
// U+2014 stands at index 23 and gives 0x97.
unsigned char Cp1252Byte(char16_t unit) {
  if (unit >= 0xA0 && unit <= 0xFF) return static_cast<unsigned char>(unit);
  for (int i = 0; i < 32; ++i) {
    if (kCp1252High[i] == unit) return static_cast<unsigned char>(0x80 + i);
  }
  return 0;
}

QString CleanRtfName(const QString& name) {
  QString out = name;
  out.removeIf([](QChar c) { return c == u';' || !IsFontNameChar(c); });
  // The first trim keeps leading blanks from using up the length; the second removes a blank the
  // cut may have left at the end.
  return out.trimmed().left(kMaxFontNameLength).trimmed();
}
