// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The item model behind the shortcut list's views, and the caption collation that both the
// list and the group tree sort by.

#include <QAbstractTableModel>
#include <QByteArray>
#include <QCollator>
#include <QFont>
#include <QMimeData>
#include <QSize>
#include <memory>
#include <vector>

class TImageList;
class TListItem;
class TShortcutListView;
enum class TViewStyle;

// Rows of a list as the refill reads them: compact records over one arena of UTF-8 text.
class TListRows {
public:
    void Reserve(qsizetype rows, qsizetype textBytes);
    void Append(qint32 id, qint32 image, QByteArrayView caption, QByteArrayView notes,
                QByteArrayView path);
    qsizetype Size() const { return qsizetype(Rows.size()); }

private:
    friend class TListModel;
    struct TRow {
        qint32 Id = -1;    // the state index
        qint32 Image = -1; // the image index
        quint32 Text = 0;  // caption, notes and path follow each other in the arena from here
        quint32 CaptionBytes = 0;
        quint32 NotesBytes = 0;
        quint32 PathBytes = 0;
        qint32 Item = -1; // the item object of the row once one was asked for
    };
    std::vector<TRow> Rows;
    QByteArray Arena;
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
    // The rows added, each where its caption sorts.
    void InsertRows(TListRows&& rows);
    // The row with the state index `id` takes the new data and moves where it sorts now;
    // false when no row has that state index.
    bool UpdateRow(qint32 id, qint32 image, const QString& caption, const QString& notes,
                   const QString& path);
    // The rows with these state indexes removed; returns how many there were.
    int RemoveRows(const QList<qint32>& ids);
    int RowOfId(qint32 id) const;
    qint32 IdAt(int row) const;

    int Count() const { return int(FRows.size()); }
    // View rows for every item, in sort order. Does nothing while it already runs.
    void Commit();
    TListItem* At(int row);
    QModelIndex IndexOf(const TListItem* item, int column = 0) const;
    void CaptionChanged(TListItem* item);
    QString Text(int row, int column) const;
    // Sorts by a column (0 caption, 1 notes, 2 path) in the given direction.
    void SortBy(int column, Qt::SortOrder order);
    int SortColumn() const { return FSortColumn; }
    Qt::SortOrder SortOrder() const { return FSortOrder; }

    void SetImages(TImageList* large, TImageList* small);
    void SetStyle(TViewStyle style);
    void SetFont(const QFont& font);
    // The size of every item in the large-icon view: picture and two lines of caption.
    void SetIconCell(QSize size);
    // The size every item takes in the small-icon and list views: room for the widest caption.
    QSize UniformSize() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;

private:
    using TRow = TListRows::TRow;
    TShortcutListView* FOwner;
    std::vector<TRow> FRows;
    QByteArray FArena;
    std::vector<std::unique_ptr<TListItem>> FItems; // made on demand; rows point at them
    std::vector<qint32> FFreeItems;
    int FShown = 0;           // rows the views have
    bool FOrderStale = false; // a caption changed or items came since the last sort
    bool FCommitQueued = false;
    bool FCommitting = false;
    int FSortColumn = 0;
    Qt::SortOrder FSortOrder = Qt::AscendingOrder;
    TImageList* FLarge = nullptr;
    TImageList* FSmall = nullptr;
    int FStyle = 0;
    QFont FFont;
    QSize FIconCell;
    mutable int FWidestCaption = -1; // pixels; -1 when it must be measured again
    void QueueCommit();
    void Sort();
    // The positions of `rows` in sort order.
    std::vector<quint32> Order(const std::vector<TRow>& rows, const QByteArray& arena) const;
    QString RowText(const TRow& row, const QByteArray& arena, int column) const;
    void DropItem(TRow& row);
    void Renumber(int from);
};
