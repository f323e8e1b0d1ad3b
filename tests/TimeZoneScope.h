// Runs a stretch of a test with the process's time zone set to `zone`, and
// restores the zone before it (or none) when it ends.
#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

class TTimeZoneScope {
 public:
  explicit TTimeZoneScope(const char* zone) {
    if (const char* old = std::getenv("TZ")) fOld = old, fHad = true;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~TTimeZoneScope() {
    if (fHad)
      setenv("TZ", fOld.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  TTimeZoneScope(const TTimeZoneScope&) = delete;
  TTimeZoneScope& operator=(const TTimeZoneScope&) = delete;

 private:
  std::string fOld;
  bool fHad = false;
};
