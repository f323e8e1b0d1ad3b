// User accounts: TEnumUser (record type 12), listed in TEnumUsers (list type
// 56) in ascending id order (client hook id 143).
//
// The record form carries neither the password nor the two GUIDs; the
// table-blob form (the user table's "Blob" column) has no id and name, but
// the password (after Email) and HomeServerId (after IdleMinutes). UserGuid
// is in neither form: the server keeps it beside the blob. The password field
// only ever carries what the server stores for the account (a hash).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "core/Guid.h"
#include "core/records/RecordCollection.h"
#include "core/records/RecordTags.h"
#include "core/records/UserSettings.h"

// Flags bits.
constexpr uint16_t ufDisabled = 0x02;
constexpr uint16_t ufDeleted = 0x04;
constexpr uint16_t ufTightFocus = 0x10;
constexpr uint16_t ufCheckDefaultBrowser = 0x20;
constexpr uint16_t ufResumeProject = 0x80;
constexpr uint16_t ufBlindCopyToSelf = 0x100;
constexpr uint16_t ufBuiltInMailto = 0x200;
constexpr uint16_t ufGuest = 0x800;
constexpr uint16_t ufNewAccount = 0x300;  // added to what the creator sets
constexpr uint16_t ufOldLayout = 25;      // what accounts of layouts before 45 get

// Options bits.
constexpr uint32_t uoShowStickyNotes = 1;
// Bit 2 of the second option byte: offer the outstanding tasks when a
// project opens ("Always check at Start-up").
constexpr uint32_t uoShowOutstandingTasks = 0x0400;

class TEnumUser {
 public:
  static constexpr uint16_t Tag = rtUser;
  static constexpr int kRecentProjects = 16;
  static constexpr int32_t DefaultIdleMinutes = 10;

  int32_t Id = 0;
  std::string UserName;  // unique login name
  int32_t SearchFolderId = 0;
  int32_t ScrapbookFolderId = 0;
  int32_t HomeFolderId = 0;
  std::string SearchSettings;  // the last search settings: a TSearchBlob record in a string
  double LastModified = 0;     // UTC
  TAlarmSettingsDB AlarmSettings;  // from 4
  uint16_t Flags = 0;              // from 6
  std::string FullName;            // from 7
  std::string Description;         // from 7
  std::string Email;               // from 7
  uint16_t LogonCount = 0;         // from 16
  TSnippetConfig SnippetConfig;    // from 28
  float BillingUnitCost = 0;       // from 33 (an integer up to 42)
  int32_t PersonalFolderId = 0;    // from 35; 0 reads as HomeFolderId + 3
  std::array<int32_t, kRecentProjects> RecentProjects{};  // newest first
  int32_t IdleMinutes = DefaultIdleMinutes;  // from 54
  std::string SignatureFile;  // from 60
  uint8_t OpeningTab = 0;     // from 60: 1..5, 0 = 5
  int32_t BriefcaseFolderId = 0;   // from 72
  std::array<int32_t, 2> TodoLastView{};  // from 83
  uint8_t CrawlDepth = 0;      // from 114: 0 = 6
  double ForumLastView = 0;    // from 114
  uint8_t TabFontSize = 0;     // from 114: 1 small, 2 medium, 3 large, 0 = medium
  uint8_t ChatFontSize = 0;    // from 114
  uint32_t Options = uoShowStickyNotes;  // from 120

  std::string Password;  // table blob only
  TGuid HomeServerId;    // table blob only (from 60)
  TGuid UserGuid;        // neither form

  void WriteToStream(TStream& s, uint16_t version) const;
  void ReadFromStream(TStream& s, uint16_t version);
  void WriteTableBlob(TStream& s, uint16_t version) const;
  void ReadTableBlob(TStream& s, uint16_t version);
  // Every field, the password included, except BriefcaseFolderId,
  // HomeServerId and UserGuid, which this object keeps.
  void Assign(const TEnumUser& source);

  bool IsDeleted() const { return (Flags & ufDeleted) != 0; }
  friend bool operator==(const TEnumUser&, const TEnumUser&) = default;

 private:
  void WriteFields(TStream& s, uint16_t version, bool blob) const;
  void ReadFields(TStream& s, uint16_t version, bool blob);
};

struct TUserFlagsEntry {
  int32_t UserId = 0;
  uint16_t Flags = 0;
};

class TEnumUsers : public TRecordCollection<TEnumUser> {
 public:
  static constexpr uint16_t Tag = rtUsers;
  TEnumUsers() : TRecordCollection(rtUsers, rtUser) {
    fTexts.Clear = "clear";
    fTexts.Delete = "delete";
  }

  // Removes each listed user (delete event "delete"); begin/end update only
  // around more than one id.
  void DeleteIds(std::span<const int32_t> ids) { TRecordCollection::DeleteIds(ids, TBracket::WhenMany); }
  // Sets the flags of each listed user present (update event); begin/end
  // update only around more than one entry.
  void SetFlags(std::span<const TUserFlagsEntry> entries);
  // The user's FullName, or "??" for an unknown id.
  std::string FullNameOf(int32_t id) const;
  // The first user not flagged deleted with this login name, without regard to case.
  TEnumUser* FindByName(const std::string& name) const;

 protected:
  // The list stream holds no MaxCount.
  void WriteListHead(TStream& s, uint16_t version) const override {}
  void ReadListHead(TStream& s, uint16_t version) override {}
};
