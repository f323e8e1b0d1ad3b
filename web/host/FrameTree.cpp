/*
 * Turns the frame script's console lines into changes of a frame tree and a list of events for the
 * host to deliver. Feed checks and joins the lines, Apply sorts them by kind, ApplyFrame keeps
 * places and their documents, and ApplyAnswer matches answers to the calls Issue registered.
 * Nothing here calls a listener or a callback: the events are appended to the caller's vector and
 * run after the tree has changed. fPlaces and fKeys must change together, as a key left behind
 * would let a replaced document still speak for its place.
 */
#include "web/host/FrameTree.h"

#include <algorithm>

namespace {

// Blanks and control characters off both ends, as every selection the
// program shows is trimmed.
std::string TrimBlanks(std::string_view text) {
  // Text of blanks alone ends with begin equal to end and gives "". The unsigned casts keep bytes
  // from 0x80 up, as in UTF-8 letters, from counting as negative and being cut. " a b\n" gives
  // begin 1 and end 4, so "a b".
  size_t begin = 0, end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= 0x20) ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 0x20) --end;
  return std::string(text.substr(begin, end - begin));
}

// Compares the same fields that fill in ApplyFrame writes. A field added there but not here would
// change without an event.
bool SameDocumentFacts(const TFrameSnapshot& a, const TFrameSnapshot& b) {
  return a.URL == b.URL && a.Title == b.Title && a.Frameset == b.Frameset && a.FramesetId == b.FramesetId &&
         a.Meta == b.Meta && a.LastModified == b.LastModified && a.Referrer == b.Referrer && a.Name == b.Name &&
         a.Background == b.Background &&
         a.Ready == b.Ready && a.Complete == b.Complete;
}

}  // namespace

const char* TFrameTree::Feed(std::string_view line, std::vector<TFrameEvent>& events) {
  // One console line may at most carry a whole message of the limit.
  if (line.size() > kFrameMessageLimit + 1024) return "frame report above the size limit";
  TFrameLine parsed;
  std::string_view payload;  // left in the line: a chunk goes straight into its message
  switch (ParseFrameLine(line, fToken, parsed, payload)) {
    case TLineVerdict::Foreign:
      return nullptr;
    case TLineVerdict::Forged:
      return "frame report without the token";
    case TLineVerdict::Malformed:
      return "malformed frame report";
    case TLineVerdict::Report:
      break;
  }
  if (parsed.Kind != "chunk") {
    // Copied because Apply may move the payload out, while the view still points into the caller's
    // line.
    parsed.Payload.assign(payload);
    return Apply(parsed, events);
  }
  std::string whole;
  switch (fJoiner.Add(parsed.Id, payload, whole)) {
    case TChunkJoiner::TResult::Pending:
      return nullptr;
    case TChunkJoiner::TResult::Dropped:
      return "broken chunked frame report";
    case TChunkJoiner::TResult::Whole:
      break;
  }
  TFrameLine joined;
  // A joined message that is itself a chunk is refused, so joining never nests.
  if (!TakeFrameBody(std::move(whole), joined) || joined.Kind == "chunk") return "malformed chunked frame report";
  return Apply(joined, events);
}

// The first four kinds are handled before the key lookup: a frame report may bring a key not yet
// known, and the Id of an answer is a request id. A refused report returns before the push, so it
// leaves no event.
const char* TFrameTree::Apply(TFrameLine& line, std::vector<TFrameEvent>& events) {
  if (line.Kind == "frame") return ApplyFrame(line, events);
  if (line.Kind == "answer") return ApplyAnswer(line, true, true, events);
  if (line.Kind == "fail") return ApplyAnswer(line, false, true, events);
  if (line.Kind == "part") return ApplyAnswer(line, true, false, events);
  TPlace* place = PlaceOfKey(line.Id);
  if (!place) return "frame report for an unknown frame";
  const int id = place->Snap.Id;
  TFrameEvent event;
  event.FrameId = id;
  if (line.Kind == "gone") {
    // Erased while place->Key still holds the key. The place and its children stay until
    // RemoveIfVacant, and waiting calls are dropped without an Answer event.
    fKeys.erase(place->Key);
    place->Key.clear();
    place->Selection.clear();
    DropCalls(id);
    event.Kind = TFrameEvent::Vacated;
    event.Serial = place->Snap.DocumentSerial;
  } else if (line.Kind == "sel") {
    place->Selection = TrimBlanks(line.Payload);
    // fClock is a counter, not a time: a higher number means a later selection, which SelectedText
    // relies on.
    place->SelectionTime = ++fClock;
    event.Kind = TFrameEvent::Selection;
  } else if (line.Kind == "focus") {
    fActiveId = id;
    event.Kind = TFrameEvent::Active;
  } else if (line.Kind == "ctx") {
    if (!ParseContextReport(line.Payload, event.ContextReport)) return "malformed context report";
    event.Kind = TFrameEvent::Context;
  } else if (line.Kind == "pick") {
    if (line.Payload.empty() || line.Payload.size() > kMaxPictureIdLength) return "malformed picture click";
    event.Kind = TFrameEvent::Picked;
    event.Text = std::move(line.Payload);
  } else {
    return "frame report of an unknown kind";
  }
  events.push_back(std::move(event));
  return nullptr;
}

// A known key updates its document, a new key at a known parent and index replaces the document
// there, and otherwise a new place is made.
const char* TFrameTree::ApplyFrame(const TFrameLine& line, std::vector<TFrameEvent>& events) {
  TFrameReport report;
  if (!ParseFrameReport(line.Payload, report)) return "malformed frame report";
  auto fill = [&report](TFrameSnapshot& snap, int parentId) {
    snap.URL = report.URL;
    snap.Title = report.Title;
    snap.Frameset = report.Frameset;
    // Under parent 3, a "FRAME" holder gives 3 and any other holder gives 0.
    snap.FramesetId = report.Holder == "FRAME" ? parentId : 0;
    snap.Meta = report.Meta;
    snap.LastModified = report.LastModified;
    snap.Referrer = report.Referrer;
    snap.Name = report.Name;
    snap.Background = report.Background;
    snap.Ready = report.Ready;
    snap.Complete = report.Complete;
  };

  if (TPlace* known = PlaceOfKey(line.Id)) {
    // A later report of a document the tree knows: its facts changed.
    TFrameSnapshot before = known->Snap;
    // The parent is taken from the place, so a later report cannot move a document in the tree.
    fill(known->Snap, known->Snap.ParentId);
    // Ready and Complete only rise within one document. This is settled before the comparison, so
    // a late report that merely says "not ready" counts as no change.
    known->Snap.Ready = before.Ready || report.Ready;
    known->Snap.Complete = before.Complete || report.Complete;
    if (SameDocumentFacts(before, known->Snap)) return nullptr;
    TFrameEvent event;
    // Sent as Complete just on the step from false to true; a title arriving afterwards is
    // Changed. A document already complete in its first report gets Created alone.
    event.Kind = known->Snap.Complete && !before.Complete ? TFrameEvent::Complete : TFrameEvent::Changed;
    event.Frame = known->Snap;
    events.push_back(std::move(event));
    return nullptr;
  }

  // 0 stands for no parent. It cannot clash with a place, as ids start at 1.
  int parentId = 0;
  int depth = 0;
  if (!report.ParentKey.empty()) {
    TPlace* parent = PlaceOfKey(report.ParentKey);
    if (!parent) return "frame report under an unknown parent";
    parentId = parent->Snap.Id;
    depth = parent->Snap.Depth + 1;
  }
  TPlace* place = nullptr;
  // Vacant places are found too, which is how a place keeps its id from one document to the next.
  for (auto& [id, candidate] : fPlaces)
    if (candidate.Snap.ParentId == parentId && candidate.Index == report.Index) place = &candidate;
  if (place) {
    // A new document in a known place: what the old one held is gone.
    const int id = place->Snap.Id;
    // The key is still set when the new document reports before the old one's goodbye. With it
    // erased, that late goodbye is refused as coming from an unknown frame.
    if (!place->Key.empty()) fKeys.erase(place->Key);
    DropCalls(id);
    RemoveChildren(id, events);
    place = &fPlaces[id];
    // Outdates a removal the host has planned: a document of serial 1 goes, the next raises this
    // to 2, and RemoveIfVacant with 1 then does nothing.
    ++place->Snap.DocumentSerial;
    place->Selection.clear();
  } else {
    // Vacant places count towards the limit as well.
    if (fPlaces.size() >= kMaxFramesPerHost) return "frame report past the frame limit";
    const int id = fNextId++;
    place = &fPlaces[id];
    place->Snap.Id = id;
    place->Snap.ParentId = parentId;
    place->Snap.Depth = depth;
    place->Snap.DocumentSerial = 1;
    place->Index = report.Index;
    if (parentId == 0) fTopId = id;
  }
  place->Key = line.Id;
  fKeys[line.Id] = place->Snap.Id;
  fill(place->Snap, parentId);
  TFrameEvent event;
  event.Kind = TFrameEvent::Created;
  event.Frame = place->Snap;
  events.push_back(std::move(event));
  return nullptr;
}

const char* TFrameTree::ApplyAnswer(TFrameLine& line, bool ok, bool last, std::vector<TFrameEvent>& events) {
  std::string key, text;
  // Each check comes before the call is touched, so a refused answer leaves it waiting.
  if (!TakeAnswer(std::move(line.Payload), key, text)) return "malformed frame answer";
  auto call = fCalls.find(line.Id);
  if (call == fCalls.end()) return "frame answer to no waiting call";
  // A page can make a frame answer a call meant for another one; only the
  // asked frame's answer ends the call.
  if (call->second.Key != key) return "frame answer from a frame that was not asked";
  if (!last && !call->second.Part) return "frame answer in parts to a call of one answer";
  TFrameEvent event;
  event.Kind = TFrameEvent::Answer;
  event.FrameId = call->second.FrameId;
  // A part copies its callback because more pieces may follow. The last answer can move it, as the
  // call is erased below; a second answer with that id then finds no call.
  event.Callback = last ? std::move(call->second.Callback) : call->second.Part;
  event.Ok = ok;
  event.Text = std::move(text);
  if (last) fCalls.erase(call);
  events.push_back(std::move(event));
  return nullptr;
}

void TFrameTree::RemoveIfVacant(int id, uint32_t serial, std::vector<TFrameEvent>& events) {
  auto it = fPlaces.find(id);
  if (it == fPlaces.end() || !it->second.Key.empty() || it->second.Snap.DocumentSerial != serial) return;
  RemovePlace(id, events);
}

// The id and call counters run on, so an id handed out before does not come to mean a later place
// or call.
void TFrameTree::Clear(std::vector<TFrameEvent>& events) {
  if (fTopId && fPlaces.count(fTopId)) RemovePlace(fTopId, events);
  // Places whose parent went without a trace (cannot happen through Feed).
  while (!fPlaces.empty()) RemovePlace(fPlaces.begin()->first, events);
  fCalls.clear();
  fTopId = 0;
}

std::string TFrameTree::Issue(int frameId, IBrowserHost::TFrameAnswer answer, IBrowserHost::TFrameAnswer part) {
  auto it = fPlaces.find(frameId);
  if (it == fPlaces.end() || it->second.Key.empty()) return std::string();
  // The counter is shared by all frames: key "k7" and count 3 give "k7.3". The key is also stored
  // in the call, for ApplyAnswer to compare with the one in the answer.
  std::string requestId = it->second.Key + "." + std::to_string(fNextCall++);
  fCalls[requestId] = TCall{frameId, it->second.Key, std::move(answer), std::move(part)};
  return requestId;
}

std::vector<TFrameSnapshot> TFrameTree::Frames() const {
  std::vector<TFrameSnapshot> out;
  AppendInOrder(0, out);
  return out;
}

bool TFrameTree::Frame(int id, TFrameSnapshot& frame) const {
  auto it = fPlaces.find(id);
  if (it == fPlaces.end()) return false;
  frame = it->second.Snap;
  return true;
}

std::string TFrameTree::KeyOf(int id) const {
  auto it = fPlaces.find(id);
  return it == fPlaces.end() ? std::string() : it->second.Key;
}

// Falls back to the top frame, which is 0 when the tree is empty.
int TFrameTree::ActiveFrame() const { return fPlaces.count(fActiveId) ? fActiveId : fTopId; }

std::string TFrameTree::SelectedText() const {
  // The focused frame wins even with an older selection; when it holds none, the highest
  // SelectionTime does.
  auto active = fPlaces.find(fActiveId);
  if (active != fPlaces.end() && !active->second.Selection.empty()) return active->second.Selection;
  // Without a focused frame holding one, the selection made last.
  const TPlace* latest = nullptr;
  for (const auto& [id, place] : fPlaces)
    if (!place.Selection.empty() && (!latest || place.SelectionTime > latest->SelectionTime)) latest = &place;
  return latest ? latest->Selection : std::string();
}

// Gives nullptr for a document that was replaced or said goodbye. The pointer stays good while
// other places come and go, as std::map does not move its elements, but not past the removal of
// its own place.
TFrameTree::TPlace* TFrameTree::PlaceOfKey(const std::string& key) {
  auto it = fKeys.find(key);
  if (it == fKeys.end()) return nullptr;
  auto place = fPlaces.find(it->second);
  return place == fPlaces.end() ? nullptr : &place->second;
}

void TFrameTree::RemovePlace(int id, std::vector<TFrameEvent>& events) {
  // Children go first, so their Removed events come before their parent's.
  RemoveChildren(id, events);
  auto it = fPlaces.find(id);
  if (it == fPlaces.end()) return;
  if (!it->second.Key.empty()) fKeys.erase(it->second.Key);
  DropCalls(id);
  if (fActiveId == id) fActiveId = 0;
  if (fTopId == id) fTopId = 0;
  fPlaces.erase(it);
  TFrameEvent event;
  event.Kind = TFrameEvent::Removed;
  event.FrameId = id;
  events.push_back(std::move(event));
}

void TFrameTree::RemoveChildren(int id, std::vector<TFrameEvent>& events) {
  // The ids are gathered first because RemovePlace erases from fPlaces, which would break a loop
  // still running over it.
  std::vector<int> children;
  for (const auto& [childId, place] : fPlaces)
    if (place.Snap.ParentId == id && childId != id) children.push_back(childId);
  for (int child : children) RemovePlace(child, events);
}

void TFrameTree::DropCalls(int frameId) {
  for (auto it = fCalls.begin(); it != fCalls.end();)
    it = it->second.FrameId == frameId ? fCalls.erase(it) : std::next(it);
}

// Each frame is followed by its whole subtree before its next sibling.
void TFrameTree::AppendInOrder(int parentId, std::vector<TFrameSnapshot>& out) const {
  std::vector<const TPlace*> children;
  for (const auto& [id, place] : fPlaces)
    if (place.Snap.ParentId == parentId && id != parentId) children.push_back(&place);
  // fPlaces is ordered by id, which is the order of creation. If index 1 reported first as id 2
  // and index 0 then as id 3, the sort puts 3 before 2.
  std::sort(children.begin(), children.end(),
            [](const TPlace* a, const TPlace* b) { return a->Index < b->Index; });
  for (const TPlace* child : children) {
    out.push_back(child->Snap);
    AppendInOrder(child->Snap.Id, out);
  }
}
