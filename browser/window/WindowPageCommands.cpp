// The window's side of the page and pane commands: the "Hide" switch (the
// control bar is the project status block, the banner area's comments tell
// whether a bookmark is shown, the client holds the user's window layout
// record), the mail commands on the view frame's current tab, the Explorer
// bar toggle and "Copy Link" of the open project's panes. PageCommand runs
// them by the menus' handler names.
#include <QMenuBar>

#include "browser/chrome/HideMode.h"
#include "browser/panes/PaneCopyLink.h"
#include "browser/viewer/FHtmlViewer.h"
#include "browser/viewer/PageEmail.h"
#include "browser/viewer/ViewerPageEmailPort.h"
#include "browser/window/ExplorerBarCommand.h"
#include "browser/window/FBrowser.h"
#include "browser/window/WindowChrome.h"
#include "browser/window/WindowProjects.h"
#include "browser/window/WindowSession.h"
#include "collab/FToDoTask.h"
#include "rpc/BrowserClient.h"
#include "web/tab/OBrowserTab.h"

class TWindowPageCommands : public IHideModePort {
 public:
  explicit TWindowPageCommands(TBrowserForm& window) : fWindow(window) {}

  THideMode Hide{*this};

  // Made with the view frame, once there is one.
  TPageEmail* Email() {
    if (!fEmail && fWindow.Viewer()) {
      fEmailPort = std::make_unique<TViewerPageEmailPort>(*fWindow.Viewer(), fWindow);
      fEmail = std::make_unique<TPageEmail>(*fEmailPort, fWindow.Hooks());
    }
    return fEmail.get();
  }

  void UpdatePaneLayout(bool hidden) override {
    if (fWindow.Chrome()) fWindow.Chrome()->Banner().SetControlBarVisible(!hidden);
  }
  void RedrawMenuBar() override { fWindow.menuBar()->update(); }
  bool PreviewVisible() const override { return fWindow.Chrome() && fWindow.Chrome()->SnippetPreviewVisible(); }
  // The switch only ever takes the panel away: the banner area forgets the snippet.
  void SetPreviewVisible(bool visible) override {
    if (!visible && fWindow.Chrome()) fWindow.Chrome()->Banner().SnippetSelected(0);
  }
  bool BookmarkShown() const override {
    return fWindow.Chrome() && fWindow.Chrome()->Banner().CommentsBookmark() != nullptr;
  }
  TUserGUI* UserGui() override { return fWindow.Client() ? &fWindow.Client()->GUIConfig : nullptr; }

 private:
  TBrowserForm& fWindow;
  std::unique_ptr<TViewerPageEmailPort> fEmailPort;
  std::unique_ptr<TPageEmail> fEmail;
};

TWindowPageCommands& TBrowserForm::PageCommandSide() {
  if (!fPageCommands) fPageCommands = std::make_shared<TWindowPageCommands>(*this);
  return *fPageCommands;
}

void TBrowserForm::AddUrlTask(const std::string& url, const std::string& description, bool community) {
  if (!fClient) return;
  const int32_t project =
      community ? static_cast<int32_t>(fClient->ServerConfig.CommunityFolderId) : fClient->CurrentProjectId;
  if (project > 0) AddToDoTask(*fClient, project, url, true, description, 0);
}

void TBrowserForm::SetHideMode(bool hide) { PageCommandSide().Hide.SetHideMode(hide); }

bool TBrowserForm::HideMode() const { return fPageCommands && fPageCommands->Hide.HideMode(); }

bool TBrowserForm::PageCommand(const std::string& handler) {
  TProjectPanes* panes = nullptr;
  if (auto* session = dynamic_cast<TWindowSession*>(&Logic()))
    if (session->Projects()) panes = &session->Projects()->Panes;
  if (handler == "miHideClick") {
    PageCommandSide().Hide.HideClick();
  } else if (handler == "miViewExplorerBarClick") {
    if (fViewer) ToggleExplorerBar(*fViewer);
  } else if (handler == "miProjectEmailLinkClick") {
    if (TPageEmail* email = PageCommandSide().Email()) email->EmailLink();
  } else if (handler == "miProjectEmailPageClick") {
    if (TPageEmail* email = PageCommandSide().Email()) email->EmailPage();
  } else if (handler == "miProjectSnippetsCopyLinkClick") {
    if (panes) CopySnippetLink(panes->Snippets());
  } else if (handler == "miProjectResourcesCopyLinkClick") {
    if (panes) CopyResourceLink(panes->Resources());
  } else if (handler == "miProjectAddTaskToProjectClick" || handler == "miProjectAddTaskToUserWorkgrpClick") {
    const TBrowserTabSheet* tab = fViewer ? fViewer->CurrentBrowserTab() : nullptr;
    if (tab) AddUrlTask(tab->URL(), fViewer->SelectedText(), handler == "miProjectAddTaskToUserWorkgrpClick");
  } else {
    return false;
  }
  return true;
}
