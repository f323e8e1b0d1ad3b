// The frame script's console lines as any page could write them: each input
// line goes through the parser and the frame bookkeeping of a host, and
// every answer is read as the keyword marks' names. The tree
// must stay a tree within its limits, whatever arrives.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "web/host/FrameProtocol.h"
#include "web/host/FrameTree.h"

namespace {

void CheckTree(const TFrameTree& tree) {
  const std::vector<TFrameSnapshot> frames = tree.Frames();
  if (frames.size() > kMaxFramesPerHost) std::abort();
  std::set<int> seen;
  for (const TFrameSnapshot& frame : frames) {
    if (frame.Id <= 0 || !seen.insert(frame.Id).second) std::abort();
    if (frame.ParentId == 0) {
      if (frame.Depth != 0 || frame.Id != tree.TopId()) std::abort();
      continue;
    }
    // Parents come before their children.
    TFrameSnapshot parent;
    if (!seen.count(frame.ParentId) || !tree.Frame(frame.ParentId, parent)) std::abort();
    if (frame.Depth != parent.Depth + 1) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  TFrameTree tree("T");
  std::vector<TFrameEvent> events;
  int answers = 0;
  size_t start = 0;
  while (start <= input.size()) {
    size_t end = input.find('\n', start);
    if (end == std::string::npos) end = input.size();
    const std::string line = input.substr(start, end - start);
    start = end + 1;
    if (line.rfind("?", 0) == 0) {
      // "?<n>": the host calls the frame at position n.
      const std::vector<TFrameSnapshot> frames = tree.Frames();
      if (!frames.empty())
        tree.Issue(frames[static_cast<size_t>(std::atoi(line.c_str() + 1)) % frames.size()].Id,
                   [&answers](bool, const std::string& text) {
                     ++answers;
                     // An answer read as keyword mark names: a refusal leaves none.
                     std::vector<std::string> names{"stale"};
                     if (!ParseHitNames(text, names) && !names.empty()) std::abort();
                   });
      continue;
    }
    events.clear();
    tree.Feed(line, events);
    for (TFrameEvent& event : events) {
      if (event.Kind == TFrameEvent::Answer && event.Callback) event.Callback(event.Ok, event.Text);
      if (event.Kind == TFrameEvent::Vacated) {
        std::vector<TFrameEvent> removed;
        tree.RemoveIfVacant(event.FrameId, event.Serial, removed);
      }
    }
    CheckTree(tree);
  }
  std::vector<TFrameEvent> cleared;
  tree.Clear(cleared);
  if (!tree.Frames().empty() || tree.PendingCalls() != 0) std::abort();
  return 0;
}
