// SPDX-License-Identifier: GPL-3.0-or-later
// TfmMain: F5's reading of the catalogue again, which keeps what the window showed. Every
// command key is its action's shortcut.
#include "app/Main.h"
#include "app/ShortcutIndex.h"
#include "controls/ListView.h"
#include "controls/Tree.h"
#include "shortcuts/ShortcutController.h"
#include "shortcuts/ShortcutList.h"
#include "tree/GroupController.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QSet>
#include <QToolButton>

bool TfmMain::TreeHasFocus() const {
    QWidget* focus = QApplication::focusWidget();
    return focus && (focus == FGroupTree || FGroupTree->isAncestorOf(focus));
}

void TfmMain::ReloadCatalogue() {
    const TTreeNode* selected = FGroupTree->Selected();
    const int groupId = selected ? selected->StateIndex : -1;
    QSet<int> expanded;
    for (int i = 0; i < FGroupTree->NodeCount(); ++i)
        if (FGroupTree->NodeAt(i)->isExpanded())
            expanded.insert(FGroupTree->NodeAt(i)->StateIndex);
    const QVector<int> shortcuts = SelectedShortcutIds();
    const bool treeFocus = TreeHasFocus();
    const bool listFocus = FShortcutList->isAncestorOf(QApplication::focusWidget());
    // every listed file is asked about again at the refill below
    FShortcuts->List().AskTargetsAfresh();
    // and what finding searches is read again at its next use
    if (FIndex)
        FIndex->MarkStale();

    {
        // the tree is read and its selection put back first; the list is filled once, below
        const QScopedValueRollback<bool> hold(FHoldListFill, true);
        FGroups->LoadGroupTree();
        TTreeNode* again = nullptr;
        for (int i = 0; i < FGroupTree->NodeCount(); ++i) {
            TTreeNode* node = FGroupTree->NodeAt(i);
            if (expanded.contains(node->StateIndex))
                node->setExpanded(true);
            if (node->StateIndex == groupId)
                again = node;
        }
        // a group gone since the last load leaves the root selected
        FGroupTree->Select(again ? again : FGroupTree->FirstNode());
    }
    FGroups->ShowSelectedGroup();
    FShortcutList->SelectStateIndexes(shortcuts);
    if (treeFocus)
        FGroupTree->setFocus();
    else if (listFocus && FShortcutList->ActiveView())
        FShortcutList->ActiveView()->setFocus();
}
