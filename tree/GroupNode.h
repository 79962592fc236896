// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The nodes of the group tree: the pictures of the tree's image list and the one way a node
// for a group (or the root "Все документы") is made.

#include <QString>

class TGroupTreeView;
class TTreeNode;

// Indices into the tree's image list (app/MainLayout.cpp adds them in this order).
enum TGroupPicture : int {
    gpGroupClosed = 0,  // a group that is not selected
    gpGroupOpen = 1,    // the selected group
    gpAllDocuments = 2, // the root, selected or not
};

// Adds the node of group id as the last child of parent (nullptr: the last top-level node),
// with the group's pictures and its ID as state index.
TTreeNode* AddGroupNode(TGroupTreeView* tree, TTreeNode* parent, const QString& name, int id);

// Adds the root "Все документы" (state index RootGroupId) as the last top-level node.
TTreeNode* AddRootNode(TGroupTreeView* tree);
