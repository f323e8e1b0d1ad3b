// Sample records of the permission, task, statistics, forum, chat, backup,
// status, search, notice, share and window-configuration families, with
// every field away from its default, for the tests that need a full record.
#pragma once

#include <string>

#include "core/records/BannedUrls.h"
#include "core/records/EnumTimeZones.h"
#include "core/records/ForumPosts.h"
#include "core/records/NoticeBoard.h"
#include "core/records/ProjectStats.h"
#include "core/records/SearchBlob.h"
#include "core/records/ServerBackups.h"
#include "core/records/ServerStatus.h"
#include "core/records/SharedEntries.h"
#include "core/records/ToDoListItem.h"
#include "core/records/UserCommand.h"
#include "core/records/UserCommandChats.h"
#include "core/records/UserGUI.h"
#include "core/records/UserStats.h"

namespace shared_samples {

// The fields are set directly, while the completions go through AddCompletion. Two of them are
// added, so a reader that handles only one entry is noticed.
inline void Fill(TToDoListItem& t) {
  t.Id = 77;
  t.ProjectId = 5;
  t.Flags = tfSticky;
  t.LastModified = 46001.25;
  t.Created = 46000.75;
  t.Description = "Review the prior art";
  t.Assignor = 1;
  // Large enough to need all four bytes, so storing the assignee in a narrower field would change
  // it.
  t.Assignee = 0x10000004;
  t.Category = "Search";
  t.Priority = 2;
  t.LinkedUrl = "https://example.org/a";
  t.Linked = 1;
  t.Status = tsOverdue;
  t.Due = 46002.5;
  t.LateAction = 2;
  t.SavedStatus = 1;
  t.ModifiedBy = 3;
  t.Repeat = trMonthly;
  t.AddCompletion(2);
  t.AddCompletion(4);
}

// The single counts and totals run from 1 to 10 without repeats, so reading two of them in the
// wrong order makes the comparison fail.
inline void Fill(TUserStats& u) {
  u.OwnerId = 4;
  u.BookmarkCount = 1;
  u.FlaggedCount = 2;
  u.OtherCount = 3;
  u.FlaggedSeconds = 4;
  // Each call makes a session line with a count of 1. The count is not stored, so a comparison
  // after reading has to clear it first.
  u.AddSession(7);
  u.AddSession(12);
  u.EntrySeconds = 5;
  u.EntryCount = 6;
  u.LatestActivity = 46003.5;
  for (int i = 0; i < 5; ++i) u.MeasureSums[i] = 10 + i;
  u.RatingSum = 7;
  u.ActiveSeconds = 8;
  u.Extra = 9;
  u.RatedCount = 10;
}

inline void Fill(TUserProjectStats& u) {
  // The cast selects the overload for the base class. Without it the call would pick this same
  // function and recurse without end.
  Fill(static_cast<TUserStats&>(u));
  u.ProjectId = 15;
}

inline void Fill(TProjectStats& p) {
  p.ProjectId = 15;
  TStatsEntry e;
  e.UserId = 4;
  e.Seconds = 30;
  e.Flags = 0x40;
  for (int i = 0; i < 5; ++i) e.Measures[i] = static_cast<int16_t>(i + 1);
  // Goes through the counting path: the entry's seconds, flag and measures enter the totals, and
  // user 4 becomes a contributor. The null bookmark adds no rating; the rating fields are assigned
  // directly below.
  p.AddUrl(e, nullptr);
  // Contributor 9 joins user 4 from the entry, which gives the list two ids to store.
  p.AddContributor(9);
  p.BookmarkCount = 3;
  p.RatingSum = 70;
  p.RatedCount = 1;
  p.Carried1 = 11;
  p.Carried2 = 12;
}

// This and the other brace lists below assign by position, so reordering the members of such a
// record silently changes which field gets which value.
inline void Fill(TFocusQuotient& f) { f = {55, 4}; }
inline void Fill(TUserPersonalTime& t) { t = {1.5, 2.25, 4}; }

inline void Fill(TBannedURL& b) {
  b.Id = 9;
  b.UrlPattern = "casino";
  b.ContentPattern = "*bet*";
  b.Flags = kBannedDeleted;
  b.Modified = 46004.0;
  b.ModifierId = 3;
}

inline void Fill(TForumPost& p) {
  p.Id = 21;
  p.ParentId = 20;
  p.Flags = fpTopic | fpNotify1;
  p.Title = "Claims 1-3";
  p.AuthorId = 4;
  p.Created = 46005.0;
  p.ModifierId = 5;
  p.Modified = 46006.0;
  // Added as 30 and then 25, so the replies are not in ascending order of their numbers.
  p.AddReply(30);
  p.AddReply(25);
}

inline void Fill(TEnumTimeZone& z) {
  z.DisplayName = "(GMT+01:00) Berlin";
  z.StandardName = "W. Europe Standard Time";
  // Neighbouring bytes differ, so a shifted or shortened copy shows up. The cast keeps the low
  // byte of a larger product: 37 * 7 = 259 would become 3.
  for (size_t i = 0; i < z.ZoneInfo.size(); ++i) z.ZoneInfo[i] = static_cast<uint8_t>(i * 7);
}

inline void Fill(TServerBackupConfig& c) { c = {0x15, 0.125, 30}; }

inline void Fill(TServerBackup& b) {
  b.Id = 3;
  b.Time = 46007.5;
  b.UserId = 4;
  b.Origin = boUser;
  b.Size = 123456;
  // The stream form leaves this path out, so the round-trip test clears it in the record it
  // expects.
  b.BackupFile = "/data/Backup.QDL/3.bak";
}

inline void Fill(TStatusItemRec& l) { l = {0x13, "Backup complete", 46008.25}; }

inline void Fill(TUserCommandBlob& c) {
  c.Kind = ucChat;
  c.SenderSession = 17;
  c.SetRecipientList({3, 5});
  c.Time = 46009.0;
  c.CommandFlags = ucfEveryone;
  // The payload is plain text that is carried as it stands; it need not be a valid command of the
  // given kind.
  c.Payload = "payload";
  c.ProjectId = 15;
}

inline void Fill(TUserChat& c) { c = {"hello", ckNotStored}; }
inline void Fill(TUserAlert& a) { a.AlertKind = 3; }

inline void Fill(TUserCommandChat& c) {
  c.Id = 40;
  c.Kind = ucChat;
  c.Time = 46010.0;
  c.CommandFlags = 1;
  c.SenderId = 4;
  c.AddRecipient(6);
  c.AddRecipient(2);
  c.Payload = "chat payload";
}

// A switch that equals its default would compare equal even if the stream skipped it. If a default
// in TSearchBlob changes, the value here has to change too.
inline void Fill(TSearchBlob& b) {
  b.SearchText = "laser diode";
  b.Switch1 = 0;
  b.Switch2 = 0;
  b.Switch3 = 0;
  b.Switch4 = 0;
  b.Switch5 = 0;
  b.Switch6 = 0;
  b.Switch7 = 1;
  b.OptionSwitch = 1;
  b.ProjectScope = psSelectedUsers;
  b.UserIds = {7, 3};
  b.LocalDrives = 0;
  b.NetworkDrives = 1;
  b.Switch8 = 0;
  b.BookmarkDescriptions = 0;
  b.SearchSnippets = 0;
  b.ResourceDescriptions = 0;
  b.MatchMode = mmExactPhrase;
}

inline void Fill(TServerNoticeBoard& n) { n = {"Server down at 6", 1, 4, 46011.0}; }
inline void Fill(TUserTextPad& p) { p = {"notes", 46012.0, 2}; }

inline void Fill(TServerSharedEntry& e) {
  e.Name = "report.pdf";
  // The size is above 32 bits, so both its high part, 1, and its low part, 5, are put to use.
  e.SetFindData(0x20, 1, 2, 3, 0x100000005ull);
  e.LargeIcon = "large";
  e.SmallIcon = "small";
  e.EntryText3 = "t3";
  e.EntryText4 = "t4";
  e.TypeName = "PDF document";
}

inline void Fill(TSharedFileProps& p) { p = {"docs/report.pdf", 1234, 99}; }

inline void Fill(TUserGUI& g) {
  // kLastText is itself a valid index, hence the <= in this loop; kViewFlags below is a count and
  // takes <.
  for (int32_t i = 0; i <= TUserGUI::kLastText; ++i) g.SetText(i, "layout " + std::to_string(i));
  THistoryConfig h;
  h.Marker = 1;
  h.Bounds = {1, 2, 3, 4};
  h.Top = 5;
  h.Left = 6;
  h.TabIndex = 7;
  // The line break inside the text has to survive unchanged. The second view uses other values
  // throughout, so mixing up the two views is noticed.
  h.Views[0] = {1, 2, "ann\nbob", {3, 4, {1, 2, 3, 4, 5, 6, 7, 8}}, 9};
  h.Views[1] = {10, 11, "carl", {12, 13, {8, 7, 6, 5, 4, 3, 2, 1}}, 14};
  h.UrlSelection = {15, 16, {9, 9, 9, 9, 9, 9, 9, 9}};
  h.UrlValue = 17;
  h.BasePanelHidden = 1;
  g.SetHistoryConfig(h);
  g.SetHidden(1);
  g.SetFontSize(3);
  g.SetByteB(4);
  g.SetByteE(5);
  g.SetValueC(6.5);
  g.SetValueD(7.25);
  // Starts at 1 so that flag 0 is not left at zero, and gives neighbouring flags different values.
  for (int i = 0; i < TUserGUI::kViewFlags; ++i) g.SetViewFlag(i, static_cast<uint8_t>(i + 1));
  // The length 9 is needed because the bytes contain zeros: built from the literal alone, the
  // string would end after its first byte.
  g.SetSecuritySettings(std::string("\x78\x00\x05\x00\x00\x00\x46\x00\x01", 9));
}

}  // namespace shared_samples
