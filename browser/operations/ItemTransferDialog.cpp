/*
 * Fills the transfer form from the setup, runs it modally and copies the user's answers into the
 * choice.
 */
#include "browser/operations/ItemTransferDialog.h"

#include "core/records/EnumFolders.h"
#include "snippets/FMoveSnippet.h"
#include "ui/forms/FBase.h"

bool RunItemTransferDialog(TBrowserClient& client, const seam::TItemTransferSetup& setup,
                           seam::TItemTransferChoice& choice) {
  TMoveSnippetForm form(client);
  form.SetItemName(setup.ItemName);
  form.SetRightsCategory(setup.RightsCategory);
  form.SetSource(setup.SourceCategoryId, setup.SourceProjectId);
  if (RunModal(&form) != QDialog::Accepted) return false;
  const TEnumFolder* project = form.ChosenProject();
  if (!project) return false;
  // The choice is written from here on, so after a cancel or without a chosen project the caller's
  // values stay as they were.
  choice.DestProjectId = project->Id;
  choice.CategoryId = form.GetCategoryId();
  choice.CategoryName = form.GetCategoryName();
  choice.Copy = form.IsCopy();
  return true;
}
