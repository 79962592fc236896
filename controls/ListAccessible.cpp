// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/ListAccessible.h"

#include "controls/ListView.h"
#include "controls/Tree.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QItemSelectionModel>
#include <QListView>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTreeView>
#include <vector>

namespace Accessible {

namespace {

// One row of a view: an item of the list, or a shown node of the tree.
class TRowItem : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    // The index is kept as a persistent one, so the item follows its row when rows are inserted or
    // removed above it.
    TRowItem(QAbstractItemView* view, const QModelIndex& index, QAccessible::Role role)
        : Index(index), FView(view), FRole(role) {}

    // Where the row is now; invalid once it is gone.
    const QPersistentModelIndex Index;

    bool isValid() const override { return FView && Index.isValid(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        return FView && FView->window() ? FView->window()->windowHandle() : nullptr;
    }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(FView);
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return FRole; }

    QString text(QAccessible::Text t) const override {
        if (!isValid())
            return QString();
        switch (t) {
        case QAccessible::Name: {
            // A model can supply a separate text for screen readers; the displayed text is the
            // name only where that one is empty.
            const QString name = Index.data(Qt::AccessibleTextRole).toString();
            return name.isEmpty() ? Index.data(Qt::DisplayRole).toString() : name;
        }
        case QAccessible::Description:
            return Index.data(Qt::AccessibleDescriptionRole).toString();
        default:
            return QString();
        }
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override {
        if (!isValid())
            return QRect();
        const QRect r = FView->visualRect(Index);
        // A row the view does not lay out has a null rectangle. It is returned unmoved, and
        // state() then reports the row as invisible, because a null rectangle intersects nothing.
        if (r.isNull())
            return r;
        // visualRect counts from the viewport's corner, while assistive technologies expect screen
        // coordinates.
        return r.translated(FView->viewport()->mapToGlobal(QPoint(0, 0)));
    }

    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        // Both rectangles are in screen coordinates. A row scrolled out of the view lies outside
        // this one and is reported as invisible, though it remains a valid child.
        const QRect shown(FView->mapToGlobal(QPoint(0, 0)), FView->size());
        if (!FView->isVisible() || !shown.intersects(rect()))
            s.invisible = true;
        const QItemSelectionModel* selection = FView->selectionModel();
        s.selected = selection && selection->isSelected(Index);
        s.focused = selection && selection->currentIndex() == Index;
        if (Index.flags() & Qt::ItemIsSelectable) {
            s.selectable = true;
            s.focusable = true;
            s.multiSelectable = FView->selectionMode() == QAbstractItemView::MultiSelection;
            s.extSelectable = FView->selectionMode() == QAbstractItemView::ExtendedSelection;
        }
        // Only a tree view has nodes to expand; for a list the two flags keep their default of
        // false.
        if (const auto* tree = qobject_cast<const QTreeView*>(FView.data())) {
            s.expandable = tree->model()->hasChildren(Index);
            s.expanded = tree->isExpanded(Index);
        }
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast matters because the result is a void pointer: the action interface is a second
        // base class and lies at another address than the object itself.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    // The one action: the row selected or unselected, as a click with Ctrl does.
    QStringList actionNames() const override { return {toggleAction()}; }
    // In single selection mode the row becomes the current and only selected one, and repeating
    // the action does not unselect it. In the other modes its selection is flipped, while the
    // other rows and the current index stay as they are.
    void doAction(const QString& name) override {
        if (name != toggleAction() || !isValid() || !FView->selectionModel())
            return;
        QItemSelectionModel* selection = FView->selectionModel();
        if (FView->selectionMode() == QAbstractItemView::SingleSelection)
            selection->setCurrentIndex(Index, QItemSelectionModel::ClearAndSelect |
                                                  QItemSelectionModel::Rows);
        else
            selection->select(Index, (selection->isSelected(Index) ? QItemSelectionModel::Deselect
                                                                   : QItemSelectionModel::Select) |
                                         QItemSelectionModel::Rows);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // Turns null when the view is destroyed, which an item can outlive; isValid() checks it before
    // the index.
    QPointer<QAbstractItemView> FView;
    QAccessible::Role FRole;
};

class TRowsInterface;

// Tells the interface of every change of its view's rows; a child of the view.
class TRowsWatcher : public QObject {
public:
    TRowsWatcher(QAbstractItemView* view, TRowsInterface* rows);
    TRowsInterface* Rows;
};

// A view shown to a screen reader as its rows: the items are its only children. Items are
// made when asked for and kept by row; after the rows changed they are found again by the
// place of their model index, and those whose row went are freed.
class TRowsInterface : public QAccessibleWidget {
public:
    TRowsInterface(QAbstractItemView* view, QAccessible::Role role, QAccessible::Role itemRole)
        : QAccessibleWidget(view, role), FItemRole(itemRole),
          FWatcher(new TRowsWatcher(view, this)) {}
    ~TRowsInterface() override {
        // The watcher is a child of the view and may already have been deleted with it, so the
        // QPointer is tested first. Rows is cleared before the deletion, so that no late signal
        // reaches this object.
        if (FWatcher)
            FWatcher->Rows = nullptr;
        delete FWatcher.data();
        for (QAccessible::Id id : std::as_const(FItems))
            QAccessible::deleteAccessibleInterface(id);
    }

    // Only sets a mark; the work waits for the next question. A burst of a hundred insertions
    // therefore costs one reread, and nothing is read from the model in the middle of a change.
    void RowsChanged() { FStale = true; }

    // The row of the model index among the children; -1 where it has none.
    int RowOf(const QModelIndex& index) const {
        // Update has to come before the lookup, or the answer would be counted in the rows as they
        // were before the last change.
        Update();
        return index.isValid() ? RowOfIndex(index) : -1;
    }

    int childCount() const override {
        Update();
        return RowCount();
    }

    QAccessibleInterface* child(int row) const override {
        Update();
        if (row < 0 || row >= RowCount())
            return nullptr;
        if (const auto found = FItems.constFind(row); found != FItems.cend())
            return QAccessible::accessibleInterface(*found);
        const QModelIndex index = IndexAt(row);
        if (!index.isValid())
            return nullptr;
        auto* item = new TRowItem(View(), index, FItemRole);
        // Registering hands the item to Qt's accessibility cache, which owns it from here on. The
        // table keeps just the ID, and the item is freed through deleteAccessibleInterface, not by
        // delete.
        FItems.insert(row, QAccessible::registerAccessibleInterface(item));
        return item;
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto* item = dynamic_cast<const TRowItem*>(child);
        // An item of another view can hold an index with a plausible row number, so the parent is
        // compared before the row is looked up.
        if (!item || !item->isValid() || item->parent() != this)
            return -1;
        return RowOf(item->Index);
    }

    QAccessibleInterface* childAt(int x, int y) const override {
        QAbstractItemView* view = View();
        // A point over empty space gives an invalid index, which RowOf turns into -1, and so the
        // answer is null.
        const QModelIndex index = view->indexAt(view->viewport()->mapFromGlobal(QPoint(x, y)));
        const int row = RowOf(index);
        return row >= 0 ? child(row) : nullptr;
    }

    QAccessibleInterface* focusChild() const override {
        QAbstractItemView* view = View();
        // A view keeps its current index without the focus, so the index alone does not show that
        // a row is focused.
        if (!view->hasFocus())
            return nullptr;
        const int row = RowOf(view->currentIndex());
        return row >= 0 ? child(row) : nullptr;
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.multiSelectable = View()->selectionMode() == QAbstractItemView::MultiSelection;
        s.extSelectable = View()->selectionMode() == QAbstractItemView::ExtendedSelection;
        return s;
    }

protected:
    QAbstractItemView* View() const { return static_cast<QAbstractItemView*>(widget()); }
    // These three answer from the present rows and do not call Update themselves: the public
    // methods call it first, and Update itself uses RowOfIndex after Reread. IndexAt is called
    // only with a row already checked against RowCount.
    virtual int RowCount() const = 0;
    virtual QModelIndex IndexAt(int row) const = 0;
    virtual int RowOfIndex(const QModelIndex& index) const = 0;
    // The rows are read again after a change.
    virtual void Reread() const {}

private:
    void Update() const {
        if (!FStale)
            return;
        // Cleared before the rows are read, so that a change reported during the reading marks
        // them stale again instead of being lost.
        FStale = false;
        Reread();
        // The table is rebuilt apart from the old one, since new row numbers can equal old keys
        // not yet visited. With items at rows 0, 1 and 2, removing row 0 invalidates the first
        // item, which is freed, and moves the other two to rows 0 and 1 with their IDs unchanged.
        QHash<int, QAccessible::Id> items;
        for (auto it = FItems.cbegin(); it != FItems.cend(); ++it) {
            const auto* item = dynamic_cast<const TRowItem*>(QAccessible::accessibleInterface(*it));
            const int row = item && item->Index.isValid() ? RowOfIndex(item->Index) : -1;
            // An item goes when its row is gone or no longer shown, for example under a collapsed
            // node, or when another item already holds the same row.
            if (row < 0 || items.contains(row))
                QAccessible::deleteAccessibleInterface(*it);
            else
                items.insert(row, *it);
        }
        FItems.swap(items);
    }

    QAccessible::Role FItemRole;
    QPointer<TRowsWatcher> FWatcher;
    // Mutable because the questions of a screen reader arrive through const methods, which make
    // and renumber the items as they go.
    mutable QHash<int, QAccessible::Id> FItems; // by row
    mutable bool FStale = false;
};

TRowsWatcher::TRowsWatcher(QAbstractItemView* view, TRowsInterface* rows)
    : QObject(view), Rows(rows) {
    // The connections below have the watcher as their context object, so they end when it is
    // deleted. The test for null covers the time between the interface's destructor clearing Rows
    // and that deletion.
    const auto changed = [this] {
        if (Rows)
            Rows->RowsChanged();
    };
    QAbstractItemModel* model = view->model();
    // The signal before a change and the one after it both mark the rows. A question asked in
    // between clears the mark, and the later signal sets it again.
    connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, changed);
    connect(model, &QAbstractItemModel::rowsInserted, this, changed);
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, changed);
    connect(model, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(model, &QAbstractItemModel::rowsMoved, this, changed);
    connect(model, &QAbstractItemModel::layoutChanged, this, changed);
    connect(model, &QAbstractItemModel::modelReset, this, changed);
    // Expanding or collapsing a node changes which rows are shown without any signal from the
    // model.
    if (auto* tree = qobject_cast<QTreeView*>(view)) {
        connect(tree, &QTreeView::expanded, this, changed);
        connect(tree, &QTreeView::collapsed, this, changed);
    }
}

// A picture or list view of the shortcut list: one item per row, in the view's model column.
class TListRows : public TRowsInterface {
public:
    explicit TListRows(QListView* list)
        : TRowsInterface(list, QAccessible::List, QAccessible::ListItem) {}

protected:
    QListView* List() const { return static_cast<QListView*>(View()); }
    // The rows are taken straight from the model, so this class needs no Reread; only the kept
    // items have to be renumbered after a change.
    int RowCount() const override { return List()->model()->rowCount(List()->rootIndex()); }
    QModelIndex IndexAt(int row) const override {
        return List()->model()->index(row, List()->modelColumn(), List()->rootIndex());
    }
    int RowOfIndex(const QModelIndex& index) const override {
        // An index of another model, or one below a different parent, could have a matching row
        // number, so both are checked before the number is used.
        return index.model() == List()->model() && index.parent() == List()->rootIndex()
                   ? index.row()
                   : -1;
    }
};

// The group tree: its shown nodes (those whose parents are all expanded) in the order they are
// drawn, the first column only, and no header.
class TTreeRows : public TRowsInterface {
public:
    explicit TTreeRows(QTreeView* tree)
        : TRowsInterface(tree, QAccessible::Tree, QAccessible::TreeItem) {
        // The base class starts with its rows not stale, which would leave FShown empty. The mark
        // makes the first question fill it.
        RowsChanged();
    }

protected:
    QTreeView* Tree() const { return static_cast<QTreeView*>(View()); }
    int RowCount() const override { return int(FShown.size()); }
    QModelIndex IndexAt(int row) const override { return FShown[size_t(row)]; }
    int RowOfIndex(const QModelIndex& index) const override {
        // The table holds column 0 only, so an index from another column is first moved to its
        // row's first cell. A node inside a collapsed parent is not in the table and gives -1.
        return FRowOf.value(index.siblingAtColumn(0), -1);
    }
    void Reread() const override {
        FShown.clear();
        FRowOf.clear();
        const QAbstractItemModel* model = Tree()->model();
        std::vector<QModelIndex> stack;
        const auto pushChildren = [&](const QModelIndex& parent) {
            // Children are pushed from last to first, so that the first one is popped next and the
            // rows come out from top to bottom. With A expanded over A1 and A2, and B after it,
            // the numbers are A 0, A1 1, A2 2 and B 3.
            for (int row = model->rowCount(parent) - 1; row >= 0; --row)
                if (!Tree()->isRowHidden(row, parent))
                    stack.push_back(model->index(row, 0, parent));
        };
        pushChildren(Tree()->rootIndex());
        while (!stack.empty()) {
            const QModelIndex index = stack.back();
            stack.pop_back();
            FRowOf.insert(index, int(FShown.size()));
            FShown.push_back(index);
            // The children of a collapsed node are not visited, so whole hidden branches cost
            // nothing and get no row numbers.
            if (Tree()->isExpanded(index))
                pushChildren(index);
        }
    }

private:
    mutable std::vector<QModelIndex> FShown;
    mutable QHash<QModelIndex, int> FRowOf;
};

TRowsInterface* RowsOf(QTreeView* tree) {
    // The query can return an interface of another kind or none; the dynamic cast gives null in
    // both cases, and TellRow then sends nothing.
    return dynamic_cast<TRowsInterface*>(QAccessible::queryAccessibleInterface(tree));
}

void TellRow(QTreeView* tree, QAccessible::Event type, const QModelIndex& index) {
    TRowsInterface* rows = RowsOf(tree);
    const int row = rows ? rows->RowOf(index) : -1;
    if (row < 0)
        return;
    QAccessibleEvent event(tree, type);
    // The child number is the position among the shown rows, the same count that child() and
    // indexOfChild() use, so the receiver can look the row up by it.
    event.setChild(row);
    QAccessible::updateAccessibility(&event);
}

} // namespace

QAccessibleInterface* RowsInterface(const QString& className, QObject* object) {
    // The class name has to match exactly, and a QListView counts only when its direct parent is a
    // TShortcutListView; other lists get null.
    if (className == QLatin1String("QListView")) {
        auto* list = qobject_cast<QListView*>(object);
        if (list && qobject_cast<TShortcutListView*>(list->parentWidget()))
            return new TListRows(list);
    } else if (className == QLatin1String("TGroupTreeView")) {
        if (auto* tree = qobject_cast<TGroupTreeView*>(object))
            return new TTreeRows(tree);
    }
    return nullptr;
}

void TreeCurrentChanged(QTreeView* tree, const QModelIndex& current) {
    // Without the focus a changed current row is not announced, as a Focus event would draw a
    // screen reader away from the control in use.
    if (QAccessible::isActive() && current.isValid() && tree->hasFocus())
        TellRow(tree, QAccessible::Focus, current);
}

int CurrentChild(QAbstractItemView* view) {
    const QModelIndex current = view->currentIndex();
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(view);
    if (!current.isValid() || !iface)
        return -1;
    if (auto* rows = dynamic_cast<TRowsInterface*>(iface))
        return rows->RowOf(current);
    // the toolkit's table (the list's table view): the current row's cell
    if (QAccessibleTableInterface* table = iface->tableInterface())
        if (QAccessibleInterface* cell = table->cellAt(current.row(), current.column()))
            return iface->indexOfChild(cell);
    return -1;
}

void CurrentItemFocused(QAbstractItemView* view) {
    if (!QAccessible::isActive())
        return;
    // the toolkit tells of the view's own focus once the focus event is handled: the item's
    // news follow it, or the screen reader would end on the view
    QMetaObject::invokeMethod(
        view,
        [view] {
            // The call is queued, so the focus may have moved on by the time it runs. Should the
            // view be deleted first, Qt drops the call, because the view is its context object.
            if (!view->hasFocus())
                return;
            const int child = CurrentChild(view);
            if (child < 0)
                return;
            QAccessibleEvent event(view, QAccessible::Focus);
            event.setChild(child);
            QAccessible::updateAccessibility(&event);
        },
        Qt::QueuedConnection);
}

void TreeSelectionChanged(QTreeView* tree, const QItemSelection& selected,
                          const QItemSelection& deselected) {
    if (!QAccessible::isActive())
        return;
    // One event is sent for each direction, for the first index of the change. A row selected
    // across several columns has several indexes and would otherwise be announced repeatedly.
    if (!selected.isEmpty())
        TellRow(tree, QAccessible::SelectionAdd, selected.indexes().value(0));
    if (!deselected.isEmpty())
        TellRow(tree, QAccessible::SelectionRemove, deselected.indexes().value(0));
}

} // namespace Accessible
