/*
 * Converts a value by switching on its kind and reading the one member that kind fills: int_ for
 * integers, Booleans and scaled currency, float_ for numbers and dates, text_ for strings. Text
 * goes through the two parsers, and fractions headed for an integer go through RoundToInt.
 * AsBoolean and AsCurrency lean on AsInteger and AsFloat for the kinds they don't read directly.
 */
#include "storage/TableValue.h"

#include <fmt/format.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "core/TextCase.h"

namespace {

// Accepts only text consumed to its end, so "12abc" fails; errno is cleared first because strtoll
// reports overflow only there.
bool ParseInteger(const std::string& text, int64_t& out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != 0) return false;
  out = v;
  return true;
}

bool ParseFloat(const std::string& text, double& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  if (*end != 0) return false;
  out = v;
  return true;
}

// The limits sit just inside the int64 range (about 9.223e18), since llrint has no defined result
// beyond it.
int64_t RoundToInt(double v) {
  if (!std::isfinite(v)) return 0;
  if (v >= 9.2e18) return INT64_MAX;
  if (v <= -9.2e18) return INT64_MIN;
  return std::llrint(v);  // halves to even, as money and dates are rounded
}

}  // namespace

int64_t TVariant::AsInteger() const {
  switch (kind_) {
    case vInteger: case vBoolean: return int_;
    case vCurrency: return RoundToInt(static_cast<double>(int_) / 10000.0);
    case vFloat: case vDateTime: return RoundToInt(float_);
    case vString: {
      int64_t i;
      double d;
      if (ParseInteger(text_, i)) return i;
      // Reached by "1e3" (1000), and by integers too large for int64, which then saturate.
      if (ParseFloat(text_, d)) return RoundToInt(d);
      return 0;
    }
    default: return 0;
  }
}

bool TVariant::AsBoolean() const {
  switch (kind_) {
    case vInteger: case vBoolean: case vCurrency: return int_ != 0;
    case vFloat: case vDateTime: return float_ != 0;
    // Text is rounded first, so "0.4" is false although the float 0.4 is true.
    case vString: return SameText(text_, "true") || AsInteger() != 0;
    default: return false;
  }
}

double TVariant::AsFloat() const {
  switch (kind_) {
    case vInteger: case vBoolean: return static_cast<double>(int_);
    case vCurrency: return static_cast<double>(int_) / 10000.0;
    case vFloat: case vDateTime: return float_;
    case vString: {
      double d;
      return ParseFloat(text_, d) ? d : 0;
    }
    default: return 0;
  }
}

int64_t TVariant::AsCurrency() const {
  switch (kind_) {
    case vCurrency: return int_;
    case vInteger: case vBoolean: return int_ * 10000;
    // "1.23456" becomes 12345.6, then 12346.
    default: return RoundToInt(AsFloat() * 10000.0);
  }
}

std::string TVariant::AsString() const {
  switch (kind_) {
    case vInteger: return std::to_string(int_);
    case vBoolean: return int_ ? "True" : "False";
    case vFloat: case vDateTime: return fmt::format("{:.15g}", float_);
    case vCurrency: {
      // Four decimals are always printed, so trimming zeros stops at the point at the latest:
      // 125000 gives "12.5", 30000 gives "3".
      std::string text = fmt::format("{:.4f}", static_cast<double>(int_) / 10000.0);
      while (text.back() == '0') text.pop_back();
      if (text.back() == '.') text.pop_back();
      return text;
    }
    case vString: return text_;
    default: return {};
  }
}

// Kinds are never converted here: integer 1 differs from float 1.0.
bool TVariant::operator==(const TVariant& other) const {
  if (kind_ != other.kind_) return false;
  switch (kind_) {
    case vFloat: case vDateTime: return float_ == other.float_;
    case vString: return text_ == other.text_;
    case vArray: return items_ == other.items_;
    // Empty and null values leave int_ at 0, so two of the same kind are equal.
    default: return int_ == other.int_;
  }
}
