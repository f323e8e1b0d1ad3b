// A host's picture of its frames, built only from the frame script's
// reports: the place of every frame, its current document, selections, the
// focused frame, and the calls into frames still waiting for their answer.
// Both hosts (the engine's and the fake) feed it the console lines they get
// and pass the events it returns to their listener. No engine here.
//
// A frame's place is its parent's place and its position among the
// parent's frames; the place keeps its id while documents come and go in
// it, and each new document raises the place's serial. A new top document
// removes every other place. A document that goes leaves its place vacant;
// the host removes a still vacant place a moment later (a navigation's new
// document may report before or after its old one says goodbye).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "web/host/BrowserHost.h"
#include "web/host/FrameProtocol.h"

inline constexpr size_t kMaxFramesPerHost = 1000;
// The longest command-picture id a click report may carry.
inline constexpr size_t kMaxPictureIdLength = 256;

struct TFrameEvent {
  enum TKind { Created, Changed, Complete, Removed, Vacated, Selection, Active, Context, Answer, Picked };
  TKind Kind = Changed;
  TFrameSnapshot Frame;  // Created, Changed, Complete
  int FrameId = 0;       // Removed, Vacated, Active, Context, Answer, Picked
  uint32_t Serial = 0;   // Vacated: the document that went
  TContextReport ContextReport;
  IBrowserHost::TFrameAnswer Callback;  // Answer
  bool Ok = false;
  std::string Text;      // Answer; Picked: the picture's id
};

class TFrameTree {
 public:
  explicit TFrameTree(std::string token) : fToken(std::move(token)) {}

  // Reads one console line. Events go to `events`; a dropped line returns
  // the reason for the trace, an accepted (or plainly foreign) line nullptr.
  const char* Feed(std::string_view line, std::vector<TFrameEvent>& events);

  // Removes a place still vacant since its document of `serial` went.
  void RemoveIfVacant(int id, uint32_t serial, std::vector<TFrameEvent>& events);
  // Forgets everything (the host's page is gone).
  void Clear(std::vector<TFrameEvent>& events);

  // Starts a call: the request id to send, or "" when the frame has no
  // document to ask. `part` (when set) gets each piece of an answer that
  // comes in pieces, before the answer itself ends the call.
  std::string Issue(int frameId, IBrowserHost::TFrameAnswer answer, IBrowserHost::TFrameAnswer part = {});
  size_t PendingCalls() const { return fCalls.size(); }

  std::vector<TFrameSnapshot> Frames() const;
  bool Frame(int id, TFrameSnapshot& frame) const;
  int TopId() const { return fTopId; }
  // The key of the frame's current document ("" while vacant or unknown).
  std::string KeyOf(int id) const;
  int ActiveFrame() const;
  std::string SelectedText() const;
  const std::string& Token() const { return fToken; }

 private:
  struct TPlace {
    TFrameSnapshot Snap;
    int Index = -1;
    std::string Key;  // the current document's key; "" while vacant
    std::string Selection;
    uint64_t SelectionTime = 0;
  };
  struct TCall {
    int FrameId = 0;
    std::string Key;
    IBrowserHost::TFrameAnswer Callback;
    IBrowserHost::TFrameAnswer Part;
  };

  // Apply and ApplyAnswer may take the line's payload.
  const char* Apply(TFrameLine& line, std::vector<TFrameEvent>& events);
  const char* ApplyFrame(const TFrameLine& line, std::vector<TFrameEvent>& events);
  // An answer or failure ends the call; a part (`last` false) leaves it waiting.
  const char* ApplyAnswer(TFrameLine& line, bool ok, bool last, std::vector<TFrameEvent>& events);
  TPlace* PlaceOfKey(const std::string& key);
  void RemovePlace(int id, std::vector<TFrameEvent>& events);  // with its children, deepest first
  void RemoveChildren(int id, std::vector<TFrameEvent>& events);
  void DropCalls(int frameId);
  void AppendInOrder(int parentId, std::vector<TFrameSnapshot>& out) const;

  std::string fToken;
  TChunkJoiner fJoiner;
  std::map<int, TPlace> fPlaces;
  std::map<std::string, int> fKeys;  // current document keys
  std::map<std::string, TCall> fCalls;
  int fTopId = 0;
  int fNextId = 1;
  int fActiveId = 0;
  uint64_t fNextCall = 1;
  uint64_t fClock = 0;
};
