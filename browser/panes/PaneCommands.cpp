/*
 * Turns a chosen pane menu item into work on that pane's selection. Run first serves the commands
 * that need no operations or that ask for them in their own methods, then requires IPaneOperations
 * to be bound for the rest. The helpers take the pane's proxy from fDeps.Panes, read its selection
 * and pass it on, with the project it belongs to where the operation needs one. A null selection
 * is mostly handed on as it is, and the operations word the refusal. LineCommand and
 * ResourceCommand depend on Run's check having been made.
 */
#include "browser/panes/PaneCommands.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTextEdit>

#include "browser/panes/PaneCopyLink.h"
#include "browser/panes/PaneKeys.h"
#include "browser/panes/PaneOperations.h"
#include "browser/panes/PaneViewSettings.h"
#include "browser/panes/ProjectPanes.h"
#include "rpc/BrowserClient.h"
#include "ui/forms/FBase.h"
#include "ui/forms/FColumnEditor.h"
#include "ui/forms/SeamRecorder.h"

namespace {

constexpr const char* kSelectLinkFirst = "A link must be selected first";

}  // namespace

// Null means that no operations are bound, which has then been noted with the seam recorder.
// Callers must test the result and can leave quietly.
IPaneOperations* TPaneCommands::Ops() const {
  if (!fDeps.Ops) seam::Reached("PaneOperations");  // the window's operations are not bound yet
  return fDeps.Ops;
}

void TPaneCommands::Run(const TPaneMenuItem& item) {
  const TPaneKind pane = item.Pane;
  IPaneOperations* ops = fDeps.Ops;
  // Copying, selecting, modes and columns are served before Ops() is asked for, so they work while
  // no operations are bound. Deleting, transfers, tasks and properties call Ops() in their own
  // methods.
  switch (item.Command) {
    case TPaneCommand::None:
    case TPaneCommand::Print:  // greyed for good (ui/forms/GreyedForGood.cpp)
    case TPaneCommand::TransferToCategory:
    case TPaneCommand::AddToTour: return;  // submenus
    case TPaneCommand::Open: Open(pane, item.Tag); return;
    case TPaneCommand::Copy: Copy(pane); return;
    case TPaneCommand::CopyLink:
      // For panes other than these two the command does nothing.
      if (pane == pkResources) CopyResourceLink(fDeps.Panes->Resources());
      if (pane == pkSnippets) CopySnippetLink(fDeps.Panes->Snippets());
      return;
    case TPaneCommand::SelectAll: SelectAll(pane); return;
    case TPaneCommand::Delete: Delete(pane); return;
    case TPaneCommand::TransferToProject: TransferToProject(pane); return;
    case TPaneCommand::TaskCurrentProject: AddTask(pane, false); return;
    case TPaneCommand::TaskAnyUser: AddTask(pane, true); return;
    case TPaneCommand::ChooseColumns: ChooseColumns(pane); return;
    case TPaneCommand::RatingMode:
    case TPaneCommand::KeywordMode:
    // The menu tag carries the mode and is narrowed to a byte, so tags must stay within 0 to 255;
    // 256 would arrive as 0.
    case TPaneCommand::UserMode: SetMode(pane, item.Command, static_cast<uint8_t>(item.Tag)); return;
    case TPaneCommand::ExpandAll:
      if (TReportAdapter* adapter = PaneAdapter(*fDeps.Panes, pane)) ExpandAllGroups(*adapter->View(), item.Tag);
      return;
    case TPaneCommand::Properties: Properties(pane); return;
    default: break;
  }
  // Past this line fDeps.Ops is set. LineCommand and ResourceCommand dereference it untested, so
  // their cases must stay below it.
  if (!(ops = Ops())) return;
  switch (item.Command) {
    case TPaneCommand::DeleteOld:
      // The navigation pane ages its addresses; for any other pane the command means bookmarks.
      if (pane == pkNavigation)
        ops->DeleteOldUrls();
      else
        ops->DeleteOldBookmarks();
      return;
    case TPaneCommand::DeleteSelected: ops->DeleteSelectedUrls(fDeps.Panes->Navigation().GetSelectedList()); return;
    case TPaneCommand::AddNote: ops->AddNoteSnippet(); return;
    case TPaneCommand::Recalculate: ops->RecalculateStatistics(); return;
    case TPaneCommand::RefreshStatistics: ops->RefreshStatistics(); return;
    case TPaneCommand::AddToProject:
    case TPaneCommand::AddToScrapbook:
    case TPaneCommand::BlockUrl:
    case TPaneCommand::SaveAsResource: LineCommand(pane, item.Command); return;
    // A command with a case in neither switch ends up here, and ResourceCommand ignores what it
    // does not know. A new command without a case therefore does nothing and gives no sign of it.
    default: ResourceCommand(item.Command); return;
  }
}

void TPaneCommands::Open(TPaneKind pane, int mode) {
  IPaneOperations* ops = fDeps.Ops;
  TProjectPanes& panes = *fDeps.Panes;
  // Mode 2 is left to the switch below, where it becomes SendLinkToNewWindow. Any other mode opens
  // the line's address through OpenUrlInMode, which itself ignores modes outside 0 to 2.
  if (pane == pkResearch && mode != 2) {
    // The link summary opens its line itself.
    const TEnumBookmark* line = panes.LinkSummary().GetSelected();
    // Tested here because this path reads the line's fields itself, while the cases below pass a
    // null selection on.
    if (!line) {
      MessageDlg(kSelectLinkFirst, TMsgDlgType::Error, QMessageBox::Ok);
      return;
    }
    if ((ops = Ops())) ops->OpenUrlInMode(mode, line->Url, line->PageFlags);
    return;
  }
  if (!(ops = Ops())) return;
  switch (pane) {
    case pkResearch: ops->SendLinkToNewWindow(panes.LinkSummary().GetSelected()); break;
    case pkBookmarks: ops->OpenBookmark(mode, panes.Bookmarks().GetSelected()); break;
    case pkScrapbook: ops->OpenBookmark(mode, panes.Scrapbook().GetSelected()); break;
    case pkNavigation: ops->OpenNavigationEntry(mode, panes.Navigation().GetSelected()); break;
    case pkSnippets: ops->OpenSnippet(panes.Snippets().GetSelected()); break;
    case pkWhatsNew:
      // Mode 0 has a call of its own, and the other modes are handed over with theirs.
      if (mode == 0)
        ops->OpenNewSinceItem(panes.WhatsNew().GetSelected());
      else
        ops->OpenNewSinceInNewWindow(mode, panes.WhatsNew().GetSelected());
      break;
    default: break;
  }
}

void TPaneCommands::Copy(TPaneKind pane) {
  // The statistics are held in a text widget and not in a report, so they have no adapter to ask
  // and the widget's own copy is used. Without a widget nothing happens.
  if (pane == pkStats) {
    if (fDeps.Stats) fDeps.Stats->copy();
    return;
  }
  const TReportAdapter* adapter = PaneAdapter(*fDeps.Panes, pane);
  if (!adapter) return;
  QClipboard* clipboard = QGuiApplication::clipboard();
  // With no text selected the clipboard ends up empty and does not keep its earlier content.
  clipboard->clear();
  clipboard->setText(QString::fromStdString(adapter->GetSelectionText()));
}

void TPaneCommands::SelectAll(TPaneKind pane) {
  if (pane == pkStats) {
    if (fDeps.Stats) fDeps.Stats->selectAll();
    return;
  }
  // This pane selects through its own method and has to be caught before the general adapter path.
  if (pane == pkWhatsNew) {
    fDeps.Panes->WhatsNew().SelectAll();
    return;
  }
  if (TReportAdapter* adapter = PaneAdapter(*fDeps.Panes, pane)) adapter->SelectAll();
}

void TPaneCommands::Delete(TPaneKind pane) {
  IPaneOperations* ops = Ops();
  if (!ops) return;
  TProjectPanes& panes = *fDeps.Panes;
  switch (pane) {
    case pkBookmarks: ops->DeleteBookmarks(ops->CurrentProject(), panes.Bookmarks().GetSelectedList()); break;
    // The Scrapbook goes by its project id, while bookmarks and snippets are deleted with the
    // current project's record.
    case pkScrapbook: ops->DeleteScrapbookBookmarks(fDeps.ScrapbookProject(), panes.Scrapbook().GetSelectedList()); break;
    case pkResources: ops->DeleteResources(panes.Resources().GetSelectedList()); break;
    case pkSnippets: ops->DeleteSnippets(ops->CurrentProject(), panes.Snippets().GetSelectedList()); break;
    default: break;
  }
}

void TPaneCommands::TransferToProject(TPaneKind pane) {
  IPaneOperations* ops = Ops();
  if (!ops) return;
  TProjectPanes& panes = *fDeps.Panes;
  switch (pane) {
    case pkBookmarks: ops->TransferBookmarksToProject(ops->CurrentProject(), panes.Bookmarks().GetSelectedList()); break;
    case pkScrapbook:
      ops->TransferBookmarksToProject(ops->ScrapbookProject(), panes.Scrapbook().GetSelectedList());
      break;
    case pkResources: ops->TransferResourcesToProject(ops->CurrentProject(), panes.Resources().GetSelectedList()); break;
    case pkSnippets: ops->TransferSnippetsToProject(ops->CurrentProject(), panes.Snippets().GetSelectedList()); break;
    default: break;
  }
}

// Run treats this command as a submenu and returns, so the work is done here, with the category
// given by the caller.
void TPaneCommands::TransferToCategory(TPaneKind pane, int32_t categoryId) {
  IPaneOperations* ops = Ops();
  if (!ops) return;
  TProjectPanes& panes = *fDeps.Panes;
  switch (pane) {
    case pkBookmarks:
      ops->TransferBookmarksToCategory(categoryId, fDeps.OpenProject(), panes.Bookmarks().GetSelectedList(),
                                       ops->CurrentCategories());
      break;
    case pkScrapbook:
      // Scrapbook bookmarks need the Scrapbook's own project and category list; the open project's
      // categories would not fit them.
      ops->TransferBookmarksToCategory(categoryId, fDeps.ScrapbookProject(), panes.Scrapbook().GetSelectedList(),
                                       fDeps.ScrapbookCategories());
      break;
    // Takes no project or categories, because TransferResourcesToCategory uses those of the open
    // project itself.
    case pkResources: ops->TransferResourcesToCategory(categoryId, panes.Resources().GetSelectedList()); break;
    case pkSnippets:
      ops->TransferSnippetsToCategory(categoryId, fDeps.OpenProject(), panes.Snippets().GetSelectedList(),
                                      ops->CurrentCategories());
      break;
    default: break;
  }
}

void TPaneCommands::AddTask(TPaneKind pane, bool anyUser) {
  IPaneOperations* ops = Ops();
  if (!ops) return;
  TProjectPanes& panes = *fDeps.Panes;
  // anyUser is tested first, so a Scrapbook line meant for any user goes to the community project
  // and not to the Scrapbook. The community id is 0 without a client, and for snippets AddUrlTask
  // then adds no task.
  const int32_t project = anyUser                ? ops->CommunityProjectId()
                          : pane == pkScrapbook ? fDeps.ScrapbookProject()
                                                : fDeps.OpenProject();
  switch (pane) {
    case pkBookmarks: ops->AddBookmarkTask(project, panes.Bookmarks().GetSelected()); break;
    case pkScrapbook: ops->AddBookmarkTask(project, panes.Scrapbook().GetSelected()); break;
    case pkResearch: ops->AddLinkTask(project, panes.LinkSummary().GetSelected()); break;
    case pkNavigation: ops->AddNavigationTask(project, panes.Navigation().GetSelected()); break;
    case pkSnippets: ops->AddSnippetTask(project, panes.Snippets().GetSelected()); break;
    default: break;
  }
}

void TPaneCommands::ChooseColumns(TPaneKind pane) {
  if (!fDeps.Client) return;
  TProjectPanes& panes = *fDeps.Panes;
  TColumnListProps edited;
  // The columns are looked up anew at each use instead of being held by pointer, because the
  // pane's adapter may change or go while the dialog is open. A pane without an adapter gives
  // null.
  const TLiveRef<TColumnListProps> columns([&panes, pane]() -> TColumnListProps* {
    TReportAdapter* adapter = PaneAdapter(panes, pane);
    return adapter ? &adapter->Columns : nullptr;
  });
  // The leading :: is needed: inside this method the plain name would find the member and not the
  // dialog function.
  if (!::ChooseColumns(fDeps.DialogOwner ? fDeps.DialogOwner() : nullptr, columns, edited)) return;
  StorePaneColumns(panes, pane, fDeps.Client->GUIConfig);
}

void TPaneCommands::SetMode(TPaneKind pane, TPaneCommand command, uint8_t mode) {
  TProjectPanes& panes = *fDeps.Panes;
  // Three panes share this proxy type. For the others the pointer is null, so the bookmark lines
  // below are skipped and the tests on the pane pick the proxy instead.
  TBookmarkRVProxy* bookmarks = pane == pkBookmarks   ? &panes.Bookmarks()
                                : pane == pkResearch  ? &panes.LinkSummary()
                                : pane == pkScrapbook ? &panes.Scrapbook()
                                                      : nullptr;
  switch (command) {
    case TPaneCommand::RatingMode:
      if (bookmarks) bookmarks->SetRatingMode(mode);
      if (pane == pkNavigation) panes.Navigation().SetRatingMode(mode);
      if (pane == pkSnippets) panes.Snippets().SetRatingMode(mode);
      // The callback hears of the bookmark and navigation panes alone; the link summary, Scrapbook
      // and snippets change their rating mode without it.
      if ((pane == pkBookmarks || pane == pkNavigation) && fDeps.RatingModeChosen) fDeps.RatingModeChosen(pane, mode);
      break;
    case TPaneCommand::KeywordMode:
      if (bookmarks) bookmarks->SetKeywordMode(mode);
      break;
    case TPaneCommand::UserMode:
      if (bookmarks) bookmarks->SetUserMode(mode);
      if (pane == pkResources) panes.Resources().SetUserMode(mode);
      if (pane == pkSnippets) panes.Snippets().SetUserMode(mode);
      if (pane == pkWhatsNew) panes.WhatsNew().SetUserMode(mode);
      break;
    default: break;
  }
}

void TPaneCommands::Properties(TPaneKind pane) {
  IPaneOperations* ops = Ops();
  if (!ops) return;
  TProjectPanes& panes = *fDeps.Panes;
  switch (pane) {
    case pkBookmarks: {
      // A named variable is needed because the operation takes the project by reference; whatever
      // it writes back is dropped at the end of this block.
      int32_t project = fDeps.OpenProject();
      ops->EditBookmarkProperties(project, "Current Project", panes.Bookmarks().GetSelected());
      break;
    }
    case pkScrapbook: {
      int32_t project = fDeps.ScrapbookProject();
      ops->EditBookmarkProperties(project, "Scrapbook Project", panes.Scrapbook().GetSelected());
      break;
    }
    case pkResources: ops->EditResourceProperties(panes.Resources().GetSelected()); break;
    case pkSnippets: ops->EditSnippetProperties(ops->CurrentProject(), panes.Snippets().GetSelected()); break;
    default: break;
  }
}

// To be called after Run has found the operations bound. The selected line may be null and is
// passed on as such.
void TPaneCommands::LineCommand(TPaneKind pane, TPaneCommand command) {
  IPaneOperations& ops = *fDeps.Ops;
  TProjectPanes& panes = *fDeps.Panes;
  // SaveAsResource has no counterpart for link summary lines and is ignored here; it works from
  // the navigation pane alone.
  if (pane == pkResearch) {
    const TEnumBookmark* line = panes.LinkSummary().GetSelected();
    if (command == TPaneCommand::AddToProject) ops.AddLinkToProject(line);
    if (command == TPaneCommand::AddToScrapbook) ops.AddLinkToOtherProject(line);
    if (command == TPaneCommand::BlockUrl) ops.BlockLink(line);
    return;
  }
  if (pane != pkNavigation) return;
  const TEnumUrl* entry = panes.Navigation().GetSelected();
  switch (command) {
    case TPaneCommand::AddToProject: ops.BookmarkUrlToProject(entry); break;
    case TPaneCommand::AddToScrapbook: ops.BookmarkUrlToOtherProject(entry); break;
    case TPaneCommand::BlockUrl: ops.BlockNavigationUrl(entry); break;
    case TPaneCommand::SaveAsResource: ops.SavePageAsResource(entry); break;
    default: break;
  }
}

void TPaneCommands::ResourceCommand(TPaneCommand command) {
  IPaneOperations& ops = *fDeps.Ops;
  // The selection comes from the resources pane whichever pane the menu item named. It may be
  // null, and each operation called below answers that with a message of its own.
  const TEnumResource* resource = fDeps.Panes->Resources().GetSelected();
  switch (command) {
    case TPaneCommand::View: ops.ViewResource(resource); break;
    case TPaneCommand::Edit: ops.EditResource(resource); break;
    case TPaneCommand::SaveAs: ops.SaveResourceAs(resource); break;
    case TPaneCommand::OpenWith: ops.OpenResourceWith(resource); break;
    case TPaneCommand::Email: ops.EmailResource(resource); break;
    case TPaneCommand::Lock: ops.LockResource(resource); break;
    case TPaneCommand::Unlock: ops.UnlockResource(resource); break;
    default: break;
  }
}
