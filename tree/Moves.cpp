// SPDX-License-Identifier: GPL-3.0-or-later
// Moving groups: through the move dialog and by dragging a node inside the group tree; the
// tree's drop also takes shortcuts dragged from the list.
#include "tree/GroupController.h"

#include "catalog/history/UndoStack.h"
#include "catalog/store/DatabaseError.h"
#include "controls/ListView.h"
#include "controls/Tree.h"
#include "core/Catalogue.h"
#include "tree/Move.h"
#include <QHash>
#include <memory>

namespace {

const TTreeNode* ParentOf(const TTreeNode* node) {
    return node->Parent();
}

[[noreturn]] void ThrowMoveUnaddressable() {
    throw EDatabaseError(QStringLiteral("Группу нельзя переместить: номер (ID) группы в "
                                        "таблице не является 32-разрядным целым числом."));
}

} // namespace

bool TGroupController::StoreGroupMove(TTreeNode* node, TTreeNode* parent) {
    // The parent every group is shown under once the move is made.
    QHash<qint32, qint32> shownAfter;
    for (int i = 1; i < F.Tree->NodeCount(); ++i) {
        const TTreeNode* n = F.Tree->NodeAt(i);
        const TTreeNode* above = n == node ? parent : n->Parent();
        shownAfter.insert(n->StateIndex, above ? above->StateIndex : 0);
    }
    const TShownMove shown{node->Text(), parent ? parent->Text() : QString()};
    const TGroupMoveResult result = F.Catalogue->MoveGroup(
        node->StateIndex, parent ? parent->StateIndex : 0, shownAfter, shown);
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

int TGroupController::ChooseGroup(TTreeNode*& picked) {
    picked = nullptr;
    // the dialog goes when the choice is made, whatever leaves this function
    const auto dialog = std::make_unique<TfmMove>(F.TreeImages, F.Window);
    dialog->SetTagIndex(F.Tree->AbsoluteIndexOf(F.Tree->Selected()));
    TGroupTreeView* tv = dialog->FGroupTree;
    connect(tv, &TGroupTreeView::OnDepthLimit, this, &TGroupController::SayDepthLimit);
    tv->AssignItems(*F.Tree);
    tv->SetNodeBold(tv->FirstNode(), true);
    if (dialog->Tag() >= 0 && dialog->Tag() < tv->NodeCount())
        tv->Select(tv->NodeAt(dialog->Tag()));
    dialog->EnableOk();
    tv->FullExpand();
    const int result = dialog->exec();
    // the dialog's tree is a copy of this one: the same node at the same place
    const int index = tv->AbsoluteIndexOf(tv->Selected());
    if (index >= 0 && index < F.Tree->NodeCount())
        picked = F.Tree->NodeAt(index);
    return result;
}

void TGroupController::MoveGroup() {
    const TUndoStep undoStep(F.Undo, TUndoKind::GroupMove);
    TTreeNode* selected = F.Tree->Selected();
    if (!selected)
        return;
    if (CheckGroupMove(F.Tree->FirstNode(), selected, nullptr, ParentOf) == TMoveCheck::RootFixed) {
        F.Platform.Messages->Error(QStringLiteral("Нельзя перемещать узел \"Все документы\"."));
        return;
    }

    TTreeNode* target = nullptr;
    if (ChooseGroup(target) != QDialog::Accepted || !target)
        return;
    if (CheckGroupMove(F.Tree->FirstNode(), selected, target, ParentOf) != TMoveCheck::Allowed)
        return;

    // The rows are stored first: a failed save leaves the tree as it is, in step with the table.
    const bool toRoot = F.Tree->AbsoluteIndexOf(target) == 0;
    const TGroupPlace place = PlaceMovedGroup(toRoot ? RootGroupId : target->StateIndex);
    if (place.Attach == TAttach::LastSibling) {
        if (StoreGroupMove(selected, nullptr))
            F.Tree->MoveNode(selected, nullptr, TNodeAttachMode::naAdd);
    } else {
        if (StoreGroupMove(selected, target))
            F.Tree->MoveNode(selected, target, TNodeAttachMode::naAddChild);
    }
}

void TGroupController::AcceptDrag(QObject* source, bool& accept) {
    // What can be dragged in the window: the tree's own nodes and the list's shortcuts.
    accept = qobject_cast<TGroupTreeView*>(source) || qobject_cast<TShortcutListView*>(source);
}

void TGroupController::DropShortcuts(TTreeNode* target) {
    // Shortcuts dropped onto a group; below the last row nothing happens.
    if (!target)
        return;
    if (!F.Catalogue->GroupIsThere(target->StateIndex)) {
        ReportGroupGone(target->Text());
        return;
    }
    QStringList gone, changed;
    try {
        gone = F.MoveSelectedShortcuts(target->StateIndex, changed);
    } catch (...) {
        // Nothing was moved: the list shows where things are.
        F.FillList();
        throw;
    }
    // The tree shows the group the shortcuts went to: a change of group fills the list with
    // it; a drop onto the group shown leaves its rows where they are.
    if (F.Tree->Selected() == target)
        F.ListStoredShortcuts();
    else
        F.Tree->Select(target);
    F.ReportShortcutsGone(gone, changed);
}

void TGroupController::Drop(QObject* source, int x, int y) {
    const TUndoStep undoStep(F.Undo, source == F.List ? TUndoKind::DocMove : TUndoKind::GroupMove);
    TTreeNode* selected = F.Tree->Selected();
    if (!selected)
        return;
    const THitTests hit = F.Tree->GetHitTestInfoAt(x, y);
    TTreeNode* target = F.Tree->GetNodeAt(x, y);

    if (source == F.List) {
        DropShortcuts(target);
        return;
    }

    // A group node dragged inside the tree.
    if (source != F.Tree)
        return;
    if (CheckGroupMove(F.Tree->FirstNode(), selected, target, ParentOf) != TMoveCheck::Allowed)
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
        at, !target || target == F.Tree->FirstNode() ? RootGroupId : target->StateIndex,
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
            F.Tree->MoveNode(selected, destination, mode);
    } catch (...) {
        // A failed drop changes nothing (the move leaves no row in editing) and says nothing
        // (a deleted group is told above).
    }
}
