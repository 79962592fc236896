// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the shortcut list's own files share: the list's state, and the making of its four item
// views (ListItemViews.cpp) and of the large-icon cell (ListIconCell.cpp).

#include "controls/ListView.h"

#include <QFontMetrics>
#include <QSize>
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <utility>

class QItemSelectionModel;
class QListView;
class QStyledItemDelegate;
class QTreeView;
class TListModel;

struct TShortcutListView::TImpl {
    TListModel* Model = nullptr;
    QItemSelectionModel* Selection = nullptr;
    std::array<QAbstractItemView*, 4> Views{}; // by view style
    TViewStyle Style = TViewStyle::vsIcon;
    TImageList* Large = nullptr;
    TImageList* Small = nullptr;
    bool SortChosen = false; // a column header was clicked
    // The widths of the notes and path columns before the group's column made room for itself.
    std::optional<std::pair<int, int>> WidthsBeforeGroup;
    std::function<void()> PendingFill;
    QString EmptyText;
    std::array<QString, 4> Descriptions; // the views' own, while the empty-state text shows
};

namespace ListViewParts {

// The icon, small-icon or list view of `owner`, and its table view.
QListView* MakeListView(TShortcutListView* owner, TViewStyle style);
QTreeView* MakeReportView(TShortcutListView* owner);
// A new layout of one of those views when it next shows or paints.
void LayOutAgain(QAbstractItemView* view);
// The layout of an icon, small-icon or list view finished at least as far as `row`; the table
// view lays out at once.
void FinishLayout(QAbstractItemView* view, int row);
// The large-icon view's cells: the delegate that paints them, and the grid they sit on.
QStyledItemDelegate* NewIconCellDelegate(QListView* view);
QSize IconGrid(const QFontMetrics& fm);

} // namespace ListViewParts
