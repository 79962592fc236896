// Moving groups: through the move dialog and by dragging a node inside the group tree; the
// tree's drop also takes shortcuts dragged from the list.
#include "app/Main.h"

#include "catalog/Table.h"
#include "controls/ListView.h"
#include "controls/Tree.h"
#include "tree/Move.h"
#include <QScopeGuard>
#include <QVector>

namespace {

// True when node is root itself or lies anywhere below it.
bool IsInSubtree(const TTreeNode* root, const TTreeNode* node) {
    for (const TTreeNode* p = node; p; p = p->Parent())
        if (p == root)
            return true;
    return false;
}

// Stores the group's new parent in its own row; the row is found by the node's ID, so that
// no other group's row can ever be changed.
void StoreParent(TTable* taGroup, int groupId, int parentId) {
    if (!taGroup->Locate(QStringLiteral("ID"), groupId))
        throw EDatabaseError(QStringLiteral("Группа %1 не найдена в каталоге").arg(groupId));
    taGroup->Edit();
    try {
        taGroup->FieldByName(QStringLiteral("Parent")).SetAsInteger(parentId);
        taGroup->Post();
    } catch (...) {
        taGroup->CancelQuietly();
        throw;
    }
}

} // namespace

int TfmMain::OpenMoveDialog() {
    // A dialog a caller failed to release would otherwise be leaked here.
    delete fmMove;
    fmMove = nullptr;

    fmMove = new TfmMove(&ImageListTree, this);
    fmMove->SetTagIndex(TreeView->AbsoluteIndexOf(TreeView->Selected()));
    TGroupTreeView* tv = fmMove->tvMove;
    connect(tv, &TGroupTreeView::OnDepthLimit, this,
            [this](QObject* sender) { TreeViewDepthLimit(sender); });
    tv->AssignItems(*TreeView);
    tv->SetNodeBold(tv->FirstNode(), true);
    if (fmMove->Tag() >= 0 && fmMove->Tag() < tv->NodeCount())
        tv->Select(tv->NodeAt(fmMove->Tag()));
    fmMove->tvMoveChange(tv, tv->Selected());
    tv->FullExpand();
    return fmMove->exec();
}

void TfmMain::sbFolderMoveClick(QObject*) {
    TTreeNode* selected = TreeView->Selected();
    if (!selected)
        return;
    if (TreeView->AbsoluteIndexOf(selected) == 0) {
        FPlatform.Messages->Error(QStringLiteral("Нельзя перемещать узел \"Все документы\"."));
        return;
    }

    auto release = qScopeGuard([this] {
        delete fmMove;
        fmMove = nullptr;
    });
    if (OpenMoveDialog() != QDialog::Accepted)
        return;
    const int index = fmMove->tvMove->AbsoluteIndexOf(fmMove->tvMove->Selected());
    if (index < 0 || index >= TreeView->NodeCount())
        return;
    TTreeNode* target = TreeView->NodeAt(index);
    // A group can go neither under itself nor under one of its own descendants.
    if (IsInSubtree(selected, target))
        return;

    // The row is stored first: a failed save leaves the tree as it is, in step with the table.
    if (index == 0) {
        StoreParent(taGroup, selected->StateIndex, 0);
        TreeView->MoveNode(selected, nullptr, TNodeAttachMode::naAdd);
    } else {
        StoreParent(taGroup, selected->StateIndex, target->StateIndex);
        TreeView->MoveNode(selected, target, TNodeAttachMode::naAddChild);
    }
}

void TfmMain::TreeViewDragOver(QObject*, QObject* Source, int, int, TDragState, bool& Accept) {
    // What can be dragged in the window: the tree's own nodes and the list's shortcuts.
    Accept = qobject_cast<TGroupTreeView*>(Source) || qobject_cast<TShortcutListView*>(Source);
}

void TfmMain::TreeViewDragDrop(QObject*, QObject* Source, int X, int Y) {
    TTreeNode* selected = TreeView->Selected();
    if (!selected)
        return;
    const THitTests hit = TreeView->GetHitTestInfoAt(X, Y);
    TTreeNode* target = TreeView->GetNodeAt(X, Y);

    if (Source == ListView) {
        // Shortcuts dropped onto a group; below the last row nothing happens.
        if (!target)
            return;
        try {
            MoveSelectedShortcuts(target->StateIndex);
        } catch (...) {
            // The rows moved before the failure stay moved: the list shows where things are.
            LoadDocList();
            throw;
        }
        TreeView->Select(target);
        LoadDocList();
        return;
    }

    // A group node dragged inside the tree.
    if (Source != TreeView)
        return;
    if (TreeView->AbsoluteIndexOf(selected) == 0 || (target && IsInSubtree(selected, target)))
        return;
    if (!(hit & (htOnItem | htOnIndent | htNowhere)))
        return; // an expand button, right of a node's text, outside the tree

    TTreeNode* destination = nullptr;
    TNodeAttachMode mode = TNodeAttachMode::naAdd;
    int parentId = 0;
    if (hit & htOnItem) {
        if (!target)
            return;
        destination = target;
        if (TreeView->AbsoluteIndexOf(target) != 0) {
            mode = TNodeAttachMode::naAddChild;
            parentId = target->StateIndex;
        }
    } else if (hit & htNowhere) {
        destination = nullptr; // the last top-level node
    } else {
        // On a node's indent: the last sibling of that node, under the parent the tree shows.
        if (!target)
            return;
        destination = target;
        parentId = target->Parent() ? target->Parent()->StateIndex : 0;
    }

    try {
        StoreParent(taGroup, selected->StateIndex, parentId);
        TreeView->MoveNode(selected, destination, mode);
    } catch (...) {
        // A failed drop changes nothing and says nothing.
        taGroup->CancelQuietly();
    }
}
