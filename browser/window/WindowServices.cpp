/*
 * Carries out the main window's commands on pages, bookmarks, resources and e-mail by joining the
 * client, the viewer and the dialogs through small callbacks. Command and ContextCommand pick the
 * work by name and report whether they know the name. The helper services are made on first use
 * and kept; those for bookmarks and resources also wait for a client. They reach the resource
 * dialogs and manager through two pointers, and SetResourcePorts, which changes these, drops the
 * helpers built on the earlier ones. Client, viewer and chrome may each be absent, so they are
 * looked up and tested at the time of use.
 */
#include "browser/window/WindowServices.h"
#include "browser/ports/KeywordWindowPort.h"
#include "browser/window/WindowResearchStats.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>

#include "browser/chrome/BannerArea.h"
#include "browser/chrome/GoMenuUrlItems.h"
#include "browser/chrome/MainMenu.h"
#include "browser/chrome/WindowIndicators.h"
#include "browser/ports/ResourceManagerPort.h"
#include "browser/services/BookmarkFileImport.h"
#include "browser/services/DroppedFileUploads.h"
#include "browser/services/ResourceDialogs.h"
#include "browser/services/ResourceJobs.h"
#include "browser/services/ServiceSeams.h"
#include "browser/viewer/FHtmlViewer.h"
#include "browser/viewer/SendEmail.h"
#include "browser/viewer/TabBackgroundImage.h"
#include "browser/window/ApplicationEvents.h"
#include "browser/window/FBrowser.h"
#include "browser/window/WindowChrome.h"
#include "browser/window/WindowDropTargets.h"
#include "browser/window/WindowProjects.h"
#include "collab/FBanUrl.h"
#include "core/debug.h"
#include "core/OSettings.h"
#include "core/ohooks.h"
#include "documents/TxwFile.h"
#include "documents/exchange/FOpenWith.h"
#include "documents/exchange/OEditResource.h"
#include "rpc/BrowserClient.h"
#include "ui/controls/CBrowserComboBox.h"
#include "ui/dragdrop/DropTarget.h"
#include "ui/forms/FBase.h"
#include "web/tab/OBrowserTab.h"
#include "web/tab/OURLFrame.h"
#include "web/tab/ZTWWebBrowser.h"
#include "workspace/FImportProject.h"
#include "workspace/FProjectCategories.h"

// The manager's callbacks capture the window and ask for its client on each call, so the manager
// can be made before there is a client. The two plain pointers at the end take their values from
// the owning ones, which works because the header declares the owners first: members are
// initialised in the order of declaration.
TWindowServices::TWindowServices(TBrowserForm& window)
    : fWindow(window),
      fOwnDialogs(std::make_unique<TResourceDialogs>(window)),
      // The client's resource edit manager takes the uploads and the handler table.
      fOwnManager(std::make_unique<TResourceManagerPort>(TResourceManagerPort::TManager{
          [&window]() -> TResourceUploads* {
            // Null jobs become a null upload table for the caller; the two callbacks below simply
            // do nothing in that case.
            TEditResourcesManager* jobs = ResourceJobs(window.Client());
            return jobs ? &jobs->Uploads() : nullptr;
          },
          [&window] {
            if (TEditResourcesManager* jobs = ResourceJobs(window.Client())) jobs->ClearExtHandlers();
          },
          [&window](const TExtHandlerRec& handler) {
            if (TEditResourcesManager* jobs = ResourceJobs(window.Client())) jobs->RegisterExtHandler(handler);
          }})),
      fDialogs(fOwnDialogs.get()),
      fManager(fOwnManager.get()) {}

// Defined here because the header only forward-declares several of the owned types, and unique_ptr
// needs the full type to delete its object.
TWindowServices::~TWindowServices() = default;

// A null argument goes back to the window's own object, so fDialogs and fManager are never null
// after this call and the accessors can dereference them.
void TWindowServices::SetResourcePorts(IResourceDialogs* dialogs, IResourceManager* manager) {
  fDialogs = dialogs ? dialogs : fOwnDialogs.get();
  fManager = manager ? manager : fOwnManager.get();
  // Both helpers were built with the earlier dialogs and manager. Dropping them makes the next use
  // build new ones on the current pair; a pointer obtained from Resources() before this call is no
  // longer valid.
  fResources.reset();
  fProjectDocuments.reset();
}

IResourceDialogs& TWindowServices::ResourceDialogs() { return *fDialogs; }

IResourceManager& TWindowServices::ResourceManager() { return *fManager; }

// Without a client this returns null and stores nothing, so a later call tries again. Once made,
// the service is returned without another look at the client.
TBookmarkServices* TWindowServices::Bookmarks() {
  if (fBookmarks || !fWindow.Client()) return fBookmarks.get();
  // Edits go to the window's bookmark dialog and dropped files to the two methods below. The
  // unnamed byte in the third callback is not used by the import.
  TBookmarkServices::TDeps deps{*fWindow.Client(),
                                [this](int32_t project, const TEnumBookmark& bookmark, bool lookup, bool selectable,
                                       const std::string& caption, int32_t* chosen) {
                                  return fWindow.EditBookmark(project, bookmark, lookup, selectable, caption, chosen);
                                },
                                [this](const std::vector<std::string>& files, uint8_t, int32_t project,
                                       int32_t category) { ImportDroppedBookmarkFiles(files, project, category); },
                                [this](const std::vector<std::string>& files, int32_t project, int32_t category) {
                                  UploadDroppedFiles(files, project, category);
                                }};
  fBookmarks = std::make_unique<TBookmarkServices>(std::move(deps));
  return fBookmarks.get();
}

// Unlike the bookmark and resource services this needs no client, so the drop targets can be asked
// for at start-up.
TWindowDropTargets& TWindowServices::DropTargets() {
  if (!fDropTargets) fDropTargets = std::make_unique<TWindowDropTargets>(fWindow);
  return *fDropTargets;
}

// Without a client the && stops before the dialog: the result is false, and categoryId and
// newCategory stay as the caller set them.
bool TWindowServices::ChooseDropCategory(int32_t projectId, int32_t& categoryId, std::string& newCategory) {
  TBrowserClient* client = fWindow.Client();
  return client && SelectProjectTransferCategory(&fWindow, *client, projectId, categoryId, newCategory);
}

void TWindowServices::ImportDroppedBookmarkFiles(const std::vector<std::string>& files, int32_t projectId,
                                                 int32_t categoryId) {
  TBrowserClient* client = fWindow.Client();
  if (!client) return;
  // The import code sees the window only through these ports: the client, the bookmark dialog, the
  // category choice and a message box.
  TBookmarkImportPorts ports{
      *client,
      [this](int32_t project, const TEnumBookmark& bookmark) {
        // The dialog may move the bookmark to another project.
        int32_t chosen = project;
        // The two true values are the lookup and selectable arguments, in the order the
        // Bookmarks() callback passes them.
        fWindow.EditBookmark(project, bookmark, true, true, kScrapbookCaption, &chosen);
      },
      [this](int32_t project, int32_t& category, std::string& name) {
        return ChooseDropCategory(project, category, name);
      },
      [](const std::string& text) { MessageDlg(text, TMsgDlgType::Information, QMessageBox::Ok); }};
  // The category comes before the files here and the project last, while the upload call in
  // UploadDroppedFiles takes project, then category. Both are int32_t, so a swap would compile
  // unnoticed.
  ImportBookmarkFiles(ports, categoryId, files, projectId);
}

// The work is done by the free function of the same name. The leading :: in the call is needed, as
// the plain name would find this method, which takes other arguments.
void TWindowServices::UploadDroppedFiles(const std::vector<std::string>& files, int32_t projectId,
                                         int32_t categoryId) {
  TResourceServices* resources = Resources();
  if (!resources) return;
  TDroppedUploadPorts ports{
      ResourceManager(),
      [resources](int32_t project, const std::string& file, int32_t category) {
        // The project is the one the upload code hands in, whereas the category choice below asks
        // for the window's current project.
        resources->UploadFileAsResource(project, file, category);
      },
      [this](int32_t, int32_t& category, std::string& name) {
        // The files go to the open project: its categories are offered.
        return ChooseDropCategory(fWindow.CurrentProjectId(), category, name);
      },
      [](const std::string& text) { MessageDlg(text, TMsgDlgType::Information, QMessageBox::Ok); }};
  ::UploadDroppedFiles(ports, projectId, categoryId, files);
}

// Same pattern as Bookmarks(): null until a client exists, then one object kept until
// SetResourcePorts drops it.
TResourceServices* TWindowServices::Resources() {
  if (fResources || !fWindow.Client()) return fResources.get();
  // The dialogs and manager in use at this moment are bound into the service. The state that
  // changes later, such as the viewer and the selected resource, is passed as callbacks and read
  // when needed.
  TResourceServices::TDeps deps{*fWindow.Client(), *fDialogs, *fManager,
                                [this] { return fWindow.Viewer() && fWindow.Viewer()->DocumentEditorAvailable(); },
                                [this] { return CurrentResourceCategory(); },
                                [] { return BlankTxwDocument().toStdString(); },
                                [this](const std::string& file, std::function<void(bool)> done) {
                                  SaveCurrentPageArchive(file, std::move(done));
                                }};
  fResources = std::make_unique<TResourceServices>(std::move(deps));
  return fResources.get();
}

// Gives -1 both before the session has made its panes and when no resource is selected, so callers
// need only one test.
int32_t TWindowServices::CurrentResourceCategory() const {
  TWindowProjects* projects = fWindow.Projects();
  const TEnumResource* current = projects ? projects->Panes.Resources().GetSelected() : nullptr;
  return current ? current->CategoryId : -1;
}

// Reports through done on either path: at once with false when there is no browser tab or the tab
// has no browser, otherwise when the host has finished saving. The caller must be ready for done
// to run before this method returns.
void TWindowServices::SaveCurrentPageArchive(const std::string& file, std::function<void(bool)> done) {
  TBrowserTabSheet* tab = fWindow.Viewer() ? fWindow.Viewer()->CurrentBrowserTab() : nullptr;
  if (!tab || !tab->Browser()) {
    done(false);
    return;
  }
  // done is moved into the callback, so the parameter must not be used after this line. The
  // callback holds nothing of this object, only done itself.
  tab->Browser()->Host().SavePage(file, TPageSaveFormat::WebArchive, [done = std::move(done)](bool ok, const std::string& why) {
    if (!ok) DSA("TWindowServices: the page could not be saved as a web archive (%s)", why);
    done(ok);
  });
}

TProjectDocuments& TWindowServices::ProjectDocuments() {
  // Can be made before the client, because client and viewer are fetched through callbacks on each
  // use. New documents go through Resources(), which is null until the client exists, and then
  // nothing happens.
  if (!fProjectDocuments)
    fProjectDocuments = std::make_unique<TProjectDocuments>(TProjectDocuments::TDeps{
        [this] { return fWindow.Client(); }, [this] { return fWindow.Viewer(); }, *fDialogs, *fManager, [this] {
          if (TResourceServices* resources = Resources()) resources->NewDocument();
        }});
  return *fProjectDocuments;
}

// The result tells whether the name is known, not whether anything was done. For example,
// miWebSearchClick without a chrome does nothing and still returns true; only a name outside this
// chain gives false.
bool TWindowServices::Command(const std::string& handler) {
  if (handler == "miSendEmailClick") {
    miSendEmailClick(fWindow.Hooks());
  } else if (handler == "miProjectImportClick") {
    ShowImportWizard({});
  } else if (handler == "miProjectSaveAsResourceClick") {
    SavePageAsResource();
  } else if (handler == "miProjectBlockthisURLClick") {
    const TBrowserTabSheet* tab = fWindow.Viewer() ? fWindow.Viewer()->CurrentBrowserTab() : nullptr;
    // Needs both a browser tab, for the address, and a client, for the project; otherwise the
    // command is dropped quietly.
    if (tab && fWindow.Client()) BlockUrlInProject(&fWindow, *fWindow.Client(), tab->URL());
  } else if (handler == "miWebSearchClick") {
    if (fWindow.Chrome()) fWindow.Chrome()->ToggleWebSearch();
  } else if (handler == "menuGo2Popup") {
    GoMenuOpening("miGo2URL", "miGo2ClipboardURL");
  } else if (handler == "menuUrlGoPopup") {
    GoMenuOpening("miUrlGoURL", "miUrlGoClipboardURL");
  } else if (handler == "miGo2ClipboardURLClick" || handler == "miUrlGoClipboardURLClick") {
    // The address box's go-button menu opens it in a new tab, the second
    // go-menu in the current one.
    const std::string url = ClipboardUrlToOpen(QGuiApplication::clipboard()->text());
    // An empty url means the clipboard held nothing to open. The second argument is 1 for a new
    // tab and 0 for the current one, as in WebSearchRequested.
    if (!url.empty() && fWindow.Viewer()) fWindow.Viewer()->GoUrl(url, handler == "miUrlGoClipboardURLClick" ? 1 : 0);
  } else if (handler == "frmHtmlViewerbtnResourceNewClick") {
    if (TResourceServices* resources = Resources()) resources->NewDocument();
  } else if (handler == "miEditDocumentEditorClick") {
    ProjectDocuments().EditCurrentDocument();
  } else if (handler == "miViewProjectPageClick") {
    ProjectDocuments().ToggleProjectPage();
  } else {
    return false;
  }
  return true;
}

// Both go-menus share this and differ only in the item names passed in. The address is trimmed, so
// a box with only blanks counts as empty, just as a missing viewer does.
void TWindowServices::GoMenuOpening(const char* urlItem, const char* clipboardItem) {
  const QString address = fWindow.Viewer() ? fWindow.Viewer()->UrlBox().currentText().trimmed() : QString();
  UpdateGoMenuUrlItems(fWindow.MainMenu().Item(urlItem), fWindow.MainMenu().Item(clipboardItem), address,
                       QGuiApplication::clipboard()->text());
}

// As with Command, an item named here returns true even when a missing client, tab or address
// leaves nothing to do.
bool TWindowServices::ContextCommand(const std::string& item, const std::string& url, const std::string& title) {
  if (item == "miContextTaskCurrentProject" || item == "miContextTaskAnyUserWorkgrp") {
    const std::string selected = fWindow.Viewer() ? fWindow.Viewer()->SelectedText() : std::string();
    // The last argument tells the two items apart: true for the any-user item, false for the
    // current-project one. Without a viewer the selected text is empty.
    fWindow.AddUrlTask(url, selected, item == "miContextTaskAnyUserWorkgrp");
    return true;
  }
  if (item == "miContextSaveBackground") {
    // The picture behind the current page, stored for its own address.
    const TBrowserTabSheet* tab = fWindow.Viewer() ? fWindow.Viewer()->CurrentBrowserTab() : nullptr;
    // A page without a background picture gives an empty address, and nothing is stored. The
    // picture has no title of its own, so its address serves as both.
    if (const std::string background = tab ? TabBackgroundImageUrl(*tab) : std::string(); !background.empty())
      SaveAsResource(background, background, false);
    return true;
  }
  if (item == "miBlockUrl") {
    if (fWindow.Client() && !url.empty()) BlockUrlInProject(&fWindow, *fWindow.Client(), url);
    return true;
  }
  if (item == "miAddScrapbook") {
    fWindow.AddUrlToOtherProject(url, title);
    return true;
  }
  if (item != "miAddBookmark") return false;
  TBookmarkServices* bookmarks = Bookmarks();
  // 0 stands for no open project. The bookmark is added only when there is a service, an open
  // project and an address.
  const int32_t project = fWindow.Client() ? fWindow.Client()->CurrentProjectId : 0;
  if (bookmarks && project != 0 && !url.empty()) bookmarks->AddBookmarkFromFrame(project, url, title, 0);
  return true;
}

// Only the address and title are handed over: the null pointer sits where SavePageAsResource
// passes the saved page text.
void TWindowServices::SaveAsResource(const std::string& url, const std::string& title, bool fromSaveAsResourceItem) {
  if (TResourceServices* resources = Resources())
    resources->SaveUrlAsResource({url, std::string(), title, nullptr, fromSaveAsResourceItem});
}

// Collects address, title and description first, then lets the tab save its documents, and stores
// the resource in the callback once that save has ended.
void TWindowServices::SavePageAsResource() {
  TBrowserTabSheet* tab = fWindow.Viewer() ? fWindow.Viewer()->CurrentBrowserTab() : nullptr;
  // An empty frame list must leave here, since front() below needs at least one frame.
  if (!tab || tab->Frames().empty()) return;
  // Copies, not references: the callback needs the values as they were when the command was given,
  // whatever the tab shows by then.
  const std::string url = tab->URL(), title = tab->Title();
  // This reference is used only to build the description now. It must not be captured by the save
  // callback, because the frame may be gone by then.
  const TURLFrame& top = *tab->Frames().front();
  const std::string description = SavedPageDescription(
      [&top](const std::string& name) { return top.GetMetaText(name); }, fWindow.Settings().MetaTagList);
  // The tab may close while its documents are saved: then nothing is stored.
  QPointer<TBrowserTabSheet> alive(tab);
  tab->SaveDocuments([this, alive, url, title, description](bool ok, const IBrowserHost::TSavedDocuments& documents) {
    if (!alive) return;
    // The first saved document is taken as the page. A failed save or an empty list leaves page
    // empty; a null pointer is then passed below, and the address is still handed on to be stored.
    const std::string page = ok && !documents.empty() ? documents.front().second : std::string();
    // Resources are asked for again here rather than captured, since the service may have been
    // replaced during the save. The pointer to page is good only for the duration of this call.
    if (TResourceServices* resources = Resources())
      resources->SaveUrlAsResource({url, std::string(), title, page.empty() ? nullptr : &page, true, description});
  });
}

void TWindowServices::EditCurrentPageBookmark() {
  TBookmarkServices* bookmarks = Bookmarks();
  const TBrowserTabSheet* tab = fWindow.Viewer() ? fWindow.Viewer()->CurrentBrowserTab() : nullptr;
  if (!bookmarks || !tab) return;
  // Must come before EditPageBookmark, which is given no address of its own. When the page has no
  // commented bookmark the address is set empty, so one left from an earlier page is not edited by
  // mistake.
  bookmarks->SetPageBookmarkUrl(bookmarks->CommentedBookmark(tab->URL()) ? tab->URL() : std::string());
  bookmarks->EditPageBookmark();
}

// Each of the two steps is skipped when its service is null, so a call before logon has no effect
// and the call has to come again once a client exists.
void TWindowServices::FeaturesChanged() {
  if (TResourceServices* resources = Resources()) resources->RegisterExtHandlers();
  // "Open With" asks the user which of the desktop's applications.
  if (TEditResourcesManager* jobs = ResourceJobs(fWindow.Client())) jobs->ChooseApplication = ChooseOpenWithCommand;
}

void TWindowServices::BindApplicationEvents() {
  // A repeated call keeps the first binding, so the application's events are not handled twice.
  if (fAppEvents) return;
  // Coming back to the program checks the local copies being edited.
  TApplicationEvents::TDeps deps{fWindow.Hooks(), [this] { fWindow.Logic().UpdateActivity(); },
                                 [this] {
                                   if (TEditResourcesManager* jobs = ResourceJobs(fWindow.Client()))
                                     jobs->StartChangeCheck();
                                 },
                                 [this](const std::string& hint) {
                                   if (fWindow.Chrome()) fWindow.Chrome()->SetStatusText(hint);
                                 },
                                 [this](QWidget& control) {
                                   if (TWindowResearchStats* stats = fWindow.ResearchStats()) stats->HintShowing(control);
                                 }};
  // The callbacks look up chrome, statistics and jobs on each event, as these may come or go after
  // the binding.
  fAppEvents = std::make_unique<TApplicationEvents>(std::move(deps), fWindow);
}

void TWindowServices::DropDelivered(uintptr_t wParam) {
  // Ownership is taken before anything else, so the drop is freed even when there is no bookmark
  // service. The pointer must come from new and be delivered once; a second delivery would free it
  // twice.
  std::unique_ptr<TDropTargetData> drop(reinterpret_cast<TDropTargetData*>(wParam));
  if (TBookmarkServices* bookmarks = Bookmarks()) bookmarks->DropDelivered(std::move(drop));
}

void TWindowServices::SendEmailEvent(int32_t code, intptr_t data, const std::string& text) {
  // The sender's details come from the client's user, so without a client there is no one to send
  // as.
  if (!fWindow.Client()) return;
  TSendFileParams params;
  // A false result ends the event with no composer and no trace line; params is handed on only
  // after it was completed.
  if (!CompleteSender(code, data, fWindow.Client()->User, params)) return;
  DSA("TBrowserForm.SendEmailEvent: %s", text);
  seam::ShowEmailComposer(fWindow, std::move(params));
}

void TWindowServices::WebSearchRequested(const std::string& searchText, const std::string& url, bool newTab,
                                         const std::string& formData) {
  fWindow.KeywordWindow().SearchText(searchText);
  // The content type goes with a form body only. With formData "q=tea" the type is
  // application/x-www-form-urlencoded; with an empty body the type is empty too.
  if (fWindow.Viewer())
    fWindow.Viewer()->GoUrl(url, newTab ? 1 : 0, 0, formData,
                            formData.empty() ? std::string() : std::string("application/x-www-form-urlencoded"));
  // Clears the same shown state that ToggleWebSearch flips, so the next WebSearch command opens
  // the bar again.
  if (fWindow.Chrome()) fWindow.Chrome()->Banner().SetSearchBarShown(false);
}

void TWindowServices::ShowImportWizard(const std::string& file) {
  TBrowserClient* client = fWindow.Client();
  if (!client) return;
  // The wizard lives on the stack and is run modally, so its file can still be read after RunModal
  // returns.
  TImportProjectForm wizard(*client, fWindow.Hooks(), &fWindow);
  wizard.SetImportFile(file.empty() ? DefaultImportFolder() : file);
  // Has to be set before RunModal. On the first run fImportFolder is still empty.
  wizard.InitialFolder = fImportFolder;
  RunModal(&wizard);
  // A folder given is remembered as it is; a file by its folder.
  const std::string& chosen = wizard.ImportFile();
  // Keeps everything up to and including the last slash. For "/data/in/plan.zip" the slash is at
  // 8, so substr(0, 9) gives "/data/in/"; a folder ending in a slash comes out unchanged. A name
  // with no slash leaves the remembered folder as it was.
  const size_t slash = chosen.rfind('/');
  if (slash != std::string::npos) fImportFolder = chosen.substr(0, slash + 1);
}

// Made on the first call, whether or not a client exists, so the reference is always valid. The
// same object then serves every later call.
TWindowServices& TBrowserForm::Services() {
  if (!fServices) fServices = std::make_unique<TWindowServices>(*this);
  return *fServices;
}
