// Encrypted pages: a source file (usually a web page) enciphered so that only
// a chosen circle can read it in this browser.
//
// File layout (integers little-endian):
//   0   4   "<!--"
//   4   24  check block (core/ExportHead.h ExportCheckBlock: source length,
//           tag, key mode) enciphered ECB under the fixed key text
//   28  24  the same plain block enciphered ECB under the key text of its mode
//   52  4   " -->"
//   56  ... the source enciphered ECB under the fixed key text, written in
//           pieces of 8192 bytes, the last one padded with zeros to a
//           multiple of 8
// The markers make the head an HTML comment. The body's key never depends on
// the mode: the mode's key only proves through the second block that a reader
// may open the file. This keeps casual readers out; it is not strong
// encryption (one key for every body, ECB, a quick password check, no
// integrity check).
//
// Key modes: 1 the open project's users (its GUID as text), 2 the connected
// server's users (the server GUID), 3 every user of the program (the product
// GUID), 4 whoever knows the password (PasswordToKey).
//
// Keys, passwords and deciphered text are never written to the trace.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ExportHead.h"
#include "core/Guid.h"
#include "core/OBlowFish.h"

constexpr uint16_t kPageKeyProjectUsers = 1;
constexpr uint16_t kPageKeyServerUsers = 2;
constexpr uint16_t kPageKeyProgramUsers = 3;
constexpr uint16_t kPageKeyPassword = 4;

constexpr size_t kEncryptedPageHeadSize = 56;
constexpr size_t kEncryptedPagePiece = 8192;

// What the reader shows when the file cannot be opened by this user.
inline constexpr char kEncryptedPageRefused[] =
    "<html><body><center><h3>You cannot view this encrypted file</h3></center></body></html>";

// Errors of the writer (thread's last error); a key the cipher refuses is
// core/OBlowFish.h's 2020.
constexpr uint16_t kEncryptedPageTooLarge = 2009;
inline constexpr const char* kEncryptedPageTooLargeText = "The file is too large for an encrypted page";
constexpr uint16_t kEncryptedPageNoKey = 2020;
inline constexpr const char* kEncryptedPageNoKeyText = "There is no key for the chosen readers";

// The key texts this client holds. A circle whose GUID is missing (no open
// project, not connected) has no key: its files can be neither written nor read.
struct TPageKeys {
  std::string FixedKey = kDefaultExportKeyText;  // ReadExportKeyText() in the program
  std::optional<TGuid> Project;                  // the open project's GUID
  std::optional<TGuid> Server;                   // the connected server's GUID
};

// The password repeated while it has 7 characters or fewer, cut to 65; empty
// for an empty password (which is no key).
inline std::string PasswordToKey(const std::string& password) { return ExportPasswordKey(password); }
std::string ProjectUsersKey(const TPageKeys& keys);  // empty without an open project
std::string ServerUsersKey(const TPageKeys& keys);   // empty when not connected
std::string ProgramUsersKey();
// The key text of a mode 1..4 (the password is used by mode 4); empty when
// this client has none.
std::string PageKeyText(uint16_t mode, const TPageKeys& keys, const std::string& password);

// The passwords typed to open encrypted pages, for the whole process: kept in
// memory only, tried in the order typed, wiped when the program ends.
class TDecryptPasswords {
 public:
  TDecryptPasswords() = default;
  ~TDecryptPasswords() { Clear(); }
  TDecryptPasswords(const TDecryptPasswords&) = delete;
  TDecryptPasswords& operator=(const TDecryptPasswords&) = delete;

  void Add(const std::string& password);  // an empty one or a repeat is not kept twice
  std::vector<std::string> Items() const;
  size_t Count() const;
  void Clear();  // overwrites every kept text before it lets it go

 private:
  mutable std::mutex fLock;
  std::vector<std::string> fItems;
};
TDecryptPasswords& DecryptPasswords();

// Builds the file: Start once, then Encipher each piece of the source in order.
class TEncryptedPageWriter {
 public:
  // The 56 bytes of the head for a source of `length` bytes. False with the
  // thread's last error for a mode outside 1..4, a key the cipher refuses (2020)
  // or a source longer than the 32-bit length field holds.
  bool Start(int64_t length, uint16_t mode, const std::string& fixedKey, const std::string& modeKey,
             std::string& head);
  // A piece of at most 8192 bytes, padded with zeros to a multiple of 8 and
  // enciphered in place.
  void Encipher(std::string& piece) const;

 private:
  TBlowFish fFixed;
};

// The whole file for a source held in memory (tests, small pages).
bool EncryptPage(std::string_view source, uint16_t mode, const std::string& fixedKey, const std::string& modeKey,
                 std::string& file);

// Reads a page as it arrives, in pieces of any size, and delivers either the
// page unchanged (not one of ours), its deciphered source (exactly its
// length, or less when the body is short), or kEncryptedPageRefused.
class TEncryptedPageReader {
 public:
  enum class TState {
    Reading,       // not yet decided: the first 56 bytes are held
    Plain,         // passed on unchanged
    NeedPassword,  // mode 4 and no password tried yet was right: held
    Body,          // deciphering
    Refused,       // the refusal page was delivered
  };

  explicit TEncryptedPageReader(TPageKeys keys);
  ~TEncryptedPageReader();
  TEncryptedPageReader(const TEncryptedPageReader&) = delete;
  TEncryptedPageReader& operator=(const TEncryptedPageReader&) = delete;

  // Appends to `out` what may be delivered after these bytes.
  void Feed(std::string_view data, std::string& out);
  // The input has ended: delivers what was held (a short file unchanged, a
  // short body up to its last whole block). In NeedPassword it delivers
  // nothing; the caller gives a password or refuses first.
  void Finish(std::string& out);

  // NeedPassword: tries a password; right moves to Body and delivers the
  // body held so far (and, after Finish, the rest).
  bool TryPassword(const std::string& password, std::string& out);
  // Tries the remembered passwords in order.
  bool TryPasswords(const TDecryptPasswords& list, std::string& out);
  // NeedPassword: the user gave up: delivers the refusal page.
  void Refuse(std::string& out);

  TState State() const { return fState; }
  uint16_t Mode() const { return fMode; }
  // The source length the head announces (valid from NeedPassword on).
  uint32_t Length() const { return fLength; }

 private:
  void DecideHead(std::string& out);
  bool TryKey(const std::string& keyText);
  void DeliverBody(std::string& out);
  void RefuseNow(std::string& out);

  TPageKeys fKeys;
  TState fState = TState::Reading;
  uint16_t fMode = 0;
  uint32_t fLength = 0;
  bool fEnded = false;
  std::string fHeld;        // head bytes while Reading; body bytes not yet deciphered
  std::string fPlainBlock;  // deciphered first check block
  uint64_t fDelivered = 0;  // body bytes delivered
  TBlowFish fFixed;
};
