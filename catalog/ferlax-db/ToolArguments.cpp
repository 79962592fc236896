// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalog/ferlax-db/ToolArguments.h"
#include "catalog/files/NativeFiles.h"
#include "catalog/store/DatabaseError.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace ToolArguments {
namespace {
// Reaches folders and files by the bytes of their names, and writes the tool's lines and exit
// statuses. When a name does not survive conversion to text, Folder works through a substitute
// path and records the pair in FolderNames; Shown, which Fail, BadUsage and Out go through, puts
// the original bytes back. Folder therefore has to run before a line that names such a folder.
// Finish comes after all output.
struct TFolderName {
    QString Usable;
    QByteArray Bytes;
};
QList<TFolderName> FolderNames;

// The name made absolute by the working directory's bytes; empty when it cannot be read.
QByteArray Absolute(const QByteArray& name) {
    if (name.startsWith('/'))
        return name;
    QByteArray here(4096, '\0');
    // getcwd reports ERANGE when the buffer is too small, so it doubles from 4096 to 8192 and on;
    // another error gives up with an empty name.
    while (!::getcwd(here.data(), size_t(here.size()))) {
        if (errno != ERANGE)
            return QByteArray();
        here.resize(here.size() * 2);
    }
    here.truncate(qsizetype(qstrlen(here.constData())));
    return here + '/' + name;
}
} // namespace

// A name that round-trips is returned at once without touching the disk, whatever make says; only
// the other names are created here.
QString Folder(const QByteArray& name, bool make) {
    if (NativeFiles::RoundTrips(name))
        return QFile::decodeName(name);
    const QByteArray absolute = Absolute(name);
    if (absolute.isEmpty())
        return QString();
    if (make && !NativeFiles::MakePath(absolute))
        throw EDatabaseError(
            QStringLiteral("Cannot create the folder %1").arg(QString::fromLocal8Bit(absolute)));
    const QString usable = NativeFiles::UsablePath(absolute);
    if (!usable.isEmpty())
        FolderNames.append({usable, absolute});
    return usable;
}

QString File(const QByteArray& name) {
    if (NativeFiles::RoundTrips(name))
        return QFile::decodeName(name);
    const qsizetype slash = name.lastIndexOf('/');
    const QByteArray leaf = name.mid(slash + 1);
    if (slash < 0 || !NativeFiles::RoundTrips(leaf))
        return QString();
    // For "/x" the part before the slash is empty, so the root is passed explicitly.
    const QString folder = Folder(slash == 0 ? QByteArray("/") : name.left(slash), false);
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + QFile::decodeName(leaf);
}

QString TablesFolder(const QByteArray& name) {
    const QString dir = Folder(name, false);
    if (dir.isEmpty())
        return dir;
    if (!QFileInfo::exists(dir + QStringLiteral("/Group.db")) &&
        !QFileInfo::exists(dir + QStringLiteral("/Docs.db")) &&
        QFileInfo(dir + QStringLiteral("/DB")).isDir())
        return QDir::cleanPath(QDir(dir + QStringLiteral("/DB")).absolutePath());
    return QDir::cleanPath(QDir(dir).absolutePath());
}

QByteArray Shown(const QString& text) {
    QByteArray out = QFile::encodeName(text);
    // The replacement is done on encoded bytes, as the original name cannot be held in a QString.
    for (const TFolderName& f : FolderNames)
        out.replace(QFile::encodeName(f.Usable), f.Bytes);
    return out;
}

int Fail(const QString& message) {
    std::fprintf(stderr, "ferlax-db: %s\n", Shown(message).constData());
    return 1;
}

int BadUsage(const QString& message) {
    std::fprintf(stderr, "ferlax-db: %s (see ferlax-db --help)\n", Shown(message).constData());
    return 2;
}

void Out(const QString& line) {
    std::printf("%s\n", Shown(line).constData());
}

void OutText(const char* text) {
    std::fputs(text, stdout);
}

int Finish(int status) {
    errno = 0;
    // Flushing brings out errors that buffering has held back, while ferror remembers earlier
    // ones. With errno cleared first, a zero afterwards means no reason is known.
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return status;
    const int e = errno;
    std::fprintf(stderr, "ferlax-db: cannot write the output: %s\n",
                 e != 0 ? std::strerror(e) : "write error");
    // A status that already tells of a failure is kept, so 2 stays 2.
    return status == 0 ? 1 : status;
}
} // namespace ToolArguments
