// The crawl's report: a plain text file of CR LF lines, UTF-8.
#include <fmt/format.h>
#include <fmt/printf.h>

#include "analysis/OPathferret.h"
#include "core/Streams.h"
#include "platform/Paths.h"

namespace pathferret {

// Whole kilobytes are cut, not rounded: 1536 bytes give "1KB" and 1048575 give "1023KB". From
// 1048576 on one decimal is shown, so 1572864 gives "1.5MB".
std::string SizeText(int64_t bytes) {
  if (bytes <= 0) return "0KB";
  if (bytes < 1024) return "<1KB";
  if (bytes < 1048576) return fmt::format("{}KB", bytes / 1024);
  return fmt::sprintf("%.1fMB", static_cast<double>(bytes) / 1048576.0);
}

int MatchedPercent(int32_t matched, int32_t scanned) {
  // No pages scanned gives 0 rather than a division by zero. The product below is 64-bit because
  // matched * 100 can exceed 32 bits.
  if (scanned <= 0) return 0;
  // Exact in integers: a half goes to the even neighbour.
  const int64_t scaled = static_cast<int64_t>(matched) * 100;
  int64_t quotient = scaled / scanned;
  const int64_t twiceRest = 2 * (scaled % scanned);
  // Compares twice the remainder with the divisor to find a half without floating point. 1 of 8 is
  // 12 rest 4, a tie on an even number, so 12; 3 of 8 is 37 rest 4, a tie on an odd one, so 38.
  if (twiceRest > scanned || (twiceRest == scanned && quotient % 2 != 0)) ++quotient;
  return static_cast<int>(quotient);
}

std::string ReportDate(const QDateTime& time) {
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // An invalid time gives empty text, and the month index below depends on this test. 5 March
  // 2024, 9:07 gives "05Mar2024 09:07".
  if (!time.isValid()) return {};
  const QDate date = time.date();
  const QTime clock = time.time();
  return fmt::format("{:02}{}{:04} {:02}:{:02}", date.day(), kMonths[date.month() - 1], date.year(), clock.hour(),
                     clock.minute());
}

// Counts UTF-8 characters, not bytes, by skipping continuation bytes. The cut falls on the first
// byte of the 201st character, so no character is split and a summary of exactly 200 stays whole.
std::string CutSummary(const std::string& summary) {
  constexpr size_t kLetters = 200;
  size_t letters = 0;
  for (size_t i = 0; i < summary.size(); ++i) {
    if ((static_cast<unsigned char>(summary[i]) & 0xC0) == 0x80) continue;  // inside a character
    if (letters++ == kLetters) return summary.substr(0, i) + "...";
  }
  return summary;
}

}  // namespace pathferret

std::string TGopher::ReportText(const std::vector<TWormFindPage>& listRows) const {
  using namespace pathferret;
  const TPathferretStatus status = Status();
  std::string keywords;
  for (const std::string& keyword : Keywords()) keywords += (keywords.empty() ? "" : " ") + keyword;
  // Once there is a crawl, the report gives the settings it ran with; Depth and SiteOnly may have
  // been changed since.
  const int depth = fCrawl ? fRanDepth : Depth;
  const bool siteOnly = fCrawl ? fRanSiteOnly : SiteOnly;
  std::string text;
  auto line = [&text](const std::string& content) { text += content + "\r\n"; };
  line("Corvallumen Browser Pathferret Report");
  line("");
  line("Target Link:\t" + TargetTitle() + " - " + TargetURL());
  line("Search started:\t" + ReportDate(status.StartTime));
  line("Keywords:\t" + keywords);
  line(fmt::format("Search depth:\t{}", depth));
  line(std::string("Mode:\t\t") + (siteOnly ? "Search target Web server only" : "Search all sites"));
  line(fmt::format("Pages scanned:\t{}", status.PagesScanned));
  line(fmt::format("Pages matched:\t{} ({}%)", status.PagesMatched, MatchedPercent(status.PagesMatched, status.PagesScanned)));
  line("Data scanned:\t" + SizeText(status.BytesScanned));
  line(fmt::format("Failed links:\t{}", status.FailedLinks));
  line(fmt::format("Non-HTML links:\t{}", status.NonHtmlLinks));
  line("");
  line("");
  line("Title\tURL\tKeywords");
  line("");
  bool first = true;
  for (const TWormFindPage& row : listRows) {
    if (row.InfoRow) continue;
    // The break goes before each row but the first, so the text ends without one. A flag is needed
    // instead of an index because information rows are skipped.
    if (!first) text += "\r\n";
    first = false;
    text += row.Title + "\t" + row.URL + "\t" + CutSummary(row.FoundSummary);
  }
  return text;
}

std::string TGopher::ReportPath() { return JoinPath(TempDir(), "pathferret.txt"); }

bool TGopher::WriteReport(const std::vector<TWormFindPage>& listRows) const {
  const std::string text = ReportText(listRows);
  // Mode 0600 lets only the user read the file, which lists the pages found. A file that does not
  // open or a short write gives false.
  TFileStream file(ReportPath(), TFileStream::Create, 0600);
  return file.IsOpen() && file.Write(text.data(), text.size()) == text.size();
}
