#pragma once
// The item model behind the shortcut list's views, and the caption collation that both the
// list and the group tree sort by.

#include <QAbstractTableModel>
#include <QCollator>
#include <QFont>
#include <QMimeData>
#include <QSize>
#include <memory>
#include <optional>
#include <vector>

class TImageList;
class TListItem;
class TShortcutListView;
enum class TViewStyle;

// The user's locale, case-sensitive, lower case before upper case. Where no locale is set
// (the C or POSIX locale) the collation of the program's own language, Russian, is used, so
// captions never fall back to code-point order.
const QCollator& UserCollator();

// Rows are the items in display order. Items added since the last commit wait at the end
// without rows of their own, and a caption change only marks the order stale: Commit() makes
// the rows and sorts them once, however many items were added or renamed before it.
class TListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TListModel(TShortcutListView* owner);
    ~TListModel() override;

    TListItem* Add();
    void Clear();
    int Count() const { return int(FItems.size()); }
    // Rows for every item, in caption order. Does nothing while it already runs.
    void Commit();
    TListItem* At(int row) const { return FItems[size_t(row)].get(); }
    QModelIndex IndexOf(const TListItem* item, int column = 0) const;
    void CaptionChanged(TListItem* item);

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
    TShortcutListView* FOwner;
    std::vector<std::unique_ptr<TListItem>> FItems;
    std::vector<std::optional<QCollatorSortKey>> FKeys; // by row; made when the list sorts
    int FRows = 0;                                      // items that have rows
    bool FOrderStale = false; // a caption changed or items came since the last sort
    bool FCommitQueued = false;
    bool FCommitting = false;
    TImageList* FLarge = nullptr;
    TImageList* FSmall = nullptr;
    int FStyle = 0;
    QFont FFont;
    QSize FIconCell;
    mutable int FWidestCaption = -1; // pixels; -1 when it must be measured again
    void QueueCommit();
    void Sort();
};
