// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A catalogue shared on a server, kept current in the window: the program listens on the
// catalogue's notification channel, and when another program stored or deleted a row it
// reloads the group tree and the shortcut list, keeping the selected group (or the nearest of
// its parents still there), the opened branches and the selected shortcuts that are still
// there. A reload waits while a command, a dialog or a row in editing is under way. A listening
// connection that broke is made again every second until the server answers.

#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>

class QSocketNotifier;
class TfmMain;
namespace Server {
class TConnection;
}

class TLiveCatalogue : public QObject {
    Q_OBJECT
public:
    TLiveCatalogue(TfmMain* window, const QString& connInfo, const QString& label);
    ~TLiveCatalogue() override;
    // Reloads the tree and the list now, keeping the selection.
    void Refresh();
    bool Listening() const { return FNotifier != nullptr; }

Q_SIGNALS:
    // The window shows the catalogue as stored after another program's change.
    void Refreshed();

private:
    TfmMain* FWindow;
    QString FConnInfo;
    QString FLabel;
    std::unique_ptr<Server::TConnection> FConn;
    QSocketNotifier* FNotifier = nullptr;
    QTimer FRetry;
    QTimer FPending;
    void Listen();
    void Drop();
    void Readable();
    void RefreshWhenIdle();
};
