// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One running program per working folder. The first start in a folder holds a lock and listens
// on a local socket named after the folder; a later start in the same folder asks the running
// one to come to the front and ends without opening the catalogue a second time. A later start
// may ask for more than the window: the quick-open box, or a shortcut opened by its ID.
//
// The lock and the socket live in a folder only the user can reach: the user's runtime folder
// (XDG_RUNTIME_DIR) when it is the user's own and private, else a private folder of the user's
// in the temporary folder or, when that name is taken by someone else, in the user's cache
// folder. The lock is a kernel lock on a file, released whenever its process ends, so no lock
// ever outlives its program; a socket answers and is answered only between processes of the
// same user. When no such folder or lock can be had, the program runs without the guard.

#include <QObject>
#include <QString>
#include <functional>

class QLocalServer;

class TSingleInstance : public QObject {
    Q_OBJECT
public:
    enum class TRole {
        Primary,   // this process runs the program for the folder (or runs without the guard)
        Activated, // another process runs it and was asked to come to the front
        NoAnswer   // another process holds the folder but did not answer
    };

    // What a later start asks of the running program.
    struct TRequest {
        enum class TKind { Activate, QuickOpen, Open } Kind = TKind::Activate;
        qint32 Id = 0; // the shortcut of Open
    };

    // workDir: the working folder (made canonical).
    explicit TSingleInstance(const QString& workDir, QObject* parent = nullptr);
    ~TSingleInstance() override;

    // Takes the folder or asks its owner for the request (to come to the front by default).
    // Call once.
    TRole Start(const TRequest& request);
    TRole Start() { return Start(TRequest()); }
    // Activated with an Open request: whether the running program held the shortcut.
    bool Found() const { return FFound; }
    // How the running program answers an Open request: true when it held the shortcut.
    void SetOpenHandler(std::function<bool(qint32 id)> open) { FOpen = std::move(open); }

    // The private folder of the guard's files, or empty when none can be had.
    static QString GuardFolder();
    // The socket and the lock file for a folder (same folder, same names); empty without a
    // guard folder.
    static QString ServerName(const QString& workDir);
    static QString LockFileName(const QString& workDir);

Q_SIGNALS:
    // Another start in the same folder asked for the window.
    void ActivationRequested();
    // Another start asked for the quick-open box.
    void QuickOpenRequested();

private:
    QString FWorkDir;
    int FLockFd = -1;
    bool FFound = false;
    std::function<bool(qint32)> FOpen;
    QLocalServer* FServer = nullptr;
    bool Listen();
    enum class TAnswer { Activated, NoAnswer, Untrusted };
    TAnswer AskToActivate(const TRequest& request);
};
