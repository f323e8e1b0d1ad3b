/*
 * Connects the callbacks of the viewer's toolbar and first page to the main window, so that a
 * click pops up a menu, opens another window or starts a lookup. BindToolbarCommands only stores
 * closures, and nothing runs until the user clicks. The closures hold the window, frame and bar by
 * reference, so these must live as long as the callbacks can fire.
 */
#include "browser/window/ToolbarCommands.h"
#include "browser/ports/KeywordWindowPort.h"

#include <QCursor>
#include <QMenu>
#include <QToolButton>

#include "analysis/FWhoIs.h"
#include "browser/chrome/MainMenu.h"
#include "browser/ports/ProjectsWindowPort.h"
#include "browser/ports/SiteItemsWindowPort.h"
#include "browser/services/WindowSeams.h"
#include "browser/viewer/DomainLookup.h"
#include "browser/viewer/FHtmlViewer.h"
#include "browser/viewer/FirstPage.h"
#include "browser/viewer/ViewerToolbar.h"
#include "browser/window/FBrowser.h"
#include "core/OSettings.h"
#include "ui/controls/CBrowserComboBox.h"
#include "ui/controls/EzRgnBtn.h"

void BindToolbarCommands(TBrowserForm& window, THtmlViewerFrame& frame) {
  TViewerToolbar& bar = frame.Toolbar();
  bar.Button(TViewerToolbar::btnGo).OnClick = [&window](TEzRgnBtn&) {
    // When the main menu has no "menuGo2", the click does nothing.
    if (QMenu* menu = window.MainMenu().Menu("menuGo2")) menu->popup(QCursor::pos());
  };
  bar.Button(TViewerToolbar::btnKeyWords).OnClick = [&window](TEzRgnBtn&) { window.KeywordWindow().Show(); };
  bar.Button(TViewerToolbar::btnProjectSearch).OnClick = [&window](TEzRgnBtn&) { window.ProjectsWindow().ProjectSearch(); };
  TFirstPage& first = frame.FirstPage();
  first.OnDataSearch = [&window] { window.ProjectsWindow().ProjectSearch(); };
  first.OnProjectProperties = [&window] { window.OtherCommand("frmHtmlViewerbtnProjectPropertiesClick"); };
  first.OnScrapbookProperties = [&window] { window.OtherCommand("frmHtmlViewerbtnTempBookmarksPropertiesClick"); };
  bar.OnUrlTextClick = [&window, &bar] { window.MainMenu().PopupUrlMenu(bar.UrlTextButton()); };
  bar.OnSiteItemsClick = [&window] { window.SiteItemsWindow().BringToFront(); };
  bar.OnWhoIsClick = [&window, &frame] {
    // The address is read at the click, not at the binding, so the lookup gets what the box holds
    // at that moment. The closure passed along opens a URL in a new tab and leaves the current
    // page alone.
    frmHtmlViewerbtnWhoIsClick(frame.UrlBox().currentText().toStdString(), window.Settings().WhoIsURL,
                               [&frame](const std::string& url) { frame.GoUrl(url, kGoNewTab); });
  };
  bar.OnWhoIsRightPress = [&window] {
    TWhoIsForm form(window.Settings(), &window);
    RunModal(&form);
  };
}
