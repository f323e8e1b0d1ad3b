#include "browser/FBrowser.h"

#include <QMessageBox>
#include <algorithm>
#include <mutex>

#include "browser/FSplash.h"
#include "browser/StartupShow.h"
#include "core/HookIds.h"
#include "core/OSettings.h"
#include "core/ProductIds.h"
#include "core/debug.h"
#include "core/ohooks.h"
#include "core/SysReport.h"
#include "core/records/RecordCollection.h"
#include "platform/Messages.h"
#include "ui/WindowHelpers.h"

// The global error handler may run on any thread, also while the window is
// being destroyed; it reaches the hub only through this record, which the
// destructor empties under the lock before the hub goes.
struct TBrowserForm::TErrorRoute {
  std::mutex Lock;
  THooks* Hub = nullptr;
};

namespace {

// Codes of the project limits: the user may delete old entries to go on.
constexpr uint16_t kProjectLimitCodes[] = {2202, 2257};

}  // namespace

TBrowserForm::TBrowserForm(QWidget* parent) : QMainWindow(parent) {
  if (TraceOn) DE("TBrowserForm.FormCreate");
  setObjectName("BrowserForm");
  setWindowTitle(QString::fromUtf8(kProductName));
  setCentralWidget(new QWidget(this));
  resize(1024, 720);

  fHooks = std::make_unique<THooks>(MainHubFirst, MainHubLast);
  fErrorRoute = std::make_shared<TErrorRoute>();
  fErrorRoute->Hub = fHooks.get();
  SetGlobalErrorHandler([route = fErrorRoute](const TDoErrorRec& rec) { RouteError(route, rec); });
  fHooks->AddHook(hkShowError, this, &TBrowserForm::HookShowError);
  SetMainHub(fHooks.get());
  SetMainForm(this);

  fSettings = std::make_unique<TSettings>();
  fSettings->Load();

  fMessages = std::make_unique<TMsgTarget>(
      [this](uint32_t msg, uintptr_t, intptr_t) {
        if (msg == WM_STARTUP) WMStartup();
      },
      "BrowserForm");
  PostMsg(fMessages->Handle(), WM_STARTUP);
  ApplyStartupShowState(this);
  if (TraceOn) DL("TBrowserForm.FormCreate");
}

TBrowserForm::~TBrowserForm() {
  if (TraceOn) DE("TBrowserForm.FormDestroy");
  fMessages.reset();
  // From here on errors are only logged: no box may open on a dying window.
  {
    std::lock_guard<std::mutex> guard(fErrorRoute->Lock);
    fErrorRoute->Hub = nullptr;
  }
  SetGlobalErrorHandler(nullptr);
  SetMainForm(nullptr);
  if (fSettings && !fSettings->Save()) ReportError(LastErr());
  fSettings.reset();
  SetMainHub(nullptr);
  fHooks.reset();
  delete fSplash.data();
  if (TraceOn) DL("TBrowserForm.FormDestroy");
}

void TBrowserForm::RouteError(const std::shared_ptr<TErrorRoute>& route, const TDoErrorRec& rec) {
  const std::string bytes = ErrorRecToStr(rec);
  std::unique_lock<std::mutex> guard(route->Lock);
  THooks* hub = route->Hub;
  if (!hub) return;
  if (hub->IsOwnerThread()) {
    // The hub lives and dies on this thread, so it outlasts the call; the
    // handler runs at once and may itself report errors, hence no lock.
    guard.unlock();
    hub->Fire(hkShowError, 0, bytes);
  } else {
    hub->Fire(hkShowError, 0, bytes);  // only queues
  }
}

void TBrowserForm::HookShowError(int32_t, intptr_t, const std::string& text) {
  TDoErrorRec rec;
  if (!StrToErrorRec(text, rec)) {
    DS("TBrowserForm.HookShowError: unreadable error record");
    return;
  }
  if (rec.Flags & erfInformation) {
    ShowBox(TBoxKind::Information, rec.Text);
    return;
  }
  const std::string message = fmt::sprintf("Error %d: %s", rec.Code, rec.Text);
  bool limit = std::find(std::begin(kProjectLimitCodes), std::end(kProjectLimitCodes), rec.Code) !=
               std::end(kProjectLimitCodes);
  ShowBox(limit ? TBoxKind::Question : TBoxKind::Error, message);
}

void TBrowserForm::ShowBox(TBoxKind kind, const std::string& text) {
  QMessageBox::Icon icon = kind == TBoxKind::Information ? QMessageBox::Information
                           : kind == TBoxKind::Question  ? QMessageBox::Question
                                                         : QMessageBox::Critical;
  QMessageBox::StandardButtons buttons =
      kind == TBoxKind::Question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok;
  auto* box = new QMessageBox(icon, QString::fromUtf8(kProductName), QString::fromStdString(text),
                              buttons, DialogOwner());
  box->setTextFormat(Qt::PlainText);
  box->setAttribute(Qt::WA_DeleteOnClose);
  if (kind == TBoxKind::Question) {
    connect(box, &QMessageBox::finished, this, [](int result) {
      // Deleting old entries belongs to the projects window, which comes later.
      DSA("Project limit question answered %s", result == QMessageBox::Yes ? "yes" : "no");
    });
  }
  fLastBox = {kind, kProductName, text};
  fLastBoxWidget = box;
  box->open();
}

void TBrowserForm::TakeSplash(TSplashForm* splash) { fSplash = splash; }

void TBrowserForm::ComeForward() {
  DS("TBrowserForm.ComeForward");
  setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  show();
  raise();
  activateWindow();
}

void TBrowserForm::WMStartup() {
  if (fStartupContinued) return;
  fStartupContinued = true;
  if (TraceOn) DS("TBrowserForm.WMStartup: start-up continues");
  LogSystemReport();
  if (fSplash) {
    fSplash->close();
    fSplash->deleteLater();
    fSplash = nullptr;
  }
}
