// SPDX-License-Identifier: GPL-3.0-or-later
// TfmMain: the command keys besides the four of FormKeyDown, so that every command of the
// toolbars, opening, reloading and moving between the panes work without a mouse.
#include "app/Main.h"
#include "controls/ListView.h"
#include "controls/Tree.h"
#include "shortcuts/ShortcutController.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QSet>
#include <QToolButton>

namespace {

bool IsZoomIn(int key) {
    return key == Qt::Key_Plus || key == Qt::Key_Equal;
}

} // namespace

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
    // F2 and Ctrl+M outside the tree are the shortcut pane's actions
    if (key == Qt::Key_F2 && none && inTree) {
        sbFolderAddClick(sbFolderEdit);
        return true;
    }
    if (key == Qt::Key_M && ctrl && inTree) {
        sbFolderMoveClick(sbFolderMove);
        return true;
    }
    if (key == Qt::Key_F5 && none) {
        ReloadCatalogue();
        return true;
    }
    if ((key == Qt::Key_F6 && none) || (key == Qt::Key_Tab && ctrl) ||
        (key == Qt::Key_Backtab && held == (Qt::ControlModifier | Qt::ShiftModifier))) {
        SwitchPaneFocus();
        return true;
    }
    if ((key == Qt::Key_Menu && none) || (key == Qt::Key_F10 && held == Qt::ShiftModifier)) {
        // the focused control gets the context menu request a right click would give it;
        // a control without a menu ignores it
        if (QWidget* focus = QApplication::focusWidget()) {
            QWidget* target = focus;
            QPoint at(focus->width() / 2, focus->height() / 2);
            if (auto* view = qobject_cast<QAbstractItemView*>(focus)) {
                target = view->viewport();
                const QRect item = view->visualRect(view->currentIndex());
                at = item.isValid() ? item.center() : QPoint(4, 4);
            }
            QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, target->mapToGlobal(at), held);
            QApplication::sendEvent(target, &menu);
        }
        return true;
    }
    if ((key == Qt::Key_Z && ctrl) || (key == Qt::Key_Y && ctrl) ||
        (key == Qt::Key_Z && held == (Qt::ControlModifier | Qt::ShiftModifier))) {
        UndoOrRedo(!(key == Qt::Key_Z && ctrl));
        return true;
    }
    if (ctrl || held == (Qt::ControlModifier | Qt::ShiftModifier)) {
        if (IsZoomIn(key)) {
            sbFolderZoomInClick(sbFolderZoomIn);
            return true;
        }
        if (key == Qt::Key_Minus && ctrl) {
            sbFolderZoomOutClick(sbFolderZoomOut);
            return true;
        }
    }
    return false;
}

void TfmMain::SwitchPaneFocus() {
    if (TreeHasFocus()) {
        if (QAbstractItemView* view = ListView->ActiveView())
            view->setFocus(Qt::TabFocusReason);
    } else {
        TreeView->setFocus(Qt::TabFocusReason);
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
    FShortcuts->List().AskTargetsAfresh();

    {
        // the tree is read and its selection put back first; the list is filled once, below
        const QScopedValueRollback<bool> hold(FHoldListFill, true);
        LoadGroupTree();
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
    TreeViewChange(TreeView, TreeView->Selected());
    ListView->SelectStateIndexes(shortcuts);
    if (treeFocus)
        TreeView->setFocus();
    else if (listFocus && ListView->ActiveView())
        ListView->ActiveView()->setFocus();
}
