/*
 * Runs two modal forms on behalf of a capture. Each form is filled from the caller's variables,
 * which are written back only after OK, so Cancel leaves them as they were.
 */
#include "snippets/CaptureDialogs.h"

#include "core/records/EnumFolders.h"
#include "rpc/BrowserClient.h"
#include "snippets/FMoveSnippet.h"
#include "snippets/FSnippetNote.h"

bool ChooseSnippetCategory(TBrowserClient& client, int32_t& category, std::string& newName,
                           TCaptureProject& project, QWidget* owner) {
  TMoveSnippetForm form(client, owner);
  form.SetSource(category, project.Id > 0 ? project.Id : client.CurrentProjectId);
  form.SetSelectMode();
  if (RunModal(&form) != QDialog::Accepted) return false;
  category = form.GetCategoryId();
  // A negative id means the category was typed; for an existing one the name is cleared.
  newName = category < 0 ? form.GetCategoryName() : std::string();
  // Without a chosen project the caller's value stays.
  if (const TEnumFolder* chosen = form.ChosenProject()) project = {chosen->Id, chosen->Name};
  return true;
}

bool EditSnippetCaptionAndNote(TBrowserClient& client, THooks& hub, IBrowserEngine* engine, std::string& title,
                               std::string& note, const std::string& content, QWidget* owner) {
  TSnippetNoteForm form(client, hub, engine, owner);
  form.SetTitle(title);
  form.SetNote(note);
  form.SetSnippet(content);
  if (RunModal(&form) != QDialog::Accepted) return false;
  title = form.GetTitle();
  note = form.GetNote();
  return true;
}
