// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalog/store/GroupForest.h"

#include "catalog/store/Table.h"
#include <algorithm>
#include <vector>

namespace {
// Turns the rows of the group table into a forest held as index lists. ReadGroupRows copies the
// table, and the constructor finds each row's parent, cuts cycles and links siblings; the
// remaining methods only read the result. Links are row numbers, not IDs, so a row without a
// usable ID still has its place. Nothing follows later changes of the table: they need a new
// forest.
constexpr int None = -1;
} // namespace

// Moves the table's cursor and leaves it at the end. The field references are fetched once and
// show the current row after each Next().
QVector<TGroupRow> ReadGroupRows(TTable& groups) {
    QVector<TGroupRow> rows;
    groups.First();
    TField& fieldId = groups.FieldByName(QStringLiteral("ID"));
    TField& fieldParent = groups.FieldByName(QStringLiteral("Parent"));
    TField& fieldName = groups.FieldByName(QStringLiteral("Name"));
    while (!groups.Eof()) {
        rows.append({fieldId.TryAsInteger().value_or(UnaddressableId),
                     fieldParent.TryAsInteger().value_or(0), fieldName.AsString()});
        groups.Next();
    }
    return rows;
}

TGroupForest::TGroupForest(QVector<TGroupRow> rows) : FRows(std::move(rows)) {
    const int count = Count();
    // Of rows with the same ID the last one wins. Unaddressable rows are left out: they share one
    // value, which names none of them.
    QHash<qint32, int> rowOfId;
    rowOfId.reserve(count);
    for (int i = 0; i < count; ++i)
        if (FRows[i].ID != UnaddressableId)
            rowOfId.insert(FRows[i].ID, i);
    FParentRow.resize(count);
    for (int i = 0; i < count; ++i)
        FParentRow[i] = FRows[i].Parent == 0 ? TopLevel : rowOfId.value(FRows[i].Parent, TopLevel);

    // Cycles go to the top level. Each row is walked over at most once on its way up.
    enum : quint8 { Unseen, OnPath, Done };
    // OnPath marks the current walk and Done the earlier ones. Meeting a Done row only joins a
    // part already settled; meeting an OnPath row means a cycle.
    std::vector<quint8> state(size_t(count), Unseen);
    std::vector<int> path;
    for (int start = 0; start < count; ++start) {
        if (state[size_t(start)] != Unseen)
            continue;
        path.clear();
        int at = start;
        while (at != TopLevel && state[size_t(at)] == Unseen) {
            state[size_t(at)] = OnPath;
            path.push_back(at);
            at = FParentRow[at];
        }
        // With parents 0 to 1, 1 to 2 and 2 to 1, the path is 0, 1, 2 and the walk stops at 1.
        // Rows 2 and 1 go to the top level, while row 0 only led into the cycle and stays under 1.
        if (at != TopLevel && state[size_t(at)] == OnPath) {
            // The walk came back to a row of its own path: that row and every row after it on
            // the path form a cycle.
            for (int i = int(path.size()) - 1; i >= 0; --i) {
                const int member = path[size_t(i)];
                FParentRow[member] = TopLevel;
                if (member == at)
                    break;
            }
        }
        for (int member : path)
            state[size_t(member)] = Done;
    }

    // Children of each row (and of the top level) in row order, as index lists.
    FFirstChild.fill(None, count + 1);
    FNextSibling.fill(None, count);
    // Remembering the last child of each parent lets a row be appended without walking its
    // siblings.
    QVector<int> lastChild(count + 1, None);
    for (int i = 0; i < count; ++i) {
        const int parent = Slot(FParentRow[i]);
        if (lastChild[parent] == None)
            FFirstChild[parent] = i;
        else
            FNextSibling[lastChild[parent]] = i;
        lastChild[parent] = i;
    }
}

QVector<int> TGroupForest::Children(int row) const {
    QVector<int> children;
    for (int child = FFirstChild[Slot(row)]; child != None; child = FNextSibling[child])
        children << child;
    return children;
}

QVector<int> TGroupForest::TreeOrder() const {
    QVector<int> order;
    order.reserve(Count());
    std::vector<int> stack;
    for (int top = FFirstChild[Slot(TopLevel)]; top != None; top = FNextSibling[top]) {
        stack.push_back(top);
        while (!stack.empty()) {
            const int at = stack.back();
            stack.pop_back();
            order << at;
            // Pushed in reverse so that the first child comes first.
            const size_t mark = stack.size();
            for (int child = FFirstChild[at]; child != None; child = FNextSibling[child])
                stack.push_back(child);
            std::reverse(stack.begin() + qsizetype(mark), stack.end());
        }
    }
    return order;
}

QHash<qint32, qint32> TGroupForest::ShownParents() const {
    QHash<qint32, qint32> shown;
    shown.reserve(Count());
    // A parent row was found by its ID, so the ID given here is never the unaddressable one.
    for (int i = 0; i < Count(); ++i)
        if (FRows[i].ID != UnaddressableId)
            shown.insert(FRows[i].ID, FParentRow[i] == TopLevel ? 0 : FRows[FParentRow[i]].ID);
    return shown;
}
