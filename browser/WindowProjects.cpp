/*
 * Connects the project logic in TProjectSide to the main window. Timers, connection state, input
 * times and the documents from the command line come from the window itself. Most of the remaining
 * steps only report their name to the seam or give a fixed answer, so their arguments have no
 * effect here. The window must already have its client when this object is built, and must outlive
 * it, since it is held by reference.
 */
#include "browser/WindowProjects.h"

#include <QGuiApplication>
#include <utility>

#include "browser/ActivityFilter.h"
#include "browser/FBrowser.h"
#include "browser/WindowSeams.h"
#include "browser/WindowSession.h"
#include "browser/WindowTimers.h"
#include "browser/ConnectionPorts.h"
#include "rpc/BrowserClient.h"

// The client pointer is dereferenced for the base class, so a window without a client must not get
// here. fAppState is the context object of the connection below: destroying it disconnects the
// lambda, which holds this and must not run once the object is gone.
TWindowProjects::TWindowProjects(TBrowserForm& window)
    : TProjectSide(*window.Client(), window.Hooks()),
      fWindow(window),
      fAppState(std::make_unique<QObject>()) {
  // Leaving or entering the application changes whether the user counts as working.
  QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, fAppState.get(),
                   [this](Qt::ApplicationState) { Activity.ActivationChanged(); });
}

TWindowProjects::~TWindowProjects() = default;

// The id goes to the window's timers unchanged, so KillTimer has to be given the same number.
void TWindowProjects::SetTimer(int id, int intervalMs) { fWindow.Timers().Set(id, intervalMs); }

void TWindowProjects::KillTimer(int id) { fWindow.Timers().Kill(id); }

// ---- the window's own answers ----------------------------------------------------

bool TWindowProjects::LoggingOff() const { return fWindow.Logic().ConnectionState() != csLoggedOn; }

// Only Qt's active state counts; inactive, hidden and suspended all give false.
bool TWindowProjects::ApplicationActive() const {
  return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

// If the window's logic is not a TWindowSession the cast gives nullptr, and no logon dialog counts
// as open.
bool TWindowProjects::LogonDialogActive() const {
  auto* session = dynamic_cast<TWindowSession*>(&fWindow.Logic());
  return session && session->LogonDialog();
}

// Without an activity filter this is the present time, so the user looks as if input had just
// arrived and the idle time comes out near 0.
int64_t TWindowProjects::LastInputStamp() const {
  return fWindow.Activity() ? fWindow.Activity()->LastInputMs() : TActivityFilter::SteadyMs();
}

// Picks its source by the same test as LastInputStamp, so the two can be subtracted: input at 5000
// and now at 65000 means 60000 ms without input. Change both together, or the difference would mix
// two clocks.
int64_t TWindowProjects::SteadyNow() const {
  return fWindow.Activity() ? fWindow.Activity()->NowMs() : TActivityFilter::SteadyMs();
}

// ---- placeholders of later windows -------------------------------------------------

bool TWindowProjects::CloseEditTabs(bool) {
  seam::Reached("CloseEditTabs");
  return true;
}
void TWindowProjects::CancelWaitingResourceJobs() { seam::Reached("CancelWaitingResourceJobs"); }
// A fixed 0, so callers see no external edit with changes.
int TWindowProjects::ExternalEditsWithChanges() { return 0; }
bool TWindowProjects::EndResourceSessions() {
  seam::Reached("EndResourceSessions");
  return true;
}
// Returns at once whatever the flag; no transfer is waited for.
bool TWindowProjects::WaitForTransfers(bool) { return true; }
// The empty list names no window to keep open.
std::vector<QWidget*> TWindowProjects::KeepOpenWindows() { return {}; }
void TWindowProjects::StopAllBrowsers() { seam::Reached("StopAllBrowsers"); }
void TWindowProjects::StopAutosaveResume() { seam::Reached("StopAutosaveResume"); }
void TWindowProjects::StoreViewSettings() { seam::Reached("StoreViewSettings"); }
void TWindowProjects::EndLogBookEdit() { seam::Reached("EndLogBookEdit"); }
void TWindowProjects::ResetProjectClock() { seam::Reached("ResetProjectClock"); }
void TWindowProjects::ClockTotals(double& totalActive, double& totalPaused, double& visitActive) {
  // All three outputs are written, so a caller may pass uninitialised variables.
  totalActive = totalPaused = visitActive = 0;
}
void TWindowProjects::ReleaseHistoryWindow() { seam::Reached("ReleaseHistoryWindow"); }
void TWindowProjects::ResetProjectChrome() { seam::Reached("ResetProjectChrome"); }
// The empty string means that there are no addresses to resume.
std::string TWindowProjects::SaveAutoResumeUrls() { return {}; }
void TWindowProjects::CloseProjectTabs() { seam::Reached("CloseProjectTabs"); }
void TWindowProjects::FlushPendingUrls() { seam::Reached("FlushPendingUrls"); }
void TWindowProjects::ClearProjectViews() { seam::Reached("ClearProjectViews"); }
void TWindowProjects::EnableProjectCommands(bool on) {
  // Each direction has its own name, so the seam can tell enabling from disabling.
  seam::Reached(on ? "EnableProjectCommands" : "DisableProjectCommands");
}
void TWindowProjects::ShowCorehallPage() { seam::Reached("ShowCorehallPage"); }
void TWindowProjects::ShowProjectTitle(const std::string&, const std::string&, int) {
  seam::Reached("ShowProjectTitle");
}
void TWindowProjects::ClearWhatsNew() { seam::Reached("ClearWhatsNew"); }
void TWindowProjects::ShowWhatsNew(const TProjectLists&) { seam::Reached("ShowWhatsNew"); }
void TWindowProjects::SetNewSinceChoice(bool) { seam::Reached("SetNewSinceChoice"); }
void TWindowProjects::CreateHistoryWindow(const TProjectLists&) { seam::Reached("CreateHistoryWindow"); }
void TWindowProjects::UpdateToDoCounter() { seam::Reached("UpdateToDoCounter"); }
void TWindowProjects::OpenProjectDocuments(const TEnumProject&) { seam::Reached("OpenProjectDocuments"); }
void TWindowProjects::ShowPendingOutstandingTasks() { seam::Reached("ShowPendingOutstandingTasks"); }
void TWindowProjects::UpdateDownloadStatus() { seam::Reached("UpdateDownloadStatus"); }
void TWindowProjects::LoadLogBook(const std::string&) { seam::Reached("LoadLogBook"); }
void TWindowProjects::ShowLastModified(const std::string&, const std::string&) { seam::Reached("ShowLastModified"); }
void TWindowProjects::SetStatusText(const std::string&) { seam::Reached("SetStatusText"); }
// Does nothing and, unlike most of its neighbours, does not report to the seam either.
void TWindowProjects::SetWaitCursor(bool) {}
void TWindowProjects::ShowNewProjectWizard() { seam::ShowNewProjectWizard(0, false); }
// The keywords themselves are passed on here, not just the name of the step.
void TWindowProjects::SetFrameKeywords(const std::string& keywords) { seam::FrameProjectKeywords(keywords); }
void TWindowProjects::EditResource(const TEnumResource&, int, bool) { seam::Reached("EditResource"); }
void TWindowProjects::ResourceCloneReply(const std::string&) { seam::Reached("ResourceCloneReply"); }
void TWindowProjects::SetClockCounters(double, double) { seam::Reached("SetClockCounters"); }
void TWindowProjects::CloseAllTabs() { seam::Reached("CloseAllTabs"); }
void TWindowProjects::OpenStartPage() { seam::Reached("OpenStartPage"); }
void TWindowProjects::ResumeLastVisit(const std::string&) { seam::Reached("ResumeLastVisit"); }
std::vector<std::string> TWindowProjects::TakeDocumentFiles() {
  // Moves the list out and leaves an empty one in the window, so the files are handed over once:
  // with two documents waiting, the first call returns both and the next one none.
  return std::exchange(fWindow.CommandLineFiles().Documents, {});
}
void TWindowProjects::OpenDocumentFile(const std::string&) { seam::Reached("OpenDocumentFile"); }
// The mode is dropped, so each value leads to the same seam call.
void TWindowProjects::GoHome(int) { seam::FrameGoHome(); }
void TWindowProjects::SetLastAccessCaption(const std::string&) { seam::Reached("SetLastAccessCaption"); }
void TWindowProjects::RefreshWhatsNew() { seam::Reached("RefreshWhatsNew"); }
void TWindowProjects::StartAutosaveResume() { seam::Reached("StartAutosaveResume"); }
void TWindowProjects::CountInstallation() { seam::Reached("CountInstallation"); }
void TWindowProjects::FocusAddressBox() { seam::Reached("FocusAddressBox"); }
// As with the project commands, the two states are reported under different names.
void TWindowProjects::ActivityChanged(bool active) { seam::Reached(active ? "UserActive" : "UserInactive"); }
void TWindowProjects::SetSecondHandColour(uint32_t) {}
