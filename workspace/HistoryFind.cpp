// The history window's find: the find dialog, one find step over the
// current view, the match test the views call for each of their items and
// the question at the end of a view.
#include <fmt/printf.h>

#include "core/ErrorRec.h"
#include "core/OKeywordStat.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumResources.h"
#include "core/records/EnumSnippets.h"
#include "core/records/EnumTours.h"
#include "core/records/EnumURLs.h"
#include "core/records/ResourceFields.h"
#include "rpc/ReplicasProject.h"
#include "ui/adapters/OListFind.h"
#include "ui/forms/FBase.h"
#include "ui/forms/FindDialog.h"
#include "workspace/FHistory.h"
#include "workspace/HistoryCommands.h"

namespace {

// The item's texts are scanned as plain property text.
constexpr int kPlainTextKind = 2;

// The texts of an item a find looks at.
std::vector<const std::string*> FindTexts(const TProxyRecord& record) {
  if (const TEnumBookmark* b = record.Bookmark()) return {&b->Description, &b->Url, &b->AutoKeywords};
  if (const TEnumUrl* u = record.Url()) return {&u->Url, &u->Title, &u->AutoKeywords};
  if (const TEnumResource* r = record.Resource()) return {&r->Description, &ResourceFileName(*r)};
  if (const TEnumSnippet* s = record.Snippet()) return {&s->NoteText, &s->Caption, &s->SourceUrl};
  return {};
}

}  // namespace

void THistoryCommands::OpenFindDialog() {
  if (!fForm.FindDialog()) {
    auto* dialog = new TFindDialog(&fForm);
    dialog->setObjectName("dlgFind");
    dialog->OnFind = [this](const QString& text, TFindOptions options) { DlgFindOnFind(text.toStdString(), options); };
    fForm.SetFindDialog(dialog, dialog);
  }
  fForm.FindDialog()->Execute();
}

void THistoryCommands::DlgFindOnFind(const std::string& text, uint32_t options) {
  IHistoryProxy* view = fForm.CurrentView();
  if (!view) return;
  const bool matchCase = (options & foMatchCase) != 0, wholeWord = (options & foWholeWord) != 0;
  view->SetMatchCase(matchCase);
  view->SetWholeWord(wholeWord);
  // The statistics live for this step only.
  fFindStats = std::make_unique<TKeywordStats>();
  fFindStats->MatchCase = matchCase ? 1 : 0;
  fFindStats->WholeWords = wholeWord ? 1 : 0;
  fFindStats->AddKeywordList(SplitFindText(text, wholeWord));
  const bool found = (options & foDown) ? view->FindNext() : view->FindPrevious();
  fFindStats.reset();
  // A tree's step that ends has said so itself; a list's says nothing.
  if (!found) DoError(0, erfInformation, fmt::sprintf("Search string '%s' not found", text));
}

void THistoryCommands::MatchItem(const TProxySender&, const TProxyRecord& record, bool& found) {
  found = false;
  if (!fFindStats) return;
  fFindStats->ClearResults();
  if (const TTourSiteRef* ref = record.TourSite()) {
    if (!ref->Site) return;
    fFindStats->ScanText(ref->Site->Url, kPlainTextKind);
    // The entry's item: the bookmark, resource or snippet it stands for.
    std::string caption;
    const TEnumTours2* tours = fForm.ToursList();
    const void* item = tours ? tours->GetSiteItem(*ref->Site, caption) : nullptr;
    TProxyRecord target;
    if (item && ref->Site->ItemKind == 1) target = static_cast<const TEnumBookmark*>(item);
    if (item && ref->Site->ItemKind == 2) target = static_cast<const TEnumResource*>(item);
    if (item && ref->Site->ItemKind == 3) target = static_cast<const TEnumSnippet*>(item);
    for (const std::string* text : FindTexts(target)) fFindStats->ScanText(*text, kPlainTextKind);
  } else {
    for (const std::string* text : FindTexts(record)) fFindStats->ScanText(*text, kPlainTextKind);
  }
  found = fFindStats->FoundCount > 0;
}

void THistoryCommands::ConfirmSearchRestart(IUnknown* adapter, bool& restart) {
  restart = false;
  void* info = nullptr;
  if (!adapter || adapter->QueryInterface(IID_IProxyInfo, &info) != kS_OK || !info) return;
  const char* what = nullptr;
  switch (static_cast<IProxyInfo*>(info)->GetKind()) {
    case pkUrlTree:
    case pkTrailList:
      what = "navigation trail";
      break;
    case pkBookmarkList:
    case pkContentsTree:
      what = "project contents";
      break;
    case pkHistoryList:
      what = "navigation history";
      break;
    case pkToursTree:
      what = "tours";
      break;
    default:
      return;
  }
  restart = MessageDlg(fmt::format("Finished searching {} - reset?", what), TMsgDlgType::Confirmation,
                       QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}
