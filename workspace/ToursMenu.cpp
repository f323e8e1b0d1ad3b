/*
 * Turns a selected item into a tour entry and sends it to the server side through the client,
 * either for an existing tour or together with a new one. TourEntryFor decides which kind and id
 * stand for the item, and the text functions pack entries and headers into versioned blocks. The
 * menu's two handlers are thin wrappers over AddItemToTour and NewTourWithItem, which ask for the
 * item only when they run.
 */
#include "workspace/ToursMenu.h"

#include <QMenu>

#include "core/VersionedRecord.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumResources.h"
#include "core/records/EnumSnippets.h"
#include "core/records/EnumURLs.h"
#include "rpc/BrowserClient.h"
#include "rpc/CollectionDisplay.h"
#include "ui/adapters/MenuModelFill.h"
#include "workspace/FTourProps.h"

namespace {
// These numbers are written into ItemKind, and the tours tree reads them back with its own
// TEntryKind, so the two lists must agree.
enum TTourEntryKind : uint8_t { tekBookmark = 1, tekResource = 2, tekSnippet = 3 };
}  // namespace

// The lowest byte comes first: 258 gives the bytes 2, 1, 0, 0. The unsigned cast keeps the shift
// plain for negative values, so -1 gives four bytes of 255.
std::string PackInt32s(const std::vector<int32_t>& values) {
  std::string out;
  out.reserve(values.size() * 4);
  for (int32_t value : values)
    for (int shift = 0; shift < 32; shift += 8)
      out.push_back(static_cast<char>((static_cast<uint32_t>(value) >> shift) & 0xFF));
  return out;
}

bool TourEntryFor(const TProxyRecord& item, const TEnumBookmarks* bookmarks, TEnumTourSite& entry) {
  // Reset first, so a false result leaves no values from an earlier call.
  entry = {};
  if (const TEnumBookmark* bookmark = item.Bookmark()) {
    entry.ItemKind = tekBookmark;  // a visited page too: the row is a bookmark record
    entry.ItemId = static_cast<uint32_t>(bookmark->Id);
  } else if (const TEnumResource* resource = item.Resource()) {
    entry.ItemKind = tekResource;
    entry.ItemId = static_cast<uint32_t>(resource->Id);
  } else if (const TEnumSnippet* snippet = item.Snippet()) {
    entry.ItemKind = tekSnippet;
    entry.ItemId = static_cast<uint32_t>(snippet->Id);
  } else if (const TEnumUrl* visit = item.Url()) {
    // A visit is added as the bookmark of exactly its URL, or not at all.
    const int index = bookmarks ? bookmarks->IndexOfURL(visit->Url) : -1;
    if (index < 0) return false;
    entry.ItemKind = tekBookmark;
    entry.ItemId = static_cast<uint32_t>(bookmarks->GetItem(index)->Id);
  } else {
    return false;
  }
  return true;
}

std::string TourEntriesText(const TEnumTourSite& entry) { return TourEntriesText(std::vector<TEnumTourSite>{entry}); }

std::string TourEntriesText(const std::vector<TEnumTourSite>& entries) {
  TEnumTour holder;
  // The holder owns its entries, so it gets copies and the caller's stay untouched.
  for (const TEnumTourSite& entry : entries) holder.Sites.push_back(std::make_unique<TEnumTourSite>(entry));
  std::string out;
  SaveBlockToStr(kRecordVersion, TEnumTour::SitesTag, [&](TStream& s, uint16_t v) { holder.WriteSites(s, v); }, out);
  return out;
}

std::string TourHeaderRecord(const TEnumTour& tour) {
  std::string out;
  SaveBlockToStr(kRecordVersion, TEnumTour::HeaderTag, [&](TStream& s, uint16_t v) { tour.WriteHeader(s, v); }, out);
  return out;
}

bool AddItemToTour(const TAddToTour& context, int32_t tourId) {
  TEnumTourSite entry;
  if (tourId <= 0 || !context.Client || !context.SelectedItem ||
      !TourEntryFor(context.SelectedItem(), context.Bookmarks, entry))
    return false;
  context.Client->ToursUpdateSite(context.ProjectId, tourId, TourEntriesText(entry), {});
  return true;
}

bool NewTourWithItem(const TAddToTour& context) {
  TEnumTourSite entry;
  // The entry is settled before the dialog opens; a selection that changes meanwhile does not
  // alter what is added.
  if (!context.Client || !context.Tours || !context.SelectedItem ||
      !TourEntryFor(context.SelectedItem(), context.Bookmarks, entry))
    return false;
  TTourPropsForm dialog(*context.Tours, context.Client->Folders, context.DialogOwner.data());
  dialog.SetProject(context.ProjectId);
  if (!dialog.Execute()) return false;
  context.Client->ToursUpdate(context.ProjectId, TourHeaderRecord(dialog.Tour()), TourEntriesText(entry));
  return true;
}

void FillAddToTourMenu(QMenu& menu, const TAddToTour& context) {
  ClearMenu(&menu);
  TMenuModelItem model;
  // Both handlers copy the context, as they run after this call has returned. The client, tours
  // and bookmarks it points to must still exist then.
  BuildToursMenu(
      model, context.Tours, [context](const TMenuModelItem&) { NewTourWithItem(context); },
      [context](const TMenuModelItem& item) {
        if (item.Tag > 0) AddItemToTour(context, static_cast<int32_t>(item.Tag));
      });
  FillMenuFromModel(&menu, model);
}
