/*
 * Makes the Project Manager window on first use and brings the same one back afterwards. Command
 * and ProjectSearch both go through Show, which is the one place that creates the form. A close
 * watcher on the form leads to Closed, which hands the chosen folder to StartNewProjectInFolder.
 * Release empties the form before freeing it, and the next Show then builds a new one.
 */
#include "browser/ports/ProjectsWindowPort.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>

#include "browser/ports/NewProjectCommand.h"
#include "browser/services/MainWindow.h"
#include "browser/services/WindowLogic.h"
#include "browser/viewer/FHtmlViewer.h"
#include "core/OSettings.h"
#include "core/debug.h"
#include "rpc/BrowserClient.h"
#include "ui/forms/WindowHelpers.h"
#include "workspace/FProjects.h"

namespace {

constexpr const char* kShowCommand = "miProjectSelectProjectClick";

// Calls back when the watched window has closed.
class TCloseWatch : public QObject {
 public:
  TCloseWatch(QObject* parent, std::function<void()> closed) : QObject(parent), fClosed(std::move(closed)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Close && event->isAccepted()) fClosed();
    // The base filter returns false, so the close event still reaches the window.
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> fClosed;
};

}  // namespace

TProjectsWindowPort::TProjectsWindowPort(IMainWindow& window) : fWindow(window) {}

TProjectsWindowPort::~TProjectsWindowPort() { Release(); }

TProjectsForm* TProjectsWindowPort::Form() const { return fForm.data(); }

bool TProjectsWindowPort::Command(const std::string& handler) {
  if (handler != kShowCommand) return false;
  if (TraceOn) DS("Viewing project manager");
  Show();
  return true;
}

TProjectsForm* TProjectsWindowPort::Show() {
  if (!fForm) {
    // The tree and lists are the logon's: nothing to show before one.
    TBrowserClient* client = fWindow.Client();
    // These conditions guard only the making of the window; one that exists is shown again without
    // them.
    if (!client || fWindow.Closing() || fWindow.Logic().ConnectionState() != kStateLoggedOn) return nullptr;
    TProjectsFormDeps deps;
    deps.Client = client;
    deps.Engine = fWindow.Viewer() ? fWindow.Viewer()->EngineOrNull() : nullptr;
    deps.Hub = &fWindow.Hooks();
    deps.Owner = &fWindow.Widget();
    deps.SmtpServer = [this] { return fWindow.Settings().SMTPServer; };
    fForm = new TProjectsForm(deps);
    // The watcher is a child of the form and goes with it. Its callback uses this port, and Closed
    // does nothing once Release has cleared fForm.
    fForm->installEventFilter(new TCloseWatch(fForm, [this] { Closed(); }));
  }
  fForm->show();
  fForm->raise();
  fForm->activateWindow();
  return fForm;
}

void TProjectsWindowPort::Closed() {
  // Posted inside: the window finishes closing before the new project starts.
  if (fForm) StartNewProjectInFolder(fWindow, fForm->NewProjectFolder);
}

void TProjectsWindowPort::ProjectSearch() {
  // Read before Show, which may make a new window: without a window beforehand no search counts as
  // running, and a new one is started.
  const bool running = fForm && fForm->SearchRunning();
  TProjectsForm* form = Show();
  if (!form) return;
  if (running)
    form->SelectFolder(fWindow.Client()->User.SearchFolderId);
  else
    form->btnSearchClick();
}

void TProjectsWindowPort::Release() {
  TProjectsForm* form = fForm.data();
  fForm.clear();
  if (!form) return;
  form->ReleaseContents();
  FreeWindow(form);
}
