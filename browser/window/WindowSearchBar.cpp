// The web-search bar of the banner area: made hidden with the window, shown
// by the WebSearch command, bound to the client's engine table after logon.
#include <QMenuBar>
#include <QStackedWidget>

#include "analysis/OSearchProxy.h"
#include "collab/FConfig.h"
#include "browser/chrome/FControlBar.h"
#include "browser/viewer/FHtmlViewer.h"
#include "browser/window/FBrowser.h"
#include "browser/window/WindowChrome.h"
#include "browser/window/OptionsCommand.h"
#include "browser/window/WindowServices.h"
#include "core/records/EnumProject.h"
#include "rpc/BrowserClient.h"
#include "ui/controls/CCaptionPageControl.h"

namespace {
const QColor kSearchBarColor(128, 0, 0);  // the bar's maroon face
}

// Runs once: fSearchPages doubles as the mark that the bar exists. The page joins the banner
// area's stack hidden, and the three callbacks are set on the proxy before anyone can search.
void TWindowChrome::CreateSearchBar() {
  if (fSearchPages) return;
  QStackedWidget* area = fControlBar->BannerArea();
  fSearchPages = new TCaptionPageControl(area);
  fSearchPages->setObjectName("FSearchPages");
  fSearchPages->SetColor(kSearchBarColor);
  fSearchPages->setToolTip("Right-click to edit your personal search engine settings");
  area->addWidget(fSearchPages);
  fSearchPages->hide();
  fSearchProxy = new TSearchProxy(*fSearchPages);
  // The callback brings only the address, tab choice and form body, so the search text is read
  // from the proxy at that moment.
  fSearchProxy->OnSearch = [this](const std::string& address, bool newTab, const std::string& formBody) {
    fWindow.Services().WebSearchRequested(fSearchProxy->GetSearchText(), address, newTab, formBody);
  };
  fSearchProxy->OnRightClick = [this] { ShowOptionsDialog(fWindow, cpWebSearch); };
  // Client and project are looked up on each call, since both can change while the bar lives. No
  // client, or an id FindProject does not know, gives an empty string.
  fSearchProxy->ProjectKeywords = [this] {
    TBrowserClient* client = fWindow.Client();
    const TEnumProject* project = client ? client->Projects.FindProject(fWindow.CurrentProjectId()) : nullptr;
    return project ? project->Keywords : std::string();
  };
}

void TWindowChrome::ToggleWebSearch() {
  if (fWindow.Viewer()) fWindow.Viewer()->ShowBrowserTab();
  // Read before the toggle, so the test below sees the control bar as it was when the command
  // came.
  const bool controlBarHidden = !fBanner.ControlBarVisible();
  fBanner.SetSearchBarShown(!fBanner.Flags().SearchBarShown);
  if (controlBarHidden) {
    fBanner.SetControlBarVisible(true);
    fWindow.menuBar()->update();
  }
}
