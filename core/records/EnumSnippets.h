// Snippets: TEnumSnippet (record type 17), text clipped from a page, listed
// in TEnumSnippets (list type 18) in ascending id order.
#pragma once

#include <cstdint>
#include <string>

#include "core/records/RecordCollection.h"
#include "core/records/RecordTags.h"

constexpr uint8_t sfDeletedPending = 0x80;  // deleted, waiting for removal

struct TEnumSnippet {
  static constexpr uint16_t Tag = rtSnippet;

  int32_t Id = 0;
  uint8_t Flags = 0;
  double Modified = 0;  // UTC
  int32_t ModifierId = 0;
  int32_t CreatorId = 0;
  uint32_t Share = 0;
  uint8_t Colour = 0;
  int32_t CategoryId = 0;
  std::string Caption;
  std::string SourceUrl;
  std::string NoteText;
  std::string Content;   // counts into the project's snippet bytes
  double Created = 0;    // from 17 (UTC)
  std::string Text5;     // from 66
  int32_t ProjectId = 0; // from 74
  TRatingMeasures Measures{};  // from 93
  std::string AutoKeywords;    // from 93
  std::string Text6;           // from 107

  void WriteToStream(TStream& s, uint16_t version) const;
  void ReadFromStream(TStream& s, uint16_t version);
  // Without Id, Modified and ProjectId, which the project's table keeps.
  void WriteTableBlob(TStream& s, uint16_t version) const;
  void ReadTableBlob(TStream& s, uint16_t version);
  void Assign(const TEnumSnippet& source) { *this = source; }
  friend bool operator==(const TEnumSnippet&, const TEnumSnippet&) = default;

 private:
  void WriteFields(TStream& s, uint16_t version, bool blob) const;
  void ReadFields(TStream& s, uint16_t version, bool blob);
};

class TEnumSnippets : public TRecordCollection<TEnumSnippet> {
 public:
  static constexpr uint16_t Tag = rtSnippets;
  TEnumSnippets() : TRecordCollection(rtSnippets, rtSnippet) {}
};
