/*
 * Keeps one find window, built on first demand, and lets the main window drive it. Show and
 * ShowPathferret get the form from Made, while Notify and SearchText reach only a form that
 * already exists. The form pulls the current tab and the project's keywords through callbacks that
 * look the viewer up at each call. The flag fHiddenForTab is worked by TempHide and cleared
 * whenever the window is shown on request or released.
 */
#include "browser/ports/KeywordWindowPort.h"

#include <QScreen>

#include "analysis/FFind.h"
#include "analysis/KeywordTabs.h"
#include "browser/services/MainWindow.h"
#include "browser/viewer/FHtmlViewer.h"
#include "core/OSettings.h"
#include "ui/forms/WindowHelpers.h"

TKeywordWindowPort::TKeywordWindowPort(IMainWindow& window) : fWindow(window) {}

TKeywordWindowPort::~TKeywordWindowPort() { Release(); }

TFindWordForm& TKeywordWindowPort::Made() {
  if (!fForm) {
    auto* form = new TFindWordForm(fWindow.Hooks(), fWindow.Client(), &fWindow.Widget(), fWindow.Settings().PathferretFetchDelay);
    IMainWindow& window = fWindow;
    // The callback holds the main window, not this port, and returns null while there is no
    // viewer.
    form->SetViewFrame([&window]() -> TBrowserTabSheet* {
      return window.Viewer() ? window.Viewer()->CurrentBrowserTab() : nullptr;
    });
    form->KeywordTabs().StatusSender = window.Viewer();
    form->ProjectKeywords = [&window] { return window.Viewer() ? window.Viewer()->ProjectKeywordText() : std::string(); };
    fForm = form;
    // Centred on the screen the first time; where the user puts it later.
    if (QScreen* screen = fWindow.Widget().screen())
      form->move(screen->availableGeometry().center() - form->rect().center());
  }
  return *fForm;
}

void TKeywordWindowPort::Show() {
  Made();
  fHiddenForTab = false;
  if (fForm->isVisible()) return;
  fForm->show();
  // Notify drops its codes while the window is hidden, so the window catches up with the current
  // tab here.
  fForm->TabChanged(kKeywordPageChanged);
}

void TKeywordWindowPort::ShowPathferret() {
  THtmlViewerFrame* viewer = fWindow.Viewer();
  if (!viewer) return;
  if (!viewer->CurrentBrowserTab()) viewer->NewWindow();
  // NewWindow may leave no current tab; the find window is then not made.
  if (!viewer->CurrentBrowserTab()) return;
  TFindWordForm& form = Made();
  fHiddenForTab = false;
  form.pageKeywords->setCurrentIndex(TFindWordForm::kPathferretPage);
  // Hidden and shown again, so that it comes to the front.
  if (form.isVisible()) form.hide();
  form.show();
  form.TabChanged(kKeywordPageChanged);
  form.raise();
  form.activateWindow();
}

void TKeywordWindowPort::Notify(int code) {
  if (fForm && fForm->isVisible()) fForm->TabChanged(code);
}

void TKeywordWindowPort::SearchText(const std::string& text) {
  if (fForm) fForm->SetFindTextQuiet(text);
}

void TKeywordWindowPort::TempHide(bool hide) { TempHideForm(hide, fForm, fHiddenForTab); }

void TKeywordWindowPort::Release() {
  // The pointer is cleared before the crawl ends and the window closes, so calls arriving
  // meanwhile find no form, and a second Release returns early.
  TFindWordForm* form = fForm.data();
  fForm.clear();
  fHiddenForTab = false;
  if (!form) return;
  // The crawl ends without a question; closing turns the highlighting off.
  form->EndCrawl();
  if (form->isVisible()) form->close();
  FreeWindow(form);
}
TFindWordForm* TKeywordWindowPort::Form() const { return fForm.data(); }
