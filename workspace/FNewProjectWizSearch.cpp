// Page 3: the keyword search over the server's projects (its hits arrive
// in chunks on event 4, each acknowledged after it is merged) and over the
// user's drives (a drive search reporting on event 176), the hits grouped
// by where they came from, and "&Add..." copying the chosen hits into the
// new project.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <fmt/printf.h>

#include "core/ErrorRec.h"
#include "core/Guid.h"
#include "core/HookIds.h"
#include "core/Streams.h"
#include "core/VersionedRecord.h"
#include "core/records/SearchBlob.h"
#include "rpc/BrowserClient.h"
#include "rpc/EnumBookmarks2.h"
#include "rpc/ReplicasCached.h"
#include "rpc/ReplicasProject.h"
#include "ui/adapters/ProjectItem.h"
#include "ui/adapters/ProjectSearchRVProxy.h"
#include "ui/adapters/SearchOutlineProxy.h"
#include "workspace/FNewProjectWiz.h"
#include "workspace/FProjectCategories.h"
#include "workspace/ProjectsSearch.h"
#include "workspace/ProjectsSeams.h"
#include "workspace/SearchNetwork.h"
#include "workspace/SearchTextHistory.h"

namespace wizard_search {

// Sub-codes as SubCode extracts them. The server search and the drive search have separate sets,
// so a number has a meaning only together with the event it came with.
constexpr int32_t kBookmarkChunk = 0x07, kSnippetChunk = 0x80, kResourceChunk = 0x81, kProgress = 0x0A;
constexpr int32_t kDriveFinds = 0x00, kDriveProgress = 0x0A, kDriveError = 0x0B, kDriveEnded = 0x0F;
// Must stay the id under which ResetFoundCategories adds "Network favorites", or drive finds would
// land in another group.
constexpr int32_t kDriveFindsCategory = 2;
// The same words BuildPage3 gives the label, so the end of a search brings back its first text.
constexpr const char* kFoundLabel = "Items found during search";

// Takes the second-lowest byte of the event code: 0x0704 gives 0x07, a bookmark chunk. The mask
// drops the higher bits, including any sign bits the shift brings in.
int32_t SubCode(int32_t code) { return (code >> 8) & 0xFF; }

// A list block read into a fresh list; null when it is not one.
template <class L>
std::unique_ptr<L> ReadList(const std::string& text) {
  auto list = std::make_unique<L>();
  TMemoryStream s(text);
  if (!list->LoadFromStream(s)) return nullptr;
  return list;
}

void ReportErrorText(const std::string& text) {
  TDoErrorRec error;
  // Text that does not parse as an error record is passed over without a message.
  if (StrToErrorRec(text, error)) ReportError(error);
}

// The hourglass while the wizard copies.
struct TWizardBusy {
  // Qt keeps override cursors on a stack, so each one set needs one restore. Leaving that to the
  // destructor covers every way out of the scope.
  TWizardBusy() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWizardBusy() { QApplication::restoreOverrideCursor(); }
};

}  // namespace wizard_search

using namespace wizard_search;

// The two searches run side by side and end independently; the page counts as searching until the
// request id is 0 and the drive search is gone.
bool TNewProjectWizForm::Searching() const { return fSearchRequestId != 0 || fDriveSearch; }

// The groups with fixed ids have to be there before hits arrive: GroupHit starts from id 1 and
// drive finds use kDriveFindsCategory. Groups named after other sources are added as their hits
// come in.
void TNewProjectWizForm::ResetFoundCategories() {
  TProjectCategories& categories = *fFoundCategories;
  categories.Clear();
  categories.AddWithId(TProjectCategories::kUnknownName, 1);
  categories.AddWithId(TProjectCategories::kUnbookmarkedName, 0);
  categories.AddWithId("Network favorites", kDriveFindsCategory);
}

void TNewProjectWizForm::SearchStartClicked() {
  // The controls are read first, because Validate judges the request that was read from them. A
  // refused request returns before anything is cleared, so the earlier finds stay on the page.
  fOutline->ReadControls();
  const std::string problem = fOutline->Request().Validate();
  if (!problem.empty()) {
    MessageDlg(problem, TMsgDlgType::Error, QMessageBox::Ok);
    return;
  }
  // The old request is dropped before the lists are emptied, so its late chunks no longer match
  // the current id and cannot mix with the new finds.
  CancelServerSearch();
  fFoundBookmarks->Clear();
  fFoundSnippets->Clear();
  fFoundResources->Clear();
  ResetFoundCategories();
  btn3SearchStop->setVisible(true);
  btn3SearchStart->setVisible(false);
  QApplication::setOverrideCursor(Qt::BusyCursor);
  const std::string settings = fOutline->GetSearchData();
  fDriveSearch = ProjectsServices().NewDriveSearch(fHub, kDriveSearchMaxItems);
  // A drive search that does not start is dropped at once; otherwise Searching() would wait for an
  // end event from it.
  if (fDriveSearch && !fDriveSearch->Start(settings)) fDriveSearch.reset();
  fSearchHistory->Remember(cbo3Keywords);
  // The id is stored before the request goes out, because ServerSearchEvent ignores events that do
  // not carry the stored id.
  fSearchRequestId = NextRequestId();
  fClient.Search(fSearchRequestId, 0, settings);
}

// Both searches have to be gone before SearchEnded is called, since it does nothing while either
// is active. What was found so far is kept.
void TNewProjectWizForm::SearchStopClicked() {
  fDriveSearch.reset();
  CancelServerSearch();
  SearchEnded();
}

void TNewProjectWizForm::CancelServerSearch() {
  if (fSearchRequestId == 0) return;
  fClient.AsyncCancel(fSearchRequestId);
  fSearchRequestId = 0;
}

void TNewProjectWizForm::SearchAllClicked() {
  const bool all = cbx3SearchAll->isChecked();
  ol3Options->setEnabled(!all);
  QPalette palette = ol3Options->palette();
  // The background comes from the application's palette and not from the tree's own, which may
  // already hold the grey from an earlier click, so unchecking brings back the normal colour.
  palette.setColor(QPalette::Base, QApplication::palette().color(all ? QPalette::Button : QPalette::Base));
  ol3Options->setPalette(palette);
}

// Progress that comes in after the end is ignored, so it cannot overwrite the label SearchEnded
// has put back.
void TNewProjectWizForm::ShowSearchProgress(const std::string& text) {
  if (Searching() && !text.empty()) txt3SearchProgress->setText(QString::fromStdString(text));
}

void TNewProjectWizForm::SearchEnded() {
  // Called when either search finishes; only the call that finds both finished resets the page.
  if (Searching()) return;
  if (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  txt3SearchProgress->setText(QString::fromUtf8(kFoundLabel));
  btn3SearchStart->setVisible(true);
  btn3SearchStop->setVisible(false);
}

// Puts a hit into the result category named by where it came from.
template <class T>
static void GroupHit(TProjectCategories& categories, T& hit, const std::string& source) {
  // A hit without a source keeps the category it came with.
  if (source.empty()) return;
  int32_t id = 1;
  categories.FindOrAdd(source, id);
  hit.CategoryId = id;
}

void TNewProjectWizForm::ServerSearchEvent(int32_t code, intptr_t data, const std::string& text) {
  // The request id travels in the event's data. Comparing as 32 bits unsigned keeps an id with its
  // top bit set equal even if it was sign-extended on the way.
  if (fSearchRequestId == 0 || static_cast<uint32_t>(data) != fSearchRequestId) return;
  const int32_t sub = SubCode(code);
  if (sub == kProgress) {
    uint32_t position = 0, total = 0;
    std::string unused;
    UnpackProgress(text, position, total, unused);
    // A total of 0, or one that turns negative as a signed number, shows 0.0% and avoids a
    // division by zero. Position 30 of 120 gives 25.0%.
    const double percent = static_cast<int32_t>(total) > 0 ? static_cast<double>(position) / total * 100.0 : 0.0;
    ShowSearchProgress(fmt::sprintf("Searching %s %.1f%%", fClient.ServerConfig.ServerName, percent));
    // Progress returns here because only chunks are acknowledged.
    return;
  }
  if (sub == kBookmarkChunk) {
    if (auto list = ReadList<TEnumBookmarks>(text)) {
      for (const auto& hit : list->Items()) {
        // The first hit for a URL wins; later ones are skipped before GroupHit, so they add no
        // group of their own.
        if (fFoundBookmarks->IndexOfURL(hit->Url) >= 0) continue;
        auto copy = std::make_unique<TEnumBookmark>(*hit);
        GroupHit(*fFoundCategories, *copy, copy->Text1);
        fFoundBookmarks->Merge(std::move(copy));
      }
    }
  } else if (sub == kSnippetChunk) {
    if (auto list = ReadList<TEnumSnippets>(text)) {
      for (const auto& hit : list->Items()) {
        auto copy = std::make_unique<TEnumSnippet>(*hit);
        GroupHit(*fFoundCategories, *copy, copy->Text5);
        fFoundSnippets->Merge(std::move(copy));
      }
    }
  } else if (sub == kResourceChunk) {
    if (auto list = ReadList<TEnumResources>(text)) {
      for (const auto& hit : list->Items()) {
        auto copy = std::make_unique<TEnumResource>(*hit);
        GroupHit(*fFoundCategories, *copy, copy->Text5);
        fFoundResources->Merge(std::move(copy));
      }
    }
  } else {
    // An unknown sub-code is neither acknowledged nor taken as the end of the search.
    return;
  }
  // The next chunk only once this one is merged.
  const bool more = (code & mcMoreChunks) != 0;
  // A chunk that ReadList could not read is acknowledged too, so one bad block does not hold up
  // those after it.
  fClient.AsyncStep(fSearchRequestId, more ? 1 : 0);
  if (more) return;
  // Cleared before SearchEnded, which would otherwise still see a search running.
  fSearchRequestId = 0;
  SearchEnded();
}

void TNewProjectWizForm::DriveSearchEvent(void* sender, int32_t code, intptr_t, const std::string& text) {
  // Events still under way from an earlier drive search have a different sender and are dropped.
  if (!fDriveSearch || sender != DriveSearchSender(fDriveSearch.get())) return;
  switch (SubCode(code)) {
    case kDriveFinds: {
      // The program's drive search files its finds itself (the counters
      // follow the list's events); another hands them over as a block.
      if (auto* network = dynamic_cast<TSearchNetwork*>(fDriveSearch.get())) {
        network->TakeResults(*fFoundBookmarks, nullptr);
        break;
      }
      const std::string block = fDriveSearch->TakeResults();
      if (block.empty()) break;
      if (auto list = ReadList<TEnumBookmarks>(block)) {
        for (const auto& hit : list->Items()) {
          auto copy = std::make_unique<TEnumBookmark>(*hit);
          copy->CategoryId = kDriveFindsCategory;
          copy->Id = 0;
          fFoundBookmarks->Merge(std::move(copy));
        }
      }
      break;
    }
    case kDriveProgress: {
      uint32_t position = 0, total = 0;
      std::string where;
      if (UnpackProgress(text, position, total, where)) ShowSearchProgress(fmt::sprintf("Searching %s", where));
      break;
    }
    case kDriveError:
      // An error does not end the drive search; that takes kDriveEnded.
      ReportErrorText(text);
      break;
    case kDriveEnded:
      fDriveSearch.reset();
      SearchEnded();
      break;
    default:
      break;
  }
}

// ---- "&Add..." ----------------------------------------------------------------------------

void TNewProjectWizForm::AddClicked() {
  std::vector<const TEnumBookmark*> bookmarks;
  std::vector<const TEnumSnippet*> snippets;
  std::vector<const TEnumResource*> resources;
  for (const TProjectRecord& item : fFoundView->GetSelectedList()) {
    // get_if gives null for the kinds an item does not hold, so each selected item lands in
    // exactly one of the three lists.
    if (auto* bookmark = std::get_if<const TEnumBookmark*>(&item)) bookmarks.push_back(*bookmark);
    if (auto* snippet = std::get_if<const TEnumSnippet*>(&item)) snippets.push_back(*snippet);
    if (auto* resource = std::get_if<const TEnumResource*>(&item)) resources.push_back(*resource);
  }
  if (bookmarks.empty() && snippets.empty() && resources.empty()) {
    MessageDlg("Select search results to add to your new project", TMsgDlgType::Information, QMessageBox::Ok);
    return;
  }
  int32_t category = -1;
  std::string name;
  if (!SelectTransferCategory(this, fNewCategories.get(), category, name)) return;
  // An id of -1 together with a name asks for a new category, which is created here and its id put
  // into category. With neither an id nor a name, the next line gives up.
  if (category == -1 && !name.empty()) fNewCategories->FindOrAdd(name, category);
  if (category < 0) return;
  TWizardBusy busy;
  int included = 0, merged = 0;
  for (const TEnumBookmark* hit : bookmarks) {
    // A URL the project already has is counted and not copied, so the item there keeps its
    // category and its other fields.
    if (fNewBookmarks->IndexOfURL(hit->Url) >= 0) {
      ++included;
      continue;
    }
    auto copy = std::make_unique<TEnumBookmark>(*hit);
    // The copy starts afresh in the new project: no id, no source text, no keywords or measures
    // from where it was found. RatingUnknown goes with the zero rating, so that the zero is not
    // taken for a real one.
    copy->Id = 0;
    copy->Status = 1;
    copy->CategoryId = category;
    copy->Text1.clear();
    copy->AutoKeywords.clear();
    copy->Text2.clear();
    copy->Rating = 0;
    copy->RatingUnknown = 1;
    copy->Measures = {};
    fNewBookmarks->Merge(std::move(copy));
    ++merged;
  }
  // Snippets and resources are not checked for duplicates here and do not enter the counts, which
  // cover bookmarks only.
  for (const TEnumSnippet* hit : snippets) {
    auto copy = std::make_unique<TEnumSnippet>(*hit);
    copy->Id = 0;
    copy->CategoryId = category;
    copy->Text5.clear();
    copy->AutoKeywords.clear();
    copy->Text6.clear();
    copy->Measures = {};
    fNewSnippets->Merge(std::move(copy));
  }
  for (const TEnumResource* hit : resources) {
    auto copy = std::make_unique<TEnumResource>(*hit);
    copy->CategoryId = category;
    copy->Text5.clear();
    copy->Text6.clear();
    fNewResources->Merge(std::move(copy));
  }
  // The message appears only if something was left out: of 5 bookmarks chosen with 2 already
  // present, it is given 3 merged, 5 chosen and 2 included.
  if (included > 0)
    MessageDlg(BookmarksAddedText(merged, static_cast<int>(bookmarks.size()), included), TMsgDlgType::Information,
               QMessageBox::Ok);
}
