// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Backups of a catalogue folder: both tables copied with SQLite's online backup API into
// DIR/backup/<stamp>/, each copy checked, the newest ones kept; restoring one of them; and the
// lock that tells whether a program has the catalogue open.
//
// A stamp is the UTC time of the copy, "yyyyMMddTHHmmss.zzzZ": stamps sort as their times do.
// A backup folder appears under its stamp only once both copies are complete and sound.

#include <QList>
#include <QLockFile>
#include <QString>
#include <memory>

namespace Backup {
// Backups kept after each new one; older ones are removed.
constexpr int Kept = 10;

QString BackupRoot(const QString& dbDir); // dbDir + "/backup"
bool IsStamp(const QString& name);

struct TBackupInfo {
    QString Stamp;
    QString Folder;
    int Groups = -1; // rows; -1 when the copy cannot be read
    int Docs = -1;
};

// Copies Group.db and Docs.db of dbDir into a new backup folder, checks both copies with
// integrity_check and removes the oldest backups beyond Kept. Returns the new stamp. Throws
// EDatabaseError when anything fails; a failed copy leaves no backup folder behind.
QString Make(const QString& dbDir);

// The backups of dbDir, oldest first.
QList<TBackupInfo> List(const QString& dbDir);

// Replaces both tables of dbDir with the backup stamp, in one transaction over both files;
// the replaced tables are kept as one more backup, whose stamp is returned. Refused (throws
// EDatabaseError, nothing changed) while a program holds the catalogue's lock, or when the
// backup is missing or unsound.
QString Restore(const QString& dbDir, const QString& stamp);

// The lock a program holds while it has the catalogue of a folder open, in the user's runtime
// folder (named after the folder made canonical, the same for every path to it).
class TCatalogueLock {
public:
    explicit TCatalogueLock(const QString& dbDir);
    ~TCatalogueLock();
    // Takes the lock; false when another live process holds it or it cannot be made.
    bool TryLock();
    // After a failed TryLock: true when another process holds it (Holder() names it).
    bool HeldElsewhere() const;
    QString Holder() const;
    static QString FileName(const QString& dbDir);

private:
    std::unique_ptr<QLockFile> FLock;
};
} // namespace Backup
