/*
 * Counts answers to know when a page's frames are finished. HighlightPage sends one asynchronous
 * request for each frame that has to change, and the callbacks share a TPagePass whose Waiting
 * falls with each answer. Whichever comes first, the count reaching zero or the timer, calls End,
 * which frees the page for the next pass and then runs the caller's callback.
 */
#include "analysis/PageHighlight.h"

#include <QCoreApplication>
#include <QTimer>
#include <memory>

#include "analysis/OFind.h"
#include "web/host/BrowserHost.h"

namespace {

// One running pass: the frames still to answer, and its end.
struct TPagePass {
  std::weak_ptr<void> PageAlive;
  TPageFrames* Page = nullptr;
  int Waiting = 0;
  bool Ended = false;
  std::function<void()> Done;

  void End() {
    // The last answer and the timer can both get here; only the first call counts.
    if (Ended) return;
    Ended = true;
    // Page is a raw pointer, valid only while PageAlive has not expired, so this test comes before
    // any use of it.
    if (PageAlive.expired()) return;
    Page->Busy = false;
    if (Done) Done();
  }
};

}  // namespace

void HighlightPage(IBrowserHost& host, TPageFrames& page, bool on, float controlVersion, TFindStatusSink status,
                   std::function<void()> done, int timeoutMs) {
  if (page.Busy) return;
  page.Busy = true;
  page.Highlighted = on;
  auto pass = std::make_shared<TPagePass>();
  pass->PageAlive = page.Alive();
  pass->Page = &page;
  pass->Done = std::move(done);
  // Without this extra count, a frame answering inside the loop could bring Waiting to zero and
  // end the pass while later frames were still to be asked.
  pass->Waiting = 1;  // held until every frame was asked
  for (int i = page.FrameCount() - 1; i >= 0; --i) {
    TFrameKeywords& record = *page.GetFrame(i);
    const TKeywordStats* stats = record.GetStats();
    TFrameSnapshot frame;
    // A FRAMESET document has no body of its own: never highlighted.
    if (!stats || record.Highlighted == on || !host.Frame(record.FrameId(), frame) || frame.Frameset) continue;
    const int frameId = record.FrameId();
    if (record.MarkedByPage) {
      // Marks of the frame's own search: only a new search makes them.
      if (on) continue;
      record.Highlighted = false;
      ++pass->Waiting;
      UnmarkFrame(host, frameId, status, [pass, frameId](bool) {
        if (pass->Ended || pass->PageAlive.expired()) return;
        if (TFrameKeywords* answered = pass->Page->FindFrame(frameId)) answered->ReleaseHits();
        if (--pass->Waiting == 0) pass->End();
      });
      continue;
    }
    record.Highlighted = on;
    ++pass->Waiting;
    HighlightFrame(host, frameId, *stats, on, controlVersion, status,
                   [pass, frameId, on](bool ok, const std::vector<std::string>& hits) {
                     if (pass->Ended || pass->PageAlive.expired()) return;
                     // The record is looked up again by id, since the frame may have gone by the
                     // time its answer comes.
                     if (TFrameKeywords* answered = pass->Page->FindFrame(frameId)) {
                       if (on && ok) answered->SetHits(hits);
                       else if (!on) answered->ReleaseHits();
                     }
                     if (--pass->Waiting == 0) pass->End();
                   });
  }
  if (--pass->Waiting == 0) {
    pass->End();
    return;
  }
  QTimer::singleShot(timeoutMs, QCoreApplication::instance(), [pass] { pass->End(); });
}
