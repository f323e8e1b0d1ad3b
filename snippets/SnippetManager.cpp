/*
 * Keeps a folder of HTML pages in step with the bound snippet and category collections, and packs
 * snippet changes into requests for the server client. SetData binds the collections and records
 * the category names and ids; SyncCategories compares that record with the current categories to
 * find deleted, renamed and new ones, then binds again. Category pages go through ReplaceFile at
 * once, while the list page waits in a pending file until a tick of the swap timer puts it in
 * place. The request methods leave the bound collections unchanged.
 */
#include "snippets/SnippetManager.h"

#include <algorithm>
#include <cctype>

#include "core/AccessWeek.h"
#include "core/ErrorRec.h"
#include "core/OKeywordStat.h"
#include "core/VersionedRecord.h"
#include "core/records/EnumProject.h"
#include "core/records/EnumSnippets.h"
#include "core/records/ProjectCategories.h"
#include "rpc/BrowserClient.h"
#include "rpc/ORPCData.h"
#include "rpc/ReplicasCached.h"
#include "snippets/SnippetFields.h"
#include "snippets/SnippetPageNames.h"

namespace {

// A request carries at most kRPCMaxPacket bytes; the record, the project id
// and the category name travel with the request's own header.
constexpr size_t kRequestOverhead = 64;

std::string WithSeparator(std::string folder) {
  while (!folder.empty() && std::isspace(static_cast<unsigned char>(folder.back()))) folder.pop_back();
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

bool LessNoCase(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::toupper(static_cast<unsigned char>(x)) < std::toupper(static_cast<unsigned char>(y));
  });
}

// Writes the id as four bytes, lowest first, whatever the machine's byte order: 258 (0x102)
// becomes 02 01 00 00.
std::string PackedId(int32_t id) {
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((static_cast<uint32_t>(id) >> (8 * i)) & 0xFF);
  return out;
}

std::string RecordText(const TEnumSnippet& snippet) {
  std::string text;
  SaveBlockToStr(kRecordVersion, TEnumSnippet::Tag, [&](TStream& s, uint16_t v) { snippet.WriteToStream(s, v); }, text);
  return text;
}

}  // namespace

TSnippetManager::TSnippetManager(std::string folder, TBrowserClient* client, snippet_pages::TPageContext context,
                                 std::shared_ptr<ISnippetFileOps> files)
    : fFolder(WithSeparator(std::move(folder))),
      fClient(client),
      fContext(std::move(context)),
      fFiles(files ? std::move(files) : DiskFileOps()) {
  // The lambda holds the raw client pointer, so the client has to outlive the manager and any copy
  // of its context. A UserName passed in by the caller is kept.
  if (!fContext.UserName && fClient) fContext.UserName = [client](int32_t id) { return client->Users.FullNameOf(id); };
  fSwapTimer.setInterval(kSnippetSwapIntervalMs);
  QObject::connect(&fSwapTimer, &QTimer::timeout, [this] { SwapListPage(); });
  fFiles->MakeFolder(fFolder);
  WriteFramePages();
  WriteCategoryListPage();
}

TSnippetManager::~TSnippetManager() {
  fSwapTimer.stop();
  // The files go before the folder because RemoveEmptyFolder refuses a folder that still holds
  // something, a subfolder included.
  DeleteFiles();
  fFiles->RemoveEmptyFolder(fFolder);
}

// ---- binding and reading ---------------------------------------------------------

void TSnippetManager::SetData(TEnumSnippets* snippets, TProjectCategories* categories) {
  fProject = nullptr;
  fSnippets = snippets;
  fCategories = categories;
  fKnownCategories.clear();
  // The project id is read from a TEnumSnippets2. With another collection type, or without a
  // client, fProject stays null, and UpdateSnippetNote and DeleteSnippet then do nothing.
  if (auto* replica = dynamic_cast<TEnumSnippets2*>(snippets); replica && fClient)
    fProject = fClient->Projects.FindProject(replica->ProjectId);
  // SyncCategories later compares against this snapshot of names and ids, so it has to come from
  // the collection that is bound here.
  if (categories) GetCategoryList(fKnownCategories);
}

int TSnippetManager::GetCategoryList(TNamedIds& list) const {
  list.clear();
  if (!fCategories) return 0;
  for (const auto& category : fCategories->Items()) list.emplace_back(category->Name, category->Id);
  return static_cast<int>(list.size());
}

// Callers take the id and name from the record returned, not the id they passed in, so a record
// with another id is handled as well.
const TProjectCategoryRec* TSnippetManager::Resolve(int32_t categoryId) const {
  return fCategories ? fCategories->ItemOrDefault(categoryId) : nullptr;
}

// Counts by the resolved category's name and skips snippets marked sfDeletedPending. A category
// with no live snippet gets no entry at all, so the list page finds no count for it and leaves it
// out.
std::vector<std::pair<std::string, int>> TSnippetManager::CountCategorySnippets() const {
  std::vector<std::pair<std::string, int>> counts;
  if (!fCategories || !fSnippets) return counts;
  for (const auto& snippet : fSnippets->Items()) {
    if (snippet->Flags & sfDeletedPending) continue;
    const TProjectCategoryRec* category = Resolve(snippet->CategoryId);
    if (!category) continue;
    auto found = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == category->Name; });
    if (found == counts.end())
      counts.emplace_back(category->Name, 1);
    else
      ++found->second;
  }
  return counts;
}

std::vector<const TEnumSnippet*> TSnippetManager::GetCategorySnippets(int32_t categoryId) const {
  std::vector<const TEnumSnippet*> list;
  if (!fSnippets) return list;
  const auto before = [](const TEnumSnippet* a, const TEnumSnippet* b) {
    if (a->Created != b->Created) return a->Created > b->Created;
    return a->Id < b->Id;
  };
  for (const auto& snippet : fSnippets->Items()) {
    if (snippet->Flags & sfDeletedPending) continue;
    const TProjectCategoryRec* category = Resolve(snippet->CategoryId);
    if (!category || category->Id != categoryId) continue;
    // Each snippet is inserted at its sorted place. With (Created, Id) pairs (5, 9), (7, 2) and
    // (5, 3) the list ends as ids 2, 3, 9. The pointers refer to the collection's own items and
    // hold only as long as those do.
    list.insert(std::upper_bound(list.begin(), list.end(), snippet.get(), before), snippet.get());
  }
  return list;
}

std::string TSnippetManager::FramesetFileName() const { return Path(snippet_names::kFramesetFile); }
std::string TSnippetManager::InfoFileName() const { return Path(snippet_names::kInfoFile); }
std::string TSnippetManager::ListFileName() const { return Path(snippet_names::kListFile); }

std::string TSnippetManager::CategoryName(int32_t categoryId) const {
  const TProjectCategoryRec* category = Resolve(categoryId);
  return category ? category->Name : std::string();
}

std::string TSnippetManager::CategoryFileName(int32_t categoryId) const {
  const TProjectCategoryRec* category = Resolve(categoryId);
  return category ? Path(snippet_names::CategoryPageFile(category->Name, category->Id)) : std::string();
}

// ---- pages -------------------------------------------------------------------

bool TSnippetManager::ReplaceFile(const std::string& target, const std::string& bytes) {
  const std::string temp = Path(snippet_names::kPageTempFile);
  if (!fFiles->WriteFile(temp, bytes)) return false;
  // Rename refuses an existing target, so the old page is removed first; if it cannot be removed,
  // the result is false. A failed write has already returned above, before the target is touched.
  if (fFiles->Exists(target) && !fFiles->Remove(target)) return false;
  return fFiles->Rename(temp, target);
}

void TSnippetManager::WriteFramePages() {
  if (!fFiles->Exists(FramesetFileName())) fFiles->WriteFile(FramesetFileName(), snippet_pages::FramesetPage());
  if (!fFiles->Exists(InfoFileName())) fFiles->WriteFile(InfoFileName(), snippet_pages::WelcomePage(fContext));
}

// Takes the category record itself rather than an id, so SyncCategories can write a page for a
// category that is not bound yet.
bool TSnippetManager::WriteCategoryPage(const std::string& fileName, const std::vector<const TEnumSnippet*>& snippets,
                                        bool withActions, const TProjectCategoryRec& category) {
  return ReplaceFile(fileName,
                     snippet_pages::CategoryPage(fContext, category.Id, category.Name, snippets, withActions));
}

std::string TSnippetManager::CategoryPageHtml(int32_t categoryId, bool withActions) const {
  const TProjectCategoryRec* category = Resolve(categoryId);
  if (!category) return {};
  return snippet_pages::CategoryPage(fContext, category->Id, category->Name, GetCategorySnippets(category->Id),
                                     withActions);
}

void TSnippetManager::WriteCategoryPageById(int32_t categoryId) {
  const TProjectCategoryRec* category = Resolve(categoryId);
  if (!category) return;
  WriteCategoryPage(Path(snippet_names::CategoryPageFile(category->Name, category->Id)),
                    GetCategorySnippets(category->Id), true, *category);
}

void TSnippetManager::WriteAllCategoryPages() {
  if (!fCategories || !fSnippets) return;
  std::vector<int32_t> ids;
  for (const auto& category : fCategories->Items()) ids.push_back(category->Id);
  for (int32_t id : ids) WriteCategoryPageById(id);
}

void TSnippetManager::WriteCategoryListPage() {
  // Removing a left-over pending file first keeps the Exists test at the end from finding old
  // content when the new write creates no file.
  if (!fPendingListFile.empty() && fFiles->Exists(fPendingListFile)) fFiles->Remove(fPendingListFile);
  fSwapTimer.stop();
  fPendingListFile = Path(snippet_names::kListTempFile);

  const auto counts = CountCategorySnippets();
  TNamedIds names;
  GetCategoryList(names);
  std::stable_sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return LessNoCase(a.first, b.first); });
  std::vector<snippet_pages::TListRow> rows;
  for (const auto& entry : names) {
    auto found = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.first == entry.first; });
    if (found != counts.end() && found->second > 0) rows.push_back({entry.second, entry.first, found->second});
  }
  fFiles->WriteFile(fPendingListFile, snippet_pages::ListPage(fContext, rows, !names.empty()));

  fSwapRetries = 0;
  fListPlaced = false;
  if (fFiles->Exists(fPendingListFile)) fSwapTimer.start();
}

void TSnippetManager::SwapListPage() {
  if (fPendingListFile.empty()) {
    fSwapTimer.stop();
    return;
  }
  bool ok = true;
  // A page already put in place whose handler asked for another try is
  // only announced again: its pending file is gone.
  if (!fListPlaced) {
    if (fFiles->Exists(ListFileName())) ok = fFiles->Remove(ListFileName());
    // Success is recorded in fListPlaced, so a retry asked for by the handler does not go on to
    // remove the page just placed.
    if (ok) ok = fListPlaced = fFiles->Rename(fPendingListFile, ListFileName());
  }
  // The handler receives ok by reference and can set it to false; that counts as a failed try and
  // brings another tick.
  if (ok && OnListPageReady) OnListPageReady(*this, ok);
  if (ok) {
    fSwapTimer.stop();
    fSwapRetries = 0;
    fPendingListFile.clear();
    return;
  }
  // The count is tested before it is raised. Failures 1 to 21 find 0 to 20 and raise it, ending at
  // 21; the 22nd finds 21, which is above 20, and goes on to the error.
  if (fSwapRetries <= kSnippetSwapRetries) {
    ++fSwapRetries;
    return;
  }
  // The pending file keeps its name: the next list write deletes it.
  fSwapTimer.stop();
  DoError(kSnippetListFailedCode, 0, snippet_pages::kListFailedText);
}

void TSnippetManager::SyncCategories(TProjectCategories* categories, bool flag) {
  if (!categories) return;
  for (const auto& [knownName, knownId] : TNamedIds(fKnownCategories)) {  // SetData below replaces the list
    const TProjectCategoryRec* current = categories->ItemById(knownId);
    if (!current) {
      // Categories with an id of 0 or below that have gone get neither an event nor a file
      // removal.
      if (knownId <= 0) continue;
      if (OnCategoryDeleted) OnCategoryDeleted(*this, knownId, flag);
      fFiles->Remove(Path(snippet_names::CategoryPageFile(knownName, knownId)));
    } else if (current->Name != knownName) {
      // The new page first, so that a browser showing the category can move to it.
      TProjectCategoryRec renamed = *current;
      WriteCategoryPage(Path(snippet_names::CategoryPageFile(renamed.Name, renamed.Id)),
                        GetCategorySnippets(renamed.Id), true, renamed);
      if (OnCategoryRenamed) OnCategoryRenamed(*this, knownId, renamed.Id);
      fFiles->Remove(Path(snippet_names::CategoryPageFile(knownName, knownId)));
    }
  }
  for (const auto& category : categories->Items()) {
    const bool known = std::any_of(fKnownCategories.begin(), fKnownCategories.end(),
                                   [&](const auto& k) { return k.second == category->Id; });
    // A category seen for the first time gets a page without snippets; WriteCategoryPageById or
    // WriteAllCategoryPages writes it with its snippets.
    if (!known)
      WriteCategoryPage(Path(snippet_names::CategoryPageFile(category->Name, category->Id)), {}, true, *category);
  }
  // Binding comes last because it overwrites fKnownCategories; done earlier, the new categories
  // would all count as known and get no page.
  SetData(fSnippets, categories);
}

void TSnippetManager::UpdateCategories(bool flag) {
  if (fCategories) SyncCategories(fCategories, flag);
  WriteCategoryListPage();
}

void TSnippetManager::Rebuild() {
  // Deleting comes first: WriteFramePages skips files that exist, and a pending list page written
  // earlier would be deleted with the rest.
  DeleteFiles();
  WriteFramePages();
  WriteCategoryListPage();
  WriteAllCategoryPages();
}

// Tries to remove every regular file of the folder, whoever wrote it, so the folder must be the
// manager's own.
void TSnippetManager::DeleteFiles() {
  for (const std::string& name : fFiles->ListFiles(fFolder)) fFiles->Remove(Path(name));
}

// ---- server changes ---------------------------------------------------------------

int32_t TSnippetManager::BoundProjectId() const {
  if (auto* replica = dynamic_cast<TEnumSnippets2*>(fSnippets)) return replica->ProjectId;
  return 0;
}

bool TSnippetManager::SendRecord(int32_t projectId, const TEnumSnippet& snippet, const std::string& categoryName) {
  if (!fClient) return false;
  const std::string text = RecordText(snippet);
  // A sum equal to the limit still goes out. With a record of 1000 bytes and a 10-byte name the
  // sum is 1074.
  if (text.size() + categoryName.size() + kRequestOverhead > kRPCMaxPacket) {
    DoError(0, 0,
            "The snippet is too large to send: " + std::to_string(text.size()) +
                " bytes, and one request carries at most " + std::to_string(kRPCMaxPacket) + " bytes");
    return false;
  }
  fClient->SnippetUpdate(projectId, text, categoryName);
  return true;
}

void TSnippetManager::AddSnippet(int32_t projectId, int32_t categoryId, const std::string& newCategoryName,
                                 const std::string& title, const std::string& sourceUrl, const std::string& content,
                                 const std::string& note, uint32_t colour, uint8_t share) {
  if (!fClient) return;
  TEnumSnippet snippet;
  snippet.CategoryId = categoryId;
  snippet.SourceUrl = sourceUrl;
  snippet.Caption = title;
  snippet.NoteText = note;
  snippet.Content = content;
  // The setters are needed because the field names are crossed: assigning to snippet.Colour
  // directly would cut the 32-bit background colour to 8 bits.
  SetSnippetBackColour(snippet, colour);
  SetSnippetShare(snippet, share);
  snippet.CreatorId = snippet.ModifierId = fClient->GetUserId();

  TKeywordStats stats;
  stats.AddKeywordsText(fProject ? fProject->Keywords : std::string());
  stats.ScanText(content, 2);
  snippet.AutoKeywords = stats.GetFoundSummary(true);
  for (int i = 0; i < 5; ++i) snippet.Measures[i] = static_cast<int16_t>(stats.GetStatistic(i));
  SendRecord(projectId, snippet, categoryId < 0 ? newCategoryName : std::string());
}

void TSnippetManager::UpdateSnippetNote(int32_t snippetId, const std::string& title, const std::string& note) {
  if (!fSnippets || !fProject) return;
  const TEnumSnippet* stored = fSnippets->FindById(snippetId);
  if (!stored) return;
  // The edit is made on a copy, so the bound record keeps its old caption and note until the
  // replica itself changes.
  TEnumSnippet changed;
  changed.Assign(*stored);
  changed.Caption = title;
  changed.NoteText = note;
  SendRecord(BoundProjectId(), changed, {});
}

void TSnippetManager::DeleteSnippet(int32_t snippetId) {
  // IsPersonalProject dereferences fProject, and a non-null fProject also means that a
  // TEnumSnippets2 with a project id is bound.
  if (!fClient || !fProject) return;
  const bool permanently = fClient->IsAdministrator() || IsPersonalProject(*fProject);
  fClient->SnippetDelete(BoundProjectId(), PackedId(snippetId), permanently ? 2 : 1);
}

void TSnippetManager::MoveSnippet(int32_t snippetId, int32_t targetProjectId, int32_t categoryId,
                                  const std::string& newCategoryName) {
  if (!fClient) return;
  const int32_t bound = BoundProjectId();
  // A move inside the bound project is a category change; across projects it is the transfer that
  // CopySnippet also uses, with 2 in place of the copy's 1.
  if (targetProjectId == bound)
    fClient->SnippetChangeCategory(bound, categoryId, PackedId(snippetId), newCategoryName);
  else
    fClient->SnippetTransfer(bound, targetProjectId, 2, newCategoryName, PackedId(snippetId), categoryId);
}

void TSnippetManager::CopySnippet(int32_t snippetId, int32_t targetProjectId, int32_t categoryId,
                                  const std::string& newCategoryName) {
  if (!fClient) return;
  fClient->SnippetTransfer(BoundProjectId(), targetProjectId, 1, newCategoryName, PackedId(snippetId), categoryId);
}

void TSnippetManager::GetSnippetText(int32_t snippetId, std::string& title, std::string& note,
                                     std::string& sourceUrl) const {
  const TEnumSnippet* snippet = fSnippets ? fSnippets->FindById(snippetId) : nullptr;
  // This covers an unbound collection as well as an unknown id; the caller's strings keep their
  // contents, so they should be set beforehand.
  if (!snippet) return;
  title = snippet->Caption;
  note = snippet->NoteText;
  sourceUrl = snippet->SourceUrl;
}
