/*
 * Turns byte streams into text lines that survive mail transport, reverses this for base64, and
 * computes MD5 and HMAC-MD5 digests. Base64 and uuencode share EncodeLines, which reads fixed-size
 * pieces and hands each to a line function; quoted-printable works on paragraphs of varying
 * length, so it reads through TByteReader with one byte of look-ahead. Stream decoding and the
 * text form both end in Base64DecodeLine. A digest needs MD5Init, then MD5Update for each piece,
 * then MD5Final; the last one zeroes the context, so another MD5Init must come before it is used
 * again.
 */
#include "core/Mime.h"

#include <string.h>

#include <QMimeDatabase>
#include <QString>
#include <algorithm>
#include <chrono>
#include <random>

namespace {

constexpr char kBase64Chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// A multiple of 3, so a full line ends on a whole group and padding can appear only on the last
// line: 57 / 3 * 4 = 76.
constexpr size_t kBase64LineBytes = 57;  // 76 characters
constexpr size_t kUULineBytes = 45;      // "M" and 60 characters

// Character value in the base64 alphabet; "=" is 0 (it carries zero bits),
// anything else -1.
struct TBase64Values {
  int8_t Value[256];
  constexpr TBase64Values() : Value() {
    for (int i = 0; i < 256; ++i) Value[i] = -1;
    // Stops at 64 because the array also holds the terminating NUL, which must stay -1.
    for (int i = 0; i < 64; ++i) Value[static_cast<unsigned char>(kBase64Chars[i])] = static_cast<int8_t>(i);
    Value[static_cast<unsigned char>('=')] = 0;
  }
};
constexpr TBase64Values kBase64Values;

// Reads up to `count` bytes, retrying short reads until the stream ends.
size_t ReadUpTo(TStream& stream, char* buffer, size_t count) {
  // EncodeLines takes a count below its line size as the end of the stream, so a read that is
  // merely short must be continued here; otherwise the output would stop early.
  size_t got = 0;
  while (got < count) {
    const size_t n = stream.Read(buffer + got, count - got);
    if (n == 0) break;
    got += n;
  }
  return got;
}

// Appends after whatever `out` already holds. The size is known beforehand, 4 characters for each
// group of 3 bytes begun: 4 bytes give (4 + 2) / 3 * 4 = 8, and 0 bytes give nothing.
void AppendBase64(const unsigned char* in, size_t n, std::string& out) {
  const size_t start = out.size();
  out.resize(start + (n + 2) / 3 * 4);
  // Taken after the resize, which may move the storage.
  char* o = out.data() + start;
  size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    const uint32_t v = (uint32_t(in[i]) << 16) | (uint32_t(in[i + 1]) << 8) | in[i + 2];
    o[0] = kBase64Chars[v >> 18];
    o[1] = kBase64Chars[(v >> 12) & 63];
    o[2] = kBase64Chars[(v >> 6) & 63];
    o[3] = kBase64Chars[v & 63];
    o += 4;
  }
  // One or two bytes are left, and the missing ones count as zero bits. "Ma" (4D 61) splits into
  // 19, 22, 4 and becomes "TWE="; "M" alone becomes "TQ==".
  if (const size_t rest = n - i) {
    const uint32_t v = (uint32_t(in[i]) << 16) | (rest == 2 ? uint32_t(in[i + 1]) << 8 : 0);
    o[0] = kBase64Chars[v >> 18];
    o[1] = kBase64Chars[(v >> 12) & 63];
    o[2] = rest == 2 ? kBase64Chars[(v >> 6) & 63] : '=';
    o[3] = '=';
  }
}

// A uuencoded line of n bytes (n <= 45): the length character, then 60
// characters for a full line or 4n/3 + 1 for a shorter one.
std::string UULine(const unsigned char* in, size_t n) {
  // Zero is written as a grave accent, since 0 + 32 would be a blank, and blanks at line ends are
  // easily lost in mail.
  auto enc = [](unsigned v) { return v == 0 ? '`' : static_cast<char>(v + 32); };
  std::string line(1, enc(static_cast<unsigned>(n)));
  for (size_t i = 0; i < n; i += 3) {
    const uint32_t v = (uint32_t(in[i]) << 16) | (i + 1 < n ? uint32_t(in[i + 1]) << 8 : 0) |
                       (i + 2 < n ? uint32_t(in[i + 2]) : 0);
    line += enc(v >> 18);
    line += enc((v >> 12) & 63);
    line += enc((v >> 6) & 63);
    line += enc(v & 63);
  }
  // The loop wrote whole groups of 4, so the resize cuts a part group or adds one filler. The byte
  // "C" gives 4 / 3 + 1 = 2 characters, hence "!0P"; "Cat" gives 5, hence "#0V%T" and a grave
  // accent.
  const size_t chars = n == kUULineBytes ? 60 : 4 * n / 3 + 1;
  line.resize(1 + chars, '`');
  return line;
}

// Byte-wise reading with one byte of look-ahead, over a buffer.
class TByteReader {
 public:
  explicit TByteReader(TStream& s) : fStream(s) {}
  bool Next(char& c) {
    if (!Fill()) return false;
    c = fBuffer[fPos++];
    return true;
  }
  bool Peek(char& c) {
    if (!Fill()) return false;
    c = fBuffer[fPos];
    return true;
  }

 private:
  // Refills only when the buffer is used up, so a byte seen by Peek is the one the following Next
  // returns. The stream itself may be up to 4096 bytes ahead of what has been consumed.
  bool Fill() {
    if (fPos < fLen) return true;
    fLen = fStream.Read(fBuffer, sizeof fBuffer);
    fPos = 0;
    return fLen > 0;
  }
  TStream& fStream;
  char fBuffer[4096];
  size_t fPos = 0, fLen = 0;
};

bool IsBreak(char c) { return c == '\r' || c == '\n'; }

// Escapes control characters, "=" and bytes from 128 up as "=" and two upper-case digits: the
// UTF-8 pair C3 A9 becomes "=C3=A9". Blanks pass unchanged. The unsigned copy matters, as a
// negative char would index outside kHex.
std::string QPEscape(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 32 || c == '=' || c >= 128) {
      out += '=';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

// Cuts one paragraph into lines (see TQuotedPrintable) and appends them.
void AppendQPParagraph(std::string_view para, TMailLines& lines) {
  constexpr size_t kChars = TQuotedPrintable::kLineChars;
  size_t pos = 0;
  // Each round leaves cut above pos, so the loop ends. With 100 characters and the last usable
  // blank at index 60, the first line takes 0 to 59 and a closing "=" (a soft break), and the
  // second starts with the blank.
  while (para.size() - pos >= kChars) {
    // The last blank among the 2nd to 66th remaining characters begins the
    // next line; without one the line takes 65 characters.
    size_t cut = pos + kChars;
    // The minimum keeps the index inside the paragraph when exactly 65 characters remain.
    for (size_t i = std::min(pos + kChars, para.size() - 1); i > pos; --i) {
      if (para[i] == ' ') {
        cut = i;
        break;
      }
    }
    lines.push_back(QPEscape(para.substr(pos, cut - pos)) + "=");
    pos = cut;
  }
  lines.push_back(QPEscape(para.substr(pos)));
}

}  // namespace

// ---------------------------------------------------------------------------
// Codec base

void TMailCodec::SetProgress(int64_t done, int64_t total) {
  // Adding half the total rounds to the nearest percent: 2 of 3 gives (200 + 1) / 3 = 67.
  fPercent = total <= 0 ? 100 : static_cast<int>((done * 100 + total / 2) / total);
  // A step of 0 or less turns these reports off and avoids a modulo by zero; FinishProgress still
  // reports. The same percentage can be reported repeatedly when lines are small against the
  // total.
  if (ProgressStep > 0 && fPercent % ProgressStep == 0) Notify(OnProgress);
}

void TMailCodec::FinishProgress() {
  fPercent = 100;
  Notify(OnProgress);
}

// The body runs before the test, so an empty stream still produces one line. A base64 source of
// 114 bytes is read as 57, 57 and 0, giving three lines. The buffer is reused, so the line
// function must not keep its pointer.
bool TMailCodec::EncodeLines(size_t lineBytes, const std::function<std::string(const unsigned char*, size_t)>& line) {
  fLines.clear();
  fPercent = 0;
  Notify(OnStart);
  const int64_t total = fStream.Remaining();
  int64_t done = 0;
  std::string buffer(lineBytes, '\0');
  size_t n;
  do {
    n = ReadUpTo(fStream, buffer.data(), lineBytes);
    fLines.push_back(line(reinterpret_cast<const unsigned char*>(buffer.data()), n));
    done += static_cast<int64_t>(n);
    SetProgress(done, total);
  } while (n == lineBytes && !Aborted);
  FinishProgress();
  // Cleared before OnEnd, so that handler already sees the empty list of a cancelled run.
  if (Aborted) fLines.clear();
  Notify(OnEnd);
  return true;
}

// Returns false so that callers can record the reason and leave in one statement.
bool TMailCodec::Fail(const char* errorClass, const char* text) {
  fErrorClass = errorClass;
  fErrorText = text;
  return false;
}

// ---------------------------------------------------------------------------
// Base64

bool TBase64::Encode() {
  return EncodeLines(kBase64LineBytes, [](const unsigned char* in, size_t n) {
    std::string line;
    AppendBase64(in, n, line);
    return line;
  });
}

// Each line is decoded by itself: bits left over at its end are dropped, so a group of 4
// characters must not span two lines. Progress counts lines, not bytes. Cancelling keeps the bytes
// written so far.
bool TBase64::Decode() {
  fPercent = 0;
  Notify(OnStart);
  std::string bytes;
  for (size_t i = 0; i < fLines.size() && !Aborted; ++i) {
    bytes.clear();
    const bool ok = Base64DecodeLine(fLines[i], bytes);
    // Written before the result is tested, so after a failure the stream also holds the bytes that
    // came before the bad character. That path skips FinishProgress and OnEnd.
    WriteBuffer(fStream, bytes.data(), bytes.size());
    if (!ok) return Fail("EUUInvalidCharacter", kInvalidCharacterText);
    SetProgress(static_cast<int64_t>(i + 1), static_cast<int64_t>(fLines.size()));
  }
  FinishProgress();
  Notify(OnEnd);
  return true;
}

// ---------------------------------------------------------------------------
// Uuencode

bool TUUCode::Encode() { return EncodeLines(kUULineBytes, UULine); }

// ---------------------------------------------------------------------------
// Quoted-printable

bool TQuotedPrintable::Encode() {
  TByteReader in(fStream);
  std::string para;
  char c;
  // Peek consumes nothing, so a break at the very end of the source starts no further paragraph:
  // "a" with CR LF gives one line.
  while (!Aborted && in.Peek(c)) {
    // One paragraph: up to a CR or LF (a second CR or LF right after it
    // belongs to the same break) or the end of the stream.
    para.clear();
    while (in.Next(c)) {
      if (IsBreak(c)) {
        char next;
        if (in.Peek(next) && IsBreak(next)) in.Next(next);
        break;
      }
      // Tested before the append, so 24575 characters pass and the next one fails. Lines of
      // earlier paragraphs stay in the list.
      if (para.size() == kMaxParagraph) return Fail("EMIMEError", kParagraphTooLargeText);
      para += c;
    }
    AppendQPParagraph(para, fLines);
  }
  if (Aborted) fLines.clear();
  return true;
}

// ---------------------------------------------------------------------------
// Text forms

std::string Base64EncodeText(std::string_view text) {
  std::string out;
  AppendBase64(reinterpret_cast<const unsigned char*>(text.data()), text.size(), out);
  return out;
}

// `count` is the number of bits waiting in the low end of `bits`; older bits shift out of the top
// unused. On failure the bytes decoded so far stay appended.
bool Base64DecodeLine(std::string_view line, std::string& bytes) {
  uint32_t bits = 0;
  int count = 0;
  size_t produced = 0;
  const size_t start = bytes.size();
  for (const char ch : line) {
    const int v = kBase64Values.Value[static_cast<unsigned char>(ch)];
    if (v < 0) return false;
    bits = (bits << 6) | static_cast<uint32_t>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      bytes += static_cast<char>((bits >> count) & 0xFF);
      ++produced;
    }
  }
  size_t padding = 0;
  for (size_t i = line.size(); i > 0 && line[i - 1] == '='; --i) ++padding;
  // "TWE=" yields 4D 61 00 and loses one byte, leaving "Ma". The minimum protects what the caller
  // already had in `bytes`: "====" produces 3 bytes but counts 4 pads.
  bytes.resize(start + produced - std::min(padding, produced));
  return true;
}

// Line breaks are outside the alphabet too, so text folded over several lines is refused.
bool Base64DecodeText(std::string_view text, std::string& bytes) {
  bytes.clear();
  return Base64DecodeLine(text, bytes);
}

std::string HexText(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char ch : bytes) {
    const unsigned char c = static_cast<unsigned char>(ch);
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

// ---------------------------------------------------------------------------
// MD5 (RFC 1321)

namespace {

// n must lie between 1 and 31, as a shift by 32 is undefined; the steps use 4 to 23.
inline uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }
// Copies instead of casting because the block may be unaligned. The bytes are taken in host order,
// which is right only on a little-endian machine.
inline uint32_t LoadLE32(const uint8_t* p) {
  uint32_t v;
  memcpy(&v, p, 4);
  return v;
}

// Expands to two statements without braces, so it must not be the body of a bare if or loop.
#define CV_MD5_STEP(f, a, b, c, d, x, s, t) \
  a += f(b, c, d) + (x) + (t);             \
  a = Rotl(a, s) + (b)

// Picks the bits of y where x is 1 and those of z elsewhere, without needing a NOT; G does the
// same with z choosing between x and y.
inline uint32_t F(uint32_t x, uint32_t y, uint32_t z) { return z ^ (x & (y ^ z)); }
inline uint32_t G(uint32_t x, uint32_t y, uint32_t z) { return y ^ (z & (x ^ y)); }
inline uint32_t H(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
inline uint32_t I(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }

// Mixes exactly 64 bytes into the state.
void MD5Block(uint32_t state[4], const uint8_t* block) {
  uint32_t x[16];
  for (int i = 0; i < 16; ++i) x[i] = LoadLE32(block + 4 * i);
  uint32_t a = state[0], b = state[1], c = state[2], d = state[3];

  // The four variables change roles from step to step instead of being moved. Each step reads the
  // result of the one before, so the order is fixed.
  CV_MD5_STEP(F, a, b, c, d, x[0], 7, 0xd76aa478);
  CV_MD5_STEP(F, d, a, b, c, x[1], 12, 0xe8c7b756);
  CV_MD5_STEP(F, c, d, a, b, x[2], 17, 0x242070db);
  CV_MD5_STEP(F, b, c, d, a, x[3], 22, 0xc1bdceee);
  CV_MD5_STEP(F, a, b, c, d, x[4], 7, 0xf57c0faf);
  CV_MD5_STEP(F, d, a, b, c, x[5], 12, 0x4787c62a);
  CV_MD5_STEP(F, c, d, a, b, x[6], 17, 0xa8304613);
  CV_MD5_STEP(F, b, c, d, a, x[7], 22, 0xfd469501);
  CV_MD5_STEP(F, a, b, c, d, x[8], 7, 0x698098d8);
  CV_MD5_STEP(F, d, a, b, c, x[9], 12, 0x8b44f7af);
  CV_MD5_STEP(F, c, d, a, b, x[10], 17, 0xffff5bb1);
  CV_MD5_STEP(F, b, c, d, a, x[11], 22, 0x895cd7be);
  CV_MD5_STEP(F, a, b, c, d, x[12], 7, 0x6b901122);
  CV_MD5_STEP(F, d, a, b, c, x[13], 12, 0xfd987193);
  CV_MD5_STEP(F, c, d, a, b, x[14], 17, 0xa679438e);
  CV_MD5_STEP(F, b, c, d, a, x[15], 22, 0x49b40821);

  CV_MD5_STEP(G, a, b, c, d, x[1], 5, 0xf61e2562);
  CV_MD5_STEP(G, d, a, b, c, x[6], 9, 0xc040b340);
  CV_MD5_STEP(G, c, d, a, b, x[11], 14, 0x265e5a51);
  CV_MD5_STEP(G, b, c, d, a, x[0], 20, 0xe9b6c7aa);
  CV_MD5_STEP(G, a, b, c, d, x[5], 5, 0xd62f105d);
  CV_MD5_STEP(G, d, a, b, c, x[10], 9, 0x02441453);
  CV_MD5_STEP(G, c, d, a, b, x[15], 14, 0xd8a1e681);
  CV_MD5_STEP(G, b, c, d, a, x[4], 20, 0xe7d3fbc8);
  CV_MD5_STEP(G, a, b, c, d, x[9], 5, 0x21e1cde6);
  CV_MD5_STEP(G, d, a, b, c, x[14], 9, 0xc33707d6);
  CV_MD5_STEP(G, c, d, a, b, x[3], 14, 0xf4d50d87);
  CV_MD5_STEP(G, b, c, d, a, x[8], 20, 0x455a14ed);
  CV_MD5_STEP(G, a, b, c, d, x[13], 5, 0xa9e3e905);
  CV_MD5_STEP(G, d, a, b, c, x[2], 9, 0xfcefa3f8);
  CV_MD5_STEP(G, c, d, a, b, x[7], 14, 0x676f02d9);
  CV_MD5_STEP(G, b, c, d, a, x[12], 20, 0x8d2a4c8a);

  CV_MD5_STEP(H, a, b, c, d, x[5], 4, 0xfffa3942);
  CV_MD5_STEP(H, d, a, b, c, x[8], 11, 0x8771f681);
  CV_MD5_STEP(H, c, d, a, b, x[11], 16, 0x6d9d6122);
  CV_MD5_STEP(H, b, c, d, a, x[14], 23, 0xfde5380c);
  CV_MD5_STEP(H, a, b, c, d, x[1], 4, 0xa4beea44);
  CV_MD5_STEP(H, d, a, b, c, x[4], 11, 0x4bdecfa9);
  CV_MD5_STEP(H, c, d, a, b, x[7], 16, 0xf6bb4b60);
  CV_MD5_STEP(H, b, c, d, a, x[10], 23, 0xbebfbc70);
  CV_MD5_STEP(H, a, b, c, d, x[13], 4, 0x289b7ec6);
  CV_MD5_STEP(H, d, a, b, c, x[0], 11, 0xeaa127fa);
  CV_MD5_STEP(H, c, d, a, b, x[3], 16, 0xd4ef3085);
  CV_MD5_STEP(H, b, c, d, a, x[6], 23, 0x04881d05);
  CV_MD5_STEP(H, a, b, c, d, x[9], 4, 0xd9d4d039);
  CV_MD5_STEP(H, d, a, b, c, x[12], 11, 0xe6db99e5);
  CV_MD5_STEP(H, c, d, a, b, x[15], 16, 0x1fa27cf8);
  CV_MD5_STEP(H, b, c, d, a, x[2], 23, 0xc4ac5665);

  CV_MD5_STEP(I, a, b, c, d, x[0], 6, 0xf4292244);
  CV_MD5_STEP(I, d, a, b, c, x[7], 10, 0x432aff97);
  CV_MD5_STEP(I, c, d, a, b, x[14], 15, 0xab9423a7);
  CV_MD5_STEP(I, b, c, d, a, x[5], 21, 0xfc93a039);
  CV_MD5_STEP(I, a, b, c, d, x[12], 6, 0x655b59c3);
  CV_MD5_STEP(I, d, a, b, c, x[3], 10, 0x8f0ccc92);
  CV_MD5_STEP(I, c, d, a, b, x[10], 15, 0xffeff47d);
  CV_MD5_STEP(I, b, c, d, a, x[1], 21, 0x85845dd1);
  CV_MD5_STEP(I, a, b, c, d, x[8], 6, 0x6fa87e4f);
  CV_MD5_STEP(I, d, a, b, c, x[15], 10, 0xfe2ce6e0);
  CV_MD5_STEP(I, c, d, a, b, x[6], 15, 0xa3014314);
  CV_MD5_STEP(I, b, c, d, a, x[13], 21, 0x4e0811a1);
  CV_MD5_STEP(I, a, b, c, d, x[4], 6, 0xf7537e82);
  CV_MD5_STEP(I, d, a, b, c, x[11], 10, 0xbd3af235);
  CV_MD5_STEP(I, c, d, a, b, x[2], 15, 0x2ad7d2bb);
  CV_MD5_STEP(I, b, c, d, a, x[9], 21, 0xeb86d391);

  // The old state is added to the result, which chains each block to all earlier ones.
  state[0] += a;
  state[1] += b;
  state[2] += c;
  state[3] += d;
}

#undef CV_MD5_STEP

}  // namespace

void MD5Init(TMD5Context& context) {
  context.State[0] = 0x67452301;
  context.State[1] = 0xefcdab89;
  context.State[2] = 0x98badcfe;
  context.State[3] = 0x10325476;
  context.BitCount = 0;
  memset(context.Buffer, 0, sizeof context.Buffer);
}

// Accepts pieces of any size; cutting the input differently does not change the digest. Full
// blocks are hashed straight from the input, and only an incomplete one is kept in Buffer.
void MD5Update(TMD5Context& context, const void* data, size_t size) {
  const uint8_t* in = static_cast<const uint8_t*>(data);
  // The fill of Buffer follows from the bit count, so it must be read before the count grows:
  // after 70 bytes, 560 >> 3 = 70 and 70 & 63 = 6.
  size_t used = static_cast<size_t>((context.BitCount >> 3) & 63);
  context.BitCount += static_cast<uint64_t>(size) << 3;
  if (used) {
    // With 60 bytes waiting and 100 arriving, 4 complete the block, 64 are hashed directly and 32
    // are kept.
    const size_t take = std::min(size, 64 - used);
    memcpy(context.Buffer + used, in, take);
    in += take;
    size -= take;
    if (used + take < 64) return;
    MD5Block(context.State, context.Buffer);
  }
  for (; size >= 64; in += 64, size -= 64) MD5Block(context.State, in);
  if (size) memcpy(context.Buffer, in, size);
}

void MD5Update(TMD5Context& context, std::string_view text) { MD5Update(context, text.data(), text.size()); }

std::string MD5Final(TMD5Context& context) {
  uint8_t tail[72] = {0x80};
  // Saved first, because the padding passes through MD5Update and raises BitCount.
  const uint64_t bits = context.BitCount;
  const size_t used = static_cast<size_t>((bits >> 3) & 63);
  // Pads to 56 modulo 64, leaving 8 bytes for the length. At least the 0x80 byte is needed, so 55
  // used bytes take 1, while 56 take 64 and spill into another block.
  const size_t pad = used < 56 ? 56 - used : 120 - used;
  MD5Update(context, tail, pad);
  uint8_t length[8];
  memcpy(length, &bits, 8);  // little-endian host
  MD5Update(context, length, 8);
  std::string digest(16, '\0');
  memcpy(digest.data(), context.State, 16);
  // explicit_bzero is not optimised away, as a plain memset of a dying object could be.
  explicit_bzero(&context, sizeof context);
  return digest;
}

std::string MD5Text(std::string_view text) {
  TMD5Context context;
  MD5Init(context);
  MD5Update(context, text);
  return MD5Final(context);
}

std::string HMACMD5(std::string_view text, std::string_view key) {
  // A key of exactly 64 bytes is used as it is; a longer one shrinks to its 16-byte digest. Both
  // paths then end at 64 bytes through zero fill.
  std::string k = key.size() > 64 ? MD5Text(key) : std::string(key);
  k.resize(64, '\0');
  std::string inner(64, '\0'), outer(64, '\0');
  for (size_t i = 0; i < 64; ++i) {
    inner[i] = static_cast<char>(k[i] ^ 0x36);
    outer[i] = static_cast<char>(k[i] ^ 0x5C);
  }
  TMD5Context context;
  MD5Init(context);
  MD5Update(context, inner);
  MD5Update(context, text);
  const std::string innerDigest = MD5Final(context);
  MD5Init(context);
  MD5Update(context, outer);
  MD5Update(context, innerDigest);
  // The context has already absorbed the pads, so the key material can be wiped before the final
  // digest is taken.
  explicit_bzero(k.data(), k.size());
  explicit_bzero(inner.data(), inner.size());
  explicit_bzero(outer.data(), outer.size());
  return MD5Final(context);
}

// ---------------------------------------------------------------------------
// MIME helpers

std::string MimeContentType(const std::string& fileName) {
  static const QMimeDatabase database;
  // Matching by extension looks at the name alone, so the file need not exist.
  const QMimeType type = database.mimeTypeForFile(QString::fromStdString(fileName), QMimeDatabase::MatchExtension);
  if (!type.isValid() || type.isDefault()) return "application/octet-stream";
  return type.name().toStdString();
}

std::string MakeBoundary() {
  // One generator per thread, seeded at that thread's first call, so no lock is needed.
  thread_local std::mt19937 random(static_cast<uint32_t>(
      std::chrono::high_resolution_clock::now().time_since_epoch().count() ^ std::random_device{}()));
  std::uniform_int_distribution<int> digit(0, 9);
  std::string boundary;
  // Built digit by digit, so leading zeros are kept and the length is fixed at 8.
  for (int i = 0; i < 8; ++i) boundary += static_cast<char>('0' + digit(random));
  return boundary;
}
