#include "browser/window/WindowHelpHost.h"

#include <QCursor>
#include <QToolTip>
#include <QUrl>
#include <vector>

#include "browser/viewer/FHtmlViewer.h"
#include "browser/window/FBrowser.h"
#include "core/HookIds.h"
#include "core/ohooks.h"
#include "web/tab/OBrowserTab.h"

namespace {

constexpr intptr_t kOpenInNewTab = 1;

}  // namespace

TWindowHelpHost::TWindowHelpHost(TBrowserForm& window) : fWindow(window) { SetHtmlHelpHost(this); }

TWindowHelpHost::~TWindowHelpHost() { SetHtmlHelpHost(nullptr); }

void TWindowHelpHost::OpenHelpPage(const QString& url) {
  fWindow.Hooks().Fire(hkOpenURL, kOpenInNewTab, url.toStdString());
}

void TWindowHelpHost::CloseHelpPages() {
  THtmlViewerFrame* frame = fWindow.Viewer();
  if (!frame) return;
  const std::string folder = QUrl::fromLocalFile(HtmlHelpFolder() + "/").toString().toStdString();
  // Closing changes the tab indexes: the tabs are found first.
  std::vector<QWidget*> help;
  for (int i = 0; i < frame->TabCount(); ++i) {
    auto* tab = dynamic_cast<TBrowserTabSheet*>(frame->TabAtIndex(i));
    if (tab && tab->URL().rfind(folder, 0) == 0) help.push_back(tab);
  }
  for (QWidget* tab : help) frame->CloseWindow2(tab, true);
}

void TWindowHelpHost::ShowHelpPopup(const QString& text) { QToolTip::showText(QCursor::pos(), text); }
