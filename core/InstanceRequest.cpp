/*
 * Converts shell macros to one byte string and back. EncodeInstanceRequest appends records behind
 * the greeting while they fit; DecodeInstanceRequest checks size and greeting first, then consumes
 * a shrinking view field by field. Both sides apply the same size limit, so a request built here
 * is not refused for its length. MacroDocument splits the document off a macro line.
 */
#include "core/InstanceRequest.h"

#include <QUtf8StringView>
#include <cstdint>

#include "core/debug.h"

namespace {

bool IsUtf8(std::string_view text) {
  return QUtf8StringView(text.data(), static_cast<qsizetype>(text.size())).isValidUtf8();
}

void PutLength(std::string& out, size_t length) {
  // The lowest byte goes first: a length of 300 is written as 44, 1, 0, 0.
  for (int i = 0; i < 4; ++i) out += static_cast<char>((length >> (8 * i)) & 0xFF);
}

// Reads one length-prefixed field; false when the bytes end first.
bool TakeField(std::string_view& rest, std::string_view& field) {
  if (rest.size() < 4) return false;
  uint32_t length = 0;
  // Going through unsigned char keeps a byte of 128 or more from being sign-extended into the
  // higher bytes.
  for (int i = 0; i < 4; ++i) length |= static_cast<uint32_t>(static_cast<unsigned char>(rest[i])) << (8 * i);
  rest.remove_prefix(4);
  // The prefix is already gone from rest, so the length is compared with the bytes that follow it
  // and no sum can overflow.
  if (length > rest.size()) return false;
  field = rest.substr(0, length);
  rest.remove_prefix(length);
  return true;
}

bool KnownTopic(std::string_view topic) { return topic == kTopicOpenFile || topic == kTopicImportFile; }

}  // namespace

std::string EncodeInstanceRequest(const std::vector<TShellMacro>& macros) {
  std::string out(kComeForwardRequest);
  for (const TShellMacro& macro : macros) {
    // The 8 covers the two length fields: "OpenFile" with a line of 20 bytes takes 36.
    const size_t size = 8 + macro.Topic.size() + macro.Line.size();
    if (out.size() + size > kMaxInstanceRequest) {
      DSA("Instance request: %s request of %d bytes left out (too long)", macro.Topic, static_cast<int>(size));
      continue;
    }
    PutLength(out, macro.Topic.size());
    out += macro.Topic;
    PutLength(out, macro.Line.size());
    out += macro.Line;
  }
  return out;
}

bool DecodeInstanceRequest(std::string_view bytes, std::vector<TShellMacro>& macros) {
  macros.clear();
  if (bytes.size() > kMaxInstanceRequest) {
    DSA("Instance request refused: %d bytes", static_cast<int>(bytes.size()));
    return false;
  }
  if (bytes.substr(0, kComeForwardRequest.size()) != kComeForwardRequest) {
    DS("Instance request refused: not a request of this program");
    return false;
  }
  std::string_view rest = bytes.substr(kComeForwardRequest.size());
  // Records gather here first, so a request cut short after good records leaves macros empty.
  std::vector<TShellMacro> found;
  while (!rest.empty()) {
    std::string_view topic, line;
    if (!TakeField(rest, topic) || !TakeField(rest, line)) {
      DS("Instance request refused: a record is cut short");
      return false;
    }
    if (!IsUtf8(topic) || !IsUtf8(line)) {
      DS("Instance request: a record that is not UTF-8 is left out");
    } else if (!KnownTopic(topic)) {
      DSA("Instance request: unknown topic \"%s\" left out", std::string(topic));
    } else if (line.find(':') == std::string_view::npos) {
      DSA("Instance request: %s line without \":\" left out", std::string(topic));
    } else {
      found.push_back({std::string(topic), std::string(line)});
    }
  }
  macros = std::move(found);
  return true;
}

bool MacroDocument(const std::string& line, std::string& document) {
  const size_t colon = line.find(':');
  if (colon == std::string::npos) return false;
  document = line.substr(colon + 1);
  return true;
}
