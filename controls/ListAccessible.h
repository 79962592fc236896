// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a screen reader learns of the shortcut list's picture and list views and of the group
// tree: one item per row, never one per column, and no header. A shortcut is one item with its
// caption as name and its notes and path as description; a group is one item in the tree's
// order of shown rows. Items are made only when an assistive technology asks for them. The
// list's table view keeps the toolkit's table with its columns and header.

class QAbstractItemView;
class QAccessibleInterface;
class QItemSelection;
class QModelIndex;
class QObject;
class QString;
class QTreeView;

namespace Accessible {

// The interface for `object` when it is one of the views above; nil otherwise.
QAccessibleInterface* RowsInterface(const QString& className, QObject* object);

// Tells an assistive technology which item of a tree became current, selected or unselected,
// counted in the tree's shown rows (the toolkit's own count takes the hidden header for a row).
void TreeCurrentChanged(QTreeView* tree, const QModelIndex& current);
void TreeSelectionChanged(QTreeView* tree, const QItemSelection& selected,
                          const QItemSelection& deselected);

// Tells an assistive technology which item is current in a view that has just taken the focus,
// after the news of the view itself: a screen reader then speaks the item, not the pane alone.
void CurrentItemFocused(QAbstractItemView* view);
// The index of the view's current item among the children of the view's interface; -1 where
// there is none.
int CurrentChild(QAbstractItemView* view);

} // namespace Accessible
