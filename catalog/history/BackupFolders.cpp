// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalog/history/BackupFolders.h"
#include "catalog/history/Backup.h"
#include <QDateTime>
#include <QFile>
#include <QTimeZone>
#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Backup::Folders {
namespace {
// Prune finds abandoned unfinished folders by this prefix.
const QLatin1String PartPrefix(".part-");

QByteArray Native(const QString& path) {
    return QFile::encodeName(path);
}

// A file descriptor closed when it goes out of scope.
struct TFd {
    // A negative value means that the open failed; the destructor then closes nothing, and callers
    // test for it before use.
    int Fd = -1;
    explicit TFd(int fd) : Fd(fd) {}
    ~TFd() {
        if (Fd >= 0)
            ::close(Fd);
    }
    // A copy would close the same descriptor twice, perhaps hitting a file opened in between under
    // the same number.
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
};

// The names in an open folder, "." and ".." left out; false when it cannot be read.
bool Names(int dirFd, QList<QByteArray>& out) {
    // closedir also closes the descriptor given to fdopendir, so a duplicate is used and the
    // caller's dirFd stays valid for later fstatat and unlinkat calls. Both share one read
    // position, so a second call on the same dirFd would start at the end; callers list each
    // descriptor once.
    const int dup = ::dup(dirFd);
    if (dup < 0)
        return false;
    DIR* dir = ::fdopendir(dup);
    if (!dir) {
        ::close(dup);
        return false;
    }
    while (const dirent* e = ::readdir(dir)) {
        const QByteArray name(e->d_name);
        if (name != "." && name != "..")
            out << name;
    }
    ::closedir(dir);
    return true;
}

// Besides the table and bin files only their "-journal" companions pass. Any other name makes
// RemoveOwn refuse the whole folder.
bool IsTableFileName(const QByteArray& name) {
    for (const char* table : TableFiles)
        if (name == table || name == QByteArray(table) + "-journal")
            return true;
    return name == BinFile || name == QByteArray(BinFile) + "-journal";
}

// The time a stamp names, invalid when it names none.
QDateTime StampTime(const QString& stamp) {
    // The quoted Z is plain text to the parser, so the result is in local time at first.
    // setTimeZone then keeps the digits and changes their zone: "20240102T030405.006Z" becomes
    // 03:04:05.006 UTC.
    QDateTime t = QDateTime::fromString(stamp, QStringLiteral("yyyyMMdd'T'HHmmss.zzz'Z'"));
    t.setTimeZone(QTimeZone::utc());
    return t;
}
} // namespace

// Best effort: when dbDir cannot be examined, dir keeps the mode and owner it has.
void TakeModeOf(const QString& dir, const QString& dbDir) {
    struct stat db {};
    if (::stat(Native(dbDir).constData(), &db) != 0)
        return;
    // The mask drops the file type bits and keeps the permissions with the setuid, setgid and
    // sticky bits.
    const QByteArray native = Native(dir);
    ::chmod(native.constData(), db.st_mode & 07777);
    struct stat st {};
    if (::lstat(native.constData(), &st) == 0 && (st.st_uid != db.st_uid || st.st_gid != db.st_gid))
        if (::lchown(native.constData(), db.st_uid, db.st_gid) != 0) {
            // only a user allowed to give files away can keep the owner; the mode still holds
        }
}

// A new folder starts closed to other users until it takes the mode of dbDir. One that already
// exists is left unchanged and still gives true, while a file or a link under that name gives
// false.
bool MakeLike(const QString& dir, const QString& dbDir) {
    if (::mkdir(Native(dir).constData(), 0700) == 0)
        TakeModeOf(dir, dbDir);
    return IsRealFolder(dir);
}

// lstat looks at the link itself, so a symbolic link to a folder is not accepted.
bool IsRealFolder(const QString& path) {
    struct stat st {};
    return ::lstat(Native(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Looks only at the presence and type of the table files; their content is the business of the
// fault check, and a bin is not required.
bool IsComplete(const QString& path) {
    if (!IsRealFolder(path))
        return false;
    for (const char* table : TableFiles) {
        struct stat st {};
        if (::lstat(Native(path + QLatin1Char('/') + QLatin1String(table)).constData(), &st) != 0 ||
            !S_ISREG(st.st_mode))
            return false;
    }
    return true;
}

// A root that is missing or unreadable gives an empty list, the same as one without backups.
QStringList Stamps(const QString& root) {
    QStringList out;
    const TFd rootFd(::open(Native(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    QList<QByteArray> names;
    if (rootFd.Fd < 0 || !Names(rootFd.Fd, names))
        return out;
    for (const QByteArray& name : names) {
        const QString stamp = QFile::decodeName(name);
        struct stat st {};
        if (IsStamp(stamp) &&
            ::fstatat(rootFd.Fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(st.st_mode))
            out << stamp;
    }
    // Stamps have fixed width with the largest unit first, so text order is time order:
    // "20240131T..." comes before "20240201T...". Prune relies on this order.
    std::sort(out.begin(), out.end());
    return out;
}

// With remove false this only answers whether the folder may be removed. All entries are examined
// before the first is deleted, so a folder holding one foreign file loses nothing.
bool RemoveOwn(const QString& root, const QString& name, bool remove) {
    const TFd rootFd(::open(Native(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (rootFd.Fd < 0)
        return false;
    struct stat rootSt {};
    if (::fstat(rootFd.Fd, &rootSt) != 0)
        return false;
    const QByteArray native = Native(name);
    // O_NOFOLLOW: a link under the name is never opened, so its target is never touched
    const TFd dirFd(
        ::openat(rootFd.Fd, native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // The owner must be the current user or the owner of root; the latter covers folders that
    // TakeModeOf gave away to the owner of the catalogue.
    struct stat st {};
    if (dirFd.Fd < 0 || ::fstat(dirFd.Fd, &st) != 0 ||
        (st.st_uid != ::geteuid() && st.st_uid != rootSt.st_uid))
        return false;
    QList<QByteArray> names;
    if (!Names(dirFd.Fd, names))
        return false;
    for (const QByteArray& file : names) {
        struct stat f {};
        if (!IsTableFileName(file) ||
            ::fstatat(dirFd.Fd, file.constData(), &f, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(f.st_mode))
            return false;
    }
    if (!remove)
        return true;
    // A failure here stops at once, with the files before it already gone.
    for (const QByteArray& file : names)
        if (::unlinkat(dirFd.Fd, file.constData(), 0) != 0)
            return false;
    // AT_REMOVEDIR takes only an empty folder, so a file added since the listing makes this fail
    // instead of being lost.
    return ::unlinkat(rootFd.Fd, native.constData(), AT_REMOVEDIR) == 0;
}

void Prune(const QString& root, const QStringList& keep) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    struct TCandidate {
        QString Stamp;
        // A stamp later than the present clock cannot be trusted as the newest, so the sort puts
        // such folders first in line for removal.
        bool Future;
    };
    QList<TCandidate> candidates;
    qsizetype kept = 0;
    // a folder that is not the program's own (a link, other files in it) is left alone and
    // counts as no backup of the program's
    for (const QString& stamp : Stamps(root)) {
        // A stamp in keep takes up one of the Kept places but never becomes a candidate.
        if (keep.contains(stamp))
            ++kept;
        else if (RemoveOwn(root, stamp, false))
            candidates.append({stamp, StampTime(stamp) > now});
    }
    // oldest first: the stamps that tell no usable time, then the others by time
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const TCandidate& a, const TCandidate& b) { return a.Future > b.Future; });
    // With 1 folder in keep and 12 candidates, 1 + 12 - i > 10 holds for i = 0, 1 and 2: three go
    // and ten remain. A removal that fails still advances i, so no newer backup is taken in its
    // place.
    for (qsizetype i = 0; i < candidates.size() && kept + candidates.size() - i > Kept; ++i)
        RemoveOwn(root, candidates[i].Stamp);

    // The day of grace spares the unfinished folder of a backup that may still be running.
    const QDateTime dayAgo = now.addDays(-1);
    const TFd rootFd(::open(Native(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    QList<QByteArray> names;
    if (rootFd.Fd < 0 || !Names(rootFd.Fd, names))
        return;
    for (const QByteArray& name : names) {
        struct stat st {};
        if (!name.startsWith(PartPrefix.data()) ||
            ::fstatat(rootFd.Fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISDIR(st.st_mode))
            continue;
        // RemoveOwn applies its ownership and content checks here too, so an old folder with the
        // prefix but with foreign files stays.
        if (QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec, QTimeZone::utc()) < dayAgo)
            RemoveOwn(root, QFile::decodeName(name));
    }
}
} // namespace Backup::Folders
