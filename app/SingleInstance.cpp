// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QByteArray ActivateRequest = QByteArrayLiteral("activate\n");
const QByteArray QuickOpenRequest = QByteArrayLiteral("quick-open\n");
const QByteArray OpenRequest = QByteArrayLiteral("open "); // then the ID and a line feed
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

// A folder itself (not a link to one), owned by this user, that no other user can enter.
bool IsPrivateFolder(const QString& dir) {
    if (!dir.startsWith(QLatin1Char('/')))
        return false;
    struct stat st {};
    if (::lstat(QFile::encodeName(dir).constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// The folder, made private when it does not exist yet; empty when it exists and is not.
QString MadePrivateFolder(const QString& dir) {
    if (::mkdir(QFile::encodeName(dir).constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    return IsPrivateFolder(dir) ? dir : QString();
}

// True when the other end of a connected local socket runs as this user.
bool PeerIsThisUser(qintptr fd) {
    struct ucred peer {};
    socklen_t size = sizeof peer;
    if (fd < 0 || ::getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 ||
        size != sizeof peer)
        return false;
    return peer.uid == ::geteuid();
}

// True when the socket file is this user's own socket (not a link, not another's).
bool IsOwnSocket(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return S_ISSOCK(st.st_mode) && st.st_uid == ::geteuid();
}

// Opens the lock file, a regular file of this user's. Anything else under its name (a link, a
// FIFO, a file that cannot be opened or belongs to another) is no live lock of this user's, as
// the folder is private: it is removed and the file made anew.
int OpenLockFile(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int fd = ::open(native.constData(),
                              O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd >= 0) {
            struct stat st {};
            if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
                return fd;
            ::close(fd);
        }
        if (::unlink(native.constData()) != 0 && errno != ENOENT)
            return -1;
    }
    return -1;
}
} // namespace

TSingleInstance::TSingleInstance(const QString& workDir, QObject* parent)
    : QObject(parent), FWorkDir(CanonicalFolder(workDir)) {}

TSingleInstance::~TSingleInstance() {
    if (FServer)
        FServer->close();
    if (FLockFd >= 0)
        ::close(FLockFd); // releases the lock
}

QString TSingleInstance::GuardFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (IsPrivateFolder(runtime))
        return runtime;
    const QString user = QString::number(uint(::geteuid()));
    QString dir = MadePrivateFolder(QDir::tempPath() + QStringLiteral("/ferlax-") + user);
    if (!dir.isEmpty())
        return dir;
    // The name in the shared temporary folder is taken: the user's own cache folder, per
    // machine, as a home may be shared between machines.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty() || !QDir().mkpath(cache))
        return QString();
    return MadePrivateFolder(cache + QStringLiteral("/ferlax-guard-") + QHostInfo::localHostName() +
                             QLatin1Char('-') + user);
}

QString TSingleInstance::ServerName(const QString& workDir) {
    const QString dir = GuardFolder();
    return dir.isEmpty() ? QString() : dir + QLatin1Char('/') + FolderKey(workDir);
}

QString TSingleInstance::LockFileName(const QString& workDir) {
    const QString dir = GuardFolder();
    return dir.isEmpty() ? QString()
                         : dir + QLatin1Char('/') + FolderKey(workDir) + QStringLiteral(".lock");
}

TSingleInstance::TRole TSingleInstance::Start(const TRequest& request) {
    const QString lockName = LockFileName(FWorkDir);
    if (lockName.isEmpty()) {
        qWarning("ferlax: no private folder for the single-program guard: running without it");
        return TRole::Primary;
    }
    const int fd = OpenLockFile(lockName);
    if (fd < 0) {
        qWarning("ferlax: cannot open the lock %s: running without the single-program guard",
                 qPrintable(lockName));
        return TRole::Primary;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        FLockFd = fd;
        // For the curious: the process that holds the lock.
        const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
        if (::ftruncate(fd, 0) == 0 && ::write(fd, pid.constData(), size_t(pid.size())) < 0) {
            // the content is for people only; the kernel lock is what counts
        }
        // The lock is ours: any socket left under the name is a dead program's.
        if (!Listen())
            qWarning("ferlax: cannot listen for later starts on %s",
                     qPrintable(ServerName(FWorkDir)));
        return TRole::Primary;
    }
    const int lockError = errno;
    ::close(fd);
    if (lockError != EWOULDBLOCK) {
        qWarning("ferlax: cannot take the lock %s: running without the single-program guard",
                 qPrintable(lockName));
        return TRole::Primary;
    }
    switch (AskToActivate(request)) {
    case TAnswer::Activated:
        return TRole::Activated;
    case TAnswer::NoAnswer:
        return TRole::NoAnswer;
    case TAnswer::Untrusted:
        break;
    }
    qWarning("ferlax: the socket %s is not this user's: running without the single-program guard",
             qPrintable(ServerName(FWorkDir)));
    return TRole::Primary;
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
            // Only a process of this user may ask for the window.
            if (!PeerIsThisUser(socket->socketDescriptor())) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                // Only a whole request counts; anything else on the socket is dropped.
                if (!socket->canReadLine())
                    return;
                const QByteArray line = socket->readLine(64);
                if (line == ActivateRequest) {
                    socket->write("ok\n");
                    socket->flush();
                    Q_EMIT ActivationRequested();
                } else if (line == QuickOpenRequest) {
                    socket->write("ok\n");
                    socket->flush();
                    Q_EMIT QuickOpenRequested();
                } else if (line.startsWith(OpenRequest) && line.endsWith('\n')) {
                    bool number = false;
                    const qint32 id = line.mid(OpenRequest.size()).trimmed().toInt(&number);
                    const bool found = number && FOpen && FOpen(id);
                    socket->write(found ? "ok\n" : "none\n");
                    socket->flush();
                }
                socket->disconnectFromServer();
            });
        }
    });
    return true;
}

TSingleInstance::TAnswer TSingleInstance::AskToActivate(const TRequest& request) {
    using TKind = TRequest::TKind;
    const QByteArray ask = request.Kind == TKind::QuickOpen ? QuickOpenRequest
                           : request.Kind == TKind::Open
                               ? OpenRequest + QByteArray::number(request.Id) + '\n'
                               : ActivateRequest;
    // The running program may still be starting: try until it listens or the time is up.
    const QDeadlineTimer deadline(AnswerWaitMs);
    const QString name = ServerName(FWorkDir);
    const auto left = [&deadline] { return int(std::max<qint64>(1, deadline.remainingTime())); };
    while (!deadline.hasExpired()) {
        if (QFileInfo::exists(name) && !IsOwnSocket(name))
            return TAnswer::Untrusted;
        QLocalSocket socket;
        socket.connectToServer(name);
        if (socket.waitForConnected(left())) {
            // The request goes only to a process of this user.
            if (!PeerIsThisUser(socket.socketDescriptor()))
                return TAnswer::Untrusted;
            socket.write(ask);
            if (!socket.waitForBytesWritten(left()))
                return TAnswer::NoAnswer;
            while (!socket.canReadLine() && socket.waitForReadyRead(left()))
                ;
            const QByteArray answer = socket.readLine(16);
            FFound = answer == QByteArrayLiteral("ok\n");
            return FFound || answer == QByteArrayLiteral("none\n") ? TAnswer::Activated
                                                                   : TAnswer::NoAnswer;
        }
        QThread::msleep(50);
    }
    return TAnswer::NoAnswer;
}
