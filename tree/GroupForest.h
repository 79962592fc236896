#pragma once
// The parent each group is shown under, from the stored rows: a Parent naming no group, and
// every group on a cycle of parents, go to the top level.

#include <QHash>
#include <QVector>

struct TStoredGroup {
    qint32 ID;
    qint32 Parent;
};

// ID -> the ID of the group shown above it; 0 for the top level.
QHash<qint32, qint32> ShownParents(const QVector<TStoredGroup>& rows);
