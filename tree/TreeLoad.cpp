// SPDX-License-Identifier: GPL-3.0-or-later
// The group tree: building it from the group table, the selection that filters the shortcut
// table, expanding and collapsing the whole tree.

#include "app/Main.h"
#include "catalog/GroupForest.h"
#include "catalog/Table.h"
#include "controls/ListView.h"
#include "controls/StatusBar.h"
#include "controls/Tree.h"
#include "tree/GroupNode.h"
#include <QSignalBlocker>
#include <vector>

void TfmMain::LoadGroupTree() {
    const bool hadFocus = TreeView->hasFocus();
    TreeView->hide();

    // The tree holds the root alone before loading; nodes of an earlier load are dropped so
    // that a second load never shows a group twice.
    if (TreeView->NodeCount() == 0)
        AddRootNode(TreeView);
    while (TreeView->topLevelItemCount() > 1)
        TreeView->DeleteNode(
            static_cast<TTreeNode*>(TreeView->topLevelItem(TreeView->topLevelItemCount() - 1)));
    TTreeNode* root = TreeView->FirstNode();
    TreeView->SetNodeBold(root, true);

    // Nodes are made in tree order, a parent before its children.
    const TGroupForest forest(ReadGroupRows(*taGroup));
    std::vector<TTreeNode*> nodeOfRow(size_t(forest.Count()), nullptr);
    for (int at : forest.TreeOrder()) {
        const TGroupRow& row = forest.Row(at);
        const int parentRow = forest.ParentRow(at);
        TTreeNode* parent =
            parentRow == TGroupForest::TopLevel ? nullptr : nodeOfRow[size_t(parentRow)];
        nodeOfRow[size_t(at)] = AddGroupNode(TreeView, parent, row.Name, row.ID);
    }

    TreeView->show();
    if (hadFocus)
        TreeView->setFocus();

    // Selecting the root runs TreeViewChange through the tree's change event; when the root was
    // selected already there is no change event, so the list is filled here.
    const bool rootWasSelected = TreeView->Selected() == root;
    TreeView->Select(root);
    if (rootWasSelected)
        TreeViewChange(TreeView, root);
}

void TfmMain::TreeViewChange(QObject*, TTreeNode*) {
    if (TreeView->isHidden())
        return;
    TTreeNode* node = TreeView->Selected();
    if (!node)
        return;
    // What the list shows now, put back when the refill fails (another program holds the
    // table): the tree then selects the group the list still shows.
    const QString oldFilter = taDocs->Filter();
    const bool oldFiltered = taDocs->Filtered();
    try {
        if (node->StateIndex == -1) {
            taDocs->SetFiltered(false);
        } else {
            const qint32 id = node->StateIndex;
            taGroup->Locate(QStringLiteral("ID"), id);
            taDocs->SetFilter(QStringLiteral("GroupID = ") + QString::number(id));
            taDocs->SetFiltered(true);
        }
        // Before the window first shows, the list is filled when first used: the first
        // activation fills it once, after the window has painted.
        if (FirstActivate && !isVisible()) {
            // the table's read stays open no longer than the filter change: another program
            // may write the catalogue while the window waits to show
            taDocs->RestoreFilter(taDocs->Filter(), taDocs->Filtered());
            ListView->SetPendingFill([this] { LoadDocList(); });
        } else
            LoadDocList();
    } catch (...) {
        taDocs->RestoreFilter(oldFilter, oldFiltered);
        TTreeNode* shown = TreeView->FirstNode();
        if (oldFiltered) {
            const qsizetype eq = oldFilter.indexOf(QLatin1Char('='));
            if (TTreeNode* group = NodeOfGroup(oldFilter.mid(eq + 1).trimmed().toInt()))
                shown = group;
        }
        if (shown && shown != node) {
            const QSignalBlocker blocker(TreeView);
            TreeView->Select(shown);
        }
        throw;
    }
}

void TfmMain::TreeViewDepthLimit(QObject*) {
    StatusBar->SetPanelText(0, QStringLiteral("Группы глубже %1 уровней не раскрываются")
                                   .arg(TGroupTreeView::MaxExpandDepth));
}

void TfmMain::sbFolderZoomInClick(QObject*) {
    if (TreeView->NodeCount() == 0)
        return;
    const bool hadFocus = TreeView->hasFocus();
    TreeView->hide();
    TreeView->FullExpand();
    TreeView->show();
    if (hadFocus)
        TreeView->setFocus();
}

void TfmMain::sbFolderZoomOutClick(QObject*) {
    if (TreeView->NodeCount() == 0)
        return;
    // The tree stays shown (hiding it would lay out and paint the window again and move the
    // focus): the collapse is one step of the view, and the tree's change event refills the list
    // only when the collapse moved the selection to another group.
    TreeView->FullCollapse();
}
