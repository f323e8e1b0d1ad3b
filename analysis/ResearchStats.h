// Research statistics. So far the billing texts: a charge is counted in
// whole billing units of the server's unit minutes (15 when the server sets
// none), each at the user's rate, and shown with the server's number of
// decimals and currency.
#pragma once

#include <cstdint>
#include <string>

#include "core/records/ServerConfig.h"

// The billing part of the server's configuration.
struct TBillingSettings {
  uint32_t BillingUnitMinutes = 0;  // 0: 15
  std::string CurrencySymbol;       // empty: "$"
  uint32_t BillingDecimals = 0;
};

class TResearchStats {
 public:
  explicit TResearchStats(TBillingSettings config) : fConfig(std::move(config)) {}
  explicit TResearchStats(const TServerConfig& config)
      : TResearchStats(TBillingSettings{config.BillingUnitMinutes, config.CurrencySymbol, config.BillingDecimals}) {}

  // The billing unit in minutes.
  int UnitMinutes() const;
  // The whole units that `seconds` of active time take (a started unit counts).
  int64_t BillingUnits(int64_t seconds) const;
  // The running charge without currency: units x rate in the number format;
  // a text over 6 characters shows thousands and "K".
  std::string FormatCharge(int32_t seconds, float rate) const;
  // A charge with its currency ("%" written as itself).
  std::string ChargeText(double charge) const;
  // "<currency><rate> per <unit> minute(s)", the rate with 2 decimals when above 0.
  std::string BillingRateText(float rate) const;
  // The RTF text of a new research logbook: its title and two headed
  // sections to fill in.
  static std::string NewLogbookTemplate();

 private:
  std::string NumberText(double value) const;
  std::string Currency() const;

  TBillingSettings fConfig;
};
