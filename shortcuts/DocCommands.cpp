// SPDX-License-Identifier: GPL-3.0-or-later
// TShortcutController's commands that add, edit and delete shortcuts.
#include "shortcuts/ShortcutController.h"

#include "catalog/history/BinStep.h"
#include "catalog/history/UndoStack.h"
#include "catalog/store/DatabaseError.h"
#include "catalog/store/Session.h"
#include "controls/ListView.h"
#include "core/Catalogue.h"
#include "shortcuts/BatchProgress.h"
#include "shortcuts/Docs.h"
#include "shortcuts/FilenameEdit.h"
#include <QVector>
#include <memory>

void TShortcutController::AddShortcut() {
    EditRow(TRowEdit::Add);
}

void TShortcutController::EditShortcut() {
    EditRow(TRowEdit::Change);
}

void TShortcutController::EditRow(TRowEdit edit) {
    const bool editing = edit == TRowEdit::Change;
    const TUndoStep undoStep(FPane.Undo, editing ? TUndoKind::DocEdit : TUndoKind::DocAdd);
    TShortcutListView* list = FPane.List;
    TCatalogue& catalogue = *FPane.Catalogue;
    if (editing && list->Count() == 0)
        return;
    if (editing && list->SelCount() > 1) {
        FPane.Platform.Messages->Error(QStringLiteral("Редактировать можно только один ярлык."));
        return;
    }

    if (editing)
        FList->CheckAddressable();
    // The row is found again by its ID: another program may have deleted it since the list was
    // filled, and then the command must not act on whatever row the table holds instead.
    // It must also still be the row the list shows: another program may have given the ID to a
    // row of its own.
    int id = 0;
    QString caption;
    std::unique_ptr<TShortcutEdit> row;
    if (editing) {
        if (list->Selected()) {
            const TShownShortcut shown = FList->SelectedShown().value(0);
            id = shown.Id;
            caption = shown.Name;
            row = catalogue.EditShortcut(shown);
        } else {
            // Nothing selected: the row the catalogue stands on since the refill.
            const std::optional<TShortcutRow> current = catalogue.CurrentShortcut();
            id = current ? current->Id : 0;
            caption = current ? current->Name : QString();
            row = catalogue.EditShortcut(id);
        }
        if (row->Found() == TRowResult::Changed) {
            FList->ReportGone({}, {caption});
            return;
        }
        if (!*row) {
            FList->ReportGone({caption});
            return;
        }
    } else {
        // A new shortcut goes into the selected group, which must still be there.
        const TGroupRef group = FPane.SelectedGroup();
        row = catalogue.EditNewShortcut(group.Id);
        if (!*row) {
            FPane.ReportGroupGone(group.Name);
            return;
        }
    }

    auto fmDocs = std::make_unique<TfmDocs>(catalogue.ShortcutFields(), FPane.Window);
    fmDocs->FPathEdit->SetFileName(row->StoredPath());

    if (fmDocs->exec() != QDialog::Accepted) {
        row->Cancel();
        return;
    }
    if (row->Store(fmDocs->FPathEdit->FileName()) == TRowResult::Gone) {
        fmDocs.reset();
        FList->ReportGone({caption});
        return;
    }
    fmDocs.reset();
    FList->ListStored(editing ? id : 0);
}

void TShortcutController::DeleteShortcuts() {
    const TUndoStep undoStep(FPane.Undo, TUndoKind::DocDelete);
    if (FPane.List->SelCount() == 0)
        return;
    FList->CheckAddressable();
    if (!FPane.Platform.Messages->Question(
            QStringLiteral("Вы действительно хотите удалить выделенные ярлыки?")))
        return;

    const QVector<TShownShortcut> shown = FList->SelectedShown();
    // On table files the rows go to the bin, whose step undoes from there.
    const QString bin =
        BinStep::FolderOf(FPane.Catalogue->GroupsFile(), FPane.Catalogue->ShortcutsFile());
    if (!bin.isEmpty()) {
        DeleteIntoBin(shown, bin);
        return;
    }
    QVector<int> ids;
    for (const TShownShortcut& s : shown)
        ids << s.Id;
    // One transaction: every selected row that is still what the list shows goes, or (on a
    // failure) none.
    QStringList gone, changed;
    try {
        TBatchProgress progress(FPane.Window, QStringLiteral("Удалено ярлыков: %1 из %2"),
                                int(ids.size()));
        const TBatchResult deleted =
            FPane.Catalogue->DeleteShortcuts(shown, [&] { progress.Step(); });
        for (int i : deleted.Gone)
            gone << shown[i].Name;
        for (int i : deleted.Changed)
            changed << shown[i].Name;
    } catch (const EDatabaseError& e) {
        try {
            FList->Load();
        } catch (...) {
        }
        throw EDatabaseError(QStringLiteral("Ярлыки не удалены: ") + e.Message());
    }
    if (!gone.isEmpty() || !changed.isEmpty()) {
        FList->ReportGone(gone, changed);
        return;
    }
    FList->ListStored(0, ids);
}

void TShortcutController::DeleteIntoBin(const QVector<TShownShortcut>& shown, const QString& bin) {
    // Only the rows that are still what the list shows go, in one transaction with the bin.
    // The first write of the run backs the tables up before the rows are looked at, and the
    // looks and the write share its busy timeout.
    const auto firstWrite = TSession::Default().BeforeWrite();
    FPane.Catalogue->StoreRowsInEditing();
    QStringList gone, changed, names;
    QVector<qint32> ids;
    TBatchProgress progress(FPane.Window, QStringLiteral("Проверено ярлыков: %1 из %2"),
                            int(shown.size()));
    for (const TShownShortcut& s : shown) {
        progress.Step();
        const TLocated<TShortcutRow> found = FPane.Catalogue->LocateShortcut(s);
        if (found.Result == TRowResult::Changed) {
            changed << s.Name;
        } else if (!found) {
            gone << s.Name;
        } else {
            ids << s.Id;
            names << s.Name;
        }
    }
    QList<int> put;
    try {
        const Bin::TPutResult result = BinStep::PutShortcuts(FPane.Undo, bin, ids, names);
        for (int i = 0; i < ids.size(); ++i) {
            if (result.Gone.contains(i))
                gone << names[i];
            else
                put << ids[i];
        }
    } catch (const EDatabaseError& e) {
        try {
            FList->Load();
        } catch (...) {
        }
        throw EDatabaseError(QStringLiteral("Ярлыки не удалены: ") + e.Message());
    }
    if (!gone.isEmpty() || !changed.isEmpty()) {
        FList->ReportGone(gone, changed);
        return;
    }
    FList->ListStored(0, put);
}

void TShortcutController::DuplicateShortcut() {
    const TUndoStep undoStep(FPane.Undo, TUndoKind::DocAdd);
    if (FPane.List->SelCount() == 0)
        return;
    if (FPane.List->SelCount() > 1) {
        FPane.Platform.Messages->Error(QStringLiteral("Дублировать можно только один ярлык."));
        return;
    }
    // the copy is made of the stored row, which must still be the one the list shows
    const TShownShortcut shown = FList->SelectedShown().value(0);
    TLocated<TShortcutRow> found = FPane.Catalogue->LocateShortcut(shown);
    if (found.Result == TRowResult::Changed) {
        FList->ReportGone({}, {shown.Name});
        return;
    }
    if (!found) {
        FList->ReportGone({shown.Name});
        return;
    }
    found.Row.Name += QStringLiteral(" (копия)");
    const TShortcutRow copy = FPane.Catalogue->AddShortcut(found.Row);
    FList->ListStored(0);
    FPane.List->SelectStateIndexes({copy.Id});
}
