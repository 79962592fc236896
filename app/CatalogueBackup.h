// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's backups of its catalogue. Before the first write of a run both tables are
// copied into the catalogue folder's backup/ (see catalog/Backup.h); a copy that fails is
// reported once, after the command that wrote, and the program goes on. While the catalogue
// is open the program holds the catalogue's lock, so ferlax-db restore leaves it alone.

#include <QObject>
#include <QString>
#include <memory>

class IMessageDialog;
namespace Backup {
class EBackupError;
class TCatalogueLock;
} // namespace Backup

// Why a backup failed, in the interface's language, naming the file or folder.
QString BackupFailureText(const Backup::EBackupError& e);

class TCatalogueBackup : public QObject {
    Q_OBJECT
public:
    // dbDir: the folder of the open tables.
    TCatalogueBackup(const QString& dbDir, std::shared_ptr<IMessageDialog> messages,
                     QObject* parent);
    ~TCatalogueBackup() override;
    // The stamp of this run's backup; empty before the first write or when it failed.
    const QString& Stamp() const { return FStamp; }
    const QString& DbDir() const { return FDbDir; }
    // A restore from the window: the program's shared lock let go, so that the restore can
    // take it alone, and taken again after it (false when it cannot be had).
    void ReleaseLock();
    bool TakeLock();

private:
    QString FDbDir;
    QString FStamp;
    std::shared_ptr<IMessageDialog> FMessages;
    std::unique_ptr<Backup::TCatalogueLock> FLock;
    void BeforeFirstWrite();
};
