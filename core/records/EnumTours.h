// Guided tours: TEnumTour (record type 50 with its sites, 258 alone, 259 its
// sites alone), an ordered list of TEnumTourSite stops (record type 20),
// listed in TEnumTours (list type 19) in insertion order.
//
// Site operations announce on hook id 187 (hidTourSites) whatever the list's
// own HookId, with a pointer to a TTourSiteRef {tour, site} as data, so every
// window that shows tours follows the sites of the current list.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/records/RecordCollection.h"
#include "core/records/RecordTags.h"

constexpr uint32_t tfDeleted = 1;

struct TEnumTourSite {
  static constexpr uint16_t Tag = rtTourSite;

  uint16_t SiteId = 0;   // the stop's id within its tour
  uint8_t ItemKind = 0;  // 1 bookmark, 2 resource, 3 another project item
  uint32_t ItemId = 0;
  std::string Url;

  void WriteToStream(TStream& s, uint16_t version) const;
  void ReadFromStream(TStream& s, uint16_t version);
  void Assign(const TEnumTourSite& source) { *this = source; }
  friend bool operator==(const TEnumTourSite&, const TEnumTourSite&) = default;
};

class TEnumTour {
 public:
  static constexpr uint16_t Tag = rtTour;
  static constexpr uint16_t HeaderTag = rtTourHeader;
  static constexpr uint16_t SitesTag = rtTourSites;

  int32_t Id = 0;
  uint32_t Flags = 0;  // tfDeleted
  std::string Name;
  std::string Description;
  int32_t CreatorId = 0;
  double Created = 0;   // UTC
  double Modified = 0;  // UTC
  int32_t ModifierId = 0;
  uint32_t Counter = 0;
  // The count the tour announces; kept by MergeSite, left by DeleteSites.
  // Streams always carry the number of sites actually held.
  uint32_t SiteCount = 0;
  std::vector<std::unique_ptr<TEnumTourSite>> Sites;  // in tour order

  TEnumTour() = default;
  TEnumTour(const TEnumTour&) = delete;
  TEnumTour& operator=(const TEnumTour&) = delete;

  // Type 50: every field and the sites (the old sites are freed first).
  void WriteToStream(TStream& s, uint16_t version) const;
  void ReadFromStream(TStream& s, uint16_t version);
  // Table blob: type 50 without Id.
  void WriteTableBlob(TStream& s, uint16_t version) const;
  void ReadTableBlob(TStream& s, uint16_t version);
  // Type 258: Id to ModifierId.
  void WriteHeader(TStream& s, uint16_t version) const;
  void ReadHeader(TStream& s, uint16_t version);
  // Type 259: u32 count and the sites; reading appends and raises SiteCount.
  void WriteSites(TStream& s, uint16_t version) const;
  void ReadSites(TStream& s, uint16_t version);

  // Fields Id to Counter, SiteCount and a deep copy of the sites.
  void Assign(const TEnumTour& source);
  // Fields Id to Counter; the sites stay.
  void AssignHeader(const TEnumTour& source);

  TEnumTourSite* FindSite(uint16_t siteId, int* index = nullptr) const;
  bool IsDeleted() const { return (Flags & tfDeleted) != 0; }

  friend bool operator==(const TEnumTour& a, const TEnumTour& b);

 private:
  void WriteHead(TStream& s, bool withId) const;
  void ReadHead(TStream& s, bool withId);
  void WriteBody(TStream& s, uint16_t version) const;
  void ReadBody(TStream& s, uint16_t version);
};

// The data of a site event.
struct TTourSiteRef {
  TEnumTour* Tour = nullptr;
  TEnumTourSite* Site = nullptr;
};

class TEnumTours : public TRecordCollection<TEnumTour, TLinearById<TEnumTour>> {
 public:
  static constexpr uint16_t Tag = rtTours;
  TEnumTours() : TRecordCollection(rtTours, rtTour) {}

  // The list stream holds only the count, which becomes MaxCount.
  bool SaveToStream(TStream& s, uint16_t version = kRecordVersion);

  // Name and id of every tour not flagged deleted, in list order.
  std::vector<std::pair<std::string, int32_t>> GetNames() const;
  // The first tour not flagged deleted with this name, without regard to case.
  TEnumTour* FindByName(const std::string& name) const;
  TEnumTourSite* FindSite(const TEnumTour* tour, uint16_t siteId) const;

  // Takes the site over into the tour: a known SiteId takes the new values
  // (pre-update, update), a new one is appended (add). Returns the site now in
  // the tour; when the tour is unknown nothing happens, `site` stays with the
  // caller and the result is null.
  TEnumTourSite* MergeSite(int32_t tourId, std::unique_ptr<TEnumTourSite>& site);
  // Deletes each site whose index (in the list as the earlier deletions left
  // it) still holds that SiteId; begin/end update around more than one pair.
  void DeleteSites(int32_t tourId, std::span<const uint16_t> siteIds, std::span<const int32_t> indexes);
  // Takes out each site whose index still holds its SiteId and puts them back
  // at `target` (when the first index lies above it) or ending at `target`
  // (when the last index lies below it); each reinsertion fires update with
  // the new index (int32, little-endian) as the text.
  void MoveSites(int32_t tourId, std::span<const uint16_t> siteIds, std::span<const int32_t> indexes,
                 int32_t target);

 protected:
  void WriteListHead(TStream& s, uint16_t version) const override {}
  void ReadListHead(TStream& s, uint16_t version) override {}
  void ListCountRead(uint32_t count) override { MaxCount = static_cast<int32_t>(count); }
  void MergeInto(TEnumTour& kept, const TEnumTour& incoming) override { kept.AssignHeader(incoming); }

 private:
  void AnnounceSite(int32_t change, TEnumTour* tour, TEnumTourSite* site, const std::string& text = {}) const;
};
