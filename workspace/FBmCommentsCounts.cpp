// The comments frame's category counts: the list it follows, the counts and
// texts of the bookmark's category, and the clicks on the three titles.
#include <QLabel>
#include <QResizeEvent>
#include <fmt/format.h>

#include "core/HookIds.h"
#include "core/ohooks.h"
#include "core/records/EnumFolders.h"
#include "core/records/ProjectCategories.h"
#include "rpc/BrowserClient.h"
#include "rpc/ReplicasProject.h"
#include "ui/forms/FBase.h"
#include "workspace/FBmComments.h"

namespace bmcommentcounts {

// The second byte of the code is 0x81 here and 0x80 for resources, with the hook number or'ed in
// below: 0x81 << 8 is 0x8100, which leaves the low eight bits free for it.
constexpr int32_t kShowHistoryCategory = (0x81 << 8) | hkShowHistory;
constexpr int32_t kShowSnippetsCategory = (0x81 << 8) | hkSnippetBox;
constexpr int32_t kShowResourcesCategory = (0x80 << 8) | hkShowResource;
// Compared with the second byte of an event code, so 0x0142 counts as an update and 0x0201 does
// not.
constexpr int32_t kCategoryUpdated = 0x01;

// One of the three count titles: its item kind, the event it fires and its word.
struct TCountTitle {
  int Kind;
  int32_t Event;
  const char* Items;  // "bookmarks", "snippets", "resources"
};

}  // namespace bmcommentcounts

using namespace bmcommentcounts;

// The hook goes before the list is given back, so no event about a released list reaches
// CategoriesEvent.
void TBookmarkComments::ReleaseCategories() {
  if (!fCategories) return;
  fHub.RemoveHook2(this, &TBookmarkComments::CategoriesEvent);
  fClient.Categories.Release(fCategories);
}

// Takes a hold of its own on the list by project id instead of keeping the caller's pointer;
// ReleaseCategories gives that hold back.
void TBookmarkComments::AttachCategories(TProjectCategories2* categories) {
  ReleaseCategories();
  if (categories) {
    TProjectCategories2* acquired = nullptr;
    fClient.Categories.Acquire(categories->ProjectId(), acquired);
    fCategories = acquired;
    // A list without a hook id of its own is followed on the shared hidCategories; the sender test
    // in CategoriesEvent drops what other lists send there.
    fHub.AddHook2(fCategories->HookId ? static_cast<int32_t>(fCategories->HookId) : hidCategories, this,
                  &TBookmarkComments::CategoriesEvent);
  }
  ShowCounts();
}

// Counts go by the Id of the record found, not by fCategoryId, so numbers and tooltips speak of
// the same category. Without a record the counts are 0 and the tooltips empty.
void TBookmarkComments::ShowCounts() {
  const TProjectCategoryRec* category = fCategories ? fCategories->ItemOrDefault(fCategoryId) : nullptr;
  const auto count = [&](int kind) {
    return QString::number(category ? fCategories->ItemCount(kind, category->Id) : 0);
  };
  lblBookmarkCount->setText(count(ckBookmark));
  lblSnippetCount->setText(count(ckSnippet));
  lblResourceCount->setText(count(ckResource));
  if (category) {
    lblTitle->setText(QString::fromStdString(fmt::format("Edit \"{}\" category bookmark", category->Name)));
    lblBookmarkCountTitle->setToolTip(
        QString::fromStdString(fmt::format("Click to view bookmarks in category \"{}\"", category->Name)));
    lblSnippetCountTitle->setToolTip(
        QString::fromStdString(fmt::format("Click to view snippets in category \"{}\"", category->Name)));
    lblResourceCountTitle->setToolTip(
        QString::fromStdString(fmt::format("Click to view resources in category \"{}\"", category->Name)));
  } else {
    lblTitle->setText(QString::fromUtf8(kNoCategoryTitle));
    for (QLabel* title : {lblBookmarkCountTitle, lblSnippetCountTitle, lblResourceCountTitle}) title->setToolTip({});
  }
  // The counts' widths changed.
  QResizeEvent again(size(), size());
  // Qt sends no resize event while the size stays the same, so the handler is called directly with
  // equal old and new sizes.
  resizeEvent(&again);
}

void TBookmarkComments::CategoriesEvent(void* sender, int32_t code, intptr_t data, const std::string&) {
  if (sender != fCategories || ((code >> 8) & 0xFF) != kCategoryUpdated) return;
  const auto* entry = reinterpret_cast<const TProjectCategoryRec*>(data);
  const TProjectCategoryRec* shown = fCategories->ItemOrDefault(fCategoryId);
  // An event without a record refreshes the counts regardless. With category 7 on display, an
  // update that carries category 9 changes nothing.
  if (!entry || (shown && entry->Id == shown->Id)) ShowCounts();
}

void TBookmarkComments::CountTitleClicked(QLabel* title) {
  if (!fCategories) return;
  static const TCountTitle kTitles[] = {{ckBookmark, kShowHistoryCategory, "bookmarks"},
                                        {ckSnippet, kShowSnippetsCategory, "snippets"},
                                        {ckResource, kShowResourcesCategory, "resources"}};
  const TCountTitle& t = title == lblBookmarkCountTitle ? kTitles[0]
                         : title == lblSnippetCountTitle ? kTitles[1]
                                                         : kTitles[2];
  const TProjectCategoryRec* category = fCategories->ItemOrDefault(fCategoryId);
  const int32_t listProject = fCategories->ProjectId();
  const TEnumFolder* folder = fClient.Folders.FindById(listProject);
  if (listProject != fClient.CurrentProjectId) {
    // Outside the current project the click fires no event; if the category or the folder is
    // unknown, it ends without a message.
    if (category && folder)
      MessageDlg(fmt::format("You must open project \"{}\" to view {} in category \"{}\"", folder->Name, t.Items,
                             category->Name),
                 TMsgDlgType::Information, QMessageBox::Ok);
    return;
  }
  // Only a known category is checked for being empty. With no record the event still goes out,
  // carrying fCategoryId.
  if (category && fCategories->ItemCount(t.Kind, category->Id) == 0) {
    MessageDlg(fmt::format("Category \"{}\" contains no {}", category->Name, t.Items), TMsgDlgType::Information,
               QMessageBox::Ok);
    return;
  }
  fHub.Fire(t.Event, category ? category->Id : fCategoryId);
}

