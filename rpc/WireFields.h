// The wire types of the operation list (rpc/RemoteOperations.h): how each
// field is written into a request, read back, handed to the method and shown
// in the trace log.
//
// A type's Arg is the method's parameter, its Value what a reader holds
// until the call. Reads follow TRPCData's rules: a value that is not all
// there marks the packet Short(); the packed records (Raw17, Raw5) are
// checked against the bytes that remain before anything is allocated for
// them, and a count that does not fit refuses the request.
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/Streams.h"
#include "rpc/ORPCData.h"

namespace wire {

// The trace log's lines and texts (core/debug.h stays out of this widely
// included header).
bool Tracing();
void TraceEnter(const std::string& line);
void TraceLeave(const std::string& line);
std::string TraceSize(const std::string& v);  // "n bytes"
std::string TraceBool(bool v);                // TRUE, FALSE
// The refusal line of packed records that do not fit the request.
void ReportUnfit(const TRPCData& p, int32_t count);

// Writes fields in order. The last i32 written counts the packed records
// that follow it.
struct TWriter {
  TRPCData& Packet;
  int32_t LastI32 = 0;
};

// Reads fields in order; Refused when packed records do not fit.
struct TReader {
  TRPCData& Packet;
  int32_t LastI32 = 0;
  bool Refused = false;
};

template <class T, void (TRPCData::*Put_)(T), T (TRPCData::*Get_)()>
struct TNumber {
  using Arg = T;
  using Value = T;
  static void Put(TWriter& w, T v) { (w.Packet.*Put_)(v); }
  static T Get(TReader& r) { return (r.Packet.*Get_)(); }
  static T Pass(T v) { return v; }
  static std::string Trace(T v) { return std::to_string(v); }
};

struct I32 : TNumber<int32_t, &TRPCData::PutI32, &TRPCData::GetI32> {
  static constexpr const char* kName = "i32";
  static void Put(TWriter& w, int32_t v) {
    w.Packet.PutI32(v);
    w.LastI32 = v;
  }
  static int32_t Get(TReader& r) { return r.LastI32 = r.Packet.GetI32(); }
};
struct U32 : TNumber<uint32_t, &TRPCData::PutU32, &TRPCData::GetU32> {
  static constexpr const char* kName = "u32";
};
struct U16 : TNumber<uint16_t, &TRPCData::PutU16, &TRPCData::GetU16> {
  static constexpr const char* kName = "u16";
};
struct U8 : TNumber<uint8_t, &TRPCData::PutU8, &TRPCData::GetU8> {
  static constexpr const char* kName = "u8";
};
struct Flag : U8 {
  static std::string Trace(uint8_t v) { return TraceBool(v != 0); }
};

struct F64 : TNumber<double, &TRPCData::PutF64, &TRPCData::GetF64> {
  static constexpr const char* kName = "f64";
  static std::string Trace(double v) { return fmt::format("{:.3f}", v); }
};
// A date-time (days since 1899-12-30), traced as its time of day.
struct Time : F64 {
  static std::string Trace(double v);
};
// A duration in days, traced in whole seconds.
struct Span : F64 {
  static std::string Trace(double v);
};

struct Str {
  using Arg = const std::string&;
  using Value = std::string;
  static constexpr const char* kName = "str";
  static void Put(TWriter& w, const std::string& v) { w.Packet.PutString(v); }
  static std::string Get(TReader& r) { return r.Packet.GetStr(); }
  static const std::string& Pass(const std::string& v) { return v; }
  static std::string Trace(const std::string& v) { return v; }
};
struct Rec : Str {
  static constexpr const char* kName = "rec";
  static std::string Trace(const std::string& v) { return TraceSize(v); }
};
struct Ids : Rec {
  static constexpr const char* kName = "ids";
};
struct Secret : Str {
  static std::string Trace(const std::string&) { return "****"; }
};

template <int32_t Size>
struct TRaw {
  using Arg = const void*;
  using Value = std::vector<uint8_t>;
  static void Put(TWriter& w, const void* records) { w.Packet.PutData(records, static_cast<int64_t>(w.LastI32) * Size); }
  static Value Get(TReader& r) {
    Value records;
    if (r.Packet.Short()) return records;  // refused as short in any case
    const int32_t count = r.LastI32;
    if (count < 0 || static_cast<int64_t>(count) * Size > r.Packet.Remaining()) {
      ReportUnfit(r.Packet, count);
      r.Refused = true;
      return records;
    }
    records.resize(static_cast<size_t>(count) * Size);
    if (!records.empty() && !r.Packet.GetData(records.data(), static_cast<uint32_t>(records.size()))) r.Refused = true;
    return records;
  }
  static const void* Pass(const Value& records) { return records.data(); }
  static std::string Trace(const void* records) { return fmt::format("{}", records); }
};
struct Raw17 : TRaw<17> {
  static constexpr const char* kName = "raw17";
};
struct Raw5 : TRaw<5> {
  static constexpr const char* kName = "raw5";
};

struct Stream {
  using Arg = TStream&;
  using Value = std::unique_ptr<TMemoryStream>;
  static constexpr const char* kName = "stream";
  static void Put(TWriter& w, TStream& v) { w.Packet.PutStream(v); }
  static Value Get(TReader& r) { return r.Packet.GetStream(); }  // never null
  static TStream& Pass(const Value& v) { return *v; }
  static std::string Trace(TStream& v) { return fmt::format("{} bytes", v.Size()); }
};

// An operation's field types in wire order.
template <class... T>
struct TList {};

template <class... T, class... A>
void PutFields(TRPCData& packet, TList<T...>, A&&... values) {
  static_assert(sizeof...(T) == sizeof...(A), "one value per field");
  [[maybe_unused]] TWriter writer{packet};  // unused by operations without fields
  (T::Put(writer, values), ...);
}

template <class... T>
using TValues = std::tuple<typename T::Value...>;

// Reads every field in order (a braced list is evaluated left to right).
template <class... T>
TValues<T...> GetFields(TReader& reader, TList<T...>) {
  return TValues<T...>{T::Get(reader)...};
}

// Calls target.*method with the values read.
template <class... T, class Target, class Method>
decltype(auto) CallWith(Target& target, Method method, TList<T...>, const TValues<T...>& values) {
  return [&]<size_t... I>(std::index_sequence<I...>) -> decltype(auto) {
    return (target.*method)(T::Pass(std::get<I>(values))...);
  }(std::index_sequence_for<T...>{});
}

// "name=value,..." of a call for the trace log. A leading "a" before a
// capital only keeps a name off a keyword ("aDelete"): the trace drops it.
std::string TraceLabel(const char* name);
template <class... T, class... A>
std::string TraceFields(const char* const* labels, TList<T...>, A&&... values) {
  std::string out;
  size_t i = 0;
  ((out += (i ? "," : "") + TraceLabel(labels[i]) + "=" + T::Trace(values), ++i), ...);
  return out;
}

// The catalogue's field text: "u32 i32 f64 ..." (empty: no fields).
template <class... T>
std::string FieldNames(TList<T...>) {
  std::string out;
  ((out += (out.empty() ? "" : " ") + std::string(T::kName)), ...);
  return out;
}

}  // namespace wire
