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
class TCatalogueLock;
}

class TCatalogueBackup : public QObject {
    Q_OBJECT
public:
    // dbDir: the folder of the open tables.
    TCatalogueBackup(const QString& dbDir, std::shared_ptr<IMessageDialog> messages,
                     QObject* parent);
    ~TCatalogueBackup() override;
    // The stamp of this run's backup; empty before the first write or when it failed.
    const QString& Stamp() const { return FStamp; }

private:
    QString FDbDir;
    QString FStamp;
    std::shared_ptr<IMessageDialog> FMessages;
    std::unique_ptr<Backup::TCatalogueLock> FLock;
    void BeforeFirstWrite();
};
