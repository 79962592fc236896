// SPDX-License-Identifier: GPL-3.0-or-later
// TfmMain: the command keys besides the four of FormKeyDown and the actions' own shortcuts, so
// that every command of the toolbars and opening work without a mouse; and F5's reading of the
// catalogue again. The keys of reloading, of moving between the panes and of the context menu
// are the window controller's actions.
#include "app/Main.h"
#include "controls/ListView.h"
#include "controls/Tree.h"
#include "tree/GroupController.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QSet>
#include <QToolButton>

bool TfmMain::TreeHasFocus() const {
    QWidget* focus = QApplication::focusWidget();
    return focus && (focus == TreeView || TreeView->isAncestorOf(focus));
}

bool TfmMain::CommandKeyDown(QKeyEvent* e) {
    const int key = e->key();
    // the keypad flag says where the key is, not which modifiers are held
    const Qt::KeyboardModifiers held = e->modifiers() & ~Qt::KeypadModifier;
    const bool none = held == Qt::NoModifier;
    const bool ctrl = held == Qt::ControlModifier;
    const bool inTree = TreeHasFocus();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && none) {
        if (!ListView->isAncestorOf(QApplication::focusWidget()))
            return false;
        OpenSelectedShortcuts();
        return true;
    }
    // in the tree's pane F2 and Ctrl+M are the group's actions
    if (key == Qt::Key_F2 && none && !inTree) {
        sbDocAddClick(sbDocEdit);
        return true;
    }
    if (key == Qt::Key_M && ctrl && !inTree) {
        sbDocMoveClick(sbDocMove);
        return true;
    }
    if (ctrl && key >= Qt::Key_1 && key <= Qt::Key_4) {
        QToolButton* views[] = {sbCompShow1, sbCompShow2, sbCompShow3, sbCompShow4};
        views[key - Qt::Key_1]->click();
        return true;
    }
    return false;
}

void TfmMain::OpenSelectedShortcuts() {
    // taken first: an error box shown while opening must not change what is opened
    const QList<TListItem*> selected = ListView->SelectedItems();
    // a broken shortcut's mending changes the list: the items taken are then gone
    const quint64 listed = ListChanges();
    for (TListItem* item : selected) {
        if (ListChanges() != listed)
            break;
        OpenShortcut(item);
    }
}

void TfmMain::ReloadCatalogue() {
    const TTreeNode* selected = TreeView->Selected();
    const int groupId = selected ? selected->StateIndex : -1;
    QSet<int> expanded;
    for (int i = 0; i < TreeView->NodeCount(); ++i)
        if (TreeView->NodeAt(i)->isExpanded())
            expanded.insert(TreeView->NodeAt(i)->StateIndex);
    const QVector<int> shortcuts = SelectedShortcutIds();
    const bool treeFocus = TreeHasFocus();
    const bool listFocus = ListView->isAncestorOf(QApplication::focusWidget());
    // every listed file is asked about again at the refill below
    FTargetsAskedAfresh = true;

    {
        // the tree is read and its selection put back first; the list is filled once, below
        const QScopedValueRollback<bool> hold(FHoldListFill, true);
        FGroups->LoadGroupTree();
        TTreeNode* again = nullptr;
        for (int i = 0; i < TreeView->NodeCount(); ++i) {
            TTreeNode* node = TreeView->NodeAt(i);
            if (expanded.contains(node->StateIndex))
                node->setExpanded(true);
            if (node->StateIndex == groupId)
                again = node;
        }
        // a group gone since the last load leaves the root selected
        TreeView->Select(again ? again : TreeView->FirstNode());
    }
    FGroups->ShowSelectedGroup();
    ListView->SelectStateIndexes(shortcuts);
    if (treeFocus)
        TreeView->setFocus();
    else if (listFocus && ListView->ActiveView())
        ListView->ActiveView()->setFocus();
}
