// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CatalogueBackup.h"
#include "app/Main.h"
#include "catalog/Backup.h"
#include "catalog/BusyWait.h"
#include "catalog/DatabaseError.h"
#include "catalog/Session.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {
// A backup that takes longer than this shows the busy cursor.
constexpr qint64 BusyCursorAfterMs = 300;
} // namespace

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
    // The copy of a big catalogue takes a while: it runs on a thread of its own and the write
    // waits for it, the window painting meanwhile (TKeepAlive: no input, no second command),
    // with a busy cursor once it has taken a moment.
    struct TOutcome {
        std::mutex M;
        std::condition_variable Ended;
        bool Done = false;
        QString Stamp, Failure;
    } outcome;
    std::thread copy([&outcome, dir = FDbDir] {
        QString stamp, failure;
        try {
            stamp = Backup::Make(dir);
        } catch (const EDatabaseError& e) {
            failure = e.Message();
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
        const std::lock_guard<std::mutex> lock(outcome.M);
        outcome.Stamp = stamp;
        outcome.Failure = failure;
        outcome.Done = true;
        outcome.Ended.notify_all();
    });
    QElapsedTimer since;
    since.start();
    bool busyCursor = false;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(outcome.M);
            if (outcome.Ended.wait_for(lock, std::chrono::milliseconds(20),
                                       [&] { return outcome.Done; }))
                break;
        }
        if (!busyCursor && since.elapsed() >= BusyCursorAfterMs && qApp) {
            QApplication::setOverrideCursor(Qt::BusyCursor);
            busyCursor = true;
        }
        TKeepAlive::Process();
    }
    copy.join();
    if (busyCursor)
        QApplication::restoreOverrideCursor();
    if (outcome.Failure.isEmpty()) {
        FStamp = outcome.Stamp;
        return;
    }
    const QString failure = outcome.Failure;
    // Shown once the command that writes has ended, never in the middle of its post.
    const QString text = QStringLiteral("Не удалось сделать резервную копию каталога в папке "
                                        "%1.\n\n%2")
                             .arg(Backup::BackupRoot(FDbDir), failure);
    QTimer::singleShot(0, this, [this, text] {
        if (FMessages)
            FMessages->Error(text, QString::fromUtf8(TfmMain::AppTitle));
    });
}
