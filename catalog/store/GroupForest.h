// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The forest of groups the tree shows, from the rows of the group table: each row under the
// row its Parent names, in row order. A Parent naming no group, and every group on a cycle of
// parents (a row that is its own parent included), go to the top level.

#include <QHash>
#include <QString>
#include <QVector>

class TTable;

struct TGroupRow {
    qint32 ID;     // UnaddressableId when the stored ID is no 32-bit integer
    qint32 Parent; // 0 also when the stored Parent cannot be read: it names no group
    QString Name;
};

// Every row of the group table in ID order. A value another tool stored that is no 32-bit
// integer names no group; nothing is written back.
QVector<TGroupRow> ReadGroupRows(TTable& groups);

class TGroupForest {
public:
    static constexpr int TopLevel = -1; // the parent row of a top-level row

    explicit TGroupForest(QVector<TGroupRow> rows);

    int Count() const { return int(FRows.size()); }
    const TGroupRow& Row(int row) const { return FRows[row]; }
    // The row shown above this one; TopLevel for a top-level row.
    int ParentRow(int row) const { return FParentRow[row]; }
    // The rows shown directly under row (TopLevel: the top-level rows), in row order.
    QVector<int> Children(int row) const;
    // Every row, a parent before its children and children in row order: the order in which
    // a tree is built. Linear, and free of recursion for a chain of any depth.
    QVector<int> TreeOrder() const;
    // ID -> the ID of the group shown above it; 0 for the top level. Rows without an
    // addressable ID are left out.
    QHash<qint32, qint32> ShownParents() const;

private:
    QVector<TGroupRow> FRows;
    QVector<int> FParentRow;
    QVector<int> FFirstChild;  // Count() + 1 slots, the last one for the top level
    QVector<int> FNextSibling; // Count() slots
    int Slot(int row) const { return row == TopLevel ? Count() : row; }
};
