// SPDX-License-Identifier: GPL-3.0-or-later
// The order of the shortcut list's rows: the whole list sorted on the collation keys of its sort
// column, and one changed row moved where it sorts now.
#include "controls/ListModel.h"

#include "controls/ListView.h"
#include "core/Collation.h"
#include "core/ListRows.h"

#include <algorithm>
#include <limits>

void TListModel::MoveToSortPlace(int at) {
    if (IsTimeField(FSortColumn)) {
        // no text compares the times: the whole list is sorted again
        FOrderStale = true;
        Sort();
        return;
    }
    // Where a stable sort of the whole list puts the row: after every other row that sorts
    // before it, and among equal ones where it stood. The others are in order already.
    const QCollator& collator = UserCollator();
    const QString text = Text(at, FSortColumn);
    const auto before = [&](int other) {
        int c = collator.compare(Text(other, FSortColumn), text);
        if (FSortOrder == Qt::DescendingOrder)
            c = -c;
        return c < 0 || (c == 0 && other < at);
    };
    // Positions among the other rows: i stands for row i below `at` and row i + 1 from it on.
    int lo = 0, hi = int(FRows.size()) - 1;
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (before(mid < at ? mid : mid + 1))
            lo = mid + 1;
        else
            hi = mid;
    }
    const int to = lo;
    if (to == at)
        return;
    beginMoveRows(QModelIndex(), at, at, QModelIndex(), to > at ? to + 1 : to);
    const TRow moved = FRows[size_t(at)];
    if (to > at)
        std::move(FRows.begin() + at + 1, FRows.begin() + to + 1, FRows.begin() + at);
    else
        std::move_backward(FRows.begin() + to, FRows.begin() + at, FRows.begin() + at + 1);
    FRows[size_t(to)] = moved;
    // only the rows between the two places moved
    if (!FItems.empty())
        for (int i = std::min(at, to); i <= std::max(at, to); ++i)
            if (FRows[size_t(i)].HasItem)
                ItemOf(FRows[size_t(i)])->FIndex = i;
    endMoveRows();
}

std::vector<quint32> TListModel::Order(const std::vector<TRow>& rows,
                                       const QByteArray& arena) const {
    if (IsTimeField(FSortColumn)) {
        // by the time, the unknown ones last in either direction, equal ones as they stand
        std::vector<qint64> keys(rows.size());
        for (size_t i = 0; i < rows.size(); ++i)
            keys[i] =
                TimeKey(rows[i].HasItem ? ItemOf(rows[i])->StateIndex : rows[i].Id, FSortColumn);
        std::vector<quint32> order(rows.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = quint32(i);
        constexpr qint64 unknown = std::numeric_limits<qint64>::max();
        const bool down = FSortOrder == Qt::DescendingOrder;
        std::stable_sort(order.begin(), order.end(), [&](quint32 a, quint32 b) {
            const qint64 x = keys[a], y = keys[b];
            if (x == unknown || y == unknown)
                return y == unknown && x != unknown;
            return down ? x > y : x < y;
        });
        return order;
    }
    // Sort keys of the sort column, kept only while the list sorts.
    const TKeyCollator collator(CollationLocale());
    ListText::TKeyBlocks keys;
    std::vector<quint32> keyAt(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const TRow& r = rows[i];
        const QString text = r.HasItem && &rows == &FRows ? Text(int(i), FSortColumn)
                                                          : RowText(r, arena, FSortColumn);
        keyAt[i] =
            keys.Append([&](std::vector<unsigned char>& key) { collator.AppendKey(text, key); });
    }
    return keys.Order(keyAt, FSortOrder == Qt::DescendingOrder);
}

void TListModel::Sort() {
    FOrderStale = false;
    const std::vector<quint32> order = Order(FRows, FArena);
    bool moved = false;
    for (size_t i = 0; i < order.size() && !moved; ++i)
        moved = order[i] != i;
    if (!moved)
        return;
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList persistent = persistentIndexList();
    std::vector<int> newRow(FRows.size());
    for (size_t i = 0; i < order.size(); ++i)
        newRow[order[i]] = int(i);
    std::vector<TRow> rows;
    rows.reserve(FRows.size());
    for (quint32 i : order)
        rows.push_back(FRows[i]);
    FRows.swap(rows);
    Renumber(0);
    QModelIndexList moved_;
    moved_.reserve(persistent.size());
    for (const QModelIndex& index : persistent)
        moved_.append(index.row() < int(newRow.size())
                          ? this->index(newRow[size_t(index.row())], index.column())
                          : index);
    changePersistentIndexList(persistent, moved_);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TListModel::SortBy(int column, Qt::SortOrder order) {
    if (column < 0 || column >= columnCount())
        return;
    Commit();
    FSortColumn = FieldOf(column);
    FSortOrder = order;
    Sort();
}
