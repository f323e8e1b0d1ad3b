// The registry file: one key tree in a byte format of our own.
//
//   8 bytes  magic "CVREG\r\n\x1a"
//   u32      format version (1)
//   key      the root key (empty name)
//
//   key:   str name, u32 value count, values, u32 sub-key count, sub-keys
//   value: str name, u8 type (1 string, 2 integer, 3 binary), str data
//   str:   u32 length, then that many bytes
//
// All numbers little-endian. Names are unique within their key without regard
// to letter case; key names are not empty and hold no "\"; an integer's data
// is 4 bytes. The reader bounds every length and count by the bytes that
// remain and refuses the whole file on any violation, trailing bytes
// included; nesting deeper than kRegMaxDepth is refused too.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Registry.h"

inline constexpr int kRegMaxDepth = 512;
inline constexpr uint32_t kRegFileVersion = 1;

struct TRegValue {
  std::string name;  // as created
  TRegDataType type = TRegDataType::rdUnknown;
  std::string data;  // string bytes, 4 little-endian bytes, or binary bytes
};

struct TRegKeyNode {
  std::string name;  // as created
  std::map<std::string, TRegValue> values;                   // by folded name
  std::map<std::string, std::unique_ptr<TRegKeyNode>> keys;  // by folded name
};

// The form names are compared in: every letter mapped to its simple upper
// case form.
std::string RegFoldName(std::string_view name);

std::string EncodeRegFile(const TRegKeyNode& root);
bool DecodeRegFile(const std::string& bytes, TRegKeyNode& root, std::string& error);
