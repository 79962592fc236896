// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// TShortcutList, the shortcut list's presenter: it fills the list from the shortcut table and
// follows what the commands stored, shows the selected shortcut in the information panel, the
// empty catalogue's text, and checks the listed shortcuts' files in the background, marking the
// missing ones. TShortcutPane is what the shortcut pane is built from, and what the rest of the
// window does for it.

#include "core/ShortcutRows.h"
#include "platform/Platform.h"
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QToolButton;
class QWidget;
class TCatalogue;
class TImageList;
class TListItem;
class TShortcutListView;
class TUndoStack;
struct TBrokenShortcut;

// A group of the tree, by its row's ID and its caption.
struct TGroupRef {
    qint32 Id = 0;
    QString Name;
};

// What the move dialog's user chose: whether the move was asked for and the group picked (none
// when the dialog had none); ShowInTree then shows that group in the window's tree, whatever the
// answer.
struct TGroupChoice {
    bool Accepted = false;
    std::optional<TGroupRef> Group;
    std::function<void()> ShowInTree;
};

struct TShortcutPane {
    QWidget* Window = nullptr; // the dialogs' parent; takes the keys that work everywhere
    QWidget* Pane = nullptr;   // the pane: F2 and Ctrl+M edit and move while the focus is in it
    TShortcutListView* List = nullptr;
    QLabel* PathLabel = nullptr;  // the information panel's path
    QLabel* NotesLabel = nullptr; // and notes
    QLabel* InfoStrip = nullptr;  // its caption strip: "Файл не найден" at the right
    TImageList* LargeImages = nullptr;
    TImageList* SmallImages = nullptr;
    QToolButton* AddButton = nullptr;
    QToolButton* DeleteButton = nullptr;
    QToolButton* EditButton = nullptr;
    QToolButton* MoveButton = nullptr;
    QToolButton* ViewButtons[4] = {}; // large icons, small icons, list, table
    TCatalogue* Catalogue = nullptr;  // the list shows its listed group's shortcuts
    TUndoStack* Undo = nullptr;       // every command marks its step
    TPlatformServices Platform;

    // What the window and the group tree do for the pane.
    std::function<bool()> ShowFileIcons; // each shortcut shows its file type's icon
    // The list shows the find's matches instead of a group: the window reads them again.
    std::function<bool()> ShowsMatches;
    std::function<void()> ReloadMatches;
    // The group whose rows the list shows; none for the whole catalogue and find matches.
    std::function<std::optional<qint32>()> ListedGroup;
    // The group selected in the tree (the root when none), where new shortcuts go.
    std::function<TGroupRef()> SelectedGroup;
    // Says that the group's row was deleted by another program and reloads the tree.
    std::function<void(const QString& name)> ReportGroupGone;
    // The move dialog, asking for the group the selected shortcuts go to.
    std::function<TGroupChoice()> ChooseGroup;
    // A shortcut whose file is missing was opened: says which file and offers the mends.
    std::function<void(const TBrokenShortcut& shortcut)> OpenBroken;
    // The list shows "Недавние", which is no group: nothing is added to it.
    std::function<bool()> ShowsRecent;
    // The record of use: these shortcuts were opened, or added, now.
    std::function<void(const QVector<qint32>& ids)> NoteOpened;
    std::function<void(const QVector<qint32>& ids)> NoteAdded;
};

class TShortcutList : public QObject {
    Q_OBJECT
public:
    TShortcutList(const TShortcutPane& pane, QObject* parent);
    ~TShortcutList() override;

    // Fills the list from the shortcut table (or has the find's matches read again); nothing is
    // selected afterwards and the table stands on its last row.
    void Load();
    // The list follows what the commands stored without a refill: the row `changedId` (0 for
    // none) shows what the table holds now, rows of the shown group stored after the last one
    // listed are added, rows `goneIds` leave; then nothing is selected, as after a refill.
    void ListStored(int changedId, const QList<int>& goneIds = {});
    // Another program stored or deleted these shortcuts: each is read again and shows as stored
    // now, changed in place, added where the listed group now holds it, removed where it left
    // (the find's matches are changed and removed only); the selection, the current item and
    // the scroll stay, and only these rows' files are checked.
    void FollowChanged(const QVector<qint32>& ids);

    // The state indexes (shortcut IDs) of the selected items, in display order.
    QVector<int> SelectedIds() const;
    // Throws, naming the shortcut, when a selected shortcut's ID cannot be addressed.
    void CheckAddressable() const;
    // What the list shows of the selected shortcuts (in display order), for the commands to
    // compare with the stored rows.
    QVector<TShownShortcut> SelectedShown() const;
    // The paths of the selected shortcuts, in display order.
    QStringList SelectedPaths() const;
    // Says that these shortcuts' rows were deleted by another program, and those of changed
    // are no longer what the list showed, and refills the list.
    void ReportGone(const QStringList& captions, const QStringList& changed = {});

    // ---- the listed shortcuts' files (TargetChecks.cpp) ----
    // The listed shortcuts' files are checked in the background, from the first row on screen
    // on; the list marks the missing ones as the answers come. A path answered earlier in the
    // run keeps its answer, except on screen once the answer is half a minute old.
    void CheckListedTargets();
    // Only these rows' files (shortcut ID, path) are checked: rows a command changed or added
    // to the list; the other rows keep their marks and a check under way goes on.
    void CheckChangedTargets(const QVector<QPair<int, QString>>& targets);
    // The next whole check asks about every listed file again (F5).
    void AskTargetsAfresh() { FTargetsAskedAfresh = true; }
    // True while the files are being checked or their answers wait to be shown.
    bool CheckingTargets() const;
    // True when the checks found the listed shortcut's file missing.
    bool ShortcutMissing(int id) const;
    // Counts the list's refills and changes.
    quint64 Changes() const;

private:
    TShortcutPane FPane;
    bool FHadShortcut = false;        // a shortcut was seen in the catalogue
    bool FTargetsAskedAfresh = false; // the next whole check forgets the answers kept
    struct TTargetChecks;
    std::shared_ptr<TTargetChecks> FChecks;

    void CreateTargetChecks();
    // The information panel shows the selected shortcut.
    void SelectionChanged();
    // The information panel says whether the selected shortcut's file is missing.
    void ShowTargetInfo();
    // The list's empty-state text while the catalogue holds no shortcut at all.
    void ShowEmptyCatalogue();
};
