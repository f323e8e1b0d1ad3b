#include "browser/window/WindowEventPorts.h"

#include <QAction>
#include <QMenu>
#include <QUrl>

#include "browser/chrome/BrowserCommands.h"
#include "browser/chrome/FControlBar.h"
#include "browser/chrome/MainMenu.h"
#include "browser/chrome/WindowsMenu.h"
#include "browser/panes/PaneViewSettings.h"
#include "browser/ports/HistoryWindowPort.h"
#include "browser/services/ResourceJobs.h"
#include "browser/services/WindowLogic.h"
#include "browser/services/WindowSeams.h"
#include "browser/viewer/FHtmlViewer.h"
#include "browser/window/DocumentMenuBar.h"
#include "browser/window/FBrowser.h"
#include "browser/window/WindowChrome.h"
#include "browser/window/WindowMenuPorts.h"
#include "browser/window/WindowProjects.h"
#include "browser/window/WindowServices.h"
#include "browser/window/WindowViewer.h"
#include "core/ohooks.h"
#include "core/records/EnumUser.h"
#include "documents/exchange/OEditResource.h"
#include "ui/controls/CBrowserComboBox.h"
#include "rpc/BrowserClient.h"
#include "rpc/CollectionDisplay.h"
#include "snippets/SnippetBox.h"
#include "web/tab/OBrowserTab.h"

TActiveTab ActiveTabOf(const TBrowserForm& window, QWidget* tab) {
  TActiveTab active;
  active.Tab = reinterpret_cast<intptr_t>(tab);
  const THtmlViewerFrame* frame = window.Viewer();
  if (!frame || !tab || frame->IndexOfTab(tab) < 0) return active;
  if (auto* browser = dynamic_cast<TBrowserTabSheet*>(tab)) {
    active.Kind = TFrameTabKind::Browser;
    active.Title = browser->Title();
    active.Url = browser->URL();
    active.Busy = browser->CommandState() & kCmdBusy;
    active.FrameCount = static_cast<int>(browser->Frames().size());
  } else if (auto* document = dynamic_cast<TDocTabSheet*>(tab)) {
    active.Kind = TFrameTabKind::Document;
    active.Title = document->Caption();
    active.HasOwnMenu = document->EditorMenu() != nullptr;
  } else if (tab == frame->FirstPageTab()) {
    active.Kind = TFrameTabKind::FirstPage;
  }
  return active;
}

int32_t TWindowEventPorts::LoggedOnUserId() const { return fWindow.Client() ? fWindow.Client()->User.Id : 0; }

int TWindowEventPorts::ProtocolVersion() const {
  return fWindow.Client() ? static_cast<int>(fWindow.Client()->ServerInfo.Build) : 0;
}

// A user's name may have changed: the log book's last change names its author.
void TWindowEventPorts::ShowLastModified() {
  if (TWindowProjects* projects = fWindow.Projects()) projects->Switch.ShowLastModified(projects->Switch.OpenProject());
}

void TWindowEventPorts::AssignUserRecord(intptr_t user) {
  TBrowserClient* client = fWindow.Client();
  if (!client || !user) return;
  // The server never sends the password; the one remembered for logon stays.
  const std::string password = client->User.Password;
  client->User = *reinterpret_cast<const TEnumUser*>(user);
  client->User.Password = password;
}

void TWindowEventPorts::ShowUserName() {
  if (fWindow.Client() && fWindow.Chrome()) fWindow.Chrome()->SetUserName(fWindow.Client()->User.FullName);
}

void TWindowEventPorts::ApplyInactivityTimeout() {
  if (fWindow.Client()) fWindow.Logic().SetInactivityMinutes(fWindow.Client()->User.IdleMinutes);
}

void TWindowEventPorts::ApplyTabFont() {
  if (fWindow.ViewerSide()) fWindow.ViewerSide()->ApplyTabFont();
}

void TWindowEventPorts::SetStickyNotesEnabled(bool on) {
  if (fWindow.Chrome()) fWindow.Chrome()->EnableStickyNotes(on);
}

bool TWindowEventPorts::StickyOptionOn(intptr_t user) const {
  return user && (reinterpret_cast<const TEnumUser*>(user)->Options & uoShowStickyNotes);
}

void TWindowEventPorts::FireHub(int code, intptr_t data) { fWindow.Hooks().Fire(code, data, {}); }

// The client keeps the GUI record it received; the window reads it there.
void TWindowEventPorts::AssignGuiRecord(intptr_t) {}

// The view is the one the slot belongs to: the slot alone names the pane.
void TWindowEventPorts::LoadColumnProps(int, int text) {
  TWindowProjects* projects = fWindow.Projects();
  if (projects && fWindow.Client()) LoadPaneColumns(projects->Panes, fWindow.Client()->GUIConfig, text);
}

// Without a stored record the flags are the empty record's zeros, and the
// panes keep the modes they had (the bookmark panes' user relevance).
void TWindowEventPorts::ApplyViewFlag(int flag) {
  TWindowProjects* projects = fWindow.Projects();
  if (projects && fWindow.Client() && projects->GuiRecordStored())
    ApplyPaneViewFlag(projects->Panes, fWindow.Client()->GUIConfig, flag);
}

void TWindowEventPorts::LoadSecuritySettings() {
  if (fWindow.ViewerSide() && fWindow.Client()) fWindow.ViewerSide()->LoadSecuritySettings();
}
void TWindowEventPorts::RepaintStatusBar() { fMenuPorts.RepaintStatusBar(); }

void TWindowEventPorts::ApplyPageFontSizeToTabs() {
  if (fWindow.Viewer() && fWindow.Client()) fWindow.Viewer()->SetTextSize(fWindow.Client()->GUIConfig.FontSize());
}

// A job event carries the handler record the manager handed over; an ended
// job does nothing. Jobs of the program's own editor and viewer show in
// document tabs; a tab that shows the job's resource already takes the job
// itself (it turns into the editor, or reloads).
namespace {
TEditResource* HandedOverJob(TBrowserClient* client, intptr_t data) {
  TEditResourcesManager* jobs = ResourceJobs(client);
  const auto* handler = reinterpret_cast<const TExtHandlerRec*>(data);
  return jobs && handler ? jobs->JobById(handler->Job) : nullptr;
}

// The document tab that shows this job or its resource; null when none.
TDocTabSheet* DocumentTabOf(const THtmlViewerFrame* frame, const TEditResource& job) {
  if (!frame) return nullptr;
  for (int i = 0; i < frame->TabCount(); ++i) {
    auto* tab = dynamic_cast<TDocTabSheet*>(frame->TabAtIndex(i));
    if (!tab) continue;
    if (tab->Job() == &job || (tab->Bound() && tab->ResourceRecord().Id == job.Resource.Id)) return tab;
  }
  return nullptr;
}

// The browser tab that shows this job's file; null when none.
TBrowserTabSheet* BrowserTabOf(const THtmlViewerFrame* frame, const TEditResource& job) {
  if (!frame) return nullptr;
  for (int i = 0; i < frame->TabCount(); ++i)
    if (auto* tab = dynamic_cast<TBrowserTabSheet*>(frame->TabAtIndex(i)); tab && tab->ResourceJobId() == job.Id)
      return tab;
  return nullptr;
}

uint8_t TabMode(const TEditResource& job) { return job.Mode >= 0 && job.Mode <= 2 ? uint8_t(job.Mode) : 1; }
}  // namespace
bool TWindowEventPorts::JobAlive(intptr_t job) const { return HandedOverJob(fWindow.Client(), job) != nullptr; }
bool TWindowEventPorts::JobForOutsideProgram(intptr_t job) const {
  const TEditResource* held = HandedOverJob(fWindow.Client(), job);
  return held && !held->OwnHandler;
}
void TWindowEventPorts::EditDocPage(intptr_t data) {
  TEditResource* job = HandedOverJob(fWindow.Client(), data);
  THtmlViewerFrame* frame = fWindow.Viewer();
  if (!job || !frame) return;
  if (DocumentTabOf(frame, *job)) return;
  frame->EditDocPage(job->LocalCopy, TabMode(*job), false, &job->Resource, job);
}
void TWindowEventPorts::ResourceJobOpened(intptr_t data, int) {
  TEditResource* job = HandedOverJob(fWindow.Client(), data);
  THtmlViewerFrame* frame = fWindow.Viewer();
  if (!job || !frame || DocumentTabOf(frame, *job)) return;
  // Pages and pictures (the handler's kinds 2 and 3) open in a browser tab
  // of their own; documents in a document tab.
  const int kind = reinterpret_cast<const TExtHandlerRec*>(data)->Kind;
  if (kind == 2 || kind == 3) {
    const std::string url = QUrl::fromLocalFile(QString::fromStdString(job->LocalCopy)).toString().toStdString();
    if (TBrowserTabSheet* tab = frame->GoUrl(url, kGoNewTab)) {
      tab->SetResourceJob({job->Id, job->ShownName(), url});
    } else if (TEditResourcesManager* jobs = ResourceJobs(fWindow.Client())) {
      jobs->EndJob(job);
    }
    return;
  }
  frame->EditDocPage(job->LocalCopy, TabMode(*job), true, &job->Resource, job);
}
void TWindowEventPorts::ActivateResourceTab(intptr_t data) {
  TEditResource* job = HandedOverJob(fWindow.Client(), data);
  if (!job || !fWindow.Viewer()) return;
  if (TDocTabSheet* tab = DocumentTabOf(fWindow.Viewer(), *job))
    fWindow.Viewer()->ActivateTab(tab);
  else if (TBrowserTabSheet* page = BrowserTabOf(fWindow.Viewer(), *job))
    fWindow.Viewer()->ActivateTab(page);
}
// The viewed resource is to be edited: an edit job of its own downloads
// it locked, and its readiness turns the viewing tab into the editor.
void TWindowEventPorts::ResourceJobReopen(intptr_t data) {
  TEditResource* job = HandedOverJob(fWindow.Client(), data);
  TEditResourcesManager* jobs = ResourceJobs(fWindow.Client());
  if (!job || !jobs || !fWindow.Viewer()) return;
  TDocTabSheet* tab = DocumentTabOf(fWindow.Viewer(), *job);
  if (!tab) return;
  fWindow.Viewer()->ActivateTab(tab);
  const TEnumResource resource = job->Resource;
  jobs->DownloadAndEdit(job->ProjectId, &resource, tab, 1, ejfLock | ejfNewJob);
}

void TWindowEventPorts::AttachSnippetBox(intptr_t browserTab) {
  TZTWSnippetBox* box = fWindow.SnippetBox();
  if (!box) return;
  auto* tab = dynamic_cast<TBrowserTabSheet*>(reinterpret_cast<QWidget*>(browserTab));
  QPointer<TBrowserTabSheet> guarded(tab);
  box->SetCurrentBrowser(tab, [guarded] { return guarded ? guarded->URL() : std::string(); });
}

void TWindowEventPorts::ArbitrateBannerArea(bool clearSearchBar) { fMenuPorts.ArbitrateBannerArea(clearSearchBar); }
void TWindowEventPorts::CloseFindDialog() { fMenuPorts.CloseFindDialog(); }

void TWindowEventPorts::SetUrlButtonEnabled(bool enabled) {
  if (fWindow.Viewer()) fWindow.Viewer()->EnableUrlButton(enabled);
}

void TWindowEventPorts::SetTrailButtonDown(bool down) {
  if (fWindow.Chrome()) fWindow.Chrome()->ControlBar().SetTrailLatched(down);
}

bool TWindowEventPorts::HistoryWindowVisible() const {
  const TWindowProjects* projects = fWindow.Projects();
  return projects && projects->History().Visible();
}

void TWindowEventPorts::SetPageItemsEnabled(bool enabled) {
  for (const char* name : {"miViewEncoding", "miViewSource", "miViewPageProperties"})
    if (QAction* item = fWindow.MainMenu().Item(name)) item->setEnabled(enabled);
}

void TWindowEventPorts::ShowUrlImage(const std::string& url) {
  if (fWindow.Viewer()) fWindow.Viewer()->UrlBox().SetImageIndex(UrlImageIndex(url, 0));
}

void TWindowEventPorts::SetStatusGraphShown(bool shown) {
  if (fWindow.Chrome()) fWindow.Chrome()->Banner().SetStatusGraphShown(shown);
}

bool TWindowEventPorts::ClientAndProjectOpen() const { return fWindow.Client() && fWindow.CurrentProjectId() != 0; }

// The site-items window works from the page's address alone: a page's
// frames add nothing it would show.
void TWindowEventPorts::SiteItemsFrame(intptr_t tab) {
  (void)tab;
}

void TWindowEventPorts::FindSiteItems(const std::string& url) {
  if (fWindow.ViewerSide()) fWindow.ViewerSide()->FindSiteItems(url);
}

bool TWindowEventPorts::UseMainMenuOf(intptr_t documentTab) {
  if (!fDocumentMenu) fDocumentMenu = std::make_unique<TDocumentMenuBar>(*fWindow.MainMenu().Bar());
  auto* tab = dynamic_cast<TDocTabSheet*>(reinterpret_cast<QWidget*>(documentTab));
  return fDocumentMenu->Use(tab ? tab->EditorMenu() : nullptr);
}

void TWindowEventPorts::SetCaption(const std::string& title) {
  if (fWindow.Chrome()) fWindow.Chrome()->SetCaption(title);
}

void TWindowEventPorts::ShowSecureIcon(int width) {
  if (fWindow.Chrome()) fWindow.Chrome()->Panels().ShowSecureIcon(width > 0);
}

QAction* TWindowEventPorts::WindowsItemOf(intptr_t tab) const {
  if (!fWindow.Chrome()) return nullptr;
  for (QAction* item : fWindow.Chrome()->WindowsMenuWidget().actions())
    if (item->data().isValid() && item->data().value<quintptr>() == static_cast<quintptr>(tab)) return item;
  return nullptr;
}

void TWindowEventPorts::CheckWindowsItem(intptr_t tab) {
  if (!fWindow.Chrome()) return;
  for (QAction* item : fWindow.Chrome()->WindowsMenuWidget().actions()) {
    if (!item->data().isValid()) continue;
    item->setCheckable(true);
    item->setChecked(item->data().value<quintptr>() == static_cast<quintptr>(tab));
  }
}

// The item's text comes from its tab at each numbering.
void TWindowEventPorts::SetWindowsItemText(intptr_t tab, const std::string&) {
  if (WindowsItemOf(tab)) fWindow.Chrome()->WindowsMenu().Renumber();
}

// The project-document tabs are read from the tabs themselves when needed
// (TProjectDocuments::ProjectDocumentTabs): no list to keep here.
void TWindowEventPorts::SetProjectPage(intptr_t, bool) {}

int TWindowEventPorts::StartPageSetting() const { return fWindow.Client() ? fWindow.Client()->User.OpeningTab : 0; }

void TWindowEventPorts::OpenProjectDocuments(int mode) { fWindow.Services().ProjectDocuments().ShowProjectDocuments(mode); }

void TWindowEventPorts::ShowResourcesPane(bool on) { fWindow.Commands().ShowResourcesPane(on); }
