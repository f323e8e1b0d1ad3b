// Statistics answers in any order and of any bytes, then the report: no
// crash, and the report reads back as RTF with our own reader.
//
// Input: byte 0 chooses the project report (even) or the user report (odd);
// then messages of [channel index, sub-code, id choice, u16 length, text].
// The channel index picks one of the six reply streams; the id choice sends
// the request's own id, another one or zero.
#include <QTextDocument>

#include <cstdlib>

#include "FuzzRtf.h"
#include "analysis/ProjectStats2.h"
#include "analysis/ResearchReport.h"
#include "core/HookIds.h"
#include "core/ohooks.h"
#include "core/records/EnumProject.h"
#include "core/records/EnumUser.h"
#include "tests/rpc/PacketCapturingClient.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  THooks hub(MainHubFirst, MainHubLast);
  TPacketCapturingClient client;
  TEnumUser user;
  user.Id = 3;
  user.FullName = "Ann";
  user.Flags = data[0] & 0x06;
  TEnumProject project;
  project.Id = 500;
  project.Name = "P";
  project.Flags = data[0] & 0x18;
  TStatsDirectory dir;
  dir.User = [&](int32_t id) -> const TEnumUser* { return id == 3 || id == 10 ? &user : nullptr; };
  dir.Project = [&](int32_t id) -> const TEnumProject* { return id == 500 ? &project : nullptr; };
  dir.Accessing = [](int32_t user, int32_t) { return user == 3; };
  dir.NowLocal = [] { return 46370.5; };
  dir.ToLocal = [](double utc) { return utc; };
  dir.Billing = TBillingSettings{data[0] & 0x20u ? 0u : 7u, data[0] & 0x40 ? "%" : "", static_cast<uint32_t>(data[0] >> 7)};

  TProjectStats2 stats(client, [&] { return &hub; });
  stats.LoggedOnUser = [] { return 3; };
  stats.CurrentProject = [] { return 500; };
  stats.LiveTimes = [](double& active, double& open) { active = open = 0.01; };
  const bool projectReport = (data[0] & 1) == 0;
  TResearchReport report(stats, dir, projectReport ? TResearchReport::Cells : TResearchReport::OneRowPerLine,
                         projectReport ? TResearchReport::ProjectReport : TResearchReport::UserReport);
  stats.SetProject(projectReport ? 500 : 0);
  report.UserId = 3;
  if (projectReport)
    stats.RequestProjectStats();
  else
    stats.RequestUserStats(3, 0);

  static constexpr int32_t kChannels[] = {chUserProjectStats, chUserStats,    chProjectStats,
                                          chProjectUserStats, chSessionStats, chPersonalTime};
  size_t at = 1;
  while (at + 5 <= size) {
    const int32_t channel = kChannels[data[at] % 6];
    const int32_t sub = data[at + 1];
    const uint8_t idChoice = data[at + 2] % 3;
    const size_t length = std::min<size_t>(data[at + 3] | (data[at + 4] << 8), size - at - 5);
    const std::string text(reinterpret_cast<const char*>(data + at + 5), length);
    at += 5 + length;
    const uint32_t id = idChoice == 0 ? stats.RequestId : idChoice == 1 ? stats.RequestId + 1 : 0;
    hub.Fire((sub << 8) | channel, static_cast<intptr_t>(static_cast<int32_t>(id)), text);
  }
  const std::string rtf = report.BuildReport();
  if (rtf.empty()) return 0;
  QTextDocument doc;
  const TRtfReadResult read = ReadRtf(QByteArray::fromStdString(rtf), doc);
  if (!read.IsRtf || read.Damaged) std::abort();
  return 0;
}
