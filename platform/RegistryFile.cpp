/*
 * Turns a key tree into the bytes of a registry file and back. Writing appends a header and then
 * each key with its values and sub-keys, depth first, to one string. Reading walks the same order
 * through a cursor that shrinks with each read, and the first failure unwinds the recursion with
 * its text in error. The folded map keys are not stored: the decoder derives them again from the
 * names, so a change to the folding rule changes which names in a file collide.
 */
#include "platform/RegistryFile.h"

#include <QChar>
#include <QList>
#include <QString>

#include <cstring>

namespace {

constexpr char kMagic[8] = {'C', 'V', 'R', 'E', 'G', '\r', '\n', '\x1a'};
// Smallest encodings, used to bound counts by the bytes that remain.
constexpr size_t kMinValueBytes = 4 + 1 + 4;
// An empty key still takes three u32: name length, value count and sub-key count. With 30 bytes
// left a count of 3 is refused, as 30 / 12 gives 2.
constexpr size_t kMinKeyBytes = 4 + 4 + 4;

void PutU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void PutStr(std::string& out, const std::string& s) {
  PutU32(out, static_cast<uint32_t>(s.size()));
  out += s;
}

void EncodeKey(std::string& out, const TRegKeyNode& key) {
  PutStr(out, key.name);
  PutU32(out, static_cast<uint32_t>(key.values.size()));
  // Map order, so values go out sorted by folded name, whatever order they were created in; only
  // the name as created is written.
  for (const auto& [folded, value] : key.values) {
    PutStr(out, value.name);
    out.push_back(static_cast<char>(value.type));
    PutStr(out, value.data);
  }
  PutU32(out, static_cast<uint32_t>(key.keys.size()));
  for (const auto& [folded, sub] : key.keys) EncodeKey(out, *sub);
}

// Reads from a byte string; every read is checked against what remains.
class Reader {
 public:
  explicit Reader(const std::string& bytes) : p_(bytes.data()), left_(bytes.size()) {}
  size_t Left() const { return left_; }

  bool Bytes(void* dst, size_t n) {
    if (n > left_) return false;
    std::memcpy(dst, p_, n);
    p_ += n;
    left_ -= n;
    return true;
  }
  bool U8(uint8_t& v) { return Bytes(&v, 1); }
  bool U32(uint32_t& v) {
    uint8_t b[4];
    if (!Bytes(b, 4)) return false;
    // The top byte is widened first: shifted as an int, 0x80 or more would reach the sign bit.
    v = b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
    return true;
  }
  bool Str(std::string& s) {
    uint32_t n;
    // Checked before the copy, so a damaged length cannot ask for a huge string.
    if (!U32(n) || n > left_) return false;
    s.assign(p_, n);
    p_ += n;
    left_ -= n;
    return true;
  }

 private:
  const char* p_;
  size_t left_;
};

bool DecodeKey(Reader& r, TRegKeyNode& key, int depth, std::string& error) {
  if (depth > kRegMaxDepth) return error = "keys nested too deeply", false;
  if (!r.Str(key.name)) return error = "truncated key name", false;
  if (depth > 0 && (key.name.empty() || key.name.find('\\') != std::string::npos))
    return error = "invalid key name", false;
  if (depth == 0 && !key.name.empty()) return error = "root key has a name", false;

  uint32_t count;
  if (!r.U32(count)) return error = "truncated value count", false;
  if (count > r.Left() / kMinValueBytes) return error = "value count exceeds the file", false;
  for (uint32_t i = 0; i < count; ++i) {
    TRegValue v;
    uint8_t type;
    if (!r.Str(v.name) || !r.U8(type) || !r.Str(v.data)) return error = "truncated value", false;
    if (type < 1 || type > 3) return error = "unknown value type", false;
    v.type = static_cast<TRegDataType>(type);
    if (v.type == TRegDataType::rdInteger && v.data.size() != 4)
      return error = "integer value not 4 bytes", false;
    std::string folded = RegFoldName(v.name);
    // emplace refuses a folded name already present, so "Run" beside "RUN" fails the file rather
    // than dropping one of them.
    if (!key.values.emplace(std::move(folded), std::move(v)).second)
      return error = "duplicate value name", false;
  }

  if (!r.U32(count)) return error = "truncated key count", false;
  if (count > r.Left() / kMinKeyBytes) return error = "key count exceeds the file", false;
  for (uint32_t i = 0; i < count; ++i) {
    auto sub = std::make_unique<TRegKeyNode>();
    if (!DecodeKey(r, *sub, depth + 1, error)) return false;
    std::string folded = RegFoldName(sub->name);
    if (!key.keys.emplace(std::move(folded), std::move(sub)).second)
      return error = "duplicate key name", false;
  }
  return true;
}

}  // namespace

// Pure ASCII is folded byte by byte without Qt; other text goes through whole code points, so
// letters beyond the 16-bit range fold too. Each code point maps to one: "straße" becomes
// "STRAßE", not "STRASSE".
std::string RegFoldName(std::string_view name) {
  bool ascii = true;
  for (unsigned char c : name) ascii = ascii && c < 0x80;
  if (ascii) {
    std::string out(name);
    for (char& c : out)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
  }
  QString text = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  QList<uint> codes = text.toUcs4();
  for (uint& c : codes) c = QChar::toUpper(static_cast<char32_t>(c));
  QByteArray bytes =
      QString::fromUcs4(reinterpret_cast<const char32_t*>(codes.constData()), codes.size()).toUtf8();
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

std::string EncodeRegFile(const TRegKeyNode& root) {
  std::string out(kMagic, sizeof kMagic);
  PutU32(out, kRegFileVersion);
  EncodeKey(out, root);
  return out;
}

bool DecodeRegFile(const std::string& bytes, TRegKeyNode& root, std::string& error) {
  // Emptied before the first check, and filled only from a tree that parsed to the last byte, so a
  // refused file leaves an empty root, not half a tree.
  root = TRegKeyNode{};
  Reader r(bytes);
  char magic[sizeof kMagic];
  if (!r.Bytes(magic, sizeof magic) || std::memcmp(magic, kMagic, sizeof magic) != 0)
    return error = "not a registry file", false;
  uint32_t version;
  if (!r.U32(version)) return error = "truncated header", false;
  if (version != kRegFileVersion) return error = "unknown format version", false;
  TRegKeyNode parsed;
  if (!DecodeKey(r, parsed, 0, error)) return false;
  if (r.Left() != 0) return error = "bytes after the key tree", false;
  root = std::move(parsed);
  return true;
}
