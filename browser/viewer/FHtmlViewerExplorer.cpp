// The view frame's side of the Explorer bar: its toolbar button, showing
// and hiding the bar, and the bar's questions the frame answers itself or
// passes on to its events (menus, drops, opening); with the bar, the
// controls that take no input while no project is open. GUI thread only.
#include <QAction>
#include <QMenu>

#include "browser/viewer/FHtmlViewer.h"
#include "browser/viewer/FirstPage.h"
#include "browser/viewer/ViewerToolbar.h"
#include "ui/controls/EzRgnBtn.h"
#include "workspace/TreeDropAdapters.h"

void THtmlViewerFrame::BindExplorerPorts() {
  TExplorerBarPorts& ports = ExplorerPorts;
  ports.GetMenu = [this](int kind) -> QMenu* {
    QMenu* menu = nullptr;
    if (OnGetExplorerMenu) OnGetExplorerMenu(kind, menu);
    return menu;
  };
  ports.PopupMenu = [this](QMenu& menu, const QPoint& globalPos) {
    if (!PopupMenu) {
      menu.popup(globalPos);
    } else if (QAction* chosen = PopupMenu(menu, globalPos)) {
      chosen->trigger();
    }
  };
  ports.OpenUrl = [this](const std::string& text) { GoUrl(text, kGoCurrent); };
  ports.AddBookmark = [this](const std::string& url, const std::string& title, int32_t projectId, int32_t categoryId) {
    if (OnExplorerAddBookmark) OnExplorerAddBookmark(url, title, projectId, categoryId);
  };
  ports.UploadFiles = [this](const std::vector<std::string>& files, int32_t projectId, int32_t categoryId) {
    if (OnExplorerUploadFiles) OnExplorerUploadFiles(files, projectId, categoryId);
  };
  ports.SnippetDrop = [this](const TDropClip& clip) {
    ExplorerSnippetDrop(clip.ProjectId, clip.FolderKey, std::string(), clip.SourceName, clip.Html, clip.Url, clip.Text);
  };
  ports.FavoritesFolder = [this] { return FavoritesFolder; };
  ports.BarChanged = [this] { Notify(kNotifyExplorerBar, fCurrentTab, std::string()); };
  fToolbar->Button(TViewerToolbar::btnExBar).OnClick = [this](TEzRgnBtn&) {
    ShowExplorerBar(!ExplorerBarVisible());
  };
}

bool THtmlViewerFrame::ExplorerBarVisible() const {
  return fCurrentBrowserTab && fDocuments && fDocuments->IsShown();
}

void THtmlViewerFrame::ShowExplorerBar(bool on) {
  if (fDocuments) fDocuments->SetShellTree(on);
}

void THtmlViewerFrame::EnableProjectControls(bool on) {
  fProjectControlsEnabled = on;
  fToolbar->SetPanelsEnabled(on);
  fFirstPage->EnableProjectControls(on);
  if (fDocuments) fDocuments->SetBarEnabled(on);
}

// The button is down exactly while the bar shows beside the current tab.
void THtmlViewerFrame::LatchExplorerButton() { fToolbar->Button(TViewerToolbar::btnExBar).SetDown(ExplorerBarVisible()); }

void THtmlViewerFrame::ExplorerSnippetDrop(int32_t projectId, int32_t categoryId, const std::string& note,
                                           const std::string& title, const std::string& html,
                                           const std::string& sourceUrl, const std::string& text) {
  if (!AddSnippetContent) return;
  TSnippetContent content;
  content.ProjectId = projectId;
  content.CategoryId = categoryId;
  content.ContentKind = html.empty() ? 2 : 1;
  content.Html = html;
  content.Text = text;
  content.SourceUrl = sourceUrl;
  content.Title = title;
  content.Note = note;
  AddSnippetContent(content);
}
