/*
 * Asks a host for the HTML of each frame and collects the answers in frame order, whatever order
 * they arrive in, before it reports them all through one callback.
 */
#include "web/host/DocumentGather.h"

#include <memory>

void GatherDocuments(IBrowserHost& host, std::function<void(bool ok, const IBrowserHost::TSavedDocuments&)> done) {
  const std::vector<TFrameSnapshot> frames = host.Frames();
  if (frames.empty()) {
    done(false, {});
    return;
  }
  struct TGathered {
    IBrowserHost::TSavedDocuments Documents;
    size_t Missing = 0;
    bool Ok = true;
    std::function<void(bool, const IBrowserHost::TSavedDocuments&)> Done;
  };
  // The answers may come after this function has returned, so the callbacks share ownership of
  // what is gathered.
  auto gathered = std::make_shared<TGathered>();
  gathered->Documents.resize(frames.size());
  gathered->Missing = frames.size();
  gathered->Done = std::move(done);
  for (size_t i = 0; i < frames.size(); ++i) {
    gathered->Documents[i].first = frames[i].URL;
    host.CallFrame(frames[i].Id, "html", [gathered, i](bool ok, const std::string& html) {
      gathered->Documents[i].second = html;
      // The top document decides the result: a frame may refuse its own.
      if (i == 0) gathered->Ok = ok;
      // Missing starts at the full frame count, so even answers given during the loop cannot
      // finish early.
      if (--gathered->Missing == 0) gathered->Done(gathered->Ok, gathered->Documents);
    });
  }
}
