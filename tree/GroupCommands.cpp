// SPDX-License-Identifier: GPL-3.0-or-later
// The group commands of the main window: add, rename and delete groups.
#include "app/Main.h"

#include "catalog/Table.h"
#include "catalog/UndoStack.h"
#include "controls/DialogParts.h"
#include "controls/Tree.h"
#include "core/GroupRows.h"
#include "tree/Group.h"
#include "tree/GroupNode.h"
#include <QVector>
#include <memory>

namespace {
// A group whose stored ID is no 32-bit integer cannot be addressed by any command.
[[noreturn]] void ThrowGroupUnaddressable() {
    throw EDatabaseError(QStringLiteral("Группу нельзя изменить: её номер (ID) в таблице не "
                                        "является 32-разрядным целым числом."));
}
} // namespace

TTreeNode* TfmMain::NodeOfGroup(int id) const {
    for (int i = 1; i < TreeView->NodeCount(); ++i)
        if (TreeView->NodeAt(i)->StateIndex == id)
            return TreeView->NodeAt(i);
    return nullptr;
}

void TfmMain::sbFolderAddClick(QObject* Sender) {
    const TUndoStep undoStep(FUndo, TagOf(Sender) ? TUndoKind::GroupRename : TUndoKind::GroupAdd);
    const int mode = TagOf(Sender); // 0 add, 1 edit
    TTreeNode* selected = TreeView->Selected();
    const bool rootSelected = !selected || TreeView->AbsoluteIndexOf(selected) == 0;
    if (mode == 1 && !selected)
        return;
    if (mode == 1 && rootSelected) {
        FPlatform.Messages->Error(QStringLiteral("Нельзя редактировать узел \"Все документы\"."));
        return;
    }

    // The group renamed, or the one a new group goes into, is found by its ID and must still
    // hold the name the tree shows: the command never works on another group's row (another
    // program may have given the ID to a group of its own), nor under a group another program
    // deleted.
    const int id = rootSelected ? 0 : selected->StateIndex;
    const TRowEdit edit = mode == 0 ? TRowEdit::Add : TRowEdit::Change;
    if (!rootSelected) {
        const TRowResult found = LocateGroupAsShown(*taGroup, id, selected->Text());
        if (found == TRowResult::Unaddressable)
            ThrowGroupUnaddressable();
        if (found != TRowResult::Done) {
            ReportGroupGone(selected->Text(), found == TRowResult::Changed);
            return;
        }
    }
    auto fmGroup = std::make_unique<TfmGroup>(dsGroup, this);
    StartRowEdit(*taGroup, edit);

    if (fmGroup->exec() != QDialog::Accepted) {
        taGroup->Cancel();
        return;
    }
    if (StoreGroupRow(*taGroup, edit, id) == TRowResult::Gone) {
        fmGroup.reset();
        ReportGroupGone(selected->Text());
        return;
    }
    // The node shows the name as stored (the dialog's field may have cut a longer stored name
    // it did not change), trimmed as the dialog trims it.
    const QString name = TrimControls(CurrentGroupName(*taGroup));
    fmGroup.reset();

    if (mode == 1) {
        selected->SetText(name);
        return;
    }
    // The node gets its ID and pictures before it is selected, so that the selection filters
    // the list to the new, empty group.
    const int newId = CurrentGroupId(*taGroup);
    TTreeNode* node = AddGroupNode(TreeView, rootSelected ? nullptr : selected, name, newId);
    TreeView->Select(node);
}

void TfmMain::sbFolderDelClick(QObject*) {
    const TUndoStep undoStep(FUndo, TUndoKind::GroupDelete);
    TTreeNode* selected = TreeView->Selected();
    if (!selected)
        return;
    if (TreeView->AbsoluteIndexOf(selected) == 0) {
        FPlatform.Messages->Error(QStringLiteral("Нельзя удалять узел \"Все документы\"."));
        return;
    }
    if (selected->HasChildren()) {
        FPlatform.Messages->Error(
            QStringLiteral("Не могу удалить узел в дереве, т.к. он содержит подузлы."));
        return;
    }
    if (taDocs->RecordCount() > 0) {
        FPlatform.Messages->Error(
            QStringLiteral("Не могу удалить узел в дереве, т.к. группа не пуста."));
        return;
    }
    if (!FPlatform.Messages->Question(
            QStringLiteral("Вы действительно хотите удалить узел из дерева ?")))
        return;

    const TRowResult deleted = DeleteGroup(*taGroup, selected->StateIndex, selected->Text());
    if (deleted == TRowResult::Unaddressable)
        ThrowGroupUnaddressable();
    if (deleted != TRowResult::Done) {
        ReportGroupGone(selected->Text(), deleted == TRowResult::Changed);
        return;
    }
    TreeView->DeleteNode(selected);
}
