// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Undoing and redoing the steps of this run ("Отменить", Ctrl+Z; "Повторить", Ctrl+Y and
// Ctrl+Shift+Z), and showing the rows they put back: the status bar's first panel says what was
// done; a step that cannot be made is said in a message box.
#include <QObject>
#include <QVector>
#include <functional>

class IMessageDialog;
class QAction;
class QWidget;
class TGroupTreeView;
class TShortcutListView;
class TStatusBar;
class TCatalogue;
class TTreeNode;
class TUndoStack;
struct TJournalEntry;

// What undo works with: the window, the catalogue's tables, and what the window does to show
// the rows a step left.
struct TUndoParts {
    QWidget* Window = nullptr; // the actions' keys work anywhere in it
    TCatalogue* Catalogue = nullptr;
    TGroupTreeView* Tree = nullptr;
    TShortcutListView* List = nullptr;
    TStatusBar* StatusBar = nullptr;
    IMessageDialog* Messages = nullptr;
    std::function<void()> Reload;               // the tree and the list read again, as F5 does
    std::function<TTreeNode*(int)> NodeOfGroup; // nullptr when the tree shows none
    // The group is selected and the list shows its rows, filled once.
    std::function<void(TTreeNode*)> ShowGroup;
};

class TUndoController : public QObject {
    Q_OBJECT
public:
    // The window journals both tables' writes on Stack() from here on.
    TUndoController(const TUndoParts& parts, QObject* parent);

    // Every command marks its step on it (TUndoStep).
    TUndoStack* Stack() const { return FStack; }
    QAction* UndoAction() const { return FUndo; }
    QAction* RedoAction() const { return FRedo; }

public Q_SLOTS:
    void Undo();
    void Redo();

private:
    TUndoParts F;
    TUndoStack* FStack = nullptr;
    QAction* FUndo = nullptr;
    QAction* FRedo = nullptr;
    void UndoOrRedo(bool redo);
    void ShowStepRows(const QVector<TJournalEntry>& entries, bool undone);
};
