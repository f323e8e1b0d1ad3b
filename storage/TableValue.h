// A field value as the table cursor reads and writes it: empty (unassigned),
// null, integer, Boolean, floating point, currency (int64 amount x 10000),
// date-time (days since 30 December 1899 as a double), text (bytes), or an
// array of values (for a key of several fields).
//
// Conversions between kinds are total: text that is not a number reads as
// 0, an empty or null value as 0, false or "".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TVariant {
 public:
  enum Kind : uint8_t { vEmpty, vNull, vInteger, vBoolean, vFloat, vCurrency, vDateTime, vString, vArray };

  TVariant() = default;
  TVariant(int v) : kind_(vInteger), int_(v) {}
  TVariant(int64_t v) : kind_(vInteger), int_(v) {}
  TVariant(bool v) : kind_(vBoolean), int_(v ? 1 : 0) {}
  TVariant(double v) : kind_(vFloat), float_(v) {}
  TVariant(const char* v) : kind_(vString), text_(v) {}
  TVariant(std::string v) : kind_(vString), text_(std::move(v)) {}
  TVariant(std::vector<TVariant> items) : kind_(vArray), items_(std::move(items)) {}

  static TVariant Null() { TVariant v; v.kind_ = vNull; return v; }
  static TVariant Currency(int64_t amountTimes10000) { TVariant v; v.kind_ = vCurrency; v.int_ = amountTimes10000; return v; }
  static TVariant DateTime(double days) { TVariant v(days); v.kind_ = vDateTime; return v; }

  Kind GetKind() const { return kind_; }
  bool IsEmpty() const { return kind_ == vEmpty; }
  bool IsNull() const { return kind_ == vNull; }
  bool IsArray() const { return kind_ == vArray; }
  const std::vector<TVariant>& Items() const { return items_; }

  int64_t AsInteger() const;
  bool AsBoolean() const;
  double AsFloat() const;
  int64_t AsCurrency() const;  // amount x 10000, rounded
  std::string AsString() const;

  bool operator==(const TVariant& other) const;

 private:
  Kind kind_ = vEmpty;
  int64_t int_ = 0;
  double float_ = 0;
  std::string text_;
  std::vector<TVariant> items_;
};
