/*
 * Turns console text into checked values. A line is split at its first bars into token, kind, id
 * and payload, and the payload can then go to the parser for its shape: JSON, a keyed answer or a
 * chunk. Pieces of a large message pass through TChunkJoiner, whose joined text carries no token
 * and is split again by ParseFrameBody or TakeFrameBody. Bad input shows as a false result or a
 * verdict. The joiner alone keeps state between calls, so the pieces of one message must all reach
 * the same joiner.
 */
#include "web/host/FrameProtocol.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <charconv>

namespace {

constexpr size_t kMaxKeyLength = 64;
constexpr size_t kMaxKindLength = 16;

// The bar is not among these characters, so a key can never run into the field after it.
bool IsKeyChar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.' || c == '_' ||
         c == '-';
}

bool IsKind(std::string_view kind) {
  if (kind.empty() || kind.size() > kMaxKindLength) return false;
  for (char c : kind)
    if (c < 'a' || c > 'z') return false;
  return true;
}

// Splits "kind|id|payload": kind and id into `out`, and where the payload
// starts.
bool SplitHead(std::string_view body, TFrameLine& out, size_t& payloadAt) {
  // Only the first two bars divide the text, so a payload may hold bars itself: "frame|a.1|x|y"
  // has them at 5 and 9, and the payload "x|y" starts at 10.
  const size_t kindEnd = body.find('|');
  if (kindEnd == std::string_view::npos) return false;
  const size_t idEnd = body.find('|', kindEnd + 1);
  if (idEnd == std::string_view::npos) return false;
  const std::string_view kind = body.substr(0, kindEnd);
  const std::string_view id = body.substr(kindEnd + 1, idEnd - kindEnd - 1);
  // Both parts are checked before `out` is written, so a refused head leaves it as it was.
  if (!IsKind(kind) || !IsFrameKey(id)) return false;
  out.Kind.assign(kind);
  out.Id.assign(id);
  payloadAt = idEnd + 1;
  return true;
}

bool SplitBody(std::string_view body, TFrameLine& out) {
  size_t payloadAt = 0;
  if (!SplitHead(body, out, payloadAt)) return false;
  out.Payload.assign(body.substr(payloadAt));
  return true;
}

bool ReadUint(std::string_view text, uint32_t& value) {
  // Nine digits reach 999999999 at most, which fits into 32 bits.
  if (text.empty() || text.size() > 9) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be digits: "12x" stops at the x and is refused.
  return ec == std::errc() && end == text.data() + text.size();
}

QJsonObject JsonObject(std::string_view payload, bool& ok) {
  QJsonParseError error;
  const QJsonDocument doc =
      QJsonDocument::fromJson(QByteArray(payload.data(), static_cast<qsizetype>(payload.size())), &error);
  ok = error.error == QJsonParseError::NoError && doc.isObject();
  return ok ? doc.object() : QJsonObject();
}

// A missing member, or one that is not a string, gives "".
std::string Text(const QJsonObject& object, const char* name) {
  return object.value(QLatin1String(name)).toString().toStdString();
}

}  // namespace

bool IsFrameKey(std::string_view key) {
  if (key.empty() || key.size() > kMaxKeyLength) return false;
  for (char c : key)
    if (!IsKeyChar(c)) return false;
  return true;
}

std::string_view RequestFrameKey(std::string_view requestId) {
  // Keys may contain dots themselves, so the last one divides: "a.b.12" names the frame "a.b". The
  // result is a view into `requestId` and lives no longer than its text.
  const size_t dot = requestId.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == requestId.size()) return {};
  for (size_t i = dot + 1; i < requestId.size(); ++i)
    if (requestId[i] < '0' || requestId[i] > '9') return {};
  return requestId.substr(0, dot);
}

TLineVerdict ParseFrameLine(std::string_view line, std::string_view token, TFrameLine& out,
                            std::string_view& payload) {
  const size_t tokenEnd = line.find('|');
  if (tokenEnd == std::string_view::npos) return TLineVerdict::Foreign;
  const std::string_view given = line.substr(0, tokenEnd);
  const std::string_view body = line.substr(tokenEnd + 1);
  size_t payloadAt = 0;
  if (given != token) {
    // A line of our shape under another token is somebody imitating the
    // frame script; anything else is the page's own logging.
    TFrameLine ignored;
    // The head goes into a throwaway line, so `out` stays untouched unless the token matches.
    return SplitHead(body, ignored, payloadAt) ? TLineVerdict::Forged : TLineVerdict::Foreign;
  }
  if (!SplitHead(body, out, payloadAt)) return TLineVerdict::Malformed;
  payload = body.substr(payloadAt);
  return TLineVerdict::Report;
}

TLineVerdict ParseFrameLine(std::string_view line, std::string_view token, TFrameLine& out) {
  std::string_view payload;
  const TLineVerdict verdict = ParseFrameLine(line, token, out, payload);
  if (verdict == TLineVerdict::Report) out.Payload.assign(payload);
  return verdict;
}

bool ParseFrameBody(std::string_view body, TFrameLine& out) { return SplitBody(body, out); }

bool TakeFrameBody(std::string&& body, TFrameLine& out) {
  size_t payloadAt = 0;
  // On failure the body has not been moved from and the caller still has it.
  if (!SplitHead(body, out, payloadAt)) return false;
  // The payload keeps the body's buffer: no second copy of a large message.
  out.Payload = std::move(body);
  // Cuts off the head in place; Kind and Id are copies by now and do not depend on it.
  out.Payload.erase(0, payloadAt);
  return true;
}

// Use `report` only after true: a refusal part way through leaves it partly filled.
bool ParseFrameReport(std::string_view payload, TFrameReport& report) {
  bool ok = false;
  const QJsonObject object = JsonObject(payload, ok);
  if (!ok) return false;
  report = TFrameReport();
  report.ParentKey = Text(object, "p");
  if (!report.ParentKey.empty() && !IsFrameKey(report.ParentKey)) return false;
  const double index = object.value(QLatin1String("i")).toDouble(-1);
  // The range is checked before the cast, as converting a double that does not fit into an int is
  // undefined. A missing "i" arrives here as -1.
  if (!(index >= -1 && index < 1e6)) return false;
  report.Index = static_cast<int>(index);
  // A top page has no position; a frame must have one.
  if (report.ParentKey.empty() != (report.Index < 0)) return false;
  report.URL = Text(object, "u");
  report.Title = Text(object, "t");
  report.Frameset = object.value(QLatin1String("fs")).toInt() == 1;
  report.Holder = Text(object, "h");
  report.LastModified = Text(object, "lm");
  report.Referrer = Text(object, "r");
  report.Name = Text(object, "n");
  report.Background = Text(object, "bg");
  report.Complete = object.value(QLatin1String("c")).toInt() == 1;
  // A loaded document counts as parsed even when "d" is not set.
  report.Ready = report.Complete || object.value(QLatin1String("d")).toInt() == 1;
  for (const QJsonValue& pair : object.value(QLatin1String("m")).toArray()) {
    const QJsonArray items = pair.toArray();
    // An entry that is not a pair is skipped and does not fail the report.
    if (items.size() != 2) continue;
    report.Meta.emplace_back(items[0].toString().toStdString(), items[1].toString().toStdString());
  }
  return true;
}

bool ParseSelectionAnswer(std::string_view answer, TSelectionAnswer& selection) {
  bool ok = false;
  const QJsonObject object = JsonObject(answer, ok);
  // Cleared before the check, so a failed parse does not leave an earlier selection behind.
  selection = TSelectionAnswer();
  if (!ok) return false;
  selection.Html = Text(object, "h");
  selection.Text = Text(object, "t");
  return true;
}

namespace {

void AppendTexts(const QJsonArray& array, std::vector<std::string>& out) {
  // Appends to what `out` holds; the callers clear it first.
  out.reserve(out.size() + static_cast<size_t>(array.size()));
  for (const QJsonValue& value : array) out.push_back(value.toString().toStdString());
}

}  // namespace

bool ParseHitNames(std::string_view answer, std::vector<std::string>& names) {
  names.clear();
  QJsonParseError error{};
  const QJsonDocument document =
      QJsonDocument::fromJson(QByteArray(answer.data(), static_cast<qsizetype>(answer.size())), &error);
  if (error.error != QJsonParseError::NoError || !document.isArray()) return false;
  AppendTexts(document.array(), names);
  return true;
}

bool ParseFoundMarks(std::string_view piece, std::vector<std::string>& found, std::vector<std::string>& names,
                     std::vector<std::string>* marks) {
  found.clear();
  names.clear();
  if (marks) marks->clear();
  bool ok = false;
  const QJsonObject object = JsonObject(piece, ok);
  // "f" and "n" must be present as arrays, even if empty, while "m" may be missing.
  if (!ok || !object.value(QLatin1String("f")).isArray() || !object.value(QLatin1String("n")).isArray()) return false;
  AppendTexts(object.value(QLatin1String("f")).toArray(), found);
  AppendTexts(object.value(QLatin1String("n")).toArray(), names);
  if (marks) AppendTexts(object.value(QLatin1String("m")).toArray(), *marks);
  return true;
}

bool ParseContextReport(std::string_view payload, TContextReport& report) {
  bool ok = false;
  const QJsonObject object = JsonObject(payload, ok);
  if (!ok) return false;
  report.Href = Text(object, "href");
  report.Text = Text(object, "text");
  report.Image = Text(object, "img");
  report.Alt = Text(object, "alt");
  report.Area = object.value(QLatin1String("area")).toInt() == 1;
  return true;
}

bool SplitAnswer(std::string_view payload, std::string& frameKey, std::string& text) {
  const size_t bar = payload.find('|');
  if (bar == std::string_view::npos || !IsFrameKey(payload.substr(0, bar))) return false;
  frameKey.assign(payload.substr(0, bar));
  text.assign(payload.substr(bar + 1));
  return true;
}

bool TakeAnswer(std::string&& payload, std::string& frameKey, std::string& text) {
  const size_t bar = payload.find('|');
  if (bar == std::string::npos || !IsFrameKey(std::string_view(payload).substr(0, bar))) return false;
  // The key has to be copied out before the move, which takes the buffer it stands in.
  frameKey.assign(payload, 0, bar);
  text = std::move(payload);
  text.erase(0, bar + 1);
  return true;
}

TChunkJoiner::TResult TChunkJoiner::Add(const TFrameLine& chunk, std::string& whole) {
  return Add(chunk.Id, chunk.Payload, whole);
}

// Takes one piece, such as "0/3|abc": sequence 0 of 3 with the text "abc". Sequence numbers start
// at 0, so the last piece here is 2/3.
TChunkJoiner::TResult TChunkJoiner::Add(const std::string& id, std::string_view payload, std::string& whole) {
  const size_t slash = payload.find('/');
  const size_t bar = payload.find('|');
  uint32_t seq = 0, count = 0;
  // The slash must come before the bar, as one found later belongs to the piece. With the present
  // limits a count may be 2 to 257. A bad header also discards what was already joined under this
  // id.
  if (slash == std::string_view::npos || bar == std::string_view::npos || slash > bar ||
      !ReadUint(payload.substr(0, slash), seq) || !ReadUint(payload.substr(slash + 1, bar - slash - 1), count) ||
      count < 2 || seq >= count || count > kFrameMessageLimit / kFrameChunkSize + 1) {
    fPending.erase(id);
    return TResult::Dropped;
  }
  const std::string_view piece = payload.substr(bar + 1);
  auto it = fPending.find(id);
  if (seq == 0) {
    // A new first piece restarts its message. The old one goes before the count below, so it does
    // not push out another message.
    if (it != fPending.end()) fPending.erase(it);
    if (fPending.size() >= kFramePendingMessages) {
      // The oldest message gives way: its frame is slow or lying.
      auto oldest = fPending.begin();
      for (auto p = fPending.begin(); p != fPending.end(); ++p)
        if (p->second.Age < oldest->second.Age) oldest = p;
      fPending.erase(oldest);
    }
    it = fPending.emplace(id, TPartial{0, count, std::string(), ++fClock}).first;
    // Room for the whole message at once, judged by the first piece:
    // growing a large message piece by piece copies it again and again.
    it->second.Text.reserve(std::min(size_t(count) * (piece.size() + 16), kFrameMessageLimit));
  } else if (it == fPending.end()) {
    // Its first piece never came or its message was dropped, so the remaining pieces of a dropped
    // message end here too.
    return TResult::Dropped;
  }
  TPartial& partial = it->second;
  // Refuses a skipped or repeated piece, a changed count and text beyond the limit. After piece 0,
  // Next is 1, so piece 2 or a second piece 1 later on ends the message.
  if (seq != partial.Next || count != partial.Count || partial.Text.size() + piece.size() > kFrameMessageLimit) {
    fPending.erase(it);
    return TResult::Dropped;
  }
  partial.Text.append(piece);
  if (++partial.Next < partial.Count) return TResult::Pending;
  // Move the text out before the erase, which destroys the entry `partial` refers to.
  whole = std::move(partial.Text);
  fPending.erase(it);
  return TResult::Whole;
}
