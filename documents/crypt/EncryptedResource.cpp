// Encrypted resources: the writer, the incremental reader and their file forms.
#include "documents/crypt/EncryptedResource.h"

#include <fmt/printf.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "core/ErrorRec.h"
#include "core/ExportHead.h"
#include "core/FileHeader.h"
#include "core/FileUtils.h"
#include "core/TimeUtils.h"

namespace {

// The head splits into 107 header bytes, a block at 107 and a block at 107 + 24 = 131. The second
// block ends at 155, which is kEncryptedResourceHeadSize, so one held head is enough for Decide.
constexpr size_t kResourceFirstBlockAt = kFileHeaderSize;
constexpr size_t kResourceSecondBlockAt = kResourceFirstBlockAt + kExportCheckBlockSize;

// Overwrites size() bytes before clearing, since clear() alone would leave them in the buffer.
// explicit_bzero is used because a plain memset before a discard may be optimised away.
void WipeResourceText(std::string& text) {
  if (!text.empty()) explicit_bzero(text.data(), text.size());
  text.clear();
}

std::string ErrnoText(int number) {
  std::string text;
  SysErrorText(number != 0 ? number : EIO, text);
  return text;
}

// Returns false in every case so that a bool caller can return it directly. `format` must take two
// strings, the path and then the reason.
bool ResourceFail(uint16_t code, const char* format, const std::string& path, const std::string& reason) {
  SetLastErr(code, 0, fmt::sprintf(format, path, reason));
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Writer

bool WriteEncryptedResource(TStream& compressed, TStream& out, const std::string& fixedKey,
                            const std::string& password, double created) {
  // The derived key lives only until both ciphers have taken their keys; it is wiped before the
  // result is tested, so the early return leaves no copy in this string.
  std::string passwordKey = ExportPasswordKey(password);
  TBlowFish byFixed, byPassword;
  const bool keyed = byFixed.SetKey(fixedKey) && byPassword.SetKey(passwordKey);
  WipeResourceText(passwordKey);
  if (!keyed) return false;  // 2020; an empty password gives no key
  // Checked before the first write. The reader takes a length with the top bit set as damage, so
  // 2147483647 is the largest that can be read back.
  const int64_t length = compressed.Size();
  if (length > std::numeric_limits<int32_t>::max()) {
    SetLastErr(2009, 0, "The resource is too large to encrypt");
    return false;
  }
  try {
    WriteFileHeaderAt(out, kFileTypeEncryptedResource, kEncryptedResourceVersion, 0, created);
    // Both blocks start as the same plain bytes, and the copy must be made before either is
    // enciphered: the reader accepts a password only when the two decipher to equal blocks.
    std::string first = ExportCheckBlock(static_cast<uint32_t>(length));
    std::string second = first;
    byFixed.EncryptECB(first.data(), first.size());
    byPassword.EncryptECB(second.data(), second.size());
    WriteBuffer(out, first.data(), first.size());
    WriteBuffer(out, second.data(), second.size());
    // Size() does not say where the stream stands, so it is rewound here. A length of 10 adds 16
    // enciphered bytes, 171 in the file; a length of 0 leaves just the 155 head bytes.
    compressed.SetPosition(0);
    // The key was just set: the chain starts at zero and runs through every piece.
    if (length == 0) return true;
    return byPassword.EncryptStream(compressed, &out, length);
  } catch (const EStreamError& e) {
    SetLastErr(kResourceCipherUncreatable, 0, e.what());
    return false;
  }
}

bool EncipherResourceFile(const std::string& compressedPath, const std::string& password,
                          std::string& encipheredPath) {
  encipheredPath.clear();
  TFileStream in(compressedPath, TFileStream::OpenRead);
  if (!in.IsOpen())
    return ResourceFail(kResourceSourceUnreadable, kResourceSourceUnreadableText, compressedPath, ErrnoText(in.Errno()));
  const std::string target = NewTempFileName("KVR");
  if (target.empty())
    return ResourceFail(kResourceCipherUncreatable, kResourceCipherUncreatableText, "KVR", ErrnoText(errno));
  // The inner block closes the new file before the outcome is acted on, so the file is removed or
  // handed out only when closed.
  bool written = false;
  {
    TFileStream out(target, TFileStream::Create);
    if (!out.IsOpen()) {
      ::unlink(target.c_str());
      return ResourceFail(kResourceCipherUncreatable, kResourceCipherUncreatableText, target, ErrnoText(out.Errno()));
    }
    // Cleared so that any text found after a failure belongs to this write and not to an earlier
    // error.
    ClearLastErr();
    written = WriteEncryptedResource(in, out, ReadExportKeyText(), password, UTCToLocal(NowUTC())) && out.Sync();
  }
  if (!written) {
    // Copied out first, because ResourceFail replaces the last error with 5070 and carries this
    // text inside its own message.
    const std::string reason = LastErr().Text.empty() ? ErrnoText(EIO) : LastErr().Text;
    ::unlink(target.c_str());
    return ResourceFail(kResourceCipherUncreatable, kResourceCipherUncreatableText, target, reason);
  }
  encipheredPath = target;
  return true;
}

// ---------------------------------------------------------------------------
// Reader

TEncryptedResourceReader::TEncryptedResourceReader(std::string fixedKey, std::string password)
    : fFixedKey(std::move(fixedKey)), fPassword(std::move(password)) {}

TEncryptedResourceReader::~TEncryptedResourceReader() {
  WipeResourceText(fPassword);
  WipeResourceText(fHeld);
}

// Nothing is delivered until 155 bytes are held. With two pieces of 100 bytes the first is only
// kept; the second makes 200, Decide runs, and of the 45 content bytes 40 are deciphered while 5
// wait for the next piece. After WrongPassword or Failed further data is dropped.
void TEncryptedResourceReader::Feed(std::string_view data, std::string& out) {
  if (!fDecided) {
    fHeld.append(data);
    if (fHeld.size() >= kEncryptedResourceHeadSize) Decide(out);
    return;
  }
  switch (fResult) {
    case TResourceDecipher::NotEncrypted: out.append(data); return;
    case TResourceDecipher::Deciphered:
      if (fDelivered >= fLength) return;  // rounding bytes
      fHeld.append(data);
      DeliverContent(out);
      return;
    default: return;
  }
}

// Runs once, from Feed with a full head or from Finish with a shorter input. Up to the tag check
// each mismatch means plain data; once the tag is found the outcome is a wrong password, damage or
// deciphering.
void TEncryptedResourceReader::Decide(std::string& out) {
  fDecided = true;
  // Hands back all the held bytes, the would-be head included, so a plain file comes through
  // complete.
  auto plain = [this, &out] {
    fResult = TResourceDecipher::NotEncrypted;
    out += fHeld;
    fHeld.clear();
  };
  if (fHeld.size() < kEncryptedResourceHeadSize || fHeld.compare(0, 16, GuidToBytes(kFileHeaderMagic)) != 0)
    return plain();
  TMemoryStream head(fHeld.substr(0, kFileHeaderSize));
  TFileHeader header;
  if (!CheckFileHeader(head, kResourceSignature, kFileTypeEncryptedResource, 0, header)) return plain();
  TBlowFish byFixed;
  if (!byFixed.SetKey(fFixedKey)) return plain();
  std::string first = fHeld.substr(kResourceFirstBlockAt, kExportCheckBlockSize);
  byFixed.DecryptECB(first.data(), first.size());
  if (first.compare(4, 8, kExportCheckTag, 8) != 0) return plain();
  std::memcpy(&fLength, first.data(), 4);
  std::string passwordKey = ExportPasswordKey(fPassword);
  bool right = false;
  // An empty password yields no key and so ends as WrongPassword, not as Failed.
  if (!passwordKey.empty() && fByPassword.SetKey(passwordKey)) {
    std::string second = fHeld.substr(kResourceSecondBlockAt, kExportCheckBlockSize);
    fByPassword.DecryptECB(second.data(), second.size());
    // All 24 bytes must agree, so the length is confirmed along with the tag.
    right = second == first;
    WipeResourceText(second);
    // SetKey again: the content's chain starts at zero.
    right = right && fByPassword.SetKey(passwordKey);
  }
  WipeResourceText(passwordKey);
  WipeResourceText(first);
  if (!right) {
    fResult = TResourceDecipher::WrongPassword;
    WipeResourceText(fHeld);
    return;
  }
  // A length such as 2147483648 turns negative here. The writer refuses such sizes, so the head is
  // taken as damaged; Finish sets the error for it.
  if (static_cast<int32_t>(fLength) < 0) {
    fResult = TResourceDecipher::Failed;
    WipeResourceText(fHeld);
    return;
  }
  fResult = TResourceDecipher::Deciphered;
  // What follows the head in the same piece is already content and must be delivered now, since
  // Feed returns straight after Decide.
  fHeld.erase(0, kEncryptedResourceHeadSize);
  DeliverContent(out);
}

// Deciphers the whole 8-byte blocks held and keeps the remaining 0 to 7 bytes for the next call.
// fByPassword carries the chain between calls, so the pieces must come in file order.
void TEncryptedResourceReader::DeliverContent(std::string& out) {
  const size_t whole = fHeld.size() / 8 * 8;
  if (whole == 0) return;
  fByPassword.DecryptCBC(fHeld.data(), whole);
  // Cuts off the rounding: with a length of 10, two blocks give 16 bytes and only 10 are
  // delivered.
  const size_t take = static_cast<size_t>(std::min<uint64_t>(fLength - fDelivered, whole));
  out.append(fHeld, 0, take);
  fDelivered += take;
  // Erasing only moves the rest forward and could leave plain bytes behind in the buffer.
  explicit_bzero(fHeld.data(), whole);
  fHeld.erase(0, whole);
  if (fDelivered >= fLength) WipeResourceText(fHeld);
}

TResourceDecipher TEncryptedResourceReader::Finish(std::string& out, const std::string& path) {
  if (!fDecided) Decide(out);
  // Bytes already appended to `out` stay there, so the caller must discard them on Failed. With a
  // length of 10 and only 8 content bytes, 8 were delivered before this refusal.
  if (fResult == TResourceDecipher::Deciphered && fDelivered < fLength) {
    fResult = TResourceDecipher::Failed;
    WipeResourceText(fHeld);
    SetLastErr(kResourcePlainUncreatable, 0,
               fmt::sprintf(kResourcePlainUncreatableText, path, "the content is incomplete"));
  } else if (fResult == TResourceDecipher::Failed) {
    SetLastErr(kResourcePlainUncreatable, 0, fmt::sprintf(kResourcePlainUncreatableText, path, "the content is damaged"));
  }
  return fResult;
}

TResourceDecipher DecipherResourceFile(const std::string& path, const std::string& password,
                                       std::string& plainPath) {
  plainPath.clear();
  TFileStream in(path, TFileStream::OpenRead);
  if (!in.IsOpen()) {
    ResourceFail(kResourceDownloadUnreadable, kResourceDownloadUnreadableText, path, ErrnoText(in.Errno()));
    return TResourceDecipher::Failed;
  }
  // The head is tried alone first, so a plain file or a wrong password is known before a temporary
  // file is made. Exactly 155 bytes hold no content, and the loop below reads on from there.
  TEncryptedResourceReader reader(ReadExportKeyText(), password);
  std::string head(kEncryptedResourceHeadSize, '\0');
  std::string ignored;
  head.resize(in.Read(head.data(), head.size()));
  reader.Feed(head, ignored);
  if (!reader.Decided()) reader.Finish(ignored, path);
  WipeResourceText(ignored);
  if (reader.Result() != TResourceDecipher::Deciphered) {
    // Decide sets no error of its own for a damaged length; this call does.
    if (reader.Result() == TResourceDecipher::Failed) reader.Finish(ignored, path);
    return reader.Result();
  }
  const std::string target = NewTempFileName("KVR");
  if (target.empty()) {
    ResourceFail(kResourcePlainUncreatable, kResourcePlainUncreatableText, "KVR", ErrnoText(errno));
    return TResourceDecipher::Failed;
  }
  TResourceDecipher result = TResourceDecipher::Failed;
  {
    TFileStream out(target, TFileStream::Create);
    if (!out.IsOpen()) {
      ResourceFail(kResourcePlainUncreatable, kResourcePlainUncreatableText, target, ErrnoText(out.Errno()));
    } else {
      std::string piece(TBlowFish::kStreamChunk, '\0'), plain;
      bool wrote = true;
      for (;;) {
        const size_t got = in.Read(piece.data(), piece.size());
        if (got == 0) break;
        plain.clear();
        reader.Feed(std::string_view(piece.data(), got), plain);
        if (!plain.empty() && out.Write(plain.data(), plain.size()) != plain.size()) {
          wrote = false;
          ResourceFail(kResourcePlainUncreatable, kResourcePlainUncreatableText, target, ErrnoText(errno));
          break;
        }
        WipeResourceText(plain);
      }
      WipeResourceText(piece);
      // After a failed write the result stays Failed with the write's error, which Finish could
      // otherwise replace.
      if (wrote) {
        // An input that ended early is caught here, even though every write succeeded.
        result = reader.Finish(plain, target);
        if (result == TResourceDecipher::Deciphered && !out.Sync()) {
          result = TResourceDecipher::Failed;
          ResourceFail(kResourcePlainUncreatable, kResourcePlainUncreatableText, target, ErrnoText(errno));
        }
      }
    }
  }
  if (result != TResourceDecipher::Deciphered) {
    ::unlink(target.c_str());
    return TResourceDecipher::Failed;
  }
  plainPath = target;
  return result;
}
