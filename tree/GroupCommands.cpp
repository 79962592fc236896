// The group commands of the main window: add, rename and delete groups.
#include "app/Main.h"

#include "catalog/Table.h"
#include "controls/Tree.h"
#include "tree/Group.h"
#include <memory>

namespace {
// Makes the group's row current; the commands never work on another group's row.
void LocateGroup(TTable* taGroup, int id) {
    if (id == UnaddressableId)
        throw EDatabaseError(QStringLiteral("Группу нельзя изменить: её номер (ID) в таблице не "
                                            "является 32-разрядным целым числом."));
    if (!taGroup->Locate(QStringLiteral("ID"), id))
        throw EDatabaseError(QStringLiteral("Группа %1 не найдена в каталоге").arg(id));
}
} // namespace

void TfmMain::sbFolderAddClick(QObject* Sender) {
    const int mode = TagOf(Sender); // 0 add, 1 edit
    TTreeNode* selected = TreeView->Selected();
    const bool rootSelected = !selected || TreeView->AbsoluteIndexOf(selected) == 0;
    if (mode == 1 && !selected)
        return;
    if (mode == 1 && rootSelected) {
        FPlatform.Messages->Error(QStringLiteral("Нельзя редактировать узел \"Все документы\"."));
        return;
    }

    auto fmGroup = std::make_unique<TfmGroup>(dsGroup, this);
    if (mode == 0) {
        taGroup->Append();
    } else {
        LocateGroup(taGroup, selected->StateIndex);
        taGroup->Edit();
    }

    if (fmGroup->exec() != QDialog::Accepted) {
        taGroup->Cancel();
        return;
    }
    try {
        if (mode == 0)
            taGroup->FieldByName(QStringLiteral("Parent"))
                .SetAsInteger(rootSelected ? 0 : selected->StateIndex);
        taGroup->Post();
    } catch (...) {
        taGroup->CancelQuietly();
        throw;
    }
    const QString name = fmGroup->TrimmedName();
    fmGroup.reset();

    if (mode == 1) {
        selected->SetText(name);
        return;
    }
    // The node gets its ID and pictures before it is selected, so that the selection filters
    // the list to the new, empty group.
    const int id = taGroup->FieldByName(QStringLiteral("ID")).AsInteger();
    TTreeNode* node = rootSelected ? TreeView->Add(name) : TreeView->AddChild(selected, name);
    node->ImageIndex = 0;
    node->SelectedIndex = 1;
    node->StateIndex = id;
    TreeView->Select(node);
}

void TfmMain::sbFolderDelClick(QObject*) {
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

    LocateGroup(taGroup, selected->StateIndex);
    taGroup->Delete();
    TreeView->DeleteNode(selected);
}
