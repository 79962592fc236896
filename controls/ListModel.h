// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The item model behind the shortcut list's views, over the list's compact rows.

#include "core/ListRows.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QCollator>
#include <QDateTime>
#include <QFont>
#include <QHash>
#include <QIcon>
#include <QMimeData>
#include <QSet>
#include <QSize>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

class TImageList;
class TListItem;
class TShortcutListView;
enum class TViewStyle;

// What the check of a shortcut's file found: whether nothing is at the path it was checked for.
struct TTargetMark {
    qint32 Id = -1; // the state index
    QString Path;
    bool Missing = false;
    int Row = -1; // where the row stood when its path was read, if known: looked at first
};

// When a shortcut was last opened and when it was added, as the record of use knows it (an
// invalid time: unknown).
struct TUseTimes {
    QDateTime Opened;
    QDateTime Added;
};
// Where the table view's columns "Открыт" and "Добавлен" read the times: every shortcut the
// record knows, in one read, and again only some of them after they were used.
struct TUseTimesSource {
    std::function<QHash<qint32, TUseTimes>()> All;
    std::function<QHash<qint32, TUseTimes>(const QVector<qint32>& ids)> Of;
};

// Rows are the list in display order. Each row is a compact record; an item object (TListItem)
// is made for a row only when one is asked for, and from then on holds the row's data. Items
// added one by one since the last commit wait at the end without view rows of their own, and a
// caption change only marks the order stale: Commit() makes the view rows and sorts them once.
class TListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TListModel(TShortcutListView* owner);
    ~TListModel() override;

    TListItem* Add();
    void Clear();
    // Every row replaced by `rows`, sorted, in one reset of the views.
    void SetRows(TListRows&& rows);
    // A refill that reads: the rows so far are freed now, in the reset that the next SetRows or
    // Clear ends; nothing may ask the model anything in between.
    void FreeForRefill();
    // The rows added, each where its caption sorts.
    void InsertRows(TListRows&& rows);
    // The row with the state index `id` takes the new data and moves where it sorts now;
    // false when no row has that state index.
    bool UpdateRow(qint32 id, qint32 image, const QString& caption, const QString& notes,
                   const QString& path);
    // The rows with these state indexes removed; returns how many there were.
    int RemoveRows(const QList<qint32>& ids);
    int RowOfId(qint32 id) const;
    // The rows whose state index is one of `ids`, as first and last row of each run, in display
    // order: one pass over the rows, no item made.
    std::vector<std::pair<int, int>> RunsOfIds(const QList<qint32>& ids) const;
    qint32 IdAt(int row) const;
    // The greatest ID of a row other than `except`'s, none when there is no other row.
    std::optional<qint32> MaxId(qint32 except) const;

    int Count() const { return int(FRows.size()); }
    // View rows for every item, in sort order. Does nothing while it already runs.
    void Commit();
    TListItem* At(int row);
    QModelIndex IndexOf(const TListItem* item, int column = 0) const;
    void CaptionChanged(TListItem* item);
    QString Text(int row, int column) const;
    // Whether the row's path is this one (read without making a string of it).
    bool PathIs(int row, const QString& path) const;
    // A hash of the row's path, the same as PathHash(path) (read without making a string).
    quint32 PathHashAt(int row) const;
    static quint32 PathHash(const QString& path);
    // Sorts by a column (0 caption, 1 notes, 2 path, then "Узел" while shown, "Открыт",
    // "Добавлен") in the given direction; a time column puts the unknown times last.
    void SortBy(int column, Qt::SortOrder order);
    int SortColumn() const { return SectionOf(FSortColumn); }
    Qt::SortOrder SortOrder() const { return FSortOrder; }

    // True for the rows whose file is missing (the caption greyed, the icon marked).
    static constexpr int TargetMissingRole = Qt::UserRole + 1;
    // Marks the rows the checks are about, each only while the row still shows the checked
    // path; returns the state indexes whose mark changed.
    QList<qint32> SetTargetMarks(const QVector<TTargetMark>& marks);
    bool TargetMissing(qint32 id) const { return FMissing.contains(id); }
    // A fourth column, "Узел", shows each row's group (the third sub-item) while finding.
    void SetGroupColumn(bool shown);
    bool GroupColumn() const { return FGroupColumn; }
    // The columns "Открыт" and "Добавлен" read their times from the source, all at once when
    // one of them is first shown or sorted by (never during a fill), and keep them.
    void SetUseTimes(TUseTimesSource source);
    // These shortcuts were opened or added: their times are read again.
    void UseTimesChanged(const QVector<qint32>& ids);
    // The fields a column shows: 0 caption, 1 notes, 2 path, 3 group, 4 opened, 5 added.
    static constexpr int GroupField = 3, OpenedField = 4, AddedField = 5;
    int FieldOf(int section) const;
    int SectionOf(int field) const;

    void SetImages(TImageList* large, TImageList* small);
    void SetStyle(TViewStyle style);
    void SetFont(const QFont& font);
    // The size of every item in the large-icon view: picture and two lines of caption.
    void SetIconCell(QSize size);
    // The size every item takes in the small-icon and list views: room for the widest caption.
    QSize UniformSize() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex index(int row, int column,
                      const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    // The drag data of the rows in `spans` (first and last row of each, in display order, none
    // overlapping): the rows' state indexes, in display order.
    QMimeData* MimeDataOfRows(const std::vector<std::pair<int, int>>& spans) const;
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;

private:
    using TRow = TListRows::TRow;
    TShortcutListView* FOwner;
    std::vector<TRow> FRows;
    QByteArray FArena;
    // Item objects, made on demand, by the start of their row's text.
    std::unordered_map<quint32, std::unique_ptr<TListItem>> FItems;
    int FShown = 0;           // rows the views have
    bool FOrderStale = false; // a caption changed or items came since the last sort
    bool FCommitQueued = false;
    bool FCommitting = false;
    bool FResetting = false; // FreeForRefill began the views' reset
    int FSortColumn = 0;     // the field sorted by
    Qt::SortOrder FSortOrder = Qt::AscendingOrder;
    TImageList* FLarge = nullptr;
    TImageList* FSmall = nullptr;
    int FStyle = 0;
    QFont FFont;
    QSize FIconCell;
    mutable int FWidestCaption = -1; // pixels; -1 when it must be measured again
    // The rows whose file the checks found missing, by state index; kept apart from the rows.
    QSet<qint32> FMissing;
    mutable QHash<qint64, QIcon> FMarkedIcons; // by image index and view style
    bool FGroupColumn = false;
    TUseTimesSource FUseSource;
    mutable std::optional<QHash<qint32, TUseTimes>> FUseTimes; // read at the first need
    const QHash<qint32, TUseTimes>& UseTimes() const;
    // The sort key of a time field: milliseconds, unknown the largest.
    qint64 TimeKey(qint32 id, int field) const;
    static bool IsTimeField(int field) { return field == OpenedField || field == AddedField; }
    QIcon MarkedIcon(int image, const QIcon& icon) const;
    void QueueCommit();
    // The blocks of a list being replaced, freed off the window's thread when they are large.
    static void FreeLater(std::vector<TRow>&& rows, QByteArray&& arena);
    // The row at `at`, whose sort text changed, moved to where it sorts among the others.
    void MoveToSortPlace(int at);
    void Sort();
    // The positions of `rows` in sort order.
    std::vector<quint32> Order(const std::vector<TRow>& rows, const QByteArray& arena) const;
    QString RowText(const TRow& row, const QByteArray& arena, int column) const;
    TListItem* ItemOf(const TRow& row) const;
    // The width in pixels of the widest caption of `rows`.
    int WidestCaption(const std::vector<TRow>& rows, const QByteArray& arena) const;
    void DropItem(TRow& row);
    void Renumber(int from);
};
