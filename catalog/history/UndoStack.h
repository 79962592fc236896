// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The steps that can be undone and redone: the journal's entries grouped into the commands that
// made them. A command marks where its step begins and ends (TUndoStep); rows written outside
// any command make a step of their own. Undo checks that every row of the step is still as the
// step left it in the columns the step changed (a row it added or deleted: in every column) and
// writes those columns back as they were, all files in one transaction; a row that another
// program changed meanwhile refuses the whole step, changes nothing and drops the step from the
// history, so the step before it can be undone next. A group the step would delete must be
// empty, as the window's own delete demands. Redo does the same the other way round. Undoing a
// deleted row puts it back with its own ID.
#include "catalog/store/Journal.h"
#include <QObject>

enum class TUndoKind {
    Change, // rows written outside a marked command
    GroupAdd,
    GroupRename,
    GroupDelete,
    GroupMove,
    DocAdd,
    DocEdit,
    DocDelete,
    DocMove,
    DocDrop,
    DocRepoint
};

class TUndoStack : public QObject, public TJournal {
    Q_OBJECT
public:
    explicit TUndoStack(QObject* owner = nullptr) : QObject(owner) {}

    void Record(const QVector<TJournalEntry>& entries) override;

    // The shortcut table's file (its table "Docs"), looked into for the shortcuts of a group
    // that a step would delete.
    void SetShortcutFile(const QString& file) { FShortcutFile = file; }

    // Steps nest: the outermost one names the step.
    void Begin(TUndoKind kind);
    void End();

    bool CanUndo() const { return !FDone.isEmpty(); }
    bool CanRedo() const { return !FUndone.isEmpty(); }
    // What the next undo or redo would do ("удаление 3 ярлыков"); empty when there is none.
    QString UndoText() const;
    QString RedoText() const;

    struct TResult {
        bool Done = false;
        // Not done, and the step was dropped from the history: another program changed its
        // rows.
        bool Dropped = false;
        // Done: what was done ("удаление 3 ярлыков"); else why nothing was (a message).
        QString Text;
        // The rows of the step (done: as they are now).
        QVector<TJournalEntry> Entries;
    };
    // A step that cannot be made for a cause that may pass (a lock, a trigger) stays where it
    // is; one whose rows another program changed is dropped.
    TResult Undo();
    TResult Redo();

    // The description of a step of this kind over these entries.
    static QString Describe(TUndoKind kind, const QVector<TJournalEntry>& entries);

Q_SIGNALS:
    // Rows were written (recorded), or a step undone or redone was tried: what was read of the
    // catalogue may be out of date.
    void Changed();

private:
    struct TStep {
        TUndoKind Kind = TUndoKind::Change;
        QVector<TJournalEntry> Entries;
    };
    QVector<TStep> FDone;
    QVector<TStep> FUndone;
    int FDepth = 0;
    TStep FOpen;
    QString FShortcutFile;
    void Push(TStep step);
    TResult Apply(QVector<TStep>& from, QVector<TStep>& to, bool undo);
};

// Marks one command as one step for as long as it lives; a null stack marks nothing.
class TUndoStep {
public:
    TUndoStep(TUndoStack* stack, TUndoKind kind) : FStack(stack) {
        if (FStack)
            FStack->Begin(kind);
    }
    ~TUndoStep() {
        if (FStack)
            FStack->End();
    }
    TUndoStep(const TUndoStep&) = delete;
    TUndoStep& operator=(const TUndoStep&) = delete;

private:
    TUndoStack* FStack;
};
