// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A catalogue shared on a server, kept current in the window: the program listens on the
// catalogue's notification channel (on a thread and a connection of its own: Server::TListener),
// and when another program stored or deleted rows it reads those rows again (LiveRows.cpp): a
// shortcut changes, joins or leaves the list in place, a group's change reloads the tree alone
// (the list stays unless its group is gone), keeping the selected group (or the nearest of its
// parents still there), the opened branches, the selected shortcuts and the scroll. A change
// that names no rows (a batch of many, an older program's) reloads that table's view. The
// changes are gathered on the listener's thread, payloads that are not changes of this
// catalogue's tables dropped there, and shown in rounds: at most RoundIds shortcuts a round,
// the next round no sooner than three times the last one took (and 100 ms), so that a flood of
// notifications costs the window at most a quarter of its time. A round waits while a command,
// a dialog or a row in editing is under way. While the server does not answer the window keeps
// what it shows, marked offline in the status bar; each time the listener (re)connects the
// window is reloaded: changes made while it was not listening show then.

#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <mutex>

#include "catalog/store/ServerListener.h"

class TfmMain;

class TLiveCatalogue : public QObject {
    Q_OBJECT
public:
    TLiveCatalogue(TfmMain* window, const QString& connInfo, const QString& label);
    ~TLiveCatalogue() override;
    // Reloads the tree and the list now, keeping the selection.
    void Refresh();
    // The listener's connection answers.
    bool Listening() const { return FOnline; }
    // The status bar's mark while it does not.
    static QString OfflineText();
    // Shortcuts read again in one round at most; the rest wait for the next.
    static constexpr int RoundIds = 64;

Q_SIGNALS:
    // The window shows the catalogue as stored after another program's change.
    void Refreshed();
    void ListeningChanged(bool listening);
    // A round showed what other programs changed: rows read again (whole: the view reloaded),
    // and how long it took.
    void RoundShown(bool whole, qint64 tookMs);

private:
    TfmMain* FWindow;
    QString FLabel;
    std::unique_ptr<Server::TListener> FListener;
    bool FOnline = false;
    QTimer FPending;
    void SetOnline(bool online);
    void RefreshWhenIdle();

    // ---- following the rows other programs changed (LiveRows.cpp) ----
    struct TInbox;
    std::shared_ptr<TInbox> FInbox; // what the listener's thread gathered
    // What waits to be shown, taken from the inbox.
    bool FWholeTree = false, FWholeList = false;
    QSet<qint32> FGroups, FShortcuts;
    QDeadlineTimer FNotBefore; // the next round, at the earliest
    // The inbox, and the listener's event that fills it (called on the listener's thread).
    std::function<void(std::vector<Server::TNotice>)> MakeInbox();
    // The listener's thread gathered changes: a round is due.
    void ChangesCame();
    // One round: takes what the inbox gathered and shows it; true when it did.
    void ShowChanges();
    // The tree read again, the list kept unless its group is gone.
    void FollowGroups();
    void ScheduleRound();
};
