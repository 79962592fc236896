// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's backups of its catalogue. Once the catalogue is open, both tables are copied
// into the catalogue folder's backup/ (see catalog/history/Backup.h) on a thread of their own,
// while the user looks; the first write of the run waits only for what is left of the copies,
// and the copies' check runs after it. When that backup failed, or another program changed
// the tables since it copied them, the first write makes the backup itself before it writes,
// as it would with none made. A backup the first write relies on that fails is reported once,
// after the command that wrote, and the program goes on. While the catalogue is open the
// program holds the catalogue's lock, so ferlax-db restore leaves it alone.

#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <memory>
#include <thread>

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
    // The stamp of this run's backup; empty before it is complete and when it failed.
    const QString& Stamp() const { return FStamp; }
    const QString& DbDir() const { return FDbDir; }
    // A restore from the window: the program's shared lock let go, so that the restore can
    // take it alone, and taken again after it (false when it cannot be had).
    void ReleaseLock();
    bool TakeLock();
    // True while a backup is being made.
    bool Running() const;
    // Blocks, with no events, until the backup being made is done or the deadline passes;
    // true when it is done. For a caller about to hold the tables itself (tests, benchmarks).
    bool WaitFinished(const QDeadlineTimer& deadline) const;

private:
    struct TRun;
    QString FDbDir;
    QString FStamp;
    std::shared_ptr<IMessageDialog> FMessages;
    std::unique_ptr<Backup::TCatalogueLock> FLock;
    std::shared_ptr<TRun> FRun;
    std::thread FWorker;
    bool FWritten = false;  // the first write came and relies on FRun
    bool FReported = false; // its failure is said
    void Start(qint64 waitUntil);
    void StopWorker();
    void BeforeFirstWrite();
    void WaitCopied();
    void Finished();
    void Report(const QString& failure);
};
