// SPDX-License-Identifier: GPL-3.0-or-later
// The group tree: building it from the group table, and the selection that filters the shortcut
// table.

#include "catalog/GroupForest.h"
#include "catalog/Table.h"
#include "controls/ListView.h"
#include "controls/Tree.h"
#include "tree/GroupController.h"
#include "tree/GroupNode.h"
#include <QSignalBlocker>
#include <vector>

void TGroupController::LoadGroupTree() {
    TGroupTreeView* tree = F.Tree;
    const bool hadFocus = tree->hasFocus();
    tree->hide();

    // The tree holds the root alone before loading; nodes of an earlier load are dropped so
    // that a second load never shows a group twice.
    if (tree->NodeCount() == 0)
        AddRootNode(tree);
    while (tree->topLevelItemCount() > 1)
        tree->DeleteNode(
            static_cast<TTreeNode*>(tree->topLevelItem(tree->topLevelItemCount() - 1)));
    TTreeNode* root = tree->FirstNode();
    tree->SetNodeBold(root, true);

    // Nodes are made in tree order, a parent before its children.
    const TGroupForest forest(ReadGroupRows(*F.Groups));
    std::vector<TTreeNode*> nodeOfRow(size_t(forest.Count()), nullptr);
    for (int at : forest.TreeOrder()) {
        const TGroupRow& row = forest.Row(at);
        const int parentRow = forest.ParentRow(at);
        TTreeNode* parent =
            parentRow == TGroupForest::TopLevel ? nullptr : nodeOfRow[size_t(parentRow)];
        nodeOfRow[size_t(at)] = AddGroupNode(tree, parent, row.Name, row.ID);
    }

    tree->show();
    if (hadFocus)
        tree->setFocus();

    // Selecting the root shows its shortcuts through the tree's change event; when the root was
    // selected already there is no change event, so the list is filled here.
    const bool rootWasSelected = tree->Selected() == root;
    tree->Select(root);
    if (rootWasSelected)
        ShowSelectedGroup();
}

void TGroupController::ShowSelectedGroup() {
    if (F.Tree->isHidden() || F.ListFillHeld())
        return;
    TTreeNode* node = F.Tree->Selected();
    if (!node)
        return;
    TTable* docs = F.Docs;
    // What the list shows now, put back when the refill fails (another program holds the
    // table): the tree then selects the group the list still shows.
    const QString oldFilter = docs->Filter();
    const bool oldFiltered = docs->Filtered();
    try {
        if (node->StateIndex == -1) {
            docs->SetFiltered(false);
        } else {
            const qint32 id = node->StateIndex;
            F.Groups->Locate(QStringLiteral("ID"), id);
            docs->SetFilter(QStringLiteral("GroupID = ") + QString::number(id));
            docs->SetFiltered(true);
        }
        // Before the window first shows, the list is filled when first used: the first
        // activation fills it once, after the window has painted.
        if (F.ListFillDeferred()) {
            // the table's read stays open no longer than the filter change: another program
            // may write the catalogue while the window waits to show
            docs->RestoreFilter(docs->Filter(), docs->Filtered());
            F.List->SetPendingFill(F.FillList);
        } else
            F.FillList();
    } catch (...) {
        docs->RestoreFilter(oldFilter, oldFiltered);
        TTreeNode* shown = F.Tree->FirstNode();
        if (oldFiltered) {
            const qsizetype eq = oldFilter.indexOf(QLatin1Char('='));
            if (TTreeNode* group = NodeOfGroup(oldFilter.mid(eq + 1).trimmed().toInt()))
                shown = group;
        }
        if (shown && shown != node) {
            const QSignalBlocker blocker(F.Tree);
            F.Tree->Select(shown);
        }
        throw;
    }
}
