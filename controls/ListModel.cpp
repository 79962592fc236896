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
    FOrderStale = true;
    QueueCommit();
    return FItems.back().get();
}

void TListModel::Clear() {
    beginResetModel();
    FItems.clear();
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
    for (auto& item : FItems)
        if (!item->FSortKey)
            item->FSortKey.emplace(collator.sortKey(item->FCaption));
    auto before = [](const std::unique_ptr<TListItem>& a, const std::unique_ptr<TListItem>& b) {
        return a->FSortKey->compare(*b->FSortKey) < 0;
    };
    if (std::is_sorted(FItems.begin(), FItems.end(), before))
        return;
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList persistent = persistentIndexList();
    std::vector<TListItem*> persistentItems;
    persistentItems.reserve(size_t(persistent.size()));
    for (const QModelIndex& index : persistent)
        persistentItems.push_back(At(index.row()));
    std::stable_sort(FItems.begin(), FItems.end(), before);
    for (int i = 0; i < int(FItems.size()); ++i)
        FItems[size_t(i)]->FIndex = i;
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
    item->FSortKey.reset();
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

void TListModel::SetFont(const QFont& font) {
    FFont = font;
    FWidestCaption = -1;
}

QSize TListModel::UniformSize() const {
    const QFontMetrics fm(FFont);
    if (FWidestCaption < 0) {
        int widest = 0;
        for (const auto& item : FItems)
            widest = qMax(widest, fm.horizontalAdvance(item->FCaption));
        FWidestCaption = widest;
    }
    const int iconSide = FSmall ? FSmall->Size().width() : 16;
    const int text = qBound(fm.averageCharWidth() * 8, FWidestCaption, fm.averageCharWidth() * 48);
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
