/*
 * Holds the one site-items window and connects it to the main window. Create builds it hidden and
 * gives it its callbacks; SetItems then supplies a project's collections, and FindSiteItems a page
 * address. Changes reported by the form, and each SetItems call, run through Changed to the main
 * window's refresh. Showing, hiding and freeing share fHiddenForTab with TempHide.
 */
#include "browser/ports/SiteItemsWindowPort.h"

#include "browser/ports/HistoryWindowPort.h"
#include "browser/services/MainWindow.h"
#include "browser/services/ResourceJobs.h"
#include "browser/session/ProjectSwitchPorts.h"
#include "rpc/BrowserClient.h"
#include "ui/forms/WindowHelpers.h"
#include "workspace/FSiteItems.h"
#include "workspace/SiteItems.h"
#include "workspace/TreeDropAdapters.h"

TSiteItemsWindowPort::TSiteItemsWindowPort(IMainWindow& window) : fWindow(window) {}

TSiteItemsWindowPort::~TSiteItemsWindowPort() { Release(); }

void TSiteItemsWindowPort::Create() {
  TBrowserClient* client = fWindow.Client();
  // A second call keeps the existing window, and without a client nothing is made; the other
  // methods cope with the missing form.
  if (fForm || !client) return;
  auto* form = new TSiteItemsForm(*client, &fWindow.Hooks(), &fWindow.Widget());
  fForm = form;
  // Its dialogs are the history window's: the main window's port of the open project.
  IMainWindow& window = fWindow;
  form->Port = [&window]() -> IHistoryWindowPort* {
    return window.HistoryPort();
  };
  form->SetOnChange([this] { Changed(); });
  // A resource is dragged as its local copy, as from the Explorer bar.
  for (TExplorerTVSource* source : {&form->DragSource().TreeSource(), &form->DragSource().ListSource()}) {
    // These callbacks hold the main window by reference and ask for its client at each call, so
    // they don't depend on the client that was there at creation.
    source->LocalCopyPath = [&window](int32_t projectId, const TEnumResource& resource) {
      return ResourceLocalCopy(window.Client(), projectId, resource);
    };
    source->DownloadResource = [&window](int32_t projectId, const TEnumResource& resource) {
      DownloadResourceCopy(window.Client(), projectId, resource);
    };
  }
}

void TSiteItemsWindowPort::Release() {
  TSiteItemsForm* form = fForm.data();
  fForm.clear();
  fHiddenForTab = false;
  if (!form) return;
  // The change callback is dropped before the lists are emptied, so emptying them cannot call back
  // into this port while the window is being taken down.
  form->SetOnChange(nullptr);
  form->SetItems(0, nullptr, nullptr, nullptr);
  FreeWindow(form);
}

void TSiteItemsWindowPort::SetItems(const TProjectLists* lists) {
  if (!fForm) return;
  if (lists)
    fForm->SetItems(lists->ProjectId, lists->Bookmarks, lists->Snippets, lists->Resources);
  else
    fForm->SetItems(0, nullptr, nullptr, nullptr);
  Changed();
}

bool TSiteItemsWindowPort::FindSiteItems(const std::string& url) {
  // Without a window the answer is the same as for a site that has no items.
  if (!fForm) return false;
  fForm->SetPageUrl(url);
  return fForm->HasItems();
}

void TSiteItemsWindowPort::Toggle() {
  if (fForm && fForm->isVisible()) {
    // A hide asked for by the user clears the flag, so the window does not come back merely
    // because a browser tab is current again.
    fHiddenForTab = false;
    fForm->hide();
    return;
  }
  BringToFront();
}

void TSiteItemsWindowPort::BringToFront() {
  if (!fForm) return;
  fHiddenForTab = false;
  fForm->hide();
  fForm->show();
  fForm->raise();
  fForm->activateWindow();
}

void TSiteItemsWindowPort::TempHide(bool hide) { TempHideForm(hide, fForm, fHiddenForTab); }

TWindowPresence TSiteItemsWindowPort::Presence() const {
  if (!fForm) return TWindowPresence::Missing;
  return fForm->isVisible() ? TWindowPresence::Visible : TWindowPresence::Hidden;
}

void TSiteItemsWindowPort::Changed() {
  // No refresh is asked of a main window that is already closing.
  if (fWindow.Closing()) return;
  fWindow.RefreshSiteItems();
}

TSiteItemsForm* TSiteItemsWindowPort::Form() const { return fForm.data(); }
