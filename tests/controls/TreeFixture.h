// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Trees written as text: "A(B C(D)) E" is two top-level nodes A and E, A with the children B
// and C, and C with the child D. Names are unique within a test tree.

#include "controls/Tree.h"
#include <QString>

inline void BuildTree(TGroupTreeView& tree, const QString& shape) {
    QList<TTreeNode*> parents{nullptr};
    TTreeNode* last = nullptr;
    QString name;
    auto flush = [&] {
        if (name.isEmpty())
            return;
        last = tree.AddChild(parents.last(), name);
        name.clear();
    };
    for (QChar c : shape) {
        if (c == u'(') {
            flush();
            parents.append(last);
        } else if (c == u')') {
            flush();
            parents.removeLast();
        } else if (c == u' ') {
            flush();
        } else {
            name += c;
        }
    }
    flush();
}

inline QString ShapeOf(const QTreeWidgetItem* parent) {
    QStringList parts;
    for (int i = 0; i < parent->childCount(); ++i) {
        const auto* node = static_cast<const TTreeNode*>(parent->child(i));
        QString part = node->Text();
        if (node->HasChildren())
            part += u'(' + ShapeOf(node) + u')';
        parts << part;
    }
    return parts.join(u' ');
}

inline QString ShapeOf(const TGroupTreeView& tree) {
    return ShapeOf(tree.invisibleRootItem());
}

// The node with the given text, or nil.
inline TTreeNode* Find(const TGroupTreeView& tree, const QString& text) {
    if (text.isEmpty())
        return nullptr;
    for (int i = 0; i < tree.NodeCount(); ++i)
        if (tree.NodeAt(i)->Text() == text)
            return tree.NodeAt(i);
    return nullptr;
}

inline QString TextOf(const TTreeNode* node) {
    return node ? node->Text() : QStringLiteral("-");
}

// The text of the node each OnChange reported ("-" for nil), in order.
struct TChangeLog {
    QStringList Nodes;
    explicit TChangeLog(TGroupTreeView& tree) {
        QObject::connect(&tree, &TGroupTreeView::OnChange, &tree,
                         [this](QObject*, TTreeNode* node) { Nodes << TextOf(node); });
    }
};
