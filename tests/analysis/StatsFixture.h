// A project with three contributors and the server's answers about it, fired
// on a hub of the test's own as the client would fire them; the directory a
// report reads (users, projects, connections) with a fixed clock and zone.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "analysis/ProjectStats2.h"
#include "analysis/ResearchReport.h"
#include "core/ohooks.h"
#include "core/VersionedRecord.h"
#include "core/records/EnumProject.h"
#include "core/records/EnumUser.h"
#include "rpc/PacketCapturingClient.h"

namespace statsfixture {

// 14 Dec 2026 as a date-time.
constexpr double kDay = 46370.0;
constexpr int32_t kProject = 500, kTemplate = 400;
constexpr int32_t kAnn = 3, kBob = 9, kCy = 10;  // Ann on line, Bob de-activated, Cy external

// Packs a record into a string under its own Tag and kRecordVersion, the form in which Stream
// takes its records. The version handed to the callback is passed on to the record's writer.
template <class R>
std::string Text(const R& rec) {
  std::string out;
  SaveBlockToStr(kRecordVersion, R::Tag, [&rec](TStream& s, uint16_t v) { rec.WriteToStream(s, v); }, out);
  return out;
}

// The channel fills the low byte and sub the bits above it: sub 2 on channel 29 gives 2 * 256 + 29
// = 541. A channel above 255 would spill into sub.
inline int32_t Code(int32_t sub, int32_t channel) { return (sub << 8) | channel; }

// The functions in Dir capture this, so a world must stay where it was built; in a moved one they
// would still look into the old object.
struct TStatsWorld {
  THooks Hub{MainHubFirst, MainHubLast};
  TPacketCapturingClient Client;
  std::map<int32_t, std::unique_ptr<TEnumUser>> Users;
  std::map<int32_t, std::unique_ptr<TEnumProject>> Projects;
  // Accessing searches this list at each call, so a test can change who is on line after
  // construction.
  std::vector<std::pair<int32_t, int32_t>> Online;  // (user, project)
  TStatsDirectory Dir;

  TStatsWorld() {
    AddUser(kAnn, "ann", "Ann Smith", "ann@example.org", 0, 20.0f);
    AddUser(kBob, "bob", "Bob Jones", "bob@example.org", kUserDeactivated, 30.0f);
    AddUser(kCy, "cy", "Cy Field", "cy@example.net", kUserExternal, 40.0f);
    auto& project = AddProject(kProject, "Tea Markets");
    project.Flags = kProjectFromTemplate;
    project.TemplateId = kTemplate;
    project.OwnerId = kAnn;
    project.Modified = kDay - 30 + 0.5;  // created 14Nov2026 12:00 UTC
    project.ModifierId = kBob;
    // 12 Dec 2026 06:00 UTC, which ToLocal turns into 07:00.
    project.LastModified = kDay - 2 + 0.25;
    project.BillingRef = "BR-7";
    project.Description = "Prices of tea";
    project.Keywords = "tea, price";
    AddProject(kTemplate, "Market Survey");
    Online.push_back({kAnn, kProject});
    // An unknown id gives null. The pointer is good until the same id is added again, which frees
    // the earlier record.
    Dir.User = [this](int32_t id) -> const TEnumUser* {
      auto found = Users.find(id);
      return found == Users.end() ? nullptr : found->second.get();
    };
    Dir.Project = [this](int32_t id) -> const TEnumProject* {
      auto found = Projects.find(id);
      return found == Projects.end() ? nullptr : found->second.get();
    };
    Dir.FolderName = [this](int32_t id) {
      auto found = Projects.find(id);
      return found == Projects.end() ? std::string() : found->second->Name;
    };
    Dir.Accessing = [this](int32_t user, int32_t project) {
      for (auto [u, p] : Online)
        if (u == user && p == project) return true;
      return false;
    };
    // Every user is in the same two groups, and -8 has an empty name, so a report meets both a
    // named and an unnamed group.
    Dir.GroupsOf = [](int32_t) { return std::vector<int32_t>{-7, -8}; };
    Dir.GroupName = [](int32_t group) { return group == -7 ? std::string("Research") : std::string(); };
    Dir.Billing = TBillingSettings{0, "", 2};  // unit 0 counts as 15 minutes
    // Fixed at 14 Dec 2026 10:30, so report texts do not depend on when the test runs.
    Dir.NowLocal = [] { return kDay + 10.5 / 24; };
    Dir.ToLocal = [](double utc) { return utc + 1.0 / 24; };  // one hour east of UTC
    Dir.TimeSeparator = ":";
  }

  TEnumUser& AddUser(int32_t id, const char* login, const char* name, const char* mail, uint16_t flags, float rate) {
    auto user = std::make_unique<TEnumUser>();
    user->Id = id;
    user->UserName = login;
    user->FullName = name;
    user->Email = mail;
    user->Flags = flags;
    user->BillingUnitCost = rate;
    user->Description = std::string(name) + " of the tea desk";
    // The local pointer is null after the move, so the reference comes from the map's entry. It
    // stays valid while other users are added.
    return *(Users[id] = std::move(user));
  }
  TEnumProject& AddProject(int32_t id, const char* name) {
    auto project = std::make_unique<TEnumProject>();
    project->Id = id;
    project->Name = name;
    return *(Projects[id] = std::move(project));
  }

  // Going through int32_t keeps the sign: request 0xFFFFFFFF arrives as -1, not as 4294967295,
  // where intptr_t has 64 bits.
  void Send(int32_t sub, int32_t channel, uint32_t request, const std::string& text = {}) {
    SeedMessage(sub, channel, request, text);
    Hub.Fire(Code(sub, channel), static_cast<intptr_t>(static_cast<int32_t>(request)), text);
  }
    // With CV_STATS_SEED set, every message is also appended to that file in
  // the form fuzz_stats_replies reads, which makes its seed inputs.
  static void SeedMessage(int32_t sub, int32_t channel, uint32_t request, const std::string& text) {
    const char* path = std::getenv("CV_STATS_SEED");
    if (!path) return;
    static constexpr int32_t kChannels[] = {27, 28, 29, 30, 31, 32};
    std::ofstream out(path, std::ios::binary | std::ios::app);
    // The leading byte is written at position 0 only, and depends on the channel of the message
    // being written then.
    if (out.tellp() == 0) out.put(channel == 29 || channel == 30 || channel == 27 ? '\x02' : '\x01');
    // The channel is stored as its place in the list: 29 becomes 2. One not listed becomes 6, the
    // list's length.
    const auto index = std::find(std::begin(kChannels), std::end(kChannels), channel) - std::begin(kChannels);
    // The length has two bytes in the file, so longer text is cut to 65535 bytes.
    const size_t length = std::min<size_t>(text.size(), 0xFFFF);
    out.put(static_cast<char>(index)).put(static_cast<char>(sub)).put(request == 0 ? 2 : 0);
    // Low byte first: a length of 300 is written as 0x2C, 0x01.
    out.put(static_cast<char>(length & 0xFF)).put(static_cast<char>(length >> 8));
    out.write(text.data(), static_cast<std::streamsize>(length));
  }
  // One stream's answer: begin, the records, end.
  void Stream(int32_t channel, uint32_t request, const std::vector<std::string>& records) {
    // All messages carry the same channel and request; with no records, the end follows the begin
    // directly.
    Send(kStatsBegin, channel, request, "BeginUpdate");
    for (const auto& r : records) Send(kStatsRecord, channel, request, r);
    Send(kStatsEnd, channel, request, "EndUpdate");
  }
};

// A user's statistics in the project: pages, seconds, bookmarked visits.
inline TUserProjectStats UserInProject(int32_t user, int32_t pages, int32_t seconds, int32_t flagged,
                                       int32_t bookmarksAdded, double latest, int sessions) {
  TUserProjectStats s;
  s.OwnerId = user;
  s.ProjectId = kProject;
  s.EntryCount = pages;
  s.EntrySeconds = seconds;
  s.FlaggedCount = flagged;
  // Flagged and other visits add up to pages, so flagged must not exceed pages.
  s.OtherCount = pages - flagged;
  // Half the time, rounded down and whatever the flagged count: 75 seconds give 37.
  s.FlaggedSeconds = seconds / 2;
  s.BookmarkCount = bookmarksAdded;
  s.LatestActivity = latest;
  // Averages 60 a page, while the rating below averages 140 / 2 = 70.
  s.MeasureSums[4] = pages * 60;
  s.RatingSum = 140;
  s.RatedCount = 2;
  for (int i = 0; i < sessions; ++i) s.Sessions.push_back({std::to_string(i + 1), 0});
  return s;
}

// The three times are in days, so 0.5 means twelve hours.
inline TUserProjectStatsBlob Times(int32_t user, double activeDays, double sessionDays, double pausedDays) {
  TUserProjectStatsBlob t;
  t.UserId = static_cast<uint32_t>(user);
  t.ProjectId = kProject;
  t.Timer1 = activeDays;
  t.Timer2 = sessionDays;
  t.Timer3 = pausedDays;
  return t;
}

// The project's own record: 16 pages by the three users, 4 bookmarks.
inline TProjectStats ProjectRecord(std::vector<int32_t> contributors) {
  TProjectStats p;
  p.ProjectId = kProject;
  for (int i = 0; i < 16; ++i) {
    TStatsEntry e;
    // Pages are dealt out in turn: three contributors get 6, 5 and 5 of the 16. The test for an
    // empty list avoids a remainder by zero.
    e.UserId = contributors.empty() ? 0 : contributors[i % contributors.size()];
    // 16 pages of 75 seconds make 1200 seconds, or 20 minutes.
    e.Seconds = 75;
    e.Flags = i % 8 == 0 ? 0x40 : 0;  // 2 of 16 bookmarked: 12.5 %
    // Runs from 50 to 65, a sum of 920 and a mean of 57.5.
    e.Measures[4] = static_cast<int16_t>(50 + i);
    p.AddUrl(e, nullptr);
  }
  TStatsBookmark b;
  b.Status = 1;
  for (int i = 0; i < 4; ++i) p.AddBookmark(b);
  // Whatever the list holds after the pages were added is dropped, so it ends up with the given
  // ids in the given order.
  p.Contributors.Clear();
  for (int32_t id : contributors) p.AddContributor(id);
  // Comes last, when pages, bookmarks and contributors are all in place.
  p.GetSummary();
  return p;
}

}  // namespace statsfixture
