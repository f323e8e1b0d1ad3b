/*
 * Streams user accounts in two forms and serves lookups and flag changes on the account list. One
 * writer and one reader handle both forms, told apart by the blob argument, so their field order
 * has to agree. The writer puts out every field of the chosen form whatever the version, while the
 * reader tests the version and converts or fills in what older layouts held differently.
 */
#include "core/records/EnumUser.h"

#include "core/TextCase.h"
#include "core/records/RecordIO.h"

using namespace recio;

namespace {
// Slots of RecentProjects as the layout added them: [first, last).
void PutRecent(TStream& s, const std::array<int32_t, TEnumUser::kRecentProjects>& recent, int first, int last) {
  for (int i = first; i < last; ++i) Put(s, recent[i]);
}
void GetRecent(TStream& s, std::array<int32_t, TEnumUser::kRecentProjects>& recent, int first, int last) {
  for (int i = first; i < last; ++i) Get(s, recent[i]);
}
}  // namespace

void TEnumUser::WriteFields(TStream& s, uint16_t version, bool blob) const {
  if (!blob) {
    Put(s, Id);
    Put(s, UserName);
  }
  Put(s, SearchFolderId);
  Put(s, ScrapbookFolderId);
  Put(s, HomeFolderId);
  Put(s, SearchSettings);
  Put(s, LastModified);
  PutRecord(s, version, TAlarmSettingsDB::Tag, AlarmSettings);
  Put(s, Flags);
  Put(s, FullName);
  Put(s, Description);
  Put(s, Email);
  if (blob) Put(s, Password);
  Put(s, LogonCount);
  PutNested(s, version, TSnippetConfig::Tag, [this](TStream& p, uint16_t v) { SnippetConfig.SaveToStream(p, v); });
  Put(s, BillingUnitCost);
  Put(s, PersonalFolderId);
  PutRecent(s, RecentProjects, 0, 5);
  Put(s, IdleMinutes);
  if (blob) Put(s, HomeServerId);
  Put(s, SignatureFile);
  Put(s, OpeningTab);
  Put(s, BriefcaseFolderId);
  PutRecent(s, RecentProjects, 5, 10);
  PutRecent(s, RecentProjects, 10, 16);
  Put(s, TodoLastView);
  Put(s, CrawlDepth);
  Put(s, ForumLastView);
  Put(s, TabFontSize);
  Put(s, ChatFontSize);
  Put(s, Options);
}

void TEnumUser::ReadFields(TStream& s, uint16_t version, bool blob) {
  if (!blob) {
    Get(s, Id);
    Get(s, UserName);
  }
  if (version < 45) Get(s, RecentProjects[0]);  // the one project older layouts remembered
  Get(s, SearchFolderId);
  Get(s, ScrapbookFolderId);
  Get(s, HomeFolderId);
  Get(s, SearchSettings);
  Get(s, LastModified);
  if (version >= 4) GetRecord(s, version, TAlarmSettingsDB::Tag, AlarmSettings);
  ReadSince(s, version, 6, Flags);
  ReadSince(s, version, 7, FullName);
  ReadSince(s, version, 7, Description);
  ReadSince(s, version, 7, Email);
  if (blob) ReadSince(s, version, 12, Password);
  ReadSince(s, version, 16, LogonCount);
  if (version >= 28)
    GetNested(s, version, TSnippetConfig::Tag, [this](TStream& p, uint16_t v) { SnippetConfig.LoadFromStream(p, v); });
  // The cost is four bytes wide in both layouts but an int32 in versions 33 to 42, so a stored 12
  // has to be converted to 12.0f; its bits read as a float would give another number.
  if (version >= 43) {
    Get(s, BillingUnitCost);
  } else if (version >= 33) {
    int32_t cost;
    Get(s, cost);
    BillingUnitCost = static_cast<float>(cost);
  }
  // If this is still 0 after the last field, it is derived from HomeFolderId: 100 there gives 103
  // here.
  ReadSince(s, version, 35, PersonalFolderId);
  if (version >= 45) {
    // Clearing first matters for versions 45 to 81, which carry only slots 0 to 4: slots 5 to 15
    // then end as 0 and not as what this object held before.
    RecentProjects.fill(0);
    GetRecent(s, RecentProjects, 0, 5);
  }
  if (version >= 54) {
    Get(s, IdleMinutes);
  } else {
    IdleMinutes = DefaultIdleMinutes;
  }
  if (blob) ReadSince(s, version, 60, HomeServerId);
  ReadSince(s, version, 60, SignatureFile);
  ReadSince(s, version, 60, OpeningTab);
  ReadSince(s, version, 72, BriefcaseFolderId);
  if (version >= 82) GetRecent(s, RecentProjects, 5, 10);
  if (version >= 83) {
    GetRecent(s, RecentProjects, 10, 16);
    Get(s, TodoLastView);
  }
  ReadSince(s, version, 114, CrawlDepth);
  ReadSince(s, version, 114, ForumLastView);
  ReadSince(s, version, 114, TabFontSize);
  ReadSince(s, version, 114, ChatFontSize);
  if (version >= 120) {
    Get(s, Options);
  } else {
    Options = uoShowStickyNotes;
  }
  // Conversions of older layouts.
  if (PersonalFolderId == 0)  // ids wrap like the 32-bit values they are
    PersonalFolderId = static_cast<int32_t>(static_cast<uint32_t>(HomeFolderId) + 3u);
  // This has to come after the Flags read above, since versions 6 to 44 do carry Flags and that
  // value is dropped here. The value 25 lacks the ufDeleted bit, so an account of such a layout
  // reads as not deleted.
  if (version < 45) Flags = ufOldLayout;
}

void TEnumUser::WriteToStream(TStream& s, uint16_t version) const { WriteFields(s, version, false); }
void TEnumUser::ReadFromStream(TStream& s, uint16_t version) { ReadFields(s, version, false); }
void TEnumUser::WriteTableBlob(TStream& s, uint16_t version) const { WriteFields(s, version, true); }
void TEnumUser::ReadTableBlob(TStream& s, uint16_t version) { ReadFields(s, version, true); }

// The whole object is copied and three fields are put back from locals, so a new field is copied
// without a change here, while one that must stay needs its own save and restore.
void TEnumUser::Assign(const TEnumUser& source) {
  int32_t briefcase = BriefcaseFolderId;
  TGuid homeServer = HomeServerId, guid = UserGuid;
  *this = source;
  BriefcaseFolderId = briefcase;
  HomeServerId = homeServer;
  UserGuid = guid;
}

// Each entry replaces the whole Flags word, so bits to be kept must be in the entry. Ids not in
// the list are passed over without an event.
void TEnumUsers::SetFlags(std::span<const TUserFlagsEntry> entries) {
  bool bracketed = entries.size() > 1;
  if (bracketed) BeginUpdate();
  for (const TUserFlagsEntry& entry : entries) {
    int index;
    if (TEnumUser* user = Find(entry.UserId, index)) {
      user->Flags = entry.Flags;
      Announce(ccUpdate, user, fTexts.Update);
    }
  }
  if (bracketed) EndUpdate();
}

std::string TEnumUsers::FullNameOf(int32_t id) const {
  int index;
  const TEnumUser* user = Find(id, index);
  return user ? user->FullName : "??";
}

TEnumUser* TEnumUsers::FindByName(const std::string& name) const {
  for (const auto& user : fItems)
    if (!user->IsDeleted() && SameText(user->UserName, name)) return user.get();
  return nullptr;
}
