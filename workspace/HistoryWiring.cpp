// What ties the history window's item commands to its tour commands and to
// the drop targets of its Contents view.
#include <QListView>
#include <QMenu>
#include <QTreeWidget>

#include "rpc/BrowserClient.h"
#include "workspace/FHistory.h"
#include "workspace/HistoryCommands.h"
#include "workspace/HistoryTours.h"
#include "workspace/ToursMenu.h"
#include "workspace/TreeDropAdapters.h"

void THistoryCommands::WireTours(THistoryTours& tours) {
  tours.OnFind = [this] { OpenFindDialog(); };
  tours.OnToggleCloseOnDoubleClick = [this] { miDlbClickCloseClick(); };
  // The submenu is filled at each popup: the tours and the selection are
  // read then, the item again when a tour is chosen.
  OnBuildAddToTour = [this](QMenu& submenu) {
    TAddToTour context;
    context.Client = &fForm.Client();
    context.ProjectId = fForm.Client().CurrentProjectId;
    context.Tours = fForm.ToursList();
    context.Bookmarks = fForm.Bookmarks();
    context.SelectedItem = [this] { return THistoryForm::SelectedRecord(fForm.CurrentView()); };
    context.DialogOwner = &fForm;
    FillAddToTourMenu(submenu, context);
  };
}

void THistoryCommands::MakeDropTargets() {
  fTreeDrops = std::make_unique<TExplorerTVTarget>(fForm.tvBookmarks);
  fTreeDrops->OnDropUrl = [this](TExplorerTVTarget&, const std::string& url, const std::string& description,
                                 int32_t projectId, int32_t) {
    // A dropped link goes to the bookmark dialog uncategorised, wherever it fell.
    DropUrl(&fForm, url, description, projectId, 0);
  };
  fListDrops = std::make_unique<THistoryLBTarget>(fForm.vlbBookmarks);
  fListDrops->OnDropUrl = [this](THistoryLBTarget&, const std::string& url, const std::string& description,
                                 int32_t projectId, int32_t category) {
    DropUrl(&fForm, url, description, projectId, category);
  };
}
