/*
 * Collects page facts from frame snapshots and asks the frame itself for what a snapshot lacks:
 * the selection and the length of its text. Those questions are answered through callbacks, so
 * results travel in captured copies or shared objects, and the host, captured by reference, must
 * outlive a pending selection answer. A read that fails before its first question calls done at
 * once, within the call itself.
 */
#include "snippets/PageCaptureReader.h"

#include <memory>
#include <vector>

#include "core/TextUtils.h"
#include "web/host/BrowserHost.h"
#include "web/host/FrameProtocol.h"

namespace {

// Reads the body text's length of a frame into the facts, then hands them on.
void ReadTextLength(IBrowserHost& host, int frameId, TCapturePageFacts page,
                    std::function<void(const TCapturePageFacts&)> done) {
  host.CallFrame(frameId, "text", [page = std::move(page), done = std::move(done)](bool ok, const std::string& text) mutable {
    // Characters as the page counts them: UTF-16 code units.
    page.BodyTextLength = ok ? static_cast<int>(WideLength(UTF8ToWide(text))) : -1;
    // Runs after a failed read too, with the length at -1, so a missing length does not cost the
    // caller the other facts.
    done(page);
  });
}

// Where the page of `url` is shown, as the capture looks for it.
const TFrameSnapshot* DocumentShowing(const std::vector<TFrameSnapshot>& frames, const std::string& url) {
  // The first entry is taken as the top page. The result points into the list, which must stay
  // alive while it is used.
  if (frames.empty()) return nullptr;
  const TFrameSnapshot& top = frames[0];
  std::vector<const TFrameSnapshot*> framed, inlined;
  for (const TFrameSnapshot& frame : frames) {
    // Keeps direct children of the top page only. The Id test leaves out the top page itself,
    // should it be listed as its own parent.
    if (frame.ParentId != top.Id || frame.Id == top.Id) continue;
    (frame.FramesetId ? framed : inlined).push_back(&frame);
  }
  // The top page can be the answer only while it has no child frames; with children, it is passed
  // over even if its address matches.
  if (framed.empty() && inlined.empty()) return SameSnippetUrl(top.URL, url) && top.Ready ? &top : nullptr;
  for (const auto* list : {&framed, &inlined})
    for (const TFrameSnapshot* frame : *list)
      if (frame->Ready && SameSnippetUrl(frame->URL, url)) return frame;
  return nullptr;
}

}  // namespace

TCapturePageFacts PageFactsOf(const TFrameSnapshot& frame) {
  TCapturePageFacts page;
  page.Url = frame.URL;
  page.Title = frame.Title;
  page.LastModified = frame.LastModified;
  page.Referrer = frame.Referrer;
  page.Metas = frame.Meta;
  return page;
}

void ReadPageSelection(IBrowserHost& host, std::function<void(bool ok, const TPageSelection& selection)> done) {
  TFrameSnapshot frame;
  const int frameId = host.ActiveFrame();
  if (frameId == 0 || !host.Frame(frameId, frame) || !frame.Ready) {
    done(false, TPageSelection());
    return;
  }
  // The facts are copied from the snapshot before the frame is asked, and shared so that they last
  // until the answer comes.
  auto facts = std::make_shared<TCapturePageFacts>(PageFactsOf(frame));
  host.CallFrame(frameId, "selection",
                 [&host, frameId, facts, done = std::move(done)](bool ok, const std::string& answer) {
                   auto selection = std::make_shared<TPageSelection>();
                   TSelectionAnswer read;
                   // An answer with text but no HTML counts as nothing selected.
                   if (!ok || !ParseSelectionAnswer(answer, read) || read.Html.empty()) {
                     done(false, *selection);
                     return;
                   }
                   selection->Html = std::move(read.Html);
                   selection->Text = std::move(read.Text);
                   // A second question follows for the text length, and done waits for it. The
                   // shared selection keeps the HTML and text alive in between.
                   ReadTextLength(host, frameId, *facts, [selection, done](const TCapturePageFacts& page) {
                     selection->Page = page;
                     done(true, *selection);
                   });
                 });
}

void ReadPageFacts(IBrowserHost& host, const std::string& url,
                   std::function<void(bool found, const TCapturePageFacts& page)> done) {
  // Held in a local because the frame found points into it. PageFactsOf copies what is needed, so
  // the later answer does not depend on this list.
  const std::vector<TFrameSnapshot> frames = host.Frames();
  const TFrameSnapshot* shown = DocumentShowing(frames, url);
  if (!shown) {
    // The caller still gets the address it asked for, with the other facts at their defaults.
    TCapturePageFacts page;
    page.Url = url;
    done(false, page);
    return;
  }
  ReadTextLength(host, shown->Id, PageFactsOf(*shown), [done = std::move(done)](const TCapturePageFacts& page) {
    done(true, page);
  });
}
