// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalog/files/SafeFile.h"
#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SafeFile {
namespace {

QString Reason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Every byte written, or false with errno set; a write that takes nothing counts as a full disk.
bool WriteAll(int fd, const char* bytes, qint64 size, qint64 offset) {
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, bytes, size_t(size), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        bytes += n;
        size -= n;
        offset += n;
    }
    return true;
}

// The folder holding the file made durable too, so that the rename itself survives a crash;
// a folder that cannot be synced (some file systems refuse) changes nothing about the outcome.
void SyncFolder(const QByteArray& dir) {
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The rewrite in place for a folder where no file can be made. The file first grows to its new
// size by writing the new content's tail at its place: when that does not fit, the file is cut
// back to its old size and keeps its old content. What is left overwrites blocks the file
// already owns, which needs no room on the disk.
bool RewriteInPlace(const QByteArray& target, const struct stat& checked, const QByteArray& data,
                    QString& error) {
    const int fd = ::open(target.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = Reason(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != checked.st_dev ||
        st.st_ino != checked.st_ino) {
        ::close(fd);
        error = QStringLiteral("the file was replaced while it was being written");
        return false;
    }
    const qint64 oldSize = st.st_size;
    const qint64 newSize = data.size();
    if (newSize > oldSize) {
        if (!WriteAll(fd, data.constData() + oldSize, newSize - oldSize, oldSize) ||
            ::fsync(fd) != 0) {
            const int e = errno;
            const bool restored = ::ftruncate(fd, off_t(oldSize)) == 0;
            ::close(fd);
            error = Reason(e);
            if (!restored)
                error += QStringLiteral("; the file could not be cut back to its old size");
            return false;
        }
    }
    if (!WriteAll(fd, data.constData(), qMin(oldSize, newSize), 0) ||
        (newSize < oldSize && ::ftruncate(fd, off_t(newSize)) != 0) || ::fsync(fd) != 0) {
        const int e = errno;
        ::close(fd);
        error = Reason(e) + QStringLiteral("; the file may be damaged");
        return false;
    }
    if (::close(fd) != 0) {
        error = Reason(errno);
        return false;
    }
    return true;
}

} // namespace

TRead ReadRegular(const QString& fileName, qint64 maxSize, QByteArray& data, QString& error) {
    data.clear();
    const QByteArray path = QFile::encodeName(fileName);
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int e = errno;
        struct stat link {};
        // a link that leads nowhere is there, but cannot be read
        if ((e == ENOENT || e == ENOTDIR) && ::lstat(path.constData(), &link) != 0)
            return TRead::Missing;
        error = Reason(e);
        return TRead::Failed;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = Reason(errno);
        ::close(fd);
        return TRead::Failed;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        error = QStringLiteral("not a regular file");
        return TRead::Failed;
    }
    if (st.st_size > maxSize) {
        ::close(fd);
        error = QStringLiteral("larger than %1 bytes").arg(maxSize);
        return TRead::Failed;
    }
    // the size is checked as the bytes come too: a file may grow after the check
    QByteArray bytes;
    qint64 total = 0;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = Reason(errno);
            ::close(fd);
            return TRead::Failed;
        }
        if (n == 0)
            break;
        total += n;
        if (total > maxSize) {
            ::close(fd);
            error = QStringLiteral("larger than %1 bytes").arg(maxSize);
            return TRead::Failed;
        }
        bytes.append(buffer, n);
    }
    ::close(fd);
    data = bytes;
    return TRead::Read;
}

bool Replace(const QString& fileName, const QByteArray& data, QString& error) {
    const QByteArray path = QFile::encodeName(fileName);
    QByteArray target = path;
    struct stat st {};
    bool exists = false;
    struct stat link {};
    if (::lstat(path.constData(), &link) == 0) {
        if (S_ISLNK(link.st_mode)) {
            char* real = ::realpath(path.constData(), nullptr);
            if (!real) {
                error = Reason(errno);
                return false;
            }
            target = real;
            std::free(real);
        }
        if (::stat(target.constData(), &st) != 0) {
            error = Reason(errno);
            return false;
        }
        exists = true;
    } else if (errno != ENOENT) {
        error = Reason(errno);
        return false;
    }
    if (exists) {
        if (!S_ISREG(st.st_mode)) {
            error = QStringLiteral("not a regular file");
            return false;
        }
        // the owner's write bit decides, also for root, whom permissions do not stop
        if (!(st.st_mode & S_IWUSR)) {
            error = QStringLiteral("the file is read-only");
            return false;
        }
        if (::access(target.constData(), W_OK) != 0) {
            error = Reason(errno);
            return false;
        }
    }

    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray dir = slash < 0    ? QByteArray(".")
                           : slash == 0 ? QByteArray("/")
                                        : target.left(slash);
    const QByteArray base = target.mid(slash + 1);
    QByteArray temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = dir + "/." + base + '.' +
               QByteArray::number(QRandomGenerator::global()->generate(), 36);
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        const int e = errno;
        if (exists && (e == EACCES || e == EPERM || e == EROFS))
            return RewriteInPlace(target, st, data, error);
        error = Reason(e);
        return false;
    }
    auto fail = [&](int e) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temp.constData());
        error = Reason(e);
        return false;
    };
    if (!WriteAll(fd, data.constData(), data.size(), 0))
        return fail(errno);
    if (exists) {
        // the owner stays whoever writes (root's own file otherwise); a group the writer is
        // not in is left as it comes
        if (::fchown(fd, st.st_uid, st.st_gid) != 0 && ::fchown(fd, uid_t(-1), st.st_gid) != 0) {
        }
        if (::fchmod(fd, st.st_mode & 07777) != 0)
            return fail(errno);
    }
    if (::fsync(fd) != 0)
        return fail(errno);
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0)
        return fail(errno);
    if (::rename(temp.constData(), target.constData()) != 0)
        return fail(errno);
    SyncFolder(dir);
    return true;
}

} // namespace SafeFile
