// A session that records every call with its fields as text, and a routine
// that calls every operation a client sends with distinct values, so that a
// field read in the wrong order or width shows as a different record. Both
// follow from the operation list (rpc/RemoteOperations.h).
#pragma once

#include <fmt/format.h>

#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "rpc/BrowserClientIntf.h"

namespace catalogue {

inline std::string Quoted(const std::string& s) {
  std::string out = "\"";
  for (unsigned char ch : s) out += (ch >= 32 && ch < 127) ? std::string(1, static_cast<char>(ch)) : fmt::format("\\x{:02x}", ch);
  return out + "\"";
}
inline std::string StreamText(TStream& s) {
  std::string bytes(static_cast<size_t>(s.Size()), '\0');
  s.SetPosition(0);
  if (!bytes.empty()) s.Read(bytes.data(), bytes.size());
  return Quoted(bytes);
}
inline std::string Packed(const void* records, int32_t count, int32_t size) {
  const auto* b = static_cast<const unsigned char*>(records);
  return Quoted(std::string(reinterpret_cast<const char*>(b), static_cast<size_t>(count < 0 ? 0 : count) * size));
}

// "Name(field,field,...)": numbers in decimal, strings quoted, packed
// records as the bytes their count (the i32 before them) covers.
class TCallText {
 public:
  explicit TCallText(const char* name) : fText(std::string(name) + "(") {}
  void Add(wire::I32, int32_t v) {
    fLastI32 = v;
    Field(std::to_string(v));
  }
  void Add(wire::U32, uint32_t v) { Field(std::to_string(v)); }
  void Add(wire::U16, uint16_t v) { Field(std::to_string(v)); }
  void Add(wire::U8, uint8_t v) { Field(std::to_string(v)); }
  void Add(wire::F64, double v) { Field(fmt::format("{}", v)); }
  void Add(wire::Str, const std::string& v) { Field(Quoted(v)); }
  template <int32_t Size>
  void Add(wire::TRaw<Size>, const void* records) {
    Field(Packed(records, fLastI32, Size));
  }
  void Add(wire::Stream, TStream& v) { Field(StreamText(v)); }
  std::string Text() const { return fText + ")"; }

 private:
  void Field(const std::string& text) { fText += (fFields++ ? "," : "") + text; }
  std::string fText;
  int fFields = 0;
  int32_t fLastI32 = 0;
};

template <class... T, class... A>
std::string CallText(const char* name, wire::TList<T...>, A&&... values) {
  TCallText text(name);
  (text.Add(T{}, values), ...);
  return text.Text();
}

class TRecordingClient : public IBrowserClient {
 public:
  std::vector<std::string> Calls;
#define CV_RECORDING_METHOD(Number, Slot, Name, Form, ...)                                                     \
  CV_OP_HAS_METHOD_##Form(CV_OP_RESULT_##Form Name(CV_MAP(CV_FIELD_PARAM, __VA_ARGS__)) override {             \
    Calls.push_back(CallText(#Name, TOperation<op##Name>::Fields{} __VA_OPT__(, ) CV_MAP(CV_FIELD_ARG, __VA_ARGS__))); \
    return CV_OP_RESULT_##Form();                                                                              \
  })
  CV_REMOTE_OPERATIONS(CV_RECORDING_METHOD)
#undef CV_RECORDING_METHOD
};

// A value for field `index` of operation `op`, distinct from the others.
template <class T>
typename T::Value Sample(int op, int index) {
  const int n = op * 1000 + index + 1;
  if constexpr (std::is_same_v<typename T::Value, std::string>)
    return fmt::format("field-{}-{}", op, index) + std::string("\x00\xff", 2);
  else if constexpr (std::is_same_v<typename T::Value, double>)
    return op + (index + 1) / 1000.0 + 0.00005;
  else if constexpr (std::is_same_v<typename T::Value, int32_t>)
    return -n;
  else if constexpr (std::is_same_v<typename T::Value, uint32_t>)
    return 0x80000000u + static_cast<uint32_t>(n);
  else if constexpr (std::is_same_v<typename T::Value, uint16_t>)
    return static_cast<uint16_t>(0x8000 + n);
  else
    return static_cast<uint8_t>(op * 7 + index * 3 + 1);
}

template <class T>
constexpr bool kPacked = std::is_same_v<typename T::Arg, const void*>;

// Calls the operation with a sample for each field (packed records need a
// count that fits: those are called by hand below). Reserved35 sends nothing.
template <TRemoteOp Op, class... T, class Method>
void CallWithSamples(IBrowserClient& c, Method method, wire::TList<T...>) {
  if constexpr (Op != opReserved35 && !(kPacked<T> || ...)) {
    [&]<size_t... I>(std::index_sequence<I...>) {
      const wire::TValues<T...> values{Sample<T>(Op, static_cast<int>(I))...};
      wire::CallWith(c, method, wire::TList<T...>{}, values);
    }(std::index_sequence_for<T...>{});
  }
}

// Calls every operation a client sends (not Reserved35, which sends
// nothing, nor SendMessage, which only the server sends, nor
// ResourcePutCommit, which only the server builds).
inline void CallEveryOperation(IBrowserClient& c) {
#define CV_SAMPLE_CALL_quiet(Name) CallWithSamples<op##Name>(c, &IBrowserClient::Name, TOperation<op##Name>::Fields{});
#define CV_SAMPLE_CALL_traced CV_SAMPLE_CALL_quiet
#define CV_SAMPLE_CALL_own CV_SAMPLE_CALL_quiet
#define CV_SAMPLE_CALL_message(Name)
#define CV_SAMPLE_CALL_local(Name)
#define CV_SAMPLE_CALL_hello(Name)
#define CV_SAMPLE_CALL_close(Name)
#define CV_SAMPLE_CALL(Number, Slot, Name, Form, ...) CV_SAMPLE_CALL_##Form(Name)
  CV_REMOTE_OPERATIONS(CV_SAMPLE_CALL)
#undef CV_SAMPLE_CALL

  static const uint8_t link[2 * kLinkCheckRecordSize] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17,
                                                        18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34};
  static const uint8_t flags[3 * kBookmarkFlagsRecordSize] = {9, 0, 0, 0, 1, 10, 0, 0, 0, 2, 11, 0, 0, 0, 3};
  c.BookmarkVerify(-58071, 2, link);
  c.BookmarkSetFlags(-61074, 3, flags);
}

}  // namespace catalogue
