// SPDX-License-Identifier: GPL-3.0-or-later
// Moving groups: through the move dialog and by dragging a node inside the group tree; the
// tree's drop also takes shortcuts dragged from the list.
#include "app/Main.h"

#include "catalog/Table.h"
#include "catalog/UndoStack.h"
#include "controls/ListView.h"
#include "controls/Tree.h"
#include "core/GroupMoves.h"
#include "core/GroupRows.h"
#include "tree/Move.h"
#include <QScopeGuard>
#include <QVector>

namespace {

const TTreeNode* ParentOf(const TTreeNode* node) {
    return node->Parent();
}

[[noreturn]] void ThrowMoveUnaddressable() {
    throw EDatabaseError(QStringLiteral("Группу нельзя переместить: номер (ID) группы в "
                                        "таблице не является 32-разрядным целым числом."));
}

} // namespace

bool TfmMain::StoreGroupMove(TTreeNode* node, TTreeNode* parent) {
    // The parent every group is shown under once the move is made.
    QHash<qint32, qint32> shownAfter;
    for (int i = 1; i < TreeView->NodeCount(); ++i) {
        const TTreeNode* n = TreeView->NodeAt(i);
        const TTreeNode* above = n == node ? parent : n->Parent();
        shownAfter.insert(n->StateIndex, above ? above->StateIndex : 0);
    }
    const TShownMove shown{node->Text(), parent ? parent->Text() : QString()};
    const TGroupMoveResult result = ::StoreGroupMove(
        *taGroup, node->StateIndex, parent ? parent->StateIndex : 0, shownAfter, shown);
    switch (result) {
    case TGroupMoveResult::Done:
        return true;
    case TGroupMoveResult::ParentGone:
    case TGroupMoveResult::ParentChanged:
        ReportGroupGone(parent->Text(), result == TGroupMoveResult::ParentChanged);
        return false;
    case TGroupMoveResult::GroupGone:
    case TGroupMoveResult::GroupChanged:
        ReportGroupGone(node->Text(), result == TGroupMoveResult::GroupChanged);
        return false;
    case TGroupMoveResult::Unaddressable:
        break;
    }
    ThrowMoveUnaddressable();
}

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
    const TUndoStep undoStep(FUndo, TUndoKind::GroupMove);
    TTreeNode* selected = TreeView->Selected();
    if (!selected)
        return;
    if (CheckGroupMove(TreeView->FirstNode(), selected, nullptr, ParentOf) ==
        TMoveCheck::RootFixed) {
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
    if (CheckGroupMove(TreeView->FirstNode(), selected, target, ParentOf) != TMoveCheck::Allowed)
        return;

    // The rows are stored first: a failed save leaves the tree as it is, in step with the table.
    const TGroupPlace place = PlaceMovedGroup(index == 0 ? RootGroupId : target->StateIndex);
    if (place.Attach == TAttach::LastSibling) {
        if (StoreGroupMove(selected, nullptr))
            TreeView->MoveNode(selected, nullptr, TNodeAttachMode::naAdd);
    } else {
        if (StoreGroupMove(selected, target))
            TreeView->MoveNode(selected, target, TNodeAttachMode::naAddChild);
    }
}

void TfmMain::TreeViewDragOver(QObject*, QObject* Source, int, int, TDragState, bool& Accept) {
    // What can be dragged in the window: the tree's own nodes and the list's shortcuts.
    Accept = qobject_cast<TGroupTreeView*>(Source) || qobject_cast<TShortcutListView*>(Source);
}

void TfmMain::TreeViewDragDrop(QObject*, QObject* Source, int X, int Y) {
    const TUndoStep undoStep(FUndo, Source == ListView ? TUndoKind::DocMove : TUndoKind::GroupMove);
    TTreeNode* selected = TreeView->Selected();
    if (!selected)
        return;
    const THitTests hit = TreeView->GetHitTestInfoAt(X, Y);
    TTreeNode* target = TreeView->GetNodeAt(X, Y);

    if (Source == ListView) {
        // Shortcuts dropped onto a group; below the last row nothing happens.
        if (!target)
            return;
        if (!LocateShownGroup(*taGroup, target->StateIndex)) {
            ReportGroupGone(target->Text());
            return;
        }
        QStringList gone, changed;
        try {
            gone = MoveSelectedShortcuts(target->StateIndex, changed);
        } catch (...) {
            // Nothing was moved: the list shows where things are.
            LoadDocList();
            throw;
        }
        // The tree shows the group the shortcuts went to: a change of group fills the list with
        // it; a drop onto the group shown leaves its rows where they are.
        if (TreeView->Selected() == target)
            ListStoredShortcuts(0);
        else
            TreeView->Select(target);
        ReportShortcutsGone(gone, changed);
        return;
    }

    // A group node dragged inside the tree.
    if (Source != TreeView)
        return;
    if (CheckGroupMove(TreeView->FirstNode(), selected, target, ParentOf) != TMoveCheck::Allowed)
        return;
    if (!(hit & (htOnItem | htOnIndent | htNowhere)))
        return; // an expand button, right of a node's text, outside the tree
    const TDropPlace at = (hit & htOnItem)    ? TDropPlace::OnNode
                          : (hit & htNowhere) ? TDropPlace::Nowhere
                                              : TDropPlace::OnIndent;
    if (at != TDropPlace::Nowhere && !target)
        return;
    const TTreeNode* targetParent = target ? target->Parent() : nullptr;
    const TGroupPlace place = PlaceDroppedGroup(
        at, !target || target == TreeView->FirstNode() ? RootGroupId : target->StateIndex,
        targetParent ? targetParent->StateIndex : 0);
    // The node the group goes under in the tree.
    TTreeNode* parent = place.Attach == TAttach::LastChild ? target
                        : at == TDropPlace::OnIndent       ? target->Parent()
                                                           : nullptr;
    TTreeNode* destination = at == TDropPlace::Nowhere ? nullptr : target;
    const TNodeAttachMode mode =
        place.Attach == TAttach::LastChild ? TNodeAttachMode::naAddChild : TNodeAttachMode::naAdd;

    try {
        if (StoreGroupMove(selected, parent))
            TreeView->MoveNode(selected, destination, mode);
    } catch (...) {
        // A failed drop changes nothing and says nothing (a deleted group is told above).
        taGroup->CancelQuietly();
    }
}
