// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/ListPanes.h"

// The toolkit's views tell a screen reader of the change and then do what every item view
// does; a view that may not tell does only the latter.

void TListPane::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    if (hasFocus())
        QListView::currentChanged(current, previous);
    else
        QAbstractItemView::currentChanged(current, previous);
}

void TListPane::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    if (isVisible())
        QListView::selectionChanged(selected, deselected);
    else
        QAbstractItemView::selectionChanged(selected, deselected);
}

void TReportPane::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    if (hasFocus()) {
        QTreeView::currentChanged(current, previous);
        return;
    }
    QAbstractItemView::currentChanged(current, previous);
    // the whole row shows the focus (allColumnsShowFocus), as the tree view repaints it
    if (allColumnsShowFocus())
        viewport()->update();
}

void TReportPane::selectionChanged(const QItemSelection& selected,
                                   const QItemSelection& deselected) {
    if (isVisible())
        QTreeView::selectionChanged(selected, deselected);
    else
        QAbstractItemView::selectionChanged(selected, deselected);
}
