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
#include <future>
#include <utility>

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
    auto copy = std::async(std::launch::async, [dir = FDbDir]() -> std::pair<QString, QString> {
        try {
            return {Backup::Make(dir), QString()};
        } catch (const EDatabaseError& e) {
            return {QString(), e.Message()};
        } catch (const std::exception& e) {
            return {QString(), QString::fromUtf8(e.what())};
        }
    });
    QElapsedTimer since;
    since.start();
    bool busyCursor = false;
    while (copy.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        if (!busyCursor && since.elapsed() >= BusyCursorAfterMs && qApp) {
            QApplication::setOverrideCursor(Qt::BusyCursor);
            busyCursor = true;
        }
        TKeepAlive::Process();
    }
    if (busyCursor)
        QApplication::restoreOverrideCursor();
    const auto [stamp, failure] = copy.get();
    if (failure.isEmpty()) {
        FStamp = stamp;
        return;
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
