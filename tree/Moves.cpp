// Moving groups: through the move dialog and by dragging a node inside the group tree; the
// tree's drop also takes shortcuts dragged from the list.
#include "app/Main.h"

#include "catalog/Table.h"
#include "catalog/UndoStack.h"
#include "controls/ListView.h"
#include "controls/Tree.h"
#include "tree/GroupForest.h"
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

// The rows of every group: ID and stored Parent. A value that cannot be read as a number names
// no group (a row whose own ID cannot be read cannot be addressed and is left out).
QVector<TStoredGroup> StoredGroups(TTable* taGroup) {
    QVector<TStoredGroup> rows;
    taGroup->First();
    TField& fieldId = taGroup->FieldByName(QStringLiteral("ID"));
    TField& fieldParent = taGroup->FieldByName(QStringLiteral("Parent"));
    while (!taGroup->Eof()) {
        try {
            const qint32 id = fieldId.AsInteger();
            qint32 parent = id; // its own parent: a cycle, shown at the top level
            try {
                parent = fieldParent.AsInteger();
            } catch (const EDatabaseError&) {
            }
            rows.append({id, parent});
        } catch (const EDatabaseError&) {
        }
        taGroup->Next();
    }
    return rows;
}

void StoreParentOf(TTable* taGroup, int groupId, int parentId) {
    if (groupId == UnaddressableId || parentId == UnaddressableId)
        throw EDatabaseError(QStringLiteral("Группу нельзя переместить: номер (ID) группы в "
                                            "таблице не является 32-разрядным целым числом."));
    if (!taGroup->Locate(QStringLiteral("ID"), groupId))
        throw EDatabaseError(QStringLiteral("Группа %1 не найдена в каталоге").arg(groupId));
    taGroup->Edit();
    taGroup->FieldByName(QStringLiteral("Parent")).SetAsInteger(parentId);
    taGroup->Post();
}

} // namespace

bool TfmMain::StoreGroupMove(TTreeNode* node, TTreeNode* parent) {
    const int parentId = parent ? parent->StateIndex : 0;
    // Both groups are found by their IDs: a group another program deleted is neither moved nor
    // given a child.
    if (parent && !taGroup->Locate(QStringLiteral("ID"), parentId)) {
        ReportGroupGone(parent->Text());
        return false;
    }
    if (!taGroup->Locate(QStringLiteral("ID"), node->StateIndex)) {
        ReportGroupGone(node->Text());
        return false;
    }
    // The parent every group is shown under once the move is made.
    QHash<qint32, qint32> wanted;
    for (int i = 1; i < TreeView->NodeCount(); ++i) {
        const TTreeNode* n = TreeView->NodeAt(i);
        const TTreeNode* above = n == node ? parent : n->Parent();
        wanted.insert(n->StateIndex, above ? above->StateIndex : 0);
    }
    // One transaction: the moved group's row, and every row whose stored parents (a cycle, a
    // chain through the moved group) would show it elsewhere at the next start, get the parent
    // the tree shows.
    try {
        taGroup->StartTransaction();
        QVector<TStoredGroup> rows = StoredGroups(taGroup);
        for (TStoredGroup& row : rows)
            if (row.ID == node->StateIndex)
                row.Parent = parentId;
        const QHash<qint32, qint32> shown = ShownParents(rows);
        for (const TStoredGroup& row : rows) {
            const auto it = wanted.constFind(row.ID);
            if (row.ID == node->StateIndex ||
                (it != wanted.constEnd() && shown.value(row.ID) != it.value()))
                StoreParentOf(taGroup, row.ID, it == wanted.constEnd() ? parentId : it.value());
        }
        taGroup->Commit();
    } catch (...) {
        taGroup->Rollback();
        taGroup->CancelQuietly();
        throw;
    }
    return true;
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

    // The rows are stored first: a failed save leaves the tree as it is, in step with the table.
    if (index == 0) {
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
        if (target->StateIndex != -1 &&
            !taGroup->Locate(QStringLiteral("ID"), target->StateIndex)) {
            ReportGroupGone(target->Text());
            return;
        }
        QStringList gone;
        try {
            gone = MoveSelectedShortcuts(target->StateIndex);
        } catch (...) {
            // Nothing was moved: the list shows where things are.
            LoadDocList();
            throw;
        }
        TreeView->Select(target);
        LoadDocList();
        ReportShortcutsGone(gone);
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
    TTreeNode* parent = nullptr;
    if (hit & htOnItem) {
        if (!target)
            return;
        destination = target;
        if (TreeView->AbsoluteIndexOf(target) != 0) {
            mode = TNodeAttachMode::naAddChild;
            parent = target;
        }
    } else if (hit & htNowhere) {
        destination = nullptr; // the last top-level node
    } else {
        // On a node's indent: the last sibling of that node, under the parent the tree shows.
        if (!target)
            return;
        destination = target;
        parent = target->Parent();
    }

    try {
        if (StoreGroupMove(selected, parent))
            TreeView->MoveNode(selected, destination, mode);
    } catch (...) {
        // A failed drop changes nothing and says nothing (a deleted group is told above).
        taGroup->CancelQuietly();
    }
}
