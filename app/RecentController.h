// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// TRecentController: what the window does with the record of use (catalog/history/Usage.h):
// it notes when a shortcut is added and opened, gives the table view's columns "Открыт" and
// "Добавлен" their times and the tray its last opened shortcuts, and shows "Недавние", the
// entry above the group tree whose list holds the last opened shortcuts, newest first. That
// entry is no group: nothing can be added to it, edited, deleted, moved or dropped on it.
// It also owns "Показать в группе" (Ctrl+G), which takes a shortcut listed apart from its group
// (a find's match, a recent one) to its place in the tree and the list.
#include "core/Catalogue.h"
#include <QObject>
#include <QString>
#include <QVector>
#include <functional>
#include <memory>

class IShell;
class QAction;
class QLabel;
class QListWidget;
class QThread;
class QTimer;
class QWidget;
class TGroupTreeView;
class TImageList;
class TShortcutListView;
class TStatusBar;
class TTreeNode;
class TUsage;
struct TUseTimesSource;

struct TRecentParts {
    QWidget* Window = nullptr;   // Ctrl+G works anywhere in it
    QWidget* TreePane = nullptr; // "Недавние" goes above the tree in its column
    TGroupTreeView* Tree = nullptr;
    TShortcutListView* List = nullptr;
    TCatalogue* Catalogue = nullptr;
    TStatusBar* StatusBar = nullptr;
    QLabel* InfoCaption = nullptr; // the information panel's caption names a row's group
    QLabel* InfoPath = nullptr;
    QLabel* InfoNotes = nullptr;
    TImageList* LargeImages = nullptr; // the list's pictures, one a listed shortcut
    TImageList* SmallImages = nullptr;
    IShell* Shell = nullptr;
    // The folder of the catalogue's tables, where the record is kept; empty for a catalogue
    // on a server, which keeps none.
    QString DbDir;
    std::function<bool()> ShowIcons;            // the list shows each document's own icon
    std::function<bool()> FindActive;           // the list shows a find's matches
    std::function<void()> EndFind;              // finding ends (the tree shows its group again)
    std::function<TTreeNode*(int)> NodeOfGroup; // nullptr when the tree shows none
    std::function<void(TTreeNode*)> ShowGroup;  // the node selected, the list showing its rows
    std::function<void()> CheckTargets;         // the listed shortcuts' files are checked
    // The group commands that act on the selected group: disabled while "Недавние" is shown.
    QList<QAction*> GroupActions;
};

class TRecentController : public QObject {
    Q_OBJECT
public:
    // The most shortcuts "Недавние" lists, and the tray's.
    static constexpr int ListedRecent = 50;
    static constexpr int TrayRecent = 10;

    TRecentController(const TRecentParts& parts, QObject* parent);
    ~TRecentController() override;

    QAction* ShowInGroupAction() const { return FShowInGroup; }
    QListWidget* Entry() const { return FEntry; }
    // True while the list shows "Недавние" (a group chosen in the tree ends it at once).
    bool RecentActive() const;

    // The shortcuts were opened, or added, now; a failure to note it is said in the status bar
    // and stops nothing. Openings are written once the event that opened them is over, all of
    // that moment in one transaction: the document opens without waiting for the disk.
    void NoteOpened(const QVector<qint32>& ids);
    void NoteAdded(const QVector<qint32>& ids);
    // The last n shortcuts opened that are still in the catalogue, the latest first.
    QVector<TShortcutRow> LastOpened(int n);
    // The times the table view's columns show.
    TUseTimesSource UseTimes();

public Q_SLOTS:
    // The list shows "Недавние" (finding ends, the tree shows no selection).
    void ShowRecent();
    // The list's rows of "Недавние" read again.
    void FillList();
    // "Показать в группе": the selected shortcut in its group, selected, in sight, focused.
    void ShowInGroup();
    // The shortcut with this ID, in its group as ShowInGroup shows it; false when it is gone.
    bool ShowShortcutInGroup(qint32 id);

protected:
    // Up from the tree's first node reaches "Недавние", and Down from it the tree.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TRecentParts F;
    std::unique_ptr<TUsage> FUsage; // none for a catalogue on a server
    QListWidget* FEntry = nullptr;  // objectName "lbRecent"
    QAction* FShowInGroup = nullptr;
    bool FActive = false;
    int FSortBefore = 0; // the list's sort before "Недавние" sorted it by the time opened
    Qt::SortOrder FOrderBefore = Qt::AscendingOrder;

    QVector<qint32> FOpened; // openings not yet handed to the writer
    QTimer* FWrite = nullptr;
    // Openings are written on a thread of their own, through a connection of their own, so
    // that the disk's wait never holds the window.
    QThread* FThread = nullptr;
    QObject* FWriter = nullptr;           // lives on FThread
    std::unique_ptr<TUsage> FWriterUsage; // used on FThread only
    // The openings not yet written go to the writer.
    void WriteOpened();
    // Returns once every opening handed to the writer is written: a read then sees them.
    void WaitForWrites();
    void Leave();
    void UpdateActions();
    QString GroupPath(qint32 groupId) const;
    void SayFailure(const QString& what, const QString& message);
};
