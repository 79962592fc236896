// SPDX-License-Identifier: GPL-3.0-or-later
// The report of a group another program deleted or changed: the tree is read again, keeping the
// nearest selected group that is still there.
#include "app/Main.h"

#include "controls/Tree.h"

void TfmMain::ReportGroupGone(const QString& name, bool changed) {
    // The groups from the selected one up to the top, nearest first: after the reload the
    // nearest of them that is still there stays selected.
    QVector<int> path;
    for (const TTreeNode* p = TreeView->Selected(); p; p = p->Parent())
        path << p->StateIndex;
    FPlatform.Messages->Error(
        (changed ? QStringLiteral("Узел «%1» изменён другой программой и оставлен как есть.")
                 : QStringLiteral("Узел «%1» удалён другой программой."))
            .arg(name));
    LoadGroupTree();
    for (int id : path)
        if (TTreeNode* node = NodeOfGroup(id)) {
            TreeView->Select(node);
            break;
        }
}
