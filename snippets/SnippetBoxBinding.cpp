// The project-aware box bound to a project: the client's snippets and
// categories of the open project announce every change on the hub, and the
// box keeps the view folder's pages current from them. Also the user's
// settings (hub 209) and the pictures the pages show.
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "core/HookIds.h"
#include "core/debug.h"
#include "core/ohooks.h"
#include "core/records/EnumProject.h"
#include "core/records/EnumSnippets.h"
#include "core/records/EnumUser.h"
#include "core/records/ProjectCategories.h"
#include "snippets/SnippetBox.h"
#include "snippets/SnippetManager.h"
#include "snippets/SnippetPages.h"
#include "ui/forms/FBase.h"

namespace {

// The old category id a snippet update carries when the snippet changed category.
bool PreviousCategory(const std::string& text, int32_t& id) {
  // The id travels as its four raw bytes, not as digits, so only a text of exactly four bytes is
  // copied. Any other length, the empty text included, returns false and leaves `id` as it was.
  if (text.size() != 4) return false;
  std::memcpy(&id, text.data(), 4);
  return true;
}

}  // namespace

void TZTWSnippetBox::UserHook(int32_t, intptr_t data, const std::string&) {
  if (const auto* user = reinterpret_cast<const TEnumUser*>(data)) ApplyConfig(user->SnippetConfig);
}

// Either pointer may be null, which leaves that side unbound. The old hooks go while the fields
// still tell which ones were set, and both fields take their new values before the first event
// below, since each handler returns at once unless both lists are present.
void TZTWSnippetBox::BindProject(TEnumSnippets* snippets, TProjectCategories* categories) {
  if (fCategories) fHub.RemoveHook2(this, &TZTWSnippetBox::CategoriesEvent);
  if (fSnippets) fHub.RemoveHook2(this, &TZTWSnippetBox::SnippetsEvent);
  fSnippets = snippets;
  fCategories = categories;
  // A batch begun on the previous project sends its ccEndUpdate to a hook that is now removed. A
  // count left above zero would keep queueing the new project's changes, and the queued ids belong
  // to the old one.
  fUpdateDepth = 0;
  fPendingCategoryIds.clear();
  if (fManager) fManager->SetData(snippets, categories);
  if (categories) {
    fHub.AddHook2(static_cast<int32_t>(categories->HookId), this, &TZTWSnippetBox::CategoriesEvent);
    // The handler is called directly, as if the list had just announced itself loaded, so a list
    // that was filled before the binding gets its pages too. The handlers look only at the 0xFF00
    // bits of the code.
    CategoriesEvent(categories, static_cast<int32_t>(categories->HookId) | ccLoaded, 0, {});
  }
  if (snippets) {
    fHub.AddHook2(static_cast<int32_t>(snippets->HookId), this, &TZTWSnippetBox::SnippetsEvent);
    SnippetsEvent(snippets, static_cast<int32_t>(snippets->HookId) | ccLoaded, 0, {});
  }
}

// With no LoggedOnUserId callback set, each change counts as someone else's.
bool TZTWSnippetBox::Mine(const TEnumSnippet& snippet) const {
  return LoggedOnUserId && snippet.ModifierId == LoggedOnUserId();
}

// The callback receives the flag inverted: a change of the user's own passes false.
void TZTWSnippetBox::Refresh(int32_t categoryId, bool mine) {
  if (RefreshCategoryView) RefreshCategoryView(categoryId, !mine);
}

// Each id is held once, so a category touched by fifty changes in a batch has its page written
// once when the batch ends.
void TZTWSnippetBox::Queue(int32_t categoryId) {
  if (std::find(fPendingCategoryIds.begin(), fPendingCategoryIds.end(), categoryId) == fPendingCategoryIds.end())
    fPendingCategoryIds.push_back(categoryId);
}

void TZTWSnippetBox::SnippetsEvent(void* sender, int32_t code, intptr_t data, const std::string& text) {
  // Both lists and a manager with a project are needed, because the cases below use them without
  // further checks.
  if (!fSnippets || sender != fSnippets || !fCategories || !fManager || !fManager->Project()) return;
  const auto* snippet = reinterpret_cast<const TEnumSnippet*>(data);
  switch (code & 0xFF00) {
    case ccAdd:
    case ccUpdate:
      if (snippet) SnippetChanged(*snippet, (code & 0xFF00) == ccAdd, text);
      break;
    case ccDelete:
      if (snippet) SnippetDeleted(*snippet);
      break;
    case ccClear:
      Refresh(-1, true);
      fManager->UpdateCategories(false);
      break;
    case ccBeginUpdate:
      // Batches may nest; the queue is worked off only when the count is back at zero.
      ++fUpdateDepth;
      break;
    case ccEndUpdate:
      // An end without a begin, possible after BindProject reset the count, must not drive it
      // below zero, or the next batch would end too early.
      if (fUpdateDepth > 0) --fUpdateDepth;
      if (fUpdateDepth == 0) {
        for (int32_t id : fPendingCategoryIds) {
          fManager->WriteCategoryPageById(id);
          Refresh(id, true);
        }
        fPendingCategoryIds.clear();
        fManager->UpdateCategories(false);
      }
      break;
    case ccLoaded:
      fManager->WriteAllCategoryPages();
      fManager->UpdateCategories(false);
      break;
    case ccUndeleted:
      fManager->UpdateCategories(false);
      break;
    default:
      break;
  }
}

// An update's text holds the previous category id when the snippet moved.
void TZTWSnippetBox::SnippetChanged(const TEnumSnippet& snippet, bool added, const std::string& text) {
  // For a snippet moved from category 3 to 7, `old` is 3 and `current` is 7. In a batch both are
  // queued; otherwise both pages are written and the view is told about 3. `old` stays null for an
  // added snippet, an update without a previous id, or an id the lookup no longer finds.
  int32_t oldId = 0;
  const TProjectCategoryRec* old = !added && PreviousCategory(text, oldId) ? fCategories->ItemOrDefault(oldId) : nullptr;
  const TProjectCategoryRec* current = fCategories->ItemOrDefault(snippet.CategoryId);
  const int32_t currentId = current ? current->Id : snippet.CategoryId;
  if (fUpdateDepth > 0) {
    Queue(currentId);
    if (old) Queue(old->Id);
    return;
  }
  fManager->WriteCategoryPageById(snippet.CategoryId);
  if (old) {
    fManager->WriteCategoryPageById(old->Id);
    Refresh(old->Id, Mine(snippet));
  } else {
    Refresh(currentId, Mine(snippet));
  }
  // An edit that stays in its category changes no membership, so the category list is left alone.
  if (added || old) fManager->UpdateCategories(false);
}

// Deletions are not queued: the page is written at once even while a batch is open. Category 1 is
// refreshed when the lookup finds no record.
void TZTWSnippetBox::SnippetDeleted(const TEnumSnippet& snippet) {
  fManager->WriteCategoryPageById(snippet.CategoryId);
  const TProjectCategoryRec* category = fCategories->ItemOrDefault(snippet.CategoryId);
  Refresh(category ? category->Id : 1, Mine(snippet));
  fManager->UpdateCategories(false);
}

void TZTWSnippetBox::CategoriesEvent(void* sender, int32_t code, intptr_t data, const std::string&) {
  if (!fCategories || sender != fCategories || !fSnippets || !fManager) return;
  // Names changed or gone are caught against the pages written before, so
  // their files go, before the manager takes the list again.
  fManager->SyncCategories(fCategories, false);
  fManager->SetData(fSnippets, fCategories);
  // The record comes with every change but a deletion, which carries the
  // gone category's id (the record is freed by then).
  const auto* category = (code & 0xFF00) == ccDelete ? nullptr : reinterpret_cast<const TProjectCategoryRec*>(data);
  switch (code & 0xFF00) {
    case ccAdd:
    case ccLoaded:
      fManager->WriteAllCategoryPages();
      fManager->UpdateCategories(false);
      break;
    case ccUpdate:
      fManager->UpdateCategories(false);
      if (!category) break;
      fManager->WriteCategoryPageById(category->Id);
      // The page is written before the callback hears that the category holds no snippets.
      if (category->SnippetCount == 0 && CategoryEmptied) CategoryEmptied(category->Id);
      break;
    case ccDelete:
      // Here `data` is the id itself and must not be used as a pointer.
      Refresh(static_cast<int32_t>(data), true);
      fManager->WriteCategoryPageById(1);
      fManager->UpdateCategories(false);
      break;
    case ccCategoryNameChanged:
      if (category) Refresh(category->Id, true);
      break;
    default:
      break;
  }
}

// Copies the embedded pictures into the view folder. A regular file already there is kept whatever
// it holds, and one failure is reported without stopping the rest.
void TZTWSnippetBox::WriteImageFiles() {
  if (!fManager) return;
  namespace fs = std::filesystem;
  const std::string folder = fManager->GetFolder();
  std::error_code error;
  fs::create_directories(folder, error);
  for (const snippet_pages::TPictureFile& picture : snippet_pages::PictureFiles()) {
    // The names are simply joined, so the folder must end in its separator.
    const std::string target = folder + picture.File;
    // Anything else of that name (a folder) is no picture: writing it fails and says so.
    if (fs::is_regular_file(target, error)) continue;
    QFile source(QStringLiteral(":/snippets/") + QString::fromUtf8(picture.Resource) + QStringLiteral(".gif"));
    QFile out(QString::fromStdString(target));
    std::string why;
    if (!source.open(QIODevice::ReadOnly)) {
      why = "picture missing";
    } else if (!out.open(QIODevice::WriteOnly) || out.write(source.readAll()) < 0 || !out.flush()) {
      why = out.errorString().toStdString();
    }
    if (why.empty()) continue;
    // Taken before close and remove, which may overwrite errno.
    const int code = errno;
    out.close();
    // A half-written file left behind would pass the check above on the next call and never be
    // replaced.
    if (fs::is_regular_file(target, error)) fs::remove(target, error);
    const std::string text = "Failed to create required snippet file " + target + ".," + why +
                             ",code=" + std::to_string(code) + ",fmt=" + std::strerror(code);
    DS(text);
    MessageDlg(text, TMsgDlgType::Error, QMessageBox::Ok);
  }
}
