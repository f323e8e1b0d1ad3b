// Records with every field set to a distinct, non-default value, for the
// round-trip and collection tests. `seed` varies ids and texts.
#pragma once

#include <string>

#include "core/records/EnumBookmarks.h"
#include "core/records/EnumConnections.h"
#include "core/records/EnumFolders.h"
#include "core/records/EnumProject.h"
#include "core/records/EnumResources.h"
#include "core/records/EnumSnippets.h"
#include "core/records/EnumTours.h"
#include "core/records/EnumURLs.h"
#include "core/records/EnumUser.h"
#include "core/records/ProjectRecords.h"
#include "core/records/RPCInfo.h"
#include "core/records/ServerConfig.h"
#include "core/records/UserAccessTimes.h"
#include "core/records/UserProjectBlob.h"
#include "core/records/UserSession.h"

namespace samples {

// Fills records with known values, one Fill overload per record type, so that tests can write,
// read, copy and compare them. Overloads of larger records call those of the records nested in
// them, often with fixed seeds. The same seed gives the same values again, while another seed
// changes only the fields built from it; several overloads ignore it. Lists are replaced or
// cleared, not appended to, so a record can be filled twice. Other tests rely on some of the
// numbers, so a change here can reach beyond a round trip.
inline TGuid Guid(uint32_t seed) {
  return TGuid{0xA0B0C0D0u + seed, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, static_cast<uint8_t>(seed)}};
}
// The tail is UTF-8 with two-byte letters, so byte and character counts differ: Text("host", 1)
// has 10 characters in 12 bytes. The escape before the t ends there because t is no hex digit.
inline std::string Text(const char* what, int seed) { return std::string(what) + " " + std::to_string(seed) + " \xC3\xA9t\xC3\xA9"; }

inline void Fill(TRPCInfo& r, int seed = 1) {
  r.ComputerName = Text("host", seed);
  r.ProductName = "Corvallumen Browser";
  r.FormatVersion = 120;
  r.Build = 29;
  // Negative, so a reader that loses the sign shows up.
  r.Time = -0.0416666;
  // The top bit is set, which a detour through a signed or narrower type could spoil.
  r.Session = 0xDEAD0000u + seed;
  r.ProductId = Guid(seed);
  // The offset keeps the two ids apart: seed 1 gives 0xA0B0C0D1 above and 0xA0B0C135 here as first
  // field.
  r.VariantId = Guid(seed + 100);
  r.VersionText = "1.0.29";
}

inline void Fill(TServerConfig& r, int seed = 1) {
  r.ServerName = Text("server", seed);
  r.SmtpServer = "smtp.invalid";
  r.EncodeType = 2;
  r.CharSet = 1;
  r.ServerId = Guid(seed);
  r.BillingUnitMinutes = 6;
  // One character in three UTF-8 bytes.
  r.CurrencySymbol = "\xE2\x82\xAC";
  r.BillingDecimals = 2;
  // The legacy test of the server limits block searches the written bytes for these four numbers
  // followed by the port 5423. Change them or Port only together with that test.
  r.Limits = {1, 500, 123456, 654321};
  r.Port = 5423;
  r.Flags = scfLocalOnly | scfAllowGuests;
  r.PortList = "5423";
  r.WelcomeProjectId = 77;
  r.CommunityFolderId = 78;
  r.ExtranetPort = 8080;
  r.ExtranetHttps = 1;
  r.HttpsKey = "key setting";
  r.ExtranetPorts = "127.0.0.1:8080;8081";
  r.ServerPorts = "5423;127.0.0.1:5424";
}

inline void Fill(TEnumConnection& r, int seed = 1) {
  r.Session = 1000 + seed;
  // The sum is an int, so the cast makes the narrowing to 16 bits explicit. Seed 1 gives user 4
  // and project 8.
  r.UserId = static_cast<uint16_t>(3 + seed);
  r.SessionNo = 9;
  r.ProjectId = static_cast<uint16_t>(7 + seed);
  r.LogonTime = 45000.5;
  r.StatusFlags = 0x21;
  r.Traffic1 = 111;
  r.Traffic2 = 222;
  r.ClientTime = 0.0833;
  r.ClientBuild = 29;
}

inline void Fill(TBookmarkCommentRec& r, int seed = 1) {
  r.Id = static_cast<uint16_t>(seed);
  r.Text = Text("comment", seed);
  r.Flags = bcfNew;
  r.UserId = 12;
  // The seed moves the time by whole units: comment 2 gets 45003.125.
  r.Time = 45001.125 + seed;
}

inline void Fill(TEnumBookmark& r, int seed = 1) {
  r.Id = seed;
  r.Status = 0x41;
  r.PageFlags = 0x40;
  r.Description = Text("page", seed);
  r.Url = "https://example.invalid/" + std::to_string(seed);
  r.AutoKeywords = "alpha,beta";
  r.Keywords = "gamma";
  r.CreatorId = 4;
  r.ModifierId = 5;
  r.CategoryId = 2;
  r.Rating = 87;
  r.RatingUnknown = 1;
  r.Seconds = 300;
  r.Visits = 3;
  r.LastModified = 45002.75;
  // Five different numbers, so two swapped positions would not compare equal.
  r.Measures = {10, 20, 30, 40, 50};
  r.FlagTime = 45003.5;
  r.FlagValue = 0xABCD;
  r.FlagUserId = 6;
  r.CreatedTime = 45000.25;
  r.Text1 = "text one";
  // The elements must exist before they are filled, and a longer list from earlier use shrinks to
  // two. The comments get the ids 1 and 2 whatever the bookmark's seed.
  r.Comments.resize(2);
  Fill(r.Comments[0], 1);
  Fill(r.Comments[1], 2);
  r.BookmarkedBy = 7;
  r.UserId2 = 8;
  r.Text2 = "text two";
}

inline void Fill(TEnumUrl& r, int seed = 1) {
  r.UserId = 3;
  r.SessionNo = 4;
  r.Time = 45004.5;
  r.Seconds = 61;
  r.Url = "https://example.invalid/page" + std::to_string(seed);
  r.Title = Text("title", seed);
  r.Flags = 0x40;
  r.FrameLevel = 1;
  r.AutoKeywords = "delta";
  r.Measures = {1, 2, 3, 4, 5};
  r.Rating = 66;
  r.Id = seed;
  r.Spare = 0xBEEF;
}

inline void Fill(TUrlSnapshot& r, int seed = 1) {
  r.Title = Text("snapshot", seed);
  // The assignment replaces earlier entries. The two kinds differ, so a mixed-up kind shows.
  r.Entries = {{1, "https://a.invalid/"}, {2, "file:///tmp/b.txt"}};
}

inline void Fill(TUrlSnapshots& r, int seed = 1) {
  r.Items.resize(2);
  Fill(r.Items[0], seed);
  // The next seed gives the second snapshot its own title: seed 1 yields "snapshot 1" and
  // "snapshot 2".
  Fill(r.Items[1], seed + 1);
}

inline void Fill(TUserProjectBlob& r, int seed = 1) {
  r.Timer1 = 0.5;
  r.Timer2 = 0.25;
  r.ResumeState = "resume";
  r.ForumLastView = 45005.5;
  r.Timer3 = 0.125;
  r.Time6 = 45006.0;
  // The only part that depends on the seed. It leaves two snapshots in the object, which the
  // legacy test needs to show that an empty stored string clears them.
  Fill(r.Snapshots, seed);
}

inline void Fill(TUserProjectStatsBlob& r, int seed = 1) {
  r.Timer1 = 1.5;
  r.Timer2 = 2.5;
  r.UserId = 3;
  r.ProjectId = 4;
  r.Timer3 = 3.5;
}

inline void Fill(TEnumResource& r, int seed = 1) {
  r.Id = seed;
  r.Flags = 0x50;
  r.Modified = 45007.5;
  r.CreatorId = 2;
  r.Description = Text("resource", seed);
  r.Application = "Inbuilt document editor";
  r.LockedBy = 3;
  r.CategoryId = 4;
  r.Created = 45000.5;
  r.FileName = "report" + std::to_string(seed) + ".doc";
  r.Text3 = "t3";
  r.Size = 4096;
  r.Text4 = "t4";
  r.TypeText = "Internal Project Document";
  r.ModifierId = 5;
  r.Value5 = 55;
  r.Revision = 2;
  r.Text5 = "t5";
  r.Text6 = "t6";
  r.Value6 = 66;
  r.Text7 = "t7";
  r.Text8 = "t8";
  r.Text9 = "t9";
}

inline void Fill(TResourceClone& r, int seed = 1) {
  r.CloneRef1 = 1;
  r.NewResourceId = 2;
  r.CloneRef2 = 3;
  r.RequestTag = 4;
}

inline void Fill(TEnumSnippet& r, int seed = 1) {
  r.Id = seed;
  r.Flags = 0x01;
  r.Modified = 45008.5;
  r.ModifierId = 2;
  r.CreatorId = 3;
  r.Share = 4;
  r.Colour = 5;
  r.CategoryId = 6;
  r.Caption = Text("caption", seed);
  r.SourceUrl = "https://example.invalid/src";
  r.NoteText = "note";
  r.Content = "clipped text";
  r.Created = 45000.75;
  r.Text5 = "t5";
  r.ProjectId = 9;
  r.Measures = {9, 8, 7, 6, 5};
  r.AutoKeywords = "epsilon";
  r.Text6 = "t6";
}

inline void Fill(TEnumTourSite& r, int seed = 1) {
  r.SiteId = static_cast<uint16_t>(seed);
  r.ItemKind = 1;
  // Offset by 100 so that the item's id cannot be mistaken for the site's.
  r.ItemId = 100 + seed;
  r.Url = "https://example.invalid/stop" + std::to_string(seed);
}

// Sets the tour's own fields and leaves Counter, Sites and SiteCount as they are. The full Fill
// calls it first and adds those.
inline void FillHeader(TEnumTour& r, int seed = 1) {
  r.Id = seed;
  r.Flags = 0;
  r.Name = Text("tour", seed);
  r.Description = "a tour";
  r.CreatorId = 2;
  r.Created = 45000.5;
  r.Modified = 45001.5;
  r.ModifierId = 3;
}

inline void Fill(TEnumTour& r, int seed = 1) {
  FillHeader(r, seed);
  r.Counter = 17;
  // Without this a second fill would leave six sites beside a SiteCount of 3.
  r.Sites.clear();
  for (int i = 1; i <= 3; ++i) {
    auto site = std::make_unique<TEnumTourSite>();
    Fill(*site, i);
    // The tour takes ownership of the site, and the local pointer is empty afterwards.
    r.Sites.push_back(std::move(site));
  }
  // A field of its own that does not follow Sites, so it must match the loop above.
  r.SiteCount = 3;
}

inline void Fill(TAlarmSettingsDB& r, int seed = 1) {
  r.WaveFile = "remind";
  r.Message = "again";
  r.AlarmTime = 45009.5;
  r.Periodic = 1;
  r.Period = 600000;
  r.AlarmDate = 45009.25;
}

inline void Fill(TSnippetConfig& r, int seed = 1) {
  r.WarningSize = 64;
  r.AnnotatePrompt = 1;
  r.DeactivateImageLinks = 1;
}

inline void Fill(TEnumUser& r, int seed = 1) {
  r.Id = seed;
  r.UserName = Text("user", seed);
  r.SearchFolderId = 11;
  r.ScrapbookFolderId = 12;
  r.HomeFolderId = 13;
  r.SearchSettings = "search blob";
  r.LastModified = 45010.5;
  Fill(r.AlarmSettings);
  r.Flags = ufCheckDefaultBrowser | ufResumeProject;
  r.FullName = Text("Full Name", seed);
  r.Description = "analyst";
  r.Email = "user@example.invalid";
  r.LogonCount = 42;
  Fill(r.SnippetConfig);
  // A quarter or half is exact in a float, so the value compares equal after a round trip.
  r.BillingUnitCost = 12.5f;
  r.PersonalFolderId = 99;
  // Bound to the array's own size, giving 200, 201 and so on, so every slot differs.
  for (int i = 0; i < TEnumUser::kRecentProjects; ++i) r.RecentProjects[i] = 200 + i;
  r.IdleMinutes = 25;
  r.SignatureFile = "/tmp/sig.txt";
  r.OpeningTab = 3;
  r.BriefcaseFolderId = 14;
  r.TodoLastView = {5, 6};
  r.CrawlDepth = 4;
  r.ForumLastView = 45011.5;
  r.TabFontSize = 3;
  r.ChatFontSize = 1;
  // Zero is the telling value here: records of older layouts read as 1.
  r.Options = 0;
  r.Password = "$argon2id$stored-hash";
  // Fixed seeds, so users filled with different seeds still share both ids.
  r.HomeServerId = Guid(7);
  r.UserGuid = Guid(8);
}

inline void Fill(TUserAccessTimes& r, int seed = 1) {
  r.UserId = 3;
  r.ProjectId = 4;
  r.ServerLocalTime = 45012.5;
  r.ServerUtcTime = 45012.45;
  for (size_t i = 0; i < r.ServerSystemTime.size(); ++i) r.ServerSystemTime[i] = static_cast<uint8_t>(i + 1);
  r.RuleFlags = 0x55;
  // The cast keeps the low eight bits: index 85 gives 255, and index 86 would give 258 and so 2.
  // The three arrays follow different patterns, so exchanging them would show.
  for (size_t i = 0; i < r.WorkTimes.size(); ++i) r.WorkTimes[i] = static_cast<uint8_t>(i * 3);
  for (size_t i = 0; i < r.PersonalTimes.size(); ++i) r.PersonalTimes[i] = static_cast<uint8_t>(255 - i);
  for (size_t i = 0; i < r.TimeZone.size(); ++i) r.TimeZone[i] = static_cast<uint8_t>(i * 7);
  r.TimeZoneName = "W. Europe Standard Time";
}

inline void Fill(TUserSession& r, int seed = 1) {
  r.UserId = 3;
  r.SessionNo = 4;
  r.ProjectId = 5;
  r.StartTime = 45013.25;
  r.EndTime = 45013.5;
  r.Note = "note";
  // The totals agree with the parts below: 10 entries are 4 flagged and 6 other, 600 seconds are
  // 200 and 400. Keep the sums when changing one.
  r.EntryCount = 10;
  r.EntrySeconds = 600;
  r.FlaggedCount = 4;
  r.FlaggedSeconds = 200;
  r.OtherCount = 6;
  r.OtherSeconds = 400;
  r.BookmarkCount = 2;
  r.SessionFlags = 9;
  r.LastChange = 45013.5;
  r.ActiveSeconds = 5000;
  r.Extra = 0xFEED;
}

inline void Fill(TEnumFolder& r, int seed = 1) {
  r.Id = seed;
  r.Kind = fkFolder;
  r.Flags = 0x10;
  r.Name = Text("folder", seed);
  r.ParentId = 1;
  r.OwnerId = 2;
  r.Modified = 45014.5;
  // Children of an earlier fill must go first, as Add below only adds.
  r.Children.Clear();
  for (int32_t id : {30, 10, 20}) r.Children.Add(id);
}

inline void Fill(TProjectCategoryRec& r, int seed = 1) {
  r.Id = static_cast<uint16_t>(seed);
  r.Name = Text("category", seed);
  r.SnippetCount = 1;
  r.ResourceCount = 2;
  r.BookmarkCount = 3;
}

inline void Fill(TProjectCategories& r, int seed = 1) {
  r.Clear();
  for (int i = 0; i < 3; ++i) {
    TProjectCategoryRec entry;
    Fill(entry, seed + i);
    // On a list with a hook id each Merge can announce events, so fill before hooking or reset the
    // tape afterwards.
    r.Merge(entry);
  }
  // Set last and explicitly, because Clear keeps the old value. Seed 20 gives the ids 20 to 22 and
  // a NextId of 30.
  r.NextId = seed + 10;
}

inline void Fill(TProjectLimitsStatus& r, int seed = 1) {
  r.SnippetBytes = 1000;
  r.ResourceBytes = 2000;
  r.NavEntryCount = 3000;
}

inline void Fill(TEnumProject& r, int seed = 1) {
  r.Id = seed;
  r.Kind = fkProject;
  r.ParentId = 2;
  r.Name = Text("project", seed);
  r.ModifierId = 3;
  r.LastModified = 45015.5;
  r.OwnerId = 4;
  r.Keywords = "patent,claim";
  r.Description = "description";
  r.FolioRef = "F-1";
  r.BillingRef = "B-1";
  r.Extra1 = 5;
  r.Extra2 = 6;
  // The seeds 0, 20 and 40 keep the ids of the three lists apart (0 to 2, 20 to 22, 40 to 42), so
  // a list read into the wrong field is noticed. They do not depend on the project's seed.
  Fill(r.Categories, 0);
  Fill(r.Categories2, 20);
  r.Text2 = "text2";
  Fill(r.Categories3, 40);
  r.TemplateText = "template";
  r.Modified = 45015.25;
  r.Flags = pfAuthorLock | pfLoadDocument;
  r.ImportText = "imported";
  Fill(r.LimitsStatus);
  r.ProjectGuid = Guid(9);
  r.EditorId = 7;
  r.TemplateId = 8;
  r.Time3 = 45016.0;
  r.HomeServerId = Guid(10);
  r.AuthorId = 11;
  // The length is given because the bytes contain zeros; without it the string would end after the
  // first byte.
  r.ResourceList = std::string("\x01\x00\x00\x00\x02\x00\x00\x00", 8);
  r.Extra3 = 12;
  r.Time4 = 45017.0;
  r.HomePage = "https://example.invalid/home";
}

inline void Fill(TEnumProjectTemplate& r, int seed = 1) {
  r.TemplateName = "template";
  r.TemplateDescription = "its description";
  r.TemplateKeywords = "k1,k2";
  r.TemplateHomePage = "https://example.invalid/";
  // Starts at 1, so this list has the ids 1 to 3 and no category 0.
  Fill(r.Categories, 1);
  r.TemplateFlags = 3;
  r.TemplateValue = 4;
  r.TemplateOption = 5;
}

inline void Fill(TEnumProjectStatus& r, int seed = 1) {
  r.StatusText1 = "s1";
  r.StatusText2 = "s2";
  r.Keywords = "k";
  r.Flags = 0x21;
  r.Modified = 45018.5;
  // Differs from Modified by a quarter, so swapping the two times would show.
  r.LastModified = 45018.25;
  r.OwnerId = 2;
  r.EditorId = 3;
  r.Time3 = 45018.0;
  r.TemplateId = 4;
}

inline void Fill(TProjectKeywords& r, int seed = 1) {
  r.ProjectId = 5;
  r.Keywords = "one,two";
}

inline void Fill(TExportProjectInfo& r, int seed = 1) {
  r.Title = "title";
  r.Description = "description";
  r.Created = 45019.5;
  r.CreatedBy = "Full Name";
  r.CreatorEmail = "user@example.invalid";
  // The six numbers from here to SnippetBytes run from 1 to 6, so a field read out of order gives
  // itself away.
  r.Count1 = 1;
  r.Count2 = 2;
  r.Count3 = 3;
  r.NavEntryCount = 4;
  r.ResourceBytes = 5;
  r.SnippetBytes = 6;
  r.ExportFlags = efChangeFile;
  r.HomeServerId = Guid(11);
  r.ServerName = "server";
  r.ProjectName = "project";
  r.ImportUserName = "importer";
  r.ImportPassword = "secret";
}

}  // namespace samples
