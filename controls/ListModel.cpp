// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/ListModel.h"
#include "controls/DragSource.h"

#include "controls/ImageList.h"
#include "controls/ListView.h"
#include "controls/Palette.h"
#include "controls/ShownText.h"
#include "controls/ToolTip.h"
#include "core/Collation.h"
#include "core/ListRows.h"

#include <QFontMetrics>
#include <QIcon>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QThreadPool>
#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <numeric>

namespace {

constexpr int ColumnCount = 3;

const QStringList& ColumnTitles() {
    static const QStringList titles{QStringLiteral("Документ"), QStringLiteral("Примечания"),
                                    QStringLiteral("Путь")};
    return titles;
}

const QString& GroupColumnTitle() {
    static const QString title = QStringLiteral("Узел");
    return title;
}

// The mark of a shortcut whose file is missing, in the icon's lower right corner: a red disc
// with a white cross, ringed in white and then in dark grey, so it stands out on light and on
// dark backgrounds alike.
QPixmap MarkedPixmap(const QIcon& icon, QSize size, qreal ratio) {
    QPixmap pixmap = icon.pixmap(size, ratio);
    if (pixmap.isNull() || pixmap.size() != size * ratio) {
        QPixmap canvas(size * ratio);
        canvas.setDevicePixelRatio(ratio);
        canvas.fill(Qt::transparent);
        if (!pixmap.isNull()) {
            QPainter p(&canvas);
            p.drawPixmap(QRect(QPoint(0, 0), size), pixmap);
        }
        pixmap = canvas;
    }
    pixmap.setDevicePixelRatio(ratio);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal side = qMax<qreal>(8, size.width() * 0.56);
    const QRectF disc(size.width() - side, size.height() - side, side, side);
    p.setPen(QPen(QColor(40, 40, 40), 1));
    p.setBrush(Qt::white);
    p.drawEllipse(disc.adjusted(0.5, 0.5, -0.5, -0.5));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xd3, 0x2f, 0x2f));
    p.drawEllipse(disc.adjusted(1.5, 1.5, -1.5, -1.5));
    const qreal inset = side * 0.32;
    p.setPen(QPen(Qt::white, qMax<qreal>(1.4, side / 7), Qt::SolidLine, Qt::RoundCap));
    p.drawLine(disc.topLeft() + QPointF(inset, inset), disc.bottomRight() - QPointF(inset, inset));
    p.drawLine(QPointF(disc.right() - inset, disc.top() + inset),
               QPointF(disc.left() + inset, disc.bottom() - inset));
    return pixmap;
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

void TListModel::Clear() {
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
        std::vector<TRow>().swap(rows);
        arena = QByteArray();
        return;
    }
    auto blocks = std::make_shared<std::pair<std::vector<TRow>, QByteArray>>(std::move(rows),
                                                                             std::move(arena));
    QThreadPool::globalInstance()->start([blocks]() mutable { blocks.reset(); });
}

void TListModel::SetRows(TListRows&& rows) {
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

void TListModel::MoveToSortPlace(int at) {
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
    Renumber(std::min(at, to));
    endMoveRows();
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
    return r.HasItem ? ItemOf(r)->StateIndex : r.Id;
}

TListItem* TListModel::ItemOf(const TRow& row) const {
    return row.HasItem ? FItems.at(row.Text).get() : nullptr;
}

std::optional<qint32> TListModel::MaxId(qint32 except) const {
    std::optional<qint32> max;
    for (const TRow& r : FRows) {
        const qint32 id = r.HasItem ? ItemOf(r)->StateIndex : r.Id;
        if (id != except && (!max || id > *max))
            max = id;
    }
    return max;
}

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

void TListModel::Renumber(int from) {
    if (FItems.empty())
        return;
    for (size_t i = size_t(from); i < FRows.size(); ++i)
        if (FRows[i].HasItem)
            ItemOf(FRows[i])->FIndex = int(i);
}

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
    if (!notes.isEmpty() || !path.isEmpty() || r.Id != -1 || r.Image != -1)
        item->SubItems = QStringList{QString::fromUtf8(notes), QString::fromUtf8(path)};
    item->ImageIndex = r.Image;
    item->StateIndex = r.Id;
    r.HasItem = 1;
    return FItems.emplace(r.Text, std::move(item)).first->second.get();
}

QString TListModel::RowText(const TRow& row, const QByteArray& arena, int column) const {
    if (column >= 3)
        return {}; // the group column: only items made while finding have one
    return QString::fromUtf8(ListText::ColumnBytes(arena, row.Text, column));
}

QString TListModel::Text(int row, int column) const {
    const TRow& r = FRows[size_t(row)];
    if (r.HasItem) {
        const TListItem* item = ItemOf(r);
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
    FSortColumn = column;
    FSortOrder = order;
    Sort();
}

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

QList<qint32> TListModel::SetTargetMarks(const QVector<TTargetMark>& marks) {
    QList<qint32> changed;
    int first = -1, last = -1;
    const auto apply = [&](int row, const TTargetMark& mark) {
        const qint32 id = mark.Id;
        // a check of a path the row no longer shows says nothing about the row
        if (mark.Missing == FMissing.contains(id) || !PathIs(row, mark.Path))
            return;
        if (mark.Missing)
            FMissing.insert(id);
        else
            FMissing.remove(id);
        changed << id;
        first = first < 0 ? row : qMin(first, row);
        last = qMax(last, row);
    };
    // The rows still where they were read are found at once; the others by a pass over the list.
    QHash<qint32, const TTargetMark*> byId;
    for (const TTargetMark& mark : marks) {
        if (mark.Row >= 0 && mark.Row < FShown && IdAt(mark.Row) == mark.Id)
            apply(mark.Row, mark);
        else
            byId.insert(mark.Id, &mark);
    }
    for (int row = 0; row < FShown && !byId.isEmpty(); ++row) {
        const auto at = byId.constFind(IdAt(row));
        if (at == byId.constEnd())
            continue;
        const TTargetMark* mark = at.value();
        byId.erase(at);
        apply(row, *mark);
    }
    if (first >= 0)
        Q_EMIT dataChanged(
            index(first, 0), index(last, columnCount() - 1),
            {Qt::DecorationRole, Qt::ForegroundRole, Qt::ToolTipRole, TargetMissingRole});
    return changed;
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

QIcon TListModel::MarkedIcon(int image, const QIcon& icon) const {
    const qint64 key = qint64(image) * 8 + FStyle;
    const auto at = FMarkedIcons.constFind(key);
    if (at != FMarkedIcons.constEnd())
        return at.value();
    const TImageList* images =
        FStyle == int(TViewStyle::vsIcon) ? (FLarge ? FLarge : FSmall) : (FSmall ? FSmall : FLarge);
    const QSize size = images ? images->Size() : QSize(16, 16);
    QIcon marked;
    for (const qreal ratio : {1.0, 2.0})
        marked.addPixmap(MarkedPixmap(icon, size, ratio));
    FMarkedIcons.insert(key, marked);
    return marked;
}

void TListModel::SetGroupColumn(bool shown) {
    if (shown == FGroupColumn)
        return;
    const int column = int(ColumnTitles().size());
    if (shown) {
        beginInsertColumns(QModelIndex(), column, column);
        FGroupColumn = true;
        endInsertColumns();
        return;
    }
    if (FSortColumn == column) {
        FSortColumn = 0;
        FSortOrder = Qt::AscendingOrder;
        FOrderStale = true;
    }
    beginRemoveColumns(QModelIndex(), column, column);
    FGroupColumn = false;
    endRemoveColumns();
    if (FOrderStale)
        Sort();
}

void TListModel::SetImages(TImageList* large, TImageList* small) {
    FMarkedIcons.clear();
    FLarge = large;
    FSmall = small;
    if (FShown > 0)
        Q_EMIT dataChanged(index(0, 0), index(FShown - 1, 0), {Qt::DecorationRole});
}

void TListModel::SetStyle(TViewStyle style) {
    // Only the view of the new style shows the pictures and sizes that change; the list lays
    // that view out again (and so asks for them) instead of telling every view of every row.
    FStyle = int(style);
    FMarkedIcons.clear();
}

void TListModel::SetIconCell(QSize size) {
    FIconCell = size;
}

void TListModel::SetFont(const QFont& font) {
    FFont = font;
    FWidestCaption = -1;
}

int TListModel::WidestCaption(const std::vector<TRow>& rows, const QByteArray& arena) const {
    // Measuring every caption of a long list takes long; the widest caption is among the
    // longest ones, so only those are measured.
    constexpr size_t Measured = 256;
    // the longest captions seen so far, the shortest of them on top
    std::vector<std::pair<quint32, size_t>> captions; // length, row
    captions.reserve(Measured + 1);
    auto longer = [](const auto& a, const auto& b) { return a.first > b.first; };
    for (size_t i = 0; i < rows.size(); ++i) {
        const TRow& r = rows[i];
        const char* text = arena.constData() + r.Text;
        const quint32 length =
            r.HasItem ? quint32(ItemOf(r)->FCaption.size()) : ListText::ReadLength(text);
        if (captions.size() == Measured && length <= captions.front().first)
            continue;
        captions.emplace_back(length, i);
        std::push_heap(captions.begin(), captions.end(), longer);
        if (captions.size() > Measured) {
            std::pop_heap(captions.begin(), captions.end(), longer);
            captions.pop_back();
        }
    }
    const QFontMetrics fm(FFont);
    int widest = 0;
    for (const auto& caption : captions) {
        const TRow& r = rows[caption.second];
        widest = qMax(widest, fm.horizontalAdvance(ShownText::Visible(
                                  r.HasItem ? ItemOf(r)->FCaption : RowText(r, arena, 0))));
    }
    return widest;
}

QSize TListModel::UniformSize() const {
    const QFontMetrics fm(FFont);
    if (FWidestCaption < 0)
        FWidestCaption = WidestCaption(FRows, FArena);
    const int iconSide = FSmall ? FSmall->Size().width() : 16;
    const int text = qBound(fm.averageCharWidth() * 8, FWidestCaption, fm.averageCharWidth() * 32);
    return QSize(iconSide + 4 + text + 12, qMax(iconSide, fm.height()) + 4);
}

int TListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : FShown;
}

int TListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount + (FGroupColumn ? 1 : 0);
}

QModelIndex TListModel::index(int row, int column, const QModelIndex& parent) const {
    // The views ask for an index of every row they lay out or select: no calls through the
    // model's virtual counts for each.
    if (parent.isValid() || row < 0 || row >= FShown || column < 0 ||
        column >= ColumnCount + (FGroupColumn ? 1 : 0))
        return {};
    return createIndex(row, column);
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
        // a screen reader hears the notes and the path with the caption; the table view has
        // them in cells of their own
        if (column != 0 || FStyle == int(TViewStyle::vsReport))
            return {};
        const QString notes = Text(row, 1), path = Text(row, 2);
        if (notes.isEmpty() && path.isEmpty())
            return {};
        return notes.isEmpty()  ? path
               : path.isEmpty() ? notes
                                : notes + QStringLiteral("; ") + path;
    }
    case Qt::ToolTipRole: {
        QString t = Text(row, column);
        if (column == 0 && FGroupColumn && !Text(row, 3).isEmpty())
            t += QStringLiteral("\nУзел: ") + Text(row, 3);
        if (column == 0 && !FMissing.isEmpty() && FMissing.contains(IdAt(row)))
            t += QStringLiteral("\nФайл не найден");
        return t.isEmpty() ? QVariant() : QVariant(PlainToolTip(t));
    }
    case Qt::ForegroundRole:
        if (FMissing.isEmpty() || !FMissing.contains(IdAt(row)))
            return {};
        return QBrush(Palette::MissingText(FOwner->palette()));
    case TargetMissingRole:
        return !FMissing.isEmpty() && FMissing.contains(IdAt(row));
    case Qt::DecorationRole: {
        if (column != 0)
            return {};
        const TImageList* images = FStyle == int(TViewStyle::vsIcon) ? (FLarge ? FLarge : FSmall)
                                                                     : (FSmall ? FSmall : FLarge);
        if (!images)
            return {};
        const TRow& r = FRows[size_t(row)];
        const int image = r.HasItem ? ItemOf(r)->ImageIndex : r.Image;
        const QIcon icon = images->Icon(image);
        if (!FMissing.isEmpty() && FMissing.contains(IdAt(row)))
            return MarkedIcon(image, icon);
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
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && FGroupColumn &&
        section == ColumnTitles().size())
        return GroupColumnTitle();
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
    std::vector<int> rows;
    for (const QModelIndex& index : indexes)
        if (index.isValid() && index.column() == 0 && index.row() < FShown)
            rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::vector<std::pair<int, int>> spans;
    spans.reserve(rows.size());
    for (int row : rows)
        spans.emplace_back(row, row);
    return MimeDataOfRows(spans);
}

QMimeData* TListModel::MimeDataOfRows(const std::vector<std::pair<int, int>>& spans) const {
    QByteArray ids;
    qsizetype rows = 0;
    for (const auto& [first, last] : spans)
        rows += qsizetype(last) - first + 1;
    ids.reserve(rows * 8);
    char number[16];
    for (const auto& [first, last] : spans)
        for (int row = std::max(first, 0); row <= last && row < FShown; ++row) {
            if (!ids.isEmpty())
                ids += ',';
            const auto end = std::to_chars(number, number + sizeof number, IdAt(row)).ptr;
            ids.append(number, end - number);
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
