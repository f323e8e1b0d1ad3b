// Field readers of a table row, in the types the server's records use, and
// whether a row is open for writing (after Edit or Append).
#pragma once

#include <cstdint>
#include <string>

#include "storage/odwtable.h"

inline int32_t IntField(TDWDataSet* t, const char* name) {
  return static_cast<int32_t>(t->GetFieldValue(name).AsInteger());
}
inline std::string TextField(TDWDataSet* t, const char* name) { return t->GetFieldValue(name).AsString(); }
inline bool Editable(TDWDataSet* t) { return t->State() == TDWTable::dsEdit || t->State() == TDWTable::dsInsert; }
