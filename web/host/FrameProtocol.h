// The frame script's reports, read from console lines: the one parser of
// what pages (and so anyone) can write to the console.
//
// A line is "token|kind|id|payload". The token is the process's random
// report token: the frame script, in its own script world, is the only
// writer that knows it, so it alone authenticates a line (the console's
// source id can be faked by a page). Kinds:
//   frame   id = the frame's key; payload a JSON object: "p" parent's key
//           ("" for the top page), "i" position among the parent's frames,
//           "u" URL, "t" title, "fs" 1 for a FRAMESET root, "h" the element
//           holding the frame ("FRAME", "IFRAME", ""), "m" META [name,
//           content] pairs, "lm" last-modified text, "bg" the BODY's
//           background attribute as written, "d" 1 once parsed
//           (DOMContentLoaded), "c" 1 once loaded
//   gone    id = the frame's key: its document is going
//   sel     id = the frame's key; payload its selected text ("" unless text)
//   focus   id = the frame's key: it holds the focus
//   ctx     id = the frame's key; payload JSON of the element under a right
//           click: "href", "text", "img", "alt", "area" (1 for a map area)
//   pick    id = the frame's key; payload the ID of the command picture of
//           a snippet page the user clicked
//   answer  id = request id; payload "<frame key>|<text>"
//   part    id = request id; payload "<frame key>|<text>": a piece of an
//           answer that comes in pieces, in order; the answer ends it
//   fail    id = request id; payload "<frame key>|<reason>"
//   chunk   id = message id; payload "<seq>/<count>|<piece>": a message
//           above 256 KiB in pieces, which joined give "kind|id|payload"
// Keys and ids are 1 to 64 characters of [0-9A-Za-z._-]. A request id is
// "<frame key>.<number>": the frame named in it runs the command.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

inline constexpr size_t kFrameChunkSize = 256 * 1024;          // the frame script's piece size
inline constexpr size_t kFrameMessageLimit = 64 * 1024 * 1024;  // a whole message, joined
inline constexpr size_t kFramePendingMessages = 8;              // messages being joined at once

struct TFrameLine {
  std::string Kind;
  std::string Id;
  std::string Payload;
};

enum class TLineVerdict {
  Report,     // ours: Kind, Id and Payload filled
  Foreign,    // an ordinary console line of the page
  Forged,     // looks like a report but carries another token
  Malformed,  // our token, but not a report
};

// Reads one console line. `token` must not be empty. The second form leaves
// the payload in the line (`payload` views it) and fills Kind and Id only.
TLineVerdict ParseFrameLine(std::string_view line, std::string_view token, TFrameLine& out);
TLineVerdict ParseFrameLine(std::string_view line, std::string_view token, TFrameLine& out,
                            std::string_view& payload);
// The same for a joined message, which carries no token; Take... hands the
// body's buffer on to the payload (no second copy of a large message).
bool ParseFrameBody(std::string_view body, TFrameLine& out);
bool TakeFrameBody(std::string&& body, TFrameLine& out);
bool IsFrameKey(std::string_view key);
// The frame key a request id names; empty when the id is not a request id.
std::string_view RequestFrameKey(std::string_view requestId);

struct TFrameReport {
  std::string ParentKey;
  int Index = -1;
  std::string URL;
  std::string Title;
  bool Frameset = false;
  std::string Holder;
  std::vector<std::pair<std::string, std::string>> Meta;
  std::string LastModified;
  std::string Referrer;
  std::string Name;
  std::string Background;
  bool Ready = false;
  bool Complete = false;
};
bool ParseFrameReport(std::string_view payload, TFrameReport& report);

// The answer of the "selection" command: {"h": range HTML, "t": its text}.
struct TSelectionAnswer {
  std::string Html, Text;
};
bool ParseSelectionAnswer(std::string_view answer, TSelectionAnswer& selection);

// The answer of the "hits" command: a JSON array of the marks' "name"
// attributes. False (and no names) for anything else; an entry that is not a
// string counts as "".
bool ParseHitNames(std::string_view answer, std::vector<std::string>& names);

// A piece of the "findwords" answer: {"f": [found texts new in it], "n":
// [the names of its hits, in document order]}, the answer itself also "m":
// [the names of every mark made, in document order] (`marks`, left empty
// without it). False for anything else; entries that are not strings count
// as "".
bool ParseFoundMarks(std::string_view piece, std::vector<std::string>& found, std::vector<std::string>& names,
                     std::vector<std::string>* marks = nullptr);

struct TContextReport {
  std::string Href, Text, Image, Alt;
  bool Area = false;
};
bool ParseContextReport(std::string_view payload, TContextReport& report);

// "<frame key>|<text>" of answers and failures; Take... hands the payload's
// buffer on to the text.
bool SplitAnswer(std::string_view payload, std::string& frameKey, std::string& text);
bool TakeAnswer(std::string&& payload, std::string& frameKey, std::string& text);

// Joins chunked messages. Pieces must come in order; a message whose pieces
// break the order, exceed the limit or crowd out older ones is dropped.
class TChunkJoiner {
 public:
  enum class TResult { Pending, Whole, Dropped };
  // `whole` receives the joined "kind|id|payload" on Whole.
  TResult Add(const TFrameLine& chunk, std::string& whole);
  // The same from a chunk's id and payload as they stand in its line.
  TResult Add(const std::string& id, std::string_view payload, std::string& whole);
  size_t PendingCount() const { return fPending.size(); }

 private:
  struct TPartial {
    uint32_t Next = 0;
    uint32_t Count = 0;
    std::string Text;
    uint64_t Age = 0;
  };
  std::map<std::string, TPartial> fPending;
  uint64_t fClock = 0;
};
