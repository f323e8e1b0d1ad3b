/*
 * Turns the client's user list into ids for the slice maker and looks each id up again when its
 * row is made or placed, so no user pointer is held across turns of the event loop.
 */
#include "collab/UserRowsInSlices.h"

#include <utility>
#include <vector>

#include "core/records/EnumUser.h"

TUserRowsInSlices::TUserRowsInSlices(QTreeWidget* view, const TEnumUsers& users,
                                     std::function<QTreeWidgetItem*(const TEnumUser&)> make,
                                     std::function<void(const TEnumUser&)> place,
                                     std::function<void(int32_t id)> remove, std::function<void()> done)
    : fUsers(users),
      fRows(
          view,
          [this, make = std::move(make)](int32_t id) -> QTreeWidgetItem* {
            // The user may have gone since FillAll took the ids; then no row is made.
            const TEnumUser* user = fUsers.FindById(id);
            return user ? make(*user) : nullptr;
          },
          [this, place = std::move(place), remove = std::move(remove),
           done = std::move(done)](const std::vector<int32_t>& touched) {
            // An id no longer in the list belongs to a user who went during the fill.
            for (const int32_t id : touched) {
              if (const TEnumUser* user = fUsers.FindById(id)) place(*user);
              else remove(id);
            }
            done();
          }) {}

void TUserRowsInSlices::FillAll() {
  std::vector<int32_t> ids;
  ids.reserve(static_cast<size_t>(fUsers.Count()));
  for (int i = 0; i < fUsers.Count(); ++i) ids.push_back(fUsers.GetItem(i)->Id);
  fRows.Start(std::move(ids));
}
