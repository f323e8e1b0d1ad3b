// TDWTable: the record cursor: positioning, ordering by an index, search by
// key, and the changes (append, edit, post, delete, empty).
//
// Post and Delete run inside a savepoint of the block cache: when a step
// fails, every block they touched is put back, the in-memory arrays are
// left (or put back) as they were, and the call returns false having
// changed nothing in the table.
#include <fmt/printf.h>

#include "core/ErrorRec.h"
#include "core/debug.h"
#include "storage/odwtable.h"

using namespace table;

uint32_t TDWTable::SlotAt(int32_t position) const {
  return curIndex_ < 0 ? master_.At(position - 1) : index_[curIndex_].At(position - 1);
}

int32_t TDWTable::PositionOfSlot(uint32_t slot) const {
  const TRankSeq& seq = curIndex_ < 0 ? master_ : index_[curIndex_];
  return static_cast<int32_t>(seq.RankOf(slot)) + 1;
}

int32_t TDWTable::MasterPos() const {
  return cur_.Slot != kNoSlot && master_.Contains(cur_.Slot) ? static_cast<int32_t>(master_.RankOf(cur_.Slot)) + 1 : 0;
}

bool TDWTable::RereadAt(int32_t position) {
  ClearRecord(cur_);
  pos_ = position;
  if (position < 1 || position > RecordCount()) return true;
  cur_.Slot = SlotAt(position);
  return ReadRecord(address_[cur_.Slot], cur_);
}

bool TDWTable::SetRecNo(int32_t position) {
  if (!block0_) return false;
  if ((state_ == dsEdit || state_ == dsInsert) && !Post()) return false;
  if (position == pos_) return true;
  return RereadAt(position);
}

int TDWTable::FindIndexForFields(const std::string& names) const {
  std::vector<int> fields = ParseFieldList(fieldDefs_, names);
  if (fields.empty()) return -1;
  for (int i = 0; i < indexDefs_.Count(); ++i) {
    const TIndexDef* def = indexDefs_.GetItem(i);
    if (def->KeyCount < fields.size()) continue;
    bool leading = true;
    for (size_t k = 0; k < fields.size() && leading; ++k) leading = def->KeyFields[k] == fields[k];
    if (leading) return i;
  }
  return -1;
}

void TDWTable::SetIndexFieldNames(const std::string& names) {
  if (names == curNames_) return;
  pos_ = MasterPos();
  curIndex_ = -1;
  curNames_.clear();
  int index = FindIndexForFields(names);
  if (index < 0) return;
  curIndex_ = index;
  curNames_ = names;
  if (pos_ > 0) pos_ = PositionOfSlot(cur_.Slot);
}

bool TDWTable::SearchIndex(int index, TRecordView key, int keyCount, bool caseInsensitive, size_t& rank) {
  // The prefixes settle a comparison only where they were made for it: the
  // index's own case rule and at least its first key field.
  const TIndexDef* def = indexDefs_.GetItem(index);
  bool usePrefix = keyCount > 0 && caseInsensitive == ((def->Options & ixCaseInsensitive) != 0) && EnsurePrefixes(index);
  uint64_t keyPrefix = usePrefix ? KeyPrefix(index, key.Data) : 0;
  bool ok = true;
  auto less = [&](uint32_t slot, uint64_t prefix) -> int {
    if (usePrefix && prefix != keyPrefix) return prefix < keyPrefix ? 1 : 0;
    int c = CompareSlot(slot, key, index, keyCount, caseInsensitive, ok);
    return !ok ? -1 : c < 0 ? 1 : 0;
  };
  return index_[index].LowerBound(less, rank);
}

bool TDWTable::SearchAndGo(int index, TRecordBuffer& key, int keyCount, bool caseInsensitive) {
  size_t rank = 0;
  TRecordView view{key.Data.data(), &key};
  if (!SearchIndex(index, view, keyCount, caseInsensitive, rank)) return false;
  bool found = false;
  if (rank < index_[index].Size()) {
    bool ok = true;
    found = CompareSlot(index_[index].At(rank), view, index, keyCount, caseInsensitive, ok) == 0;
    if (!ok) return false;
  }
  if (!SetRecNo(static_cast<int32_t>(rank) + 1)) return false;
  return found;
}

bool TDWTable::FindKey(const std::vector<TVariant>& values) {
  if (!block0_ || curIndex_ < 0) return false;
  if ((state_ == dsEdit || state_ == dsInsert) && !Post()) return false;
  const TIndexDef* def = indexDefs_.GetItem(curIndex_);
  TRecordBuffer& key = key_;
  ClearRecord(key);
  // Only the key fields given a value take part in the comparison, so a
  // leading part of a key finds the first record that starts with it.
  int count = static_cast<int>(std::min<size_t>(values.size(), def->KeyCount));
  for (int k = 0; k < count; ++k) SetValue(def->KeyFields[k], values[k], key);
  return SearchAndGo(curIndex_, key, count, def->Options & ixCaseInsensitive);
}

bool TDWTable::Locate(const std::string& names, const TVariant& value, uint8_t caseInsensitive) {
  if (!block0_) return false;
  int index = FindIndexForFields(names);
  if (index < 0) return false;
  const TIndexDef* def = indexDefs_.GetItem(index);
  if (def->KeyCount != 1 && !value.IsArray()) return false;
  if ((state_ == dsEdit || state_ == dsInsert) && !Post()) return false;
  if (curIndex_ != index) {
    int32_t master = MasterPos();
    curIndex_ = index;
    pos_ = master > 0 ? PositionOfSlot(cur_.Slot) : 0;
  }
  curNames_ = def->Fields;
  TRecordBuffer& key = key_;
  ClearRecord(key);
  int count = 1;
  if (value.IsArray()) {
    count = static_cast<int>(std::min<size_t>(value.Items().size(), def->KeyCount));
    for (int k = 0; k < count; ++k) SetValue(def->KeyFields[k], value.Items()[k], key);
  } else {
    SetValue(def->KeyFields[0], value, key);
  }
  return SearchAndGo(index, key, count, caseInsensitive != 0);
}

// ---------------------------------------------------------------------------
// Changes.

void TDWTable::Append() {
  if (!block0_) return;
  ClearRecord(cur_);
  ClearRecord(saved_);
  state_ = dsInsert;
}

void TDWTable::Edit() {
  // Only a stored record can be edited; a second Edit keeps the first copy.
  if (!block0_ || cur_.Address == 0 || state_ != dsBrowse) return;
  saved_.Data = cur_.Data;
  saved_.Address = cur_.Address;
  saved_.Slot = cur_.Slot;
  saved_.HasBlob = 0;
  state_ = dsEdit;
}

void TDWTable::SetAutoInc(TRecordBuffer& buffer) {
  for (int f = 0; f < fieldDefs_.Count(); ++f) {
    const TFieldDef* def = fieldDefs_.GetItem(f);
    if (def->DataType != ftAutoInc) continue;
    uint8_t* p = buffer.Data.data() + def->Offset;
    int32_t value = Ld32(p), last = HGet(hdr::AutoInc);
    if (value == 0) {
      value = static_cast<int32_t>(static_cast<uint32_t>(last) + 1);
      St32(p, value);
      HSet(hdr::AutoInc, value);
    } else if (value > last) {
      HSet(hdr::AutoInc, value);
    }
    return;
  }
}

uint32_t TDWTable::NewSlot(int32_t address) {
  if (!freeSlots_.empty()) {
    uint32_t slot = freeSlots_.back();
    freeSlots_.pop_back();
    address_[slot] = address;
    return slot;
  }
  address_.push_back(address);
  return static_cast<uint32_t>(address_.size() - 1);
}

void TDWTable::GrowArrays(int32_t recordsBefore) {
  // Every array of a table gets the same capacity: ((n + 2) OR 15) entries.
  int32_t capacity = ((recordsBefore + 2) | 15) * 4;
  HSet(hdr::MasterSize, capacity);
  for (int i = 0; i < indexDefs_.Count(); ++i) {
    HSet(hdr::I2M + 8 * i, capacity);
    HSet(hdr::M2I + 8 * i, capacity);
  }
}

// Finds the rank of the record in every index. A new record is only
// searched for (the caller inserts it). An edited record keeps its rank
// when it still orders between its neighbours; otherwise it is taken out
// and searched for among the others, so it never meets itself. A failure
// puts every index back.
bool TDWTable::PlaceInIndexes(bool insert, uint32_t slot, std::array<size_t, kMaxIndexes>& ranks) {
  TRecordView key{cur_.Data.data(), &cur_};
  std::array<size_t, kMaxIndexes> old{};
  int count = indexDefs_.Count();
  int i = 0;
  bool ok = true;
  for (; i < count && ok; ++i) {
    const TIndexDef* def = indexDefs_.GetItem(i);
    bool ci = def->Options & ixCaseInsensitive;
    TRankSeq& seq = index_[i];
    if (insert) {
      ok = SearchIndex(i, key, def->KeyCount, ci, ranks[i]);
      continue;
    }
    size_t d = seq.RankOf(slot);
    old[i] = ranks[i] = d;
    bool inPlace = true;
    if (d > 0) inPlace = CompareSlot(seq.At(d - 1), key, i, def->KeyCount, ci, ok) <= 0;
    if (ok && inPlace && d + 1 < seq.Size()) inPlace = CompareSlot(seq.At(d + 1), key, i, def->KeyCount, ci, ok) >= 0;
    if (!ok || inPlace) continue;
    seq.Erase(d);
    size_t q = d;
    ok = SearchIndex(i, key, def->KeyCount, ci, q);
    seq.Insert(ok ? q : d, slot);
    ranks[i] = ok ? q : d;
  }
  if (ok || insert) return ok;
  for (int j = 0; j < i; ++j) {
    if (ranks[j] == old[j]) continue;
    index_[j].Erase(ranks[j]);
    index_[j].Insert(old[j], slot, KeyPrefix(j, saved_.Data.data()));
  }
  return false;
}

bool TDWTable::Post() {
  if (state_ != dsEdit && state_ != dsInsert) {
    SetLastErr(6000, 0, "Not in edit/insert mode");
    return false;
  }
  if (changeGate_ && !changeGate_()) return false;
  const bool insert = state_ == dsInsert;
  uint32_t slot = insert ? kNoSlot : saved_.Slot;
  postBackup_.assign(cur_.Data.begin(), cur_.Data.end());
  int32_t addressBefore = cur_.Address;
  std::array<size_t, kMaxIndexes> ranks{};

  cache_.BeginSavepoint();
  if (insert) SetAutoInc(cur_);
  bool ok = WriteNewBlobs(cur_) && WriteRecord(cur_);
  if (ok && !insert) ok = FreeReplacedBlobs() && FreeRecord(address_[slot]);
  if (ok) ok = PlaceInIndexes(insert, slot, ranks);
  if (!ok) {
    TDoErrorRec failure = LastErr();
    cache_.RollbackSavepoint();
    cur_.Data.assign(postBackup_.begin(), postBackup_.end());
    cur_.Address = addressBefore;
    LastErr() = failure;
    if (TraceOn) DSA("TDWTable.Post failed in %s: %d %s", fileName_, failure.Code, failure.Text);
    return false;
  }
  cache_.CommitSavepoint();

  int32_t n = RecordCount();
  if (insert) {
    GrowArrays(n);
    slot = NewSlot(cur_.Address);
    master_.Insert(static_cast<size_t>(n), slot);
    for (int i = 0; i < indexDefs_.Count(); ++i) index_[i].Insert(ranks[i], slot, KeyPrefix(i, cur_.Data.data()));
    HSet(hdr::NumRecords, n + 1);
  } else {
    address_[slot] = cur_.Address;
    for (int i = 0; i < indexDefs_.Count(); ++i) index_[i].SetPrefix(ranks[i], KeyPrefix(i, cur_.Data.data()));
    cache_.TouchRange(block0_, 0, 0);  // the header is written at the next flush
  }
  cur_.Slot = slot;
  arraysChanged_ = true;
  ClearRecord(saved_);
  state_ = dsBrowse;
  // The cursor moves to the record: an edit keeps its master position, an
  // insert is the last one; in an index's order the rank just found.
  if (curIndex_ >= 0) pos_ = static_cast<int32_t>(ranks[curIndex_]) + 1;
  else if (insert) pos_ = n + 1;
  else pos_ = static_cast<int32_t>(master_.RankOf(slot)) + 1;
  if (eager_) AutoFlush();
  return true;
}

void TDWTable::Cancel() {
  if (!block0_ || (state_ != dsEdit && state_ != dsInsert)) return;
  state_ = dsBrowse;
  ClearRecord(saved_);
  RereadAt(pos_);
}

bool TDWTable::Delete() {
  if (!block0_) return false;
  if (state_ == dsEdit || state_ == dsInsert) {
    // Deleting drops what was being edited or inserted.
    state_ = dsBrowse;
    ClearRecord(saved_);
    int32_t position = pos_;
    if (!RereadAt(position)) return false;
  }
  int32_t n = RecordCount();
  if (pos_ < 1 || pos_ > n) {
    SetLastErr(6001, 0, "Record to delete outside range");
    return false;
  }
  if (changeGate_ && !changeGate_()) return false;
  uint32_t slot = SlotAt(pos_);
  TRecordBuffer stored;
  ClearRecord(stored);
  if (!ReadRecord(address_[slot], stored)) return false;

  cache_.BeginSavepoint();
  if (!FreeRecordBlobs(stored) || !FreeRecord(address_[slot])) {
    TDoErrorRec failure = LastErr();
    cache_.RollbackSavepoint();
    LastErr() = failure;
    return false;
  }
  cache_.CommitSavepoint();

  master_.Erase(master_.RankOf(slot));
  for (int i = 0; i < indexDefs_.Count(); ++i) index_[i].Erase(index_[i].RankOf(slot));
  address_[slot] = 0;
  freeSlots_.push_back(slot);
  HSet(hdr::NumRecords, n - 1);
  arraysChanged_ = true;
  bool ok = RereadAt(pos_);
  if (eager_) AutoFlush();
  return ok;
}

bool TDWTable::DeleteRange(int32_t first, int32_t last) {
  if (!block0_) return false;
  if (first < 1) first = 1;
  int32_t count = std::min(last, RecordCount()) - first + 1;
  for (int32_t i = 0; i < count; ++i)
    if (!SetRecNo(first) || !Delete()) return false;
  cache_.TouchRange(block0_, 0, 0);  // the header is written at the next flush
  if (eager_) AutoFlush();
  return SetRecNo(first);
}

bool TDWTable::EmptyTable() {
  if (!block0_) return false;
  if (changeGate_ && !changeGate_()) return false;
  state_ = dsBrowse;
  cache_.BeginSavepoint();
  if (!AppendChain(hdr::Data, hdr::Spare) || !AppendChain(hdr::Blob, hdr::Spare) ||
      !AppendChain(hdr::Index, hdr::Spare)) {
    TDoErrorRec failure = LastErr();
    cache_.RollbackSavepoint();
    LastErr() = failure;
    return false;
  }
  cache_.CommitSavepoint();
  // The blocks keep their chunks (a compaction gets the space back); the
  // autoinc counter is kept so that no id is handed out twice.
  HSet(hdr::NumRecords, 0);
  HSet(hdr::MasterSize, 0);
  HSet(hdr::MasterAddr, 0);
  for (int i = 0; i < kMaxIndexes; ++i)
    for (int at : {hdr::I2M + 8 * i, hdr::M2I + 8 * i}) {
      HSet(at, 0);
      HSet(at + 4, 0);
    }
  ClearArrays(true);
  ClearRecord(saved_);
  RereadAt(1);
  if (eager_) AutoFlush();
  return true;
}
