// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Finding shortcuts in the whole catalogue. "Найти" (Ctrl+F or the find button) shows a field
// above the list; as the user types, the list shows every shortcut whose name, notes or path
// holds all the words, with its group. The tree shows no selection meanwhile; the shortcut
// commands work on the matches; "Закончить поиск" (Esc, while the field is shown) or choosing a
// group ends it. A query is bounded (see Search::Query) and a search runs a slice of the
// catalogue at a time, the window answering in between; a newer query replaces the one under
// way. The catalogue is searched in TShortcutIndex, read once and kept until a write, an undo
// or a reload: a find after the first shows its matches without reading the catalogue again;
// among the matches the most often, then the latest opened come first.
#include "catalog/search/Search.h"
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVector>
#include <functional>

class IShell;
class QAction;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QToolButton;
class QWidget;
class TCatalogue;
class TGroupTreeView;
class TImageList;
class TListItem;
class TShortcutIndex;
class TShortcutListView;
class TStatusBar;
class TTreeNode;

// What finding works with: the window's controls, the catalogue and what the list and the
// tree do for it.
struct TFindParts {
    QWidget* Window = nullptr;     // the actions' keys work anywhere in it
    QLineEdit* Field = nullptr;    // the query, hidden while not finding
    QToolButton* Button = nullptr; // the find button of the list's toolbar
    TGroupTreeView* Tree = nullptr;
    TShortcutListView* List = nullptr;
    TCatalogue* Catalogue = nullptr; // its list's table shows every shortcut while finding
    TShortcutIndex* Index = nullptr; // what is searched
    TStatusBar* StatusBar = nullptr;
    QLabel* InfoCaption = nullptr; // the information panel's caption
    QLabel* InfoPath = nullptr;
    QLabel* InfoNotes = nullptr;
    TImageList* LargeImages = nullptr; // the list's pictures, one a listed match
    TImageList* SmallImages = nullptr;
    IShell* Shell = nullptr;
    std::function<bool()> ShowIcons;    // the list shows each document's own icon
    std::function<void()> FillList;     // the list reads its rows again (the matches meanwhile)
    std::function<void()> CheckTargets; // the listed shortcuts' files are checked
    std::function<void(TListItem*)> OpenShortcut;
    std::function<TTreeNode*(int)> NodeOfGroup; // nullptr when the tree shows none
    std::function<void(TTreeNode*)> ShowGroup;  // the list shows the selected group's rows
};

class TFindController : public QObject {
    Q_OBJECT
public:
    TFindController(const TFindParts& parts, QObject* parent);

    QAction* FindAction() const { return FFind; }
    QAction* EndFindAction() const { return FEndFind; }

    // True while the list shows matches instead of a group.
    bool FindActive() const;
    // True while a search of the catalogue is under way, a slice at a time, or waits for the
    // catalogue's read.
    bool Searching() const { return FRun.Active || FWaiting; }
    // The keys the focused field keeps for its text although the window has commands for them;
    // the window's other command keys (Ins, Ctrl+Ins, Ctrl+1 to Ctrl+4, F2, ...) work there as
    // in the list.
    static bool FieldKeepsKey(const QKeyEvent* event);

public Q_SLOTS:
    // Shows the field (Ctrl+F); the list shows the matches of its text.
    void StartFind();
    // Hides it; the group selected before finding began is selected again (Esc).
    void EndFind();
    // The whole catalogue read again (a command may have changed it), and the matches shown.
    void ReloadFind();
    // Looks for the field's text, unless the list shows it or its search is under way.
    void RunFind();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TFindParts F;
    QAction* FFind = nullptr;
    QAction* FEndFind = nullptr;

    QHash<int, QString> FGroups; // group ID -> its place in the tree, "Письма / Старые"
    QStringList FWords;          // the query the list shows
    bool FCut = false;           // that query is a shortened one (Search::TQuery)
    QVector<int> FPositions;     // its matches
    int FGroupBefore = -1;       // the group selected when finding began
    bool FStarting = false;      // the list is filled for a find that begins
    bool FWaiting = false;       // the query waits for the index being read
    QTimer FTyped;               // runs the search once the typed keys are in
    // The search under way, a slice of the catalogue at a time with the events handled
    // between: the newest query replaces it.
    struct TRun {
        bool Active = false;
        Search::TQuery Query;
        bool Among = false; // among Base only: the query narrows the one the list shows
        QVector<int> Base;  // those positions
        int Next = 0;       // the first position (or place in Base) not yet looked at
        QVector<int> Found; // the matches so far
    } FRun;
    QTimer FStep; // the next slice, once the events that came meanwhile are handled

    void Hide(bool backToGroup);
    void FindStep();
    void StopFindRun();
    void ShowFindMatches();
    bool FieldKey(QKeyEvent* event);
};
