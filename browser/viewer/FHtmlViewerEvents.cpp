// The view frame's handlers of its browser tabs' events, mailto links, the
// leave-page and frames-closed steps and the keyword button.
#include <fmt/printf.h>

#include <QApplication>
#include <QInputDialog>
#include "ui/controls/EzRgnBtn.h"

#include "browser/viewer/FHtmlViewer.h"
#include "browser/viewer/FirstPage.h"
#include "browser/viewer/PageContextMenu.h"
#include "browser/viewer/SendEmail.h"
#include "core/HookIds.h"
#include "core/UrlUtils.h"
#include "core/debug.h"
#include "core/ohooks.h"
#include "core/records/EnumProject.h"
#include "snippets/SnippetPageDriver.h"
#include "ui/forms/FBase.h"
#include "ui/forms/WindowHelpers.h"
#include "web/tab/OBrowserTab.h"
#include "web/tab/SnippetPageAddress.h"
#include "web/tab/ZTWWebBrowser.h"

namespace {
// The keyword button's idle faces by state.
int KeywordFace(int state) { return state == 1 ? 0 : state == 4 ? 4 : 3; }
}  // namespace

// ---- loading -----------------------------------------------------------------

void THtmlViewerFrame::LoadStarted(IBrowserHost& host) {
  TViewerTab* entry = EntryOfHost(host);
  if (!entry) return;
  ++entry->Downloads;
  TBrowserTabSheet* tab = entry->Browser;
  SetStripCaption(tab, CutTabCaption(tab->GetCaption()));
  TURLFrame* top = tab->Frames().empty() ? nullptr : tab->Frames().front().get();
  fHub.FireFrom(tab, hkDownloadBegin, reinterpret_cast<intptr_t>(top), "DownloadBegin");
}

void THtmlViewerFrame::LoadFinished(IBrowserHost& host, bool) {
  TViewerTab* entry = EntryOfHost(host);
  if (!entry) return;
  if (entry->Downloads > 0) --entry->Downloads;
  TBrowserTabSheet* tab = entry->Browser;
  SetStripCaption(tab, CutTabCaption(tab->GetCaption()));
  tab->UpdateCommandState();
  QPointer<TBrowserTabSheet> alive(tab);
  fHub.Fire(hkTabCaption, reinterpret_cast<intptr_t>(tab), "refresh");
  if (alive) fHub.Fire(hkViewerRefresh, reinterpret_cast<intptr_t>(tab), "refresh");
  Repaint();
}

void THtmlViewerFrame::LoadProgress(IBrowserHost& host, int percent) {
  TViewerTab* entry = EntryOfHost(host);
  if (!entry) return;
  entry->Progress = percent;
  entry->ProgressMax = 100;
  Notify(kNotifyProgress, entry->Browser, std::string());
}

void THtmlViewerFrame::StatusText(IBrowserHost& host, const std::string& text) {
  TViewerTab* entry = EntryOfHost(host);
  if (!entry) return;
  entry->Status = text;
  Notify(kNotifyStatus, entry->Browser, text);
}

// ---- navigation --------------------------------------------------------------------

bool THtmlViewerFrame::BeforeNavigate(IBrowserHost& host, const std::string& aUrl, bool) {
  TViewerTab* entry = EntryOfHost(host);
  if (!entry) return true;
  entry->Viewed = false;
  uint8_t allow = 1;
  const std::string url = NormaliseURL(aUrl);
  if (OnBeforeNavigate) OnBeforeNavigate(entry->Browser, url, allow);
  if (URLSchemeOf(url) == usMailto && BuiltInMailto && BuiltInMailto()) {
    allow = 0;
    SendMailtoUrl(url);
  }
  // Help pages are files of the program's "help" folder: no current folder
  // needs changing for them.
  return allow == 1;
}

void THtmlViewerFrame::FrameCreated(IBrowserHost& host, const TFrameSnapshot& frame) {
  NavigateComplete(host, frame);
  // A frame first seen once it is loaded has no completion of its own.
  if (frame.Complete) SnippetDocumentComplete(host, frame);
}

void THtmlViewerFrame::SnippetDocumentComplete(IBrowserHost& host, const TFrameSnapshot& frame) {
  TViewerTab* entry = EntryOfHost(host);
  if (entry && entry->Browser == SnippetTab && SnippetPages) SnippetPages->DocumentComplete(frame);
}

void THtmlViewerFrame::FrameChanged(IBrowserHost& host, const TFrameSnapshot& frame) { NavigateComplete(host, frame); }

// A document arrived in a frame's place (the tab has made its frame).
void THtmlViewerFrame::NavigateComplete(IBrowserHost& host, const TFrameSnapshot& frame) {
  TViewerTab* entry = EntryOfHost(host);
  if (!entry) return;
  if (entry->Browser == fCurrentBrowserTab) entry->Viewed = true;
  if (frame.Depth == 0) Notify(kNotifyLoaded, entry->Browser, std::string());
}

void THtmlViewerFrame::FrameComplete(IBrowserHost& host, const TFrameSnapshot& frame) {
  TViewerTab* entry = EntryOfHost(host);
  if (!entry) return;
  TBrowserTabSheet* tab = entry->Browser;
  if (fContextTab == tab) fContextMenu->Close();
  // A snippet tab that went on to another page is an ordinary tab now.
  if (frame.Depth == 0 && tab == SnippetTab && !IsSnippetPageAddress(frame.URL)) ForgetSnippetTab();
  SnippetDocumentComplete(host, frame);
  // The tab's own document-complete step runs once the engine has returned.
  QMetaObject::invokeMethod(this, [this, guard = QPointer<TBrowserTabSheet>(tab)] { UMDocumentComplete(guard); },
                            Qt::QueuedConnection);
  host.SetZoomLevel(fTextSize);
  if (frame.Depth == 0) Notify(kNotifyLoaded, tab, std::string());
}

void THtmlViewerFrame::PictureClicked(IBrowserHost& host, int frameId, const std::string& pictureId) {
  TViewerTab* entry = EntryOfHost(host);
  if (entry && entry->Browser == SnippetTab && SnippetPages) SnippetPages->PictureClicked(frameId, pictureId);
}

void THtmlViewerFrame::UMDocumentComplete(QPointer<TBrowserTabSheet> tab) {
  if (!tab || !EntryOf(tab)) return;
  ++fDocumentsCompleted;
  if (tab == fCurrentBrowserTab) tab->SetCompleted(true);
}

// ---- a page's dialogs -------------------------------------------------------------------

bool THtmlViewerFrame::ScriptDialog(IBrowserHost& host, TScriptDialogKind kind, const std::string& text,
                                    std::string& value) {
  TViewerTab* entry = EntryOfHost(host);
  if (!entry) return false;
  QPointer<TBrowserTabSheet> tab(entry->Browser);
  int result = QMessageBox::Cancel;
  if (kind == TScriptDialogKind::Prompt && PromptDialog) {
    return PromptDialog(text, value);
  } else if (kind == TScriptDialogKind::Prompt) {
    QInputDialog dialog(DialogOwner());
    dialog.setLabelText(QString::fromStdString(text));
    dialog.setTextValue(QString::fromStdString(value));
    entry->OpenDialog = &dialog;
    result = RunModal(&dialog) == QDialog::Accepted ? int(QMessageBox::Ok) : int(QMessageBox::Cancel);
    if (result == QMessageBox::Ok) value = dialog.textValue().toStdString();
  } else {
    const auto buttons = kind == TScriptDialogKind::Alert ? QMessageBox::Ok : QMessageBox::Ok | QMessageBox::Cancel;
    TMessageForm form(text, kind == TScriptDialogKind::Alert ? TMsgDlgType::Warning : TMsgDlgType::Confirmation,
                      buttons);
    entry->OpenDialog = &form;
    result = RunModal(&form);
  }
  // The tab may have gone meanwhile; its dialog then ended with Cancel.
  if (tab)
    if (TViewerTab* still = EntryOf(tab)) still->OpenDialog = nullptr;
  return tab && result == QMessageBox::Ok;
}

// ---- mail, leaving pages, keywords -------------------------------------------------------

void THtmlViewerFrame::SendMailtoUrl(const std::string& url) {
  TMailtoJob job;
  if (!MailtoJobOf(url, job)) {
    DSA("mailto link not understood: %s", url);
    // A link's click arrives from the engine's own callback: the user is
    // told in the program's next turn, once the engine has its answer.
    QMetaObject::invokeMethod(qApp, [url] {
      MessageDlg(fmt::sprintf("The e-mail link \"%s\" could not be read: every \"%%\" in it must be followed by "
                              "two hexadecimal digits.",
                              url),
                 TMsgDlgType::Error, QMessageBox::Ok);
    }, Qt::QueuedConnection);
    return;
  }
  // The composer takes the mail out before the call returns.
  TSendFileParams mail = MailOfMailtoJob(job);
  fHub.Fire(hkSendEmail, reinterpret_cast<intptr_t>(&mail), "ShowEmailDialog");
}

void THtmlViewerFrame::ReindexTabs(const std::string& keywords) {
  for (const TViewerTab& entry : std::vector<TViewerTab>(fTabs.begin(), fTabs.end())) {
    if (!entry.Browser || !EntryOf(entry.Browser)) continue;
    if (AnalyseAllFrames) AnalyseAllFrames(*entry.Browser, keywords);
    else entry.Browser->AnalyseAllFrames(keywords);
  }
}

void THtmlViewerFrame::UpdateKeywordHint(TBrowserTabSheet* tab) {
  if (!tab) return;
  const std::string status = KeywordStatusText ? KeywordStatusText(*tab) : tab->KeywordSummary();
  const QString old = fKeywordButton->toolTip();
  const int bar = old.indexOf(QLatin1Char('|'));
  const QString rest = bar < 0 ? old : old.mid(bar + 1);
  fKeywordButton->setToolTip(QString::fromStdString(status) + QLatin1Char('|') + rest);
}

// Blinks while the current tab downloads; then shows whether keywords were found.
void THtmlViewerFrame::UpdateKeywordButton() {
  TBrowserTabSheet* tab = fCurrentBrowserTab;
  if (!tab) return;
  int state;
  if (tab->Browser() && DownloadCount(tab) > 0)
    state = fKeywordState == 5 ? 1 : 5;
  else
    state = (KeywordsFound ? KeywordsFound(*tab) : !tab->AutoKeywords().empty()) ? 4 : 5;
  if (state == fKeywordState) return;
  fKeywordState = state;
  fKeywordButton->SetIdleIndex(KeywordFace(state));
}
