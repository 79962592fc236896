// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A catalogue shared on a server, kept current in the window: the program listens on the
// catalogue's notification channel (on a thread and a connection of its own: Server::TListener),
// and when another program stored or deleted a row it reloads the group tree and the shortcut
// list, keeping the selected group (or the nearest of its parents still there), the opened
// branches and the selected shortcuts that are still there. A reload waits while a command, a
// dialog or a row in editing is under way. While the server does not answer the window keeps
// what it shows, marked offline in the status bar; each time the listener (re)connects the
// window is reloaded: changes made while it was not listening show then.

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>

class TfmMain;
namespace Server {
class TListener;
}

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

Q_SIGNALS:
    // The window shows the catalogue as stored after another program's change.
    void Refreshed();
    void ListeningChanged(bool listening);

private:
    TfmMain* FWindow;
    QString FLabel;
    std::unique_ptr<Server::TListener> FListener;
    bool FOnline = false;
    QTimer FPending;
    void SetOnline(bool online);
    void Notified(const QList<int>& senders);
    void RefreshWhenIdle();
};
