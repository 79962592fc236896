// SPDX-License-Identifier: GPL-3.0-or-later
// The catalogue's lock: a kernel lock on a file beside the tables. The kernel drops it when
// the process that holds it ends, however it ends, so no lock is ever left stale; and as it
// lives in the catalogue folder, neither the environment (XDG_RUNTIME_DIR) nor another
// user's folders decide where it is.
#include "catalog/history/Backup.h"
#include <QFile>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Backup {
namespace {
// Those who may write the tables may take the lock; no one else can even read it (a shared
// lock taken by a reader would keep every restore away).
mode_t LockMode(const QString& dbDir) {
    struct stat st {};
    mode_t mode = 0600;
    if (::stat(QFile::encodeName(dbDir + QStringLiteral("/Group.db")).constData(), &st) == 0) {
        if (st.st_mode & S_IWGRP)
            mode |= 0060;
        if (st.st_mode & S_IWOTH)
            mode |= 0006;
    }
    return mode;
}
} // namespace

TCatalogueLock::TCatalogueLock(const QString& dbDir) : FFile(FileName(dbDir)), FDbDir(dbDir) {}

TCatalogueLock::~TCatalogueLock() {
    if (FFd >= 0)
        ::close(FFd); // releases the lock
}

QString TCatalogueLock::FileName(const QString& dbDir) {
    return dbDir + QStringLiteral("/.ferlax.lock");
}

bool TCatalogueLock::Take(int operation, const QDeadlineTimer& deadline) {
    FHeld = false;
    FFailure.clear();
    if (FFd >= 0)
        return true;
    const QByteArray native = QFile::encodeName(FFile);
    // never through a link, never blocking on a FIFO: only a regular file is a lock
    const int flags = O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = ::open(native.constData(), O_RDWR | flags, LockMode(FDbDir));
    if (fd < 0 && errno == EACCES)
        fd = ::open(native.constData(), O_RDONLY | flags, LockMode(FDbDir));
    if (fd < 0) {
        FFailure = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        FFailure = QStringLiteral("not a regular file");
        return false;
    }
    while (::flock(fd, operation | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EINTR)
            continue;
        if (error == EWOULDBLOCK && !deadline.hasExpired()) {
            QThread::msleep(20);
            continue;
        }
        ::close(fd);
        FHeld = error == EWOULDBLOCK;
        FFailure = QString::fromLocal8Bit(std::strerror(error));
        return false;
    }
    FFd = fd;
    if (operation == LOCK_SH) {
        // for the message of a refused restore: the process that holds the lock
        const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
        if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.constData(), size_t(pid.size()), 0) < 0) {
            // the content is for people only; the kernel lock is what counts
        }
    }
    return true;
}

bool TCatalogueLock::TryShared(const QDeadlineTimer& deadline) {
    return Take(LOCK_SH, deadline);
}

bool TCatalogueLock::TryExclusive() {
    return Take(LOCK_EX, QDeadlineTimer(0));
}

QString TCatalogueLock::Holder() const {
    QFile f(FFile);
    bool ok = false;
    const qint64 pid =
        f.open(QIODevice::ReadOnly) ? f.read(32).trimmed().toLongLong(&ok) : qint64(0);
    return ok && pid > 0 ? QStringLiteral("process %1").arg(pid)
                         : QStringLiteral("another process");
}
} // namespace Backup
