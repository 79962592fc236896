#pragma once
// One running program per working folder. The first start in a folder holds a lock and listens
// on a local socket named after the folder; a later start in the same folder asks the running
// one to come to the front and ends without opening the catalogue a second time.

#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;

class TSingleInstance : public QObject {
    Q_OBJECT
public:
    enum class TRole {
        Primary,   // this process runs the program for the folder
        Activated, // another process runs it and was asked to come to the front
        NoAnswer   // another process holds the folder but did not answer
    };

    // workDir: the working folder (made canonical). The lock and the socket live in the
    // user's runtime folder, never in the working folder.
    explicit TSingleInstance(const QString& workDir, QObject* parent = nullptr);
    ~TSingleInstance() override;

    // Takes the folder or asks its owner to come to the front. Call once.
    TRole Start();

    // The socket name and the lock file for a folder (same folder, same names).
    static QString ServerName(const QString& workDir);
    static QString LockFileName(const QString& workDir);

Q_SIGNALS:
    // Another start in the same folder asked for the window.
    void ActivationRequested();

private:
    QString FWorkDir;
    std::unique_ptr<QLockFile> FLock;
    QLocalServer* FServer = nullptr;
    bool Listen();
    bool AskToActivate() const;
};
