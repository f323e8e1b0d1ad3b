// The window's page bookmark commands: forwards to TPageBookmarks, made
// once the view frame has handed over the port on its page frames and the
// client exists.
#include "browser/session/SessionPorts.h"
#include "browser/viewer/PageBookmarks.h"
#include "browser/window/FBrowser.h"
#include "core/OSettings.h"
#include "core/ohooks.h"
#include "workspace/FBookmarkProps.h"

// Makes the page bookmark command object on first use and keeps it until a new port is set,
// because the object is built around the port of that moment. The add and other-project commands
// reach it through PageCommands; with no port or no client they do nothing, and OtherProject
// answers 0. EditBookmark works without that object and is also handed to it as its editor.
void TBrowserForm::SetPageBookmarkPort(IPageBookmarkPort* port) {
  fPageBookmarks.reset();
  fPagePort = port;
}

TPageBookmarks* TBrowserForm::PageCommands() {
  // One test covers both cases: an object already made is returned, and a missing port or client
  // returns null. Nothing is remembered about the failure, so the next call tries again.
  if (fPageBookmarks || !fPagePort || !fClient) return fPageBookmarks.get();
  // The tag list is read from fSettings at each call of the lambda, so a later change to the
  // setting is seen.
  TPageBookmarks::TDeps deps{*fPagePort, *fClient, *fHooks, [this] { return fSettings->MetaTagList; }, nullptr,
                             nullptr, nullptr};
  // The scrapbook command pauses the active-time count like every dialog
  // the window opens.
  if (auto* session = dynamic_cast<ISessionWindow*>(fLogic.get())) {
    // The lambdas hold a bare pointer into fLogic, so fLogic must outlive their use.
    deps.BeginModal = [session] { session->BeginModal(); };
    deps.EndModal = [session] { session->EndModal(); };
  }
  deps.Editor = [this](int32_t project, const TEnumBookmark& bookmark, bool lookup, bool selectable,
                       const std::string& caption, int32_t* chosen) {
    return EditBookmark(project, bookmark, lookup, selectable, caption, chosen);
  };
  fPageBookmarks = std::make_unique<TPageBookmarks>(std::move(deps));
  return fPageBookmarks.get();
}

void TBrowserForm::AddBookmarkForPage(bool toCurrentProject) {
  if (TPageBookmarks* commands = PageCommands()) commands->AddBookmarkForPage(toCurrentProject);
}

void TBrowserForm::AddUrlToOtherProject(const std::string& url, const std::string& title) {
  if (TPageBookmarks* commands = PageCommands()) commands->AddUrlToOtherProject(url, title);
}

bool TBrowserForm::EditBookmark(int32_t projectId, const TEnumBookmark& bookmark, bool lookup, bool projectSelectable,
                                const std::string& captionName, int32_t* chosenProject) {
  if (!fClient) return false;
  // The leading :: picks the free function; the plain name would find this member instead.
  return ::EditBookmark(*fClient, *fHooks, projectId, bookmark, lookup, projectSelectable, captionName, chosenProject,
                        this);
}

void TBrowserForm::ForgetOtherProject() {
  // Tests the member instead of calling PageCommands, so a log-off does not make the object just
  // to clear it.
  if (fPageBookmarks) fPageBookmarks->Logoff();
}

int32_t TBrowserForm::OtherProject() {
  TPageBookmarks* commands = PageCommands();
  return commands ? commands->OtherProject() : 0;
}

void TBrowserForm::SetOtherProject(int32_t projectId) {
  if (TPageBookmarks* commands = PageCommands()) commands->SetOtherProject(projectId);
}
