/*
 * Answers the mail commands from whichever browser tab is current at the time of each call,
 * keeping no tab between calls. Without a tab the texts come back empty and a save reports failure
 * through its callback.
 */
#include "browser/viewer/ViewerPageEmailPort.h"

#include <map>

#include "browser/viewer/FHtmlViewer.h"
#include "web/tab/OBrowserTab.h"
#include "web/tab/ZTWWebBrowser.h"

bool TViewerPageEmailPort::HasCurrentTab() const { return fViewer.CurrentBrowserTab() != nullptr; }

std::string TViewerPageEmailPort::CurrentUrl() const {
  const TBrowserTabSheet* tab = fViewer.CurrentBrowserTab();
  return tab ? tab->URL() : std::string();
}

std::string TViewerPageEmailPort::CurrentCaption() const {
  const TBrowserTabSheet* tab = fViewer.CurrentBrowserTab();
  return tab ? tab->GetCaption() : std::string();
}

void TViewerPageEmailPort::SaveDocuments(std::function<void(bool ok, const TDocuments& documents)> done) {
  TBrowserTabSheet* tab = fViewer.CurrentBrowserTab();
  if (!tab || !tab->Browser()) {
    done(false, {});
    return;
  }
  // The titles as the frames have them now; the saved documents come by URL.
  std::map<std::string, std::string> titles;
  // The first frame with a given URL supplies the title, since emplace leaves an existing entry
  // alone.
  for (const TFrameSnapshot& frame : tab->Browser()->Host().Frames())
    titles.emplace(frame.URL, frame.Title.empty() ? frame.URL : frame.Title);
  // The titles and the callback move into the handler, so it needs nothing from this method's
  // locals.
  tab->SaveDocuments([titles = std::move(titles), done = std::move(done)](
                         bool ok, const IBrowserHost::TSavedDocuments& saved) {
    TDocuments documents;
    for (const auto& [url, html] : saved) {
      const auto title = titles.find(url);
      documents.emplace_back(title != titles.end() ? title->second : url, html);
    }
    done(ok, documents);
  });
}

// The number is the QWidget's address, not a native window id.
uintptr_t TViewerPageEmailPort::WindowHandle() const { return reinterpret_cast<uintptr_t>(&fWindow); }
