// The order of principal lists: workgroups before users, each block by name
// without regard to case; items hold their principal's id under kIdRowRole.
#pragma once

#include <QListWidget>
#include <QString>
#include <cstdint>

bool PrincipalBefore(int32_t aId, const QString& aName, int32_t bId, const QString& bName);
// The row an item of the principal goes to in a list kept in that order.
int PrincipalInsertRow(const QListWidget& list, int32_t principal, const QString& name);
