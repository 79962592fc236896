// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CatalogueBackup.h"
#include "app/Main.h"
#include "catalog/Backup.h"
#include "catalog/DatabaseError.h"
#include "catalog/Session.h"
#include <QPointer>
#include <QTimer>

TCatalogueBackup::TCatalogueBackup(const QString& dbDir, std::shared_ptr<IMessageDialog> messages,
                                   QObject* parent)
    : QObject(parent), FDbDir(dbDir), FMessages(std::move(messages)),
      FLock(std::make_unique<Backup::TCatalogueLock>(dbDir)) {
    // Held for the run when it can be had; the program works the same without it.
    FLock->TryLock();
    QPointer<TCatalogueBackup> self(this);
    TSession::Default().SetBeforeFirstWrite([self] {
        if (self)
            self->BeforeFirstWrite();
    });
}

TCatalogueBackup::~TCatalogueBackup() {
    TSession::Default().SetBeforeFirstWrite(nullptr);
}

void TCatalogueBackup::BeforeFirstWrite() {
    QString failure;
    try {
        FStamp = Backup::Make(FDbDir);
        return;
    } catch (const EDatabaseError& e) {
        failure = e.Message();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    // Shown once the command that writes has ended, never in the middle of its post.
    const QString text = QStringLiteral("Не удалось сделать резервную копию каталога в папке "
                                        "%1.\n\n%2")
                             .arg(Backup::BackupRoot(FDbDir), failure);
    QTimer::singleShot(0, this, [this, text] {
        if (FMessages)
            FMessages->Error(text, QString::fromUtf8(TfmMain::AppTitle));
    });
}
