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
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {
// A wait for the backup that takes longer than this shows the busy cursor.
constexpr qint64 BusyCursorAfterMs = 300;
constexpr qint64 Forever = std::numeric_limits<qint64>::max();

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

namespace {

// What a table file is now: which file, how long, when last written. A write by any program
// changes it.
struct TFileState {
    bool Exists = false;
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = 0;
    timespec Written{};
    bool operator==(const TFileState& o) const {
        return Exists == o.Exists && Device == o.Device && Inode == o.Inode && Size == o.Size &&
               Written.tv_sec == o.Written.tv_sec && Written.tv_nsec == o.Written.tv_nsec;
    }
};

std::vector<TFileState> TablesNow(const QString& dbDir) {
    std::vector<TFileState> out;
    for (const char* name : {"Group.db", "Docs.db", "Bin.db"}) {
        struct stat st {};
        TFileState file;
        if (::stat(QFile::encodeName(dbDir + QLatin1Char('/') + QLatin1String(name)).constData(),
                   &st) == 0)
            file = {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim};
        out.push_back(file);
    }
    return out;
}
} // namespace

// One backup being made; shared by the worker making it and the window.
struct TCatalogueBackup::TRun {
    std::atomic_bool Stop{false};
    std::atomic<qint64> Until{Forever}; // the end of its waits for a locked table
    std::vector<TFileState> Before;     // the tables as the copies began
    mutable std::mutex Lock;
    std::condition_variable Changed;
    bool Copied = false; // the copies are taken
    bool Done = false;   // checked and in place, or failed
    QString Stamp, Failure;
};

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
    // Nobody waits for this one: it waits for a table another program holds as long as it
    // must, until a write comes and waits for it.
    Start(Forever);
}

void TCatalogueBackup::ReleaseLock() {
    FLock = std::make_unique<Backup::TCatalogueLock>(FDbDir); // the old one's file closes
}

bool TCatalogueBackup::TakeLock() {
    return FLock->TryShared(QDeadlineTimer(TSession::Default().BusyTimeout()));
}

TCatalogueBackup::~TCatalogueBackup() {
    TSession::Default().SetBeforeFirstWrite(nullptr);
    StopWorker();
}

bool TCatalogueBackup::Running() const {
    if (!FRun)
        return false;
    const std::lock_guard lock(FRun->Lock);
    return !FRun->Done;
}

bool TCatalogueBackup::WaitFinished(const QDeadlineTimer& deadline) const {
    if (!FRun)
        return true;
    std::unique_lock lock(FRun->Lock);
    return FRun->Changed.wait_until(lock, deadline.deadline<std::chrono::steady_clock>(),
                                    [&] { return FRun->Done; });
}

void TCatalogueBackup::Start(qint64 waitUntil) {
    auto run = std::make_shared<TRun>();
    run->Until = waitUntil;
    FRun = run;
    FWorker = std::thread([this, run, dir = FDbDir] {
        // beside the user's work, at a low priority (on Linux the nice value is the thread's)
        setpriority(PRIO_PROCESS, id_t(gettid()), 10);
        const Backup::TWaits waits{&run->Stop, &run->Until};
        QString stamp, failure;
        try {
            run->Before = TablesNow(dir);
            Backup::TPendingBackup copies = Backup::Copy(dir, waits);
            {
                const std::lock_guard lock(run->Lock);
                run->Copied = true;
            }
            run->Changed.notify_all();
            stamp = copies.Finish(waits);
        } catch (const Backup::EBackupError& e) {
            failure = BackupFailureText(e);
        } catch (const std::exception&) {
            failure = QStringLiteral("Непредвиденная ошибка при копировании таблиц.");
        }
        {
            const std::lock_guard lock(run->Lock);
            run->Copied = true;
            run->Done = true;
            run->Stamp = stamp;
            run->Failure = failure;
        }
        run->Changed.notify_all();
        if (!run->Stop)
            QMetaObject::invokeMethod(
                this, [this] { Finished(); }, Qt::QueuedConnection);
    });
}

void TCatalogueBackup::StopWorker() {
    if (FRun)
        FRun->Stop = true;
    if (FWorker.joinable())
        FWorker.join();
}

void TCatalogueBackup::WaitCopied() {
    // The copy of a big catalogue takes a while: the write waits for it, the window painting
    // meanwhile (TKeepAlive: no input, no second command), with a busy cursor once it has
    // taken a moment. Its waits for a locked table now count towards the write's one busy
    // timeout.
    FRun->Until = TSession::Default().BusyDeadline().deadline();
    QElapsedTimer since;
    since.start();
    bool busyCursor = false;
    for (;;) {
        {
            std::unique_lock lock(FRun->Lock);
            if (FRun->Changed.wait_for(lock, std::chrono::milliseconds(20),
                                       [&] { return FRun->Copied; }))
                break;
        }
        if (!busyCursor && since.elapsed() >= BusyCursorAfterMs && qApp) {
            QApplication::setOverrideCursor(Qt::BusyCursor);
            busyCursor = true;
        }
        TKeepAlive::Process();
    }
    if (busyCursor)
        QApplication::restoreOverrideCursor();
}

void TCatalogueBackup::BeforeFirstWrite() {
    WaitCopied();
    bool failed = false;
    {
        const std::lock_guard lock(FRun->Lock);
        failed = FRun->Done && !FRun->Failure.isEmpty();
    }
    if (failed || TablesNow(FDbDir) != FRun->Before) {
        // The backup made beside the work failed, or holds tables another program has changed
        // since: the write makes one now, before it writes.
        StopWorker();
        Start(TSession::Default().BusyDeadline().deadline());
        WaitCopied();
    }
    FWritten = true;
    QString failure;
    {
        const std::lock_guard lock(FRun->Lock);
        failure = FRun->Failure;
    }
    if (!failure.isEmpty())
        Report(failure);
    // else the rest of the backup (its check) goes on beside the work; Finished tells the end
}

void TCatalogueBackup::Finished() {
    QString stamp, failure;
    {
        const std::lock_guard lock(FRun->Lock);
        if (!FRun->Done)
            return; // a run replaced since
        stamp = FRun->Stamp;
        failure = FRun->Failure;
    }
    if (failure.isEmpty())
        FStamp = stamp;
    else if (FWritten)
        Report(failure); // once the write relied on it; before, the first write makes it anew
}

void TCatalogueBackup::Report(const QString& failure) {
    if (std::exchange(FReported, true))
        return;
    // Shown once the command that writes has ended, never in the middle of its post.
    const QString text = QStringLiteral("Не удалось сделать резервную копию каталога в папке "
                                        "%1.\n\n%2")
                             .arg(Backup::BackupRoot(FDbDir), failure);
    QTimer::singleShot(0, this, [this, text] {
        if (FMessages)
            FMessages->Error(text, QString::fromUtf8(TfmMain::AppTitle));
    });
}
