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
// deleted row puts it back with its own ID. The steps are the commands of a QUndoStack, which
// keeps their order, their texts and the clean state.
#include "catalog/history/Bin.h"
#include "catalog/store/Journal.h"
#include <QObject>
#include <QUndoStack>
#include <string>

namespace SQLite {
class Database;
}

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

// What undoing or redoing a step did, or why it did nothing.
struct TUndoResult {
    bool Done = false;
    // Not done, and the step was dropped from the history: another program changed its
    // rows.
    bool Dropped = false;
    // Done: what was done ("удаление 3 ярлыков"); else why nothing was (a message).
    QString Text;
    // The journal's rows of the step (done: as they are now).
    QVector<TJournalEntry> Entries;
    // The rows a step of the bin put back (undoing a delete into the bin).
    QVector<Bin::TRestored> Restored;
    // Done, but some of the step's rows could not be made (the bin's refusals).
    QStringList Refused;
};

// One step of the history, a command of the history's QUndoStack whose text says what the
// step did ("удаление 3 ярлыков"). A step is pushed when its rows are written; TUndoStack
// makes it the other way (or again) first and moves the stack only when that was done, so a
// step refused for a cause that may pass stays where it is.
class TUndoCommand : public QUndoCommand {
public:
    explicit TUndoCommand(const QString& text) : QUndoCommand(text) {}
    // Undoes (or redoes) the step's rows in the files; never throws.
    virtual TUndoResult Apply(bool undo) = 0;
    // QUndoStack's own moves (pushing, or a view of the stack) make the step here, unless
    // TUndoStack already has; a step whose rows another program changed becomes obsolete
    // and leaves the stack.
    void undo() override { Move(true); }
    void redo() override { Move(false); }

private:
    friend class TUndoStack;
    bool FMade = true; // pushed after its rows are written
    void Move(bool undo);
};

class TUndoStack : public QObject, public TJournal {
    Q_OBJECT
public:
    explicit TUndoStack(QObject* owner = nullptr);

    void Record(const QVector<TJournalEntry>& entries) override;

    // The shortcut table's file (its table "Docs"), looked into for the shortcuts of a group
    // that a step would delete.
    void SetShortcutFile(const QString& file) { FShortcutFile = file; }
    QString ShortcutFile() const { return FShortcutFile; }

    // Steps nest: the outermost one names the step.
    void Begin(TUndoKind kind);
    void End();
    // A step made by other means than the tables' writes (the bin's), its rows written.
    void Push(TUndoCommand* step);

    // The history: its index, texts, clean state and signals.
    QUndoStack* History() const { return FHistory; }
    bool CanUndo() const { return FHistory->canUndo(); }
    bool CanRedo() const { return FHistory->canRedo(); }
    // What the next undo or redo would do ("удаление 3 ярлыков"); empty when there is none.
    QString UndoText() const { return FHistory->undoText(); }
    QString RedoText() const { return FHistory->redoText(); }

    using TResult = TUndoResult;
    // A step that cannot be made for a cause that may pass (a lock, a trigger) stays where it
    // is; one whose rows another program changed is dropped.
    TResult Undo();
    TResult Redo();

    // The description of a step of this kind over these entries.
    static QString Describe(TUndoKind kind, const QVector<TJournalEntry>& entries);

private:
    QUndoStack* FHistory = nullptr;
    int FDepth = 0;
    TUndoKind FOpenKind = TUndoKind::Change;
    QVector<TJournalEntry> FOpen;
    QString FShortcutFile;
    void PushEntries(TUndoKind kind, QVector<TJournalEntry> entries);
    TResult Move(bool undo);
};

// Why a group may not go as an empty one ("группа «Гараж» не пуста, в ней ярлык «План»"); empty
// when nothing is inside it. The tables are quoted names on db; without docsTable only the
// subgroups count.
QString GroupContentRefusal(SQLite::Database& db, qint64 id, const QString& name,
                            const std::string& groupTable, const std::string& docsTable);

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
