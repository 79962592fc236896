// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ShownState.h"
#include "app/Main.h"
#include "app/ShortcutIndex.h"
#include "catalog/store/BusyWait.h"
#include "controls/ListView.h"
#include "controls/Tree.h"
#include "tree/GroupController.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QPointer>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTimer>

TShownState::TShownState(TfmMain& window) : FWindow(window) {
    // another program changed the catalogue: finding reads it again at its next use
    if (window.FIndex)
        window.FIndex->MarkStale();
    // the tree's state is taken by ReloadTree alone: a reading of the list leaves the tree be
    FShortcuts = window.SelectedShortcutIds();
    if (QAbstractItemView* view = window.FShortcutList->ActiveView()) {
        FListTop = view->verticalScrollBar()->value();
        FListLeft = view->horizontalScrollBar()->value();
    }
}

bool TShownState::MustWait(const TfmMain& window) {
    return TKeepAlive::Running() || QApplication::activeModalWidget() ||
           QApplication::activePopupWidget() || QApplication::mouseButtons() != Qt::NoButton ||
           window.CatalogueEditing();
}

void TShownState::ReloadTree() {
    TfmMain& w = FWindow;
    TGroupTreeView* tree = w.FGroupTree;
    QVector<int> path; // the selected group and its parents, nearest first
    for (const TTreeNode* p = tree->Selected(); p; p = p->Parent())
        path << p->StateIndex;
    QSet<int> expanded;
    for (int i = 0; i < tree->NodeCount(); ++i)
        if (tree->NodeAt(i)->isExpanded())
            expanded << tree->NodeAt(i)->StateIndex;
    const int treeTop = tree->verticalScrollBar()->value();
    {
        // the tree is read and its selection put back first; the list is filled once, below
        const QScopedValueRollback<bool> hold(w.FHoldListFill, true);
        w.FGroups->LoadGroupTree();
        for (int i = 0; i < tree->NodeCount(); ++i)
            if (expanded.contains(tree->NodeAt(i)->StateIndex))
                tree->NodeAt(i)->setExpanded(true);
        TTreeNode* again = nullptr;
        for (int id : path)
            if ((again = w.FGroups->NodeOfGroup(id)))
                break;
        tree->Select(again ? again : tree->FirstNode());
        tree->doItemsLayout();
        tree->verticalScrollBar()->setValue(treeTop);
    }
    w.FGroups->ShowSelectedGroup();
    RestoreList();
}

void TShownState::ReloadList() {
    FWindow.LoadDocList();
    RestoreList();
}

void TShownState::RestoreList() {
    TShortcutListView* list = FWindow.FShortcutList;
    if (!FShortcuts.isEmpty())
        list->SelectStateIndexes(FShortcuts);
    QAbstractItemView* view = list->ActiveView();
    if (!view)
        return;
    const int top = FListTop, left = FListLeft;
    QScrollBar* down = view->verticalScrollBar();
    QScrollBar* across = view->horizontalScrollBar();
    if (down->value() == top && across->value() == left)
        return; // the refill kept the place
    const auto scroll = [view, down, across, top, left] {
        view->doItemsLayout();
        down->setValue(top);
        across->setValue(left);
    };
    scroll();
    // a view that lays its items out in batches knows its whole extent only after them
    if (down->value() != top || across->value() != left)
        QTimer::singleShot(0, view, scroll);
}
