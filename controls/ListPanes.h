// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The four views of the shortcut list share one selection, so every change of the current or
// selected row reaches all of them, the three hidden ones included. A screen reader hears of it
// only from the view that is shown, and of a new current row only while that view has the
// focus; otherwise the views are the toolkit's list and tree views unchanged.

#include <QListView>
#include <QTreeView>

// The picture and list views.
class TListPane : public QListView {
public:
    using QListView::QListView;

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;
};

// The table view.
class TReportPane : public QTreeView {
public:
    using QTreeView::QTreeView;

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;
};
