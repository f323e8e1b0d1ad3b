// What the new project is made of: the template (its record, its items
// downloaded into the new project's lists, its lock), the counters of each
// category, the review page's delete, the categories page and the topic
// folders made on the way.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <fmt/printf.h>

#include "core/ErrorRec.h"
#include "core/HookIds.h"
#include "core/TextUtils.h"
#include "core/VersionedRecord.h"
#include "core/records/EnumFolders.h"
#include "core/records/Permissions.h"
#include "core/records/ProjectRecords.h"
#include "rpc/BrowserClient.h"
#include "rpc/EnumBookmarks2.h"
#include "rpc/ReplicasCached.h"
#include "rpc/ReplicasProject.h"
#include "ui/adapters/FolderCBProxy.h"
#include "ui/adapters/ProjectCategoryProxies.h"
#include "ui/adapters/ProjectItem.h"
#include "ui/adapters/ProjectSearchRVProxy.h"
#include "workspace/FNewProjectWiz.h"
#include "workspace/FProjectCategories.h"

namespace wizard_items {

// Compared with the second byte of an event code: 0x0B00 yields 0x0B.
constexpr int32_t kTemplateFailed = 0x0B;
constexpr uint8_t kAuthorLocked = 0x01;

// Clears the low byte and keeps the rest, so 0x1234 becomes 0x1200, the form in which the cc
// constants are compared.
int32_t ChangeOf(int32_t code) { return code & ~0xFF; }

}  // namespace wizard_items

using namespace wizard_items;

// Asks about the current user's view right in the template project, one item category at a time,
// so a template can supply its bookmarks while its resources stay out.
bool TNewProjectWizForm::MayViewTemplate(int category) const {
  return fClient.Permissions.CanView(fClient.GetUserId(), fTemplateId, static_cast<uint8_t>(category));
}

// ---- the template -----------------------------------------------------------------------

void TNewProjectWizForm::TemplateEvent(int32_t code, intptr_t data, const std::string& text) {
  // Replies are matched by request id. Zero means that nothing is awaited, so a late reply to an
  // earlier choice of template is dropped.
  if (fTemplateRequestId == 0 || static_cast<uint32_t>(data) != fTemplateRequestId) return;
  const int32_t sub = (code >> 8) & 0xFF;
  if (sub == kTemplateFailed) {
    fTemplateRequestId = 0;
    TDoErrorRec error;
    if (StrToErrorRec(text, error)) ReportError(error);
    return;
  }
  // Other sub-codes leave the request open; only a failure or the final reply ends it.
  if (sub != 0) return;
  // Cleared before the record is read, because ReadTemplate opens message boxes that keep
  // processing events; a repeated reply then finds no open request.
  fTemplateRequestId = 0;
  ReadTemplate(text);
}

// Fills the page 2 fields, the categories and the lock from the template's record, then starts the
// downloads of its items. The categories must be in place with zero counters before the first
// SetProject, since arriving items are counted into them by ItemsEvent.
void TNewProjectWizForm::ReadTemplate(const std::string& text) {
  TEnumProjectTemplate record;
  if (!LoadBlockFromStr(text, TEnumProjectTemplate::Tag,
                        [&record](TStream& s, uint16_t v) { record.ReadFromStream(s, v); })) {
    ReportError(LastErr());
    return;
  }
  edit2Description->setText(QString::fromStdString(record.TemplateName));
  memo2Keywords->setPlainText(QString::fromStdString(record.TemplateDescription));
  cb2FolioRef->setEditText(QString::fromStdString(record.TemplateKeywords));
  cb2BillingRef->setEditText(QString::fromStdString(record.TemplateHomePage));
  fNewCategories->Assign(record.Categories);
  fTemplateAuthor = static_cast<int32_t>(record.TemplateValue);
  fTemplateFlags = record.TemplateOption;
  // The lock binds everyone but the template's author. Both values are kept in members because
  // DeleteClicked applies the same lock to single items.
  const bool locked = (fTemplateFlags & kAuthorLocked) != 0;
  const bool author = fTemplateAuthor == fClient.GetUserId();
  if (locked && !author)
    MessageDlg(
        "The selected template project is author locked - the new project can only be unlocked by the template "
        "project author",
        TMsgDlgType::Warning, QMessageBox::Ok);
  edit2ProjectName->setEnabled(!locked || author);
  edit2Description->setEnabled(!locked || author);
  // The counters start again from the items that arrive.
  fNewCategories->BeginUpdate();
  // The record brings counters of its own; leaving them would count every downloaded item twice. A
  // category that arrives with 12 bookmarks starts at 0 and climbs back as they come in.
  for (const auto& entry : fNewCategories->Items()) {
    TProjectCategoryRec zero = *entry;
    zero.BookmarkCount = zero.SnippetCount = zero.ResourceCount = 0;
    fNewCategories->Merge(zero);
  }
  fNewCategories->EndUpdate();

  // Each kind is checked by itself: a missing right reports an error and skips that kind, and the
  // others still load.
  if (MayViewTemplate(pcBookmarks))
    fNewBookmarks->SetProject(fTemplateId, {});
  else
    DoError(6020, 0,
            std::string("Bookmark [view] priviledge required for inclusion of bookmarks from template project") +
                kAskYourAdministrator);
  if (MayViewTemplate(pcSnippets))
    fNewSnippets->SetProject(fTemplateId, {});
  else
    DoError(6022, 0,
            std::string("Snippet [view] priviledge required for inclusion of snippets from template project") +
                kAskYourAdministrator);
  if (MayViewTemplate(pcResources)) {
    // TemplateFlags is used here as the size of the template's resources. At zero there is nothing
    // to fetch, so no question is asked.
    const uint32_t bytes = record.TemplateFlags;
    if (bytes > 0) {
      // Under a lock held by somebody else the resources are included without asking; the
      // short-circuit keeps the question from appearing. Everyone else decides in the dialog.
      const bool include =
          (locked && !author) ||
          MessageDlg(fmt::sprintf("Include resources (%sK) from template project?", TemplateResourceSizeText(bytes)),
                     TMsgDlgType::Confirmation, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
      if (include) fNewResources->SetProject(fTemplateId, {});
    }
  } else {
    DoError(6021, 0,
            std::string("Resource [view] priviledge required for inclusion of resources from template project") +
                kAskYourAdministrator);
  }
  UpdateTemplateProgress();
}

// Called when the downloads start, on each item added to a new-project list and on each completed
// list. The bar and its label show until all three lists are complete, not just the one that
// reported.
void TNewProjectWizForm::UpdateTemplateProgress() {
  const bool complete = fNewBookmarks->IsComplete() && fNewSnippets->IsComplete() && fNewResources->IsComplete();
  pbTemplateItems->setVisible(!complete);
  lblDownloadingContent->setVisible(!complete);
  if (complete) return;
  const int64_t held = fNewBookmarks->Count() + fNewSnippets->Count() + fNewResources->Count();
  // The cast on the first operand makes the whole sum 64-bit, so three large maxima cannot
  // overflow on the way.
  const int64_t expected = int64_t(fNewBookmarks->MaxCount) + fNewSnippets->MaxCount + fNewResources->MaxCount;
  pbTemplateItems->setValue(TemplateProgress(held, expected));
}

// ---- counters ---------------------------------------------------------------------------

void TNewProjectWizForm::Count(int kind, int32_t category, int delta) {
  // The tens digit of kind picks the category list and the units digit picks the counter: 10 +
  // ckSnippet means the snippet counter of the search results, ckSnippet alone that of the new
  // project.
  const bool found = kind >= 10;
  TProjectCategories& categories = found ? *fFoundCategories : *fNewCategories;
  // The lookup can answer with a default entry, so the change may land in another category than
  // the one asked for; with no entry at all nothing is counted.
  const TProjectCategoryRec* entry = categories.ItemOrDefault(category);
  if (!entry) return;
  TProjectCategoryRec changed = *entry;
  uint32_t& counter = (kind % 10) == ckBookmark  ? changed.BookmarkCount
                      : (kind % 10) == ckSnippet ? changed.SnippetCount
                                                 : changed.ResourceCount;
  // The counters are unsigned: taking 1 from 0 would wrap to 4294967295, so a removal that was
  // never counted is ignored.
  if (delta < 0 && counter == 0) return;
  counter = static_cast<uint32_t>(static_cast<int64_t>(counter) + delta);
  categories.Merge(changed);  // announced again, so the views repaint
}

// Keeps the category counters in step with six lists, three of the new project and three of the
// search results. The sender tells which list changed, and thereby the record type behind data as
// well as the set of counters.
void TNewProjectWizForm::ItemsEvent(void* sender, int32_t code, intptr_t data, const std::string&) {
  const bool newList = sender == fNewBookmarks.get() || sender == fNewSnippets.get() || sender == fNewResources.get();
  const bool foundList =
      sender == fFoundBookmarks.get() || sender == fFoundSnippets.get() || sender == fFoundResources.get();
  if (!newList && !foundList) return;
  const int32_t change = ChangeOf(code);
  // Handled before the test of data, since completion concerns the list and needs no record.
  if (change == ccDownloadComplete) {
    if (newList) UpdateTemplateProgress();
    return;
  }
  // From here on data is used as a pointer to the changed record, so zero and changes of other
  // kinds must be gone before the casts.
  if (data == 0 || (change != ccAdd && change != ccPreUpdate && change != ccUpdate && change != ccDelete)) return;
  const int base = foundList ? 10 : 0;
  // One step for each kind: (live, category) now, and the saved copy's.
  auto step = [&](int kind, bool live, int32_t category, auto& saved, const auto& rec, bool savedLive) {
    // Only live records are counted. An update needs the state from before it, so ccPreUpdate
    // stores a copy and the following ccUpdate compares with it. There is one copy per kind,
    // shared by the new and found lists, so the two events must follow each other without another
    // update of that kind between them.
    switch (change) {
      case ccAdd:
        if (live) Count(base + kind, category, +1);
        break;
      case ccPreUpdate:
        saved = rec;
        break;
      case ccUpdate:
        // A live bookmark moved from category 3 to 5 takes 1 from 3 and adds 1 to 5. One that
        // stays in category 3 but stops being live only takes 1 from 3, and a change of its text
        // alone touches no counter.
        if (saved.CategoryId != category || savedLive != live) {
          if (savedLive) Count(base + kind, saved.CategoryId, -1);
          if (live) Count(base + kind, category, +1);
        }
        break;
      case ccDelete:
        if (live) Count(base + kind, category, -1);
        break;
    }
  };
  if (sender == fNewBookmarks.get() || sender == fFoundBookmarks.get()) {
    const auto& rec = *reinterpret_cast<const TEnumBookmark*>(data);
    // The state of the saved copy is worked out before step runs. On ccPreUpdate it therefore
    // describes an older record, which does no harm because only the ccUpdate branch reads it.
    step(ckBookmark, IsLiveBookmark(rec), rec.CategoryId, fSavedBookmark, rec, IsLiveBookmark(fSavedBookmark));
  } else if (sender == fNewSnippets.get() || sender == fFoundSnippets.get()) {
    const auto& rec = *reinterpret_cast<const TEnumSnippet*>(data);
    step(ckSnippet, IsLiveSnippet(rec), rec.CategoryId, fSavedSnippet, rec, IsLiveSnippet(fSavedSnippet));
  } else {
    const auto& rec = *reinterpret_cast<const TEnumResource*>(data);
    step(ckResource, IsLiveResource(rec), rec.CategoryId, fSavedResource, rec, IsLiveResource(fSavedResource));
  }
  if (newList && change == ccAdd) UpdateTemplateProgress();
}

// ---- the review page ----------------------------------------------------------------------

void TNewProjectWizForm::DeleteClicked() {
  // The selection is held in a vector of its own, so the loop does not depend on the view, which
  // may change as items are removed.
  const std::vector<TProjectRecord> selected = fNewView->GetSelectedList();
  if (selected.empty()) {
    MessageDlg("Select an item to delete from your new project", TMsgDlgType::Information, QMessageBox::Ok);
    return;
  }
  const bool locked = (fTemplateFlags & kAuthorLocked) != 0;
  // An item is protected only if the template is locked, the item counts as coming from it and the
  // user given is the template's author. Items the user added on page 3 under another name remain
  // deletable.
  auto lockedFor = [&](bool fromTemplate, int32_t user) { return locked && fromTemplate && user == fTemplateAuthor; };
  for (const TProjectRecord& item : selected) {
    if (auto* b = std::get_if<const TEnumBookmark*>(&item)) {
      if (lockedFor((*b)->Id != 0, (*b)->CreatorId)) {
        MessageDlg(fmt::sprintf("Bookmark \"%s\" is author locked by the template author", (*b)->Description),
                   TMsgDlgType::Warning, QMessageBox::Ok);
        // A protected item is reported and skipped; the rest of the selection is still deleted.
        continue;
      }
      fNewBookmarks->Remove(const_cast<TEnumBookmark*>(*b));
    } else if (auto* s = std::get_if<const TEnumSnippet*>(&item)) {
      if (lockedFor((*s)->Id != 0, (*s)->CreatorId)) {
        MessageDlg(fmt::sprintf("Snippet \"%s\" is author locked by the template author", (*s)->Caption),
                   TMsgDlgType::Warning, QMessageBox::Ok);
        continue;
      }
      fNewSnippets->Remove(const_cast<TEnumSnippet*>(*s));
    } else if (auto* r = std::get_if<const TEnumResource*>(&item)) {
      // Resources are judged by LockedBy instead of Id and creator: zero means not locked,
      // otherwise it must name the template's author.
      if (lockedFor((*r)->LockedBy != 0, (*r)->LockedBy)) {
        MessageDlg(fmt::sprintf("Resource \"%s\" is author locked by the templates author", (*r)->FileName),
                   TMsgDlgType::Warning, QMessageBox::Ok);
        continue;
      }
      fNewResources->Remove(const_cast<TEnumResource*>(*r));
    }
  }
}

// ---- categories -------------------------------------------------------------------------------

void TNewProjectWizForm::DefaultCategoriesEvent(int32_t code, intptr_t, const std::string& text) {
  if (((code >> 8) & 0xFF) != 0) return;
  // Replaces any earlier list. The view is pointed at the new one only after it has been filled,
  // and it must not be used in between because the old list is already gone.
  fUserCategories = std::make_unique<TProjectCategories2>(fClient.ReplicaContext());
  fUserCategories->Clear();
  for (const std::string& name : DefaultCategoryNames(text)) {
    int32_t id = 0;
    // A name found in the list is not added again, so repeated names in the reply give one entry.
    // The id is not needed here.
    fUserCategories->FindOrAdd(name, id);
  }
  fUserCategoriesView->SetData(fUserCategories.get());
  btnUserCategoriesEdit->setEnabled(true);
}

void TNewProjectWizForm::UserCategoriesEditClicked() {
  if (!fUserCategories) return;
  TProjectCategoriesForm dialog(fClient, this);
  dialog.SetCategories(fUserCategories.get());
  RunModal(&dialog);
}

void TNewProjectWizForm::UserCategoryAddClicked() {
  // The list is null until the server's reply arrives, so this test must come before the selected
  // ids are turned into names.
  if (!fUserCategories || lbUserCategories->selectedItems().empty()) {
    MessageDlg("Select categories from the default list to add", TMsgDlgType::Information, QMessageBox::Ok);
    return;
  }
  std::vector<std::string> present;
  for (int32_t id : fUserCategoriesView->GetSelectedList()) {
    const std::string name = fUserCategories->NameOf(id);
    // Matching is by name because the two lists number their categories independently. Names
    // already present are gathered and reported in one message after the loop, while the others
    // are added.
    if (fNewCategories->FindByName(name)) {
      present.push_back(Trim(name));
      continue;
    }
    int32_t added = 0;
    fNewCategories->FindOrAdd(name, added);
  }
  if (!present.empty()) MessageDlg(CategoriesExistText(present), TMsgDlgType::Information, QMessageBox::Ok);
}

void TNewProjectWizForm::ProjectCategoryDeleteClicked() {
  const std::vector<int32_t> ids = fNewCategoriesView->GetSelectedList();
  if (ids.empty()) {
    MessageDlg("Select categories to delete", TMsgDlgType::Information, QMessageBox::Ok);
    return;
  }
  const std::string question = ids.size() == 1
                                   ? fmt::sprintf("Delete category \"%s\" from project", fNewCategories->NameOf(ids[0]))
                                   : fmt::sprintf("Delete selected %d categories from project", int(ids.size()));
  if (MessageDlg(question, TMsgDlgType::Confirmation, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) return;
  // Each category's counts move to category 1 before it is deleted, as its entry cannot be read
  // afterwards. With 4 bookmarks in category 1, deleting categories that hold 3 and 2 gives 7 and
  // then 9; looking category 1 up in each pass is what carries the 7 forward.
  for (int32_t id : ids) {
    const TProjectCategoryRec* gone = fNewCategories->FindById(id);
    const TProjectCategoryRec* unknown = fNewCategories->FindById(1);
    // Category 1 cannot take over its own counts: if it is selected, adding them would double the
    // figures just before the deletion.
    if (gone && unknown && id != 1) {
      TProjectCategoryRec moved = *unknown;
      moved.BookmarkCount += gone->BookmarkCount;
      moved.SnippetCount += gone->SnippetCount;
      moved.ResourceCount += gone->ResourceCount;
      fNewCategories->Merge(moved);
    }
    fNewCategories->DeleteId(id);
  }
}

// ---- a topic folder made on the way ------------------------------------------------------------

void TNewProjectWizForm::NewFolderClicked() {
  EnsureTopicCombo();
  const TEnumFolder* parent = fTopicProxy->GetSelected();
  // Search results and the community node can be selected in the combo but cannot hold a topic
  // folder, so they are treated as no selection.
  if (!parent || parent->Kind == fkSearchResults || parent->Kind == fkCommunity) parent = nullptr;
  switch (CheckNewFolderParent(fClient, parent)) {
    case TNewFolderParent::NotAFolder:
      Fail("Select a topic folder to contain your new folder", cb2ProjectFolder);
      return;
    case TNewFolderParent::NoAddRight:
      Fail(std::string("Use of the selected topic folder requires additional access rights") + kAskYourAdministrator,
           cb2ProjectFolder);
      return;
    case TNewFolderParent::Fits:
      break;
  }
  // The id is copied before the name dialog opens, because events processed while it is open may
  // change the folder record that parent points to.
  const int32_t parentId = parent->Id;
  std::string name;
  if (!TCreateFolderForm::AskNewFolderName(fClient, this, parentId, name)) return;
  // The request id from fFolderRequests is how FolderEvent later recognises the reply to this
  // wizard's own request.
  SendNewTopicFolder(fClient, parentId, name, fFolderRequests.Next());
}

void TNewProjectWizForm::FolderEvent(void*, int32_t code, intptr_t data, const std::string& text) {
  const int32_t made = fFolderRequests.CreatedFolder(code, data, text);
  // Zero stands for an event that made no folder for this wizard.
  if (made == 0 || !fTopicProxy) return;
  fFolderToSelect = made;
  SelectMadeFolder(100);
}

// The reply may come before the folder tree has placed the new node: the
// combo tries again for a while.
void TNewProjectWizForm::SelectMadeFolder(int triesLeft) {
  // Also ends a leftover chain of retries: once one attempt has selected the folder, the id is
  // zero. If a second folder is made meanwhile, every pending attempt goes for the newer one.
  if (!fTopicProxy || fFolderToSelect == 0) return;
  fTopicProxy->SelectFolder(fFolderToSelect);
  const TEnumFolder* selected = fTopicProxy->GetSelected();
  // SelectFolder reports nothing here, so success is read back from the selection.
  if (selected && selected->Id == fFolderToSelect) {
    fFolderToSelect = 0;
    return;
  }
  // One immediate try and up to 100 more at 50 ms intervals make about five seconds. Passing this
  // as the timer's context drops a pending try when the wizard is destroyed.
  if (triesLeft > 0) QTimer::singleShot(50, this, [this, triesLeft] { SelectMadeFolder(triesLeft - 1); });
}
