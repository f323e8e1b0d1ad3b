#include "analysis/ResearchStats.h"

#include "analysis/StatsRounding.h"
#include "ui/controls/ORichText.h"

#include <fmt/printf.h>

#include <cmath>

namespace {

constexpr int kDefaultUnitMinutes = 15;
constexpr size_t kLongestCharge = 6;

}  // namespace

int TResearchStats::UnitMinutes() const {
  return fConfig.BillingUnitMinutes == 0 ? kDefaultUnitMinutes : static_cast<int>(fConfig.BillingUnitMinutes);
}

int64_t TResearchStats::BillingUnits(int64_t seconds) const {
  return static_cast<int64_t>(std::ceil(static_cast<double>(seconds) / 60.0 / UnitMinutes()));
}

std::string TResearchStats::NumberText(double value) const {
  if (fConfig.BillingDecimals == 0) return fmt::sprintf("%.0f", value);
  return fmt::sprintf("%.*f", static_cast<int>(fConfig.BillingDecimals), value);
}

std::string TResearchStats::Currency() const { return fConfig.CurrencySymbol.empty() ? "$" : fConfig.CurrencySymbol; }

std::string TResearchStats::FormatCharge(int32_t seconds, float rate) const {
  const double value = static_cast<double>(BillingUnits(seconds)) * rate;
  const std::string text = NumberText(value);
  if (text.size() <= kLongestCharge) return text;
  // Thousands are rounded as every figure of the statistics: halves to even.
  return NumberText(static_cast<double>(RoundHalfEven(value / 1000.0))) + "K";
}

std::string TResearchStats::ChargeText(double charge) const { return Currency() + NumberText(charge); }

std::string TResearchStats::BillingRateText(float rate) const {
  const std::string amount = rate > 0 ? Currency() + fmt::sprintf("%.2f", rate) : Currency();
  return fmt::sprintf("%s per %d minute(s)", amount, UnitMinutes());
}

std::string TResearchStats::NewLogbookTemplate() {
  constexpr int kCourierNew = 105, kBold = 200, kNavy = 1, kBlack = 0;
  const std::string heading = "%ft%fs%sl%cl%st";
  const std::string plain = "%ft%fs%cl%st";
  std::string body = RtfFormat(heading, {kCourierNew, 12, kBold, kNavy, std::string("Research Logbook")});
  body += "\\par \\par ";
  body += RtfFormat(heading, {kCourierNew, 8, kBold, kNavy, std::string("Project Objectives")});
  body += "\\par ";
  body += RtfFormat(plain, {kCourierNew, 8, kBlack, std::string("...")});
  body += "\\par \\par \\par \\par ";
  body += RtfFormat(heading, {kCourierNew, 8, kBold, kNavy, std::string("Project Status")});
  body += "\\par ";
  body += RtfFormat(plain, {kCourierNew, 8, kBlack, std::string("...")});
  return RtfDocument(body);
}
