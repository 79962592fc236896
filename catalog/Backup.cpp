// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalog/Backup.h"
#include "catalog/Catalog.h"
#include "catalog/DatabaseError.h"
#include <QCryptographicHash>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <SQLiteCpp/SQLiteCpp.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Backup {
namespace {
// Copies a catalogue's pair of SQLite files into stamped backup folders and puts such a copy back.
// A new backup is filled in a hidden part folder and renamed to its stamp as the last step, so
// listing and pruning, which go by the stamp pattern, do not meet a half-filled one. Restoring
// checks the chosen backup, takes the catalogue lock, then either replaces rows inside the live
// files or, when Catalog::Check finds a fault in them, swaps whole files. On both ways the
// previous tables go into a backup of their own first, and SQLite's exceptions are turned into
// EDatabaseError.
const char* const TableFiles[] = {"Group.db", "Docs.db"};
// The prefix keeps IsStamp from matching a folder that is still being filled, and its dot hides
// the folder from listings that do not ask for hidden entries.
const QLatin1String PartPrefix(".part-");
constexpr int BusyWaitMs = 10000;

QString Fault(const QString& file, const QString& message) {
    return file + QStringLiteral(": ") + message;
}

// Copies one table file page by page through the online backup API, so a copy taken while
// another connection writes is still one consistent state of the file, then checks the copy.
void CopyTable(const QString& source, const QString& target) {
    try {
        SQLite::Database from(source.toStdString(), SQLite::OPEN_READONLY);
        from.setBusyTimeout(BusyWaitMs);
        SQLite::Database to(target.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        to.exec("PRAGMA synchronous = FULL");
        sqlite3_backup* copy =
            sqlite3_backup_init(to.getHandle(), "main", from.getHandle(), "main");
        // A failed init leaves its error on the destination handle, so the message is read from
        // there and not from the source.
        if (!copy)
            throw EDatabaseError(Fault(target, QString::fromUtf8(sqlite3_errmsg(to.getHandle()))));
        const QDeadlineTimer deadline(BusyWaitMs);
        int rc = SQLITE_OK;
        do {
            // With -1 one call copies all remaining pages, so a good run ends at once with
            // SQLITE_DONE. Busy and locked are passing states, tried again after 20 ms until the
            // deadline; another error ends the loop.
            rc = sqlite3_backup_step(copy, -1);
            if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && !deadline.hasExpired())
                sqlite3_sleep(20);
        } while (rc == SQLITE_OK ||
                 ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && !deadline.hasExpired()));
        // Finish is called before anything is thrown, because it releases the backup object even
        // after a failed step. It does not report a step that ended busy or locked, so rc has to
        // be tested beside it.
        const int finished = sqlite3_backup_finish(copy);
        if (rc != SQLITE_DONE || finished != SQLITE_OK)
            throw EDatabaseError(Fault(
                source, QString::fromUtf8(sqlite3_errstr(rc != SQLITE_DONE ? rc : finished))));
        SQLite::Statement check(to, "PRAGMA integrity_check");
        // A sound file gives the single row "ok"; otherwise the rows describe the damage, and the
        // first of them ends the copy.
        while (check.executeStep()) {
            const QString line = QString::fromUtf8(check.getColumn(0).getText());
            if (line != QLatin1String("ok"))
                throw EDatabaseError(Fault(target, QStringLiteral("copy is not sound: ") + line));
        }
    } catch (const SQLite::Exception& e) {
        throw EDatabaseError(Fault(source, QString::fromUtf8(e.what())));
    }
}

QStringList Stamps(const QString& root) {
    QStringList out;
    for (const QString& name : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (IsStamp(name))
            out << name;
    // The stamps have a fixed width with the largest unit first, so sorting them as text puts the
    // oldest first, which Prune relies on. A missing root gives an empty list.
    std::sort(out.begin(), out.end());
    return out;
}

// Removes the oldest backups beyond Kept (never keep), and folders of copies cut short a day
// or more ago.
void Prune(const QString& root, const QString& keep) {
    QStringList stamps = Stamps(root);
    stamps.removeAll(keep);
    // The backup named by keep is out of the list but still takes one of the Kept places. With 12
    // stamps and no keep, room is 10 and the two oldest go; with keep among 11 stamps, 10 others
    // remain, room is 9 and one goes, leaving 10 in all.
    const qsizetype room = keep.isEmpty() ? Kept : Kept - 1;
    for (qsizetype i = 0; i + room < stamps.size(); ++i)
        QDir(root + QLatin1Char('/') + stamps[i]).removeRecursively();
    const QDateTime dayAgo = QDateTime::currentDateTimeUtc().addDays(-1);
    // Part folders start with a dot, so they are found only with QDir::Hidden. The age limit
    // spares a folder that another process may be filling right now.
    for (const QFileInfo& part : QDir(root).entryInfoList(QDir::Dirs | QDir::Hidden)) {
        if (part.fileName().startsWith(PartPrefix) && part.lastModified().toUTC() < dayAgo)
            QDir(part.absoluteFilePath()).removeRecursively();
    }
}

// A new, empty folder root/.part-<stamp>; the stamp is the current time, moved on by a
// millisecond while that stamp is taken.
QString NewPart(const QString& root, QString& stamp) {
    if (!QDir().mkpath(root))
        throw EDatabaseError(QStringLiteral("Cannot create the backup folder %1").arg(root));
    QDateTime when = QDateTime::currentDateTimeUtc();
    // Each try overwrites stamp, so on return it belongs to the folder just made. A thousand tries
    // reach about one second ahead of the current time.
    for (int tries = 0; tries < 1000; ++tries, when = when.addMSecs(1)) {
        stamp = when.toString(QStringLiteral("yyyyMMdd'T'HHmmss.zzz'Z'"));
        const QString part = root + QLatin1Char('/') + PartPrefix + stamp;
        if (QFileInfo::exists(root + QLatin1Char('/') + stamp) || QFileInfo::exists(part))
            continue;
        // mkdir makes the folder or fails with EEXIST in one step, so two processes that both
        // passed the test above cannot end up with the same folder; the loser moves on to the next
        // millisecond.
        if (::mkdir(QFile::encodeName(part).constData(), 0755) == 0)
            return part;
        if (errno == EEXIST)
            continue;
        throw EDatabaseError(QStringLiteral("Cannot create a backup folder in %1: %2")
                                 .arg(root, QString::fromLocal8Bit(std::strerror(errno))));
    }
    throw EDatabaseError(QStringLiteral("Cannot create a backup folder in %1").arg(root));
}

QString Publish(const QString& root, const QString& part, const QString& stamp) {
    const QString folder = root + QLatin1Char('/') + stamp;
    // Both names lie directly under root, so the whole folder appears under its stamp by one
    // rename, without copying.
    if (!QDir().rename(part, folder)) {
        QDir(part).removeRecursively();
        throw EDatabaseError(QStringLiteral("Cannot create the backup folder %1").arg(folder));
    }
    return folder;
}

// Makes a backup while shielding the one named by keep from pruning. Restoring the oldest of ten
// shows why: the new backup is the eleventh, and without keep the pruning would delete the very
// folder whose rows are about to be read. Both tables are looked for before any folder is made.
QString MakeKeeping(const QString& dbDir, const QString& keep) {
    for (const char* name : TableFiles) {
        const QString file = dbDir + QLatin1Char('/') + QLatin1String(name);
        if (!QFileInfo(file).isFile())
            throw EDatabaseError(Fault(file, QStringLiteral("missing")));
    }
    const QString root = BackupRoot(dbDir);
    QString stamp;
    const QString part = NewPart(root, stamp);
    try {
        for (const char* name : TableFiles)
            CopyTable(dbDir + QLatin1Char('/') + QLatin1String(name),
                      part + QLatin1Char('/') + QLatin1String(name));
    } catch (...) {
        QDir(part).removeRecursively();
        throw;
    }
    // Pruning comes after publishing, so an old backup is given up only once the new one is in
    // place.
    Publish(root, part, stamp);
    Prune(root, keep);
    return stamp;
}

int RowCount(const QString& file, const char* table) {
    try {
        SQLite::Database db(file.toStdString(), SQLite::OPEN_READONLY);
        // The table name is pasted into the SQL, so it must be a fixed name from the code. The
        // quotes are needed because Group is an SQL keyword.
        SQLite::Statement st(db, std::string("SELECT count(*) FROM \"") + table + "\"");
        return st.executeStep() ? st.getColumn(0).getInt() : -1;
    } catch (const SQLite::Exception&) {
        return -1;
    }
}

// Both tables of dbDir take the rows of the backup folder in one transaction over both files
// (SQLite commits a transaction over attached files atomically). The IDs are the backup's;
// the tables' sequences never go back, so an ID given out before is not given out again.
void ReplaceRows(const QString& dbDir, const QString& folder) {
    try {
        SQLite::Database db((dbDir + QStringLiteral("/Group.db")).toStdString(),
                            SQLite::OPEN_READWRITE);
        db.setBusyTimeout(BusyWaitMs);
        // the tables are data: a trigger another tool put into them never runs here
        sqlite3_db_config(db.getHandle(), SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
        db.exec("PRAGMA synchronous = FULL");
        db.exec("PRAGMA trusted_schema = OFF");
        const std::pair<QString, const char*> attach[] = {
            {dbDir + QStringLiteral("/Docs.db"), "docs"},
            {folder + QStringLiteral("/Group.db"), "oldgroup"},
            {folder + QStringLiteral("/Docs.db"), "olddocs"}};
        // Live Docs.db becomes docs and the backup's files become oldgroup and olddocs, while live
        // Group.db is main. Paths are bound as parameters, so a quote in a folder name does no
        // harm to the statement.
        for (const auto& [file, name] : attach) {
            SQLite::Statement st(db, std::string("ATTACH DATABASE ?1 AS ") + name);
            st.bind(1, file.toStdString());
            st.exec();
        }
        // The synchronous setting belongs to one database of the connection, so the attached file
        // needs its own. It must come before the transaction, as SQLite refuses to change it
        // inside one.
        db.exec("PRAGMA docs.synchronous = FULL");
        // IMMEDIATE asks for the write locks here, so waiting for another writer happens before a
        // row is deleted. If a later statement throws, the destructor of tr rolls both files back.
        SQLite::Transaction tr(db, SQLite::TransactionBehavior::IMMEDIATE);
        // Deleting the rows leaves the AUTOINCREMENT counter alone: if ID 50 was the highest given
        // out and the backup ends at 40, the next new row still gets 51.
        db.exec("DELETE FROM main.\"Group\"");
        db.exec("INSERT INTO main.\"Group\" (ID, Parent, Name) "
                "SELECT ID, Parent, Name FROM oldgroup.\"Group\" ORDER BY ID");
        db.exec("DELETE FROM docs.Docs");
        db.exec("INSERT INTO docs.Docs (ID, GroupID, Name, Path, Notes) "
                "SELECT ID, GroupID, Name, Path, Notes FROM olddocs.Docs ORDER BY ID");
        tr.commit();
    } catch (const SQLite::Exception& e) {
        throw EDatabaseError(Fault(dbDir, QString::fromUtf8(e.what())));
    }
}

// Tables that are missing or unsound cannot take rows: the backup's files take their place.
// The old files (when there are any) are moved into a backup folder of their own.
QString ReplaceFiles(const QString& dbDir, const QString& folder) {
    QStringList staged;
    auto dropStaged = [&] {
        for (const QString& f : staged)
            QFile::remove(f);
    };
    try {
        // The copies are staged beside the live files before those are touched, so a copy that
        // fails leaves the catalogue as it was. Each name is noted before its copy starts, so
        // dropStaged also removes a half-written one.
        for (const char* name : TableFiles) {
            const QString target =
                dbDir + QStringLiteral("/.") + QLatin1String(name) + QStringLiteral(".restore");
            QFile::remove(target);
            staged << target;
            CopyTable(folder + QLatin1Char('/') + QLatin1String(name), target);
        }
    } catch (...) {
        dropStaged();
        throw;
    }
    const QString root = BackupRoot(dbDir);
    QString stamp;
    const QString part = NewPart(root, stamp);
    for (const char* name : TableFiles) {
        const QString live = dbDir + QLatin1Char('/') + QLatin1String(name);
        const QFileInfo info(live);
        // exists() follows links and is false for a dangling one, so isSymLink() is asked too. The
        // old name has to be free, because QFile::rename does not overwrite an existing file.
        if ((info.exists() || info.isSymLink()) &&
            !QFile::rename(live, part + QLatin1Char('/') + QLatin1String(name))) {
            dropStaged();
            throw EDatabaseError(Fault(live, QStringLiteral("cannot be moved into %1").arg(part)));
        }
    }
    Publish(root, part, stamp);
    // staged was filled in the order of TableFiles, so the same index pairs a copy with its final
    // name.
    for (int i = 0; i < 2; ++i)
        if (!QFile::rename(staged[i], dbDir + QLatin1Char('/') + QLatin1String(TableFiles[i]))) {
            dropStaged();
            throw EDatabaseError(
                QStringLiteral("Cannot put the restored tables in place in %1; the old tables "
                               "are in the backup %2")
                    .arg(dbDir, stamp));
        }
    return stamp;
}

// The user's runtime folder; without XDG_RUNTIME_DIR a private folder in the temporary folder
// (where Qt would put it, without its warning on every start of ferlax-db).
QString RuntimeFolder() {
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // A relative value is treated as unset: it would make the lock's path depend on the working
    // directory, and two programs could then look at different files.
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return xdg;
    const QString dir = QDir::tempPath() + QStringLiteral("/runtime-%1").arg(uint(getuid()));
    if (QDir().mkpath(dir))
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                       QFileDevice::ExeOwner);
    return dir;
}
} // namespace

QString BackupRoot(const QString& dbDir) {
    return dbDir + QStringLiteral("/backup");
}

// Tests the shape alone, not whether the date exists. Restore builds a path from the name, and no
// slash can pass this pattern.
bool IsStamp(const QString& name) {
    static const QRegularExpression re(QStringLiteral("^[0-9]{8}T[0-9]{6}\\.[0-9]{3}Z$"));
    return re.match(name).hasMatch();
}

QString Make(const QString& dbDir) {
    return MakeKeeping(dbDir, QString());
}

QList<TBackupInfo> List(const QString& dbDir) {
    QList<TBackupInfo> out;
    const QString root = BackupRoot(dbDir);
    for (const QString& stamp : Stamps(root)) {
        TBackupInfo info;
        info.Stamp = stamp;
        info.Folder = root + QLatin1Char('/') + stamp;
        info.Groups = RowCount(info.Folder + QStringLiteral("/Group.db"), "Group");
        info.Docs = RowCount(info.Folder + QStringLiteral("/Docs.db"), "Docs");
        out << info;
    }
    return out;
}

QString Restore(const QString& dbDir, const QString& stamp) {
    if (!IsStamp(stamp))
        throw EDatabaseError(
            QStringLiteral("\"%1\" is not the stamp of a backup (ferlax-db backups lists them)")
                .arg(stamp));
    const QString folder = BackupRoot(dbDir) + QLatin1Char('/') + stamp;
    if (!QFileInfo(folder).isDir())
        throw EDatabaseError(QStringLiteral("%1: no such backup").arg(folder));
    const QStringList faults = Catalog::Check(folder);
    if (!faults.isEmpty())
        throw EDatabaseError(QStringLiteral("The backup is not sound: %1").arg(faults.first()));
    // The lock is held until this function returns, so it covers the second check, the backup of
    // the live tables and the replacement.
    TCatalogueLock lock(dbDir);
    if (!lock.TryLock()) {
        if (lock.HeldElsewhere())
            throw EDatabaseError(
                QStringLiteral("The catalogue %1 is open in a running program (%2); close it "
                               "first")
                    .arg(dbDir, lock.Holder()));
        throw EDatabaseError(QStringLiteral("Cannot take the lock %1, so cannot tell whether "
                                            "a program has the catalogue open")
                                 .arg(TCatalogueLock::FileName(dbDir)));
    }
    // Any reported fault leads here, even a mere extra index or trigger, not just damage.
    if (!Catalog::Check(dbDir).isEmpty())
        return ReplaceFiles(dbDir, folder);
    // This comes before ReplaceRows so that a failed backup stops the restore with the live rows
    // untouched.
    const QString replaced = MakeKeeping(dbDir, stamp);
    ReplaceRows(dbDir, folder);
    return replaced;
}

// ---- TCatalogueLock ------------------------------------------------------------------------

TCatalogueLock::TCatalogueLock(const QString& dbDir)
    : FLock(std::make_unique<QLockFile>(FileName(dbDir))) {
    FLock->setStaleLockTime(0); // only a lock whose process is gone is stale
}

TCatalogueLock::~TCatalogueLock() = default;

bool TCatalogueLock::TryLock() {
    // A timeout of 0 means one attempt without waiting.
    return FLock->tryLock(0);
}

bool TCatalogueLock::HeldElsewhere() const {
    return FLock->error() == QLockFile::LockFailedError;
}

QString TCatalogueLock::Holder() const {
    qint64 pid = 0;
    QString host, app;
    // The details can be unreadable, for instance when the holder lets go between the failed
    // attempt and this call.
    if (!FLock->getLockInfo(&pid, &host, &app))
        return QStringLiteral("unknown process");
    return QStringLiteral("%1, process %2").arg(app.isEmpty() ? QStringLiteral("?") : app).arg(pid);
}

QString TCatalogueLock::FileName(const QString& dbDir) {
    const QFileInfo info(dbDir);
    QString canonical = info.canonicalFilePath();
    // A folder that does not exist has no canonical path, so the cleaned absolute path stands in.
    // Otherwise links are resolved, and two paths to one folder give the same hash and so the same
    // lock file.
    if (canonical.isEmpty())
        canonical = QDir::cleanPath(info.absoluteFilePath());
    const QByteArray hash =
        QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    return RuntimeFolder() + QStringLiteral("/ferlax-%1-catalogue-%2.lock")
                                 .arg(uint(getuid()))
                                 .arg(QString::fromLatin1(hash));
}
} // namespace Backup
