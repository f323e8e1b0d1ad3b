// A host on Qt WebEngine: one view and its page, the frame tree fed by the
// frame script's console lines, and the host's own cache of what menus ask.
//
// A page outlives its host while the engine is inside one of the page's
// calls that can run a nested loop (a script dialog, a navigation request):
// the host leaves it orphaned and the page deletes itself once the call
// returns.
#pragma once

#include <QPoint>
#include <QPointer>
#include <QWebEnginePage>
#include <chrono>
#include <memory>
#include <optional>

#include "web/host/FrameTree.h"
#include "web/host/HostCommon.h"

class QTimer;
class QWebEngineDownloadRequest;
class QWebEngineView;
class TWebEngine;
class TWebFetches;
class TWebHost;

class TWebPage : public QWebEnginePage {
 public:
  // A page made ahead of its host (TViewReserve) starts with none.
  TWebPage(QWebEngineProfile* profile, TWebHost* host);
  void Adopt(TWebHost* host) { fHost = host; }
  // The host is going: from now on the page only finishes its calls.
  void Orphan(QWebEngineView* view);
  bool InCall() const { return fCalls > 0; }
  TWebHost* Host() const { return fHost; }

 protected:
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                const QString& source) override;
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
  void javaScriptAlert(const QUrl& origin, const QString& text) override;
  bool javaScriptConfirm(const QUrl& origin, const QString& text) override;
  bool javaScriptPrompt(const QUrl& origin, const QString& text, const QString& value, QString* result) override;

 private:
  bool Dialog(TScriptDialogKind kind, const QString& text, QString& value);
  void CallEnded();

  TWebHost* fHost;
  int fCalls = 0;
  QPointer<QWebEngineView> fOrphanView;
};

class TWebHost final : public IBrowserHost {
 public:
  TWebHost(TWebEngine& engine, QWidget* parent, IBrowserHostListener* listener, TDisplayMode mode);
  ~TWebHost() override;

  QWebEnginePage* Page() const { return fPage; }
  void MarkOpenedByScript() { fOpenedByScript = true; }

  // Called by the page.
  void ConsoleLine(const QString& line);
  bool AcceptNavigation(const QUrl& url, bool mainFrame);
  bool RunScriptDialog(TScriptDialogKind kind, const QString& text, QString& value);

  QWidget* Widget() override;
  void Navigate(const TNavigateRequest& request) override;
  void ShowHtml(const std::string& html, const std::string& url) override;
  void Stop() override;
  void Reload(TReloadKind kind) override;
  void Back() override;
  void Forward() override;
  void SetZoomLevel(int level) override;
  void SetEncoding(const std::string& name) override;
  void SetLoadTimeout(int milliseconds) override { fLoadTimeoutMs = milliseconds; }
  std::string URL() const override;
  std::string Title() const override;
  bool Busy() const override { return fBusy; }
  uint8_t CommandState() const override;
  std::vector<TFrameSnapshot> Frames() const override;
  bool Frame(int id, TFrameSnapshot& frame) const override;
  int ActiveFrame() const override { return fTree.ActiveFrame(); }
  std::string SelectedText() const override { return fTree.SelectedText(); }
  bool GetEntries(std::vector<std::string>& urls, std::vector<std::string>& titles, int& current) const override;
  bool TravelTo(int offset) override;
  bool OpenedByScript() const override { return fOpenedByScript; }
  void CallFrame(int frameId, const std::string& command, TFrameAnswer answer) override;
  void CallFrame(int frameId, const std::string& command, const std::string& payload, TFrameAnswer answer) override;
  void CallFrameInParts(int frameId, const std::string& command, const std::string& payload, TFrameAnswer part,
                        TFrameAnswer answer) override;
  void SaveDocuments(std::function<void(bool ok, const TSavedDocuments& documents)> done) override;
  void SavePage(const std::string& path, TPageSaveFormat format,
                std::function<void(bool ok, const std::string& why)> done) override;
  // The engine's page-save download is the one this host asked for: the
  // host takes it (true) and follows it.
  bool TakePageSave(QWebEngineDownloadRequest* request);
  void FetchBytes(const std::string& url, TFetchAnswer done) override;
  // The engine's download for one of this host's fetches: taken (true).
  bool TakeFetch(QWebEngineDownloadRequest* request);
  void Print(QPrinter& printer, std::function<void(bool ok)> done) override;
  void FindText(const std::string& text, uint32_t flags, TFindAnswer done) override;
  uint32_t CommandStatus(int command) const override;
  bool ExecCommand(int command) override;
  void EnterBeforeNavigate() override { ++fBeforeNavigateDepth; }
  void LeaveBeforeNavigate() override { if (fBeforeNavigateDepth > 0) --fBeforeNavigateDepth; }

 private:
  void Connect();
  void WatchKeys(QWidget* widget);
  // The engine's error page goes by the address that was tried.
  bool ShowsErrorPage() const;
  void ShowTriedAddress(TFrameSnapshot& frame) const;
  void Dispatch(std::vector<TFrameEvent>& events);
  // Once the page is drawn, the engine makes the next tab's view ahead.
  void AwaitDrawing();
  void BeginLoad();
  void EndLoad(bool ok);
  void UpdateCommandState();
  void RunFrameCall(int frameId, const std::string& command, const QString& payloadLiteral, TFrameAnswer answer,
                    TFrameAnswer part = {});
  void ModalDelta(int delta);
  void ContextRequested(const QPoint& pos);
  void DeliverContext();
  void NewWindowRequested(class QWebEngineNewWindowRequest& request);
  void CloseRequested();
  void LoadTimedOut();

  class TKeyWatch;
  friend class TKeyWatch;

  TWebEngine& fEngine;
  IBrowserHostListener* fListener;
  TDisplayMode fMode;
  QWebEngineView* fView = nullptr;
  TWebPage* fPage = nullptr;
  std::unique_ptr<QObject> fContext;  // owns the connections and timers of this host
  std::unique_ptr<TKeyWatch> fKeyWatch;
  TFrameTree fTree;
  std::shared_ptr<bool> fAlive;
  QTimer* fLoadTimer = nullptr;
  int fLoadTimeoutMs = 60000;
  uint64_t fLoadTimeoutMark = 0;  // see LoadTimeoutExpires
  bool fBusy = false;
  uint8_t fState = 0;
  double fZoomFactor = 1.0;  // the user's text size, applied again after each load
  TModalCount fModal;
  int fBeforeNavigateDepth = 0;
  bool fOpenedByScript = false;
  // A tab's page has its document, and its view was not drawn since.
  bool fAwaitingDrawing = false;
  // The element under a right click comes from the frame script, the menu
  // request from the engine; whichever is second delivers both.
  std::optional<TContextInfo> fContextReport;
  std::chrono::steady_clock::time_point fContextReportTime;
  std::optional<TContextInfo> fContextRequest;
  QTimer* fContextTimer = nullptr;
  std::string fLastContextImage;
  std::function<void(bool ok)> fPrintDone;  // set while a print runs
  // The page save asked for and not yet begun by the engine.
  struct TPendingSave {
    std::string Path;
    TPageSaveFormat Format = TPageSaveFormat::WebArchive;
    std::function<void(bool ok, const std::string& why)> Done;
  };
  std::optional<TPendingSave> fPendingSave;
  QTimer* fSaveTimer = nullptr;
  std::unique_ptr<TWebFetches> fFetches;
  QByteArray fLineBuffer;                    // a console line in UTF-8
};
