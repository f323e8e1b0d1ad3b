// The window's side of the snippet box: where it sits, its popup menu, its
// manager, the snippet options, the project it is bound to, and the capture
// of snippets from drops, page selections and other windows.
#include <QMenu>
#include <QMessageBox>
#include <filesystem>

#include "browser/services/BookmarkServices.h"
#include "browser/session/ProjectSwitcher.h"
#include "browser/viewer/FHtmlViewer.h"
#include "browser/viewer/UrlNamespaces.h"
#include "browser/viewer/ViewerToolbar.h"
#include "browser/window/FBrowser.h"
#include "browser/window/WindowProjects.h"
#include "core/ErrorRec.h"
#include "core/HookIds.h"
#include "core/OSettings.h"
#include "core/records/EnumFolders.h"
#include "core/records/EnumSnippets.h"
#include "core/records/Permissions.h"
#include "core/records/ProjectCategories.h"
#include "rpc/BrowserClient.h"
#include "rpc/ReplicasCached.h"
#include "rpc/ReplicasProject.h"
#include "snippets/CaptureDialogs.h"
#include "snippets/CaptureWorker.h"
#include "snippets/PageCaptureReader.h"
#include "snippets/SnippetBox.h"
#include "snippets/SnippetManager.h"
#include "snippets/SnippetOptionsForm.h"
#include "snippets/SnippetPageNames.h"
#include "ui/adapters/SessionRecords.h"
#include "ui/forms/FBase.h"
#include "web/host/BrowserHost.h"
#include "web/tab/OBrowserTab.h"
#include "web/tab/ZTWWebBrowser.h"

namespace {

// Hub 192's sub-codes (the second byte of the code).
constexpr int kSnippetBoxShowSnippet = 0x80;
// SnippetBoxEvent takes the second byte with (code >> 8) & 0xFF, so a code of 0x8105 gives 0x81
// here and its low byte 0x05 plays no part. With this sub-code the event's data is a category id;
// with 0x80 it is a snippet id, and with 0x82 it is not read.
constexpr int kSnippetBoxOpenCategory = 0x81;
constexpr int kSnippetBoxShowPages = 0x82;

// The host of the page in a browser tab, null when it has none.
IBrowserHost* HostOf(QWidget* browserTab) {
  // The dynamic_cast gives null for a null widget and for a tab of another kind, so callers may
  // pass on whatever the box or the viewer calls current without testing it. The result points
  // into the tab's browser and is not owned by the caller.
  auto* tab = dynamic_cast<TBrowserTabSheet*>(browserTab);
  return tab && tab->Browser() ? &tab->Browser()->Host() : nullptr;
}

}  // namespace

TZTWSnippetBox* TBrowserForm::SnippetBox() const { return fSnippetBox.data(); }

// Null stands both for "no box yet" and for "a box without a manager"; callers need only the one
// test.
TSnippetManager* TBrowserForm::SnippetManager() const { return fSnippetBox ? fSnippetBox->SnippetManager() : nullptr; }

// fHooks and fViewer are used here without a test, so both must exist before this runs.
// CreateSnippetManager and, through it, BindSnippetCapture build on the box made here.
void TBrowserForm::CreateSnippetBox() {
  fSnippetBox = new TZTWSnippetBox(nullptr, *fHooks);
  fSnippetBox->setObjectName("SnippetBox");
  fViewer->Toolbar().PlaceSnippetBox(fSnippetBox);
  fSnippetBox->OnSnippetsClick = [this] { ShowSnippetsPage(); };
  // The menu is a child of the box and its actions are children of the menu, so Qt deletes them
  // along with the box. The connections name the window as context and end with it as well.
  auto* menu = new QMenu(fSnippetBox);
  menu->setObjectName("menuSnippetBox");
  QAction* view = menu->addAction("&View Snippets");
  view->setObjectName("miSnippetBoxView");
  connect(view, &QAction::triggered, this, [this] { ShowSnippetsPage(); });
  QAction* note = menu->addAction("&Add Note...");
  note->setObjectName("miSnippetBoxAddNote");
  connect(note, &QAction::triggered, this, [this] { AddNoteSnippet(); });
  QAction* options = menu->addAction("&Snippets Options...");
  options->setObjectName("miSnippetBoxOptions");
  connect(options, &QAction::triggered, this, [this] { EditSnippetOptions(); });
  fSnippetBox->SetMenu(menu);
}

// Needs the box from CreateSnippetBox and does nothing without it. The capture is bound last, once
// the manager exists, because several of its ports ask the manager for pages and names.
void TBrowserForm::CreateSnippetManager() {
  if (!fSnippetBox) return;
  fSnippetBox->CreateManager("snippets", fClient.get());
  // Without a viewer or its namespaces only the registration of the snippets folder is left out;
  // the capture is still bound.
  if (TUrlNamespaces* namespaces = fViewer ? fViewer->Namespaces() : nullptr)
    namespaces->RegisterProgramPages(snippet_names::SnippetsFolder());
  BindSnippetCapture();
}

// Gives the box its callbacks first, then the capture its ports, then the user's configuration.
// The client goes into the closures as a plain pointer, so it must outlive them, and a client made
// later is not picked up unless this runs again. The viewer, the manager and the projects are
// looked up afresh in each call.
void TBrowserForm::BindSnippetCapture() {
  TZTWSnippetBox& box = *fSnippetBox;
  TBrowserClient* client = fClient.get();
  // Read once, at binding: a later change of the settings does not reach the box by itself.
  box.MetaTagList = fSettings ? fSettings->MetaTagList : std::string();
  // It is not enough that a snippet tab exists; the box's current browser must be that very tab.
  box.ShowsSnippetPages = [this] {
    return fViewer && fViewer->SnippetTab && fSnippetBox && fSnippetBox->CurrentBrowser() == fViewer->SnippetTab;
  };
  // Without a host, done is called at once with null, the same answer as for a page that was not
  // found. Otherwise the pointer is the address of the reader's own argument, so done has to copy
  // whatever it wants to keep after it returns.
  box.ReadPageFacts = [this](const std::string& url, std::function<void(const TCapturePageFacts*)> done) {
    IBrowserHost* host = fSnippetBox ? HostOf(fSnippetBox->CurrentBrowser()) : nullptr;
    if (!host) return done(nullptr);
    ::ReadPageFacts(*host, url, [done](bool found, const TCapturePageFacts& page) { done(found ? &page : nullptr); });
  };
  box.LoggedOnUserId = [client] { return client ? client->GetUserId() : 0; };
  // The id is that of the snippets bound to the box, not that of the project switch, and is 0 when
  // none are bound. The name stays empty when the client's folders do not hold that id, so a
  // project with an id but no name is possible.
  box.CaptureProject = [this, client] {
    const auto* bound = fSnippetBox ? dynamic_cast<const TEnumSnippets2*>(fSnippetBox->BoundSnippets()) : nullptr;
    TCaptureProject project{bound ? bound->ProjectId : 0, {}};
    if (const TEnumFolder* node = client && project.Id ? client->Folders.FindById(project.Id) : nullptr)
      project.Name = node->Name;
    return project;
  };
  // A new project's collections are bound before its pages are written anew.
  box.ProjectCollections = [this]() -> std::pair<TEnumSnippets*, TProjectCategories*> {
    // The lists come from the project switch and not from the box, because the box may not be
    // bound to the new project yet. Both pointers are null when no project is open, and neither
    // passes ownership.
    TWindowProjects* projects = Projects();
    if (!projects) return {nullptr, nullptr};
    const TProjectLists& lists = projects->Switch.Lists();
    if (lists.ProjectId == 0) return {nullptr, nullptr};
    return {lists.Snippets, lists.Categories};
  };

  TCapturePorts ports;
  // Project 0 is refused before the permissions are asked. The user id is read in each call, so a
  // change of user is followed.
  ports.CanAdd = [client](const TCaptureProject& project) {
    return client && project.Id != 0 && client->Permissions.CanAdd(client->GetUserId(), project.Id, pcSnippets);
  };
  // A missing client gives false, which the capture cannot tell from a false of the dialog itself.
  // The category, the new name and the project are references to the caller's own variables.
  ports.ChooseCategory = [this, client](int32_t& category, std::string& newName, TCaptureProject& project) {
    return client && ChooseSnippetCategory(*client, category, newName, project, this);
  };
  // Only Yes counts as consent; No and any other result give false.
  ports.Confirm = [](const std::string& question) {
    return MessageDlg(question, TMsgDlgType::Confirmation, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  };
  ports.EditCaptionAndNote = [this, client](std::string& title, std::string& note, const std::string& content) {
    return client && EditSnippetCaptionAndNote(*client, *fHooks, fViewer ? fViewer->EngineOrNull() : nullptr, title, note, content, this);
  };
  // Only the bound project's pages are in the view folder.
  auto boundProject = [this](const TCaptureProject& project) {
    // Hands out the manager only while it holds the project asked for. With project 5 bound, a
    // question about project 8 gets null here, and so -1 as its page size and an empty category
    // name.
    TSnippetManager* manager = SnippetManager();
    return manager && manager->Project() && manager->Project()->Id == project.Id ? manager : nullptr;
  };
  // The result is -1 whenever there is no size to tell: another project, no file name, or no
  // regular file. The error_code overloads keep the file system from throwing. Should the file
  // vanish between the two calls, file_size returns the largest unsigned value, which the cast
  // turns into -1 too.
  ports.CategoryPageSize = [boundProject](const TCaptureProject& project, int32_t category) -> int64_t {
    TSnippetManager* manager = boundProject(project);
    std::error_code error;
    const std::string file = manager ? manager->CategoryFileName(category) : std::string();
    if (file.empty() || !std::filesystem::is_regular_file(file, error)) return -1;
    return static_cast<int64_t>(std::filesystem::file_size(file, error));
  };
  ports.CategoryName = [boundProject](const TCaptureProject& project, int32_t category) {
    TSnippetManager* manager = boundProject(project);
    return manager ? manager->CategoryName(category) : std::string();
  };
  // Unlike the two ports above, this one does not ask for the bound project: the manager gets the
  // project's id with the snippet. Without a manager nothing is added and the capture is not told.
  ports.AddSnippet = [this](const TSnippetToAdd& add) {
    if (TSnippetManager* manager = SnippetManager())
      manager->AddSnippet(add.Project.Id, add.CategoryId, add.NewCategoryName, add.Title, add.SourceUrl, add.Content,
                          add.Note, add.Colour, static_cast<uint8_t>(add.Share));
  };
  // A snippet's note ends with the comments of the project's bookmark of its page.
  ports.DefaultNote = [this](const std::string& sourceUrl) {
    TBookmarkServices* bookmarks = Bookmarks();
    return bookmarks ? bookmarks->BookmarkCommentsHint(sourceUrl) : std::string();
  };
  ports.Error = [](uint16_t code, const std::string& text) { DoError(code, 0, text); };
  // The project and category as found before the questions, by id and name:
  // what another user deleted meanwhile (or a lost session) is told.
  ports.HoldTarget = [client](const TCaptureProject& project, int32_t category) -> std::function<bool()> {
    const TEnumFolder* folder = client && project.Id ? client->Folders.FindById(project.Id) : nullptr;
    // A project the client's folders do not know leaves nothing to compare, so the later check
    // always passes.
    if (!folder) return [] { return true; };
    const TSessionMark session(*client);
    const TProjectCategories2* categories = client->Categories.Peek(project.Id);
    // Categories 0 and 1 are not looked up. Their name stays empty, and the later check then looks
    // at the project alone. For category 7 called "Maps" the name is kept, and if 7 is missing
    // from the list later, TellGone is given "Maps".
    const TProjectCategoryRec* entry = category > 1 && categories ? categories->FindById(category) : nullptr;
    // Names and ids are copied into the closure because the records may be deleted while the
    // questions are open; the folder and entry pointers must not be carried over.
    return [client, session, projectId = project.Id, projectName = folder->Name, category,
            categoryName = entry ? entry->Name : std::string()] {
      if (!ProjectStandsOrTold(session, *client, projectId, projectName)) return false;
      if (!categoryName.empty()) {
        // The list is fetched anew through the session mark; the pointer from Peek above may be
        // stale by now.
        const TProjectCategories2* list = SessionList(session, client->Categories, projectId).Get();
        if (!list || !list->FindById(category)) {
          TellGone(session, categoryName);
          return false;
        }
      }
      return true;
    };
  };
  ports.Worker = PoolCaptureWorker(&box);
  // The ports are moved into the box, so each of them has to be set above this line.
  box.SetCapturePorts(std::move(ports));
  if (client) box.ApplyConfig(client->User.SnippetConfig);
}

void TBrowserForm::EditSnippetOptions() {
  // The settings are the logged-on user's: nothing to edit before a logon.
  if (!fClient || fClient->GetUserId() == 0) return;
  // The dialog fills this record, and the box takes it over only when the dialog returns true. The
  // leading :: picks the free function; without it the method of the same name would be meant.
  TSnippetConfig sent;
  if (::EditSnippetOptions(*fClient, this, &sent) && fSnippetBox) fSnippetBox->ApplyConfig(sent);
}

// ---- what other windows ask of the box -------------------------------------------

void TBrowserForm::SnippetBoxEvent(int32_t code, intptr_t data, const std::string&) {
  switch ((code >> 8) & 0xFF) {
    case kSnippetBoxShowSnippet: {
      TWindowProjects* projects = Projects();
      // The id is looked up among the open project's snippets. One that is not there, or an event
      // without an open project, is passed over silently.
      const TEnumSnippets2* snippets = projects ? projects->Switch.Lists().Snippets : nullptr;
      if (const TEnumSnippet* snippet = snippets ? snippets->FindById(static_cast<int32_t>(data)) : nullptr)
        ShowSnippetInBox(*snippet);
      break;
    }
    case kSnippetBoxOpenCategory:
      if (fSnippetPages) fSnippetPages->OpenCategory(static_cast<int32_t>(data));
      break;
    case kSnippetBoxShowPages:
      ShowSnippetsPage();
      break;
    default:
      break;
  }
}

void TBrowserForm::ShowSnippetInBox(const TEnumSnippet& snippet) {
  if (fSnippetPages) fSnippetPages->ShowSnippet(snippet);
}

void TBrowserForm::AddNoteSnippet() {
  // ReadyCapture is asked only once there is a box and a logged-on user, and it may still give
  // null.
  TSnippetCapture* capture = fSnippetBox && fClient && fClient->GetUserId() != 0 ? fSnippetBox->ReadyCapture() : nullptr;
  if (capture) capture->AddNoteSnippet();
}

void TBrowserForm::AddSnippetFromExplorer(int32_t projectId, int32_t categoryId, int contentKind,
                                          const std::string& html, const std::string& text,
                                          const std::string& sourceUrl, const std::string& title) {
  TSnippetCapture* capture = fSnippetBox && fClient ? fSnippetBox->ReadyCapture() : nullptr;
  if (!capture) return;
  TCaptureProject project{projectId, {}};
  if (const TEnumFolder* node = fClient->Folders.FindById(projectId)) project.Name = node->Name;
  // HTML is used only when the kind is 1 and there is some. Kind 1 with an empty html string goes
  // on as kind 2, with the plain text as the content.
  const bool withHtml = contentKind == 1 && !html.empty();
  capture->AddSnippetContent(categoryId, sourceUrl, projectId ? &project : nullptr, {}, {}, title, withHtml ? 1 : 2,
                             text, withHtml ? html : text);
}

// A selection goes before a picture, and a picture before a link. For a linked picture without a
// selection it is therefore the picture's address that is saved.
void TBrowserForm::SaveSnippetFromPage(int32_t tag, const TContextInfo& click) {
  if (!fSnippetBox || !fViewer) return;
  TBrowserTabSheet* tab = fViewer->CurrentBrowserTab();
  IBrowserHost* host = HostOf(tab);
  if (!host) return;
  if (!click.Selection.empty()) {
    // The selection may arrive after the box has gone. The QPointer is null by then, while a plain
    // pointer would dangle.
    QPointer<TZTWSnippetBox> box(fSnippetBox);
    ReadPageSelection(*host, [box, tag](bool ok, const TPageSelection& selection) {
      TSnippetCapture* capture = ok && box ? box->ReadyCapture() : nullptr;
      if (capture) capture->AddSelection(tag, selection.Html, selection.Text, selection.Page);
    });
    return;
  }
  // A picture or a link: its address (and the link's text) as a text snippet.
  const bool picture = !click.ImageSrc.empty();
  const std::string address = picture ? click.ImageSrc : click.LinkHref;
  if (address.empty()) return;
  // A picture has no text of its own to offer, so its title is left empty.
  const std::string title = picture ? std::string() : click.LinkText;
  if (TSnippetCapture* capture = fSnippetBox->ReadyCapture())
    capture->AddSnippetContent(tag, tab->URL(), nullptr, {}, {}, title, 2, address, address);
}
