#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <unistd.h>

namespace {
const QByteArray ActivateRequest = QByteArrayLiteral("activate\n");
constexpr int AnswerWaitMs = 5000;

QString CanonicalFolder(const QString& workDir) {
    const QFileInfo info(workDir);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

QString FolderKey(const QString& workDir) {
    const QByteArray hash =
        QCryptographicHash::hash(CanonicalFolder(workDir).toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("ferlax-%1-%2")
        .arg(uint(getuid()))
        .arg(QString::fromLatin1(hash.toHex().left(24)));
}

QString RuntimeFolder() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir;
}
} // namespace

TSingleInstance::TSingleInstance(const QString& workDir, QObject* parent)
    : QObject(parent), FWorkDir(CanonicalFolder(workDir)) {}

TSingleInstance::~TSingleInstance() {
    if (FServer)
        FServer->close();
}

QString TSingleInstance::ServerName(const QString& workDir) {
    return FolderKey(workDir);
}

QString TSingleInstance::LockFileName(const QString& workDir) {
    return RuntimeFolder() + QLatin1Char('/') + FolderKey(workDir) + QStringLiteral(".lock");
}

TSingleInstance::TRole TSingleInstance::Start() {
    FLock = std::make_unique<QLockFile>(LockFileName(FWorkDir));
    FLock->setStaleLockTime(0); // only a lock whose process is gone is stale
    if (FLock->tryLock(0)) {
        // The lock is ours: any socket left under the name is a dead program's.
        if (!Listen())
            qWarning("ferlax: cannot listen for later starts on %s",
                     qPrintable(ServerName(FWorkDir)));
        return TRole::Primary;
    }
    if (FLock->error() != QLockFile::LockFailedError) {
        // No lock can be taken here (no runtime folder): run without the single-instance guard.
        qWarning("ferlax: cannot take the lock %s", qPrintable(LockFileName(FWorkDir)));
        return TRole::Primary;
    }
    return AskToActivate() ? TRole::Activated : TRole::NoAnswer;
}

bool TSingleInstance::Listen() {
    const QString name = ServerName(FWorkDir);
    QLocalServer::removeServer(name);
    FServer = new QLocalServer(this);
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    if (!FServer->listen(name))
        return false;
    connect(FServer, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = FServer->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                // Only a whole request counts; anything else on the socket is dropped.
                if (!socket->canReadLine())
                    return;
                const QByteArray line = socket->readLine(64);
                if (line == ActivateRequest) {
                    socket->write("ok\n");
                    socket->flush();
                    Q_EMIT ActivationRequested();
                }
                socket->disconnectFromServer();
            });
        }
    });
    return true;
}

bool TSingleInstance::AskToActivate() const {
    // The running program may still be starting: try until it listens or the time is up.
    const QDeadlineTimer deadline(AnswerWaitMs);
    const QString name = ServerName(FWorkDir);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (socket.waitForConnected(int(std::max<qint64>(1, deadline.remainingTime())))) {
            socket.write(ActivateRequest);
            if (!socket.waitForBytesWritten(int(std::max<qint64>(1, deadline.remainingTime()))))
                return false;
            while (!socket.canReadLine() &&
                   socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
                ;
            return socket.readLine(16) == QByteArrayLiteral("ok\n");
        }
        QThread::msleep(50);
    }
    return false;
}
