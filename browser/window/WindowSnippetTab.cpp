// The window's side of the snippet tab: the driver of the snippet pages
// shown in it and the commands of their pictures.
#include "browser/viewer/FHtmlViewer.h"
#include "browser/viewer/tab/OBrowserTab.h"
#include "browser/viewer/tab/ZTWWebBrowser.h"
#include "browser/window/FBrowser.h"
#include "core/HookIds.h"
#include "core/OSettings.h"
#include "core/ohooks.h"
#include "rpc/BrowserClient.h"
#include "snippets/SnippetManager.h"
#include "snippets/SnippetPageCommands.h"
#include "workspace/FProjectCategories.h"

void TBrowserForm::ShowSnippetsPage() {
  if (!fViewer) return;
  if (TBrowserTabSheet* tab = fViewer->OpenSnippetTab()) fViewer->ActivateTab(tab);
}

void TBrowserForm::CreateSnippetPages() {
  fSnippetPages = std::make_unique<TSnippetPageDriver>([this] { return SnippetManager(); });
  fSnippetPages->OnSnippetsClick = [this] { ShowSnippetsPage(); };
  fSnippetPages->WebBrowser = [this]() -> IBrowserHost* {
    TBrowserTabSheet* tab = fViewer ? fViewer->SnippetTab : nullptr;
    return tab && tab->Browser() ? &tab->Browser()->Host() : nullptr;
  };
  fSnippetPages->ShowsSnippetPages = [this] {
    return fViewer && fViewer->SnippetTab && fViewer->CurrentBrowserTab() == fViewer->SnippetTab &&
           fViewer->SnippetsPage();
  };
  fSnippetPages->SetHub(fHooks.get());
  fSnippetPages->UserId = [this] { return fClient ? fClient->GetUserId() : 0; };
  fSnippetCommands = std::make_unique<TSnippetPageCommands>([this] { return SnippetManager(); },
                                                            [this] { return fClient.get(); });
  fSnippetCommands->Hub = fHooks.get();
  fSnippetCommands->Engine = fViewer ? fViewer->EngineOrNull() : nullptr;
  fSnippetCommands->Owner = this;
  fSnippetCommands->HomeSiteBase = [this] { return Settings().HomeSiteBase(); };
  fSnippetCommands->EditCategories = [this](int32_t projectId) {
    if (fClient) TProjectCategoriesForm::ShowForProject(*fClient, this, projectId);
  };
  fSnippetPages->OnPageCommand = [this](const std::string& pictureId) { fSnippetCommands->Run(pictureId); };
  if (fViewer) fViewer->SnippetPages = fSnippetPages.get();
}

void TBrowserForm::BindSnippetPages() {
  TSnippetManager* manager = SnippetManager();
  if (!manager) return;
  TSnippetPageDriver* pages = fSnippetPages.get();
  manager->OnCategoryRenamed = [pages](TSnippetManager&, int32_t oldId, int32_t newId) {
    pages->CategoryRenamed(oldId, newId);
  };
  manager->OnCategoryDeleted = [pages](TSnippetManager&, int32_t id, bool) { pages->CategoryDeleted(id); };
  manager->OnListPageReady = [pages](TSnippetManager&, bool& ok) { pages->ListPageReady(ok); };
}
