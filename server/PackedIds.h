// Id lists as requests carry them: int32 ids packed one after another,
// little-endian, without a count.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// False (ids empty) when the bytes are not a whole number of ids.
inline bool UnpackIds(const std::string& bytes, std::vector<int32_t>& ids) {
  ids.clear();
  if (bytes.size() % sizeof(int32_t) != 0) return false;
  ids.resize(bytes.size() / sizeof(int32_t));
  if (!ids.empty()) std::memcpy(ids.data(), bytes.data(), bytes.size());
  return true;
}

inline std::string PackIds(const std::vector<int32_t>& ids) {
  return std::string(reinterpret_cast<const char*>(ids.data()), ids.size() * sizeof(int32_t));
}
