// Encrypted pages: keys, the writer, the incremental reader and the
// remembered passwords.
#include "analysis/EncryptedPage.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/ErrorRec.h"
#include "core/ProductIds.h"

namespace {

constexpr char kPageOpen[] = "<!--";
constexpr char kPageClose[] = " -->";
// 4 + 24 + 24: the closing marker follows the two check blocks, and with its own 4 bytes completes
// the 56-byte head.
constexpr size_t kPageCloseAt = 52;
constexpr size_t kPageFirstBlockAt = 4;
constexpr size_t kPageSecondBlockAt = kPageFirstBlockAt + kExportCheckBlockSize;

// Overwrites a text's bytes before it is let go.
void WipePageText(std::string& text) {
  // clear() alone leaves the bytes in the buffer, and an ordinary memset just before it may be
  // optimized away.
  if (!text.empty()) explicit_bzero(text.data(), text.size());
  text.clear();
}

}  // namespace

// ---------------------------------------------------------------------------
// Keys

std::string ProjectUsersKey(const TPageKeys& keys) { return keys.Project ? GuidToString(*keys.Project) : std::string(); }

std::string ServerUsersKey(const TPageKeys& keys) { return keys.Server ? GuidToString(*keys.Server) : std::string(); }

std::string ProgramUsersKey() { return GuidToString(kProductGuid); }

// An unknown mode gives the same empty text as a missing key; TryKey rejects an empty text before
// it reaches the cipher, so the reader treats both alike.
std::string PageKeyText(uint16_t mode, const TPageKeys& keys, const std::string& password) {
  switch (mode) {
    case kPageKeyProjectUsers: return ProjectUsersKey(keys);
    case kPageKeyServerUsers: return ServerUsersKey(keys);
    case kPageKeyProgramUsers: return ProgramUsersKey();
    case kPageKeyPassword: return PasswordToKey(password);
    default: return {};
  }
}

// ---------------------------------------------------------------------------
// Remembered passwords

void TDecryptPasswords::Add(const std::string& password) {
  if (password.empty()) return;
  // The search and the insertion share one lock, so two threads adding the same password cannot
  // both store it.
  std::lock_guard guard(fLock);
  for (const std::string& kept : fItems)
    if (kept == password) return;
  fItems.push_back(password);
}

// Returns copies, so passwords can be tried without holding the lock. Whoever takes them must wipe
// them too, as TryPasswords does.
std::vector<std::string> TDecryptPasswords::Items() const {
  std::lock_guard guard(fLock);
  return fItems;
}

size_t TDecryptPasswords::Count() const {
  std::lock_guard guard(fLock);
  return fItems.size();
}

void TDecryptPasswords::Clear() {
  std::lock_guard guard(fLock);
  // Each text is wiped first, because clearing the vector only frees the memory.
  for (std::string& kept : fItems) WipePageText(kept);
  fItems.clear();
}

TDecryptPasswords& DecryptPasswords() {
  // Made when first asked for; its destructor wipes it when the program ends.
  static TDecryptPasswords passwords;
  return passwords;
}

// ---------------------------------------------------------------------------
// Writer

bool TEncryptedPageWriter::Start(int64_t length, uint16_t mode, const std::string& fixedKey,
                                 const std::string& modeKey, std::string& head) {
  // Cleared first, so a failed Start leaves no old head behind.
  head.clear();
  // The limit is the signed maximum, matching DecideHead, which refuses a length whose top bit is
  // set.
  if (length < 0 || length > std::numeric_limits<int32_t>::max()) {
    SetLastErr(kEncryptedPageTooLarge, 0, kEncryptedPageTooLargeText);
    return false;
  }
  if (mode < kPageKeyProjectUsers || mode > kPageKeyPassword) {
    SetLastErr(kEncryptedPageNoKey, 0, kEncryptedPageNoKeyText);
    return false;
  }
  TBlowFish byMode;
  // The mode's key is needed for the second block only and goes away with this call. The fixed key
  // stays in fFixed for Encipher, which therefore needs a successful Start first.
  if (!byMode.SetKey(modeKey) || !fFixed.SetKey(fixedKey)) return false;
  std::string first = ExportCheckBlock(static_cast<uint32_t>(length), mode);
  // The copy must be made before either block is enciphered: the reader accepts a key only if both
  // blocks decipher to the same plain bytes.
  std::string second = first;
  byMode.EncryptECB(second.data(), second.size());
  fFixed.EncryptECB(first.data(), first.size());
  head.reserve(kEncryptedPageHeadSize);
  head.append(kPageOpen, 4).append(first).append(second).append(kPageClose, 4);
  return true;
}

void TEncryptedPageWriter::Encipher(std::string& piece) const {
  // Rounds up to whole cipher blocks: 13 bytes become 16, and 16 stay 16. Only the last piece may
  // need padding; zeros added to an earlier one would end up inside the page.
  piece.resize((piece.size() + 7) / 8 * 8, '\0');
  fFixed.EncryptECB(piece.data(), piece.size());
}

bool EncryptPage(std::string_view source, uint16_t mode, const std::string& fixedKey, const std::string& modeKey,
                 std::string& file) {
  TEncryptedPageWriter writer;
  // Start puts the head into file and the loop appends to it. An empty source gives the head
  // alone.
  if (!writer.Start(static_cast<int64_t>(source.size()), mode, fixedKey, modeKey, file)) return false;
  for (size_t at = 0; at < source.size(); at += kEncryptedPagePiece) {
    std::string piece(source.substr(at, kEncryptedPagePiece));
    writer.Encipher(piece);
    file += piece;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Reader

TEncryptedPageReader::TEncryptedPageReader(TPageKeys keys) : fKeys(std::move(keys)) {}

TEncryptedPageReader::~TEncryptedPageReader() {
  // The page may be dropped while it still waits for a password, with the check block in plain
  // form.
  WipePageText(fHeld);
  WipePageText(fPlainBlock);
}

void TEncryptedPageReader::Feed(std::string_view data, std::string& out) {
  switch (fState) {
    case TState::Plain: out.append(data); return;
    case TState::Refused: return;
    // Without a key the bytes can only be collected; TryPassword delivers them later in one go.
    case TState::NeedPassword: fHeld.append(data); return;
    case TState::Body:
      if (fDelivered >= fLength) return;  // past the announced length: padding or trailing bytes
      fHeld.append(data);
      DeliverBody(out);
      return;
    case TState::Reading: break;
  }
  fHeld.append(data);
  // A page that does not begin with the opening marker is passed on at once.
  const size_t compare = std::min(fHeld.size(), size_t{4});
  // Compares as many bytes as have arrived, up to four: "<!" stays undecided, while "<h" is passed
  // on at once.
  if (fHeld.compare(0, compare, kPageOpen, compare) != 0) {
    fState = TState::Plain;
    out += fHeld;
    fHeld.clear();
    return;
  }
  // The bytes held may already include part of the body, which stays in fHeld behind the head.
  if (fHeld.size() >= kEncryptedPageHeadSize) DecideHead(out);
}

void TEncryptedPageReader::Finish(std::string& out) {
  fEnded = true;
  if (fState == TState::Reading) {  // shorter than a head: not one of ours
    fState = TState::Plain;
    out += fHeld;
    fHeld.clear();
  } else if (fState == TState::Body) {
    DeliverBody(out);
  }
}

void TEncryptedPageReader::DecideHead(std::string& out) {
  // Both tests come before anything is deciphered; a page that fails either goes out exactly as it
  // came.
  if (fHeld.compare(kPageCloseAt, 4, kPageClose, 4) != 0 || !fFixed.SetKey(fKeys.FixedKey)) {
    fState = TState::Plain;
    out += fHeld;
    fHeld.clear();
    return;
  }
  // Kept after this method as the pattern TryKey compares the second block with.
  fPlainBlock = fHeld.substr(kPageFirstBlockAt, kExportCheckBlockSize);
  fFixed.DecryptECB(fPlainBlock.data(), fPlainBlock.size());
  if (fPlainBlock.compare(4, 8, kExportCheckTag, 8) != 0) {  // markers but not ours: shown as it is
    WipePageText(fPlainBlock);
    fState = TState::Plain;
    out += fHeld;
    fHeld.clear();
    return;
  }
  std::memcpy(&fLength, fPlainBlock.data(), 4);
  uint16_t mode = 0;
  std::memcpy(&mode, fPlainBlock.data() + 12, 2);
  // Only the low three bits select the mode: 12 & 7 gives 4.
  fMode = mode & 7;
  // TryKey works in this state only, so modes 1 to 3 pass through it as well, although they are
  // settled before this method returns.
  fState = TState::NeedPassword;
  if (static_cast<int32_t>(fLength) < 0 || fMode < kPageKeyProjectUsers || fMode > kPageKeyPassword) {
    RefuseNow(out);
    return;
  }
  if (fMode != kPageKeyPassword) {
    if (TryKey(PageKeyText(fMode, fKeys, {}))) DeliverBody(out);
    else RefuseNow(out);
  }
}

// Deciphers the second block with the candidate key and compares it with the first. A wrong key
// changes nothing, so another can be tried. The body itself is read with fFixed, not with this
// key.
bool TEncryptedPageReader::TryKey(const std::string& keyText) {
  if (fState != TState::NeedPassword) return false;
  TBlowFish byKey;
  if (keyText.empty() || !byKey.SetKey(keyText)) return false;
  std::string second = fHeld.substr(kPageSecondBlockAt, kExportCheckBlockSize);
  byKey.DecryptECB(second.data(), second.size());
  const bool right = second == fPlainBlock;
  WipePageText(second);
  if (!right) return false;
  // With the head gone, fHeld starts on a block boundary of the body, as DeliverBody needs.
  fHeld.erase(0, kEncryptedPageHeadSize);
  fState = TState::Body;
  return true;
}

bool TEncryptedPageReader::TryPassword(const std::string& password, std::string& out) {
  if (fMode != kPageKeyPassword) return false;
  std::string key = PasswordToKey(password);
  const bool right = TryKey(key);
  WipePageText(key);
  if (right) DeliverBody(out);
  return right;
}

bool TEncryptedPageReader::TryPasswords(const TDecryptPasswords& list, std::string& out) {
  std::vector<std::string> items = list.Items();
  bool right = false;
  // After the first match the rest are not tried, but every copy is still wiped below.
  for (const std::string& password : items)
    if (!right && TryPassword(password, out)) right = true;
  for (std::string& password : items) WipePageText(password);
  return right;
}

void TEncryptedPageReader::Refuse(std::string& out) {
  if (fState == TState::NeedPassword) RefuseNow(out);
}

// Drops the held bytes before it delivers the refusal page; from then on Feed ignores its input.
void TEncryptedPageReader::RefuseNow(std::string& out) {
  fState = TState::Refused;
  WipePageText(fHeld);
  WipePageText(fPlainBlock);
  out += kEncryptedPageRefused;
}

void TEncryptedPageReader::DeliverBody(std::string& out) {
  // Whole blocks only; the source length cuts the padding (and a body longer
  // than announced) off. A short body simply ends where the data ends.
  const size_t whole = fHeld.size() / 8 * 8;
  if (whole > 0) {
    fFixed.DecryptECB(fHeld.data(), whole);
    // With an announced length of 13 and 16 bytes held, 13 are delivered and 3 bytes of padding
    // dropped. With 17 held, the odd byte waits for the rest of its block.
    const uint64_t left = fLength - fDelivered;
    const size_t take = static_cast<size_t>(std::min<uint64_t>(left, whole));
    out.append(fHeld, 0, take);
    fDelivered += take;
    // erase only moves the tail forward, so the deciphered text is overwritten first.
    explicit_bzero(fHeld.data(), whole);
    fHeld.erase(0, whole);
  }
  if (fDelivered >= fLength) WipePageText(fHeld);  // nothing more belongs to the page
}
