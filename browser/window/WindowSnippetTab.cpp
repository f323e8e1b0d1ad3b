// The window's side of the snippet tab: the driver of the snippet pages
// shown in it and the commands of their pictures.
#include <QMessageBox>
#include <filesystem>

#include "browser/viewer/FHtmlViewer.h"
#include "browser/window/FBrowser.h"
#include "core/HookIds.h"
#include "core/OSettings.h"
#include "core/ohooks.h"
#include "rpc/BrowserClient.h"
#include "snippets/SnippetBox.h"
#include "snippets/SnippetCapture.h"
#include "snippets/SnippetManager.h"
#include "snippets/SnippetPageCommands.h"
#include "ui/forms/FBase.h"
#include "web/tab/OBrowserTab.h"
#include "web/tab/ZTWWebBrowser.h"
#include "workspace/FProjectCategories.h"

// The folder and its frameset are checked only while there is no snippet tab; an open tab is just
// brought to the front.
void TBrowserForm::ShowSnippetsPage() {
  if (!fViewer) return;
  if (!fViewer->SnippetTab && !SnippetFramesetReady()) return;
  if (TBrowserTabSheet* tab = fViewer->OpenSnippetTab()) fViewer->ActivateTab(tab);
}

// Tells the user itself why it fails, so a caller has only to stop on false. The folder is tested
// before the frameset, as the pages are written into it.
bool TBrowserForm::SnippetFramesetReady() {
  namespace fs = std::filesystem;
  TSnippetManager* manager = SnippetManager();
  std::error_code error;
  if (!manager || !fs::is_directory(manager->GetFolder(), error)) {
    MessageDlg("A snippet folder has not been selected - please choose one.", TMsgDlgType::Information,
               QMessageBox::Ok);
    return false;
  }
  // The frameset may have gone from the folder since the project was bound;
  // writing it again leaves one that is there alone.
  manager->WriteFramePages();
  // The file itself is tested after the writing, which also catches a write that failed. The
  // error_code form gives false instead of throwing.
  if (!fs::is_regular_file(manager->FramesetFileName(), error)) {
    MessageDlg("Unable to load snippets page \"" + TSnippetPageDriver::SnippetsFile() + "\"", TMsgDlgType::Error,
               QMessageBox::Ok);
    return false;
  }
  return true;
}

void TBrowserForm::CreateSnippetPages() {
  // The driver gets a function and not the manager, so it can be made before the manager is and
  // still find it later.
  fSnippetPages = std::make_unique<TSnippetPageDriver>([this] { return SnippetManager(); });
  fSnippetPages->OnSnippetsClick = [this] { ShowSnippetsPage(); };
  fSnippetPages->WebBrowser = [this]() -> IBrowserHost* {
    TBrowserTabSheet* tab = fViewer ? fViewer->SnippetTab : nullptr;
    return tab && tab->Browser() ? &tab->Browser()->Host() : nullptr;
  };
  // Stricter than having a snippet tab: the tab must be the current one and the viewer must count
  // its page as a snippets page.
  fSnippetPages->ShowsSnippetPages = [this] {
    return fViewer && fViewer->SnippetTab && fViewer->CurrentBrowserTab() == fViewer->SnippetTab &&
           fViewer->SnippetsPage();
  };
  fSnippetPages->SetHub(fHooks.get());
  fSnippetPages->UserId = [this] { return fClient ? fClient->GetUserId() : 0; };
  fSnippetCommands = std::make_unique<TSnippetPageCommands>([this] { return SnippetManager(); },
                                                            [this] { return fClient.get(); });
  fSnippetCommands->Hub = fHooks.get();
  // The engine is taken once, here, unlike the manager and the client, which are asked for in each
  // call. It stays null if the viewer has no engine at this moment.
  fSnippetCommands->Engine = fViewer ? fViewer->EngineOrNull() : nullptr;
  fSnippetCommands->Owner = this;
  fSnippetCommands->HomeSiteBase = [this] { return Settings().HomeSiteBase(); };
  fSnippetCommands->EditCategories = [this](int32_t projectId) {
    if (fClient) TProjectCategoriesForm::ShowForProject(*fClient, this, projectId);
  };
  // A category chosen for a copy or move is the one the next capture offers.
  fSnippetCommands->CategoryChosen = [this](int32_t categoryId) {
    if (TSnippetCapture* capture = fSnippetBox ? fSnippetBox->Capture() : nullptr) capture->LastCategory = categoryId;
  };
  fSnippetPages->OnPageCommand = [this](const std::string& pictureId) { fSnippetCommands->Run(pictureId); };
  // The viewer gets a plain pointer; the window remains the owner.
  if (fViewer) fViewer->SnippetPages = fSnippetPages.get();
}

// CreateSnippetPages must have run before, since the driver's plain pointer goes into the
// callbacks untested. The driver has to live as long as the manager and the box can call them.
void TBrowserForm::BindSnippetPages() {
  TSnippetManager* manager = SnippetManager();
  if (!manager) return;
  TSnippetPageDriver* pages = fSnippetPages.get();
  manager->OnCategoryRenamed = [pages](TSnippetManager&, int32_t oldId, int32_t newId) {
    pages->CategoryRenamed(oldId, newId);
  };
  manager->OnCategoryDeleted = [pages](TSnippetManager&, int32_t id, bool) { pages->CategoryDeleted(id); };
  // The flag is passed on by reference, so the driver can change the manager's own variable.
  manager->OnListPageReady = [pages](TSnippetManager&, bool& ok) { pages->ListPageReady(ok); };
  if (fSnippetBox) fSnippetBox->CategoryEmptied = [pages](int32_t id) { pages->CategoryEmptied(id); };
}
