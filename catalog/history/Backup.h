// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Backups of a catalogue folder: both tables (and the recycle bin's file Bin.db, when there is
// one) copied with SQLite's online backup API into DIR/backup/<stamp>/, each copy checked, the
// newest ones kept; restoring one of them; and the lock that tells whether a program has the
// catalogue open.
//
// A stamp is the UTC time of the copy, "yyyyMMddTHHmmss.zzzZ". A backup folder appears under
// its stamp only once both copies are complete and sound. Only real folders (never a symbolic
// link) named like a stamp are backups; pruning removes only the backup folders this program
// makes, holding nothing but the table files it wrote.

#include "catalog/store/DatabaseError.h"
#include <QDeadlineTimer>
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <utility>

namespace Backup {
// Backups kept after each new one; older ones are removed.
constexpr int Kept = 10;

QString BackupRoot(const QString& dbDir); // dbDir + "/backup"
bool IsStamp(const QString& name);

// The one rule of what a backup may hold, applied by Make to every new copy and by Restore to
// the backup it restores and to the live tables: what the program opens. Both table files
// regular files, intact (integrity_check), with their table, its INTEGER PRIMARY KEY ID and
// its fields, and no trigger (a table with a trigger is not opened); a bin file, when there is
// one, a regular file, intact, with its tables and no trigger. Values that the program reads
// leniently (a Parent of 'abc' names no group) are no fault. Empty when sound, else one line
// per fault.
QStringList Faults(const QString& folder);

// A failed backup or restore; Kind says what failed, for a message in the interface's
// language, Message() says it in the tool's.
class EBackupError : public EDatabaseError {
public:
    enum class TKind {
        Folder,  // a backup folder cannot be made or put in place (File: the folder)
        Missing, // a table file is missing or not a regular file (File: the table)
        Busy,    // another program held a table locked for the whole busy timeout
        Copy,    // reading or writing a copy failed (File: the table)
        Refused, // the tables break the rule of Faults (File: the table)
    };
    EBackupError(TKind kind, const QString& file, const QString& message)
        : EDatabaseError(message), FKind(kind), FFile(file) {}
    TKind Kind() const { return FKind; }
    const QString& File() const { return FFile; }

private:
    TKind FKind;
    QString FFile;
};

struct TBackupInfo {
    QString Stamp;
    QString Folder;
    int Groups = -1; // rows; -1 when the copy cannot be read
    int Docs = -1;
};

// Copies Group.db and Docs.db of dbDir into a new backup folder, checks both copies with
// Faults and removes the oldest backups beyond Kept (never the new one). The copies keep the
// tables' mode (and owner where the user may give it); the folders take the mode of dbDir.
// Returns the new stamp once its folder is in place. Throws EBackupError when anything fails;
// a failed copy leaves no backup folder behind. Waits for locked tables until busyUntil
// (the session's busy timeout from now without it).
QString Make(const QString& dbDir);
QString Make(const QString& dbDir, const QDeadlineTimer& busyUntil);

// How a backup made beside the program's work waits. It ends (EBackupError of kind Copy)
// once *stop turns true, checked between blocks of pages and during the check; it waits for a
// locked table until the deadline *until holds (QDeadlineTimer::deadline(), in ms of the
// steady clock), read anew at every wait, so whoever waits for the backup may shorten it.
struct TWaits {
    const std::atomic_bool* Stop = nullptr;
    const std::atomic<qint64>* Until = nullptr;
};

// Make in two steps, so that a write needs to wait for the copies alone: Copy takes the
// copies of the tables (one consistent state of each, which writes after it no longer
// change), Finish checks them, puts the folder in place and prunes, returning the stamp.
// Both throw EBackupError as Make does; copies never finished leave no backup folder.
class TPendingBackup {
public:
    TPendingBackup() = default;
    TPendingBackup(TPendingBackup&& other) noexcept { *this = std::move(other); }
    TPendingBackup& operator=(TPendingBackup&& other) noexcept;
    ~TPendingBackup();
    QString Finish(const TWaits& waits);

private:
    friend TPendingBackup Copy(const QString& dbDir, const TWaits& waits);
    QString FDbDir;
    QString FPart; // the folder of the copies until it is put in place
    QString FStamp;
    QStringList FKeep;
    void Drop();
};
TPendingBackup Copy(const QString& dbDir, const TWaits& waits);

// The backups of dbDir, by stamp.
QList<TBackupInfo> List(const QString& dbDir);

// Replaces both tables of dbDir with the backup stamp, in one transaction over both files;
// the bin takes the backup's entries in the same transaction (none when the backup has no bin);
// the replaced tables are kept as one more backup, whose stamp is returned (that backup and
// the restored one are never pruned by it). Refused (throws EDatabaseError, nothing changed)
// while a program holds the catalogue's lock, or when the backup is missing or breaks the
// rule of Faults.
QString Restore(const QString& dbDir, const QString& stamp);

// The lock a program holds while it has the catalogue of a folder open: a kernel lock
// (flock) on the file .ferlax.lock in the folder itself, so it is the same lock for every
// path to the folder and every environment, and it ends with the process that holds it.
// Programs showing the catalogue share it; restore takes it alone.
class TCatalogueLock {
public:
    explicit TCatalogueLock(const QString& dbDir);
    ~TCatalogueLock();
    TCatalogueLock(const TCatalogueLock&) = delete;
    TCatalogueLock& operator=(const TCatalogueLock&) = delete;
    // A program that has the catalogue open: shares the lock, waiting until deadline while a
    // restore holds it. False when it cannot be had.
    bool TryShared(const QDeadlineTimer& deadline);
    // Restore: the lock alone, at once. False when a program holds it or it cannot be made.
    bool TryExclusive();
    // After a failed Try: true when another process holds it (Holder() names it), else
    // Failure() says why it could not be taken.
    bool HeldElsewhere() const { return FHeld; }
    QString Holder() const;
    const QString& Failure() const { return FFailure; }
    static QString FileName(const QString& dbDir);

private:
    QString FFile;
    QString FDbDir;
    int FFd = -1;
    bool FHeld = false;
    QString FFailure;
    bool Take(int operation, const QDeadlineTimer& deadline);
};
} // namespace Backup
