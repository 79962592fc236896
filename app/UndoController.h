// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Undoing and redoing the steps of this run ("Отменить", Ctrl+Z; "Повторить", Ctrl+Y and
// Ctrl+Shift+Z), and showing the rows they put back: the status bar's first panel says what was
// done until another command runs or the catalogue changes; a step that cannot be made is said
// in a message box. The history is a QUndoStack (TUndoStack::History()); the two actions are the
// controller's own and stay enabled, so that with nothing to undo the status bar says so, and
// their texts name the step ("Отменить удаление 3 ярлыков").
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

    // Shows the rows a command put back: the group of the first group (or, without one, of
    // the shortcuts), and the shortcuts selected in the list.
    void ShowRows(const QVector<int>& groups, const QVector<int>& shortcuts, int shortcutGroup);
    // What the status bar said of the last undo or redo leaves it, when it still says that.
    void ClearStatus();
    // Every other action of the window clears what the status bar said of an undo.
    void WatchCommands(QWidget* window);

public Q_SLOTS:
    void Undo();
    void Redo();

private:
    QString FStatus; // the status bar's text of the last undo or redo
    bool FMoving = false;
    void SetStatus(const QString& text);
    void FollowHistory();
    TUndoParts F;
    TUndoStack* FStack = nullptr;
    QAction* FUndo = nullptr;
    QAction* FRedo = nullptr;
    void UndoOrRedo(bool redo);
    void ShowStepRows(const QVector<TJournalEntry>& entries, bool undone);
};
