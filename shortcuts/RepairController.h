// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The shortcuts whose file is missing. "Проверить ярлыки…" lists every one of the catalogue;
// opening one says which file is missing. Both offer the same commands: point the shortcut at
// another file, look for a file of the same name below a folder, or delete it. Nothing is
// stored before the user says so; each command is one transaction and one undo step.
#include "platform/Platform.h"
#include "shortcuts/BrokenShortcuts.h"
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVector>
#include <functional>

class QAction;
class QWidget;
class TCatalogue;
class TGroupTreeView;
class TUndoStack;

// What the repair works with: the window, the catalogue, the tree's groups, the undo
// stack, and what the list does once rows were mended or deleted.
struct TRepairParts {
    QWidget* Window = nullptr;       // the parent of its windows
    QString Title;                   // the caption of its message boxes
    TCatalogue* Catalogue = nullptr; // its rows are found wherever they are stored
    TGroupTreeView* Tree = nullptr;
    TUndoStack* Undo = nullptr;
    IMessageDialog* Messages = nullptr;
    IShell* Shell = nullptr;
    std::function<bool()> FindActive; // the list shows the matches of a find
    std::function<void()> FillList;   // the list reads its rows again
    // The list follows what was stored without a refill: the row changedId (0 for none) as the
    // table holds it now; the rows goneIds leave.
    std::function<void(int changedId, const QList<int>& goneIds)> ListStored;
    // Says that these shortcuts' rows were deleted by another program; the list refills.
    std::function<void(const QStringList& captions)> ReportGone;
    // The message of a document that could not be opened; none when it opened.
    std::function<void(TOpenResult result, const QString& path)> SayOpenFailure;
    // The record of use: the shortcut's document opened.
    std::function<void(qint32 id)> NoteOpened;
};

class TRepairController : public QObject {
    Q_OBJECT
public:
    TRepairController(const TRepairParts& parts, QObject* parent);

    QAction* CheckShortcutsAction() const { return FCheckShortcuts; }

    // A shortcut whose file is missing was opened: says which file and offers the same choices.
    void OpenBrokenShortcut(const TBrokenShortcut& shortcut);
    // A shortcut of the tray menu: opened as the list opens one, broken ones included.
    void OpenTrayShortcut(int id, const QString& caption, const QString& path);

public Q_SLOTS:
    // "Проверить ярлыки…": every shortcut of the catalogue whose file is missing, and the
    // commands that mend them.
    void CheckShortcuts();

private:
    TRepairParts F;
    QAction* FCheckShortcuts = nullptr;
    // Each asks the user first and stores in one transaction; the IDs whose rows were mended
    // or deleted (those that are no longer broken).
    QVector<int> RepointByBrowse(const QVector<TBrokenShortcut>& shortcuts, QWidget* parent);
    QVector<int> RepointBySearch(const QVector<TBrokenShortcut>& shortcuts, QWidget* parent);
    QVector<int> DeleteBroken(const QVector<TBrokenShortcut>& shortcuts);
    // Stores the new paths in one transaction as one undo step; the list follows.
    QVector<int> StoreRepoints(const QVector<int>& ids, const QStringList& paths,
                               const QStringList& captions);
};
