// The stored layout of a report view's columns: for each column its caption,
// whether it is shown, its width in pixels and the field of the view's rows
// it displays, in display order. Stored as a versioned record of type 65:
//
//   u32 count, then per column: caption (string), i32 field index,
//   i32 width, u8 visible (0 or 1)
//
// The writer ignores the version it is given; the reader reads the same
// fields for every version and refuses a count the remaining bytes cannot
// hold. Views follow changes through OnChange.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Streams.h"

struct TColumnProp {
  bool Visible = true;
  int32_t Width = 0;       // pixels
  int32_t FieldIndex = 0;  // the field of the view's rows shown
  std::string Caption;

  void Assign(const TColumnProp& other) { *this = other; }
  // Compares everything but the caption.
  bool IsEqual(const TColumnProp& other) const {
    return Visible == other.Visible && Width == other.Width && FieldIndex == other.FieldIndex;
  }
};

// The visible columns: each caption with its column.
struct TVisibleColumn {
  std::string Caption;
  TColumnProp* Prop = nullptr;
};
using TVisibleColumns = std::vector<TVisibleColumn>;

// Why OnChange was called.
enum TColumnChangeReason : int32_t {
  ccrWidth = 0,      // the column editor changed a width (Index: the column, Value: the width)
  ccrVisible = 1,    // a column was shown (Value 1) or hidden (Value 0)
  ccrMoved = 2,      // a column moved (Index: its old position, Value: its new one)
  ccrCancelled = 3,  // editing was cancelled and the layout put back
  ccrLoaded = 4,     // LoadFromStream finished
  ccrAssigned = 5,   // Assign with notification
};

struct TColumnChange {
  int32_t Reason = 0;
  int32_t Index = 0;
  int32_t Value = 0;
  const TVisibleColumns* VisibleColumns = nullptr;  // freshly rebuilt
};

class TColumnListProps {
 public:
  std::function<void(const TColumnChange&)> OnChange;

  void Add(const std::string& caption, int32_t width, bool visible, int32_t fieldIndex);
  // Appends a column, which the layout then owns; returns its position.
  int AddProp(std::unique_ptr<TColumnProp> prop);
  // The column at the position; null outside 0..Count()-1.
  TColumnProp* Items(int position) const;
  int Count() const { return static_cast<int>(fColumns.size()); }
  // Moves a column to another position; false when either is out of range.
  bool Move(int from, int to);
  void Clear();
  // Copies of the other layout's columns; with notify, then reason 5.
  void Assign(const TColumnListProps& other, bool notify);
  // Same count and every pair equal (captions not compared).
  bool IsEqual(const TColumnListProps& other) const;
  // Rebuilds the list of visible columns and returns it.
  const TVisibleColumns& VisibleColumns();
  // Rebuilds the visible list and calls OnChange.
  void Changed(int32_t reason, int32_t value, int32_t index);

  // The payload of record type 65. LoadFromStream clears first, adds each
  // column as it is read and announces reason 4 at the end; a short or
  // malformed payload throws EStreamError.
  void SaveToStream(TStream& s, uint16_t version) const;
  void LoadFromStream(TStream& s, uint16_t version);

 private:
  std::vector<std::unique_ptr<TColumnProp>> fColumns;
  TVisibleColumns fVisible;
};

// Applies a stored layout (a record of type 65) to `layout`: nothing for an
// empty text or a layout equal to it (captions aside); otherwise it is
// assigned with notification (reason 5). A record that cannot be read
// changes nothing and gives false.
bool LoadColumnProps(const std::string& text, TColumnListProps& layout);
