// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A catalogue of table files, kept current in the window: when another program (a second copy
// of the window, ferlax-db, sqlite3) commits a change of Group.db or Docs.db, the window reads
// again what changed — the tree and the list after a change of the groups, the list alone
// after one of the shortcuts — keeping what it shows (TShownState). The files and their folder
// (where the journals come and go) are watched through the kernel's file notifications, with a
// slow poll besides for file systems that give none; each notification asks the tables'
// connections whether another connection committed (SQLite's data version), so the window's
// own writes read nothing again. A reading waits while a command, a dialog, a menu, a drag or a
// row in editing is under way; a flood of changes makes at most one reading a fifth of a
// second.

#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>
#include <optional>

class TfmMain;

class TTableWatch : public QObject {
    Q_OBJECT
public:
    explicit TTableWatch(TfmMain* window);

Q_SIGNALS:
    // The tables were asked whether another program changed them; foreign: it did.
    void Checked(bool foreign);
    // The window shows the catalogue as stored after another program's change.
    void Refreshed();

private:
    TfmMain* FWindow;
    QFileSystemWatcher FWatcher;
    QTimer FCheck; // a notification came (or a check could not tell): ask the tables
    QTimer FPoll;  // the slow poll
    QTimer FWait;  // a change waits for the window to be free, or for the last reading's pause
    QElapsedTimer FSinceRefresh;
    std::optional<qint64> FGroups;
    std::optional<qint64> FShortcuts;
    bool FGroupsChanged = false;
    bool FShortcutsChanged = false;
    int FRetryMs = 5;
    void Watch();
    void Check();
    void RefreshWhenIdle();
    void Refresh();
};
