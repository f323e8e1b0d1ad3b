// The view frame's closing of tabs: one, with its successor; all of them;
// the document tabs' own questions.
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <algorithm>

#include "browser/viewer/FHtmlViewer.h"
#include "browser/viewer/FirstPage.h"
#include "browser/viewer/PageContextMenu.h"
#include "core/HookIds.h"
#include "core/debug.h"
#include "core/ohooks.h"
#include "ui/controls/CBrowserComboBox.h"
#include "ui/forms/FBase.h"
#include "ui/forms/WindowHelpers.h"
#include "web/tab/OBrowserTab.h"
#include "web/tab/ZTWWebBrowser.h"

// ---- closing -----------------------------------------------------------------------------
// A tab may close while a dialog of its own command is open (the session
// ended under it): it is freed once the loop has ended and its menu or key
// handler has returned (FreeAfterModalLoops), not under them.

bool THtmlViewerFrame::CanCloseTab(QWidget* tab) {
  const TViewerTab* entry = EntryOf(tab);
  if (!entry) return true;
  if (entry->Browser) {
    if (fBrowserTabCount <= 1) {
      MessageDlg("One browser window must remain open", TMsgDlgType::Warning, QMessageBox::Ok);
      return false;
    }
    return true;
  }
  if (entry->Document) return entry->Document->QueryClose(false, true);
  return entry->Kind != TViewerKind::FirstPage;
}

void THtmlViewerFrame::CloseWindow2(QWidget* tab, bool always) {
  if (fCloseGuard) return;
  fCloseGuard = true;
  DSA("THtmlViewerFrame.CloseWindow2(tab=$%p,always=%s)", static_cast<void*>(tab), always ? "True" : "False");
  const int index = IndexOfTab(tab);
  if (index > 0 && fContextTab == tab) fContextMenu->Close();
  if (index > 0 && (always || CanCloseTab(tab))) {
    if (tab == fCurrentTab) {
      QWidget* successor = fPreviousTab != tab ? fPreviousTab : nullptr;
      if (!EntryOf(successor)) successor = nullptr;
      for (int i = index - 1; !successor && i > 0; --i) successor = fTabs[size_t(i)].Page;
      for (size_t i = size_t(index) + 1; !successor && i < fTabs.size(); ++i) successor = fTabs[i].Page;
      ActivateTab(successor ? successor : fFirstPage);
    }
    RemoveTab(tab);
    if (fLastBrowserTab == tab) fLastBrowserTab = fCurrentBrowserTab;
    if (fLastDocTab == tab) fLastDocTab = fCurrentDocTab;
    if (fPreviousTab == tab) fPreviousTab = fCurrentTab;
    if (SnippetTab == tab) ForgetSnippetTab();
    Notify(kNotifyRemoved, tab, std::string());
    FreeAfterModalLoops(tab);
  }
  fCloseGuard = false;
  DS("THtmlViewerFrame.CloseWindow2");
}

void THtmlViewerFrame::RemoveTab(QWidget* tab) {
  const int index = IndexOfTab(tab);
  if (index < 0) return;
  const bool browser = fTabs[size_t(index)].Browser != nullptr;
  if (QDialog* dialog = fTabs[size_t(index)].OpenDialog) dialog->reject();
  fDocuments->RemovePage(tab);
  fTabs.erase(fTabs.begin() + index);
  fSelecting = true;
  fStrip->removeTab(index);
  fSelecting = false;
  fStrip->update();
  if (browser) --fBrowserTabCount;
}

void THtmlViewerFrame::CloseWindow() {
  if (fKind == TViewerKind::Browser) CloseWindow2(fCurrentBrowserTab, false);
  else if (fKind == TViewerKind::Document) CloseWindow2(fCurrentDocTab, false);
}

void THtmlViewerFrame::CloseTabAsked(QWidget* tab) {
  const int index = IndexOfTab(tab);
  if (index <= 0) return;
  const QPointer<QWidget> target(tab);
  const std::string question = "Close tab \"" + fStrip->tabText(index).toStdString() + "\"?";
  if (MessageDlg(question, TMsgDlgType::Confirmation, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) return;
  // The tab may have closed while the question showed.
  if (target && IndexOfTab(target) > 0) CloseWindow2(target, false);
}

void THtmlViewerFrame::PostCloseTab(TBrowserTabSheet* tab) {
  QMetaObject::invokeMethod(this, [this, guard = QPointer<TBrowserTabSheet>(tab)] { UMCloseTab(guard); },
                            Qt::QueuedConnection);
}

void THtmlViewerFrame::UMCloseTab(QPointer<TBrowserTabSheet> tab) {
  if (tab) CloseWindow2(tab, false);
}

int THtmlViewerFrame::CloseEditTabs(bool& closed, bool allowCancel) {
  DSA("THtmlViewerFrame.CloseEditTabs(allowCancel=%s)", allowCancel ? "True" : "False");
  int agreed = 0;
  closed = true;
  for (size_t i = fTabs.size(); i-- > 0;) {
    TDocTabSheet* document = fTabs[i].Document;
    if (!document || document->ReadOnly) continue;
    if (!document->QueryClose(true, allowCancel)) {
      closed = false;
      break;
    }
    ++agreed;
  }
  DSA("THtmlViewerFrame.CloseEditTabs close=%s", closed ? "True" : "False");
  return agreed;
}

// A document kept after a lost connection holds text the server has not
// got: the closes of a session's tabs pass it by; the questions before a
// close (CloseEditTabs) still ask about it.
bool THtmlViewerFrame::KeptDocument(const TViewerTab& entry) {
  return entry.Document && entry.Document->KeptAfterLostConnection();
}

void THtmlViewerFrame::DocumentsLoseSession(bool locksGone) {
  for (const TViewerTab& entry : fTabs)
    if (entry.Document) entry.Document->LoseSession(locksGone);
}

void THtmlViewerFrame::CloseBrowsers() {
  DS("THtmlViewerFrame.CloseBrowsers()");
  // Only closing tabs keeps the user waiting: with none the busy bracket
  // (which pauses and resumes the project clock) stays out.
  const bool anyTab = std::any_of(fTabs.begin(), fTabs.end(), [](const TViewerTab& entry) {
    return entry.Kind == TViewerKind::Browser || entry.Kind == TViewerKind::Document;
  });
  if (anyTab) fHub.FireFrom(this, hkModalState, 1);
  fClosingAll = true;
  // A session or window ending leaves no view waiting for a next tab.
  if (fEngine) fEngine->KeepTabReady(false);
  fPreviousTab = fCurrentTab = nullptr;
  fLastBrowserTab = fCurrentBrowserTab = nullptr;
  fCurrentDocTab = fLastDocTab = nullptr;
  fFirstPageShown = false;
  fKind = TViewerKind::None;
  if (fDocuments) {
    fDocuments->SetPage(nullptr);
    fDocuments->hide();
  }
  Repaint();
  for (size_t i = fTabs.size(); i-- > 0;) {
    QWidget* tab = fTabs[i].Page;
    if (fTabs[i].Kind != TViewerKind::Browser && fTabs[i].Kind != TViewerKind::Document) continue;
    if (KeptDocument(fTabs[i])) continue;
    Notify(kNotifyRemoved, tab, std::string());
    RemoveTab(tab);
    if (SnippetTab == tab) ForgetSnippetTab();
    FreeAfterModalLoops(tab);
  }
  fClosingAll = false;
  fUrlBox->SetText(QString());
  if (anyTab) fHub.FireFrom(this, hkModalState, -1);
  DS("THtmlViewerFrame.CloseBrowsers");
}

void THtmlViewerFrame::CloseDocuments() {
  DS("THtmlViewerFrame.CloseDocuments()");
  fCurrentDocTab = fLastDocTab = nullptr;
  Repaint();
  for (size_t i = fTabs.size(); i-- > 0;) {
    if (fTabs[i].Kind != TViewerKind::Document || KeptDocument(fTabs[i])) continue;
    QWidget* tab = fTabs[i].Page;
    if (fCurrentTab == tab) fCurrentTab = nullptr;
    if (fPreviousTab == tab) fPreviousTab = nullptr;
    Notify(kNotifyRemoved, tab, std::string());
    RemoveTab(tab);
    FreeAfterModalLoops(tab);
  }
}
