/*
 * Shows HTML handed over by the program under an address of its own and keeps the page from
 * navigating its main frame elsewhere. LoadHTML stores the text and posts a message, WMLoadHTML
 * shows it, and BeforeNavigate lets that one load through by fInternalNavigation and fDisplayUrl.
 * An event filter on the host's widgets makes Tab leave the page.
 */
#include "web/tab/CWebBrowser2.h"

#include <QChildEvent>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <atomic>

namespace {

std::string NewDisplayUrl() {
  static std::atomic<int> counter{0};
  return "corvallumen://display/" + std::to_string(++counter) + ".htm";
}

bool TakesFocusByTab(const QWidget* widget) {
  return (widget->focusPolicy() & Qt::TabFocus) && widget->isVisible() && widget->isEnabled();
}

}  // namespace

TWebBrowser2::TWebBrowser2(IBrowserEngine& engine, QWidget* parent)
    : QFrame(parent),
      fMessages([this](uint32_t msg, uintptr_t, intptr_t) { if (msg == kWmLoadHtml) WMLoadHTML(); }, "TWebBrowser2"),
      fDisplayUrl(NewDisplayUrl()) {
  SetNoBorder(false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  fHost = engine.CreateHost(this, this, TDisplayMode::Display);
  layout->addWidget(fHost->Widget());
  WatchKeys(fHost->Widget());
}

TWebBrowser2::~TWebBrowser2() {
  // Closed before the host goes, as a load message handled afterwards would use fHost.
  fMessages.Close();
  fHost.reset();
}

bool TWebBrowser2::LoadHTML(const std::string& html) {
  fPendingHtml = html;
  if (fHost->Busy()) fHost->Stop();
  // Several calls before the message arrives share one post, and the last text wins. Empty text
  // posts nothing and makes a load already posted do nothing. After a failed post the flag is
  // cleared, so the next call tries again.
  if (!fLoadPending && !fPendingHtml.empty()) {
    fLoadPending = true;
    if (!PostMsg(fMessages.Handle(), kWmLoadHtml)) fLoadPending = false;
  }
  return true;
}

void TWebBrowser2::WMLoadHTML() {
  // Cleared first, so a LoadHTML made during ShowHtml can post again.
  fLoadPending = false;
  if (fPendingHtml.empty()) return;
  fInternalNavigation = true;
  fHost->ShowHtml(fPendingHtml, fDisplayUrl);
}

void TWebBrowser2::SetNoBorder(bool on) {
  fNoBorder = on;
  setFrameStyle(on ? QFrame::NoFrame : (QFrame::StyledPanel | QFrame::Sunken));
}

bool TWebBrowser2::BeforeNavigate(IBrowserHost&, const std::string& url, bool mainFrame) {
  // Our own load goes on; the frames of our own page too.
  if (fInternalNavigation && url == fDisplayUrl) {
    // The pass is good for one navigation; a later one to the same address goes to the handler.
    fInternalNavigation = false;
    return true;
  }
  if (!mainFrame) return true;
  if (fOnBeforeNavigate2) fOnBeforeNavigate2(*this, url);
  // Refused with or without a handler, which is merely told.
  return false;
}

IBrowserHost* TWebBrowser2::NewWindow(IBrowserHost&, const TNewWindowRequest& request) {
  return fOnNewWindow2 ? fOnNewWindow2(*this, request) : nullptr;
}

void TWebBrowser2::LoadFinished(IBrowserHost&, bool) { fInternalNavigation = false; }

void TWebBrowser2::WatchKeys(QObject* object) {
  // Qt keeps a filter once per object, so watching one again does not handle its keys twice.
  object->installEventFilter(this);
  for (QObject* child : object->children()) WatchKeys(child);
}

bool TWebBrowser2::eventFilter(QObject* watched, QEvent* event) {
  // The engine adds its focus proxy and render widgets later.
  if (event->type() == QEvent::ChildAdded) {
    if (QObject* child = static_cast<QChildEvent*>(event)->child()) WatchKeys(child);
  } else if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const auto mods = key->modifiers() & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier);
    const bool tab = key->key() == Qt::Key_Tab && mods == Qt::NoModifier;
    // Shift+Tab is accepted under both key codes. With Ctrl or Alt held neither test matches, and
    // the key goes on.
    const bool backTab = (key->key() == Qt::Key_Backtab || key->key() == Qt::Key_Tab) && mods == Qt::ShiftModifier;
    if (tab || backTab) {
      LeaveByTab(tab);
      return true;
    }
  }
  return QFrame::eventFilter(watched, event);
}

void TWebBrowser2::LeaveByTab(bool forward) {
  // The page's own controls are not the window's: skip everything inside.
  QWidget* widget = this;
  for (;;) {
    widget = forward ? widget->nextInFocusChain() : widget->previousInFocusChain();
    // The focus chain is a ring, so coming back to this widget means nothing else takes the focus,
    // and it stays where it is.
    if (!widget || widget == this) return;
    if (!isAncestorOf(widget) && widget->window() == window() && TakesFocusByTab(widget)) break;
  }
  widget->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}
