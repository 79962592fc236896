// SPDX-License-Identifier: GPL-3.0-or-later
// The group commands: add, rename and delete groups, and the report of a group another program
// deleted or changed.
#include "tree/GroupController.h"

#include "catalog/history/BinStep.h"
#include "catalog/history/UndoStack.h"
#include "catalog/store/DatabaseError.h"
#include "catalog/store/Session.h"
#include "controls/DialogParts.h"
#include "controls/Tree.h"
#include "core/Catalogue.h"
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

TTreeNode* TGroupController::NodeOfGroup(int id) const {
    for (int i = 1; i < F.Tree->NodeCount(); ++i)
        if (F.Tree->NodeAt(i)->StateIndex == id)
            return F.Tree->NodeAt(i);
    return nullptr;
}

void TGroupController::AddGroup() {
    AddOrEditGroup(false);
}

void TGroupController::EditGroup() {
    AddOrEditGroup(true);
}

void TGroupController::AddOrEditGroup(bool edit) {
    const TUndoStep undoStep(F.Undo, edit ? TUndoKind::GroupRename : TUndoKind::GroupAdd);
    TTreeNode* selected = F.Tree->Selected();
    const bool rootSelected = !selected || F.Tree->AbsoluteIndexOf(selected) == 0;
    if (edit && !selected)
        return;
    if (edit && rootSelected) {
        F.Platform.Messages->Error(QStringLiteral("Нельзя редактировать узел \"Все документы\"."));
        return;
    }

    // The group renamed, or the one a new group goes into, is found by its ID and must still
    // hold the name the tree shows: the command never works on another group's row (another
    // program may have given the ID to a group of its own), nor under a group another program
    // deleted.
    const int id = rootSelected ? 0 : selected->StateIndex;
    const std::unique_ptr<TGroupEdit> row =
        edit ? F.Catalogue->EditGroup(id, selected->Text())
             : F.Catalogue->EditNewGroup(id, rootSelected ? QString() : selected->Text());
    if (row->Found() == TRowResult::Unaddressable)
        ThrowGroupUnaddressable();
    if (!*row) {
        ReportGroupGone(selected->Text(), row->Found() == TRowResult::Changed);
        return;
    }
    auto fmGroup = std::make_unique<TfmGroup>(F.Catalogue->GroupFields(), F.Window);

    if (fmGroup->exec() != QDialog::Accepted) {
        row->Cancel();
        return;
    }
    if (row->Store() == TRowResult::Gone) {
        fmGroup.reset();
        ReportGroupGone(selected->Text());
        return;
    }
    // The node shows the name as stored (the dialog's field may have cut a longer stored name
    // it did not change), trimmed as the dialog trims it.
    const TGroupRow stored = row->Stored();
    const QString name = TrimControls(stored.Name);
    fmGroup.reset();

    if (edit) {
        selected->SetText(name);
        return;
    }
    // The node gets its ID and pictures before it is selected, so that the selection filters
    // the list to the new, empty group.
    const int newId = stored.ID;
    TTreeNode* node = AddGroupNode(F.Tree, rootSelected ? nullptr : selected, name, newId);
    F.Tree->Select(node);
}

void TGroupController::DeleteGroup() {
    DeleteSelectedGroup(false);
}

void TGroupController::DeleteGroupWithContent() {
    DeleteSelectedGroup(true);
}

void TGroupController::DeleteSelectedGroup(bool withContent) {
    const TUndoStep undoStep(F.Undo, TUndoKind::GroupDelete);
    TTreeNode* selected = F.Tree->Selected();
    if (!selected)
        return;
    if (F.Tree->AbsoluteIndexOf(selected) == 0) {
        F.Platform.Messages->Error(QStringLiteral("Нельзя удалять узел \"Все документы\"."));
        return;
    }
    // on table files the group goes to the bin, whose step undoes from there
    const QString bin = BinStep::FolderOf(F.Catalogue->GroupsFile(), F.Catalogue->ShortcutsFile());
    if (withContent && bin.isEmpty()) {
        F.Platform.Messages->Error(
            QStringLiteral("Корзина есть только у каталога в файлах таблиц: узел не удалён."));
        return;
    }
    if (!withContent && selected->HasChildren()) {
        F.Platform.Messages->Error(
            QStringLiteral("Не могу удалить узел в дереве, т.к. он содержит подузлы."));
        return;
    }
    if (!withContent && F.Catalogue->GroupHoldsShortcuts(selected->StateIndex)) {
        F.Platform.Messages->Error(
            QStringLiteral("Не могу удалить узел в дереве, т.к. группа не пуста."));
        return;
    }
    if (!F.Platform.Messages->Question(
            withContent ? QStringLiteral("Вы действительно хотите удалить узел «%1» со всем "
                                         "содержимым в корзину?")
                              .arg(selected->Text())
                        : QStringLiteral("Вы действительно хотите удалить узел из дерева ?")))
        return;

    if (!bin.isEmpty()) {
        // the group must still be what the tree shows; it goes with everything below it (the
        // first write of the run backs the tables up before the look)
        const auto firstWrite = TSession::Default().BeforeWrite();
        const TLocated<TGroupRow> found =
            F.Catalogue->LocateGroup(selected->StateIndex, selected->Text());
        if (found.Result == TRowResult::Unaddressable)
            ThrowGroupUnaddressable();
        if (!found) {
            ReportGroupGone(selected->Text(), found.Result == TRowResult::Changed);
            return;
        }
        F.Catalogue->StoreRowsInEditing();
        const Bin::TPutResult put =
            BinStep::PutGroup(F.Undo, bin, selected->StateIndex, selected->Text(), withContent);
        if (!put.Gone.isEmpty()) {
            ReportGroupGone(selected->Text());
            return;
        }
        F.Tree->DeleteNode(selected);
        return;
    }

    const TRowResult deleted = F.Catalogue->DeleteGroup(selected->StateIndex, selected->Text());
    if (deleted == TRowResult::Unaddressable)
        ThrowGroupUnaddressable();
    if (deleted != TRowResult::Done) {
        ReportGroupGone(selected->Text(), deleted == TRowResult::Changed);
        return;
    }
    F.Tree->DeleteNode(selected);
}

void TGroupController::ReportGroupGone(const QString& name, bool changed) {
    // The groups from the selected one up to the top, nearest first: after the reload the
    // nearest of them that is still there stays selected.
    QVector<int> path;
    for (const TTreeNode* p = F.Tree->Selected(); p; p = p->Parent())
        path << p->StateIndex;
    F.Platform.Messages->Error(
        (changed ? QStringLiteral("Узел «%1» изменён другой программой и оставлен как есть.")
                 : QStringLiteral("Узел «%1» удалён другой программой."))
            .arg(name));
    LoadGroupTree();
    for (int id : path)
        if (TTreeNode* node = NodeOfGroup(id)) {
            F.Tree->Select(node);
            break;
        }
}
