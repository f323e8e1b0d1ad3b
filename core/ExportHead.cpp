// The head of an export or change file, and its password check.
#include "core/ExportHead.h"

#include <fmt/printf.h>

#include <cerrno>
#include <cstring>

#include "core/ErrorRec.h"
#include "core/OBlowFish.h"
#include "core/OSettings.h"
#include "core/VersionedRecord.h"
#include "platform/Registry.h"

namespace {

// Returns false itself, so a caller can write return HeadDamaged(...) and the failure never goes
// without its record.
bool HeadDamaged(const std::string& what) {
  SetLastErr(kExportHeadDamaged, 0, fmt::sprintf(kExportHeadDamagedText, what));
  return false;
}

bool HeadBadPassword() {
  SetLastErr(kExportHeadBadPassword, 0, kExportHeadBadPasswordText);
  return false;
}

bool ReadHeaderOfKind(TStream& in, bool journal, TFileHeader& header) {
  return CheckFileHeader(in, journal ? kJournalSignature : kExportSignature, journal ? kFileTypeJournal : kFileTypeExport,
                         kExportHeaderHighestLegacy, header, fhoAnyProduct);
}

}  // namespace

std::string ReadExportKeyText() {
  TRegistry reg(HKEY_LOCAL_MACHINE);
  std::string text;
  if (reg.OpenKeyReadOnly(kSettingsKey) && reg.ReadString("ExportKeyText", text) &&
      text.size() >= TBlowFish::kMinKeyLength && text.size() <= TBlowFish::kMaxKeyLength)
    return text;
  return kDefaultExportKeyText;
}

std::string ExportCheckBlock(uint32_t length, uint16_t keyMode) {
  TMemoryStream s;
  // The fields add up to 4 + 8 + 2 + 10 = 24 bytes, kExportCheckBlockSize. That is three Blowfish
  // blocks of 8 bytes, so ECB needs no padding.
  WriteU32(s, length);
  WriteBuffer(s, kExportCheckTag, 8);
  WriteU16(s, keyMode);
  const char zeros[10] = {};
  WriteBuffer(s, zeros, sizeof zeros);
  return s.TakeData();
}

bool ReadExportHead(TStream& in, TExportKind kind, TExportHead& head) {
  head = TExportHead{};
  try {
    const int64_t start = in.Position();
    if (kind == TExportKind::Journal) {
      head.Journal = true;
      if (!ReadHeaderOfKind(in, true, head.Header)) return false;
    } else if (!ReadHeaderOfKind(in, false, head.Header)) {
      if (kind == TExportKind::Export) return false;
      // A failed check leaves the position undefined, so the second attempt has to go back to the
      // remembered start.
      in.SetPosition(start);
      head.Journal = true;
      if (!ReadHeaderOfKind(in, true, head.Header)) return false;
    }
    // Version 48 returns here with HasDescription still false, version 49 reads on.
    if (head.Header.Version <= kExportDescriptionAboveVersion) return true;
    const std::string description = ReadStr(in);
    if (!LoadBlockFromStr(description, rtExportProjectInfo,
                          [&head](TStream& p, uint16_t v) { head.Info.ReadFromStream(p, v); }))
      return HeadDamaged("description");
    head.HasDescription = true;
    if (head.Info.ExportFlags & edEnciphered) {
      // Both blocks, 48 bytes, must be there before either is read. A file cut short at this point
      // reports 2101, not 7960.
      if (in.Remaining() < static_cast<int64_t>(2 * kExportCheckBlockSize)) return HeadBadPassword();
      for (std::string& block : head.CheckBlocks) {
        block.assign(kExportCheckBlockSize, '\0');
        ReadBuffer(in, block.data(), block.size());
      }
    }
    return true;
  } catch (const std::exception& e) {
    // Callers expect false and a last-error record, so exceptions from the stream and record
    // readers end here.
    return HeadDamaged(e.what());
  }
}

std::string ExportPasswordKey(const std::string& password) {
  if (password.empty()) return {};
  // "abc" grows through "abcabc" (6 bytes, still too short) to "abcabcabc". A password of 7 bytes
  // is doubled to 14, one of 8 is used as it is.
  std::string key;
  while (key.size() <= 7) key += password;
  if (key.size() > TBlowFish::kMaxKeyLength) key.resize(TBlowFish::kMaxKeyLength);
  return key;
}

bool CheckExportPassword(const TExportHead& head, const std::string& exportKey, const std::string& password,
                         uint32_t* payloadLength) {
  // Deciphering works in place, so it is done on copies. The head stays unchanged and another
  // password can be tried on it.
  std::string first = head.CheckBlocks[0], second = head.CheckBlocks[1];
  // A head without check blocks holds two empty strings and is refused here.
  if (first.size() != kExportCheckBlockSize || second.size() != kExportCheckBlockSize) return HeadBadPassword();
  const std::string passwordKey = ExportPasswordKey(password);
  TBlowFish byPassword, byExport;
  if (passwordKey.empty() || !byPassword.SetKey(passwordKey) || !byExport.SetKey(exportKey)) return HeadBadPassword();
  if (!byPassword.DecryptECB(second.data(), second.size()) || !byExport.DecryptECB(first.data(), first.size()))
    return HeadBadPassword();
  // The second block tests the password, the first the export key. Both must give the same plain
  // bytes with the tag at offset 4, so a differing export key also ends in 2101.
  if (first != second || first.compare(4, 8, kExportCheckTag, 8) != 0) return HeadBadPassword();
  if (payloadLength) std::memcpy(payloadLength, first.data(), 4);
  return true;
}

bool ReadExportHeadFile(const std::string& path, TExportHead& head) {
  head = TExportHead{};
  auto unreadable = [&path](const std::string& reason) {
    SetLastErr(kExportHeadUnreadable, 0, fmt::sprintf(kExportHeadUnreadableText, path, reason));
    return false;
  };
  TFileStream in(path, TFileStream::OpenRead);
  if (!in.IsOpen()) return unreadable(std::strerror(in.Errno() != 0 ? in.Errno() : EIO));
  // Without this, text left by an earlier failure could be shown as the reason for this one.
  ClearLastErr();
  if (ReadExportHead(in, TExportKind::Either, head)) return true;
  const std::string reason = LastErr().Text.empty() ? std::string("not a project file") : LastErr().Text;
  // The failed read may have filled part of the head, so the caller gets an empty one.
  head = TExportHead{};
  return unreadable(reason);
}
