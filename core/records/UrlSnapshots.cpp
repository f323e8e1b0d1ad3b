/*
 * Streams named sets of pages, singly or as a list in which each snapshot is wrapped as a tagged
 * record. Both readers replace what the object held, and they choose the layout by version, with
 * 108 as the dividing line.
 */
#include "core/records/UrlSnapshots.h"

#include "core/records/RecordCollection.h"
#include "core/records/RecordIO.h"

using namespace recio;

void TUrlSnapshot::WriteToStream(TStream& s, uint16_t version) const {
  Put(s, Title);
  Put(s, static_cast<uint32_t>(Entries.size()));
  for (const auto& entry : Entries) {
    Put(s, entry.Kind);
    Put(s, entry.Url);
  }
}

void TUrlSnapshot::ReadFromStream(TStream& s, uint16_t version) {
  if (version >= 108) {
    Get(s, Title);
  } else {
    // Set explicitly so that a reused object does not keep its earlier title.
    Title = kUntitled;
  }
  uint32_t count = GetCount(s, 3);  // kind byte and an empty string
  Entries.assign(count, {});
  for (auto& entry : Entries) {
    Get(s, entry.Kind);
    Get(s, entry.Url);
  }
}

TURLSnapshotRec* TUrlSnapshot::GetEntry(int index) {
  return index >= 0 && index < Count() ? &Entries[index] : nullptr;
}

// The pointer is good only until Entries next grows or is cleared, as growth may move the
// elements.
TURLSnapshotRec* TUrlSnapshot::AddEntry() {
  Entries.emplace_back();
  return &Entries.back();
}

void TUrlSnapshots::WriteToStream(TStream& s, uint16_t version) const {
  Put(s, static_cast<uint32_t>(Items.size()));
  for (const auto& item : Items) PutRecord(s, version, TUrlSnapshot::Tag, item);
}

void TUrlSnapshots::ReadFromStream(TStream& s, uint16_t version) {
  // Without this, resize would keep old snapshots, and GetRecord would read into used objects.
  Items.clear();
  // Before 108 no count is read, because those bytes already belong to the single snapshot.
  uint32_t count = version >= 108 ? GetCount(s, records_detail::MinEntryBytes(version)) : 1;
  Items.resize(count);
  for (auto& item : Items) GetRecord(s, version, TUrlSnapshot::Tag, item);
}

TUrlSnapshot* TUrlSnapshots::GetItem(int index) {
  return index >= 0 && index < Count() ? &Items[index] : nullptr;
}

TUrlSnapshot* TUrlSnapshots::AddNew() {
  Items.emplace_back();
  return &Items.back();
}
