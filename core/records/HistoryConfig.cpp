/*
 * Streams the history window's settings as a fixed sequence of fields with nothing to mark them,
 * so each reader has to mirror its writer's order exactly. Writers put out the newest layout in
 * full; readers take the enclosing record's version and hand it down to the nested parts.
 */
#include "core/records/HistoryConfig.h"

#include "core/VersionedRecord.h"

namespace {

// The selection's u8 is written after its 8 bytes.
void WriteSelection(TStream& s, const THistorySelection& sel) {
  WriteI32(s, sel.Value);
  WriteBuffer(s, sel.Data.data(), sel.Data.size());
  WriteU8(s, sel.Flag);
}

void ReadSelection(TStream& s, uint16_t version, THistorySelection& sel) {
  sel.Value = ReadI32(s);
  ReadBuffer(s, sel.Data.data(), sel.Data.size());
  // Up to version 17 the selection ends with its 8 bytes, so an ungated read would swallow the
  // first byte of the next field.
  if (version > 17) sel.Flag = ReadU8(s);
}

}  // namespace

void THistoryViewOptions::WriteToStream(TStream& s) const {
  WriteI32(s, ViewMode);
  WriteI32(s, SortMode);
  WriteStr(s, UserFilter);
  WriteSelection(s, Selection);
  WriteI32(s, FontSize);
}

void THistoryViewOptions::ReadFromStream(TStream& s, uint16_t version) {
  ViewMode = ReadI32(s);
  SortMode = ReadI32(s);
  ReadStr(s, UserFilter);
  ReadSelection(s, version, Selection);
  // The gates differ: a version 16 view has a font size but no selection flag.
  if (version > 15) FontSize = ReadI32(s);
}

void THistoryConfig::WriteToStream(TStream& s) const {
  WriteU8(s, Marker);
  for (int32_t v : Bounds) WriteI32(s, v);
  WriteI32(s, Top);
  WriteI32(s, Left);
  WriteI32(s, TabIndex);
  for (const auto& view : Views) view.WriteToStream(s);
  WriteSelection(s, UrlSelection);
  WriteI32(s, UrlValue);
  WriteU8(s, BasePanelHidden);
}

void THistoryConfig::ReadFromStream(TStream& s, uint16_t version) {
  Marker = ReadU8(s);
  for (int32_t& v : Bounds) v = ReadI32(s);
  Top = ReadI32(s);
  Left = ReadI32(s);
  TabIndex = ReadI32(s);
  for (auto& view : Views) view.ReadFromStream(s, version);
  ReadSelection(s, version, UrlSelection);
  if (version > 17) UrlValue = ReadI32(s);
  if (version > 62) BasePanelHidden = ReadU8(s);
}
