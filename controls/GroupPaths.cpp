// SPDX-License-Identifier: GPL-3.0-or-later
#include "controls/GroupPaths.h"
#include "controls/Tree.h"
#include <QStringList>

// Walks the Parent() links from a node to the top, prepending each name; GroupPaths then keys
// those paths by StateIndex. A null node gives an empty path.
QString GroupPath(const TTreeNode* node) {
    QStringList names;
    for (const TTreeNode* n = node; n; n = n->Parent())
        names.prepend(n->Text());
    return names.join(QStringLiteral(" / "));
}

QHash<int, QString> GroupPaths(const TGroupTreeView* tree) {
    QHash<int, QString> paths;
    for (int i = 1; i < tree->NodeCount(); ++i) {
        const TTreeNode* node = tree->NodeAt(i);
        paths.insert(node->StateIndex, GroupPath(node));
    }
    return paths;
}
