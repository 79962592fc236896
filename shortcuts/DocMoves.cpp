// SPDX-License-Identifier: GPL-3.0-or-later
// Moving shortcuts to another group through the move dialog, and files and folders dropped
// from the file manager, which become shortcuts of the selected group.
#include "app/Main.h"

#include "catalog/Table.h"
#include "catalog/UndoStack.h"
#include "controls/ListView.h"
#include "controls/Tree.h"
#include "core/DroppedPaths.h"
#include "core/ShortcutRows.h"
#include "shortcuts/BatchProgress.h"
#include <QDialog>
#include <QVector>
#include <exception>

void TfmMain::sbDocMoveClick(QObject*) {
    const TUndoStep undoStep(FUndo, TUndoKind::DocMove);
    if (ListView->SelCount() == 0)
        return;
    CheckShortcutsAddressable();

    TTreeNode* picked = nullptr;
    const int result = ChooseGroup(picked);

    std::exception_ptr failure;
    QStringList gone, changed;
    bool groupGone = false;
    if (result == QDialog::Accepted && picked) {
        try {
            if (!LocateShownGroup(*taGroup, picked->StateIndex))
                groupGone = true;
            else
                gone = MoveSelectedShortcuts(picked->StateIndex, changed);
        } catch (...) {
            // The tree and the list still show where things are before the failure is reported.
            failure = std::current_exception();
        }
    }
    const QString pickedName = picked ? picked->Text() : QString();
    // Whatever the result, the main tree then shows the group last picked in the dialog.
    if (!groupGone && picked)
        TreeView->Select(picked);
    if (groupGone) {
        ReportGroupGone(pickedName);
        return;
    }
    ListStoredShortcuts(0);
    if (failure)
        std::rethrow_exception(failure);
    ReportShortcutsGone(gone, changed);
}

bool TfmMain::WMDropFiles(const QMimeData* mime) {
    const TUndoStep undoStep(FUndo, TUndoKind::DocDrop);
    const QVector<TDroppedPath> paths = DroppedPaths(mime);
    if (paths.isEmpty())
        return false;

    const TTreeNode* node = TreeView->Selected();
    const int groupId = node ? node->StateIndex : RootGroupId;
    if (!LocateShownGroup(*taGroup, groupId)) {
        ReportGroupGone(node->Text());
        return true;
    }
    QStringList refused;
    // One transaction: every file of the drop is added, or (on a failure) none.
    try {
        TBatchProgress progress(this, QStringLiteral("Добавлено ярлыков: %1 из %2"),
                                int(paths.size()));
        refused = AddDroppedShortcuts(*taDocs, paths, groupId, [&] { progress.Step(); });
    } catch (const EDatabaseError& e) {
        try {
            LoadDocList();
        } catch (...) {
        }
        throw EDatabaseError(QStringLiteral("Ярлыки не добавлены: ") + e.Message());
    }
    ListStoredShortcuts(0);
    if (!refused.isEmpty())
        FPlatform.Messages->Error(
            (refused.size() == 1 ? QStringLiteral("Имя файла не может быть сохранено: %1")
                                 : QStringLiteral("Имена файлов не могут быть сохранены:\n%1"))
                .arg(refused.join(QLatin1Char('\n'))));
    return true;
}

QVector<int> TfmMain::SelectedShortcutIds() const {
    CheckShortcutsAddressable();
    return ListView->SelectedStateIndexes();
}
