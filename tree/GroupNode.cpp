// SPDX-License-Identifier: GPL-3.0-or-later
#include "tree/GroupNode.h"

#include "controls/Tree.h"
#include "core/RowResult.h"

namespace {
// AddChild fixes the text and position first; the pictures and ID are then set on the node it
// returns, before any caller can select it.
TTreeNode* AddNode(TGroupTreeView* tree, TTreeNode* parent, const QString& name, int id,
                   TGroupPicture picture, TGroupPicture selectedPicture) {
    TTreeNode* node = tree->AddChild(parent, name);
    node->ImageIndex = picture;
    node->SelectedIndex = selectedPicture;
    // NodeOfGroup and the group commands find a node's table row by this value.
    node->StateIndex = id;
    return node;
}
} // namespace

TTreeNode* AddGroupNode(TGroupTreeView* tree, TTreeNode* parent, const QString& name, int id) {
    return AddNode(tree, parent, name, id, gpGroupClosed, gpGroupOpen);
}

TTreeNode* AddRootNode(TGroupTreeView* tree) {
    // Passing one picture twice keeps the root's icon unchanged when it is selected.
    return AddNode(tree, nullptr, QStringLiteral("Все документы"), RootGroupId, gpAllDocuments,
                   gpAllDocuments);
}
