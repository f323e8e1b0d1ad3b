/*
 * Ties the view frame to the main window by filling the frame's callbacks, and does the window's
 * steps on the frame. Init sets the callbacks before it calls InitFrame, so whatever the frame
 * asks while starting already has an answer. The callbacks look up client, settings and project
 * when they run, so a later logon or project switch is seen without binding again. They hold the
 * window and this object by reference or pointer, so both must live as long as the frame may call
 * them.
 */
#include "browser/WindowViewer.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>

#include "browser/FBrowser.h"
#include "browser/WindowChrome.h"
#include "browser/FHtmlViewer.h"
#include "browser/FirstPage.h"
#include "browser/ResearchLogBook.h"
#include "browser/WindowProjects.h"
#include "browser/WindowSeams.h"
#include "browser/WindowServices.h"
#include "browser/WindowSession.h"
#include "core/OSettings.h"
#include "core/ohooks.h"
#include "core/records/EnumProject.h"
#include "core/records/EnumUser.h"
#include "platform/Paths.h"
#include "rpc/BrowserClient.h"

TWindowViewer::TWindowViewer(TBrowserForm& window, THtmlViewerFrame& frame) : fWindow(window), fFrame(frame) {}

// Goes from the window's logic to its session, the session's projects and the open project; a gap
// at any link gives nullptr. Nothing is cached, because the open project can change between calls.
TEnumProject* TWindowViewer::OpenProject() const {
  auto* session = dynamic_cast<TWindowSession*>(&fWindow.Logic());
  TWindowProjects* projects = session ? session->Projects() : nullptr;
  return projects ? projects->Switch.OpenProject() : nullptr;
}

void TWindowViewer::Init() {
  THtmlViewerFrame& frame = fFrame;
  TBrowserForm& window = fWindow;
  // Every notification goes on to the hub under its own number.
  frame.OnNotify = [&window](int code, QWidget* tab, const std::string& text) {
    // The tab travels as an integer made from a QWidget*, so a receiver must cast it back to that
    // type first.
    window.Hooks().Fire(code, reinterpret_cast<intptr_t>(tab), text);
  };
  frame.OnUrlEntered = [&frame](const std::string& url) { frame.GoUrl(url, kGoCurrent); };
  frame.OpenProject = [this]() -> const TEnumProject* { return OpenProject(); };
  frame.StartupRequestAllowed = [&window] {
    return window.Client() && window.Client()->User.Id != 0 && window.Settings().AutoUpdate;
  };
  frame.RequestStartupInfo = [&window] { seam::RequestStartupInfo(window.Settings().StatusURL()); };
  frame.BuiltInMailto = [&window] { return window.Client() && (window.Client()->User.Flags & ufBuiltInMailto); };
  // BlockPopups counts only while UseIESettings is off; with it on, this answers false whatever
  // BlockPopups holds.
  frame.PopupsBlocked = [this] { return !fSecurity.UseIESettings && fSecurity.BlockPopups; };
  frame.PostToMain = [&window](uint32_t message) {
    // Queued, so the message is handled from the event loop after the frame's current call has
    // returned. With the window as context, Qt drops a call still waiting when the window is
    // destroyed.
    QMetaObject::invokeMethod(&window, [&window, message] { window.HandleMessage(message, 0, 0); },
                              Qt::QueuedConnection);
  };
  frame.OnKeyTaken = [this](int key, int modifiers) { KeyTaken(key, modifiers); };
  frame.OnBeep = [] { QApplication::beep(); };
  frame.ShowSecuritySettings = [this] { ::ShowSecuritySettings(*this, &fWindow); };
  frame.FavoritesFolder = JoinPath(DataDir(), "Favorites");
  // The window's services for pages (browser/WindowServices.h).
  frame.OnSaveAsResource = [&window](const std::string& url, const std::string& title) {
    window.Services().SaveAsResource(url, title, false);
  };
  frame.OnBookmarkProperties = [&window] { window.Services().EditCurrentPageBookmark(); };
  frame.OnContextCommand = [&window](const std::string& item, const std::string& url, const std::string& title) {
    // A false answer means the services did not take the item, which is then reported by name.
    if (!window.Services().ContextCommand(item, url, title)) seam::Reached("ContextCommand " + item);
  };
  TResearchLogBook& logBook = frame.FirstPage().LogBook();
  logBook.Hub = &window.Hooks();
  logBook.Project = [this] { return OpenProject(); };
  logBook.SendProjectUpdate = [&window](int32_t projectId, const std::string& record) {
    if (window.Client()) window.Client()->ProjectUpdate(projectId, record);
  };
  frame.InitFrame();
}

void TWindowViewer::SetHomeAddresses() {
  fFrame.SetWebHomeURL(fWindow.Settings().HomeSiteBase());
  fFrame.SetLocalStartPage(JoinPath(ProgramDir(), "startkvr.htm"));
}

void TWindowViewer::Done() {
  // OnNotify stays set during DoneFrame, so notifications raised while closing still reach the
  // hub; it is cleared afterwards to stop later ones.
  fFrame.DoneFrame();
  fFrame.OnNotify = nullptr;
}

void TWindowViewer::OpenStartPage() {
  // Without a client the setting is 0, which opens the home page just as 1, 4 and 5 do. A number
  // outside 0 to 5 opens nothing.
  const int setting = fWindow.Client() ? fWindow.Client()->User.OpeningTab : 0;
  switch (setting) {
    case 2:
      fFrame.ShowCorehallSection(kSectionResearch);
      break;
    case 3:
      fFrame.GoIEHome(kGoNewTab);
      break;
    case 0: case 1: case 4: case 5:
      fFrame.GoHome(kGoNewTab);  // the home page is the project's own page when it has one
      break;
    default:
      break;
  }
}

void TWindowViewer::ApplyTabFont() {
  const int size = fWindow.Client() ? fWindow.Client()->User.TabFontSize : 0;
  // 1 is small and 3 is large; any other value, including the 0 used without a client, gives
  // medium.
  fFrame.SetTabFontSize(size == 1 ? TTabFontSize::Small : size == 3 ? TTabFontSize::Large : TTabFontSize::Medium);
}

void TWindowViewer::KeyTaken(int key, int modifiers) {
  // Key and modifiers are joined into one combination, so Ctrl and T match an action that lists
  // Ctrl+T among its shortcuts.
  const QKeySequence pressed{QKeyCombination(Qt::KeyboardModifiers(modifiers), Qt::Key(key))};
  for (QAction* action : fWindow.findChildren<QAction*>())
    if (action->isEnabled() && action->shortcuts().contains(pressed)) {
      // Stops after the first match, so one key press runs one action even if several share the
      // shortcut. The action may also delete others, which would leave dangling pointers in the
      // list being walked.
      action->trigger();
      return;
    }
}

TUserGUI& TWindowViewer::UserGui() {
  // Without a client, callers share one static record: changes to it last for later callers but
  // reach no user's record.
  static TUserGUI none;
  return fWindow.Client() ? fWindow.Client()->GUIConfig : none;
}

void TWindowViewer::ApplyEngineSettings(const TSecuritySettings& settings) {
  // UseIESettings turns scripts on whatever Scripting says; otherwise only kUrlActionDisallow
  // turns them off. Before the frame is initialised or has an engine nothing is applied or
  // remembered here, so the call has to be made again later.
  if (fFrame.Initialised() && fFrame.EngineOrNull())
    fFrame.EngineOrNull()->SetScriptsEnabled(settings.UseIESettings || settings.Scripting != kUrlActionDisallow);
}

void TWindowViewer::RepaintStatusBar() {
  if (fWindow.Chrome()) fWindow.Chrome()->RepaintStatusBar();
}
