/*
 * Writes and reads the block that carries a list of dropped file names. The writer produces 8-bit
 * names only, while the reader checks the list's offset first and then picks the narrow or wide
 * reader by the flag. Reading is all or nothing: names collected before an error are discarded.
 */
#include "ui/dragdrop/HDropData.h"

#include <QString>

#include <cstdint>
#include <cstring>

namespace {

constexpr uint32_t kHeaderSize = 20;

void PutU32(std::string& out, uint32_t value) {
  // Low byte first whatever the machine's order: 20 is written as 14 00 00 00 in hex.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

uint32_t GetU32(const std::string& block, size_t at) {
  uint32_t value = 0;
  // The step through uint8_t keeps bytes from 0x80 up from being sign-extended into the higher
  // ones.
  for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(static_cast<uint8_t>(block[at + i])) << (8 * i);
  return value;
}

bool ReadNarrowNames(const std::string& block, size_t at, std::vector<std::string>& files) {
  // A list that ends with the block, without the empty name, is accepted: "a", NUL, "b", NUL gives
  // two names.
  while (at < block.size()) {
    const size_t zero = block.find('\0', at);
    if (zero == std::string::npos) return false;  // the name runs off the block
    if (zero == at) break;                         // the empty name ends the list
    files.push_back(ValidUtf8(std::string_view(block).substr(at, zero - at)));
    at = zero + 1;
  }
  return true;
}

bool ReadWideNames(const std::string& block, size_t at, std::vector<std::string>& files) {
  // An even length keeps the read of the second byte inside the block.
  if ((block.size() - at) % 2 != 0) return false;
  std::u16string name;
  for (; at < block.size(); at += 2) {
    const char16_t ch = static_cast<char16_t>(static_cast<uint8_t>(block[at]) |
                                              (static_cast<uint8_t>(block[at + 1]) << 8));
    if (ch != 0) {
      name.push_back(ch);
      continue;
    }
    if (name.empty()) return true;
    // Taken as they are: a leading byte-order mark is part of the name here.
    files.push_back(QString(reinterpret_cast<const QChar*>(name.data()), static_cast<qsizetype>(name.size()))
                        .toStdString());
    name.clear();
  }
  // Characters left over mean the last name had no ending zero.
  return name.empty();
}

}  // namespace

std::string MakeHDropData(const std::vector<std::string>& files, TFormatEtc& format) {
  std::string block;
  PutU32(block, kHeaderSize);
  for (int i = 0; i < 4; ++i) PutU32(block, 0);  // point, non-client flag, 8-bit names
  for (const std::string& file : files) {
    if (file.empty() || file.find('\0') != std::string::npos) continue;
    block += file;
    block.push_back('\0');
  }
  // A single name "a.txt" makes 20 + 6 + 1 = 27 bytes.
  block.push_back('\0');
  format = MakeFormatEtc(CF_HDROP);
  return block;
}

bool DropFilesToList(const TGlobalHandle& handle, std::vector<std::string>& files) {
  files.clear();
  if (!handle || handle->size() < kHeaderSize) return false;
  const std::string& block = *handle;
  const uint32_t offset = GetU32(block, 0);
  if (offset < kHeaderSize || offset > block.size()) return false;
  // The wide flag is the header's last field, bytes 16 to 19.
  const bool wide = GetU32(block, 16) != 0;
  const bool ok = wide ? ReadWideNames(block, offset, files) : ReadNarrowNames(block, offset, files);
  if (!ok) files.clear();
  return !files.empty();
}
