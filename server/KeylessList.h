// A record list that also takes the records without an id when it reads a
// list stream: the navigation entries a client submits before the server
// gives them ids, or the link-summary bookmarks announced although their
// rows could not be stored. A client's own collection leaves such records
// out (core/records/RecordCollection.h).
#pragma once

#include <cstdint>

#include "core/Streams.h"
#include "core/records/EnumBookmarks.h"
#include "core/records/EnumResources.h"
#include "core/records/EnumSnippets.h"
#include "core/records/EnumURLs.h"
#include "core/records/RecordCollection.h"

template <class List, class Rec>
class TKeylessList : public List {
 protected:
  TItemRead ReadListItem(TStream& s, uint16_t version, Rec& rec) override {
    return records_detail::ReadListEntry(s, version, this->ItemTag(),
                                         [this, &rec](TStream& p, uint16_t v) { this->ReadItem(p, v, rec); });
  }
};

// The lists clients submit: new records come without ids.
using TSubmittedBookmarks = TKeylessList<TEnumBookmarks, TEnumBookmark>;
using TSubmittedResources = TKeylessList<TEnumResources, TEnumResource>;
using TSubmittedSnippets = TKeylessList<TEnumSnippets, TEnumSnippet>;
using TSubmittedUrls = TKeylessList<TEnumURLs, TEnumUrl>;
