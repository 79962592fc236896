// SPDX-License-Identifier: GPL-3.0-or-later
// TShortcutController: moving shortcuts to another group through the move dialog, and files and
// folders dropped from the file manager, which become shortcuts of the selected group.
#include "shortcuts/ShortcutController.h"

#include "catalog/history/UndoStack.h"
#include "catalog/store/DatabaseError.h"
#include "controls/ListView.h"
#include "core/Catalogue.h"
#include "core/DroppedPaths.h"
#include "shortcuts/BatchProgress.h"
#include <QDialog>
#include <QVector>
#include <exception>

void TShortcutController::MoveShortcuts() {
    const TUndoStep undoStep(FPane.Undo, TUndoKind::DocMove);
    if (FPane.List->SelCount() == 0)
        return;
    FList->CheckAddressable();

    QList<int> moving;
    for (const TShownShortcut& s : FList->SelectedShown())
        moving << s.Id;
    const TGroupChoice choice = FPane.ChooseGroup();
    std::exception_ptr failure;
    QStringList gone, changed;
    bool groupGone = false;
    if (choice.Accepted && choice.Group) {
        try {
            if (!FPane.Catalogue->GroupIsThere(choice.Group->Id))
                groupGone = true;
            else
                gone = MoveSelectedTo(choice.Group->Id, changed);
        } catch (...) {
            // The tree and the list still show where things are before the failure is reported.
            failure = std::current_exception();
        }
    }
    // Whatever the result, the main tree then shows the group last picked in the dialog.
    if (!groupGone && choice.ShowInTree)
        choice.ShowInTree();
    if (groupGone) {
        FPane.ReportGroupGone(choice.Group->Name);
        return;
    }
    FList->ListStored(0);
    if (failure)
        std::rethrow_exception(failure);
    // the moved shortcuts are selected in their new group, the first in sight
    if (choice.Accepted && choice.Group && gone.isEmpty() && changed.isEmpty() &&
        !moving.isEmpty() && !(FPane.ShowsMatches && FPane.ShowsMatches()) &&
        FPane.SelectedGroup().Id == choice.Group->Id) {
        FPane.List->ShowStateIndex(moving.first());
        FPane.List->SelectStateIndexes(moving);
    }
    FList->ReportGone(gone, changed);
}

QStringList TShortcutController::MoveSelectedTo(qint32 groupId, QStringList& changed) {
    const QVector<TShownShortcut> shown = FList->SelectedShown();
    TBatchResult moved;
    try {
        TBatchProgress progress(FPane.Window, QStringLiteral("Перемещено ярлыков: %1 из %2"),
                                int(shown.size()));
        moved = FPane.Catalogue->MoveShortcuts(shown, groupId, [&] { progress.Step(); });
    } catch (const EDatabaseError& e) {
        throw EDatabaseError(QStringLiteral("Ярлыки не перемещены: ") + e.Message());
    }
    if (moved.Result == TRowResult::Unaddressable)
        throw EDatabaseError(QStringLiteral("В эту группу нельзя перемещать: её номер (ID) в "
                                            "таблице не является 32-разрядным целым числом."));
    QStringList gone;
    for (int i : moved.Gone)
        gone << shown[i].Name;
    for (int i : moved.Changed)
        changed << shown[i].Name;
    return gone;
}

bool TShortcutController::DropFiles(const QMimeData* mime) {
    const TUndoStep undoStep(FPane.Undo, TUndoKind::DocDrop);
    const QVector<TDroppedPath> paths = DroppedPaths(mime);
    if (paths.isEmpty())
        return false;

    if (RefusedInRecent())
        return true;
    const TGroupRef group = FPane.SelectedGroup();
    if (!FPane.Catalogue->GroupIsThere(group.Id)) {
        FPane.ReportGroupGone(group.Name);
        return true;
    }
    QStringList refused;
    QVector<qint32> added;
    // One transaction: every file of the drop is added, or (on a failure) none.
    try {
        TBatchProgress progress(FPane.Window, QStringLiteral("Добавлено ярлыков: %1 из %2"),
                                int(paths.size()));
        refused = FPane.Catalogue->AddShortcuts(
            paths, group.Id, [&] { progress.Step(); }, &added);
    } catch (const EDatabaseError& e) {
        try {
            FList->Load();
        } catch (...) {
        }
        throw EDatabaseError(QStringLiteral("Ярлыки не добавлены: ") + e.Message());
    }
    if (FPane.NoteAdded)
        FPane.NoteAdded(added);
    FList->ListStored(0);
    if (!refused.isEmpty())
        FPane.Platform.Messages->Error(
            (refused.size() == 1 ? QStringLiteral("Имя файла не может быть сохранено: %1")
                                 : QStringLiteral("Имена файлов не могут быть сохранены:\n%1"))
                .arg(refused.join(QLatin1Char('\n'))));
    return true;
}
