// TUserRowsInSlices: the rows of the client's users for one of the
// administration window's lists, a long list made in slices and handed to
// the view together (ui/adapters/TreeRowsInSlices.h). `make` builds a user's
// row (null: not listed); users that come, change or go while the rows are
// made are put in (`place`) or taken out (`remove`) after the hand-over,
// then `done` runs. GUI thread only.
#pragma once

#include <QTreeWidget>

#include <cstdint>
#include <functional>

#include "ui/adapters/TreeRowsInSlices.h"

class TEnumUser;
class TEnumUsers;

class TUserRowsInSlices {
 public:
  TUserRowsInSlices(QTreeWidget* view, const TEnumUsers& users, std::function<QTreeWidgetItem*(const TEnumUser&)> make,
                    std::function<void(const TEnumUser&)> place, std::function<void(int32_t id)> remove,
                    std::function<void()> done);

  // Makes the rows of every user of the list (a fill running is dropped).
  void FillAll();
  // See TTreeRowsInSlices::Touch.
  bool Touch(int32_t id) { return fRows.Touch(id); }
  void Cancel() { fRows.Cancel(); }
  bool Running() const { return fRows.Running(); }

 private:
  const TEnumUsers& fUsers;
  TTreeRowsInSlices fRows;
};
