// SPDX-License-Identifier: GPL-3.0-or-later
// TfmMain: undoing and redoing the steps of this run, and showing the rows they put back.
#include "app/Main.h"

#include "catalog/Table.h"
#include "catalog/UndoStack.h"
#include "controls/ListView.h"
#include "controls/StatusBar.h"
#include "controls/Tree.h"
#include "tree/GroupController.h"
#include <QFileInfo>
#include <QScopedValueRollback>
#include <limits>

void TfmMain::AttachUndo() {
    FUndo = new TUndoStack(this);
    FUndo->setObjectName(QStringLiteral("UndoStack"));
    taGroup->SetJournal(FUndo);
    taDocs->SetJournal(FUndo);
}

void TfmMain::UndoOrRedo(bool redo) {
    if (!FUndo)
        return;
    if (!(redo ? FUndo->CanRedo() : FUndo->CanUndo())) {
        StatusBar->SetPanelText(0, redo ? QStringLiteral("Нечего повторять")
                                        : QStringLiteral("Нечего отменять"));
        return;
    }
    // a row left in editing is stored or dropped first, as any move would
    taGroup->CheckBrowseMode();
    taDocs->CheckBrowseMode();
    // the shortcuts of a group a step deletes are looked for in the shortcut table's file
    const QString docsFile = taDocs->FileName();
    FUndo->SetShortcutFile(QFileInfo(docsFile).isFile() ? docsFile : QString());
    const QString what = redo ? FUndo->RedoText() : FUndo->UndoText();
    const TUndoStack::TResult result = redo ? FUndo->Redo() : FUndo->Undo();
    if (!result.Done) {
        FPlatform.Messages->Error(result.Text);
        if (result.Dropped) {
            // another program changed the step's rows: the view shows them as stored
            StatusBar->SetPanelText(0, QStringLiteral("Убрано из истории: ") + what);
            ReloadCatalogue();
        }
        return;
    }
    StatusBar->SetPanelText(
        0, (redo ? QStringLiteral("Повторено: ") : QStringLiteral("Отменено: ")) + result.Text);
    ShowStepRows(result.Entries, !redo);
}

void TfmMain::ShowStepRows(const QVector<TJournalEntry>& entries, bool undone) {
    // The rows the step left in the tables: the group to show, the shortcuts to select.
    int group = 0;
    bool groupFound = false;
    QVector<int> shortcuts;
    int shortcutGroup = 0;
    for (const TJournalEntry& e : entries) {
        const std::optional<TRowImage>& now = undone ? e.Before : e.After;
        if (!now || e.Id < std::numeric_limits<qint32>::min() ||
            e.Id > std::numeric_limits<qint32>::max())
            continue;
        if (e.Table.compare(QLatin1String("Docs"), Qt::CaseInsensitive) == 0) {
            if (shortcuts.isEmpty())
                shortcutGroup = e.Value(now, QStringLiteral("GroupID")).toInt();
            shortcuts << int(e.Id);
        } else if (!groupFound) {
            group = int(e.Id);
            groupFound = true;
        }
    }
    ReloadCatalogue();
    TTreeNode* selected = TreeView->Selected();
    TTreeNode* show = nullptr;
    if (!shortcuts.isEmpty()) {
        // the whole catalogue shows every shortcut: it stays selected
        if (!selected || selected->StateIndex != -1)
            show = FGroups->NodeOfGroup(shortcutGroup);
    } else if (groupFound) {
        show = FGroups->NodeOfGroup(group);
    }
    if (show && show != selected) {
        // one fill of the list for the group shown, not one for the change and one here
        {
            const QScopedValueRollback<bool> hold(FHoldListFill, true);
            TreeView->Select(show);
        }
        FGroups->ShowSelectedGroup();
    }
    if (shortcuts.isEmpty())
        return;
    ListView->ClearSelection();
    ListView->SelectStateIndexes(shortcuts);
}
