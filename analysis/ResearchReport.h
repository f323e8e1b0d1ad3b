// The research-statistics reports as RTF documents: the project report
// (totals, one block per contributing user, the last-access history, the
// billing setup, the project's properties and a legend) and the user report
// (one user's statistics over all projects, optionally over a date range).
//
// Everything the report reads besides the statistics comes through
// TStatsDirectory, so that the window fills it from the client's lists and
// tests from fixtures; the clock, the zone and the time separator are
// injected there too.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "analysis/ProjectStats2.h"
#include "analysis/ResearchStats.h"
#include "core/TimeUtils.h"

class TEnumProject;
class TEnumUser;

struct TStatsDirectory {
  std::function<const TEnumUser*(int32_t)> User;                 // null: unknown
  std::function<const TEnumProject*(int32_t)> Project;           // the open project's record; null: unknown
  std::function<std::string(int32_t)> FolderName;                // a project's name in the folder list; "": none
  std::function<bool(int32_t user, int32_t project)> Accessing;  // a live connection
  std::function<std::vector<int32_t>(int32_t user)> GroupsOf;    // workgroups in membership order
  std::function<std::string(int32_t group)> GroupName;           // "" when unknown
  TBillingSettings Billing;
  TClock NowLocal;                           // the local time now
  std::function<double(double)> ToLocal;     // UTC to local time
  std::string TimeSeparator = ":";
};

// User flags the reports mark.
constexpr uint16_t kUserDeactivated = 0x02;
constexpr uint16_t kUserExternal = 0x04;
// Project flags.
constexpr uint8_t kProjectImported = 0x08;
constexpr uint8_t kProjectFromTemplate = 0x10;

class TResearchReport {
 public:
  enum TLayout { OneRowPerLine = 1, Cells = 3 };
  enum TKind { UserReport = 0, ProjectReport = 1 };
  enum TValueKind { None = 0, Seconds = 1, Percent = 2, Text = 3, Number = 4 };

  TResearchReport(TProjectStats2& stats, const TStatsDirectory& directory, int layout, int reportKind)
      : Stats(stats), Layout(layout), ReportKind(reportKind), fDir(directory) {}

  // Whole days: Start from its midnight, End to the last second of its day
  // (an End at midnight is the day before); 0 is an open bound.
  void SetPeriod(double start, double end);
  std::string BuildReport() const;
  static std::string Placeholder();

  // One row (Layout 1) or cell (Layout 3).
  std::string FormatRow(const std::string& label, const std::string& valueText, int colour, bool bold,
                        bool hasValue) const;
  std::string FormatHeading(const std::string& label, const std::string& value, int colour) const;
  std::string HMS(int64_t seconds) const;

  TProjectStats2& Stats;
  int Layout;
  int ReportKind;
  int32_t UserId = 0;

 private:
  std::string ProjectReportBody() const;
  std::string UserReportBody() const;
  std::string ProjectBlock(const TEnumProject& project) const;
  std::string UserBlock(TUserStats& stats) const;
  std::string History() const;
  std::string Properties(const TEnumProject& project) const;
  std::string StampText(double local) const;
  std::string UserCharge(const TEnumUser& user, int64_t seconds) const;
  std::string ProjectCharge() const;
  std::string Cell(const std::string& label, int kind, int64_t number, const std::string& text = {},
                   int colour = 0, bool bold = false) const;
  std::string FullName(int32_t id) const;

  const TStatsDirectory& fDir;
};
