// Encrypted resources: a resource's compressed data enciphered with a
// password before it is uploaded, so that only users who know the password
// can open it. The server stores and sends these bytes like any others.
//
// File layout (integers little-endian):
//   0    107  common file header (core/FileHeader.h), type
//             kFileTypeEncryptedResource, version 120, flags 0
//   107  24   check block (core/ExportHead.h: n, tag, mode 4) enciphered ECB
//             under the fixed key text
//   131  24   the same plain block enciphered ECB under PasswordToKey(password)
//   155  ...  the n compressed bytes enciphered CBC under the password key, one
//             chain from a zero vector carried through pieces of 16384 bytes,
//             the last piece rounded up to 8 with zero bytes
// A file without this header, or whose first block does not carry the tag,
// is plain compressed data. Like the encrypted pages, this keeps casual
// readers out and is not strong encryption (no integrity check).
//
// Keys, passwords and the plain data are never written to the trace.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/OBlowFish.h"
#include "core/Streams.h"

constexpr uint16_t kEncryptedResourceVersion = 120;
constexpr size_t kEncryptedResourceHeadSize = 155;

// Errors (thread's last error), each with the file and the reason.
constexpr uint16_t kResourceSourceUnreadable = 5069;
inline constexpr const char* kResourceSourceUnreadableText = "Error opening file \"%s\" (%s)";
constexpr uint16_t kResourceCipherUncreatable = 5070;
inline constexpr const char* kResourceCipherUncreatableText = "Error creating file \"%s\" (%s)";
constexpr uint16_t kResourceDownloadUnreadable = 5071;
inline constexpr const char* kResourceDownloadUnreadableText = "Error opening file \"%s\" (%s)";
constexpr uint16_t kResourcePlainUncreatable = 5072;
inline constexpr const char* kResourcePlainUncreatableText = "Error creating decrypted file \"%s\" (%s)";

// Enciphers `compressed` (from its start) into `out` at its position, the
// header stamped `created` (local days). False with the thread's last error
// for an empty password, a key the cipher refuses, data past the 32-bit
// length or a short write.
bool WriteEncryptedResource(TStream& compressed, TStream& out, const std::string& fixedKey,
                            const std::string& password, double created);

// Enciphers the compressed data file into a new temporary file whose name
// begins with "KVR"; `encipheredPath` names it. False with 5069 (the data file
// cannot be read) or 5070 (the new file cannot be made or written); no new
// file is left behind then.
bool EncipherResourceFile(const std::string& compressedPath, const std::string& password,
                          std::string& encipheredPath);

enum class TResourceDecipher {
  Deciphered,     // the n plain bytes were delivered
  NotEncrypted,   // plain compressed data: use it as it is
  WrongPassword,  // the caller asks the user again
  Failed,         // thread's last error
};

// Reads a downloaded resource as it arrives, in pieces of any size.
class TEncryptedResourceReader {
 public:
  TEncryptedResourceReader(std::string fixedKey, std::string password);
  ~TEncryptedResourceReader();
  TEncryptedResourceReader(const TEncryptedResourceReader&) = delete;
  TEncryptedResourceReader& operator=(const TEncryptedResourceReader&) = delete;

  // Appends the plain bytes these make available (plain compressed data
  // after NotEncrypted, the deciphered bytes after Deciphered).
  void Feed(std::string_view data, std::string& out);
  // The input has ended. A file whose content is shorter than n is refused
  // (Failed with 5072, reason "the content is incomplete"): nothing is ever
  // made up. `path` names the file in the error.
  TResourceDecipher Finish(std::string& out, const std::string& path = {});
  // What is known so far: Failed while still undecided.
  TResourceDecipher Result() const { return fResult; }
  bool Decided() const { return fDecided; }

 private:
  void Decide(std::string& out);
  void DeliverContent(std::string& out);

  std::string fFixedKey, fPassword;
  bool fDecided = false;
  TResourceDecipher fResult = TResourceDecipher::Failed;
  std::string fHeld;
  uint32_t fLength = 0;
  uint64_t fDelivered = 0;
  TBlowFish fByPassword;
};

// Deciphers the downloaded file into a new temporary "KVR" file
// (`plainPath`). NotEncrypted and WrongPassword make no file; Failed carries
// 5071 (the file cannot be read) or 5072 (the new file cannot be made or
// written, or the content is incomplete) and leaves no file behind.
TResourceDecipher DecipherResourceFile(const std::string& path, const std::string& password,
                                       std::string& plainPath);
