// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/UndoController.h"
#include "catalog/history/UndoStack.h"
#include "catalog/store/Journal.h"
#include "controls/ListView.h"
#include "controls/StatusBar.h"
#include "controls/Tree.h"
#include "core/Catalogue.h"
#include "platform/Platform.h"
#include <QAction>
#include <QFileInfo>
#include <QScopedValueRollback>
#include <QUndoStack>
#include <QWidget>
#include <limits>

TUndoController::TUndoController(const TUndoParts& parts, QObject* parent)
    : QObject(parent), F(parts) {
    setObjectName(QStringLiteral("UndoController"));
    FStack = new TUndoStack(this);
    FStack->setObjectName(QStringLiteral("UndoStack"));

    // both stay enabled: with nothing to undo or redo the status bar says so
    FUndo = new QAction(QIcon::fromTheme(QStringLiteral("edit-undo")), QStringLiteral("Отменить"),
                        this);
    FUndo->setObjectName(QStringLiteral("actionUndo"));
    FUndo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    FUndo->setShortcutContext(Qt::WindowShortcut);
    FUndo->setStatusTip(QStringLiteral("Отменить последнее изменение каталога"));
    connect(FUndo, &QAction::triggered, this, &TUndoController::Undo);
    F.Window->addAction(FUndo);

    FRedo = new QAction(QIcon::fromTheme(QStringLiteral("edit-redo")), QStringLiteral("Повторить"),
                        this);
    FRedo->setObjectName(QStringLiteral("actionRedo"));
    FRedo->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    FRedo->setShortcutContext(Qt::WindowShortcut);
    FRedo->setStatusTip(QStringLiteral("Повторить отменённое изменение каталога"));
    connect(FRedo, &QAction::triggered, this, &TUndoController::Redo);
    F.Window->addAction(FRedo);

    // the actions name the step they would undo or redo; a step the window's commands push
    // (not an undo or redo of this controller) changes the catalogue, which ends what the
    // status bar said of the last undo
    QUndoStack* history = FStack->History();
    connect(history, &QUndoStack::indexChanged, this, [this] {
        FollowHistory();
        if (!FMoving)
            ClearStatus();
    });
    connect(history, &QUndoStack::undoTextChanged, this, &TUndoController::FollowHistory);
    connect(history, &QUndoStack::redoTextChanged, this, &TUndoController::FollowHistory);
}

void TUndoController::Undo() {
    UndoOrRedo(false);
}

void TUndoController::Redo() {
    UndoOrRedo(true);
}

void TUndoController::FollowHistory() {
    const TUndoStack& stack = *FStack;
    FUndo->setText(stack.CanUndo() ? QStringLiteral("Отменить ") + stack.UndoText()
                                   : QStringLiteral("Отменить"));
    FRedo->setText(stack.CanRedo() ? QStringLiteral("Повторить ") + stack.RedoText()
                                   : QStringLiteral("Повторить"));
}

void TUndoController::SetStatus(const QString& text) {
    FStatus = text;
    F.StatusBar->SetPanelText(0, text);
}

void TUndoController::ClearStatus() {
    if (FStatus.isEmpty())
        return;
    if (F.StatusBar->Panel(0).Text == FStatus)
        F.StatusBar->SetPanelText(0, QString());
    FStatus.clear();
}

void TUndoController::WatchCommands(QWidget* window) {
    for (QAction* action : window->findChildren<QAction*>())
        if (action != FUndo && action != FRedo)
            connect(action, &QAction::triggered, this, &TUndoController::ClearStatus);
}

void TUndoController::UndoOrRedo(bool redo) {
    if (!(redo ? FStack->CanRedo() : FStack->CanUndo())) {
        SetStatus(redo ? QStringLiteral("Нечего повторять") : QStringLiteral("Нечего отменять"));
        return;
    }
    // a row left in editing is stored or dropped first, as any move would
    F.Catalogue->StoreRowsInEditing();
    // the shortcuts of a group a step deletes are looked for in the shortcut table's file
    const QString docsFile = F.Catalogue->ShortcutsFile();
    FStack->SetShortcutFile(QFileInfo(docsFile).isFile() ? docsFile : QString());
    const QString what = redo ? FStack->RedoText() : FStack->UndoText();
    TUndoStack::TResult result;
    {
        const QScopedValueRollback<bool> moving(FMoving, true);
        result = redo ? FStack->Redo() : FStack->Undo();
    }
    if (!result.Done) {
        F.Messages->Error(result.Text);
        if (result.Dropped) {
            // another program changed the step's rows: the view shows them as stored
            SetStatus(QStringLiteral("Убрано из истории: ") + what);
            F.Reload();
        }
        return;
    }
    SetStatus((redo ? QStringLiteral("Повторено: ") : QStringLiteral("Отменено: ")) + result.Text);
    if (!result.Refused.isEmpty())
        F.Messages->Error(result.Refused.join(QLatin1Char('\n')));
    if (!result.Restored.isEmpty()) {
        QVector<int> groups, shortcuts;
        int shortcutGroup = 0;
        for (const Bin::TRestored& r : result.Restored)
            if (r.Group) {
                groups << int(r.RowId);
            } else {
                if (shortcuts.isEmpty())
                    shortcutGroup = int(r.Parent);
                shortcuts << int(r.RowId);
            }
        ShowRows(groups, shortcuts, shortcutGroup);
        return;
    }
    ShowStepRows(result.Entries, !redo);
}

void TUndoController::ShowStepRows(const QVector<TJournalEntry>& entries, bool undone) {
    // The rows the step left in the tables: the group to show, the shortcuts to select.
    QVector<int> groups;
    QVector<int> shortcuts;
    int shortcutGroup = 0;
    for (const TJournalEntry& e : entries) {
        const std::optional<TRowImage>& now = undone ? e.Before : e.After;
        if (!now || e.Id < std::numeric_limits<qint32>::min() ||
            e.Id > std::numeric_limits<qint32>::max())
            continue;
        if (IsShortcutEntry(e)) {
            if (shortcuts.isEmpty())
                shortcutGroup = ShortcutGroupOf(e, now);
            shortcuts << int(e.Id);
        } else if (groups.isEmpty()) {
            groups << int(e.Id);
        }
    }
    ShowRows(groups, shortcuts, shortcutGroup);
}

void TUndoController::ShowRows(const QVector<int>& groups, const QVector<int>& shortcuts,
                               int shortcutGroup) {
    F.Reload();
    TTreeNode* selected = F.Tree->Selected();
    TTreeNode* show = nullptr;
    if (!shortcuts.isEmpty()) {
        // the whole catalogue shows every shortcut: it stays selected
        if (!selected || selected->StateIndex != -1)
            show = F.NodeOfGroup(shortcutGroup);
    } else if (!groups.isEmpty()) {
        show = F.NodeOfGroup(groups.first());
    }
    if (show && show != selected)
        F.ShowGroup(show);
    if (shortcuts.isEmpty())
        return;
    F.List->ClearSelection();
    F.List->SelectStateIndexes(shortcuts);
}
