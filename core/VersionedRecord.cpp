/*
 * Wraps a payload written by a callback in the record envelope, and unwraps it again for a reading
 * callback. Saving runs the writer into a memory buffer first, because the length goes out ahead
 * of the payload. Loading checks the header field by field, then gives the reader a stream that
 * holds just the payload. Legacy forms carry no length, so there the reader works on the caller's
 * stream itself. The string and list routines throw on a bad length, which RunReader turns into
 * false.
 */
#include "core/VersionedRecord.h"

#include <fmt/printf.h>

#include "core/ErrorRec.h"

namespace {

constexpr uint32_t kMarker = 0xA4F643CE;
const char* const kReadError = "Error reading data";

bool ReadFail(uint16_t code) {
  SetLastErr(code, 0, kReadError);
  return false;
}

// Reads `count` bytes when the stream has them; false (no allocation) otherwise.
bool TryRead(TStream& s, void* buffer, size_t count) {
  return s.Read(buffer, count) == count;
}

// Success needs both a normal return and an unfailed stream, so a reader that swallows an
// exception after MarkFailed is still refused. Bytes the reader leaves unread are no error.
bool RunReader(const TBlockReader& reader, TStream& s, uint16_t version) {
  try {
    reader(s, version);
    return !s.Failed();
  } catch (...) {
    return false;
  }
}

}  // namespace

// Nothing reaches the stream until the writer has finished, so a throwing writer leaves it
// untouched; a short write can leave part of a record behind.
bool SaveBlock(TStream& s, uint16_t version, uint16_t tag, const TBlockWriter& writer) {
  TMemoryStream buffer;
  try {
    writer(buffer, version);
  } catch (const std::exception& e) {
    SetLastErr(6510, 0, fmt::sprintf("Exception saving data (%s)", e.what()));
    return false;
  } catch (...) {
    SetLastErr(6510, 0, "Exception saving data ()");
    return false;
  }
  std::string head;
  auto put16 = [&](uint16_t v) { head.append(reinterpret_cast<const char*>(&v), 2); };
  put16(version);
  // The 4 counts the check and tag fields. A payload of 65530 bytes gives 65534 and the short
  // form; 65531 gives 0xFFFF, the escape value itself, and so needs the long form.
  uint64_t length = buffer.Data().size() + 4;
  if (length < 0xFFFF) {
    put16(static_cast<uint16_t>(length));
  } else {
    put16(0xFFFF);
    uint32_t l32 = static_cast<uint32_t>(length);
    head.append(reinterpret_cast<const char*>(&l32), 4);
  }
  put16(0);  // check field
  put16(tag);
  // Written piecewise, as the fields are, so that a short write is found at its field.
  size_t lengthBytes = length < 0xFFFF ? 2 : 6;
  if (s.Write(head.data(), 2) != 2) return SetLastErr(6511, 0, "Error saving data"), false;
  if (s.Write(head.data() + 2, lengthBytes) != lengthBytes)
    return SetLastErr(6511, 0, "Error saving data"), false;
  if (s.Write(head.data() + 2 + lengthBytes, 4) != 4)
    return SetLastErr(6511, 0, "Error saving data"), false;
  const std::string& payload = buffer.Data();
  if (s.Write(payload.data(), payload.size()) != payload.size())
    return SetLastErr(6511, 0, "Error saving data"), false;
  return true;
}

bool LoadBlock(TStream& s, uint16_t expectedTag, const TBlockReader& reader) {
  uint16_t version, length16, check, tag;
  if (!TryRead(s, &version, 2)) return ReadFail(6506);
  if (version <= kLastLegacyVersion) {
    uint16_t skipped;
    if (!TryRead(s, &skipped, 2)) return ReadFail(6512);
    // With no length to bound it, the reader takes its bytes straight from the caller's stream and
    // must stop exactly at the record's end.
    if (!RunReader(reader, s, version)) return ReadFail(6512);
    return true;
  }
  if (!TryRead(s, &length16, 2)) return ReadFail(6500);
  uint32_t length = length16;
  if (length16 == 0xFFFF && !TryRead(s, &length, 4)) return ReadFail(6501);
  // An empty payload (length 4) is what SaveBlock writes for a record with no
  // fields, so it is accepted here too.
  if (length < 4) return ReadFail(6502);
  if (!TryRead(s, &check, 2)) return ReadFail(6503);
  if (!TryRead(s, &tag, 2)) return ReadFail(6504);
  if (tag != expectedTag) return ReadFail(6505);
  // Cannot wrap, as lengths below 4 were refused. The size is held against the remaining bytes
  // before the string is allocated, so a corrupt length near 4 GB costs no memory.
  size_t payloadSize = length - 4;
  if (static_cast<int64_t>(payloadSize) > s.Remaining()) return ReadFail(6507);
  std::string payload(payloadSize, '\0');
  if (!TryRead(s, payload.data(), payloadSize)) return ReadFail(6507);
  // The stream now stands behind the whole record, so failures 6508 and 6509 leave it there, while
  // a wrong tag leaves it before the payload.
  if (check != 0) return ReadFail(6508);
  TMemoryStream body(std::move(payload));
  if (!RunReader(reader, body, version)) return ReadFail(6509);
  return true;
}

bool SaveBlockToStr(uint16_t version, uint16_t tag, const TBlockWriter& writer, std::string& out) {
  TMemoryStream s;
  out.clear();
  if (!SaveBlock(s, version, tag, writer)) return false;
  out = s.TakeData();
  return true;
}

bool LoadBlockFromStr(const std::string& bytes, uint16_t expectedTag, const TBlockReader& reader) {
  TMemoryStream s(bytes);
  return LoadBlock(s, expectedTag, reader);
}

bool LoadBlockOrPlain(TStream& s, uint16_t enclosingVersion, uint16_t expectedTag,
                      const TBlockReader& reader) {
  if (enclosingVersion > kLastLegacyVersion) return LoadBlock(s, expectedTag, reader);
  if (!RunReader(reader, s, enclosingVersion)) return ReadFail(6512);
  return true;
}

// An exception from the writer goes on to the caller, and the output string then keeps its old
// content.
void SaveToVerStr(uint32_t version, const TBlockWriter& writer, std::string& out) {
  TMemoryStream s;
  WriteU32(s, version);
  writer(s, static_cast<uint16_t>(version));
  out = s.TakeData();
}

bool LoadFromVerStr(const std::string& bytes, const TBlockReader& reader) {
  TMemoryStream s(bytes);
  uint32_t version;
  if (!TryRead(s, &version, 4)) return ReadFail(6506);
  if (!RunReader(reader, s, static_cast<uint16_t>(version))) return ReadFail(6509);
  return true;
}

bool LoadBlockFromVerStr(const std::string& bytes, uint32_t version, uint16_t expectedTag,
                         const TBlockReader& reader) {
  if (version < 114) return LoadFromVerStr(bytes, reader);
  return LoadBlockFromStr(bytes, expectedTag, reader);
}

void LoadMarkedBlock(TStream& s, uint16_t version, const TBlockReader& reader) {
  uint32_t marker = 0;
  if (!TryRead(s, &marker, 4) || marker != kMarker) throw EStreamError("");
  reader(s, version);
  // Checks that the reader took exactly the payload: stopping short or running over lands on other
  // bytes than the closing marker.
  if (!TryRead(s, &marker, 4) || marker != kMarker) throw EStreamError("");
}

bool LoadBlockOrMarked(TStream& s, uint16_t version, uint16_t expectedTag, const TBlockReader& reader) {
  if (version > kLastLegacyVersion) return LoadBlock(s, expectedTag, reader);
  try {
    LoadMarkedBlock(s, version, reader);
    return true;
  } catch (...) {
    return ReadFail(6512);
  }
}

void WriteStr(TStream& s, const std::string& text) {
  if (text.size() < 0xFFFF) {
    WriteU16(s, static_cast<uint16_t>(text.size()));
  } else {
    WriteU16(s, 0xFFFF);
    WriteU32(s, static_cast<uint32_t>(text.size()));
  }
  WriteBuffer(s, text.data(), text.size());
}

void ReadStr(TStream& s, std::string& text) {
  uint32_t length = ReadU16(s);
  if (length == 0xFFFF) length = ReadU32(s);
  // Tested before the resize, so a corrupt length allocates nothing. The stream is marked as well,
  // for readers that catch the exception.
  if (static_cast<int64_t>(length) > s.Remaining()) {
    s.MarkFailed();
    throw EStreamError("String longer than the data");
  }
  text.resize(length);
  ReadBuffer(s, text.data(), length);
}

std::string ReadStr(TStream& s) {
  std::string text;
  ReadStr(s, text);
  return text;
}

void WriteStrings(TStream& s, const std::vector<std::string>& list) {
  WriteU32(s, static_cast<uint32_t>(list.size()));
  for (const auto& entry : list) WriteStr(s, entry);
}

void ReadStrings(TStream& s, std::vector<std::string>& list) {
  list.clear();
  uint32_t count = ReadU32(s);
  // The product is taken in 64 bits, so a huge count cannot wrap. With 10 bytes left a count of 5
  // passes and 6 is refused, which also bounds the reserve below.
  if (static_cast<int64_t>(count) * 2 > s.Remaining()) {  // every string takes at least 2 bytes
    s.MarkFailed();
    throw EStreamError("List longer than the data");
  }
  list.reserve(count);
  for (uint32_t i = 0; i < count; ++i) list.push_back(ReadStr(s));
}

std::string PackProgress(uint32_t position, uint32_t total, const std::string& text) {
  TMemoryStream s;
  WriteU32(s, position);
  WriteU32(s, total);
  WriteStr(s, text);
  return s.TakeData();
}

bool UnpackProgress(const std::string& bytes, uint32_t& position, uint32_t& total, std::string& text) {
  TMemoryStream s(bytes);
  try {
    position = ReadU32(s);
    total = ReadU32(s);
    ReadStr(s, text);
    return true;
  } catch (const EStreamError&) {
    // Position and total may already hold new values here, so the outputs mean nothing after
    // false.
    return false;
  }
}
