// SPDX-License-Identifier: GPL-3.0-or-later
#include "catalog/history/Backup.h"
#include "catalog/files/NativeFiles.h"
#include "catalog/history/BackupCheck.h"
#include "catalog/history/BackupFolders.h"
#include "catalog/history/Bin.h"
#include "catalog/store/Catalog.h"
#include "catalog/store/Session.h"
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <SQLiteCpp/SQLiteCpp.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace Backup {
namespace {
using namespace Detail;
using Folders::BinFile;
using Folders::TableFiles;
using TKind = EBackupError::TKind;
const QLatin1String PartPrefix(".part-");

int RemainingMs(const QDeadlineTimer& until) {
    if (until.isForever())
        return std::numeric_limits<int>::max();
    return int(std::clamp<qint64>(until.remainingTime(), 0, std::numeric_limits<int>::max()));
}

// SQLite's busy handler: waits while the rule lets it.
int WaitBusy(void* rule, int) {
    if (static_cast<const TWaitRule*>(rule)->Expired())
        return 0;
    sqlite3_sleep(10);
    return 1;
}

[[noreturn]] void ThrowStopped(const QString& file) {
    throw EBackupError(TKind::Copy, file, Fault(file, QStringLiteral("the backup was stopped")));
}

// Makes target as an empty file with the mode and, where the user may give it, the owner of
// like (SQLite makes its files 0644 whatever the table's mode). The journals SQLite makes
// beside it take the same mode.
void CreateLike(const QString& target, const QString& like) {
    struct stat st {};
    if (::stat(QFile::encodeName(like).constData(), &st) != 0)
        throw EBackupError(TKind::Missing, like,
                           Fault(like, QString::fromLocal8Bit(std::strerror(errno))));
    const int fd = ::open(QFile::encodeName(target).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        throw EBackupError(TKind::Copy, target,
                           Fault(target, QString::fromLocal8Bit(std::strerror(errno))));
    if (::fchown(fd, st.st_uid, st.st_gid) != 0 && ::fchown(fd, uid_t(-1), st.st_gid) != 0) {
        // only a user allowed to give files away keeps the owner; the mode still holds
    }
    const bool moded = ::fchmod(fd, st.st_mode & 07777) == 0;
    ::close(fd);
    if (!moded)
        throw EBackupError(TKind::Copy, target,
                           Fault(target, QStringLiteral("cannot set its mode")));
}

// Copies one table file page by page through the online backup API, so a copy taken while
// another connection writes is still one consistent state of the file. The copy takes the
// mode of modeOf.
void CopyTable(const QString& source, const QString& target, const QString& modeOf,
               const TWaitRule& rule) {
    CreateLike(target, modeOf);
    int rc = SQLITE_OK;
    try {
        SQLite::Database from(QFile::encodeName(source).toStdString(), SQLite::OPEN_READONLY);
        sqlite3_busy_handler(from.getHandle(), WaitBusy,
                             const_cast<void*>(static_cast<const void*>(&rule)));
        SQLite::Database to(QFile::encodeName(target).toStdString(), SQLite::OPEN_READWRITE);
        to.exec("PRAGMA synchronous = FULL");
        sqlite3_backup* copy =
            sqlite3_backup_init(to.getHandle(), "main", from.getHandle(), "main");
        if (!copy)
            throw EBackupError(TKind::Copy, source,
                               Fault(target, QString::fromUtf8(sqlite3_errmsg(to.getHandle()))));
        do {
            rc = sqlite3_backup_step(copy, rule.PagesPerStep());
            if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && !rule.Expired())
                sqlite3_sleep(20);
        } while (
            !rule.Stopped() &&
            (rc == SQLITE_OK || ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && !rule.Expired())));
        const int finished = sqlite3_backup_finish(copy);
        if (rule.Stopped())
            ThrowStopped(source);
        if (rc != SQLITE_DONE || finished != SQLITE_OK) {
            const int code = rc != SQLITE_DONE ? rc : finished;
            throw EBackupError(code == SQLITE_BUSY || code == SQLITE_LOCKED ? TKind::Busy
                                                                            : TKind::Copy,
                               source, Fault(source, QString::fromUtf8(sqlite3_errstr(code))));
        }
    } catch (const SQLite::Exception& e) {
        throw EBackupError((e.getErrorCode() & 0xff) == SQLITE_BUSY ? TKind::Busy : TKind::Copy,
                           source, Fault(source, QString::fromUtf8(e.what())));
    }
}

// A new, empty, private folder root/.part-<stamp>; the stamp is the current time, moved on by
// a millisecond while that stamp is taken. root is made when missing, with dbDir's mode.
QString NewPart(const QString& root, const QString& dbDir, QString& stamp) {
    if (!Folders::MakeLike(root, dbDir))
        throw EBackupError(TKind::Folder, root,
                           QStringLiteral("Cannot create the backup folder %1").arg(root));
    QDateTime when = QDateTime::currentDateTimeUtc();
    for (int tries = 0; tries < 1000; ++tries, when = when.addMSecs(1)) {
        stamp = when.toString(QStringLiteral("yyyyMMdd'T'HHmmss.zzz'Z'"));
        const QString part = root + QLatin1Char('/') + PartPrefix + stamp;
        if (Catalog::Exists(root + QLatin1Char('/') + stamp) || Catalog::Exists(part))
            continue;
        if (::mkdir(QFile::encodeName(part).constData(), 0700) == 0)
            return part;
        if (errno == EEXIST)
            continue;
        throw EBackupError(TKind::Folder, root,
                           QStringLiteral("Cannot create a backup folder in %1: %2")
                               .arg(root, QString::fromLocal8Bit(std::strerror(errno))));
    }
    throw EBackupError(TKind::Folder, root,
                       QStringLiteral("Cannot create a backup folder in %1").arg(root));
}

void DropPart(const QString& part) {
    const QFileInfo info(part);
    Folders::RemoveOwn(info.path(), info.fileName());
}

// Puts the finished folder part in place under its stamp, with dbDir's mode.
QString Publish(const QString& root, const QString& part, const QString& stamp,
                const QString& dbDir) {
    const QString folder = root + QLatin1Char('/') + stamp;
    Folders::TakeModeOf(part, dbDir);
    // renameat2 with RENAME_NOREPLACE is not everywhere: the stamp was free a moment ago, and
    // a folder put there since is not replaced by rename (a folder with files in it) or was
    // empty
    if (Catalog::Exists(folder) ||
        ::rename(QFile::encodeName(part).constData(), QFile::encodeName(folder).constData()) != 0) {
        DropPart(part);
        throw EBackupError(TKind::Folder, folder,
                           QStringLiteral("Cannot create the backup folder %1").arg(folder));
    }
    return folder;
}

// The copies of a new backup of dbDir in a private folder, not yet checked: the folder
// (returned) and its stamp.
QString CopyInto(const QString& dbDir, QString& stamp, const TWaitRule& rule) {
    for (const char* name : TableFiles) {
        const QString file = In(dbDir, name);
        const QString what = NativeFiles::NotRegular(file);
        if (!what.isEmpty())
            throw EBackupError(TKind::Missing, file, Fault(file, what));
    }
    const bool bin = Catalog::Exists(In(dbDir, BinFile));
    if (bin) {
        const QString file = In(dbDir, BinFile);
        const QString what = NativeFiles::NotRegular(file);
        if (!what.isEmpty())
            throw EBackupError(TKind::Missing, file, Fault(file, what));
    }
    const QString part = NewPart(BackupRoot(dbDir), dbDir, stamp);
    try {
        for (const char* name : TableFiles)
            CopyTable(In(dbDir, name), In(part, name), In(dbDir, name), rule);
        if (bin)
            CopyTable(In(dbDir, BinFile), In(part, BinFile), In(dbDir, BinFile), rule);
    } catch (...) {
        DropPart(part);
        throw;
    }
    return part;
}

// Checks the copies in part, puts them in place as the backup stamp and prunes; the backups
// in keep and the new one are not pruned. part is gone afterwards, whatever the outcome.
QString FinishPart(const QString& dbDir, const QString& part, const QString& stamp,
                   QStringList keep, const TWaitRule& rule) {
    const QString root = BackupRoot(dbDir);
    try {
        const QStringList faults = FaultsWaiting(part, RemainingMs(rule.Until()), &rule);
        if (rule.Stopped())
            ThrowStopped(part);
        if (!faults.isEmpty()) {
            QString first = faults.first();
            first.replace(part, dbDir);
            const char* named = faults.first().startsWith(In(part, "Docs.db")) ? "Docs.db"
                                : faults.first().startsWith(In(part, BinFile)) ? BinFile
                                                                               : "Group.db";
            throw EBackupError(TKind::Refused, In(dbDir, named),
                               QStringLiteral("No backup made: restore refuses tables like "
                                              "these (%1)")
                                   .arg(first));
        }
    } catch (...) {
        DropPart(part);
        throw;
    }
    const QString folder = Publish(root, part, stamp, dbDir);
    keep << stamp;
    Folders::Prune(root, keep);
    if (!Folders::IsComplete(folder))
        throw EBackupError(TKind::Folder, folder,
                           QStringLiteral("The backup folder %1 is gone or changed after it was "
                                          "made")
                               .arg(folder));
    return stamp;
}

// A new backup of dbDir; the backups in keep and the new one are not pruned.
QString MakeKeeping(const QString& dbDir, const QStringList& keep,
                    const QDeadlineTimer& busyUntil) {
    const TWaitRule rule(busyUntil);
    QString stamp;
    const QString part = CopyInto(dbDir, stamp, rule);
    return FinishPart(dbDir, part, stamp, keep, rule);
}

int RowCount(const QString& file, const char* table) {
    try {
        SQLite::Database db(QFile::encodeName(file).toStdString(), SQLite::OPEN_READONLY);
        SQLite::Statement st(db, std::string("SELECT count(*) FROM \"") + table + "\"");
        return st.executeStep() ? st.getColumn(0).getInt() : -1;
    } catch (const SQLite::Exception&) {
        return -1;
    }
}

// Both tables of dbDir take the rows of the backup folder in one transaction over both files
// (SQLite commits a transaction over attached files atomically). The IDs are the backup's;
// the tables' sequences never go back, so an ID given out before is not given out again.
void ReplaceRows(const QString& dbDir, const QString& folder, const QDeadlineTimer& busyUntil) {
    try {
        SQLite::Database db(QFile::encodeName(In(dbDir, "Group.db")).toStdString(),
                            SQLite::OPEN_READWRITE);
        db.setBusyTimeout(RemainingMs(busyUntil));
        // the tables are data: a trigger another tool put into them never runs here
        sqlite3_db_config(db.getHandle(), SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
        db.exec("PRAGMA synchronous = FULL");
        db.exec("PRAGMA trusted_schema = OFF");
        const std::pair<QString, const char*> attach[] = {{In(dbDir, "Docs.db"), "docs"},
                                                          {In(folder, "Group.db"), "oldgroup"},
                                                          {In(folder, "Docs.db"), "olddocs"}};
        for (const auto& [file, name] : attach) {
            SQLite::Statement st(db, std::string("ATTACH DATABASE ?1 AS ") + name);
            st.bind(1, QFile::encodeName(file).toStdString());
            st.exec();
        }
        db.exec("PRAGMA docs.synchronous = FULL");
        // the bin goes back to the backup's with the tables, in the same transaction; a backup
        // made before the catalogue had a bin leaves it empty (the replaced bin is kept in the
        // backup of the replaced tables)
        const bool oldBin = Catalog::Exists(In(folder, BinFile));
        const bool bin = oldBin || Catalog::Exists(In(dbDir, BinFile));
        if (oldBin)
            Bin::Make(dbDir);
        if (bin) {
            const std::pair<QString, const char*> binFiles[] = {{In(dbDir, BinFile), "bin"},
                                                                {In(folder, BinFile), "oldbin"}};
            for (const auto& [file, name] : binFiles) {
                if (!oldBin && qstrcmp(name, "oldbin") == 0)
                    continue;
                SQLite::Statement st(db, std::string("ATTACH DATABASE ?1 AS ") + name);
                st.bind(1, QFile::encodeName(file).toStdString());
                st.exec();
            }
            db.exec("PRAGMA bin.synchronous = FULL");
        }
        SQLite::Transaction tr(db, SQLite::TransactionBehavior::IMMEDIATE);
        if (bin)
            db.exec("DELETE FROM bin.BinGroup; DELETE FROM bin.BinDocs; DELETE FROM bin.BinEntry");
        if (oldBin)
            db.exec("INSERT INTO bin.BinEntry (ID, Deleted, Kind, RowID, Name, Parent, Ancestors, "
                    "Place) SELECT ID, Deleted, Kind, RowID, Name, Parent, Ancestors, Place FROM "
                    "oldbin.BinEntry ORDER BY ID;\n"
                    "INSERT INTO bin.BinGroup (Entry, ID, Parent, Name, Extra) SELECT Entry, ID, "
                    "Parent, Name, Extra FROM oldbin.BinGroup;\n"
                    "INSERT INTO bin.BinDocs (Entry, ID, GroupID, Name, Path, Notes, Extra) SELECT "
                    "Entry, ID, GroupID, Name, Path, Notes, Extra FROM oldbin.BinDocs");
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

// Tables that break the rule of Faults cannot take rows: the backup's files take their place,
// with the mode of the files they replace. The old files (when there are any) are moved into
// a backup folder of their own.
QString ReplaceFiles(const QString& dbDir, const QString& folder, const QDeadlineTimer& busyUntil) {
    QStringList staged;
    auto dropStaged = [&] {
        for (const QString& f : staged)
            QFile::remove(f);
    };
    try {
        for (const char* name : TableFiles) {
            const QString live = In(dbDir, name);
            const QString target =
                dbDir + QStringLiteral("/.") + QLatin1String(name) + QStringLiteral(".restore");
            QFile::remove(target);
            staged << target;
            CopyTable(In(folder, name), target,
                      NativeFiles::NotRegular(live).isEmpty() ? live : In(folder, name),
                      TWaitRule(busyUntil));
        }
        if (Catalog::Exists(In(folder, BinFile))) {
            const QString target = dbDir + QStringLiteral("/.Bin.db.restore");
            QFile::remove(target);
            staged << target;
            CopyTable(In(folder, BinFile), target, In(folder, BinFile), TWaitRule(busyUntil));
        }
    } catch (...) {
        dropStaged();
        throw;
    }
    const QString root = BackupRoot(dbDir);
    QString stamp;
    const QString part = NewPart(root, dbDir, stamp);
    for (const char* name : {TableFiles[0], TableFiles[1], BinFile}) {
        const QString live = In(dbDir, name);
        if (Catalog::Exists(live) && !QFile::rename(live, In(part, name))) {
            dropStaged();
            throw EDatabaseError(Fault(live, QStringLiteral("cannot be moved into %1").arg(part)));
        }
    }
    Publish(root, part, stamp, dbDir);
    for (int i = 0; i < staged.size(); ++i)
        if (!QFile::rename(staged[i], In(dbDir, i < 2 ? TableFiles[i] : BinFile))) {
            dropStaged();
            throw EDatabaseError(
                QStringLiteral("Cannot put the restored tables in place in %1; the old tables "
                               "are in the backup %2")
                    .arg(dbDir, stamp));
        }
    return stamp;
}
} // namespace

QString BackupRoot(const QString& dbDir) {
    return dbDir + QStringLiteral("/backup");
}

bool IsStamp(const QString& name) {
    static const QRegularExpression re(QStringLiteral("^[0-9]{8}T[0-9]{6}\\.[0-9]{3}Z$"));
    return re.match(name).hasMatch();
}

QStringList Faults(const QString& folder) {
    return FaultsWaiting(folder, TSession::Default().BusyTimeout());
}

QString Make(const QString& dbDir) {
    return Make(dbDir, TSession::Default().BusyDeadline());
}

QString Make(const QString& dbDir, const QDeadlineTimer& busyUntil) {
    return MakeKeeping(dbDir, {}, busyUntil);
}

TPendingBackup& TPendingBackup::operator=(TPendingBackup&& other) noexcept {
    if (this != &other) {
        Drop();
        FDbDir = std::exchange(other.FDbDir, QString());
        FPart = std::exchange(other.FPart, QString());
        FStamp = std::exchange(other.FStamp, QString());
        FKeep = std::exchange(other.FKeep, QStringList());
    }
    return *this;
}

TPendingBackup::~TPendingBackup() {
    Drop();
}

void TPendingBackup::Drop() {
    if (!FPart.isEmpty())
        DropPart(std::exchange(FPart, QString()));
}

QString TPendingBackup::Finish(const TWaits& waits) {
    if (FPart.isEmpty())
        throw EBackupError(TKind::Copy, FDbDir, QStringLiteral("No copies to finish"));
    return FinishPart(FDbDir, std::exchange(FPart, QString()), FStamp, FKeep, TWaitRule(waits));
}

TPendingBackup Copy(const QString& dbDir, const TWaits& waits) {
    TPendingBackup out;
    out.FDbDir = dbDir;
    out.FPart = CopyInto(dbDir, out.FStamp, TWaitRule(waits));
    return out;
}

QList<TBackupInfo> List(const QString& dbDir) {
    QList<TBackupInfo> out;
    const QString root = BackupRoot(dbDir);
    for (const QString& stamp : Folders::Stamps(root)) {
        TBackupInfo info;
        info.Stamp = stamp;
        info.Folder = root + QLatin1Char('/') + stamp;
        info.Groups = RowCount(In(info.Folder, "Group.db"), "Group");
        info.Docs = RowCount(In(info.Folder, "Docs.db"), "Docs");
        out << info;
    }
    return out;
}

QString Restore(const QString& dbDir, const QString& stamp) {
    const QDeadlineTimer busyUntil = TSession::Default().BusyDeadline();
    if (!IsStamp(stamp))
        throw EDatabaseError(
            QStringLiteral("\"%1\" is not the stamp of a backup (ferlax-db backups lists them)")
                .arg(stamp));
    const QString folder = BackupRoot(dbDir) + QLatin1Char('/') + stamp;
    if (!Folders::IsRealFolder(folder))
        throw EDatabaseError(QStringLiteral("%1: no such backup").arg(folder));
    const QStringList faults = FaultsWaiting(folder, RemainingMs(busyUntil));
    if (!faults.isEmpty())
        throw EDatabaseError(QStringLiteral("The backup is not sound: %1").arg(faults.first()));
    TCatalogueLock lock(dbDir);
    if (!lock.TryExclusive()) {
        if (lock.HeldElsewhere())
            throw EDatabaseError(
                QStringLiteral("The catalogue %1 is open in a running program (%2); close it "
                               "first")
                    .arg(dbDir, lock.Holder()));
        throw EDatabaseError(QStringLiteral("Cannot take the lock %1 (%2), so cannot tell "
                                            "whether a program has the catalogue open")
                                 .arg(TCatalogueLock::FileName(dbDir), lock.Failure()));
    }
    QString replaced;
    if (!FaultsWaiting(dbDir, RemainingMs(busyUntil)).isEmpty()) {
        replaced = ReplaceFiles(dbDir, folder, busyUntil);
    } else {
        replaced = MakeKeeping(dbDir, {stamp}, busyUntil);
        ReplaceRows(dbDir, folder, busyUntil);
    }
    if (!Folders::IsRealFolder(BackupRoot(dbDir) + QLatin1Char('/') + replaced))
        throw EDatabaseError(
            QStringLiteral("Backup %1 restored, but the backup of the replaced tables %2 is gone")
                .arg(stamp, replaced));
    return replaced;
}
} // namespace Backup
