// SPDX-License-Identifier: GPL-3.0-or-later
// The group tree: building it from the catalogue's groups, and the selection that sets the
// shortcuts the list shows.

#include "catalog/store/GroupForest.h"
#include "controls/ListView.h"
#include "controls/Tree.h"
#include "core/Catalogue.h"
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
    const TGroupForest forest(F.Catalogue->GroupRows());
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
    // The group the list shows now, shown again when the refill fails (another program holds
    // the table): the tree then selects it.
    const qint32 listedBefore = F.Catalogue->ListedGroup();
    try {
        const qint32 id = node->StateIndex == -1 ? RootGroupId : node->StateIndex;
        if (id != RootGroupId)
            F.Catalogue->LocateGroup(id);
        F.Catalogue->ListGroup(id);
        // Before the window first shows, the list is filled when first used: the first
        // activation fills it once, after the window has painted (no read stays open
        // meanwhile: another program may write the catalogue while the window waits to show).
        if (F.ListFillDeferred())
            F.List->SetPendingFill(F.FillList);
        else
            F.FillList();
    } catch (...) {
        try {
            F.Catalogue->ListGroup(listedBefore);
        } catch (...) {
            // the group was listed before: listing it again reads no row and cannot fail
        }
        TTreeNode* shown = F.Tree->FirstNode();
        if (listedBefore != RootGroupId)
            if (TTreeNode* group = NodeOfGroup(listedBefore))
                shown = group;
        if (shown && shown != node) {
            const QSignalBlocker blocker(F.Tree);
            F.Tree->Select(shown);
        }
        throw;
    }
}
