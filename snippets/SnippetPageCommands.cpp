/*
 * Runs the commands behind the pictures of a snippet page against the project the manager is bound
 * to. Run splits a picture's id into a name and up to two numbers and calls the matching method.
 * The snippet commands look the snippet up, check the user's right, open a dialog and then look it
 * up once more, because the record can vanish while a modal dialog runs. The change itself goes
 * through the snippet manager, while a category page is handed to the hub as a mail.
 */
#include "snippets/SnippetPageCommands.h"

#include <QGuiApplication>
#include <fmt/format.h>

#include <fstream>

#include "core/AccessWeek.h"
#include "core/ErrorRec.h"
#include "core/FileUtils.h"
#include "core/HookIds.h"
#include "core/ProductIds.h"
#include "core/SendFileParams.h"
#include "core/TextUtils.h"
#include "core/ohooks.h"
#include "core/records/EnumFolders.h"
#include "core/records/EnumProject.h"
#include "core/records/EnumSnippets.h"
#include "core/records/Permissions.h"
#include "core/records/ProjectCategories.h"
#include "rpc/BrowserClient.h"
#include "snippets/FMoveSnippet.h"
#include "snippets/FSnippetNote.h"
#include "snippets/SnippetCapture.h"
#include "snippets/SnippetLinks.h"
#include "snippets/SnippetManager.h"
#include "ui/adapters/SessionRecords.h"
#include "ui/forms/FBase.h"

namespace {

constexpr const char* kProductLine = "Corvallumen Browser - An essential tool for the info professional";

// The subject goes into a mail header line: no line breaks.
std::string WithoutLineBreaks(std::string text) {
  std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
  return text;
}

}  // namespace

std::string SnippetPrivilegeText(const std::string& right, const std::string& projectName) {
  return fmt::format(
      "Snippet [{}] privilege required for project '{}'\r\n\r\nIf required, contact your Administrator with above "
      "details.",
      right, projectName);
}

// Manager and client are functions, not pointers, and are asked again at each use, so a command
// meets whatever is current at that moment.
TSnippetPageCommands::TSnippetPageCommands(std::function<TSnippetManager*()> manager,
                                           std::function<TBrowserClient*()> client)
    : fManager(std::move(manager)), fClient(std::move(client)) {}

// For an id parsed into delete with First 5 and Second 12, DeleteSnippet gets category 5 and
// snippet 12. The number flags are part of the match: email takes exactly one number, edit refuses
// a second, and an id that fits no case falls through without effect.
void TSnippetPageCommands::Run(const std::string& pictureId) {
  snippet_links::TPageCommand command;
  if (!snippet_links::ParsePageCommand(pictureId, command)) return;
  if (command.Name == "annotate" && command.HasSecond) {
    AnnotateSnippet(command.First, command.Second);
    return;
  }
  if (command.Name == "delete" && command.HasSecond) return DeleteSnippet(command.First, command.Second);
  if (command.Name == "move" && command.HasSecond) return CopyOrMoveSnippet(command.First, command.Second);
  if (command.Name == "email" && command.HasFirst && !command.HasSecond) return EmailCategory(command.First);
  if (command.Name == "edit" && !command.HasSecond) {
    TSnippetManager* manager = Manager();
    if (EditCategories && manager && manager->Project()) EditCategories(manager->Project()->Id);
  }
}

// The pointer leads into the manager's snippet list, so it must not be kept across a dialog.
// Callers copy the caption first and call this again afterwards.
const TEnumSnippet* TSnippetPageCommands::BoundSnippet(int32_t snippetId) const {
  TSnippetManager* manager = Manager();
  if (!manager || !manager->Project() || !manager->Snippets()) return nullptr;
  return manager->Snippets()->FindById(snippetId);
}

// Needs a bound project, since Manager()->Project() is read unchecked; callers make sure with
// BoundSnippet first. With the lock set, a snippet created by user 7 in a project of user 3 is
// open to 7 and 3, while user 9 gets the message and true.
bool TSnippetPageCommands::LockedAgainstUser(const TEnumSnippet& snippet) const {
  const TEnumProject* project = Manager()->Project();
  TBrowserClient* client = Client();
  const int32_t user = client ? client->GetUserId() : 0;
  if (!(project->Flags & pfAuthorLock) || snippet.CreatorId == user || ProjectAuthor(*project) == user) return false;
  MessageDlg(kAuthorLocked, TMsgDlgType::Error, QMessageBox::Ok);
  return true;
}

// prDelete asks for the delete right and any other value for the modify right. A missing manager,
// project or client gives false without a message; a refused right is reported here, so callers
// just return.
bool TSnippetPageCommands::HasRight(uint8_t right, const char* rightName, uint16_t code) const {
  TSnippetManager* manager = Manager();
  TBrowserClient* client = Client();
  if (!manager || !manager->Project() || !client) return false;
  const TEnumProject& project = *manager->Project();
  const bool granted = right == prDelete ? client->Permissions.CanDelete(client->GetUserId(), project.Id, pcSnippets)
                                         : client->Permissions.CanModify(client->GetUserId(), project.Id, pcSnippets);
  if (granted) return true;
  const std::string text = SnippetPrivilegeText(rightName, project.Name);
  if (Error) Error(code, text);
  else DoError(code, 0, text);
  return false;
}

bool TSnippetPageCommands::AnnotateSnippet(int32_t, int32_t snippetId) {
  const TEnumSnippet* snippet = BoundSnippet(snippetId);
  TBrowserClient* client = Client();
  if (!snippet || !client || !Hub || LockedAgainstUser(*snippet)) return false;
  if (!HasRight(prModify, "modify", kSnippetNoteRightMissing)) return false;
  std::string title, note, source;
  Manager()->GetSnippetText(snippetId, title, note, source);
  TSnippetNoteForm form(*client, *Hub, Engine, Owner);
  form.SetTitle(title);
  form.SetNote(note);
  form.SetSnippet(snippet->Content);
  // Session and caption are taken now because TellGone needs them when the snippet's record may no
  // longer exist.
  const TSessionMark session(*client);
  const std::string caption = snippet->Caption;
  if (RunModal(&form) != QDialog::Accepted) return false;
  // The replica may have changed while the dialog was open.
  if (!BoundSnippet(snippetId)) {
    TellGone(session, caption);
    return false;
  }
  // A title of blanks only falls back to the snippet's source, and to kUnknownSource when that is
  // empty too.
  title = Trim(form.GetTitle());
  if (title.empty()) title = source.empty() ? std::string(kUnknownSource) : source;
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  Manager()->UpdateSnippetNote(snippetId, title, form.GetNote());
  QGuiApplication::restoreOverrideCursor();
  return true;
}

bool TSnippetPageCommands::EditSnippetProperties(const TEnumSnippet& snippet) {
  return AnnotateSnippet(snippet.CategoryId, snippet.Id);
}

void TSnippetPageCommands::DeleteSnippet(int32_t, int32_t snippetId) {
  const TEnumSnippet* snippet = BoundSnippet(snippetId);
  TBrowserClient* client = Client();
  if (!snippet || !client || LockedAgainstUser(*snippet)) return;
  if (!HasRight(prDelete, "delete", kSnippetDeleteRightMissing)) return;
  // This changes only the wording of the question; the call to the manager is the same in both
  // cases.
  const bool forGood = client->IsAdministrator() || IsPersonalProject(*Manager()->Project());
  const TSessionMark session(*client);
  const std::string caption = snippet->Caption;
  if (MessageDlg(forGood ? "Permanently delete snippet ?" : "Delete snippet ?", TMsgDlgType::Confirmation,
                 QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
    return;
  if (!BoundSnippet(snippetId)) return TellGone(session, caption);
  Manager()->DeleteSnippet(snippetId);
}

void TSnippetPageCommands::CopyOrMoveSnippet(int32_t categoryId, int32_t snippetId) {
  TBrowserClient* client = Client();
  const TEnumSnippet* snippet = BoundSnippet(snippetId);
  if (!snippet || !client) return;
  const TSessionMark session(*client);
  const std::string caption = snippet->Caption;
  if (!HasRight(prModify, "modify", kSnippetMoveRightMissing)) return;
  TMoveSnippetForm form(*client, Owner);
  form.SetSource(categoryId, Manager()->Project()->Id);
  form.SetRightsCategory(pcSnippets);
  if (RunModal(&form) != QDialog::Accepted) return;
  if (!BoundSnippet(snippetId)) return TellGone(session, caption);
  const TEnumFolder* target = form.ChosenProject();
  if (!target) return;
  const int32_t category = form.GetCategoryId();
  // A negative category stands for a new one named in the dialog. Category 4 is passed with an
  // empty name and reported to CategoryChosen; -1 is passed with the dialog's name and not
  // reported.
  const std::string newName = category < 0 ? form.GetCategoryName() : std::string();
  if (category >= 0 && CategoryChosen) CategoryChosen(category);
  if (form.IsCopy())
    Manager()->CopySnippet(snippetId, target->Id, category, newName);
  else
    Manager()->MoveSnippet(snippetId, target->Id, category, newName);
}

void TSnippetPageCommands::EmailCategory(int32_t categoryId) {
  TSnippetManager* manager = Manager();
  if (!manager || !manager->Categories() || !Hub) return;
  const TProjectCategoryRec* category = manager->Categories()->ItemOrDefault(categoryId);
  if (!category) return;
  const std::string name = category->Name;
  TSendFileParams mail;
  // The page without its command pictures, in a new owner-only file of the
  // private temporary folder, deleted after sending. The user asked for the
  // mail: a page that cannot be written is told, whichever step failed.
  const std::string path = NewTempFileName(name);
  bool written = !path.empty();
  if (written) {
    mail.AddAttachment(path, name + ".htm", true);
    // Asked for with category->Id, not categoryId: ItemOrDefault can fall back to another
    // category, and the name and the page must belong to the same one.
    const std::string page = manager->CategoryPageHtml(category->Id, false);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(page.data(), static_cast<std::streamsize>(page.size()));
    // Closed before the test because buffered output may be written only now; a failed open, write
    // or flush leaves the stream false.
    out.close();
    written = static_cast<bool>(out);
  }
  if (!written) {
    MessageDlg("Unable to write the snippet category page to mail", TMsgDlgType::Error, QMessageBox::Ok);
    return;
  }
  mail.Subject = WithoutLineBreaks(fmt::format("{} Snippet Category \"{}\"", kProductName, name));
  mail.Text = fmt::format(
      "{0} Snippet category \"{1}\" attached\r\n\r\nThe attached file contains web research snippets. If you would "
      "like to explore {0} snippets, visit the link below to download your free trial {0}.\r\n\r\n{2}download/"
      "\r\n\r\n{3}\r\n\r\n",
      kProductName, name, HomeSiteBase ? HomeSiteBase() : std::string(), kProductLine);
  if (Owner) mail.ParentWindow = reinterpret_cast<uintptr_t>(Owner);
  // mail is a local variable and only its address is passed, so a receiver must not use it after
  // this function has returned.
  Hub->Fire(hkSendEmail, reinterpret_cast<intptr_t>(&mail), "snippetemail");
}
