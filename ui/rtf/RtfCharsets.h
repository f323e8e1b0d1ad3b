// Code pages of RTF text: which code page a font charset or a document
// declaration names, decoding bytes of a code page (glibc's iconv; the
// Symbol charset through a table of ours), and the code page 1252 bytes the
// writer uses for characters above 0x7F.
#pragma once

#include <QString>
#include <string>

inline constexpr int kSymbolCodePage = 42;  // our marker for the Symbol charset
inline constexpr int kDefaultCodePage = 1252;

// \fcharsetN → code page; 0 when the charset means "the document's code page".
int CodePageOfCharset(int charset);
// True for code pages whose characters may take two bytes (932, 936, 949, 950).
bool IsDoubleByteCodePage(int codePage);
// True when iconv (or our table) knows the code page.
bool IsKnownCodePage(int codePage);

// Decodes bytes of the code page; an unknown code page decodes as 1252,
// bytes that do not decode become U+FFFD.
QString DecodeCodePage(const std::string& bytes, int codePage);

// Font names are cut to this many characters, by the reader and the writer alike.
inline constexpr int kMaxFontNameLength = 128;

// Characters a font name keeps: printable ones, no line or paragraph separators.
inline bool IsFontNameChar(QChar c) {
  return c.isPrint() && c != QChar::LineSeparator && c != QChar::ParagraphSeparator;
}

// A font or style name as the reader keeps it and the writer writes it:
// characters IsFontNameChar keeps, no ";" (it ends a table entry), no blanks
// around it, at most kMaxFontNameLength characters.
QString CleanRtfName(const QString& name);

// The code page 1252 byte for a character above 0x7F, or 0 when it has none.
unsigned char Cp1252Byte(char16_t unit);
