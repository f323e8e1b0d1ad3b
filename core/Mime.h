// Mail encodings and digests: base64 (RFC 2045 line form and RFC 4648
// alphabet), quoted-printable, uuencode, MD5 (RFC 1321), HMAC-MD5 (RFC 2104)
// and the pieces of a CRAM-MD5 answer (RFC 2195).
//
// The stream codecs read a source stream and fill a list of output lines (or
// the reverse). Line lengths are fixed by the mail formats: base64 lines carry
// 57 bytes (76 characters), uuencoded lines 45 bytes (61 characters), and
// quoted-printable lines are cut at 65 source characters before escaping.
// Each codec can be cancelled between lines by setting Aborted from any
// thread; a cancelled encoder ends normally with an empty line list.
//
// Failures are returned: the codec's Encode/Decode gives false and keeps the
// reason in ErrorText() (with the kind of failure in ErrorClass()), leaving
// the lines or the stream partly written. Read errors of the stream (a
// throwing stream) propagate as EStreamError.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Streams.h"

using TMailLines = std::vector<std::string>;

// Failure texts of the codecs.
inline constexpr const char* kInvalidCharacterText = "Invalid character in the input file";
inline constexpr const char* kParagraphTooLargeText = "Paragraph is too large";

// What the stream codecs share: the stream and the line list (both owned by
// the caller), the abort flag, the percentage done and its handlers.
class TMailCodec {
 public:
  using THandler = std::function<void(TMailCodec&)>;

  TMailCodec(TStream& stream, TMailLines& lines) : fStream(stream), fLines(lines) {}
  virtual ~TMailCodec() = default;
  TMailCodec(const TMailCodec&) = delete;
  TMailCodec& operator=(const TMailCodec&) = delete;

  std::atomic<bool> Aborted{false};  // tested after every line (every paragraph for quoted-printable)
  int ProgressStep = 10;             // progress is reported at multiples of this percentage
  THandler OnProgress;               // with Percent() a multiple of the step, and 100 at the end
  THandler OnStart;                  // before the first line
  THandler OnEnd;                    // after the last line

  // Source to lines (Decode, where there is one, goes the other way).
  virtual bool Encode() = 0;

  int Percent() const { return fPercent; }
  const std::string& ErrorText() const { return fErrorText; }
  const std::string& ErrorClass() const { return fErrorClass; }

 protected:
  // Percentage of done out of total (100 for a total of 0), rounded; calls
  // OnProgress when it is a multiple of the step.
  void SetProgress(int64_t done, int64_t total);
  void FinishProgress();  // 100 and OnProgress
  // Fills the lines from the stream, lineBytes at a time (a short last read
  // ends it; a stream of a multiple of lineBytes ends with a line for 0
  // bytes), with progress by bytes and the abort test after every line.
  bool EncodeLines(size_t lineBytes, const std::function<std::string(const unsigned char*, size_t)>& line);
  bool Fail(const char* errorClass, const char* text);
  void Notify(const THandler& handler) {
    if (handler) handler(*this);
  }

  TStream& fStream;
  TMailLines& fLines;
  int fPercent = 0;
  std::string fErrorText, fErrorClass;
};

class TBase64 : public TMailCodec {
 public:
  using TMailCodec::TMailCodec;
  // Stream to lines of 76 characters; the last line holds the remainder (an
  // empty line when the stream size is a multiple of 57, or 0).
  bool Encode() override;
  // Lines to stream: false at the first character outside the alphabet.
  bool Decode();
};

class TUUCode : public TMailCodec {
 public:
  using TMailCodec::TMailCodec;
  // Stream to uuencoded lines without the "begin"/"end" wrapper.
  bool Encode() override;
};

class TQuotedPrintable : public TMailCodec {
 public:
  using TMailCodec::TMailCodec;
  // Stream to quoted-printable lines, one paragraph of the source after
  // another; false when a paragraph exceeds kMaxParagraph characters.
  bool Encode() override;
  static constexpr size_t kMaxParagraph = 24575;
  static constexpr size_t kLineChars = 65;
};

// The base64 form of the whole text on one line.
std::string Base64EncodeText(std::string_view text);
// The bytes a base64 text stands for; false at a character outside the
// alphabet ("=" counts as zero bits; trailing "=" shorten the result).
bool Base64DecodeText(std::string_view text, std::string& bytes);
// One line of base64 decoded and appended to `bytes`: floor(3L/4) bytes less
// one per trailing "=". False at a character outside the alphabet.
bool Base64DecodeLine(std::string_view line, std::string& bytes);

// Each byte as two lower-case hexadecimal digits.
std::string HexText(std::string_view bytes);

// MD5 (RFC 1321). The digest is the 16 raw bytes; MD5Final wipes the context.
struct TMD5Context {
  uint32_t State[4];
  uint64_t BitCount;
  uint8_t Buffer[64];
};
void MD5Init(TMD5Context& context);
void MD5Update(TMD5Context& context, std::string_view text);
void MD5Update(TMD5Context& context, const void* data, size_t size);
std::string MD5Final(TMD5Context& context);
std::string MD5Text(std::string_view text);
// HMAC-MD5 of text under key (RFC 2104, block size 64): 16 raw bytes.
std::string HMACMD5(std::string_view text, std::string_view key);

// The content type of a file by its extension, from the system's MIME
// database; "application/octet-stream" when it knows none.
std::string MimeContentType(const std::string& fileName);
// A MIME boundary: 8 random decimal digits.
std::string MakeBoundary();
