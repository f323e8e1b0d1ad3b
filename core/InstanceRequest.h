// What a later copy of the program asks of the running one over the
// single-instance socket: the line "forward\n" (come forward), then any
// number of shell requests, each a topic and one macro line, both as a
// 4-byte little-endian length and the bytes:
//   "forward\n" { u32 topic length, topic, u32 line length, line }*
// A macro line is a prefix, ":" and the document, for example
// "htmlfile:/home/ana/page.html" or "http:https://example.org/".
//
// The running copy reads at most kMaxInstanceRequest bytes. A request that
// does not start with "forward\n", is longer, or ends inside a record is
// refused whole. Single records are left out, and traced, when their topic
// is neither "OpenFile" nor "ImportFile", their line has no ":", or either
// is not UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

inline constexpr size_t kMaxInstanceRequest = 64 * 1024;
inline constexpr std::string_view kComeForwardRequest = "forward\n";
inline constexpr const char* kTopicOpenFile = "OpenFile";
inline constexpr const char* kTopicImportFile = "ImportFile";

struct TShellMacro {
  std::string Topic;
  std::string Line;
  bool operator==(const TShellMacro&) const = default;
};

// The request for these macros. A macro that would take it past the limit
// is left out (traced), so the rest still arrive.
std::string EncodeInstanceRequest(const std::vector<TShellMacro>& macros);
// The macros of a request; false when the request is refused whole.
bool DecodeInstanceRequest(std::string_view bytes, std::vector<TShellMacro>& macros);

// The document of a macro line: what follows its first ":". False when the
// line has no ":".
bool MacroDocument(const std::string& line, std::string& document);
