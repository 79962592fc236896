// The shortcut commands of the main window: add, edit and delete shortcuts.
#include "app/Main.h"

#include "catalog/Table.h"
#include "controls/ListView.h"
#include "controls/Tree.h"
#include "shortcuts/Docs.h"
#include "shortcuts/FilenameEdit.h"
#include <QVector>
#include <memory>

void TfmMain::sbDocAddClick(QObject* Sender) {
    const int mode = TagOf(Sender); // 0 add, 1 edit
    if (mode == 1 && ListView->Count() == 0)
        return;
    if (mode == 1 && ListView->SelCount() > 1) {
        FPlatform.Messages->Error(QStringLiteral("Редактировать можно только один ярлык."));
        return;
    }

    if (mode == 1)
        CheckShortcutsAddressable();

    auto fmDocs = std::make_unique<TfmDocs>(dsDocs, this);
    if (mode == 0)
        taDocs->Append();
    else
        taDocs->Edit();
    try {
        fmDocs->FilenameEdit->SetFileName(taDocs->FieldByName(QStringLiteral("Path")).AsString());
    } catch (...) {
        taDocs->CancelQuietly();
        throw;
    }

    if (fmDocs->exec() != QDialog::Accepted) {
        taDocs->Cancel();
        return;
    }
    try {
        if (mode == 0) {
            const TTreeNode* node = TreeView->Selected();
            taDocs->FieldByName(QStringLiteral("GroupID"))
                .SetAsInteger(node ? node->StateIndex : -1);
        }
        taDocs->FieldByName(QStringLiteral("Path")).SetAsString(fmDocs->FilenameEdit->FileName());
        taDocs->Post();
    } catch (...) {
        taDocs->CancelQuietly();
        throw;
    }
    fmDocs.reset();
    LoadDocList();
}

void TfmMain::sbDocDelClick(QObject*) {
    if (ListView->SelCount() == 0)
        return;
    if (!FPlatform.Messages->Question(
            QStringLiteral("Вы действительно хотите удалить выделенные ярлыки?")))
        return;

    const QVector<int> ids = SelectedShortcutIds();
    try {
        for (int id : ids)
            if (taDocs->Locate(QStringLiteral("ID"), id))
                taDocs->Delete();
    } catch (...) {
        // The rows deleted before the failure are gone: the list shows what is left.
        LoadDocList();
        throw;
    }
    LoadDocList();
}
