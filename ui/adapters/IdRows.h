// Rows keyed by an id in a list or combo model: the category and
// connection adapters keep the record's id as each row's data and find,
// rename and remove rows by it. Works on any item model whose rows can be
// inserted and removed (a combo box's, a list widget's).
#pragma once

#include <QAbstractItemModel>
#include <QString>
#include <cstdint>

// The role that holds a row's id.
constexpr int kIdRowRole = Qt::UserRole;

// The first row whose id is `id`; -1 when none.
int IdRow(const QAbstractItemModel& model, int64_t id);
int64_t RowId(const QAbstractItemModel& model, int row);
// Appends a row with the text and id; its row number.
int AppendIdRow(QAbstractItemModel& model, const QString& text, int64_t id);
// Replaces the text of the id's row; false when there is none.
bool SetIdRowText(QAbstractItemModel& model, int64_t id, const QString& text);
// Removes the id's row; false when there is none.
bool RemoveIdRow(QAbstractItemModel& model, int64_t id);
