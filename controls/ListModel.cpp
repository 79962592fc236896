// SPDX-License-Identifier: GPL-3.0-or-later
// The shortcut list's rows: compact records over one text arena, filled, added to, changed and
// removed, the item objects made for some of them, and the commit of added items to the views.
#include "controls/ListModel.h"

#include "controls/ListView.h"
#include "controls/ShownText.h"
#include "core/Collation.h"
#include "core/ListRows.h"

#include <QFontMetrics>
#include <QThreadPool>
#include <algorithm>
#include <memory>

namespace {
// A time of the record of use as the table view shows it: local date and time.
QString TimeText(const QDateTime& time) {
    return time.isValid() ? time.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"))
                          : QString();
}
} // namespace

// --- TListModel --------------------------------------------------------------------------------

TListModel::TListModel(TShortcutListView* owner) : QAbstractTableModel(owner), FOwner(owner) {}

TListModel::~TListModel() = default;

TListItem* TListModel::Add() {
    TRow row;
    row.Text = quint32(FArena.size());
    row.PathHash = ListText::PathHash({});
    ListText::AppendText(FArena, {}, {}, {});
    FRows.push_back(row);
    TListItem* item = At(int(FRows.size()) - 1);
    FOrderStale = true;
    QueueCommit();
    return item;
}

void TListModel::FreeForRefill() {
    if (FResetting)
        return;
    beginResetModel();
    FResetting = true;
    FItems.clear();
    FreeLater(std::move(FRows), std::move(FArena));
    FRows = {};
    FArena = QByteArray();
    FShown = 0;
}

void TListModel::Clear() {
    if (!std::exchange(FResetting, false))
        beginResetModel();
    // Freeing a long list in one go: the records and the text are two blocks.
    FreeLater(std::move(FRows), std::move(FArena));
    FRows = {};
    FArena = QByteArray();
    FItems.clear();
    FShown = 0;
    FOrderStale = false;
    FWidestCaption = -1;
    FMissing.clear();
    FMarkedIcons.clear();
    endResetModel();
}

void TListModel::FreeLater(std::vector<TRow>&& rows, QByteArray&& arena) {
    // A long list's two blocks are given back to the system by a worker: returning a few
    // hundred megabytes of pages takes a while that the window need not wait for.
    if (rows.size() < 100000) {
        // Swapping with an empty vector gives the memory back here, where clear() would keep the
        // capacity.
        std::vector<TRow>().swap(rows);
        arena = QByteArray();
        return;
    }
    // The shared pointer lets the task be copied without copying the two blocks it carries.
    auto blocks = std::make_shared<std::pair<std::vector<TRow>, QByteArray>>(std::move(rows),
                                                                             std::move(arena));
    QThreadPool::globalInstance()->start([blocks]() mutable { blocks.reset(); });
}

void TListModel::SetRows(TListRows&& rows) {
    if (!std::exchange(FResetting, false))
        beginResetModel();
    FItems.clear();
    // The widest caption is found while the rows still follow their text in the arena: read in
    // that order, a long list's text comes in from memory many times faster.
    FWidestCaption = WidestCaption(rows.Rows, rows.Arena);
    const std::vector<quint32> order = Order(rows.Rows, rows.Arena);
    // The rows take their places in their own block, one cycle of the order at a time.
    std::vector<TRow>& all = rows.Rows;
    std::vector<bool> placed(all.size(), false);
    for (size_t i = 0; i < all.size(); ++i) {
        if (placed[i] || order[i] == i)
            continue;
        const TRow first = all[i];
        size_t at = i;
        while (order[at] != i) {
            all[at] = all[order[at]];
            placed[at] = true;
            at = order[at];
        }
        all[at] = first;
        placed[at] = true;
    }
    FreeLater(std::move(FRows), std::move(FArena));
    FRows.swap(all);
    FArena = std::move(rows.Arena);
    FShown = int(FRows.size());
    FOrderStale = false;
    FMissing.clear();
    FMarkedIcons.clear();
    endResetModel();
}

void TListModel::InsertRows(TListRows&& rows) {
    if (rows.Rows.empty())
        return;
    Commit();
    const quint32 base = quint32(FArena.size());
    ListText::MakeRoom(FArena, rows.Arena.size());
    FArena.append(rows.Arena);
    if (FWidestCaption >= 0)
        FWidestCaption = -1;
    // A few rows go where they sort; many at the end, then one sort of the list (and any
    // number by a time, which no text compares).
    if (rows.Rows.size() > 64 || IsTimeField(FSortColumn)) {
        beginInsertRows(QModelIndex(), int(FRows.size()), int(FRows.size() + rows.Rows.size()) - 1);
        for (TRow row : rows.Rows) {
            row.Text += base;
            FRows.push_back(row);
        }
        FShown = int(FRows.size());
        endInsertRows();
        FOrderStale = true;
        Sort();
        return;
    }
    const QCollator& collator = UserCollator();
    for (TRow row : rows.Rows) {
        row.Text += base;
        const QString text = RowText(row, FArena, FSortColumn);
        // the first row that sorts after the new one (equal ones keep theirs first)
        int lo = 0, hi = int(FRows.size());
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            int c = collator.compare(text, Text(mid, FSortColumn));
            if (FSortOrder == Qt::DescendingOrder)
                c = -c;
            if (c < 0)
                hi = mid;
            else
                lo = mid + 1;
        }
        beginInsertRows(QModelIndex(), lo, lo);
        FRows.insert(FRows.begin() + lo, row);
        ++FShown;
        Renumber(lo);
        endInsertRows();
    }
}

bool TListModel::UpdateRow(qint32 id, qint32 image, const QString& caption, const QString& notes,
                           const QString& path) {
    Commit();
    const int at = RowOfId(id);
    if (at < 0)
        return false;
    if (FWidestCaption >= 0) {
        // The widest caption stays known unless the row held it and narrows.
        const QFontMetrics fm(FFont);
        const int before = fm.horizontalAdvance(ShownText::Visible(Text(at, 0)));
        const int after = fm.horizontalAdvance(ShownText::Visible(caption));
        if (after >= FWidestCaption)
            FWidestCaption = after;
        else if (before >= FWidestCaption)
            FWidestCaption = -1;
    }
    TRow& row = FRows[size_t(at)];
    FMissing.remove(id); // a new path is checked anew
    // The new text goes to the end of the arena; the old bytes stay until the next refill.
    const quint32 text = quint32(FArena.size());
    const QByteArray pathBytes = path.toUtf8();
    ListText::AppendText(FArena, caption.toUtf8(), notes.toUtf8(), pathBytes);
    row.PathHash = ListText::PathHash(pathBytes);
    if (row.HasItem) {
        auto node = FItems.extract(row.Text);
        TListItem* item = node.mapped().get();
        item->FCaption = caption;
        item->SubItems = QStringList{notes, path};
        item->ImageIndex = image;
        node.key() = text;
        FItems.insert(std::move(node));
    }
    row.Image = image;
    row.Text = text;
    Q_EMIT dataChanged(index(at, 0), index(at, columnCount() - 1));
    MoveToSortPlace(at);
    return true;
}

// Removes all rows whose id is in the list and returns how many went; ids without a row and
// repeated ids do no harm. Items of removed rows are destroyed. Their text stays in the arena.
int TListModel::RemoveRows(const QList<qint32>& ids) {
    Commit();
    if (ids.isEmpty() || FRows.empty())
        return 0;
    QList<qint32> sortedIds = ids;
    std::sort(sortedIds.begin(), sortedIds.end());
    auto wanted = [&](qint32 id) {
        return std::binary_search(sortedIds.begin(), sortedIds.end(), id);
    };
    for (qint32 id : ids)
        FMissing.remove(id);
    int removed = 0;
    // Runs of neighbouring rows leave in one step each, from the end.
    int row = int(FRows.size()) - 1;
    while (row >= 0) {
        if (!wanted(IdAt(row))) {
            --row;
            continue;
        }
        // For ids 5, 7, 8, 9 with 7 and 8 to go, the run is rows 1 to 2, and the scan goes on at
        // row 0. Working from the end keeps the numbers of rows not yet looked at valid.
        int first = row;
        while (first > 0 && wanted(IdAt(first - 1)))
            --first;
        beginRemoveRows(QModelIndex(), first, row);
        for (int r = first; r <= row; ++r)
            DropItem(FRows[size_t(r)]);
        FRows.erase(FRows.begin() + first, FRows.begin() + row + 1);
        FShown -= row - first + 1;
        removed += row - first + 1;
        endRemoveRows();
        row = first - 1;
    }
    if (removed > 0) {
        Renumber(0);
        FWidestCaption = -1;
    }
    return removed;
}

// The item's StateIndex counts once there is an item, as it can be changed there without the
// record following. Reading the record's Id directly could give an outdated id.
qint32 TListModel::IdAt(int row) const {
    const TRow& r = FRows[size_t(row)];
    return r.HasItem ? ItemOf(r)->StateIndex : r.Id;
}

// HasItem and FItems have to agree: at() throws for a row that claims an item the map lacks.
TListItem* TListModel::ItemOf(const TRow& row) const {
    return row.HasItem ? FItems.at(row.Text).get() : nullptr;
}

// Takes in rows not yet shown. Empty when there are no rows, or when the excepted id is the only
// one.
std::optional<qint32> TListModel::MaxId(qint32 except) const {
    std::optional<qint32> max;
    for (const TRow& r : FRows) {
        const qint32 id = r.HasItem ? ItemOf(r)->StateIndex : r.Id;
        if (id != except && (!max || id > *max))
            max = id;
    }
    return max;
}

// A linear search that returns the first match, or -1. The ids may live in items, so there is no
// index to look them up in.
int TListModel::RowOfId(qint32 id) const {
    for (int i = 0; i < int(FRows.size()); ++i)
        if (IdAt(i) == id)
            return i;
    return -1;
}

std::vector<std::pair<int, int>> TListModel::RunsOfIds(const QList<qint32>& ids) const {
    std::vector<std::pair<int, int>> runs;
    const TIdSet wanted(ids);
    if (wanted.IsEmpty())
        return runs;
    for (int r = 0; r < int(FRows.size()); ++r) {
        if (!wanted.Contains(IdAt(r)))
            continue;
        if (!runs.empty() && runs.back().second == r - 1)
            runs.back().second = r;
        else
            runs.emplace_back(r, r);
    }
    return runs;
}

void TListModel::DropItem(TRow& row) {
    if (!row.HasItem)
        return;
    FItems.erase(row.Text);
    row.HasItem = 0;
}

// Sets the row number of items from this row on. It must follow whatever shifts records, because
// IndexOf starts from that number; a list without items costs nothing.
void TListModel::Renumber(int from) {
    if (FItems.empty())
        return;
    for (size_t i = size_t(from); i < FRows.size(); ++i)
        if (FRows[i].HasItem)
            ItemOf(FRows[i])->FIndex = int(i);
}

// Makes the row's item on first use and hands out the same one afterwards. The map owns it, and
// its address survives sorting and insertion until the row is removed or the list is refilled. The
// row must exist; there is no range check.
TListItem* TListModel::At(int row) {
    TRow& r = FRows[size_t(row)];
    if (r.HasItem)
        return ItemOf(r);
    auto item = std::make_unique<TListItem>();
    item->FOwner = FOwner;
    item->FIndex = row;
    item->FCaption = RowText(r, FArena, 0);
    const QByteArrayView notes = ListText::ColumnBytes(FArena, r.Text, 1),
                         path = ListText::ColumnBytes(FArena, r.Text, 2);
    // A row without notes and path, and with both numbers at -1, gets no SubItems; any other gets
    // both entries even if they are empty.
    if (!notes.isEmpty() || !path.isEmpty() || r.Id != -1 || r.Image != -1)
        item->SubItems = QStringList{QString::fromUtf8(notes), QString::fromUtf8(path)};
    item->ImageIndex = r.Image;
    item->StateIndex = r.Id;
    r.HasItem = 1;
    return FItems.emplace(r.Text, std::move(item)).first->second.get();
}

QString TListModel::RowText(const TRow& row, const QByteArray& arena, int column) const {
    if (IsTimeField(column)) {
        const auto at = UseTimes().constFind(row.HasItem ? ItemOf(row)->StateIndex : row.Id);
        return at == UseTimes().constEnd()
                   ? QString()
                   : TimeText(column == OpenedField ? at->Opened : at->Added);
    }
    if (column >= 3)
        return {}; // the group column: only items made while finding have one
    return QString::fromUtf8(ListText::ColumnBytes(arena, row.Text, column));
}

QString TListModel::Text(int row, int column) const {
    const TRow& r = FRows[size_t(row)];
    if (r.HasItem && !IsTimeField(column)) {
        const TListItem* item = ItemOf(r);
        return column == 0 ? item->FCaption : item->SubItems.value(column - 1);
    }
    return RowText(r, FArena, column);
}

void TListModel::QueueCommit() {
    if (FCommitQueued)
        return;
    FCommitQueued = true;
    // Runs once control is back in the event loop, so a loop that adds a thousand rows leads to
    // one Commit.
    QMetaObject::invokeMethod(this, &TListModel::Commit, Qt::QueuedConnection);
}

// Shows the waiting rows at the end and then sorts if needed. With 10 shown and 13 stored, rows 10
// to 12 are announced first, so that the sort moves rows the views already know.
void TListModel::Commit() {
    FCommitQueued = false;
    if (FCommitting)
        return;
    // The signals below can lead a slot back into a method that calls Commit; the flag stops a
    // second pass from starting inside the first.
    FCommitting = true;
    const int count = int(FRows.size());
    if (count > FShown) {
        beginInsertRows(QModelIndex(), FShown, count - 1);
        FShown = count;
        endInsertRows();
    }
    if (FOrderStale)
        Sort();
    FCommitting = false;
}

// Gives an invalid index for an item whose row is not shown yet, and for one that is not this
// model's: the item must be the very one the row at its number holds.
QModelIndex TListModel::IndexOf(const TListItem* item, int column) const {
    if (!item || item->FIndex < 0 || item->FIndex >= FShown)
        return {};
    const TRow& row = FRows[size_t(item->FIndex)];
    if (ItemOf(row) != item)
        return {};
    return index(item->FIndex, column);
}

void TListModel::CaptionChanged(TListItem* item) {
    FOrderStale = true;
    if (FWidestCaption >= 0)
        FWidestCaption =
            qMax(FWidestCaption,
                 QFontMetrics(FFont).horizontalAdvance(ShownText::Visible(item->FCaption)));
    const QModelIndex at = IndexOf(item);
    if (at.isValid())
        Q_EMIT dataChanged(at, at, {Qt::DisplayRole, Qt::ToolTipRole});
    QueueCommit();
}

bool TListModel::PathIs(int row, const QString& path) const {
    const TRow& r = FRows[size_t(row)];
    if (r.HasItem)
        return ItemOf(r)->SubItems.value(1) == path;
    const QByteArrayView bytes = ListText::ColumnBytes(FArena, r.Text, 2);
    return QAnyStringView(QUtf8StringView(bytes.data(), bytes.size())) == QAnyStringView(path);
}

quint32 TListModel::PathHashAt(int row) const {
    const TRow& r = FRows[size_t(row)];
    // an item's path may have been changed through the item
    return r.HasItem ? PathHash(ItemOf(r)->SubItems.value(1)) : r.PathHash;
}

quint32 TListModel::PathHash(const QString& path) {
    return ListText::PathHash(path.toUtf8());
}
