// SPDX-License-Identifier: GPL-3.0-or-later
// TfmMain: the context menus of the group tree and the shortcut list, opened by a right click,
// the Menu key or Shift+F10; the shortcut pane's controller gives the shortcut menu its items.
#include "app/Main.h"
#include "controls/ListView.h"
#include "controls/Tree.h"
#include "shortcuts/RepairController.h"
#include "shortcuts/ShortcutController.h"
#include "tree/GroupController.h"
#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QItemSelectionModel>
#include <QMenu>
#include <QToolButton>
#include <functional>

namespace {

// Takes the context menu requests that reach a viewport, after the filters installed later.
class TContextMenuFilter : public QObject {
public:
    TContextMenuFilter(QObject* parent, std::function<void(QContextMenuEvent*)> handler)
        : QObject(parent), FHandler(std::move(handler)) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::ContextMenu)
            return false;
        FHandler(static_cast<QContextMenuEvent*>(e));
        // Returning true ends the event here, so the view does not handle the request a second
        // time in its own way.
        return true;
    }

private:
    std::function<void(QContextMenuEvent*)> FHandler;
};

// Qt keeps one accessible item for each action, made for the first menu that showed it. The
// panes' menus are made anew for each request and share the commands' actions (adding a group
// is in the list's and the tree's), so a screen reader would be given the item of a menu that
// is gone and say nothing: the items of the menu about to show are made again for it.
void RenewAccessibleItems(const QMenu* menu) {
    for (QAction* action : menu->actions()) {
        if (QAccessibleInterface* item = QAccessible::queryAccessibleInterface(action))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(item));
        if (const QMenu* submenu = action->menu())
            RenewAccessibleItems(submenu);
    }
}

} // namespace

void TfmMain::CreateContextMenus() {
    QList<QAbstractItemView*> views = FShortcutList->findChildren<QAbstractItemView*>();
    views << FGroupTree;
    for (QAbstractItemView* view : views)
        view->viewport()->installEventFilter(new TContextMenuFilter(
            view, [this, view](QContextMenuEvent* e) { ContextMenuRequested(view, e); }));
}

void TfmMain::ContextMenuRequested(QAbstractItemView* view, QContextMenuEvent* event) {
    const bool mouse = event->reason() == QContextMenuEvent::Mouse;
    const QPoint pos = event->pos();
    if (view == FGroupTree) {
        TTreeNode* node = mouse ? FGroupTree->GetNodeAt(pos.x(), pos.y()) : FGroupTree->Selected();
        if (!node)
            return;
        if (node != FGroupTree->Selected())
            FGroupTree->Select(node);
        PopUp(GroupMenu(node), event->globalPos());
        return;
    }
    if (mouse) {
        // a right click on a shortcut outside the selection selects it alone, as a left click
        // a right click beside the shortcuts offers what can be added there
        const QModelIndex at = view->indexAt(pos);
        if (!at.isValid()) {
            PopUp(AddMenu(), event->globalPos());
            return;
        }
        if (!view->selectionModel()->isSelected(at))
            view->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect |
                                                            QItemSelectionModel::Rows);
    }
    // the keyboard's request is about the selection, wherever the current item is; without a
    // selection, about the current item
    if (!mouse && FShortcutList->SelCount() == 0 && view->currentIndex().isValid())
        view->selectionModel()->select(view->currentIndex(), QItemSelectionModel::ClearAndSelect |
                                                                 QItemSelectionModel::Rows);
    PopUp(FShortcutList->SelCount() == 0 ? AddMenu() : ShortcutMenu(), event->globalPos());
}

void TfmMain::PopUp(QMenu* menu, const QPoint& at) {
    // one menu at a time; it goes away once closed
    for (QMenu* old : findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly))
        if (old != menu && old->testAttribute(Qt::WA_DeleteOnClose) && old->isVisible())
            old->close();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    RenewAccessibleItems(menu);
    menu->popup(at);
}

QMenu* TfmMain::ShortcutMenu() {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("pmShortcut"));
    FShortcuts->AddShortcutMenuItems(menu);
    menu->addSeparator();
    AddAddActions(menu);
    return menu;
}

// The list's menu where no shortcut is chosen: an empty list, or a click beside the shortcuts.
QMenu* TfmMain::AddMenu() {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("pmAdd"));
    AddAddActions(menu);
    return menu;
}

// Adding a shortcut and a group: every menu of the panes has both, so that neither needs the
// Insert key, which a screen reader may keep for itself.
void TfmMain::AddAddActions(QMenu* menu) {
    // the menu's own item runs the shortcut pane's action and shows its key
    QAction* add = FShortcuts->AddShortcutAction();
    QAction* addShortcut = menu->addAction(add->icon(), add->text(), add, &QAction::trigger);
    addShortcut->setObjectName(QStringLiteral("pmAddShortcut"));
    addShortcut->setShortcut(add->shortcut());
    addShortcut->setShortcutContext(Qt::WidgetShortcut);
    menu->addAction(FGroups->AddGroupAction());
}

QMenu* TfmMain::GroupMenu(TTreeNode* node) {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("pmGroup"));
    AddAddActions(menu);
    // the root is neither edited, deleted nor moved: its menu shows these disabled
    FGroups->MenuShowing(menu, node);
    menu->addAction(FGroups->EditGroupAction());
    menu->addAction(FGroups->DeleteGroupAction());
    menu->addAction(FGroups->DeleteGroupWithContentAction());
    menu->addAction(FGroups->MoveGroupAction());
    menu->addSeparator();
    // the node with its whole branch; the tree keeps its depth limit
    menu->addAction(FExpandGroupsButton->icon(), QStringLiteral("Развернуть"), this,
                    [this, node] {
                        QList<QTreeWidgetItem*> pending{node};
                        while (!pending.isEmpty()) {
                            QTreeWidgetItem* item = pending.takeFirst();
                            item->setExpanded(true);
                            if (!item->isExpanded())
                                continue; // refused past the depth limit
                            for (int i = 0; i < item->childCount(); ++i)
                                if (item->child(i)->childCount() > 0)
                                    pending << item->child(i);
                        }
                    })
        ->setEnabled(node->HasChildren());
    menu->addAction(FCollapseGroupsButton->icon(), QStringLiteral("Свернуть"), this,
                    [node] { node->setExpanded(false); })
        ->setEnabled(node->HasChildren() && node->isExpanded());
    menu->addSeparator();
    // every shortcut of the catalogue, whichever group the menu is on
    QAction* check = FRepair->CheckShortcutsAction();
    menu->addAction(check->icon(), check->text(), check, &QAction::trigger)
        ->setObjectName(QStringLiteral("pmCheckShortcuts"));
    // the node may go away (a reload) while the menu is open: the menu goes with it
    connect(FGroupTree, &TGroupTreeView::OnChange, menu, [menu] { menu->close(); });
    return menu;
}
