// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CatalogueBackup.h"
#include "app/Main.h"
#include "catalog/history/Backup.h"
#include "catalog/store/BusyWait.h"
#include "catalog/store/DatabaseError.h"
#include "catalog/store/Session.h"
#include <QApplication>
#include <QDeadlineTimer>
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

QString BackupFailureText(const Backup::EBackupError& e) {
    using TKind = Backup::EBackupError::TKind;
    switch (e.Kind()) {
    case TKind::Folder:
        return QStringLiteral("Не удаётся создать папку %1.").arg(e.File());
    case TKind::Missing:
        return QStringLiteral("Файл таблицы %1 не найден или не является обычным файлом.")
            .arg(e.File());
    case TKind::Busy:
        return QStringLiteral("Таблица %1 занята другой программой.").arg(e.File());
    case TKind::Copy:
        return QStringLiteral("Не удаётся прочитать таблицу %1 или записать её копию.")
            .arg(e.File());
    case TKind::Refused:
        return QStringLiteral("Копия таблицы %1 не прошла проверку: восстановить из неё "
                              "каталог было бы нельзя.")
            .arg(e.File());
    }
    return QString();
}

TCatalogueBackup::TCatalogueBackup(const QString& dbDir, std::shared_ptr<IMessageDialog> messages,
                                   QObject* parent)
    : QObject(parent), FDbDir(dbDir), FMessages(std::move(messages)),
      FLock(std::make_unique<Backup::TCatalogueLock>(dbDir)) {
    // Held for the run when it can be had (a restore running now ends within the busy
    // timeout); the program works the same without it, and a restore then cannot take it
    // either.
    FLock->TryShared(QDeadlineTimer(TSession::Default().BusyTimeout()));
    QPointer<TCatalogueBackup> self(this);
    TSession::Default().SetBeforeFirstWrite([self] {
        if (self)
            self->BeforeFirstWrite();
    });
}

void TCatalogueBackup::ReleaseLock() {
    FLock = std::make_unique<Backup::TCatalogueLock>(FDbDir); // the old one's file closes
}

bool TCatalogueBackup::TakeLock() {
    return FLock->TryShared(QDeadlineTimer(TSession::Default().BusyTimeout()));
}

TCatalogueBackup::~TCatalogueBackup() {
    TSession::Default().SetBeforeFirstWrite(nullptr);
}

void TCatalogueBackup::BeforeFirstWrite() {
    // The copy of a big catalogue takes a while: it runs on a thread of its own and the write
    // waits for it, the window painting meanwhile (TKeepAlive: no input, no second command),
    // with a busy cursor once it has taken a moment.
    // The copy's waits for a locked table count towards the write's one busy timeout.
    auto copy =
        std::async(std::launch::async, [dir = FDbDir, until = TSession::Default().BusyDeadline()] {
            try {
                return std::pair{Backup::Make(dir, until), QString()};
            } catch (const Backup::EBackupError& e) {
                return std::pair{QString(), BackupFailureText(e)};
            } catch (const std::exception&) {
                return std::pair{QString(), QStringLiteral("Непредвиденная ошибка при копировании "
                                                           "таблиц.")};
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
