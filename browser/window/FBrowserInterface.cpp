// The main window's interface where a part of the window holds the answer:
// each member hands on to the part that owns it, and answers null (or does
// nothing) while that part does not exist.
#include "browser/chrome/FControlBar.h"
#include "browser/operations/WindowPaneOperations.h"
#include "browser/ports/HistoryWindowPort.h"
#include "browser/window/FBrowser.h"
#include "browser/window/WindowChrome.h"
#include "browser/window/WindowProjects.h"
#include "browser/window/WindowResearchStats.h"
#include "browser/window/WindowServices.h"
#include "browser/window/WindowSession.h"
#include "browser/window/WindowViewer.h"

// Answers callers from the chrome, the session, the viewer side and the services without keeping
// anything itself. The pointers lead into objects those parts own, so callers test them and ask
// again instead of storing them. The project getters go through Projects(), which depends on what
// fLogic currently is. The forwarders at the end test nothing and rely on Services() to supply its
// object.
TControlBarFrame* TBrowserForm::ControlBar() const { return fChrome ? &fChrome->ControlBar() : nullptr; }

const TProjectLists* TBrowserForm::OpenProjectLists() const {
  TWindowProjects* projects = Projects();
  return projects ? &projects->Switch.Lists() : nullptr;
}

TPaneMenus* TBrowserForm::PaneMenus() const {
  // The cast gives null both for an empty fLogic and for logic of another type, so one test covers
  // the two.
  auto* session = dynamic_cast<TWindowSession*>(fLogic.get());
  return session ? session->PaneMenus() : nullptr;
}

IPaneOperations* TBrowserForm::PaneOperations() const {
  TWindowProjects* projects = Projects();
  return projects ? &projects->Operations() : nullptr;
}

IHistoryWindowPort* TBrowserForm::HistoryPort() const {
  TWindowProjects* projects = Projects();
  return projects ? &projects->History() : nullptr;
}

THistoryForm* TBrowserForm::HistoryForm() const {
  TWindowProjects* projects = Projects();
  // Null can mean that no projects part exists, or that History() has no form at the moment;
  // HistoryPort tells the two apart.
  return projects ? projects->History().Form() : nullptr;
}

void TBrowserForm::RefreshStatsSummary() {
  // A refresh asked for before the part exists is dropped, not kept for later.
  if (fResearchStats) fResearchStats->RefreshSummary();
}

void TBrowserForm::RefreshSiteItems() {
  if (fViewerSide) fViewerSide->RefreshSiteItems();
}

IResourceDialogs& TBrowserForm::ResourceDialogs() { return Services().ResourceDialogs(); }

IResourceManager& TBrowserForm::ResourceManager() { return Services().ResourceManager(); }

TResourceServices* TBrowserForm::Resources() { return Services().Resources(); }

TBookmarkServices* TBrowserForm::Bookmarks() { return Services().Bookmarks(); }

void TBrowserForm::UploadDroppedFiles(const std::vector<std::string>& files, int32_t projectId, int32_t categoryId) {
  Services().UploadDroppedFiles(files, projectId, categoryId);
}

void TBrowserForm::SaveAsResource(const std::string& url, const std::string& title, bool fromSaveAsResourceItem) {
  Services().SaveAsResource(url, title, fromSaveAsResourceItem);
}
