// SPDX-License-Identifier: GPL-3.0-or-later
// The shortcut commands of the main window: add, edit and delete shortcuts.
#include "app/Main.h"

#include "catalog/Table.h"
#include "catalog/UndoStack.h"
#include "controls/ListView.h"
#include "controls/Tree.h"
#include "core/ShortcutRows.h"
#include "shortcuts/BatchProgress.h"
#include "shortcuts/Docs.h"
#include "shortcuts/FilenameEdit.h"
#include <QVector>
#include <memory>

void TfmMain::sbDocAddClick(QObject* Sender) {
    const TUndoStep undoStep(FUndo, TagOf(Sender) ? TUndoKind::DocEdit : TUndoKind::DocAdd);
    const int mode = TagOf(Sender); // 0 add, 1 edit
    if (mode == 1 && ListView->Count() == 0)
        return;
    if (mode == 1 && ListView->SelCount() > 1) {
        FPlatform.Messages->Error(QStringLiteral("Редактировать можно только один ярлык."));
        return;
    }

    if (mode == 1)
        CheckShortcutsAddressable();
    // The row is found again by its ID: another program may have deleted it since the list was
    // filled, and then the command must not act on whatever row the table holds instead.
    // It must also still be the row the list shows: another program may have given the ID to a
    // row of its own.
    int id = 0;
    QString caption;
    if (mode == 1) {
        TRowResult found = TRowResult::Done;
        if (ListView->Selected()) {
            const TShownShortcut shown = SelectedShownShortcuts().value(0);
            id = shown.Id;
            caption = shown.Name;
            found = LocateShownShortcut(*taDocs, shown);
        } else {
            // Nothing selected: the row the table holds since the refill.
            id = taDocs->FieldByName(QStringLiteral("ID")).AsInteger();
            caption = taDocs->FieldByName(QStringLiteral("Name")).AsString();
            found = LocateShortcut(*taDocs, id);
        }
        if (found == TRowResult::Changed) {
            ReportShortcutsGone({}, {caption});
            return;
        }
        if (found != TRowResult::Done) {
            ReportShortcutsGone({caption});
            return;
        }
    }
    // A new shortcut goes into the selected group, which must still be there.
    const TTreeNode* node = TreeView->Selected();
    const int groupId = node ? node->StateIndex : RootGroupId;
    if (mode == 0 && !LocateShownGroup(*taGroup, groupId)) {
        ReportGroupGone(node->Text());
        return;
    }

    const TRowEdit edit = mode == 0 ? TRowEdit::Add : TRowEdit::Change;
    auto fmDocs = std::make_unique<TfmDocs>(dsDocs, this);
    StartRowEdit(*taDocs, edit);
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
    if (StoreShortcutRow(*taDocs, edit, id, groupId, fmDocs->FilenameEdit->FileName()) ==
        TRowResult::Gone) {
        fmDocs.reset();
        ReportShortcutsGone({caption});
        return;
    }
    fmDocs.reset();
    ListStoredShortcuts(mode == 1 ? id : 0);
}

void TfmMain::sbDocDelClick(QObject*) {
    const TUndoStep undoStep(FUndo, TUndoKind::DocDelete);
    if (ListView->SelCount() == 0)
        return;
    CheckShortcutsAddressable();
    if (!FPlatform.Messages->Question(
            QStringLiteral("Вы действительно хотите удалить выделенные ярлыки?")))
        return;

    const QVector<TShownShortcut> shown = SelectedShownShortcuts();
    QVector<int> ids;
    for (const TShownShortcut& s : shown)
        ids << s.Id;
    // One transaction: every selected row that is still what the list shows goes, or (on a
    // failure) none.
    QStringList gone, changed;
    try {
        TBatchProgress progress(this, QStringLiteral("Удалено ярлыков: %1 из %2"), int(ids.size()));
        const TBatchResult deleted = DeleteShortcuts(*taDocs, shown, [&] { progress.Step(); });
        for (int i : deleted.Gone)
            gone << shown[i].Name;
        for (int i : deleted.Changed)
            changed << shown[i].Name;
    } catch (const EDatabaseError& e) {
        try {
            LoadDocList();
        } catch (...) {
        }
        throw EDatabaseError(QStringLiteral("Ярлыки не удалены: ") + e.Message());
    }
    if (!gone.isEmpty() || !changed.isEmpty()) {
        ReportShortcutsGone(gone, changed);
        return;
    }
    ListStoredShortcuts(0, ids);
}
