// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/ImageList.h"
#include "controls/Tree.h"

// Gives a node its position, look and sibling order, mostly by asking the tree that owns it. A
// node outside a tree still answers: it counts its own position, shows no picture and compares by
// text. Qt calls data() to show a row and operator< to sort siblings.
int TTreeNode::AbsoluteIndex() const {
    if (auto* tree = qobject_cast<TGroupTreeView*>(treeWidget()))
        return tree->AbsoluteIndexOf(this);
    // A node outside any tree: its position below its own topmost ancestor.
    const QTreeWidgetItem* top = this;
    while (top->parent())
        top = top->parent();
    int index = 0;
    QList<const QTreeWidgetItem*> stack{top};
    while (!stack.isEmpty()) {
        const QTreeWidgetItem* item = stack.takeLast();
        if (item == this)
            return index;
        ++index;
        // Children go on last to first because the stack is read from its end: for A with children
        // B and C, B gets 1 and C gets 2. The explicit stack keeps deep chains from recursing.
        for (int i = item->childCount() - 1; i >= 0; --i)
            stack.append(item->child(i));
    }
    return -1;
}

QVariant TTreeNode::data(int column, int role) const {
    if (column == 0 && role == Qt::DecorationRole) {
        auto* tree = qobject_cast<TGroupTreeView*>(treeWidget());
        if (!tree || !tree->Images())
            return {};
        const QIcon icon = tree->Images()->Icon(isSelected() ? SelectedIndex : ImageIndex);
        return icon.isNull() ? QVariant() : QVariant(icon);
    }
    if (column == 0 && role == Qt::FontRole && Bold) {
        QFont font = treeWidget() ? treeWidget()->font() : QFont();
        font.setBold(true);
        return font;
    }
    return QTreeWidgetItem::data(column, role);
}

bool TTreeNode::operator<(const QTreeWidgetItem& other) const {
    auto* tree = qobject_cast<TGroupTreeView*>(treeWidget());
    auto* self = const_cast<TTreeNode*>(this);
    // The cast is unchecked, so every item compared here must be a TTreeNode.
    auto* that = const_cast<TTreeNode*>(static_cast<const TTreeNode*>(&other));
    if (tree && tree->FSortCompare)
        return tree->FSortCompare(self, that) < 0;
    return TGroupTreeView::CompareNodeTexts(self, that, 0) < 0;
}
