// The versioned record: the envelope around every structured value the
// program stores or sends (table blobs, RPC payloads, cache entries, journal
// entries, export records).
//
//   u16 version   writer's format version; 120 here, 113 and lower = legacy
//   u16 length    payload size + 4; 0xFFFF means a u32 length follows
//   [u32 length]  payload size + 4, when the u16 field is 0xFFFF
//   u16 check     always 0
//   u16 tag       record type
//   payload       written by the record's own writer
//
// A legacy record (version <= 113) is the version, a u16 that readers skip,
// then the payload with no length, check or tag.
//
// Strings inside payloads: u16 length (0xFFFF then a u32 length when the
// string has 0xFFFF bytes or more), then the bytes; no terminator.
//
// Readers bound every length and count by the bytes that remain and refuse a
// record rather than zero-fill it. A writer or reader signals failure by
// throwing; the routines here turn that into the thread's last error
// (6500-6512) and a false result.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/Streams.h"

constexpr uint16_t kRecordVersion = 120;    // what every writer of this program writes
constexpr uint16_t kLastLegacyVersion = 113;

using TBlockWriter = std::function<void(TStream& s, uint16_t version)>;
using TBlockReader = std::function<void(TStream& s, uint16_t version)>;

bool SaveBlock(TStream& s, uint16_t version, uint16_t tag, const TBlockWriter& writer);
bool LoadBlock(TStream& s, uint16_t expectedTag, const TBlockReader& reader);
// The record as a byte string; empty when the writer failed.
bool SaveBlockToStr(uint16_t version, uint16_t tag, const TBlockWriter& writer, std::string& out);
bool LoadBlockFromStr(const std::string& bytes, uint16_t expectedTag, const TBlockReader& reader);

// A record nested in another: enclosing version above 113 means an enveloped
// record; otherwise the payload stands directly in the stream.
bool LoadBlockOrPlain(TStream& s, uint16_t enclosingVersion, uint16_t expectedTag,
                      const TBlockReader& reader);

// Legacy version-prefixed string: u32 version, then the writer's bytes.
void SaveToVerStr(uint32_t version, const TBlockWriter& writer, std::string& out);
bool LoadFromVerStr(const std::string& bytes, const TBlockReader& reader);
// Below 114 the string is version-prefixed, otherwise an enveloped record.
bool LoadBlockFromVerStr(const std::string& bytes, uint32_t version, uint16_t expectedTag,
                         const TBlockReader& reader);

// Legacy marked record: u32 0xA4F643CE, payload, u32 0xA4F643CE.
// Throws EStreamError (empty message) on a missing or wrong marker.
void LoadMarkedBlock(TStream& s, uint16_t version, const TBlockReader& reader);
bool LoadBlockOrMarked(TStream& s, uint16_t version, uint16_t expectedTag, const TBlockReader& reader);

void WriteStr(TStream& s, const std::string& text);
void ReadStr(TStream& s, std::string& text);
std::string ReadStr(TStream& s);
// String list: u32 count, then the strings. ReadStrings clears the list first.
void WriteStrings(TStream& s, const std::vector<std::string>& list);
void ReadStrings(TStream& s, std::vector<std::string>& list);

// Payload of progress events: u32 position, u32 total, string.
std::string PackProgress(uint32_t position, uint32_t total, const std::string& text);
bool UnpackProgress(const std::string& bytes, uint32_t& position, uint32_t& total, std::string& text);
