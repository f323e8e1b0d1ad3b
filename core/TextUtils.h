// Small text and formatting routines shared across the program.
//
// Text is UTF-8 in std::string. Character positions of the *Char* routines
// are 1-based byte positions (0 = none), and the character they look for is
// a single byte, as the callers search for ASCII separators. Routines that
// count or match characters of the text itself (Utf8Left, MatchWildcard)
// work on whole UTF-8 sequences and never split one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Without leading and trailing control characters and blanks (bytes up to 0x20).
std::string Trim(std::string_view text);
// Every CR LF pair replaced by one blank (other line ends stay).
std::string CrLfToBlanks(std::string_view text);
// The first `count` UTF-8 characters of the text.
std::string Utf8Left(std::string_view text, size_t count);

// 16-bit characters of UTF-8 bytes: each sequence of 2 to 6 bytes gives one
// character of its low 16 bits; decoding stops at a zero byte. A byte that
// starts no sequence (a stray continuation byte, 0xFE, 0xFF) gives nothing.
std::u16string UTF8ToWide(std::string_view utf8);
// The number of 16-bit characters before the first zero (or the whole length).
size_t WideLength(std::u16string_view wide);

int CountChar(std::string_view text, char ch, int start);   // occurrences at or after start
int ScanChar(std::string_view text, char ch, int start);    // first at or after start, 0 when none
int NthCharPos(std::string_view text, char ch, int n);      // 0 when fewer than n (or n < 1)
// The last occurrence within the first `limit` bytes (all of them when limit
// is 0 or beyond the end), 0 when none.
int LastCharPos(std::string_view text, char ch, int limit);
bool IsDigitsAndBlanks(std::string_view text);  // not empty, digits and blanks only

// "1:02:03" with the time separator of the current locale.
std::string FormatHMS(int64_t seconds);
// "1023bytes", "1.02Kb" (bytes / 1000), "1.50Mb", "2.00Gb"; decimal point always ".".
std::string FormatByteSize(int64_t bytes);
// A span of days as "2 days, 3:04:05", "1 day, 0:00:10", "3:04:05 hours",
// "4:05 mins" or "5 secs"; a negative span is shown as its absolute value.
std::string FormatDuration(double days);

// Whole-text match ignoring case (through the program's one case mapping):
// "*" any run of characters, "?" exactly one character, anything else itself.
bool MatchWildcard(std::string_view text, std::string_view pattern);

// Quotient and remainder rounded towards zero; false for a division by zero
// or an overflow (the minimum integer divided by -1).
bool DivModInt(int a, int b, int& quotient, int& remainder);

// The locale's separators (the default QLocale), for texts shown to the user.
std::string LocaleDecimalSeparator();
std::string LocaleTimeSeparator();

// Plain text as HTML text or an attribute value: "&", "<", ">", '"' and "'"
// as entities, everything else as it is.
std::string HtmlEscaped(std::string_view text);

// The text with every line break (CR, LF) made a blank, for one-line logs.
std::string OneLine(std::string text);
// A size in whole megabytes, rounded, for messages.
int RoundedMB(int64_t bytes);

// A quick hash of a text's bytes, 0 for an empty text: a site name's folder
// key. Its value is stored in nothing and only compared within one run.
int32_t StrHash(std::string_view text);
