// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/ListModel.h"
#include "controls/DragSource.h"

#include "controls/Collation.h"
#include "controls/ImageList.h"
#include "controls/ListView.h"

#include <QFontMetrics>
#include <QIcon>
#include <QLocale>
#include <algorithm>
#include <cstring>
#include <numeric>

namespace {

const QStringList& ColumnTitles() {
    static const QStringList titles{QStringLiteral("Документ"), QStringLiteral("Примечания"),
                                    QStringLiteral("Путь")};
    return titles;
}

// A tooltip shows catalogue text exactly as typed, tags and all.
QString PlainTooltip(const QString& text) {
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() +
           QStringLiteral("</p>");
}

} // namespace

// --- TListRows ---------------------------------------------------------------------------------

void TListRows::Reserve(qsizetype rows, qsizetype textBytes) {
    Rows.reserve(size_t(rows));
    Arena.reserve(textBytes);
}

void TListRows::Append(qint32 id, qint32 image, QByteArrayView caption, QByteArrayView notes,
                       QByteArrayView path) {
    TRow row;
    row.Id = id;
    row.Image = image;
    row.Text = quint32(Arena.size());
    row.CaptionBytes = quint32(caption.size());
    row.NotesBytes = quint32(notes.size());
    row.PathBytes = quint32(path.size());
    Arena.append(caption);
    Arena.append(notes);
    Arena.append(path);
    Rows.push_back(row);
}

// --- TListModel --------------------------------------------------------------------------------

TListModel::TListModel(TShortcutListView* owner) : QAbstractTableModel(owner), FOwner(owner) {}

TListModel::~TListModel() = default;

TListItem* TListModel::Add() {
    TRow row;
    row.Text = quint32(FArena.size());
    FRows.push_back(row);
    TListItem* item = At(int(FRows.size()) - 1);
    FOrderStale = true;
    QueueCommit();
    return item;
}

void TListModel::Clear() {
    beginResetModel();
    // Freeing a long list in one go: the records and the text are two blocks.
    std::vector<TRow>().swap(FRows);
    FArena = QByteArray();
    std::vector<std::unique_ptr<TListItem>>().swap(FItems);
    FFreeItems.clear();
    FShown = 0;
    FOrderStale = false;
    FWidestCaption = -1;
    endResetModel();
}

void TListModel::SetRows(TListRows&& rows) {
    beginResetModel();
    std::vector<std::unique_ptr<TListItem>>().swap(FItems);
    FFreeItems.clear();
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
    std::vector<TRow>().swap(FRows);
    FRows.swap(all);
    FArena = std::move(rows.Arena);
    FShown = int(FRows.size());
    FOrderStale = false;
    FWidestCaption = -1;
    endResetModel();
}

void TListModel::InsertRows(TListRows&& rows) {
    if (rows.Rows.empty())
        return;
    Commit();
    const quint32 base = quint32(FArena.size());
    FArena.append(rows.Arena);
    if (FWidestCaption >= 0)
        FWidestCaption = -1;
    // A few rows go where they sort; many at the end, then one sort of the list.
    if (rows.Rows.size() > 64) {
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
    TRow& row = FRows[size_t(at)];
    if (row.Item >= 0) {
        TListItem* item = FItems[size_t(row.Item)].get();
        item->FCaption = caption;
        item->SubItems = QStringList{notes, path};
        item->ImageIndex = image;
    }
    // The new text goes to the end of the arena; the old bytes stay until the next refill.
    const QByteArray c = caption.toUtf8(), n = notes.toUtf8(), p = path.toUtf8();
    row.Image = image;
    row.Text = quint32(FArena.size());
    row.CaptionBytes = quint32(c.size());
    row.NotesBytes = quint32(n.size());
    row.PathBytes = quint32(p.size());
    FArena.append(c).append(n).append(p);
    FWidestCaption = -1;
    Q_EMIT dataChanged(index(at, 0), index(at, columnCount() - 1));
    FOrderStale = true;
    Sort();
    return true;
}

int TListModel::RemoveRows(const QList<qint32>& ids) {
    Commit();
    if (ids.isEmpty() || FRows.empty())
        return 0;
    QList<qint32> sortedIds = ids;
    std::sort(sortedIds.begin(), sortedIds.end());
    auto wanted = [&](qint32 id) {
        return std::binary_search(sortedIds.begin(), sortedIds.end(), id);
    };
    int removed = 0;
    // Runs of neighbouring rows leave in one step each, from the end.
    int row = int(FRows.size()) - 1;
    while (row >= 0) {
        if (!wanted(IdAt(row))) {
            --row;
            continue;
        }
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

qint32 TListModel::IdAt(int row) const {
    const TRow& r = FRows[size_t(row)];
    return r.Item >= 0 ? FItems[size_t(r.Item)]->StateIndex : r.Id;
}

int TListModel::RowOfId(qint32 id) const {
    for (int i = 0; i < int(FRows.size()); ++i)
        if (IdAt(i) == id)
            return i;
    return -1;
}

void TListModel::DropItem(TRow& row) {
    if (row.Item < 0)
        return;
    FItems[size_t(row.Item)].reset();
    FFreeItems.push_back(row.Item);
    row.Item = -1;
}

void TListModel::Renumber(int from) {
    for (size_t i = size_t(from); i < FRows.size(); ++i)
        if (FRows[i].Item >= 0)
            FItems[size_t(FRows[i].Item)]->FIndex = int(i);
}

TListItem* TListModel::At(int row) {
    TRow& r = FRows[size_t(row)];
    if (r.Item >= 0)
        return FItems[size_t(r.Item)].get();
    auto item = std::make_unique<TListItem>();
    item->FOwner = FOwner;
    item->FIndex = row;
    item->FCaption = RowText(r, FArena, 0);
    if (r.NotesBytes || r.PathBytes || r.Id != -1 || r.Image != -1)
        item->SubItems = QStringList{RowText(r, FArena, 1), RowText(r, FArena, 2)};
    item->ImageIndex = r.Image;
    item->StateIndex = r.Id;
    if (FFreeItems.empty()) {
        r.Item = qint32(FItems.size());
        FItems.push_back(std::move(item));
    } else {
        r.Item = FFreeItems.back();
        FFreeItems.pop_back();
        FItems[size_t(r.Item)] = std::move(item);
    }
    return FItems[size_t(r.Item)].get();
}

QString TListModel::RowText(const TRow& row, const QByteArray& arena, int column) const {
    quint32 at = row.Text, bytes = row.CaptionBytes;
    if (column >= 1) {
        at += row.CaptionBytes;
        bytes = row.NotesBytes;
    }
    if (column >= 2) {
        at += row.NotesBytes;
        bytes = row.PathBytes;
    }
    return QString::fromUtf8(arena.constData() + at, qsizetype(bytes));
}

QString TListModel::Text(int row, int column) const {
    const TRow& r = FRows[size_t(row)];
    if (r.Item >= 0) {
        const TListItem* item = FItems[size_t(r.Item)].get();
        return column == 0 ? item->FCaption : item->SubItems.value(column - 1);
    }
    return RowText(r, FArena, column);
}

void TListModel::QueueCommit() {
    if (FCommitQueued)
        return;
    FCommitQueued = true;
    QMetaObject::invokeMethod(this, &TListModel::Commit, Qt::QueuedConnection);
}

void TListModel::Commit() {
    FCommitQueued = false;
    if (FCommitting)
        return;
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

std::vector<quint32> TListModel::Order(const std::vector<TRow>& rows,
                                       const QByteArray& arena) const {
    // Sort keys of the sort column, side by side in one block that lives while the list sorts.
    const TKeyCollator collator(CollationLocale());
    std::vector<unsigned char> keys;
    std::vector<quint32> keyAt(rows.size() + 1);
    keys.reserve(rows.size() * 24);
    for (size_t i = 0; i < rows.size(); ++i) {
        keyAt[i] = quint32(keys.size());
        const TRow& r = rows[i];
        const QString text = r.Item >= 0 && &rows == &FRows ? Text(int(i), FSortColumn)
                                                            : RowText(r, arena, FSortColumn);
        collator.AppendKey(text, keys);
    }
    keyAt[rows.size()] = quint32(keys.size());
    std::vector<quint32> order(rows.size());
    std::iota(order.begin(), order.end(), 0u);
    const bool descending = FSortOrder == Qt::DescendingOrder;
    auto compare = [&](quint32 a, quint32 b) {
        const size_t la = keyAt[a + 1] - keyAt[a], lb = keyAt[b + 1] - keyAt[b];
        const int c = std::memcmp(keys.data() + keyAt[a], keys.data() + keyAt[b], std::min(la, lb));
        return c != 0 ? c : (la < lb ? -1 : la > lb ? 1 : 0);
    };
    auto before = [&](quint32 a, quint32 b) {
        const int c = compare(a, b);
        return descending ? c > 0 : c < 0;
    };
    if (!std::is_sorted(order.begin(), order.end(), before))
        std::stable_sort(order.begin(), order.end(), before);
    return order;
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
    FSortColumn = column;
    FSortOrder = order;
    Sort();
}

QModelIndex TListModel::IndexOf(const TListItem* item, int column) const {
    if (!item || item->FIndex < 0 || item->FIndex >= FShown)
        return {};
    const TRow& row = FRows[size_t(item->FIndex)];
    if (row.Item < 0 || FItems[size_t(row.Item)].get() != item)
        return {};
    return index(item->FIndex, column);
}

void TListModel::CaptionChanged(TListItem* item) {
    FOrderStale = true;
    if (FWidestCaption >= 0)
        FWidestCaption =
            qMax(FWidestCaption, QFontMetrics(FFont).horizontalAdvance(item->FCaption));
    const QModelIndex at = IndexOf(item);
    if (at.isValid())
        Q_EMIT dataChanged(at, at, {Qt::DisplayRole, Qt::ToolTipRole});
    QueueCommit();
}

void TListModel::SetImages(TImageList* large, TImageList* small) {
    FLarge = large;
    FSmall = small;
    if (FShown > 0)
        Q_EMIT dataChanged(index(0, 0), index(FShown - 1, 0), {Qt::DecorationRole});
}

void TListModel::SetStyle(TViewStyle style) {
    FStyle = int(style);
    if (FShown > 0)
        Q_EMIT dataChanged(index(0, 0), index(FShown - 1, 0),
                           {Qt::DecorationRole, Qt::SizeHintRole});
}

void TListModel::SetIconCell(QSize size) {
    FIconCell = size;
}

void TListModel::SetFont(const QFont& font) {
    FFont = font;
    FWidestCaption = -1;
}

QSize TListModel::UniformSize() const {
    const QFontMetrics fm(FFont);
    if (FWidestCaption < 0) {
        // Measuring every caption of a long list takes long; the widest caption is among the
        // longest ones, so only those are measured.
        constexpr size_t Measured = 256;
        std::vector<std::pair<quint32, int>> captions; // length, row
        captions.reserve(FRows.size());
        for (size_t i = 0; i < FRows.size(); ++i) {
            const TRow& r = FRows[i];
            captions.emplace_back(r.Item >= 0 ? quint32(FItems[size_t(r.Item)]->FCaption.size())
                                              : r.CaptionBytes,
                                  int(i));
        }
        auto longer = [](const auto& a, const auto& b) { return a.first > b.first; };
        if (captions.size() > Measured) {
            std::nth_element(captions.begin(), captions.begin() + Measured, captions.end(), longer);
            captions.resize(Measured);
        }
        int widest = 0;
        for (const auto& caption : captions)
            widest = qMax(widest, fm.horizontalAdvance(Text(caption.second, 0)));
        FWidestCaption = widest;
    }
    const int iconSide = FSmall ? FSmall->Size().width() : 16;
    const int text = qBound(fm.averageCharWidth() * 8, FWidestCaption, fm.averageCharWidth() * 32);
    return QSize(iconSide + 4 + text + 12, qMax(iconSide, fm.height()) + 4);
}

int TListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : FShown;
}

int TListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(ColumnTitles().size());
}

QVariant TListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= FShown)
        return {};
    const int row = index.row();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return Text(row, column);
    case Qt::AccessibleDescriptionRole: {
        // a screen reader hears the notes and the path with the caption
        if (column != 0)
            return {};
        const QString notes = Text(row, 1), path = Text(row, 2);
        if (notes.isEmpty() && path.isEmpty())
            return {};
        return notes.isEmpty()  ? path
               : path.isEmpty() ? notes
                                : notes + QStringLiteral("; ") + path;
    }
    case Qt::ToolTipRole: {
        const QString t = Text(row, column);
        return t.isEmpty() ? QVariant() : QVariant(PlainTooltip(t));
    }
    case Qt::DecorationRole: {
        if (column != 0)
            return {};
        const TImageList* images = FStyle == int(TViewStyle::vsIcon) ? (FLarge ? FLarge : FSmall)
                                                                     : (FSmall ? FSmall : FLarge);
        if (!images)
            return {};
        const TRow& r = FRows[size_t(row)];
        const int image = r.Item >= 0 ? FItems[size_t(r.Item)]->ImageIndex : r.Image;
        const QIcon icon = images->Icon(image);
        return icon.isNull() ? QVariant() : QVariant(icon);
    }
    case Qt::SizeHintRole:
        if (column == 0 && FStyle == int(TViewStyle::vsIcon) && FIconCell.isValid())
            return FIconCell;
        if (column == 0 &&
            (FStyle == int(TViewStyle::vsSmallIcon) || FStyle == int(TViewStyle::vsList)))
            return UniformSize();
        return {};
    default:
        return {};
    }
}

QVariant TListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < ColumnTitles().size())
        return ColumnTitles().at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled |
           Qt::ItemNeverHasChildren;
}

QStringList TListModel::mimeTypes() const {
    return {QString::fromLatin1(TShortcutListView::ItemsMimeType)};
}

QMimeData* TListModel::mimeData(const QModelIndexList& indexes) const {
    // The state indexes (shortcut IDs) of the dragged rows, in display order.
    QList<int> rows;
    for (const QModelIndex& index : indexes)
        if (index.isValid() && index.column() == 0 && index.row() < FShown)
            rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QByteArray ids;
    for (int row : rows) {
        if (!ids.isEmpty())
            ids += ',';
        ids += QByteArray::number(IdAt(row));
    }
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(TShortcutListView::ItemsMimeType), ids);
    DragSource::Mark(mime, FOwner);
    return mime;
}

Qt::DropActions TListModel::supportedDragActions() const {
    return Qt::MoveAction | Qt::CopyAction;
}

Qt::DropActions TListModel::supportedDropActions() const {
    return Qt::IgnoreAction;
}
