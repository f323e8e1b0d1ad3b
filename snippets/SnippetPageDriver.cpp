#include "snippets/SnippetPageDriver.h"

#include "core/records/ProjectCategories.h"
#include "snippets/SnippetLinks.h"
#include "snippets/SnippetManager.h"
#include "snippets/SnippetPageNames.h"
#include "ui/forms/FBase.h"

TSnippetPageDriver::TSnippetPageDriver(std::function<TSnippetManager*()> manager) : fManager(std::move(manager)) {}

std::string TSnippetPageDriver::SnippetsFile() { return snippet_names::FileUrl(snippet_names::kFramesetFile); }

void TSnippetPageDriver::ShowSnippets() {
  if (OnSnippetsClick) OnSnippetsClick();
}

void TSnippetPageDriver::OpenCategory(int32_t categoryId) {
  fPendingCategory = categoryId;
  ShowSnippets();
}

int TSnippetPageDriver::OpenCategoryUrl(const std::string& link, std::string& name) {
  name.clear();
  int32_t id = 0;
  switch (snippet_links::CategoryOfLink(link, id)) {
    case snippet_links::TLinkCategory::NoCategory:
      ShowSnippets();
      return kCategoryOpened;
    case snippet_links::TLinkCategory::Invalid:
      return kCategoryInvalid;
    case snippet_links::TLinkCategory::Id:
      break;
  }
  TSnippetManager* manager = fManager ? fManager() : nullptr;
  // Without a manager no category can be found: the link cannot be opened.
  if (!manager || !manager->Categories()) return kCategoryInvalid;
  const TProjectCategoryRec* category = manager->Categories()->ItemOrDefault(id);
  // ItemOrDefault falls back to category 1: only an exact id is this category.
  if (!category || category->Id != id) return kCategoryDeleted;
  name = category->Name;
  // Counted from the replica's live snippets: the category record's own
  // counter is only as fresh as its last category list.
  if (manager->GetCategorySnippets(id).empty()) return kCategoryEmpty;
  OpenCategory(id);
  return kCategoryOpened;
}

void TSnippetPageDriver::SetSnippetUrl(const std::string& url) {
  int32_t id = 0;
  TSnippetManager* manager = fManager ? fManager() : nullptr;
  if (!snippet_links::CategoryOfSnippetUrl(url, id) || !manager || manager->CategoryFileName(id).empty()) {
    MessageDlg("Snippet category does not exist", TMsgDlgType::Error, QMessageBox::Ok);
    return;
  }
  OpenCategory(id);
}
