#include "browser/ports/HistoryWindowPort.h"

#include <QEvent>
#include <functional>
#include <utility>

#include "browser/chrome/FControlBar.h"
#include "browser/operations/ItemTransferDialog.h"
#include "browser/services/MainWindow.h"
#include "browser/services/ResourceJobs.h"
#include "browser/services/ResourceServices.h"
#include "browser/services/WindowSeams.h"
#include "browser/session/ProjectSwitchPorts.h"
#include "browser/viewer/FHtmlViewer.h"
#include "collab/FBanUrl.h"
#include "collab/FToDoTask.h"
#include "core/OSettings.h"
#include "core/records/UserGUI.h"
#include "documents/exchange/OEditResource.h"
#include "rpc/BrowserClient.h"
#include "snippets/SnippetPageCommands.h"
#include "ui/forms/FindDialog.h"
#include "ui/forms/WindowHelpers.h"
#include "workspace/FHistory.h"

namespace {

// The resource jobs' mode of a resource opened to be looked at.
constexpr int kViewMode = 1;

// Tells whether a window was shown or hidden by the program or the user (not
// by the window system, which hides it with a minimised owner).
class TVisibilityWatch : public QObject {
 public:
  TVisibilityWatch(QObject* parent, std::function<void(bool shown)> changed)
      : QObject(parent), fChanged(std::move(changed)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show) fChanged(true);
    if (event->type() == QEvent::Hide && !event->spontaneous()) fChanged(false);
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void(bool)> fChanged;
};

}  // namespace

THistoryWindowPort::THistoryWindowPort(IMainWindow& window) : fWindow(window) {}

// The window goes with us, at once: it is subscribed to the main window's
// hub, which may go next.
THistoryWindowPort::~THistoryWindowPort() {
  Release(true);
  for (const QPointer<THistoryForm>& released : fReleased) delete released.data();
}

// ---- the project switch ----------------------------------------------------------

void THistoryWindowPort::Create(const TProjectLists& lists, int contentsRatingMode, int urlRatingMode) {
  Release();
  TBrowserClient* client = fWindow.Client();
  if (!client) return;
  auto* form = new THistoryForm(*client, this, &fWindow.Widget(), &fWindow.Hooks());
  fForm = form;
  // The Roamrecorder button is down exactly while the window shows, however
  // it came or went (the button, the menu, its own close box, a list's end,
  // the minimised application, a tab without a page).
  form->installEventFilter(new TVisibilityWatch(form, [this](bool shown) {
    if (TControlBarFrame* bar = fWindow.ControlBar()) bar->SetTrailLatched(shown);
  }));
  form->SetUrls(lists.URLs);
  form->SetTours(&client->Tours);
  form->SetContents(lists.Bookmarks, lists.Snippets, lists.Categories, lists.Resources);
  form->SetContentsRatingMode(contentsRatingMode);
  form->SetUrlRatingMode(urlRatingMode);
  // The user's GUI record of this project may have come before the window:
  // the window would not hear it again.
  if (fGuiRecordProject != 0 && fGuiRecordProject == lists.ProjectId) form->ApplyClientConfig();
}

void THistoryWindowPort::GuiRecordArrived(int32_t projectId) { fGuiRecordProject = projectId; }

void THistoryWindowPort::StoreConfig(TUserGUI& gui) const {
  if (!fForm) return;
  THistoryConfig config;
  fForm->GetConfig(config);
  gui.SetHistoryConfig(config);
}

void THistoryWindowPort::Release(bool now) {
  THistoryForm* form = fForm.data();
  fForm.clear();
  ForgetTempHidden();
  if (!form) return;
  form->SetUrls(nullptr);
  form->SetTours(nullptr);
  form->SetContents(nullptr, nullptr, nullptr, nullptr);
  form->hide();
  // While the main window closes nothing runs the queue any more.
  if (now || fWindow.Closing()) {
    FreeWindow(form);
    return;
  }
  FreeWindow(form, false);
  std::erase_if(fReleased, [](const QPointer<THistoryForm>& released) { return released.isNull(); });
  fReleased.emplace_back(form);
}

THistoryForm* THistoryWindowPort::Form() const { return fForm.data(); }

bool THistoryWindowPort::Visible() const { return fForm && fForm->isVisible(); }

// ---- the control bar ------------------------------------------------------------

bool THistoryWindowPort::BrowserTabCurrent() const {
  return fWindow.Viewer() && fWindow.Viewer()->CurrentBrowserTab() != nullptr;
}

void THistoryWindowPort::LatchTrailButton() {
  if (TControlBarFrame* bar = fWindow.ControlBar()) bar->SetTrailLatched(Visible());
}

void THistoryWindowPort::ShowWindow() {
  fForm->show();
  fForm->raise();
}

void THistoryWindowPort::TrailBack() {
  if (!fForm) return;
  if (BrowserTabCurrent()) fWindow.Viewer()->ShowBrowserTab();
  fForm->GoPrevious();
}

void THistoryWindowPort::TrailForward() {
  if (!fForm) return;
  if (BrowserTabCurrent()) fWindow.Viewer()->ShowBrowserTab();
  fForm->GoNext();
}

QString THistoryWindowPort::PreviousHint() const {
  std::string text;
  if (fForm) fForm->GetPreviousHint(text);
  return QString::fromStdString(text);
}

QString THistoryWindowPort::NextHint() const {
  std::string text;
  if (fForm) fForm->GetNextHint(text);
  return QString::fromStdString(text);
}

void THistoryWindowPort::ToggleHistoryWindow() {
  if (!fForm) return;
  if (BrowserTabCurrent()) {
    if (fForm->isVisible())
      fForm->hide();
    else
      ShowWindow();
  } else {
    if (fWindow.Viewer()) fWindow.Viewer()->ShowBrowserTab();
    // The tab change may have brought back a window hidden for the tab.
    if (fForm && !fForm->isVisible()) ShowWindow();
  }
  LatchTrailButton();
}

// ---- the main window's events ----------------------------------------------------

void THistoryWindowPort::ListEnd() {
  if (!fForm) return;
  if (!BrowserTabCurrent() && fWindow.Viewer()) fWindow.Viewer()->ShowBrowserTab();
  if (fForm && !fForm->isVisible()) ShowWindow();
  LatchTrailButton();
}

void THistoryWindowPort::TempHide(bool hide) {
  if (!fForm) return;
  // Hiding the window closes its find dialog: the dialog is looked at first,
  // and shown again after the window.
  if (hide) TempHideFindDialog(true, fForm->FindDialog(), fFindHiddenForTab);
  TempHideForm(hide, fForm, fHiddenForTab);
  if (!hide) TempHideFindDialog(false, fForm->FindDialog(), fFindHiddenForTab);
}

void THistoryWindowPort::ForgetTempHidden() {
  fHiddenForTab = false;
  fFindHiddenForTab = false;
}

// ---- IHistoryWindowPort ---------------------------------------------------------

bool THistoryWindowPort::EditBookmarkProperties(int32_t projectId, const TEnumBookmark& bookmark, bool isNew,
                                                bool allowProjectChoice, const std::string& caption) {
  return fWindow.EditBookmark(projectId, bookmark, isNew, allowProjectChoice, caption);
}

bool THistoryWindowPort::EditSnippetProperties(const TEnumSnippet& snippet) {
  return fWindow.SnippetCommands().EditSnippetProperties(snippet);
}

// ---- the item commands' windows and jobs ------------------------------------------

void THistoryWindowPort::DownloadAndView(int32_t projectId, const TEnumResource& resource) {
  if (TEditResourcesManager* jobs = ResourceJobs(fWindow.Client()))
    jobs->DownloadAndView(projectId, &resource, kViewMode, ejfDeleteLocalCopy);
}

bool THistoryWindowPort::EditResourceProperties(int32_t projectId, TEnumResource& resource, bool fileNameEditable,
                                                std::string& categoryText) {
  return fWindow.ResourceDialogs().EditResourceProperties(projectId, resource, fileNameEditable,
                                                                     categoryText);
}

bool THistoryWindowPort::ChooseTransfer(const std::string& kindName, int32_t kindCode, int32_t categoryId,
                                        int32_t sourceProjectId, TTransferChoice& choice) {
  TBrowserClient* client = fWindow.Client();
  if (!client) return false;
  seam::TItemTransferSetup setup;
  setup.ItemName = kindName;
  setup.RightsCategory = static_cast<uint8_t>(kindCode);
  setup.SourceCategoryId = categoryId;
  setup.SourceProjectId = sourceProjectId;
  seam::TItemTransferChoice chosen;
  if (!RunItemTransferDialog(*client, setup, chosen)) return false;
  choice.DestProjectId = chosen.DestProjectId;
  choice.CategoryId = chosen.CategoryId;
  choice.CategoryText = chosen.CategoryName;
  choice.Copy = chosen.Copy;
  return true;
}

void THistoryWindowPort::AddToDoTask(QWidget*, int32_t projectId, const std::string& url) {
  if (TBrowserClient* client = fWindow.Client()) ::AddToDoTask(*client, projectId, url, true, {}, 0);
}

bool THistoryWindowPort::ChooseBlockedUrl(std::string& url, std::string& content) {
  return ::ChooseBlockedUrl(&fWindow.Widget(), url, content);
}

// ---- saving a URL as a resource: the main window's dialogs and resource manager

bool THistoryWindowPort::UrlFileType(const std::string& url, std::string& contentType, std::string& extension) {
  TUrlFileType type;
  if (!fWindow.ResourceManager().GetURLFileType(url, type)) return false;
  contentType = type.ContentType;
  extension = type.Extension;
  return true;
}

bool THistoryWindowPort::EditNewResource(int32_t& projectId, TEnumResource& resource, std::string& typeText,
                                         int32_t& categoryId, std::string& categoryName, std::string& password) {
  TArchiveOption noArchive;
  std::string noFile;
  return fWindow.ResourceDialogs().EditNewResource(projectId, resource, typeText, categoryId, categoryName, noArchive,
                                                   noFile, &password);
}

int32_t THistoryWindowPort::UploadUrl(int32_t projectId, const std::string& url, const std::string& typeText,
                                      const TEnumResource& resource, const std::string& categoryName,
                                      const std::string& password) {
  return fWindow.ResourceManager().UploadURL(projectId, url, typeText, resource, categoryName, password)
             ? 0
             : kUploadUrlNotStarted;
}

int32_t THistoryWindowPort::ToursAutoCycleSeconds() { return fWindow.Settings().ToursAutoCycle; }
