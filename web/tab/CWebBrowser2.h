// A browser control that shows HTML the program itself produces (the web
// panel, snippet notes). It never leaves its own page: every other
// navigation goes to OnBeforeNavigate2 and is cancelled, so the owner opens
// links elsewhere; new windows are refused unless OnNewWindow2 allows them.
//
// The HTML is served from memory under a "corvallumen://display/" URL of its
// own, on a host in display mode (page scripts, plugins and file access
// off): the text may hold other users' words, so it never becomes a local
// file a page could be opened as.
#pragma once

#include <QFrame>
#include <functional>
#include <memory>
#include <string>

#include "platform/Messages.h"
#include "web/host/BrowserHost.h"

// Posted to the control when a load is due: quick loads in a row are shown
// together, as the last one.
constexpr uint32_t kWmLoadHtml = WM_USER_MSG + 1;

class TWebBrowser2 : public QFrame, public IBrowserHostListener {
  Q_OBJECT

 public:
  // Gets the URL of a navigation the control refuses.
  using TBeforeNavigate2 = std::function<void(TWebBrowser2& sender, const std::string& url)>;
  // Asked for a new window: the host that shows it, or nullptr to refuse.
  using TNewWindow2 = std::function<IBrowserHost*(TWebBrowser2& sender, const TNewWindowRequest& request)>;

  TWebBrowser2(IBrowserEngine& engine, QWidget* parent = nullptr);
  ~TWebBrowser2() override;

  // Shows the text once the posted load message arrives; an empty text shows
  // nothing new. Always true.
  bool LoadHTML(const std::string& html);

  void SetNoBorder(bool on);
  bool NoBorder() const { return fNoBorder; }
  void SetOnBeforeNavigate2(TBeforeNavigate2 handler) { fOnBeforeNavigate2 = std::move(handler); }
  void SetOnNewWindow2(TNewWindow2 handler) { fOnNewWindow2 = std::move(handler); }

  IBrowserHost& Host() { return *fHost; }
  // The URL the control's HTML is served under, its own.
  const std::string& DisplayUrl() const { return fDisplayUrl; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void WMLoadHTML();
  void WatchKeys(QObject* object);
  // Moves the focus to the next (or previous) control outside this one.
  void LeaveByTab(bool forward);

  bool BeforeNavigate(IBrowserHost& host, const std::string& url, bool mainFrame) override;
  IBrowserHost* NewWindow(IBrowserHost& host, const TNewWindowRequest& request) override;
  void LoadFinished(IBrowserHost& host, bool ok) override;

  std::unique_ptr<IBrowserHost> fHost;
  TMsgTarget fMessages;
  std::string fDisplayUrl;
  std::string fPendingHtml;
  bool fLoadPending = false;
  bool fInternalNavigation = false;
  bool fNoBorder = false;
  TBeforeNavigate2 fOnBeforeNavigate2;
  TNewWindow2 fOnNewWindow2;
};
