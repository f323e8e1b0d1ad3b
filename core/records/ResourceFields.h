// What the general text and number fields of a resource record hold, read
// and written in one place so every reader agrees:
//
//   FileName  the stored file's name: the server's own ("res….dat") once
//             stored, the name to store a new upload under before
//   Text3     the name the file had when it was added (what users see)
//   Text4     the resource's small icon, as PNG bytes
//   Text7     the address a saved page or link came from
//   Text8     the thumbnail picture's bytes
//   Value5    the id of the resource it was copied from
//   Value6    that resource's project
//   Size      the stored file's size with its 107-byte header
#pragma once

#include <cstdint>
#include <string>

#include "core/FileHeader.h"
#include "core/records/EnumResources.h"

inline const std::string& StoredFileName(const TEnumResource& r) { return r.FileName; }
inline void SetStoredFileName(TEnumResource& r, const std::string& name) { r.FileName = name; }
inline const std::string& AddedFileName(const TEnumResource& r) { return r.Text3; }
inline void SetAddedFileName(TEnumResource& r, const std::string& name) { r.Text3 = name; }
// The name users see: the added name, the stored one only without it.
inline const std::string& ResourceFileName(const TEnumResource& r) {
  return r.Text3.empty() ? r.FileName : r.Text3;
}
inline const std::string& ResourceIconBytes(const TEnumResource& r) { return r.Text4; }
inline void SetResourceIconBytes(TEnumResource& r, const std::string& png) { r.Text4 = png; }
inline const std::string& ResourceSourceUrl(const TEnumResource& r) { return r.Text7; }
inline void SetResourceSourceUrl(TEnumResource& r, const std::string& url) { r.Text7 = url; }
inline const std::string& ResourceThumbnail(const TEnumResource& r) { return r.Text8; }
inline void SetResourceThumbnail(TEnumResource& r, const std::string& bytes) { r.Text8 = bytes; }

inline int32_t SourceResourceId(const TEnumResource& r) { return static_cast<int32_t>(r.Value5); }
inline int32_t SourceProjectId(const TEnumResource& r) { return static_cast<int32_t>(r.Value6); }
inline void SetSource(TEnumResource& r, int32_t projectId, int32_t resourceId) {
  r.Value6 = static_cast<uint32_t>(projectId);
  r.Value5 = static_cast<uint32_t>(resourceId);
}
// Bytes after the file header; 0 for an empty (or header-only) file.
inline int64_t ContentSize(const TEnumResource& r) {
  return r.Size > static_cast<int32_t>(kFileHeaderSize) ? r.Size - static_cast<int64_t>(kFileHeaderSize) : 0;
}
