#include "controls/ListModel.h"

#include <QLocale>

const QCollator& UserCollator() {
    static QCollator collator;
    static QString localeName;
    static bool ready = false;
    QLocale locale;
    if (locale.language() == QLocale::C)
        locale = QLocale(QLocale::Russian, QLocale::Russia);
    if (!ready || locale.name() != localeName) {
        collator = QCollator(locale);
        collator.setCaseSensitivity(Qt::CaseSensitive);
        collator.setNumericMode(false);
        collator.setIgnorePunctuation(false);
        localeName = locale.name();
        ready = true;
    }
    return collator;
}

#include "controls/ImageList.h"
#include "controls/ListView.h"
#include "controls/Tree.h"

#include <QFontMetrics>
#include <QIcon>
#include <algorithm>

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

TListModel::TListModel(TShortcutListView* owner) : QAbstractTableModel(owner), FOwner(owner) {}

TListModel::~TListModel() = default;

TListItem* TListModel::Add() {
    auto item = std::make_unique<TListItem>();
    item->FOwner = FOwner;
    item->FIndex = int(FItems.size());
    FItems.push_back(std::move(item));
    FKeys.emplace_back();
    FOrderStale = true;
    QueueCommit();
    return FItems.back().get();
}

void TListModel::Clear() {
    beginResetModel();
    FItems.clear();
    FKeys.clear();
    FRows = 0;
    FOrderStale = false;
    FWidestCaption = -1;
    endResetModel();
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
    const int count = int(FItems.size());
    if (count > FRows) {
        beginInsertRows(QModelIndex(), FRows, count - 1);
        FRows = count;
        endInsertRows();
    }
    if (FOrderStale)
        Sort();
    FCommitting = false;
}

void TListModel::Sort() {
    FOrderStale = false;
    const QCollator& collator = UserCollator();
    const size_t count = FItems.size();
    for (size_t i = 0; i < count; ++i)
        if (!FKeys[i])
            FKeys[i].emplace(collator.sortKey(FItems[i]->FCaption));
    // Sort positions over the keys, which lie side by side, then move the items once.
    std::vector<int> order(count);
    for (size_t i = 0; i < count; ++i)
        order[i] = int(i);
    auto before = [this](int a, int b) { return FKeys[size_t(a)]->compare(*FKeys[size_t(b)]) < 0; };
    if (std::is_sorted(order.begin(), order.end(), before))
        return;
    std::stable_sort(order.begin(), order.end(), before);
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList persistent = persistentIndexList();
    std::vector<TListItem*> persistentItems;
    persistentItems.reserve(size_t(persistent.size()));
    for (const QModelIndex& index : persistent)
        persistentItems.push_back(At(index.row()));
    std::vector<std::unique_ptr<TListItem>> items(count);
    std::vector<std::optional<QCollatorSortKey>> keys(count);
    for (size_t i = 0; i < count; ++i) {
        items[i] = std::move(FItems[size_t(order[i])]);
        keys[i] = std::move(FKeys[size_t(order[i])]);
        items[i]->FIndex = int(i);
    }
    FItems.swap(items);
    FKeys.swap(keys);
    QModelIndexList moved;
    moved.reserve(persistent.size());
    for (int i = 0; i < persistent.size(); ++i)
        moved.append(index(persistentItems[size_t(i)]->FIndex, persistent[i].column()));
    changePersistentIndexList(persistent, moved);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

QModelIndex TListModel::IndexOf(const TListItem* item, int column) const {
    if (!item || item->FIndex < 0 || item->FIndex >= FRows || At(item->FIndex) != item)
        return {};
    return index(item->FIndex, column);
}

void TListModel::CaptionChanged(TListItem* item) {
    FKeys[size_t(item->FIndex)].reset();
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
    if (FRows > 0)
        Q_EMIT dataChanged(index(0, 0), index(FRows - 1, 0), {Qt::DecorationRole});
}

void TListModel::SetStyle(TViewStyle style) {
    FStyle = int(style);
    if (FRows > 0)
        Q_EMIT dataChanged(index(0, 0), index(FRows - 1, 0),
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
        std::vector<const QString*> captions;
        captions.reserve(FItems.size());
        for (const auto& item : FItems)
            captions.push_back(&item->FCaption);
        auto longer = [](const QString* a, const QString* b) { return a->size() > b->size(); };
        if (captions.size() > Measured) {
            std::nth_element(captions.begin(), captions.begin() + Measured, captions.end(), longer);
            captions.resize(Measured);
        }
        int widest = 0;
        for (const QString* caption : captions)
            widest = qMax(widest, fm.horizontalAdvance(*caption));
        FWidestCaption = widest;
    }
    const int iconSide = FSmall ? FSmall->Size().width() : 16;
    const int text = qBound(fm.averageCharWidth() * 8, FWidestCaption, fm.averageCharWidth() * 32);
    return QSize(iconSide + 4 + text + 12, qMax(iconSide, fm.height()) + 4);
}

int TListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : FRows;
}

int TListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(ColumnTitles().size());
}

QVariant TListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= FRows)
        return {};
    const TListItem* item = At(index.row());
    const int column = index.column();
    auto text = [&]() -> QString {
        return column == 0 ? item->FCaption : item->SubItems.value(column - 1);
    };
    switch (role) {
    case Qt::DisplayRole:
        return text();
    case Qt::AccessibleDescriptionRole: {
        // a screen reader hears the notes and the path with the caption
        const QString notes = item->SubItems.value(0), path = item->SubItems.value(1);
        if (column != 0 || (notes.isEmpty() && path.isEmpty()))
            return {};
        return notes.isEmpty()  ? path
               : path.isEmpty() ? notes
                                : notes + QStringLiteral("; ") + path;
    }
    case Qt::ToolTipRole: {
        const QString t = text();
        return t.isEmpty() ? QVariant() : QVariant(PlainTooltip(t));
    }
    case Qt::DecorationRole: {
        if (column != 0)
            return {};
        const TImageList* images = FStyle == int(TViewStyle::vsIcon) ? (FLarge ? FLarge : FSmall)
                                                                     : (FSmall ? FSmall : FLarge);
        if (!images)
            return {};
        const QIcon icon = images->Icon(item->ImageIndex);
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
        if (index.isValid() && index.column() == 0 && index.row() < FRows)
            rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QByteArray ids;
    for (int row : rows) {
        if (!ids.isEmpty())
            ids += ',';
        ids += QByteArray::number(At(row)->StateIndex);
    }
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(TShortcutListView::ItemsMimeType), ids);
    TGroupTreeView::MarkDragSource(data, FOwner);
    return data;
}

Qt::DropActions TListModel::supportedDragActions() const {
    return Qt::MoveAction | Qt::CopyAction;
}

Qt::DropActions TListModel::supportedDropActions() const {
    return Qt::IgnoreAction;
}
