/*
 * Finds rows by a linear scan over the ids that column 0 holds under kIdRowRole. Renaming and
 * removing go through that scan, so with a duplicate id only the first row is touched.
 */
#include "ui/adapters/IdRows.h"

int IdRow(const QAbstractItemModel& model, int64_t id) {
  for (int row = 0; row < model.rowCount(); ++row)
    if (RowId(model, row) == id) return row;
  return -1;
}

int64_t RowId(const QAbstractItemModel& model, int row) {
  // A row that holds no id reads as -1, so a search for -1 would match it.
  const QVariant value = model.data(model.index(row, 0), kIdRowRole);
  return value.isValid() ? value.toLongLong() : -1;
}

int AppendIdRow(QAbstractItemModel& model, const QString& text, int64_t id) {
  const int row = model.rowCount();
  model.insertRow(row);
  const QModelIndex index = model.index(row, 0);
  model.setData(index, text, Qt::DisplayRole);
  model.setData(index, QVariant::fromValue<qlonglong>(id), kIdRowRole);
  return row;
}

bool SetIdRowText(QAbstractItemModel& model, int64_t id, const QString& text) {
  const int row = IdRow(model, id);
  return row >= 0 && model.setData(model.index(row, 0), text, Qt::DisplayRole);
}

bool RemoveIdRow(QAbstractItemModel& model, int64_t id) {
  const int row = IdRow(model, id);
  return row >= 0 && model.removeRow(row);
}
