// SPDX-License-Identifier: GPL-3.0-or-later
// What the shortcut list's model tells its views: the cells' texts, pictures, colours, tooltips
// and sizes, the columns and their titles, and the data a drag of rows carries.
#include "controls/DragSource.h"
#include "controls/ListModel.h"

#include "controls/ImageList.h"
#include "controls/ListView.h"
#include "controls/Palette.h"
#include "controls/ShownText.h"
#include "controls/ToolTip.h"
#include "core/ListRows.h"

#include <QFontMetrics>
#include <algorithm>
#include <charconv>
#include <limits>

namespace {

// The columns that are always there; for them section and field are the same number. Behind them
// come the group column, while shown, and the two time columns, so sections run 0 to 4 or 0 to 5.
// Must match the number of titles in ColumnTitles().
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

// The time columns, after the group's while it is shown.
const QStringList& TimeColumnTitles() {
    // In the order of the fields: headerData() takes the title at the field less OpenedField.
    static const QStringList titles{QStringLiteral("Открыт"), QStringLiteral("Добавлен")};
    return titles;
}

} // namespace

// With the group column hidden the time columns move up by one: section 3 is field 4 (opened),
// section 4 is field 5 (added). The range is not checked; a section past the end gives a field
// past AddedField.
int TListModel::FieldOf(int section) const {
    if (section < ColumnCount || FGroupColumn)
        return section;
    return section + 1;
}

// The inverse of FieldOf(). The group field has no section while its column is hidden, hence -1;
// opened is then section 3 rather than 4.
int TListModel::SectionOf(int field) const {
    if (field < ColumnCount || FGroupColumn)
        return field;
    return field == GroupField ? -1 : field - 1;
}

// Times kept from the former source are dropped, and the next UseTimes() reads the new one. The
// views are not told.
void TListModel::SetUseTimes(TUseTimesSource source) {
    FUseSource = std::move(source);
    FUseTimes.reset();
}

// Reads everything once and then answers from the kept hash. Without a source an empty hash is
// kept, so every time counts as unknown. The reference is to the kept hash itself, which
// SetUseTimes() drops.
const QHash<qint32, TUseTimes>& TListModel::UseTimes() const {
    if (!FUseTimes)
        FUseTimes = FUseSource.All ? FUseSource.All() : QHash<qint32, TUseTimes>();
    return *FUseTimes;
}

void TListModel::UseTimesChanged(const QVector<qint32>& ids) {
    // times never read are read when first needed: nothing shows them yet
    if (ids.isEmpty() || !FUseTimes)
        return;
    const QHash<qint32, TUseTimes> fresh =
        FUseSource.Of ? FUseSource.Of(ids) : QHash<qint32, TUseTimes>();
    // A shortcut that was asked for but is not in the answer is no longer known to the record, so
    // its kept times go too.
    for (qint32 id : ids) {
        const auto at = fresh.constFind(id);
        if (at == fresh.constEnd())
            FUseTimes->remove(id);
        else
            FUseTimes->insert(id, *at);
    }
    if (FShown == 0)
        return;
    // Sorted before the runs are looked up below, since sorting changes the rows at which these
    // shortcuts stand.
    if (IsTimeField(FSortColumn)) {
        FOrderStale = true;
        Sort();
    }
    // only the rows of these shortcuts, in their two cells: a view told of every row of a long
    // list would lay them all out again
    const int first = SectionOf(OpenedField), last = SectionOf(AddedField);
    // Runs are cut to the rows the views have: with 10 shown rows, a run 8 to 12 is reported as 8
    // to 9.
    for (const auto& [top, bottom] : RunsOfIds(QList<qint32>(ids.begin(), ids.end())))
        if (top < FShown)
            Q_EMIT dataChanged(index(top, first), index(qMin(bottom, FShown - 1), last),
                               {Qt::DisplayRole});
}

// A shortcut the record lacks and an invalid time both give the largest value, which Order()
// recognises and puts last in either direction.
qint64 TListModel::TimeKey(qint32 id, int field) const {
    const auto at = UseTimes().constFind(id);
    if (at == UseTimes().constEnd())
        return std::numeric_limits<qint64>::max();
    const QDateTime& time = field == OpenedField ? at->Opened : at->Added;
    return time.isValid() ? time.toMSecsSinceEpoch() : std::numeric_limits<qint64>::max();
}

// FSortColumn holds a field, not a section, so a sort by time survives the shift of the time
// columns. The flag must change between the begin and end calls, because columnCount() follows it.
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
    // The field sorted by is about to lose its section, so the sort falls back to the caption,
    // ascending.
    if (FSortColumn == GroupField) {
        FSortColumn = 0;
        FSortOrder = Qt::AscendingOrder;
        FOrderStale = true;
    }
    beginRemoveColumns(QModelIndex(), column, column);
    FGroupColumn = false;
    endRemoveColumns();
    // Only after the removal has ended: Sort() announces a layout change of its own, which must
    // not fall inside the column change.
    if (FOrderStale)
        Sort();
}

void TListModel::SetImages(TImageList* large, TImageList* small) {
    // The marked icons are kept by image index, and the same index may mean another picture in the
    // new lists.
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

// No signal is sent; data() hands the size out when a view next asks for a size hint in the
// large-icon style.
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
    // The reversed comparison makes the standard heap keep its smallest length at the front, where
    // it is cheap to compare with and to drop.
    auto longer = [](const auto& a, const auto& b) { return a.first > b.first; };
    for (size_t i = 0; i < rows.size(); ++i) {
        const TRow& r = rows[i];
        const char* text = arena.constData() + r.Text;
        // A row with an item has its current caption there; for the others the length is read from
        // the arena without making a string.
        const quint32 length =
            r.HasItem ? quint32(ItemOf(r)->FCaption.size()) : ListText::ReadLength(text);
        // With 256 captions kept and the shortest of them 40 long, another of 40 is passed over,
        // while one of 41 goes in and pushes a shortest one out.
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
    // Only a negative width means unmeasured; an empty list measures 0 and is not measured again
    // for that.
    if (FWidestCaption < 0)
        FWidestCaption = WidestCaption(FRows, FArena);
    const int iconSide = FSmall ? FSmall->Size().width() : 16;
    // Between 8 and 32 average characters. With an average of 7 pixels, a widest caption of 300 is
    // cut to 224, and with a 16-pixel icon the item is 16 + 4 + 224 + 12 = 256 wide.
    const int text = qBound(fm.averageCharWidth() * 8, FWidestCaption, fm.averageCharWidth() * 32);
    return QSize(iconSide + 4 + text + 12, qMax(iconSide, fm.height()) + 4);
}

int TListModel::rowCount(const QModelIndex& parent) const {
    // FShown, not Count(): items still waiting for Commit() must not be seen by the views. A valid
    // parent has no children, as the table is flat.
    return parent.isValid() ? 0 : FShown;
}

int TListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount + (FGroupColumn ? 1 : 0) + 2;
}

// The column bound repeats the sum in columnCount(), so the two must change together.
QModelIndex TListModel::index(int row, int column, const QModelIndex& parent) const {
    // The views ask for an index of every row they lay out or select: no calls through the
    // model's virtual counts for each.
    if (parent.isValid() || row < 0 || row >= FShown || column < 0 ||
        column >= ColumnCount + (FGroupColumn ? 1 : 0) + 2)
        return {};
    return createIndex(row, column);
}

QVariant TListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= FShown)
        return {};
    const int row = index.row();
    // From here on `column` is a field, so the cases hold whether or not the group column is
    // shown.
    const int column = FieldOf(index.column());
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
        // Asking whether the set is empty first spares the look at the row's ID in the usual case
        // of no marks.
        if (column == 0 && !FMissing.isEmpty() && FMissing.contains(IdAt(row)))
            t += QStringLiteral("\nФайл не найден");
        return t.isEmpty() ? QVariant() : QVariant(PlainToolTip(t));
    }
    case Qt::ForegroundRole:
        // No test of the column: the text of a missing file's row is coloured in all its cells.
        if (FMissing.isEmpty() || !FMissing.contains(IdAt(row)))
            return {};
        return QBrush(Palette::MissingText(FOwner->palette()));
    case TargetMissingRole:
        return !FMissing.isEmpty() && FMissing.contains(IdAt(row));
    case Qt::DecorationRole: {
        if (column != 0)
            return {};
        // Each style prefers its own list and takes the other when that is not set. MarkedIcon()
        // chooses the same way and has to stay in step.
        const TImageList* images = FStyle == int(TViewStyle::vsIcon) ? (FLarge ? FLarge : FSmall)
                                                                     : (FSmall ? FSmall : FLarge);
        if (!images)
            return {};
        const TRow& r = FRows[size_t(row)];
        // Once a row has an item, the item's image index is the current one, not the record's.
        const int image = r.HasItem ? ItemOf(r)->ImageIndex : r.Image;
        const QIcon icon = images->Icon(image);
        // Before the test for a null icon, so that a shortcut without a picture still shows the
        // mark, drawn on a transparent ground.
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
        // No hint for the table view or for other columns: the view works out the size itself.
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
    // Reached by section 3 too while the group column is hidden: FieldOf() makes it 4, the first
    // time title. A section that is no time column goes on to the base class.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && IsTimeField(FieldOf(section)))
        return TimeColumnTitles().value(FieldOf(section) - OpenedField);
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
    // A selected table row comes as one index per cell; counting only the caption's cell takes
    // each row once.
    for (const QModelIndex& index : indexes)
        if (index.isValid() && index.column() == 0 && index.row() < FShown)
            rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::vector<std::pair<int, int>> spans;
    spans.reserve(rows.size());
    // Neighbouring rows need not be joined: the text written is the same for single rows as for
    // runs.
    for (int row : rows)
        spans.emplace_back(row, row);
    return MimeDataOfRows(spans);
}

// Writes the IDs in decimal with commas between: rows with the IDs 10, 11 and 42 give "10,11,42".
// Rows outside those shown are passed over, and the caller takes over the returned object.
QMimeData* TListModel::MimeDataOfRows(const std::vector<std::pair<int, int>>& spans) const {
    QByteArray ids;
    qsizetype rows = 0;
    for (const auto& [first, last] : spans)
        rows += qsizetype(last) - first + 1;
    // Eight bytes a row is only a guess to save reallocations; the array grows when the IDs are
    // longer.
    ids.reserve(rows * 8);
    char number[16];
    for (const auto& [first, last] : spans)
        for (int row = std::max(first, 0); row <= last && row < FShown; ++row) {
            if (!ids.isEmpty())
                ids += ',';
            // The longest 32-bit number, -2147483648, has 11 characters, so the buffer always
            // suffices. to_chars writes no terminating zero, hence the length passed to append.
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
    // The model itself takes no drops, in keeping with flags(), which marks no row as a drop
    // target.
    return Qt::IgnoreAction;
}
