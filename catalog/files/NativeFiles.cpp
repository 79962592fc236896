// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalog/files/NativeFiles.h"
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace NativeFiles {

// Turns file names given as bytes into paths a QString can carry, and tells regular files from
// everything else. UsablePath asks RoundTrips whether decoding would lose bytes, and CurrentDir
// passes its result through UsablePath; CheckCompanions judges each file with NotRegular. An empty
// string means failure from UsablePath, but a good result from NotRegular and CheckCompanions.
bool RoundTrips(const QByteArray& name) {
    return QFile::encodeName(QFile::decodeName(name)) == name;
}

QString UsablePath(const QByteArray& name) {
    if (RoundTrips(name))
        return QFile::decodeName(name);
    // Held for the whole run: the path below names the folder as long as the descriptor lives.
    const int fd = ::open(name.constData(), O_PATH | O_CLOEXEC);
    if (fd < 0)
        return QString();
    return QStringLiteral("/proc/self/fd/%1").arg(fd);
}

QString CurrentDir() {
    QByteArray buffer(4096, '\0');
    while (!::getcwd(buffer.data(), size_t(buffer.size()))) {
        if (errno != ERANGE)
            return QFile::decodeName(".");
        // ERANGE means the path and its terminator did not fit: 4096 bytes become 8192 and getcwd
        // runs again.
        buffer.resize(buffer.size() * 2);
    }
    // Cuts off the zero padding, which would otherwise count as part of the name.
    buffer.truncate(qsizetype(qstrlen(buffer.constData())));
    const QString usable = UsablePath(buffer);
    return usable.isEmpty() ? QFile::decodeName(buffer) : usable;
}

bool MakePath(const QByteArray& name) {
    if (name.isEmpty())
        return false;
    // Starting at 1 skips a leading slash, and running to size() includes the last part: "/a/b"
    // makes "/a", then "/a/b".
    for (qsizetype at = 1; at <= name.size(); ++at) {
        if (at < name.size() && name.at(at) != '/')
            continue;
        const QByteArray part = name.left(at);
        if (::mkdir(part.constData(), 0777) != 0 && errno != EEXIST)
            return false;
    }
    // mkdir gives EEXIST for a plain file too, so only this check proves a folder is there.
    struct stat st {};
    return ::stat(name.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

QString NotRegular(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return errno == ENOENT ? QStringLiteral("missing")
                               : QString::fromLocal8Bit(strerror(errno));
    if (S_ISREG(st.st_mode))
        return QString();
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("a FIFO, not a regular file");
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return QStringLiteral("a device, not a regular file");
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("a folder, not a regular file");
    if (S_ISSOCK(st.st_mode))
        return QStringLiteral("a socket, not a regular file");
    return QStringLiteral("not a regular file");
}

QString CheckCompanions(const QString& table) {
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        const QString companion = table + QLatin1String(suffix);
        struct stat st {};
        if (::lstat(QFile::encodeName(companion).constData(), &st) != 0)
            continue; // absent
        const QString what = NotRegular(companion);
        // "missing" passes because SQLite may delete a journal between the lstat and this check.
        if (!what.isEmpty() && what != QLatin1String("missing"))
            return QStringLiteral("%1 is %2").arg(companion, what);
    }
    return QString();
}

} // namespace NativeFiles
