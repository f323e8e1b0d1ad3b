/*
 * Supplies the Explorer bar's trees with their lists and carries out what is done or dropped on
 * them. Bind puts closures into the frame; from then on the frame drives the code, and the
 * destructor takes back those that reach this object. The open project's lists are borrowed from
 * the window at each request, while the scrapbook's are acquired from the client on first use and
 * held in fields until the session ends, the scrapbook changes or the bar lets go. Both kinds of
 * drop build a resource record, pass it through AskNewResource and end in the resource manager.
 */
#include "browser/ports/ExplorerBarPort.h"

#include <cstdio>
#include <fmt/printf.h>
#include <iterator>

#include "browser/ports/ExplorerTreeMenus.h"
#include "browser/services/BookmarkServices.h"
#include "browser/services/MainWindow.h"
#include "browser/services/ResourceJobs.h"
#include "browser/services/ResourceServices.h"
#include "browser/services/WindowSeams.h"
#include "browser/session/ProjectSwitcher.h"
#include "browser/viewer/FHtmlViewer.h"
#include "core/ErrorRec.h"
#include "core/FileUtils.h"
#include "core/records/ResourceFields.h"
#include "documents/exchange/OEditResource.h"
#include "documents/exchange/ResourceUploads.h"
#include "rpc/BrowserClient.h"
#include "ui/forms/FBase.h"

namespace {
constexpr const char* kErrorRetrieving = "Error retrieving \"%s\"";
}  // namespace

std::string DroppedResourceName(const std::string& name) { return SafeBaseName(name); }

TExplorerBarPort::TExplorerBarPort(IMainWindow& window, THtmlViewerFrame& frame)
    : fWindow(window), fFrame(frame), fTreeMenus(std::make_unique<TExplorerTreeMenus>(window, frame)) {
  fTreeMenus->ScrapbookCategories = [this]() -> const TProjectCategories* { return ScrapbookLists().Categories; };
}

// The frame stays; what it would call here goes with us.
TExplorerBarPort::~TExplorerBarPort() {
  ReleaseScrapbook();
  // The callbacks cleared from here on include each one that captured this object. Those left in
  // the frame hold only the window, which outlives this port.
  fFrame.OnGetExplorerMenu = nullptr;
  TExplorerBarPorts& ports = fFrame.ExplorerPorts;
  ports.ProjectLists = nullptr;
  ports.ScrapbookLists = nullptr;
  ports.ReleaseScrapbook = nullptr;
  ports.HasVisibleResources = nullptr;
  ports.DropUrl = nullptr;
  ports.DropStream = nullptr;
  ports.LocalCopyPath = nullptr;
  ports.DownloadResource = nullptr;
}

void TExplorerBarPort::Bind() {
  THtmlViewerFrame& frame = fFrame;
  // A closure that captures this reference refers to the window itself, not to the local name, so
  // it stays valid after Bind returns.
  IMainWindow& window = fWindow;
  TExplorerBarPorts& ports = frame.ExplorerPorts;
  ports.ProjectLists = [this] { return ProjectLists(); };
  ports.ScrapbookLists = [this] { return ScrapbookLists(); };
  ports.ReleaseScrapbook = [this] { ReleaseScrapbook(); };
  ports.HasVisibleResources = [this] { return HasVisibleResources(); };
  ports.ResourceEditor = [&window]() -> const TEditResources* {
    return window.Client() ? &window.Client()->EditResources : nullptr;
  };
  ports.ShowSnippet = [&window](const TEnumSnippet& snippet) { window.ShowSnippetInBox(snippet); };
  ports.ViewResource = [&window](int32_t projectId, const TEnumResource& resource) {
    if (TEditResourcesManager* jobs = ResourceJobs(window.Client())) jobs->DownloadAndView(projectId, &resource, 1, 0);
  };
  // A resource is dragged as its local copy; one without is downloaded
  // first when the user agrees, and said so once there.
  ports.LocalCopyPath = [&window](int32_t projectId, const TEnumResource& resource) {
    return ResourceLocalCopy(window.Client(), projectId, resource);
  };
  ports.DownloadResource = [&window](int32_t projectId, const TEnumResource& resource) {
    DownloadResourceCopy(window.Client(), projectId, resource);
  };
  ports.DropUrl = [this](const std::string& url, int32_t categoryId, int32_t projectId) {
    DropUrl(url, categoryId, projectId);
  };
  ports.DropStream = [this](const std::string& name, int32_t categoryId, int32_t projectId, std::istream& stream) {
    DropStream(name, categoryId, projectId, stream);
  };
  frame.OnGetExplorerMenu = [this](int kind, QMenu*& menu) { menu = fTreeMenus->Menu(kind); };
  frame.OnExplorerAddBookmark = [&window](const std::string& url, const std::string& title, int32_t projectId,
                                          int32_t categoryId) {
    if (TBookmarkServices* bookmarks = window.Bookmarks())
      bookmarks->AddBookmarkFromFrame(projectId, url, title, categoryId);
  };
  frame.OnExplorerUploadFiles = [&window](const std::vector<std::string>& files, int32_t projectId,
                                          int32_t categoryId) {
    window.UploadDroppedFiles(files, projectId, categoryId);
  };
  frame.AddSnippetContent = [&window](const THtmlViewerFrame::TSnippetContent& content) {
    window.AddSnippetFromExplorer(content.ProjectId, content.CategoryId, content.ContentKind, content.Html,
                                  content.Text, content.SourceUrl, content.Title);
  };
}

// ---- lists ---------------------------------------------------------------------------

TExplorerLists TExplorerBarPort::ProjectLists() const {
  // Without an open project or a client the lists are returned as constructed. The tours come from
  // the client rather than from the project's lists, which is why both are needed.
  TExplorerLists lists;
  const TProjectLists* projectLists = fWindow.OpenProjectLists();
  TBrowserClient* client = fWindow.Client();
  if (!projectLists || !client) return lists;
  const TProjectLists& open = *projectLists;
  lists.ProjectId = open.ProjectId;
  lists.Bookmarks = open.Bookmarks;
  lists.Categories = open.Categories;
  lists.Urls = open.URLs;
  lists.Resources = open.Resources;
  lists.Snippets = open.Snippets;
  lists.Tours = &client->Tours;
  return lists;
}

TExplorerLists TExplorerBarPort::ScrapbookLists() {
  TExplorerLists lists;
  TBrowserClient* client = fWindow.Client();
  // Between sessions nothing is acquired.
  const int32_t scrapbook = client && client->SessionOpen() ? client->User.ScrapbookFolderId : 0;
  if (scrapbook == 0) return lists;
  // A held id that differs means first use or another scrapbook. With 0 held and 7 asked for, the
  // four lists are acquired; a second request for 7 returns the same pointers; a change to 9 gives
  // back those of 7 first. The release has to come before the new id is stored, because it sets
  // the id to 0.
  if (fScrapbookId != scrapbook) {
    ReleaseScrapbook();
    fScrapbookId = scrapbook;
    client->Categories.Acquire(scrapbook, fScrapCategories);
    client->Bookmarks.Acquire(scrapbook, fScrapBookmarks);
    client->Snippets.Acquire(scrapbook, 0, fScrapSnippets);
    client->Resources.Acquire(scrapbook, fScrapResources);
  }
  lists.ProjectId = scrapbook;
  lists.Categories = fScrapCategories;
  lists.Bookmarks = fScrapBookmarks;
  lists.Snippets = fScrapSnippets;
  lists.Resources = fScrapResources;
  return lists;
}

void TExplorerBarPort::ReleaseScrapbook() {
  TBrowserClient* client = fWindow.Client();
  // The id doubles as the mark that lists are held, so a repeated call returns here and no list is
  // given back twice.
  if (fScrapbookId == 0 || !client) return;
  client->Categories.Release(fScrapCategories);
  client->Bookmarks.Release(fScrapBookmarks);
  client->Snippets.Release(fScrapSnippets);
  client->Resources.Release(fScrapResources);
  fScrapbookId = 0;
}

void TExplorerBarPort::SessionEnded() {
  // The bar's trees go with their adapters; the scrapbook's lists go back.
  fFrame.ShowExplorerBar(false);
  // Comes after the bar is closed, since its trees show these lists until then. If closing has
  // already released them through the frame's port, the id is 0 and this does nothing.
  ReleaseScrapbook();
}

// The leading :: selects the free function; a plain call would find this member, which takes no
// argument.
bool TExplorerBarPort::HasVisibleResources() const { return ::HasVisibleResources(ProjectLists().Resources); }

// ---- resource drops ----------------------------------------------------------------

// The new resource's properties dialog, set up with the dropped item's
// category: false when the user cancels. A category the user typed anew
// comes back by name, a chosen one in the record.
bool TExplorerBarPort::AskNewResource(TEnumResource& resource, int32_t& project, std::string& typeText,
                                      std::string& categoryName, std::string& password) {
  int32_t category = resource.CategoryId;
  std::string noFile;
  TArchiveOption noArchive;
  if (!fWindow.ResourceDialogs().EditNewResource(project, resource, typeText, category, categoryName,
                                                            noArchive, noFile, &password))
    return false;
  // Leaves callers with either an id or a name. A returned category of 12 clears the name; a
  // negative one keeps the typed name, and the record then carries the negative id beside it.
  if (category >= 0) categoryName.clear();
  resource.CategoryId = category;
  return true;
}

// The name and category are only the starting values of the dialog, and the project offered is the
// client's current one, not the one passed with the drop.
void TExplorerBarPort::DropUrl(const std::string& url, int32_t categoryId, int32_t) {
  TBrowserClient* client = fWindow.Client();
  if (!client) return;
  IResourceManager& manager = fWindow.ResourceManager();
  TUrlFileType type;
  // A URL whose type cannot be found ends the drop before a dialog appears, and no message is
  // shown from here.
  if (!manager.GetURLFileType(url, type)) return;
  TEnumResource resource;
  resource.FileName = DroppedResourceName(SavedResourceFileName(std::string(), url, type.Extension));
  resource.Description = url;
  resource.CategoryId = categoryId;
  SetResourceSourceUrl(resource, url);
  int32_t project = client->CurrentProjectId;
  std::string typeText, categoryName, password;
  if (!AskNewResource(resource, project, typeText, categoryName, password)) return;
  if (!manager.UploadURL(project, url, typeText, resource, categoryName, password)) ReportError(LastErr());
}

void TExplorerBarPort::DropStream(const std::string& name, int32_t categoryId, int32_t, std::istream& stream) {
  TBrowserClient* client = fWindow.Client();
  if (!client) return;
  TEnumResource resource;
  resource.FileName = DroppedResourceName(name);
  resource.Description = name;
  resource.CategoryId = categoryId;
  int32_t project = client->CurrentProjectId;
  std::string typeText, categoryName, password;
  // Asked before the stream is read, so a cancel costs no copy and leaves no temporary file.
  if (!AskNewResource(resource, project, typeText, categoryName, password)) return;
  // The data goes up as a file of its own in the private temporary folder,
  // handed over to the upload, which deletes it when done.
  const std::string bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
  const std::string file = NewTempFileFor(resource.FileName, "");
  // Each step runs only if the one before succeeded: a name was obtained, the bytes were written,
  // the upload took the file. A failure at any of them leads to the same cleanup and message
  // below.
  const bool stored = !file.empty() && WriteWholeFile(file, bytes) &&
                      fWindow.ResourceManager().UploadFile(project, file, typeText, kUploadMadeCopy, resource, categoryName, password);
  if (stored) return;
  // A file no upload took is nobody's.
  if (!file.empty()) std::remove(file.c_str());
  MessageDlg(fmt::sprintf(kErrorRetrieving, name), TMsgDlgType::Error, QMessageBox::Ok);
}
