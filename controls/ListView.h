// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The shortcut list: items with a caption, sub-items, an image index and a state index, kept
// sorted by caption with the user locale's case-sensitive collation, shown in four view styles
// that share one model and one selection.

#include <QFont>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class TImageList;
class TListRows;
struct TTargetMark;
struct TUseTimesSource;
class TShortcutListView;
class QAbstractItemView;
class QMimeData;

enum class TViewStyle { vsIcon = 0, vsSmallIcon = 1, vsList = 2, vsReport = 3 };

class TListItem {
public:
    const QString& Caption() const { return FCaption; }
    // Setting the caption sorts the list again.
    void SetCaption(const QString& caption);
    QStringList SubItems;
    int ImageIndex = -1;
    int StateIndex = -1;
    bool Selected() const;
    void SetSelected(bool selected);
    int Index() const; // position in display order

private:
    friend class TShortcutListView;
    friend class TListModel;
    TShortcutListView* FOwner = nullptr;
    QString FCaption;
    int FIndex = 0;
};

class TShortcutListView : public QWidget {
    Q_OBJECT
public:
    explicit TShortcutListView(QWidget* owner = nullptr);
    ~TShortcutListView() override;

    int Tag = 0; // the view style number kept by the main window

    void SetViewStyle(TViewStyle style);
    TViewStyle ViewStyle() const;
    void SetLargeImages(TImageList* images);
    void SetSmallImages(TImageList* images);
    // The pictures of the icon view and of the other views.
    TImageList* LargeImages() const;
    TImageList* SmallImages() const;

    // --- items, in display order ---
    TListItem* AddItem(); // a new empty item at the end
    void Clear();
    // Every item replaced by `rows` in one step (the refill); the selection is cleared.
    void SetRows(TListRows&& rows);
    // A refill whose rows come in: the items so far are freed before the rest is read (the
    // selection cleared); SetRows or Clear, which must follow, shows the new ones.
    void FreeForRefill();
    // Rows added where they sort; rows changed in place (found by state index, moved where the
    // new caption sorts; false when none has it); rows removed by state index (how many were).
    void InsertRows(TListRows&& rows);
    bool UpdateRow(int stateIndex, int imageIndex, const QString& caption, const QString& notes,
                   const QString& path);
    int RemoveRows(const QList<int>& stateIndexes);
    // A fill put off until the list is first used (any of its item functions) or replaced by
    // SetRows: the window's first fill waits until the window has painted.
    void SetPendingFill(std::function<void()> fill);

    // The state indexes of every item and of the selected ones, in display order.
    QList<int> StateIndexes() const;
    QList<int> SelectedStateIndexes() const;
    // The items of the selected rows, in display order; items are made for those rows only.
    QList<TListItem*> SelectedItems() const;
    // The rows with these state indexes join the selection, all in one change of it.
    void SelectStateIndexes(const QList<int>& stateIndexes);
    // The row with this state index alone selected and current, scrolled into the active
    // view; false when no row has it.
    bool ShowStateIndex(int stateIndex);
    // The greatest state index among the items, leaving out those with `except`; none when no
    // other item is listed. One pass over the rows, no list made.
    std::optional<int> MaxStateIndex(int except) const;
    // The data a drag of the selected items carries (the caller owns it), made from the
    // selection's ranges however many items they hold.
    QMimeData* SelectionMimeData() const;
    // The display position of the first item with this state index, -1 when none has it; no
    // item object is made for the look-up.
    int IndexOfStateIndex(int stateIndex) const;
    // The table view's sort column (0 caption, 1 notes, 2 path) and direction; the caption
    // ascending until the user clicks a column header.
    void SortBy(int column, Qt::SortOrder order);
    int SortColumn() const;
    Qt::SortOrder SortOrder() const;
    // The marks of the rows whose file is missing (see TListModel::SetTargetMarks); returns the
    // state indexes whose mark changed.
    QList<int> SetTargetMarks(const QVector<TTargetMark>& marks);
    bool TargetMissing(int stateIndex) const;
    // The state index and path of `count` rows from `from` on, in display order.
    QVector<QPair<int, QString>> RowTargets(int from, int count) const;
    // The state index and a hash of the path (TListModel::PathHash) of `count` rows from `from`
    // on, in display order, without making strings of the paths.
    QVector<QPair<int, quint32>> RowTargetHashes(int from, int count) const;
    // The first row the active view shows (0 when it is hidden or the list empty).
    int FirstShownRow() const;
    // The table view's column "Узел" with each row's group (the third sub-item), while finding.
    void SetGroupColumn(bool shown);
    // The table view's columns "Открыт" and "Добавлен" (see TListModel::SetUseTimes).
    void SetUseTimes(TUseTimesSource source);
    void UseTimesChanged(const QVector<qint32>& ids);

    int Count() const;
    TListItem* Item(int index) const;
    TListItem* Selected() const; // first selected item in display order, or nil
    int SelCount() const;
    void ClearSelection();

    // A text drawn in the views while they hold no rows (empty: none), and given to a screen
    // reader as the views' description; it is no item and cannot be selected.
    void SetEmptyText(const QString& text);
    QString EmptyText() const;

    // The view currently shown (for tests and drag start).
    QAbstractItemView* ActiveView() const;

    // The lines a large-icon caption is shown in, at most two of `width` pixels: broken between
    // words where they fit, inside a word that does not, and ended with an ellipsis only where
    // the second line cannot hold the rest.
    static QStringList IconCaptionLines(const QString& caption, const QFont& font, int width);
    // The width of a caption's lines in a large-icon cell `cellWidth` pixels wide: the whole
    // cell but the selection's margin on either side of the text.
    static int IconCaptionWidth(int cellWidth);

    // MIME type of shortcuts dragged from the list.
    static const char* const ItemsMimeType;

Q_SIGNALS:
    // Text, image or state (selection, focus) of any item changed.
    void OnChange(QObject* sender, TListItem* item);
    void OnDblClick(QObject* sender);
    // A drop that came from outside the program (a file manager).
    void OnExternalDrop(const QMimeData* data, bool& accepted);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class TListItem;
    friend class TListModel;
    void EmitChange();
    void UpdateItemSizes();
    void RunPendingFill() const;
    // The selected rows as first and last row of each run, in display order, none overlapping.
    std::vector<std::pair<int, int>> SelectedSpans() const;
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};
