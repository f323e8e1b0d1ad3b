/*
 * Builds and runs what surrounds the page view: control bar, status bar, Windows menu, clip pad,
 * comments frame, sticky notes and task reminders. It is also the port through which the
 * reminders, status panels and banner area reach the main window and its client. The constructor
 * makes the parts that need no client, ClientReady adds those that do, and SessionStarted ties the
 * task rules to the user. FreeChromeWindows takes the client's parts down again, so many methods
 * test a pointer first and do nothing while their part is absent. ShowBannerArea decides which
 * widget gets the one banner place.
 */
#include "browser/window/WindowChrome.h"
#include "browser/window/WindowResearchStats.h"

#include <QEvent>
#include <QLayout>
#include <QLabel>
#include <QMenu>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <functional>

#include "analysis/OBannerManager.h"
#include "analysis/ResearchStats.h"
#include "browser/chrome/BrowserCommands.h"
#include "browser/chrome/CWebStatusBar.h"
#include "browser/chrome/ControlBarTexts.h"
#include "browser/chrome/FControlBar.h"
#include "browser/chrome/FTextPad.h"
#include "browser/chrome/SnippetPreview.h"
#include "browser/chrome/WindowIndicators.h"
#include "browser/chrome/WindowsMenu.h"
#include "browser/panes/ProjectPanes.h"
#include "browser/ports/HistoryWindowPort.h"
#include "browser/services/WindowSeams.h"
#include "browser/session/ConnectionPorts.h"
#include "browser/session/SessionClock.h"
#include "browser/viewer/FHtmlViewer.h"
#include "browser/viewer/FirstPage.h"
#include "browser/window/FBrowser.h"
#include "browser/window/ToDoReminders.h"
#include "browser/window/WindowEventPorts.h"
#include "browser/window/WindowProjects.h"
#include "browser/window/WindowViewer.h"
#include "collab/AlarmSettings.h"
#include "collab/FAlarmSettings.h"
#include "collab/FLateTasks.h"
#include "collab/FToDoList.h"
#include "snippets/SnippetBox.h"
#include "ui/pictures/BgrColour.h"
#include "collab/StickyManager.h"
#include "core/HookIds.h"
#include "core/OSettings.h"
#include "core/debug.h"
#include "core/ohooks.h"
#include "core/records/EnumProject.h"
#include "core/records/EnumSnippets.h"
#include "core/records/ToDoListItem.h"
#include "rpc/BrowserClient.h"
#include "rpc/UserRecordUpdate.h"
#include "ui/controls/CCaptionPageControl.h"
#include "ui/controls/CURLRichEdit.h"
#include "ui/forms/OutsideLinks.h"
#include "ui/forms/WindowHelpers.h"
#include "ui/forms/WindowHelpers.h"
#include "ui/forms/WindowTimers.h"
#include "ui/pictures/images.h"
#include "web/tab/OBrowserTab.h"
#include "workspace/BookmarkPropsRules.h"
#include "workspace/FBmComments.h"

namespace {

// The clip pad is offered only by servers of a build above this.
constexpr uint32_t kClipPadServerBuild = 18;
// The data of the hkModalState hook: BeginModalWait fires 1 and EndModalWait fires -1, so a
// listener that adds them up is back at zero after each matched pair.
constexpr int kModalEnter = 1, kModalLeave = -1;

// Runs `place` whenever one of the watched widgets moves or changes size.
class TPlacementWatch : public QObject {
 public:
  explicit TPlacementWatch(std::function<void()> place) : fPlace(std::move(place)) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move || event->type() == QEvent::Show)
      fPlace();
    // False lets the event go on to the watched widget; true would swallow its moves and resizes.
    return false;
  }

 private:
  std::function<void()> fPlace;
};

}  // namespace

// Makes only the parts that work without a client. The clip pad, the reminders and the comments
// frame wait for ClientReady, and their pointers stay empty until then.
TWindowChrome::TWindowChrome(TBrowserForm& window) : fWindow(window) {
  BuildControlBar();
  BuildStatusBar();
  fWindowsMenuWidget = new QMenu("&Windows", &fWindow);
  // Items hold their tab's address; a tab the view frame no longer has is
  // shown as untitled and never activated.
  fWindowsMenu = std::make_unique<TWindowsMenu>(
      *fWindowsMenuWidget,
      [this](const QVariant& key) {
        const TActiveTab tab = ActiveTabOf(fWindow, reinterpret_cast<QWidget*>(key.value<quintptr>()));
        const QString text = QString::fromStdString(WindowsItemTextFor({tab.Kind, false, tab.Title, tab.Url}));
        // Only browser tabs carry an address into the item; the other kinds get their title with
        // an empty second part.
        return tab.Kind == TFrameTabKind::Browser ? BrowserTabItemText(text, QString::fromStdString(tab.Url))
                                                  : TWindowItemText{text, {}};
      },
      [this](const QVariant& key) {
        auto* tab = reinterpret_cast<QWidget*>(key.value<quintptr>());
        if (ActiveTabOf(fWindow, tab).Kind != TFrameTabKind::None) fWindow.Viewer()->ActivateTab(tab);
      });
}

// Goes through FreeChromeWindows because destroying the members alone would not take the client's
// memberships away from the task rules.
TWindowChrome::~TWindowChrome() { FreeChromeWindows(); }

// The toolbar is only the holder that docks the frame in the window. ShowBannerArea shows or hides
// the whole control bar through this holder, not through the frame.
void TWindowChrome::BuildControlBar() {
  fControlBarArea = new QToolBar("Control Bar", &fWindow);
  fControlBarArea->setObjectName("ControlBar");
  fControlBarArea->setMovable(false);
  fControlBarArea->setFloatable(false);
  fControlBar = new TControlBarFrame(fControlBarArea);
  fControlBarArea->addWidget(fControlBar);
  fWindow.addToolBar(Qt::TopToolBarArea, fControlBarArea);
  fControlBar->OnTasksClick = [this] { ViewToDoList(); };
  fControlBar->OnTimeTick = [this] { UpdateCost(); };
  // A banner's link comes from a web site: it opens as any outside link.
  fControlBar->OnBannerClick = [this](const QString& url) {
    constexpr intptr_t kBannerLinkInNewTab = 1;  // the open mode of the tab events
    OpenOutsideLink(fWindow.Hooks(), url.toStdString(), kBannerLinkInNewTab);
  };
  // The trail buttons' hints are the history window's; empty while there is
  // none. (Their clicks run the window's commands: FBrowserMenus.cpp.)
  fControlBar->OnGetUpTrailHint = [this](QString& text) {
    if (TWindowProjects* projects = fWindow.Projects()) text = projects->History().PreviousHint();
  };
  fControlBar->OnGetDownTrailHint = [this](QString& text) {
    if (TWindowProjects* projects = fWindow.Projects()) text = projects->History().NextHint();
  };
}

void TWindowChrome::BuildStatusBar() {
  fStatusBar = new TWebStatusBar(&fWindow);
  fWindow.setStatusBar(fStatusBar);
  // The panels are made before the handlers below are set, because the hint and mouse handlers use
  // fPanels without testing it.
  fPanels = std::make_unique<TBrowserStatusPanels>(*fStatusBar, *this);
  // The window's own status tips (menus, buttons) become the application hint.
  QObject::connect(fStatusBar, &QStatusBar::messageChanged, fStatusBar,
                   [this](const QString& message) { fPanels->SetApplicationHint(message); });
  fStatusBar->OnResize = [this] { UpdateStatusPanelWidths(); };
  fStatusBar->OnMouseDown = [this](Qt::MouseButton button, QPoint pos) { StatusBarClicked(button, pos); };
}

// The second building step, to be called once the window has its client. Without a client it
// builds nothing, and the null tests in the other methods turn their calls into no-ops.
void TWindowChrome::ClientReady() {
  TBrowserClient* client = fWindow.Client();
  if (!client) return;
  fClipPad = new TTextPadForm(&fWindow, fWindow.Hooks(), client);
  fClipPad->OnChange = [this] { fPanels->SetClipPadHasText(fClipPad && fClipPad->HasText()); };
  fReminders = std::make_unique<TToDoReminders>(*this, fWindow.TimerClock());
  BuildComments(*client);
}

void TWindowChrome::BuildComments(TBrowserClient& client) {
  // A repeated call keeps the frame there is; otherwise a second frame and a second watch would
  // replace the pointers to the first.
  if (fComments) return;
  fComments = new TBookmarkComments(client, fWindow.Hooks(), &fWindow);
  fComments->hide();
  fComments->RegisterDropTargets(true);
  fComments->OnHeightChanged = [this] { PlaceComments(); };
  // The frame is a child of the window and not part of the bar's layout, so no layout moves it
  // along with the banner's place. The watch calls PlaceComments again when the bar, its holder or
  // the banner's place moves, changes size or is shown.
  fCommentsPlacer = std::make_unique<TPlacementWatch>([this] { PlaceComments(); });
  for (QWidget* watched : {static_cast<QWidget*>(fControlBar), static_cast<QWidget*>(fControlBarArea),
                           static_cast<QWidget*>(fControlBar->BannerArea())})
    watched->installEventFilter(fCommentsPlacer.get());
}

void TWindowChrome::ReserveBannerRoom(bool comments) {
  QWidget* banner = fControlBar->BannerArea();
  // Measured once for each width of the bar: the measuring itself moves
  // the bar's controls, which must not start it again.
  const int forWidth = comments ? fControlBar->width() : -1;
  // With comments at a bar width of 1000 the key is 1000, so a second call at 1000 stops here.
  // Without comments the key is -1, so the room is given back once and not on each further call.
  // The flag stops the nested call that comes when the changes below reach PlaceComments through
  // the watch.
  if (fReservingRoom || forWidth == fRoomForBarWidth) return;
  fReservingRoom = true;
  // The banner's place holds no picture of its own yet: while the comments
  // show there, it takes the room the bar can spare beside the names,
  // trail buttons and clocks, up to the banner's own width.
  // The place gives way first, so that the bar's stretches show what is
  // free at the bar's present width.
  banner->setMinimumWidth(0);
  banner->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  QLayout* layout = fControlBar->layout();
  if (comments && layout) {
    // The layout must be worked out now, or the widths read below would still be those from before
    // the place gave way.
    layout->activate();
    int room = banner->width();
    // The stretches of the bar are spacer items, and their widths are the free room. A place 40
    // wide with gaps of 100 and 60 gives a room of 200; if the banner's maximum is 180, the clamp
    // below makes it 180.
    for (int i = 0; i < layout->count(); ++i)
      if (QSpacerItem* gap = layout->itemAt(i)->spacerItem()) room += gap->geometry().width();
    // A fixed width while the frame needs it (the bar's layout disregards
    // any size of a place whose size it ignores).
    banner->setMinimumWidth(std::clamp(room, 0, banner->maximumWidth()));
    banner->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }
  // The collapsed frame sits within the bar, above the address box; only
  // the expanded one reaches over the page.
  fControlBar->setMinimumHeight(comments ? TBookmarkComments::kDesignHeight : 0);
  // The key is the width taken at the start, so if the bar has become wider or narrower meanwhile,
  // the next call sees a different width and measures again.
  fRoomForBarWidth = forWidth;
  fReservingRoom = false;
}

void TWindowChrome::PlaceComments() {
  if (!fComments) return;
  // This comes before the geometry is read, because reserving changes the width of the banner's
  // place. A hidden frame reserves nothing, so the bar does not keep room for comments that do not
  // show.
  if (fComments->isVisible()) ReserveBannerRoom(true);
  QWidget* banner = fControlBar->BannerArea();
  const int left = banner->mapTo(&fWindow, QPoint(0, 0)).x();
  const int top = fControlBar->mapTo(&fWindow, QPoint(0, 0)).y();
  // Left edge and width follow the banner's place, the top follows the bar, and the height stays
  // the frame's own, so an expanded frame can reach below the bar. If the layout applies a new
  // width only later, the resize event brings the watch back here to correct it.
  fComments->setGeometry(left, top, banner->width(), fComments->height());
  fComments->raise();
}

// Null before ClientReady and after FreeChromeWindows, so callers have to test it.
TTextPadForm* TWindowChrome::ClipPad() const { return fClipPad.data(); }

void TWindowChrome::SessionStarted() {
  TBrowserClient* client = fWindow.Client();
  if (!client) return;
  // This hands over the address of the client's own memberships. ClearSessionMarks and
  // FreeChromeWindows reset it, and one of them has to run before the client goes away.
  SetToDoCurrentUser(client->GetUserId(), &client->Memberships);
  // The counter counts only tasks of projects that live in the folder tree,
  // and the reminders name the users who assigned them.
  if (!client->Folders.Active()) client->Folders.SetActive(true);
  if (!client->Users.Active()) client->Users.SetActive(true);
  // The tasks get their user last, when the folders and users they refer to are already active.
  client->Tasks.SetUser(client->GetUserId());
}

void TWindowChrome::StatusBarClicked(Qt::MouseButton button, QPoint pos) {
  if (button != Qt::LeftButton || !fWindow.Client()) return;
  // A press on a panel's icon chooses the menu item the panel stands for.
  using TArea = TBrowserCommands::TStatusArea;
  // The rectangles are asked for at each press, since UpdateStatusPanelWidths can move the panels
  // whenever the bar changes size. A press outside these three panels does nothing.
  const std::pair<QRect, TArea> areas[] = {{fPanels->CollabPanelRect(), TArea::Collaboration},
                                           {fPanels->SecurityPanelRect(), TArea::Security},
                                           {fPanels->ClipPadPanelRect(), TArea::ClipPad}};
  for (const auto& [rect, area] : areas)
    if (rect.contains(pos)) fWindow.Commands().StatusBarPress(area);
}

void TWindowChrome::OpenClipPad() {
  TBrowserClient* client = fWindow.Client();
  // The limit itself is excluded: a server of build 18 opens nothing, one of build 19 opens the
  // pad. RepaintStatusBar uses the same test for the pad's panel, and the two must stay alike.
  if (!fClipPad || !client || client->ServerInfo.Build <= kClipPadServerBuild) return;
  fClipPad->show();
  fClipPad->raise();
}

// ---- the window's calls ------------------------------------------------------------

void TWindowChrome::SetUserTitle(const std::string& title) { fControlBar->SetUserTitle(QString::fromStdString(title)); }

void TWindowChrome::EnableUserTitle(bool enabled) { fControlBar->UserTitle()->setEnabled(enabled); }

void TWindowChrome::SetUserName(const std::string& fullName) { fControlBar->SetUserName(QString::fromStdString(fullName)); }

void TWindowChrome::SetCostTitle(const std::string& currency) {
  fControlBar->CostTitle()->setText(CurrencyTitle(currency));
}

// Only halts the clock and keeps its totals readable through ClockTotals; ActivityChanged(true)
// sets it going again.
void TWindowChrome::StopClocks() { fControlBar->SetClockActive(false); }

void TWindowChrome::ShowClipPad(bool show) {
  if (!fClipPad) return;
  if (!show) {
    // Remembers whether the pad was open, so that a later call with true brings back only a pad
    // the user had open and does not pop up a closed one.
    fClipPadWasVisible = fClipPad->isVisible();
    fClipPad->hide();
  } else if (fClipPadWasVisible) {
    fClipPad->show();
  }
}

void TWindowChrome::SaveClipPadIfChanged() {
  if (fClipPad) fClipPad->SaveIfChanged();
}

// Brings the panels up to date before the repaint. Without a client the clip pad's panel keeps its
// last state. Whether others are connected is derived from the icon the window currently shows,
// not from a flag of its own.
void TWindowChrome::RepaintStatusBar() {
  if (TBrowserClient* client = fWindow.Client())
    fPanels->SetClipPadAvailable(client->ServerInfo.Build > kClipPadServerBuild);
  fPanels->SetOtherUsersConnected(fWindow.CollabIcon() == TBrowserStatusPanels::kCollabOthersIcon);
  fStatusBar->update();
}

// May run more than once, since the destructor calls it too: after the first pass the pointers are
// null, and deleting or resetting them again does nothing.
void TWindowChrome::FreeChromeWindows() {
  // The task rules must not keep the client's memberships past the client.
  SetToDoCurrentUser(0, nullptr);
  // The comments frame holds the client's category list: it goes first.
  fCommentsPlacer.reset();
  // The watch is already gone here, so no move or resize can lead into PlaceComments while the
  // frame is being deleted. The null afterwards turns the other comment calls into no-ops.
  delete fComments;
  fComments = nullptr;
  delete fClipPad.data();
  fClipPad = nullptr;
  fReminders.reset();
  fStickyNotes.reset();
}

void TWindowChrome::ResetControlBar() {
  fControlBar->SetProjectName({}, {}, -1);
  fControlBar->ProjectLabel()->clear();
  fControlBar->SetProjectOpen(false);
  fControlBar->ResetClock();
}

// Takes back the task and user setup of SessionStarted but keeps the widgets, so another session
// can start on the same window. Folders and users are not switched off here, which is why
// SessionStarted tests whether they are active.
void TWindowChrome::ClearSessionMarks() {
  if (TBrowserClient* client = fWindow.Client()) client->Tasks.SetActive(false);
  SetToDoCurrentUser(0, nullptr);
  fPanels->SetClipPadHasText(false);
  fPanels->SetOtherUsersConnected(false);
  fPanels->SetUserGuiLoaded(false);
}

void TWindowChrome::RefreshTodoCounter() {
  if (fReminders) fReminders->UpdateToDoCounter();
}

// The task sound repeats this often while the alarm's prompt shows.
constexpr int32_t kAlarmRepeatMs = 120000;

// Makes a fresh alarm object on the window's clock and beeper, with the snooze time from the
// settings. An object made earlier is replaced.
void TWindowChrome::CreateAlarmSettings() {
  fAlarmSettings = std::make_unique<TAlarmSettings>(fWindow.TimerClock());
  fAlarmSettings->RepeatInterval = kAlarmRepeatMs;
  fAlarmSettings->Beeper = fWindow.Beeper();
  fAlarmSettings->SnoozeMinutes = fWindow.Settings().AlarmSnooze;
  // The reminders are looked up when an alarm goes off, not when this is bound, so the alarm
  // settings may be made before ClientReady. Until there are reminders, the answer is false.
  fAlarmSettings->OnReminder = [this](const std::string& text) {
    return fReminders && fReminders->AlarmReminder(text, fAlarmSettings->SnoozeMinutes);
  };
  // A change made inside the alarm settings takes the same path as one made in EditAlarmSettings:
  // first the copy in fAlarms, then the reminders.
  fAlarmSettings->OnChanged = [this](TAlarmSettings&, const TAlarmSettingsDB& stored) {
    fAlarms = stored;
    if (fReminders) fReminders->AlarmSettingsChanged(stored);
  };
}

// The copy in fAlarms is kept even while there is no alarm object to load it into.
void TWindowChrome::LoadAlarmSettings(const TAlarmSettingsDB& alarms) {
  fAlarms = alarms;
  if (fAlarmSettings) fAlarmSettings->LoadFrom(alarms);
}

void TWindowChrome::ResetAlarmSettings() {
  fAlarms = TAlarmSettingsDB{};
  if (fAlarmSettings) fAlarmSettings->Clear();
}

void TWindowChrome::ViewToDoList() {
  if (fReminders) fReminders->ShowToDoList(-1);
}

void TWindowChrome::CreateStickyManager() {
  TBrowserClient* client = fWindow.Client();
  // There is one manager at a time, kept until FreeChromeWindows drops it. Without one, the calls
  // that show, enable, toggle or reset the notes do nothing.
  if (!client || fStickyNotes) return;
  fStickyNotes = std::make_unique<TStickyManager>(*client, &fWindow);
  fStickyNotes->Beeper = fWindow.Beeper();
  fStickyNotes->BeforePlacing = [this] { PlaceStickyStart(); };
}

// The notes start where the settings say: the first time, at the banner's
// corner on the screen. It is taken when the first note is placed: while the
// program starts, the window manager may not have placed the window yet.
void TWindowChrome::PlaceStickyStart() {
  TSettings& settings = fWindow.Settings();
  // The pair -1, -1 stands for a start not chosen yet. It is filled in only while the window is
  // visible; if a note comes earlier, the test below returns and leaves the choice to a later
  // note.
  if (settings.StickyStartPos == TIntPoint{-1, -1} && fWindow.isVisible()) {
    const QPoint corner = fControlBar->BannerArea()->mapToGlobal(QPoint(0, 0));
    settings.InitStickyStartPos({corner.x(), corner.y()});
  }
  if (settings.StickyStartPos == TIntPoint{-1, -1}) return;
  const QPoint start(settings.StickyStartPos.X, settings.StickyStartPos.Y);
  // BeforePlacing can lead here many times, so a start the manager already has is not set again.
  if (fStickyNotes->StartPos() != start) fStickyNotes->SetStartPos(start);
}

void TWindowChrome::ShowStickyNotes(bool show) {
  if (fStickyNotes) fStickyNotes->ShowNotes(show);
}

void TWindowChrome::EnableStickyNotes(bool on) {
  if (fStickyNotes) fStickyNotes->SetEnabled(on);
}

void TWindowChrome::ToggleStickyNotes() {
  if (!fStickyNotes) return;
  const bool on = !fStickyNotes->Enabled();
  // The notes switch at once, whatever the tests below decide; those tests only settle whether the
  // choice is also stored on the server.
  fStickyNotes->SetEnabled(on);
  TBrowserClient* client = fWindow.Client();
  // Servers before protocol 29 keep no such option.
  if (!client || client->GetUserId() <= 0 || client->ServerInfo.Build <= 28) return;
  // Works on a copy, so the client's own record is not changed here. The next toggle goes by the
  // manager's state and not by this option, and only the one option bit differs in the record
  // sent.
  TEnumUser user = client->User;
  user.Options = on ? user.Options | uoShowStickyNotes : user.Options & ~uoShowStickyNotes;
  SendUserRecord(*client, user);
}

void TWindowChrome::ResetStickyNotePlacement() {
  if (fStickyNotes) fStickyNotes->ResetPosition();
}

void TWindowChrome::CancelToDoList() {
  if (fReminders) fReminders->CancelToDoList();
}

void TWindowChrome::EditAlarmSettings() {
  TEnumUser* user = LoggedOnUser();
  // Needs both the alarm object and a logged-on user, whose name the form shows; otherwise no
  // dialog opens.
  if (!fAlarmSettings || !user) return;
  TAlarmSettingsForm form(DialogOwner());
  form.SetUserName(user->FullName);
  form.SetSettings(fAlarmSettings.get());
  // Closing the form without accepting it, or accepting it unchanged, leaves fAlarms and the
  // reminders as they were.
  if (RunModal(&form) != QDialog::Accepted || !form.Changed()) return;
  fAlarms = form.Result();
  if (fReminders) fReminders->AlarmSettingsChanged(form.Result());
}

void TWindowChrome::UpdateStatusPanelWidths() {
  std::vector<int> widths;
  TWebStatusPanels& panels = fStatusBar->Panels();
  for (int i = 0; i < panels.Count(); ++i) widths.push_back(panels.Items(i).Width());
  const TStatusWidths fit = StatusPanelWidths(fStatusBar->contentsRect().width(), widths, fWindow.isMaximized());
  // Panels count from 0, so the one at kEnd exists only when the count is above kEnd. This keeps a
  // resize that comes while the bar has too few panels from reaching past the end.
  if (panels.Count() <= TBrowserStatusPanels::kEnd) return;
  panels.Items(TBrowserStatusPanels::kEnd).SetWidth(fit.Corner);
  // The stretch can fall below zero when the other panels need more than the bar has: -15 becomes
  // a width of 0.
  panels.Items(TBrowserStatusPanels::kStatusText).SetWidth(std::max(0, fit.Stretch));
}

// The result tells the caller whether the tick was one of the banner area's two timers. For any
// other id nothing happens and the caller has to deal with it.
bool TWindowChrome::TimerTick(uintptr_t id) {
  if (id != TBannerArea::kHintTimer && id != TBannerArea::kStatusTimer) return false;
  fBanner.TimerTick(id);
  return true;
}

void TWindowChrome::TasksEvent(int32_t code, intptr_t data, const std::string& text) {
  if (!fReminders) return;
  fReminders->TasksEvent(code, data, text);
  // The whole list has arrived: the counter shows it from the start.
  if ((code & 0xFF00) == ccDownloadComplete) fReminders->UpdateToDoCounter();
}

void TWindowChrome::TaskOverdueEvent(int32_t code, intptr_t data, const std::string& text) {
  if (fReminders) fReminders->TaskOverdueEvent(code, data, text);
}

void TWindowChrome::BookmarksEvent(void* sender, int32_t code, intptr_t data) {
  TBrowserClient* client = fWindow.Client();
  if (!client || code & 0x8000) return;
  // Only the lists whose comments can show count: the open project's and the Scrapbook's.
  auto listOf = [client](int32_t project) { return project != 0 ? client->Bookmarks.Peek(project) : nullptr; };
  // The test of the sender itself matters: with no project open listOf gives null, and a null
  // sender would otherwise compare equal and count as a known list.
  const bool known = sender && (sender == listOf(fWindow.CurrentProjectId()) || sender == listOf(ScrapbookProjectId()));
  fBanner.BookmarksChanged(known, code, reinterpret_cast<const TEnumBookmark*>(data));
}

void TWindowChrome::SetCaption(const std::string& text) {
  fWindow.setWindowTitle(MainWindowCaption(QString::fromStdString(text)));
}

// ---- the project switch's calls ----------------------------------------------------

void TWindowChrome::ResetProjectClock() { fControlBar->ResetClock(); }

// Reads the three totals from the same clock in one go. ClockActiveTime and ClockPausedTime return
// two of them singly.
void TWindowChrome::ClockTotals(double& totalActive, double& totalPaused, double& visitActive) const {
  const TProjectClock& clock = fControlBar->Clock();
  totalActive = clock.GetProjectTime();
  totalPaused = clock.GetPausedTime();
  visitActive = clock.GetSessionTime();
}

// The paused total comes first here, while ClockTotals gives the active total first. Both are
// doubles, so swapped arguments would compile without a word.
void TWindowChrome::SetClockCounters(double totalPaused, double totalActive) {
  fControlBar->StartClock(totalPaused, totalActive);
}

void TWindowChrome::ShowProjectTitle(const std::string& name, const std::string& path, int folderKind) {
  fControlBar->SetProjectName(QString::fromStdString(name), QString::fromStdString(path), folderKind);
  fControlBar->SetProjectOpen(true);
  // The window caption stays the current page's title: the project's name
  // shows in the control bar and the view frame.
  // The view frame's label shows where the project is (its folder path; the
  // name while the folder tree does not hold it yet); with a project its
  // page events reach the window.
  if (fWindow.Viewer()) fWindow.Viewer()->SetProjectName(path.empty() ? name : path);
}

// Clears the project's marks and the window caption but, unlike ResetControlBar, leaves the clock
// alone; ResetProjectClock does that separately.
void TWindowChrome::ResetProjectChrome() {
  fControlBar->SetProjectOpen(false);
  fControlBar->SetTrailLatched(false);
  fControlBar->ProjectLabel()->clear();
  SetCaption({});
  if (fWindow.Viewer()) fWindow.Viewer()->SetProjectName({});
}

void TWindowChrome::EnableProjectCommands(bool on) {
  // UpdateCost reads this flag at each tick of the clock, so the cost display follows without a
  // call from here.
  fProjectOpen = on;
  fControlBar->TasksButton()->setEnabled(on);
  for (int which : {-1, 0, 1}) fControlBar->TrailButton(which)->setEnabled(on);
  EnableProjectControls(on);
  fWindow.SnapshotsFollowProject(on);
  fBanner.SetProjectCommandsEnabled(on);
}

// The part of EnableProjectCommands that can also be used alone: it leaves fProjectOpen, the tasks
// button and the trail buttons as they are. The view frame and the snippet box may be absent and
// are then passed over.
void TWindowChrome::EnableProjectControls(bool on) {
  fControlBar->ProjectTitle()->setEnabled(on);
  if (THtmlViewerFrame* frame = fWindow.Viewer()) frame->EnableProjectControls(on);
  if (QWidget* box = fWindow.SnippetBox()) box->setEnabled(on);
}

// Goes to the same application hint as the window's own status tips, so the two share one place in
// the bar.
void TWindowChrome::SetStatusText(const std::string& text) {
  fPanels->SetApplicationHint(QString::fromStdString(text));
}

void TWindowChrome::SetStatusSecondaryText(const std::string& text) {
  fStatusBar->Panels().Items(TBrowserStatusPanels::kStatusText).SetSecondaryText(QString::fromStdString(text));
}

void TWindowChrome::ActivityChanged(bool active) { fControlBar->SetClockActive(active); }

void TWindowChrome::SetSecondHandColour(uint32_t bgr) { fControlBar->SessionClock()->SetSecondHandColour(QColorFromBgr(bgr)); }

double TWindowChrome::ClockActiveTime() const { return fControlBar->Clock().GetSessionTime(); }

double TWindowChrome::ClockPausedTime() const { return fControlBar->Clock().GetPausedTime(); }

void TWindowChrome::UpdateToDoCounter() { RefreshTodoCounter(); }

void TWindowChrome::ShowPendingOutstandingTasks() {
  if (fReminders) fReminders->ShowPendingOutstandingTasks();
}

void TWindowChrome::UpdateCost() {
  TBrowserClient* client = fWindow.Client();
  if (!client) return;
  // Built anew from the server's configuration at each call, so a changed currency or billing rule
  // counts from the next tick. Without a client the last cost shown stays.
  const TResearchStats billing(client->ServerConfig);
  fControlBar->SetCost(CurrencyTitle(client->ServerConfig.CurrencySymbol),
                       CostValueText(fProjectOpen, billing, fControlBar->Clock().ProjectSeconds(),
                                     client->User.BillingUnitCost));
}

// ---- to-do port --------------------------------------------------------------------

IBrowserClient* TWindowChrome::Client() { return fWindow.Client(); }

// A client whose user has the id 0 counts as nobody logged on. The result points into the client,
// so it must not be kept beyond the client's life.
TEnumUser* TWindowChrome::LoggedOnUser() {
  TBrowserClient* client = fWindow.Client();
  return client && client->User.Id != 0 ? &client->User : nullptr;
}

// This and the next two accessors return addresses inside the client, or null without one;
// ownership stays with the client.
TEnumTasks2* TWindowChrome::Tasks() { return fWindow.Client() ? &fWindow.Client()->Tasks : nullptr; }

const TEnumUsers* TWindowChrome::Users() { return fWindow.Client() ? &fWindow.Client()->Users : nullptr; }

const TPermUserGroups* TWindowChrome::Memberships() {
  return fWindow.Client() ? &fWindow.Client()->Memberships : nullptr;
}

int32_t TWindowChrome::OpenProjectId() { return fWindow.CurrentProjectId(); }

int32_t TWindowChrome::OpenProjectId() const { return fWindow.CurrentProjectId(); }

int32_t TWindowChrome::ScrapbookProjectId() const {
  return fWindow.Client() && fWindow.Logic().ConnectionState() == csLoggedOn ? fWindow.Client()->User.ScrapbookFolderId
                                                                              : 0;
}

// The list follows the pane showing: the Scrapbook's to-dos while its
// section is up on the first page.
int32_t TWindowChrome::ToDoListProjectId() {
  const bool scrapbookShown = fWindow.Viewer() && fWindow.Viewer()->CurrentTab() == fWindow.Viewer()->FirstPageTab() &&
                              fWindow.Viewer()->FirstPage().Section() == kSectionScrapbook;
  // With the Scrapbook's section up and an id of 7 the list opens on 7; if the id is 0, it falls
  // back to the open project.
  return scrapbookShown && ScrapbookProjectId() != 0 ? ScrapbookProjectId() : OpenProjectId();
}

void TWindowChrome::BeginModalWait() { fWindow.Hooks().Fire(hkModalState, kModalEnter, {}); }

void TWindowChrome::EndModalWait() { fWindow.Hooks().Fire(hkModalState, kModalLeave, {}); }

void TWindowChrome::SetToDoCaption(const std::string& caption) {
  fControlBar->TasksButton()->setText(QString::fromStdString(caption));
}

void TWindowChrome::SetToDoFontColor(const QColor& color) {
  // palette() gives the colours to copy from, so the change takes effect only with setPalette. The
  // button's other colours stay as they were.
  QPalette palette = fControlBar->TasksButton()->palette();
  palette.setColor(QPalette::ButtonText, color);
  fControlBar->TasksButton()->setPalette(palette);
}

void TWindowChrome::SetToDoGlyph(int image) {
  fControlBar->TasksButton()->setIcon(MarkerImages().Icon(image));
  // The image number is kept as a property because the icon itself does not tell which image it
  // was made from.
  fControlBar->TasksButton()->setProperty("glyph", image);
  fControlBar->TasksButton()->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
}

TBeeper* TWindowChrome::Beeper() { return fWindow.Beeper(); }

namespace {

// "My To-Do Tasks" as the reminders open it, on the project they name.
class TToDoListWindow : public IToDoListWindow {
 public:
  TToDoListWindow(TBrowserClient& client, int32_t projectId, TBrowserForm& window) : fForm(client, DialogOwner()) {
    fForm.SetCurrentProject(projectId);
    // The form posts its own constant and HandleMessage expects the window's, so the build stops
    // if the two ever differ.
    static_assert(TToDoListForm::kRefreshStatusMessage == TBrowserForm::WM_REFRESH_STATUS);
    fForm.PostToMainWindow = [&window](uint32_t message) {
      // Queued, so the window handles the message from the event loop and not in the middle of the
      // form's own work. With the window as the context, Qt drops the call if the window is
      // destroyed first.
      QMetaObject::invokeMethod(&window, [&window, message] { window.HandleMessage(message, 0, 0); },
                                Qt::QueuedConnection);
    };
  }
  void SelectTab(int index) override { fForm.SelectPage(index); }
  int CurrentTab() const override { return fForm.CurrentPage(); }
  int ShowModal() override { return RunModal(&fForm); }
  // Closes the form with the rejected result, as if the user had cancelled it.
  void Cancel() override { fForm.done(QDialog::Rejected); }

 private:
  TToDoListForm fForm;
};

// The outstanding-tasks notice as the reminders open it.
class TLateTasksWindow : public ILateTasksWindow {
 public:
  void SetCounts(int currentProject, int otherProjects) override { fForm.SetCounts(currentProject, otherProjects); }
  int ShowModal() override { return RunModal(&fForm); }

 private:
  TLateTasksForm fForm{DialogOwner()};
};

}  // namespace

std::unique_ptr<ILateTasksWindow> TWindowChrome::CreateLateTasks() { return std::make_unique<TLateTasksWindow>(); }

// Null without a client, because the form is built on the client's data; the caller has to test
// the result and owns the window it gets.
std::unique_ptr<IToDoListWindow> TWindowChrome::CreateToDoList(int32_t projectId) {
  TBrowserClient* client = fWindow.Client();
  if (!client) return nullptr;
  return std::make_unique<TToDoListWindow>(*client, projectId, fWindow);
}

// ---- banner area port ---------------------------------------------------------------

TCommentsLookup TWindowChrome::FindBookmark(int32_t projectId, const std::string& url) {
  TBrowserClient* client = fWindow.Client();
  TCommentsLookup found;
  // Only the open project and the Scrapbook are searched. For any other project, for id 0 or
  // without a client, the lookup comes back empty.
  if (!client || projectId == 0 || (projectId != fWindow.CurrentProjectId() && projectId != ScrapbookProjectId()))
    return found;
  const TEnumBookmarks2* bookmarks = client->Bookmarks.Peek(projectId);
  if (!bookmarks) return found;
  const int index = bookmarks->IndexOfURL(url);
  // The bookmark points into the client's list and is not a copy. An address that is not in the
  // list leaves it unset, yet the project's lock is still filled in below.
  if (index >= 0) found.Bookmark = bookmarks->GetItem(index);
  const TEnumProject* project = client->Projects.FindProject(projectId);
  found.ProjectLocked = project && (project->Flags & pfAuthorLock) != 0;
  return found;
}

void TWindowChrome::ShowBannerArea(TBannerMode mode, bool controlBarVisible, bool focus) {
  fControlBarArea->setVisible(controlBarVisible);
  QStackedWidget* area = fControlBar->BannerArea();
  // The empty banner page is the fallback: a mode replaces it only when its own widget exists.
  // Snippet mode before the first snippet, for example, stays on this page.
  QWidget* page = fControlBar->BannerImage();
  switch (mode) {
    case TBannerMode::Snippet:
      if (fSnippetPreview) page = fSnippetPreview;
      break;
    case TBannerMode::Comments:
      // The frame lies over the banner's place (PlaceComments); the area
      // keeps its empty banner page under it.
      break;
    case TBannerMode::Analyzer:
      if (TWindowResearchStats* stats = fWindow.ResearchStats()) page = &stats->HintPanel();
      break;
    case TBannerMode::SearchBar:
      if (fSearchPages) page = fSearchPages;
      break;
    case TBannerMode::ResearchGraph:
      // Drawn by DrawResearchStatus, which the banner area calls in this mode.
      if (TWindowResearchStats* stats = fWindow.ResearchStats()) page = &stats->StatusPanel();
      break;
    case TBannerMode::Banner:
      break;
  }
  area->setCurrentWidget(page);
  // These calls must follow setCurrentWidget, which shows the page it switches to. The picture is
  // shown in Banner mode only, so a mode that fell back to this page gets an empty place and not a
  // banner.
  fControlBar->BannerImage()->setVisible(controlBarVisible && mode == TBannerMode::Banner);
  if (fSnippetPreview) fSnippetPreview->setVisible(controlBarVisible && page == fSnippetPreview);
  if (fSearchPages) fSearchPages->setVisible(controlBarVisible && page == fSearchPages);
  if (TWindowResearchStats* stats = fWindow.ResearchStats()) {
    stats->HintPanel().setVisible(controlBarVisible && page == &stats->HintPanel());
    stats->StatusPanel().setVisible(controlBarVisible && page == &stats->StatusPanel());
  }
  if (fComments) {
    const bool comments = controlBarVisible && mode == TBannerMode::Comments;
    // Called with false as well, so that leaving the comments gives the room back to the bar. With
    // true it runs before the frame is shown and placed, as the placing reads the width set here.
    ReserveBannerRoom(comments);
    fComments->setVisible(comments);
    if (comments) PlaceComments();
    // A disabled edit box is passed over, so the focus stays where it was when the comment cannot
    // be edited.
    if (comments && focus && fComments->edtComments->isEnabled()) fComments->edtComments->setFocus();
  }
  if (controlBarVisible && mode == TBannerMode::Snippet && focus && fSnippetPreview) fSnippetPreview->setFocus();
}

bool TWindowChrome::SnippetPreviewVisible() const {
  return fSnippetPreview && fBanner.Mode() == TBannerMode::Snippet;
}

void TWindowChrome::DrawResearchStatus() {
  if (TWindowResearchStats* stats = fWindow.ResearchStats()) stats->DrawStatusGraph();
}

void TWindowChrome::SetBannerRotation(bool rotate) {
  if (TBannerManager* banners = fWindow.Banners()) banners->EnableRotation(rotate);
}

// Ticks of the banner area's two ids find their way back to it through TimerTick.
void TWindowChrome::SetTimer(uintptr_t id, int intervalMs) { fWindow.Timers().Set(id, intervalMs); }

void TWindowChrome::KillTimer(uintptr_t id) { fWindow.Timers().Kill(id); }

void TWindowChrome::SavePendingComment() {
  // A comment can be saved only when the frame has a bookmark and a project to save it to;
  // otherwise the call does nothing.
  if (fComments && fComments->HasBookmark() && fComments->ProjectId() != 0) fComments->SaveChanges();
}

void TWindowChrome::CommentsSetBookmark(int32_t projectId, const TEnumBookmark& bookmark, bool locked) {
  TBrowserClient* client = fWindow.Client();
  if (!fComments || !client) return;
  fComments->SetBookmark(projectId, &bookmark, locked, client->Categories.Peek(projectId));
}

void TWindowChrome::CommentsSetKeywords(const std::string& keywords) {
  if (fComments) fComments->SetKeywords(keywords);
}

void TWindowChrome::CommentsSetExpanded(bool expanded) {
  if (fComments) fComments->SetExpanded(expanded);
}

// The hub's data is the selected snippet (its pane's row), or 0 for none.
void TWindowChrome::ShowSnippetPage(intptr_t snippet) {
  IBrowserEngine* engine = fWindow.Viewer() ? fWindow.Viewer()->EngineOrNull() : nullptr;
  if (!fSnippetPreview) {
    // The preview is made when the first snippet is shown, and only if the viewer already has an
    // engine. Until then a 0 has nothing to clear. Once the preview exists, a 0 goes through to it
    // as a null snippet.
    if (!snippet || !engine) return;
    // The banner area is the parent and so destroys the preview; FreeChromeWindows leaves it
    // alone.
    fSnippetPreview = new TSnippetPreview(*engine, fWindow.Hooks(), fControlBar->BannerArea());
    fSnippetPreview->CategoryName = [this](int32_t categoryId) {
      TBrowserClient* client = fWindow.Client();
      // The categories are looked up when a name is needed, so the preview follows a change of
      // project or client. Without a list the name is empty.
      const TProjectCategories2* categories =
          client ? client->Categories.Peek(fWindow.CurrentProjectId()) : nullptr;
      return categories ? categories->NameOf(categoryId) : std::string();
    };
    fControlBar->BannerArea()->addWidget(fSnippetPreview);
  }
  fSnippetPreview->ShowSnippetPreview(reinterpret_cast<const TEnumSnippet*>(snippet));
}

std::optional<std::string> TWindowChrome::CurrentBrowserUrl() const {
  const TBrowserTabSheet* tab = fWindow.Viewer() ? fWindow.Viewer()->CurrentBrowserTab() : nullptr;
  // No value means that no browser tab is current, which differs from a tab whose address is
  // empty.
  if (!tab) return std::nullopt;
  return tab->URL();
}

bool TWindowChrome::UsesEngineSecurityDefaults() const {
  TWindowViewer* viewer = fWindow.ViewerSide();
  // Counts as false while there is no viewer side to ask.
  return viewer && viewer->SecurityManager().UseIESettings;
}
