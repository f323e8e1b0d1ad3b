/*
 * Keeps an ordered list of owned columns and derives from it a list of the visible ones, which
 * points into the same column objects. Edits to the columns are silent by themselves; a listener
 * hears of them through Changed, which rebuilds the derived list before it calls out. A stored
 * text is first read into a temporary layout, so the live one is touched only after the whole
 * record has loaded.
 */
#include "core/ColumnListProps.h"

#include "core/VersionedRecord.h"
#include "core/records/RecordTags.h"

namespace {

// The smallest stored column: an empty caption (2), two i32 and a byte.
constexpr int64_t kMinColumnBytes = 2 + 4 + 4 + 1;

}  // namespace

void TColumnListProps::Add(const std::string& caption, int32_t width, bool visible, int32_t fieldIndex) {
  auto prop = std::make_unique<TColumnProp>();
  prop->Caption = caption;
  prop->Width = width;
  prop->Visible = visible;
  prop->FieldIndex = fieldIndex;
  AddProp(std::move(prop));
}

int TColumnListProps::AddProp(std::unique_ptr<TColumnProp> prop) {
  fColumns.push_back(std::move(prop));
  return Count() - 1;
}

TColumnProp* TColumnListProps::Items(int position) const {
  return position >= 0 && position < Count() ? fColumns[static_cast<size_t>(position)].get() : nullptr;
}

// The target is the position after the removal: moving 0 to 2 in A, B, C first leaves B, C and
// then inserts at the end, giving B, C, A.
bool TColumnListProps::Move(int from, int to) {
  if (!Items(from) || !Items(to)) return false;
  auto prop = std::move(fColumns[static_cast<size_t>(from)]);
  fColumns.erase(fColumns.begin() + from);
  fColumns.insert(fColumns.begin() + to, std::move(prop));
  return true;
}

// The visible list holds raw pointers into the columns, so it is emptied before they are
// destroyed.
void TColumnListProps::Clear() {
  fVisible.clear();
  fColumns.clear();
}

// Assigning a layout to itself skips the copy, because Clear would destroy the source; the
// notification still goes out.
void TColumnListProps::Assign(const TColumnListProps& other, bool notify) {
  if (&other != this) {
    Clear();
    for (const auto& prop : other.fColumns) AddProp(std::make_unique<TColumnProp>(*prop));
  }
  if (notify) Changed(ccrAssigned, 0, 0);
}

bool TColumnListProps::IsEqual(const TColumnListProps& other) const {
  if (Count() != other.Count()) return false;
  for (size_t i = 0; i < fColumns.size(); ++i)
    if (!fColumns[i]->IsEqual(*other.fColumns[i])) return false;
  return true;
}

const TVisibleColumns& TColumnListProps::VisibleColumns() {
  fVisible.clear();
  for (const auto& prop : fColumns)
    if (prop->Visible) fVisible.push_back({prop->Caption, prop.get()});
  return fVisible;
}

void TColumnListProps::Changed(int32_t reason, int32_t value, int32_t index) {
  TColumnChange change;
  change.Reason = reason;
  change.Index = index;
  change.Value = value;
  // The listener gets a pointer to the member list, whose contents hold only until the next
  // rebuild or Clear.
  change.VisibleColumns = &VisibleColumns();
  if (OnChange) OnChange(change);
}

void TColumnListProps::SaveToStream(TStream& s, uint16_t) const {
  WriteU32(s, static_cast<uint32_t>(fColumns.size()));
  for (const auto& prop : fColumns) {
    WriteStr(s, prop->Caption);
    WriteI32(s, prop->FieldIndex);
    WriteI32(s, prop->Width);
    WriteU8(s, prop->Visible ? 1 : 0);
  }
}

void TColumnListProps::LoadFromStream(TStream& s, uint16_t) {
  Clear();
  const uint32_t count = ReadU32(s);
  // With 25 bytes left at most two columns fit (25 / 11), so a count of 3 is refused before any
  // column is built.
  if (count > s.Remaining() / kMinColumnBytes) {
    s.MarkFailed();
    throw EStreamError("column count beyond the record");
  }
  for (uint32_t i = 0; i < count; ++i) {
    auto prop = std::make_unique<TColumnProp>();
    ReadStr(s, prop->Caption);
    prop->FieldIndex = ReadI32(s);
    prop->Width = ReadI32(s);
    prop->Visible = ReadU8(s) != 0;
    AddProp(std::move(prop));
  }
  Changed(ccrLoaded, 0, 0);
}

bool LoadColumnProps(const std::string& text, TColumnListProps& layout) {
  if (text.empty()) return true;
  TColumnListProps stored;
  if (!LoadBlockFromStr(text, rtColumnListProps,
                        [&](TStream& s, uint16_t version) { stored.LoadFromStream(s, version); }))
    return false;
  if (!layout.IsEqual(stored)) layout.Assign(stored, true);
  return true;
}
